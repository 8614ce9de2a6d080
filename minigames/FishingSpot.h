#pragma once
// A fishing place on a bridge parcel: two bank anchors where the farm controller shows the island's one
// school of fish, two stands for the farmer, and the fishing game's template. It hosts that game and pays
// its catch out as drops that fly into the inventory.

#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "minigames/MiniGame.h"
#include "ui/ToolBox.h"
#include "world/IDetectable.h"

namespace engine {
class GameObject;
class Sprite;
class Transform;
}  // namespace engine

namespace farm {

class CropData;
class Parcel;

class FishingSpot : public engine::Component, public IDetectable, public IMiniGameObject, public IFishingSpotTarget {
public:
    ENGINE_COMPONENT(FishingSpot)
    FishingSpot() = default;
    FishingSpot(const FishingSpot& other);

    // The banks that may hold the school.
    enum class SpotSide { none = -1, right = 0, left = 1, both = 2 };
    // What a catch holds, in the order it was caught.
    using Catch = std::vector<std::pair<CropData*, int>>;

    std::shared_ptr<engine::Sprite> Picto;  // "FishingPicto"
    engine::Ref<engine::GameObject> MiniGameTemplate;  // "MiniGame"
    SpotSide SpotSides = SpotSide::both;
    engine::Ref<engine::GameObject> FishSchoolPrefab;
    // Right bank at 0, left bank at 1.
    std::vector<engine::Ref<engine::Transform>> Spots, PlayerSpots;
    bool IsReady = false;

    bool Horizontal() const;
    engine::GameObject* School() const { return _school.get(); }
    bool BothEndsUnlocked();
    void SpawnSchool();
    void DespawnSchool();
    void StartMiniGame() override;
    void Interact(engine::Component* sender) override {}
    void OnMiniGameCompleted() override;
    bool GetMiniGameOngoing() const override { return _miniGameOngoing; }
    void SetMiniGameOngoing(bool ongoing) override { _miniGameOngoing = ongoing; }
    std::shared_ptr<engine::Sprite> FishingPicto() const override { return Picto; }
    bool IsSchoolReady() const override { return IsReady; }

    // Throws a catch from the farmer, entry by entry. With `drops` (from RollDrops) the drops of each unit
    // are those rolled and carry no value of their own: the inventory already holds them.
    void SpawnLoot(const Catch& fishCatch, bool hasBonusDrops, const std::vector<std::vector<int>>* drops = nullptr);
    void DropLoot(float delay, CropData* loot, engine::Transform* fromTransform, bool forceMax, bool bonusDrop,
                  int count = -1, int value = 1);
    // How many drops each unit of a catch throws (the product's drop range).
    static std::vector<std::vector<int>> RollDrops(const Catch& fishCatch);
    // Debug: three small, two medium and one rare fish, without bonus drops.
    void TestSpawnFish();

    MiniGame* MiniGameInstance() const;
    // The end parcels found by the last BothEndsUnlocked (0: +3.5 along the axis, 1: -3.5).
    Parcel* EndParcel(int i) const;

    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Ref<engine::Component> _minigameInstance;
    engine::Ref<engine::GameObject> _school;
    bool _miniGameOngoing = false;
    engine::Ref<Parcel> _p1, _p2;
};

}  // namespace farm
