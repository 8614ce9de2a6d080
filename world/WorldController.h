#pragma once
// The scene's one owner of the loaded island: loads an island template, replays the saved unlocks, credits
// the barns for the time the game was closed, keeps the farmer's section and its neighbours awake, and
// answers the grid, section, crop-level and gain queries of the rest of the game.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "engine/time/DateTime.h"
#include "framework/HugeNumber.h"
#include "world/World.h"

namespace farm {

class CropData;
class Field;
class Parcel;
class WorldSave;

class WorldController : public engine::Component {
public:
    ENGINE_COMPONENT(WorldController)

    static constexpr int NB_ISLANDS = 7;
    static constexpr float GRID_SIZE = 6.0f;

    std::vector<Parcel*> Parcels;
    std::vector<WorldSection*> Sections;
    bool DebugMode = false;
    std::vector<WorldDescription> WorldDescs;
    int CurrentWorldIndex = 0;
    bool CropsLevelNeedRefresh = true;
    std::vector<Field*> Fields;
    // The farmer, whose X decides which sections are awake (the farm controller's farmer when not set;
    // without either, no section changes).
    engine::Ref<engine::Transform> FarmerRoot;

    // Runs when island 0 itself cannot be built: logs are written, then the game stops with status 1.
    static inline std::function<void(const std::string& error)> OnFatalTemplateError;

    static bool WorldIsInitialized;

    static WorldController* Instance();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

    // Makes island `index` current and loads it. An island whose template is broken is not built: island
    // 0 is loaded instead (its error logged); when island 0 itself is broken, nothing is built and false
    // is returned.
    bool LoadWorld(int index);
    bool Init();
    void InitWithWorld(World* island);
    // Drops or mends the loaded island's tree records that its trees cannot use, with a warning each.
    void RepairTreeSaves(WorldSave& save) const;
    void RepairBarnSaves(WorldSave& save) const;
    void RepairAnimalSaves(WorldSave& save) const;
    // Destroys the loaded island (world changes).
    void UnloadWorld();

    World* CurrentWorld() const { return _curWorld.get(); }
    int EconomyInflation() const;
    bool IsLastWorld() const;

    static int GetIndexComponent(float posComponent);
    Parcel* GetParcelAtPosition(float x, float z) const;
    Parcel* GetParcelAtIndex(int x, int z) const;
    WorldSection* GetSectionForX(float x) const;
    int GetSectionIndexForX(float x) const;

    int GetCropLevel(const CropData* data);
    std::map<CropData*, int> CropLevels();
    HugeNumber GetUnlockedGainPerMinute();
    HugeNumber GetOfflineGain();
    float GetBarnsFullnessRatio();
    float GetTreeFulnessRatio();
    float GetAnimalFulnessRatio();
    bool CanFieldsGrow();
    void RefreshParcels();
    void RefreshFieldSigns();

    // The awake rule for the farmer standing at world X `x` (also run every frame from the farmer's
    // visual root).
    void TrackSection(float x);

    // Debug commands.
    void GrowAllFields();
    void UnlockAll();
    void UnlockSections(std::vector<int> sectionsIndexes);
    void UnlockSectionsFromTo(int from, int to);
    std::string LogResourceParcelGainPerMinute();
    // Leaves the loaded island for island `index` (AsyncChangeWorld); refused with a warning while a
    // change is under way or a mini-game holds the island, or for an island not in the list.
    void ChangeWorld(int index);
    // The change of island: at once, the game is saved, the farmer frozen and the island destroyed; at the
    // end of the frame the HUD lets go of the old island and the new one is loaded. Started by ChangeWorld.
    engine::Routine AsyncChangeWorld(int index);
    // Why the island cannot be changed now; empty when it can.
    std::string WhyCannotChangeWorld() const;
    bool IsChangingWorld() const { return _changingWorld; }

    engine::DateTime _pauseTime = engine::DateTime::MaxValue();
    int _currentSectionIndex = -1;

private:
    void RefreshCropLevels();

    static engine::Ref<WorldController> _instance;
    engine::Ref<World> _curWorld;
    std::map<CropData*, int> _cropsLevel;
    bool _hasCropLevels = false;
    int _fishLevel = 0;
    bool _changingWorld = false;
};

}  // namespace farm
