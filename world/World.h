#pragma once
// One island: `World` is the root component of an island template (resources/Worlds/<ID>.json), with its
// parcels, sections, merchants, crop value table and colour preset; `WorldSection` is one strip of the
// island along X whose scene object sleeps when the farmer is far; `WorldDescription` is the entry of an
// island in the controller's list.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/time/DateTime.h"
#include "farm/CropData.h"

namespace engine {
class Sprite;
class TextAsset;
}  // namespace engine

namespace farm {

class Barn;
class Merchand;
class Parcel;
class SectionFinal;
class World;

class WorldSection : public engine::Component {
public:
    ENGINE_COMPONENT(WorldSection)
    WorldSection();
    WorldSection(const WorldSection& other);

    float LeftMostX = 0;
    int MinSectionIndex = 0;
    int MaxSectionIndex = 0;

    // The active state of the section's own object: a sleeping section stops everything below it.
    bool IsAwake() const;
    void SetIsAwake(bool value);
    float MedianSectionIndex() const { return (MinSectionIndex + MaxSectionIndex) * 0.5f; }
    // The first barn among the section's descendants, inactive ones included; looked up once.
    Barn* SectionBarn();
    const std::vector<Parcel*>& UnlockedParcels() const { return _unlockedParcels; }

    // Credits the barn with `totalSeconds` of its workers' production, clamped to 0..MAX_CATCH_UP_SECONDS.
    void FastForward(float totalSeconds);
    // A sleeping section credits its whole minutes of away time; an awake one does nothing.
    void FastForwardAwayTime();

    // Joins the parcel to the section's path-finding list; returns its path-finding id.
    int AddToPathFinding(Parcel* parcel);
    // The parcels from the first step after `from` to `to`; empty when they are the same parcel; none
    // when `to` cannot be reached from `from` inside the section.
    std::optional<std::vector<Parcel*>> FindPathTo(Parcel* from, Parcel* to);
    // Forgets the searches made so far (the next path from each parcel searches again).
    void ClearPathFindingCache() { _pathFindingCache.clear(); }

    static constexpr float MAX_CATCH_UP_SECONDS = 7200.0f;

    engine::DateTime _lastAwakeTime;

private:
    engine::Ref<Barn> _sectionBarn;
    bool _sectionBarnLooked = false;
    std::vector<Parcel*> _unlockedParcels;
    std::map<int, std::vector<int>> _pathFindingCache;
};

class World : public engine::Component {
public:
    ENGINE_COMPONENT(World)

    static constexpr int NB_MERCHANDS = 8;

    engine::Vector3 PlayerStartPos{3, 0, -15};
    std::vector<engine::Ref<Parcel>> Parcels;
    std::vector<engine::Ref<WorldSection>> Sections;
    std::vector<engine::Ref<WorldSection>> SectionsInGameplayOrder;
    std::vector<engine::Ref<Merchand>> Merchants;
    engine::Color FieldCellWetColor{0.42f, 0.29f, 0.19f, 1};
    engine::Color FieldCellDryColor{0.63f, 0.44f, 0.29f, 1};
    std::vector<CropDataValues> _cropDataValues;
    // Built from _cropDataValues when the island is set up.
    std::map<const CropData*, CropDataValues> CropDataValuesMap;
    engine::Ref<SectionFinal> SectionFinalRef;
    // The preset text: a JSON array of {"Name","ColorIndex","Color"}.
    std::string ColorPreset;
    std::shared_ptr<engine::Sprite> Picto;
    engine::Color WorldColor = engine::Color::white();
    int EconomyInflation = 1;

    // Applies the colour preset, builds the crop table and the parcel lookup.
    void Init();
    void ComputeParcelHash();
    void OnAfterDeserialize();
    void OnBeforeSerialize();

    WorldSection* GetSectionForX(float x) const;
    int GetSectionIndexForX(float x) const;
    Parcel* GetParcelAtPosition(float x, float z) const;
    Parcel* GetParcelAtIndex(int x, int z) const;

    CropDataValues* GetCropDataValue(const CropData* crop, bool createIfDoesntExists);
    int GetCropDropValue(const CropData* crop);
    float GetCropLevelExtraValue(const CropData* crop);
    float GetCropDropGenericTime(const CropData* crop);

private:
    std::unordered_map<long long, Parcel*> _parcelsByHash;
};

// An island of the controller's list.
struct WorldDescription {
    std::shared_ptr<engine::Sprite> Picto;
    engine::Color WorldColor = engine::Color::white();
    std::string ID;
    int LockedParcels = 0;

    // The island template "Worlds/" + ID, loaded and checked on first use; null (with the error logged)
    // when the file is missing or breaks a rule of the island templates.
    World* Template();
    // The error that kept the template from loading, empty when it loaded.
    const std::string& TemplateError() const { return _error; }
    // Lets the template go unused (it is destroyed); the next Template() reads the file again.
    void DropTemplate();
    // Hands the template over to the caller, who builds the live island of it (the resource cache and
    // this entry forget it; the next Template() reads the file again); null as Template() is.
    World* TakeTemplate();

private:
    engine::Ref<World> _template;
    std::string _error;
};

// The grid key of a cell: distinct for every cell (no wrap-around between x and y).
inline long long GridKey(int x, int y) { return (static_cast<long long>(x) << 32) ^ static_cast<unsigned int>(y); }

}  // namespace farm
