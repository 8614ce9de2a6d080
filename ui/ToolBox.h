#pragma once
// The context buttons beside the farmer: the plain tool button (the seed bag, the watering can or the
// scythe at a field, the shake at a fruit tree, the rod at a fishing spot, the seaplane at a world's
// end) and the golden button of the gold interaction (a reward, free or after a rewarded ad).
//
// The world objects a button works on are reached through the small interfaces below; the island's
// objects implement them.

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/math/Color.h"

namespace engine {
class Animator;
class Image;
class Sprite;
class Text;
}  // namespace engine

namespace farm {

class FieldCell;

// A fruit tree as the tool bar sees it.
class IShakeableTree {
public:
    virtual ~IShakeableTree() = default;
    virtual bool IsShakeable() const = 0;
    // Showing fruit / fruit slots (0 without slots).
    virtual float FruitFillRatio() const = 0;
    virtual std::shared_ptr<engine::Sprite> EmptySprite() const = 0;
    virtual std::shared_ptr<engine::Sprite> FruitIcon() const = 0;
    virtual void StartMiniGame() = 0;
    virtual void GrowFruitAnimation() = 0;
};

// A fishing spot: its button picture and its mini-game.
class IFishingSpotTarget {
public:
    virtual ~IFishingSpotTarget() = default;
    virtual std::shared_ptr<engine::Sprite> FishingPicto() const = 0;
    virtual void StartMiniGame() = 0;
    // A school is shown: fishing is offered only then.
    virtual bool IsSchoolReady() const { return true; }
};

// The seaplane at a world's end.
class ISeaplane {
public:
    virtual ~ISeaplane() = default;
    virtual std::shared_ptr<engine::Sprite> Sprite() const = 0;
    // The world's final bridge is complete.
    virtual bool BridgeCompleted() const = 0;
    virtual bool IsLastWorld() const = 0;
    virtual int WorldIndex() const = 0;
    virtual void Travel() = 0;
    // The farmer goes back to the world's start when the bridge is not done.
    virtual void SendPlayerBack() = 0;
};

// A special character that offers its service for a rewarded ad.
class ISpecialCharacter {
public:
    enum class Kind { SuperMerchand, Cowboy, Barn, Tree, Other };
    virtual ~ISpecialCharacter() = default;
    virtual Kind CharacterKind() const = 0;
    // Its service has work now (the super merchant: something to sell; the cowboy: an animal ready...).
    virtual bool HasWork() const = 0;
    virtual std::shared_ptr<engine::Sprite> RVButtonPicto() const = 0;
    virtual std::string RVButtonPlacement() const = 0;
    virtual void OnRVWatched() = 0;
};

class InteractionButtonBase : public engine::Component {
public:
    ENGINE_COMPONENT(InteractionButtonBase)
    engine::Ref<engine::Image> ToolImage;
};

class InteractionButton : public InteractionButtonBase {
public:
    ENGINE_COMPONENT(InteractionButton)
    engine::Ref<engine::Image> CropImage;
    engine::Ref<engine::GameObject> OfflineTextRoot;
    engine::Ref<engine::Text> OfflineText;
    engine::Ref<engine::GameObject> UnlimitedRoot;

    // A field tool: the farmer takes tool `index` (0 seed, 1 water, 2 harvest).
    void Init(int index, FieldCell* cell, bool overrideWithGold, bool isUnlimited);
    void Init(IShakeableTree* tree);
    void Init(ISeaplane* plane, bool available);
    void Init(IFishingSpotTarget* spot);
    void OnDown();
    bool HasAction() const { return static_cast<bool>(_onClickEvent); }
    int ToolIndex() const { return _toolIndex; }

