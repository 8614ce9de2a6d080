#pragma once
// A field: the 5 x 5 soil cells of an unlocked parcel, worked through the cycle Seed -> Water -> Harvest.
// Fields of one crop on adjacent parcels join into one master field that owns every cell of the group (the
// seam rows between them included) and whose stage is the group's.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/math/Vector3.h"

namespace farm {

class CropData;
class FieldCell;
class FieldSave;
class FieldSign;
class Parcel;

class Field : public engine::Component {
public:
    ENGINE_COMPONENT(Field)
    Field() = default;
    Field(const Field& other);

    enum class State : int32_t { Null = -1, Seed = 0, Water = 1, Harvest = 2 };

    static constexpr int STATE_COUNT = 3;
    static constexpr int NB_FIELD_CELLS_SIDE = 5;
    static constexpr float FIELD_CELLS_SIZE = 1.0f;
    static constexpr float STATE_TOLERANCE = 3.0f;
    static State Next(State s) { return static_cast<State>((static_cast<int>(s) + 1) % STATE_COUNT); }

    CropData* Crop = nullptr;
    int UnlockOrder = 1;
    engine::Ref<engine::GameObject> FieldCellPrefab;
    std::vector<FieldCell*> FieldCells;

    State FieldState() const { return _fieldState; }
    Parcel* ParentParcel() const { return _parentParcel; }
    const std::vector<Field*>& ConnectedFields() const { return _connectedFields; }

    void AwakeInit();
    void InitCells(bool fromInit);
    void OnCellStateChanged(FieldCell* cell, bool isPlayer);
    void CompleteState(State state, bool force);
    std::vector<Field*> FindMasterFields();
    FieldCell* GetClosestFieldCellToPos(const engine::Vector3& pos, bool searchForNotCultivated);
    void ShowFieldSign();
    void HideFieldSign();
    // Whether a field shows its sign to a farmer at squared distance `sqrDistance` from it: near, and not
    // standing on it.
    static bool SignWanted(float sqrDistance, bool farmerOnThisField) { return sqrDistance < 80 && !farmerOnThisField; }
    engine::Vector3 GetSignPosition() const;
    // The sign shown over the field, while it exists.
    FieldSign* Sign() const;
    int GetIncompleteCells();
    // A parcel bought in play gets its cells over a few frames (at most CELLS_MADE_PER_FRAME a frame over
    // all fields): whatever asks about the cells or works them makes the rest at once first, so the field
    // behaves as if they were all there.
    static constexpr int CELLS_MADE_PER_FRAME = 16;
    bool HasCellsToMake() const { return !_cellsToMake.empty(); }
    void MakeWaitingCells(size_t most = SIZE_MAX);

    // The sign rule of the frame, while the parcel is unlocked.
    void Update() override;
    // A field that sleeps with its section lets its sign go.
    void OnDisable() override;

private:
    void ConnectField(Parcel* other);
    FieldSave* ThisFieldSave();
    // Writes the stage into the records of every field of the group, so that whichever field becomes the
    // master at the next load finds the stage in play.
    void SaveStage();
    FieldCell* SpawnCell(const engine::Vector3& pos, bool fromInit);

    std::vector<Field*> _connectedFields;
    State _fieldState = State::Seed;
    Parcel* _parentParcel = nullptr;
    engine::Ref<FieldSign> _sign;
    FieldSave* _thisFieldSave = nullptr;
    std::vector<Field*> _connectedTo;
    std::vector<engine::Vector3> _cellsToMake;  // where the cells still to make land, in making order
};

}  // namespace farm
