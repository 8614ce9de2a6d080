#pragma once
// What the farm produces (field crops, animal products, tree fruit, fish): one designer-made CropData
// asset per product, packaged as "Data/" + name + "Data"; the per-island value of a product
// (CropDataValues, kept by the island); the adaptive-monetization value tables (RVIntensityData); and a
// price-curve record nothing in the game uses (EconomySettings).

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "framework/HugeNumber.h"
#include "framework/Range.h"

namespace engine {
class GameObject;
class Sprite;
}  // namespace engine

namespace farm {

enum class CropType { Field = 0, Animal = 1, Tree = 2, Fish = 3 };

enum class HarvestingTool { Synthe = 0, Sickle = 1, Hand = 2 };

// A product. Read-only at run time: no behaviour writes these values.
class CropData {
public:
    // The asset's object name: cropName + "Data".
    std::string name;

    farm::CropType CropType = farm::CropType::Field;
    std::string cropName;
    std::string TrackingName;
    std::shared_ptr<engine::Sprite> Icon;
    std::shared_ptr<engine::Sprite> OutlinedIcon;
    // Growth models of a field crop: element state - 1 shows in field-cell state `state`.
    std::vector<engine::Ref<engine::GameObject>> Prefabs;
    engine::Ref<engine::GameObject> DestroyFX;
    // Seconds a field cell spends in each state (Seed 0, Water 1, Harvest 2) before it can be worked.
    std::vector<float> Timers;
    engine::Ref<engine::GameObject> Drop;
    engine::Ref<engine::GameObject> SpriteDrop;
    Range DropAmount;
    int DropValue = 0;
    float DropGenericTime = 0;
    float DropSpriteScale = 1;
    farm::HarvestingTool HarvestingTool = farm::HarvestingTool::Synthe;
    engine::Color UpgradeBarColor{0, 0, 0, 0};
    bool HasSpriteVersion = true;
    float LevelExtraValue = 1;

    // The seconds of a field-cell state; 0 for a state the asset has no timer for.
    float TimerOf(int state) const;

    // The packaged product of that name ("Data/" + name + "Data"); none, with a warning unless `quiet`
    // (the caller says it), for a name that is no known product (names come from saves and the console,
    // so they never reach the resource path unchecked).
    static CropData* Load(std::string_view name, bool quiet = false);
    // Whether the name may be a product's: letters, digits and underscores only.
    static bool IsValidName(std::string_view name);
};

// A product's values on one island (the island template's table; scaled per load by the section gains).
class CropDataValues {
public:
    std::string Name;  // copy of Crop->cropName
    CropData* Crop = nullptr;
    int DropValue = 0;
    float LevelExtraValue = 0;
    float DropGenericTime = 0;

    CropDataValues() = default;
    explicit CropDataValues(CropData* crop);
    CropDataValues(const CropDataValues& cropData) = default;
    CropDataValues& operator=(const CropDataValues&) = default;
    CropDataValues(CropData* crop, int dropValue, float levelExtraValue, float dropGenericTime);
};

// The value of one adaptive-monetization tuning by how many rewarded ads of that kind were watched:
// entry 0 below 3, entry 1 below 5, entry 2 otherwise.
class RVIntensityData {
public:
    std::array<float, 3> Values{1, 1, 1};

    float ValueFor(int rewardedAdsWatched) const;
};

// A price curve: baseOffset × section + basePrice × multiplier ^ min(nbUpgrades, level).
class EconomySettings {
public:
    float basePrice = 0;
    float multiplier = 0;
    float baseOffset = 0;
    int nbUpgrades = 0;

    HugeNumber GetPrice(int level, int section) const;
};

}  // namespace farm
