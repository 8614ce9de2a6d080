#pragma once
// The worker popup: where the player hires and upgrades a barn's three workers and raises its capacity, one
// line each (worker 1, worker 2, worker 3, capacity). A line is paid with money or, ad-gated, with a
// rewarded ad that also drops hard currency. One popup for the game; the barn the farmer stands at opens it
// and closes it again once the farmer has left.
//
// Sources: PopupWorker.cpp (the popup: opening and closing, the lines' looks, the purchase applied to the
// barn; the upgrade line: its paid and ad looks and its button).

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/math/Color.h"
#include "framework/HugeNumber.h"
#include "engine/tween/Tween.h"
#include "framework/PopUp.h"
#include "world/Barn.h"

namespace engine {
class Button;
class Image;
class RectTransform;
class Text;
}  // namespace engine

namespace farm {

class Barn;

// How the game reaches rewarded ads from the popup. The ads facade installs itself here; without it no ad
// is ever ready and an ad-gated purchase does nothing.
struct RewardedAdsSeam {
    std::function<bool()> IsRewardedAdAvailable;
    // Shows an ad for the placement and calls back once with whether it was watched to the end.
    std::function<void(const std::string& placement, std::function<void(bool)> done)> ShowRewarded;
    static RewardedAdsSeam& Current();
};

class BarnUpgradeLine : public engine::Component {
public:
    ENGINE_COMPONENT(BarnUpgradeLine)
    BarnUpgradeLine() = default;
    BarnUpgradeLine(const BarnUpgradeLine& other);

    enum class BehaviourType : int { Regular = 0, AdGate = 1, ThirdWorkerAd = 2 };
    struct ColorPair {
        engine::Color Background = engine::Color::white();
        engine::Color PlayButton = engine::Color::white();
    };
    using UpgradeEvent = std::vector<std::function<void(int idx)>>;

    engine::Ref<engine::Text> Title, CostText, LevelText, ButtonText;
    std::vector<engine::Ref<engine::Text>> CropUpgradeText;
    std::vector<engine::Ref<engine::Image>> CropIcon;
    std::vector<CropData*> Crop;  // set by the line's template; the icons come from the workers' crops
    engine::Ref<engine::Image> UpgradeLineIcon;
    engine::Ref<engine::GameObject> MaxedText;
    engine::Ref<engine::Image> Background, PlayIcon;
    engine::Color UnlockColor = engine::Color::white(), UpgradeColor = engine::Color::white(),
                  GrayedButtonColor = engine::Color::white();
    ColorPair AdGateColors, AdGateNoAdColors;
    engine::Color PopupBackgroundColor = engine::Color::white(), PopupLockedBackgroundColor = engine::Color::white(),
                  PictoLockedColor = engine::Color::white();
    engine::Ref<engine::GameObject> HCGainRoot;
    engine::Ref<engine::Text> HCGainText;
    engine::Ref<engine::Button> UpgradeButton, SkinButton;
    HugeNumber Cost = HugeNumber(1);
    engine::Ref<engine::GameObject> PriceRoot, SkinButtonRoot;
    UpgradeEvent OnUpgradeButtonClicked, OnSkinButtonClicked;

    void Init(int idx, const std::string& title);
    void OnButtonClicked();
    void OnSKinButtonClicked();
    void Refresh(const std::string& levelString, int upgradeLvl, bool isMaxed, bool canBeEnabled);
    void RefreshAdButton(const std::string& levelString, bool isThirdWorkerAd);

    BehaviourType Type() const { return _type; }
    int UpgradeIdx() const { return _upgradeIdx; }
    bool AdLoaded() const { return _adLoaded; }

    void Awake() override;
    void Update() override;

private:
    void RefreshBase(const std::string& levelString);
    void RefreshAdButtonVisuals();
    void Punch();
    void SetButtonColor(const engine::Color& c);

    int _upgradeIdx = 0;
    BehaviourType _type = BehaviourType::Regular;
    bool _adLoaded = false;
    bool _bound = false;
};

class PopupWorker : public PopUp {
public:
    ENGINE_COMPONENT(PopupWorker)
    PopupWorker() = default;
    PopupWorker(const PopupWorker& other);

    static constexpr float FRESH_HEIGHT = 580, HIRED_HEIGHT = 840, WIDTH = 750;

    std::vector<engine::Ref<BarnUpgradeLine>> Lines;
    engine::Ref<engine::RectTransform> Window;
    engine::Ref<engine::Button> CloseButton;

    Barn* ShownBarn() const { return _barn.get(); }
    // In normal play only: shows the barn's lines; false when it did not open.
    bool Open(Barn* barn);
    void ClosePopup() { Close(); }
    void OnCloseButtonClicked();
    void CloseWithBackButton() override;
    void RefreshLinesVisuals();
    // The upgrade itself, once money was spent or the ad watched: 0..2 a worker, 3 the capacity.
    void OnUpgradeButtonClicked(int i);
    void OnSkinButtonClicked(int i);

    void Awake() override;

protected:
    void Close() override;

private:
    engine::Ref<Barn> _barn;
    bool _initialized = false;
    engine::Tween _handDelay;
};

}  // namespace farm
