#pragma once
// Special characters: people on parcels who, after the player watches a rewarded ad, do one job for the
// whole farm. While the farmer stands by one, the HUD's speech bubble tells what it does and the tool bar
// offers its ad button. The cowboy collects every ready animal, the tree keeper picks every tree, the
// super merchant sells the whole inventory to the island's merchants, the barn keeper empties the barns.
// RestSpot marks a bench by the scenery where someone could rest; no one rests there yet.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"
#include "framework/HugeNumber.h"
#include "ui/ToolBox.h"
#include "world/IDetectable.h"

namespace engine {
class Animator;
class Sprite;
class Transform;
}  // namespace engine

namespace farm {

class SpecialPNJ : public engine::Component, public IDetectable, public ISpecialCharacter {
public:
    ENGINE_COMPONENT(SpecialPNJ)
    SpecialPNJ() = default;
    SpecialPNJ(const SpecialPNJ& other);

    std::string RVPlacement;
    std::shared_ptr<engine::Sprite> MinimapPicto;
    std::shared_ptr<engine::Sprite> RVPicto;
    engine::Ref<engine::Animator> Animator;
    float DanceDuration = 4;
    std::string DefaultCaption;
    bool CanInterract = true;

    // The shared bubble follows this character. Setting it opens or closes the bubble (nothing without
    // a HUD or when unchanged).
    bool IsShowingBubble() const;
    void SetIsShowingBubble(bool value);

    void Interact(engine::Component* sender) override;
    virtual std::string GetCaption() { return DefaultCaption; }
    // The reward of the ad: the job; the base closes and reopens the bubble and dances.
    void OnRVWatched() override;
    virtual void ActivateBubble();
    virtual void DesactivateBubble();
    // What a character would do on contact besides opening its bubble; no character does more yet, so
    // contact leaves it alone.
    virtual void InteractAction(engine::Component* sender) {}

    // ISpecialCharacter: what the tool bar's ad button reads.
    Kind CharacterKind() const override { return Kind::Other; }
    bool HasWork() const override { return false; }
    std::shared_ptr<engine::Sprite> RVButtonPicto() const override { return RVPicto; }
    std::string RVButtonPlacement() const override { return RVPlacement; }

    bool isInterracting() const { return _isInterracting; }

    void Update() override;
    void OnDisable() override;

protected:
    // The dance and the fresh bubble every job ends with.
    void BaseReward();
    // CanInterract goes back on after `seconds` of real time.
    void BusyFor(float seconds);

    float _hideBubbleAfter = 0;
    bool _isInterracting = false;
};

class CowboyPNJ : public SpecialPNJ {
public:
    ENGINE_COMPONENT(CowboyPNJ)
    CowboyPNJ() = default;
    CowboyPNJ(const CowboyPNJ& other) = default;
    void OnRVWatched() override;
    void ActivateBubble() override;
    Kind CharacterKind() const override { return Kind::Cowboy; }
    bool HasWork() const override;
    // Crop name -> the most each ready animal of the unlocked parcels gives, added up.
    static std::vector<std::pair<std::string, int>> ReadyAnimalCounts();
};

class TreePNJ : public SpecialPNJ {
public:
    ENGINE_COMPONENT(TreePNJ)
    TreePNJ() = default;
    TreePNJ(const TreePNJ& other) = default;
    void OnRVWatched() override;
    void ActivateBubble() override;
    Kind CharacterKind() const override { return Kind::Tree; }
    bool HasWork() const override;
};

class SuperMerchandPNJ : public SpecialPNJ {
public:
    ENGINE_COMPONENT(SuperMerchandPNJ)
    SuperMerchandPNJ() = default;
    SuperMerchandPNJ(const SuperMerchandPNJ& other) : SpecialPNJ(other) {}
    std::string GetCaption() override { return DefaultCaption; }
    void OnRVWatched() override;
    void ActivateBubble() override;
    Kind CharacterKind() const override { return Kind::SuperMerchand; }
    bool HasWork() const override;
    // The sale's speed: 1 and one more per thousand items carried, at most 6.
    static float SaleSpeed(int itemsCarried);
    bool IsSelling() const { return _sale.IsRunning(); }
    const HugeNumber& TotalSold() const { return _totalSold; }

private:
    engine::Routine Sale();
    engine::RoutineHandle _sale;
    HugeNumber _totalSold;
    float _speedMultiplier = 1;
    size_t _merchandIndex = 0;
    HugeNumber _lastAmountSold;
};

class BarnPNJ : public SpecialPNJ {
public:
    ENGINE_COMPONENT(BarnPNJ)
    BarnPNJ() = default;
    BarnPNJ(const BarnPNJ& other) = default;
    void OnRVWatched() override;
    void ActivateBubble() override;
    Kind CharacterKind() const override { return Kind::Barn; }
    bool HasWork() const override;
};

class RestSpot : public engine::Component {
public:
    ENGINE_COMPONENT(RestSpot)
    engine::Ref<engine::Transform> Spot;
    std::string AnimName;
    bool Occupied = false;
};

}  // namespace farm