    void Awake() override;

private:
    std::function<void()> _onClickEvent;
    int _toolIndex = -1;
};

// The golden button: a reward with a placement; free once under the save's rules, else after an ad.
class InteractionButtonRV : public InteractionButtonBase {
public:
    ENGINE_COMPONENT(InteractionButtonRV)
    engine::Ref<engine::Image> CropImage;
    // Optional parts: the boost's next extension ("+N min"), the gems a watched ad gives, the notice
    // that an ad needs the network.
    engine::Ref<engine::Text> TimeText, HCAmountText;
    // The ad icon or the "free" icon, one of them shown for the offer.
    engine::Ref<engine::GameObject> RVIconRoot, FreeIconRoot;
    // The idle animation, running only while the button can be pressed.
    engine::Ref<engine::Animator> Animator;
    engine::Ref<engine::Image> OutlineImage, BgImage;
    engine::Color ActiveOutlineColor = engine::Color::white(), ActiveBGColor = engine::Color::white(),
                  UnactiveOutlineColor = engine::Color(0.5f, 0.5f, 0.5f, 1), UnactiveBGColor = engine::Color(0.7f, 0.7f, 0.7f, 1);
    engine::Ref<engine::GameObject> ShineRoot, AdRoot, HCRoot, InternetNeededRoot;

    void Init(int toolIndex);
    void Init(IShakeableTree* tree);
    void Init(std::shared_ptr<engine::Sprite> sprite, std::function<void()> onClickedDelegate,
              const std::string& placement);
    void OnDown();
    const std::string& Placement() const { return _placement; }
    bool IsFree() const { return _free; }
    // Free, or online with a rewarded video ready; looked at once a second of game time.
    bool IsClickable() const { return _clickable; }
    void RefreshClickable();

    void Awake() override;
    void Update() override;

private:
    std::function<void()> _reward;
    std::string _placement;
    bool _free = false;
    bool _clickable = false;
    float _nextCheck = std::numeric_limits<float>::lowest();
};

class ToolBox : public engine::Component {
public:
    ENGINE_COMPONENT(ToolBox)
    ToolBox() = default;
    ToolBox(const ToolBox& other);

    static ToolBox* Instance() { return _instance; }

    engine::Ref<engine::GameObject> InteractionButtonPrefab, InteractionButtonRVPrefab;
    std::vector<std::shared_ptr<engine::Sprite>> FieldToolSprites, GoldFieldToolSprites;
    engine::Ref<engine::Transform> InteractionButtonsRoot;
    engine::Ref<engine::GameObject> SuperFarmerRoot;
    std::vector<InteractionButtonBase*> InteractionButtons;
    bool WasContainingPNJ = false;

    // Whether the super-farmer boost can still be extended (the golden field offer); none: never.
    std::function<bool()> CanBuySuperFarmer;
    // The rewarded ad of a paid golden offer: placement, then the answer (watched to the reward or not).
    // Without one a paid offer gives nothing.
    std::function<void(const std::string& placement, std::function<void(bool)> done)> ShowRewarded;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Buttons for a field cell (toolIndex = the field's state), a fruit tree or a fishing spot (-1).
    void ShowTools(engine::Component* detectable, int toolIndex);
    bool TryShowRVTool(int toolIndex, engine::Component* detectable);
    void TryShowRVInteractionButton(std::shared_ptr<engine::Sprite> sprite, std::function<void()> onClickedDelegate,
                                    const std::string& placement, bool isFromPNJ);
    void TryProposePNJButton(engine::Component* character);
    void TryShowHydravion(engine::Component* detectable);
    void HideTools();
    // Whether a gold interaction at that placement is free now; a field placement counts an encounter.
    static bool IsRvToolFree(const std::string& placement);

    InteractionButton* Plain() const { return _interactionButton; }
    InteractionButtonRV* Golden() const { return _interactionButtonRV; }
    bool IsShowing(const InteractionButtonBase* b) const;

private:
    void MakeButtons();
    void Show(InteractionButtonBase* button);

    static inline ToolBox* _instance = nullptr;
    InteractionButton* _interactionButton = nullptr;
    InteractionButtonRV* _interactionButtonRV = nullptr;
    bool _displayed = true;
    bool _rvToolsDisplayed = false;
};

}  // namespace farm
