// Product definitions and the economy records, and their registration.

#include "farm/CropData.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/reflect/Builder.h"
#include "engine/render/Texture.h"
#include "engine/resources/Resources.h"
#include "engine/services/Log.h"

namespace farm {

// An asset may list fewer timers than a field cell has states, so the index is checked against the
// list's own size. With Timers {2, 5}, state 1 gives 5, while states 2 and -1 give 0.
float CropData::TimerOf(int state) const {
    return state >= 0 && static_cast<size_t>(state) < Timers.size() ? Timers[state] : 0.0f;
}

bool CropData::IsValidName(std::string_view name) {
    // The empty name has to be refused here, because the loop below would find nothing wrong with
    // it. The longest accepted name has 64 characters.
    if (name.empty() || name.size() > 64) return false;
    // The cast to unsigned char is needed because std::isalnum is undefined for most negative
    // values, which a plain char can hold. "Wheat_2" passes, "a/b" fails at the slash.
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

// Goes from the name check to the loaded asset to the packaged file. `quiet` silences the two
// warnings but does not change the result, so callers must handle null either way.
CropData* CropData::Load(std::string_view name, bool quiet) {
    if (!IsValidName(name)) {
        if (!quiet) engine::Log::Warning("Crop> \"" + std::string(name) + "\" is not a product name");
        return nullptr;
    }
    // "Wheat" becomes "Data/WheatData". The name is inserted as given, with its upper and lower
    // case kept.
    std::string path = "Data/" + std::string(name) + "Data";
    // Loaded before: its file is not looked for again.
    if (engine::Resources::SharedOwner(path, engine::reflect::TypeOf<CropData>()))
        return engine::Resources::Load<CropData>(path);
    // Asked before loading, so an unknown name ends here with null and the product warning instead
    // of reaching Load.
    if (!engine::Resources::Exists(path, engine::reflect::TypeOf<CropData>())) {
        if (!quiet) engine::Log::Warning("Crop> No product named " + std::string(name));
        return nullptr;
    }
    return engine::Resources::Load<CropData>(path);
}

// Name is copied once and does not follow later changes to Crop. A null crop is accepted and
// leaves Name empty; the three numbers stay 0 and are not taken from the product.
CropDataValues::CropDataValues(CropData* crop) : Name(crop ? crop->cropName : std::string()), Crop(crop) {}

// The numbers come from the arguments even though the product has fields of the same names, so an
// island's values can differ from the asset's.
CropDataValues::CropDataValues(CropData* crop, int dropValue, float levelExtraValue, float dropGenericTime)
    : Name(crop ? crop->cropName : std::string()),
      Crop(crop),
      DropValue(dropValue),
      LevelExtraValue(levelExtraValue),
      DropGenericTime(dropGenericTime) {}

float RVIntensityData::ValueFor(int rewardedAdsWatched) const {
    // The limits are tested from the lowest up, so each test needs only its upper bound: 2 gives
    // Values[0], 3 and 4 give Values[1], 5 gives Values[2].
    return rewardedAdsWatched < 3 ? Values[0] : rewardedAdsWatched < 5 ? Values[1] : Values[2];
}

// With basePrice 10, multiplier 2, baseOffset 100 and nbUpgrades 5, level 3 in section 2 costs 200
// + 80 = 280.
HugeNumber EconomySettings::GetPrice(int level, int section) const {
    float offset = baseOffset * static_cast<float>(section);
    // The exponent stops at nbUpgrades, so the curve is flat from there on: in the same example
    // level 8 counts as 5 and costs 200 + 320 = 520. The section offset is outside this cap.
    float curve = basePrice * std::pow(multiplier, static_cast<float>(std::min(nbUpgrades, level)));
    return HugeNumber(offset) + HugeNumber(curve);
}

namespace {

using namespace engine::reflect;

// These constants exist for their initializers, which do the registration during static
// initialization. Within this file they run from top to bottom, so both enums are registered
// before the CropData fields that use them.
const auto CROP_TYPE = Enum<CropType>("CropType")
                           .Value("Field", CropType::Field)
                           .Value("Animal", CropType::Animal)
                           .Value("Tree", CropType::Tree)
                           .Value("Fish", CropType::Fish);

const auto HARVESTING_TOOL = Enum<HarvestingTool>("HarvestingTool")
                                 .Value("Synthe", HarvestingTool::Synthe)
                                 .Value("Sickle", HarvestingTool::Sickle)
                                 .Value("Hand", HarvestingTool::Hand);

// Only TimerOf is exposed as a method; the static Load and IsValidName are reached from C++ alone.
// A new member of CropData needs its own line here to be known to the registry.
const auto CROP_DATA = Class<CropData>("CropData")
                           .Scriptable()
                           .Field("name", &CropData::name)
                           .Field("CropType", &CropData::CropType)
                           .Field("cropName", &CropData::cropName)
                           .Field("TrackingName", &CropData::TrackingName)
                           .Field("Icon", &CropData::Icon)
                           .Field("OutlinedIcon", &CropData::OutlinedIcon)
                           .Field("Prefabs", &CropData::Prefabs)
                           .Field("DestroyFX", &CropData::DestroyFX)
                           .Field("Timers", &CropData::Timers)
                           .Field("Drop", &CropData::Drop)
                           .Field("SpriteDrop", &CropData::SpriteDrop)
                           .Field("DropAmount", &CropData::DropAmount)
                           .Field("DropValue", &CropData::DropValue)
                           .Field("DropGenericTime", &CropData::DropGenericTime)
                           .Field("DropSpriteScale", &CropData::DropSpriteScale)
                           .Field("HarvestingTool", &CropData::HarvestingTool)
                           .Field("UpgradeBarColor", &CropData::UpgradeBarColor)
                           .Field("HasSpriteVersion", &CropData::HasSpriteVersion)
                           .Field("LevelExtraValue", &CropData::LevelExtraValue)
                           .Method("TimerOf", &CropData::TimerOf)
                           .Constructor<>();

// Only the default constructor is registered, so Name is a field in its own right here and is not
// derived from Crop.
const auto CROP_DATA_VALUES = Class<CropDataValues>("CropDataValues")
                                  .Scriptable()
                                  .Field("Name", &CropDataValues::Name)
                                  .Field("Crop", &CropDataValues::Crop)
                                  .Field("DropValue", &CropDataValues::DropValue)
                                  .Field("LevelExtraValue", &CropDataValues::LevelExtraValue)
                                  .Field("DropGenericTime", &CropDataValues::DropGenericTime)
                                  .Constructor<>();

const auto RV_INTENSITY_DATA = Class<RVIntensityData>("RVIntensityData")
                                   .Scriptable()
                                   .Field("Values", &RVIntensityData::Values)
                                   .Method("ValueFor", &RVIntensityData::ValueFor)
                                   .Constructor<>();

// A record left at its defaults has nbUpgrades 0 and basePrice 0, so GetPrice gives 0 for level 0
// and above.
const auto ECONOMY_SETTINGS = Class<EconomySettings>("EconomySettings")
                                  .Scriptable()
                                  .Field("basePrice", &EconomySettings::basePrice)
                                  .Field("multiplier", &EconomySettings::multiplier)
                                  .Field("baseOffset", &EconomySettings::baseOffset)
                                  .Field("nbUpgrades", &EconomySettings::nbUpgrades)
                                  .Method("GetPrice", &EconomySettings::GetPrice)
                                  .Constructor<>();

}  // namespace

}  // namespace farm
