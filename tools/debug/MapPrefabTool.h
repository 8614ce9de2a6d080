// The map-building aid: the object templates, economy ranges and layout offsets used while authoring
// islands, with the lookups from a crop to the tree or animal template that yields it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/Texture.h"
#include "world/Parcel.h"
#include "world/Producers.h"

namespace farm {

class CropData;

class MapPrefabTool : public engine::Component {
public:
    ENGINE_COMPONENT(MapPrefabTool)

    struct EconomyProgression {
        int MinStartDropValue = 0;
        int MaxStartDropValue = 0;
        int MinEndDropValue = 0;
        int MaxEndDropValue = 0;
    };
    struct TreeEconomyProgression : EconomyProgression {
        float MinDropGenericTime = 0;
        float MaxDropGenericTime = 0;
    };
    struct AnimalEconomyProgression : EconomyProgression {
        float MinDropGenericTime = 0;
        float MaxDropGenericTime = 0;
    };

    engine::Ref<farm::Parcel> Parcel;
    engine::Ref<farm::Parcel> DockParcel;
    engine::Ref<farm::Parcel> FishingShop;
    engine::Ref<engine::GameObject> Blocker;
    engine::Ref<engine::GameObject> Bridge;
    engine::Ref<engine::GameObject> BasicTree;
    engine::Ref<engine::GameObject> Barn;
    engine::Ref<engine::GameObject> BasicField;
    engine::Ref<engine::GameObject> Shop;
    engine::Ref<engine::GameObject> SpecialMerchant;
    std::vector<engine::Ref<engine::GameObject>> MerchantsPrefabs;
    std::vector<engine::Ref<engine::GameObject>> SpecialsMerchantsPrefab;
    std::vector<engine::Ref<Tree>> TreesPrefab;
    // Farm animal templates: components with a "Loot" crop in the type registry (the animal controller).
    std::vector<engine::Ref<engine::Component>> AnimalsPrefabs;
    EconomyProgression FieldProgression;
    TreeEconomyProgression TreeProgression;
    AnimalEconomyProgression AnimalProgression;
    std::vector<CropData*> BaseFishCrops;
    int OffsetX = 0;
    int OffsetY = 0;
    std::string ColorPreset;

    // The first tree of TreesPrefab that bears `crop`; none when no tree does.
    Tree* GetTreePrefabForCrop(const CropData* crop) const;
    // The first animal of AnimalsPrefabs whose Loot is `crop`; none when no animal yields it.
    engine::Component* GetAnimalPrefabForCrop(const CropData* crop) const;

    // Kept with the tool's data (registered), read by nothing of the game.
    std::shared_ptr<engine::Sprite> _texture;
};

}  // namespace farm
