// Sections: lookups, registration.
#include "tools/debug/MapPrefabTool.h"

#include "engine/reflect/Builder.h"
#include "engine/reflect/Type.h"
#include "engine/reflect/Value.h"
#include "farm/CropData.h"

namespace farm {

using namespace engine;

// ---- lookups ----

Tree* MapPrefabTool::GetTreePrefabForCrop(const CropData* crop) const {
    // Crops are matched by address, not by content, and empty slots are skipped. When several
    // trees bear the crop, list order decides.
    for (const auto& tree : TreesPrefab)
        if (tree && tree->Data == crop) return tree.get();
    return nullptr;
}

// The templates are held as plain Components, so their crop cannot be read as a member. It is
// found by the field name "Loot" in the type registry, which ties this lookup to that exact name.
Component* MapPrefabTool::GetAnimalPrefabForCrop(const CropData* crop) const {
    for (const auto& animal : AnimalsPrefabs) {
        if (!animal) continue;
        const reflect::Type* type = reflect::Registry::Instance().Find(animal->TypeName());
        const reflect::Field* loot = type ? type->FindField("Loot") : nullptr;
        // An unregistered type, one without "Loot" or one whose "Loot" cannot be read is passed
        // over, and the search goes on.
        if (!loot || !loot->canRead()) continue;
        // The getter takes an untyped address. Casting dynamically to void gives the start of the
        // complete object, which can differ from the Component's address when a class has several
        // bases.
        reflect::Value value = loot->get(dynamic_cast<const void*>(animal.get()));
        const reflect::ObjectRef* ref = value.TryGet<reflect::ObjectRef>();
        // TryGet gives null when the field holds something other than an object reference.
        // Otherwise the two addresses are compared, so only the very same crop object matches.
        if (ref && ref->get() == static_cast<const void*>(crop)) return animal.get();
    }
    return nullptr;
}

// ---- registration ----

namespace {
using EP = MapPrefabTool::EconomyProgression;
using TEP = MapPrefabTool::TreeEconomyProgression;
using AEP = MapPrefabTool::AnimalEconomyProgression;
// Registers the four range fields that the three structs share, directly on T. The builder is
// returned so that the tree and animal structs can chain their two time fields onto it.
template <class T> auto Progression(const char* name) {
    return reflect::Struct<T>(name)
        .Field("MinStartDropValue", &T::MinStartDropValue)
        .Field("MaxStartDropValue", &T::MaxStartDropValue)
        .Field("MinEndDropValue", &T::MinEndDropValue)
        .Field("MaxEndDropValue", &T::MaxEndDropValue);
}
// Initialisers within a file run from top to bottom, so the three structs are registered before
// the tool whose fields have these types.
const auto ECONOMY = Progression<EP>("MapPrefabTool.EconomyProgression");
const auto TREE_ECONOMY = Progression<TEP>("MapPrefabTool.TreeEconomyProgression")
                              .Field("MinDropGenericTime", &TEP::MinDropGenericTime)
                              .Field("MaxDropGenericTime", &TEP::MaxDropGenericTime);
const auto ANIMAL_ECONOMY = Progression<AEP>("MapPrefabTool.AnimalEconomyProgression")
                                .Field("MinDropGenericTime", &AEP::MinDropGenericTime)
                                .Field("MaxDropGenericTime", &AEP::MaxDropGenericTime);
// Every data member of the tool is listed, including _texture. A member added to the class stays
// unknown to the registry until it gets a line here.
const auto TOOL = reflect::Class<MapPrefabTool>("MapPrefabTool")
                      .Base<Component>()
                      .Field("Parcel", &MapPrefabTool::Parcel)
                      .Field("DockParcel", &MapPrefabTool::DockParcel)
                      .Field("FishingShop", &MapPrefabTool::FishingShop)
                      .Field("Blocker", &MapPrefabTool::Blocker)
                      .Field("Bridge", &MapPrefabTool::Bridge)
                      .Field("BasicTree", &MapPrefabTool::BasicTree)
                      .Field("Barn", &MapPrefabTool::Barn)
                      .Field("BasicField", &MapPrefabTool::BasicField)
                      .Field("Shop", &MapPrefabTool::Shop)
                      .Field("SpecialMerchant", &MapPrefabTool::SpecialMerchant)
                      .Field("MerchantsPrefabs", &MapPrefabTool::MerchantsPrefabs)
                      .Field("SpecialsMerchantsPrefab", &MapPrefabTool::SpecialsMerchantsPrefab)
                      .Field("TreesPrefab", &MapPrefabTool::TreesPrefab)
                      .Field("AnimalsPrefabs", &MapPrefabTool::AnimalsPrefabs)
                      .Field("FieldProgression", &MapPrefabTool::FieldProgression)
                      .Field("TreeProgression", &MapPrefabTool::TreeProgression)
                      .Field("AnimalProgression", &MapPrefabTool::AnimalProgression)
                      .Field("BaseFishCrops", &MapPrefabTool::BaseFishCrops)
                      .Field("OffsetX", &MapPrefabTool::OffsetX)
                      .Field("OffsetY", &MapPrefabTool::OffsetY)
                      .Field("ColorPreset", &MapPrefabTool::ColorPreset)
                      .Field("_texture", &MapPrefabTool::_texture);
}  // namespace

}  // namespace farm
