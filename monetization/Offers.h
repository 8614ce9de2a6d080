#pragma once
// The offers around the shop: the thank-you popup of a purchase, the starter pack's popup and shop card,
// the VIP popup, the piggy bank's HUD button and popup, the free chest, the bundle timer, the HUD bike
// button and the crossed-out rebate price.
//
// Sources: OfferPopups.cpp (PopUpPurchase, StarterPackPopup, StarterPackShopCard, VIPPopUp), VIPBooth.cpp,
// PiggyBank.cpp (PiggyBankButton, PopUpPiggyBank), FreeChestButton.cpp, OfferWidgets.cpp (BundleTimer,
// ButtonBike, ApplyRebate).

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/math/Vector2.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"
#include "framework/PopUp.h"
#include "platform/Store.h"

namespace engine {
class Camera;
class Image;
class ParticleSystem;
class RectTransform;
class Sprite;
class Text;
}  // namespace engine

namespace farm {

class PlayerController;

// "Thanks for your purchase", with the product's picture.
class PopUpPurchase : public PopUp {
public:
    ENGINE_COMPONENT(PopUpPurchase)
    using AfterPopUpCallback = std::function<void()>;
    engine::Ref<engine::GameObject> Shop;
    std::shared_ptr<engine::Sprite> ErrorIcon;
    engine::Ref<engine::Image> Picto;
    engine::Ref<engine::Text> MessageText;

    void Awake() override;
    void Show(const std::string& id, std::shared_ptr<engine::Sprite> icon, AfterPopUpCallback callback);
    void ShowError(const std::string& id, AfterPopUpCallback callback);
    void OnButtonClick();
    void CloseWithBackButton() override { OnButtonClick(); }

private:
    AfterPopUpCallback _callback;
};

class StarterPackPopup : public PopUp {
public:
    ENGINE_COMPONENT(StarterPackPopup)
    engine::Ref<engine::Text> Timer, DogDesc, PriceText, OldPrice;
    std::string ProductId = "com.quorvane.orchavell.starterpack";
    std::shared_ptr<platform::ProductButton> PBHelper;

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnPopupButtonClicked();
    void OnCloseButtonClicked() { Close(); }
    void TrackPurchaseComplete(const platform::StoreProduct& product);
    void TrackPurchaseFail(const platform::StoreProduct* product);
    // The seconds left of the offer (truncated), from the install time.
    static int64_t SecondsLeft();
};

class StarterPackShopCard : public engine::Component {
public:
    ENGINE_COMPONENT(StarterPackShopCard)
    engine::Ref<engine::Text> DogDesc;
    void Start() override;
    void OnClick();
};

class VIPPopUp : public PopUp {
public:
    ENGINE_COMPONENT(VIPPopUp)
    engine::Ref<engine::GameObject> NoInternetRoot, CloseButtonRoot;
    engine::Ref<engine::Text> SubscribeWeekMsgText, BarnMsgText, MonthPriceText, YearPriceText;
    std::string WeekProductId = "com.quorvane.orchavell.vipweekly", MonthProductId = "com.quorvane.orchavell.vipmonthly",
                YearProductId = "com.quorvane.orchavell.vipyearly";
    std::shared_ptr<platform::ProductButton> WeekPBH, MonthPBH, YearPBH;
    // Shows what the booth's camera films.
    engine::Ref<engine::Image> View;

    void Awake() override;
    void Update() override;
    // Takes the diorama it shows: its booth camera draws into View.
    void UseBooth(engine::GameObject* booth);
    void Open(bool fromStart, const std::string& placement, std::function<void()> onCloseAction);
    void Close() override;
    void OnCloseButtonClicked() { Close(); }
    void OnPrivacyPolicyClicked();
    void OnSubscriptionTermsClicked();
    void Refresh() {}
    void SpawnRiddle() {}

private:
    void Tracked(const platform::StoreProduct* product, bool made);
    // "<price>/<Week>", "N/A" as the price while the store has no weekly product.
    void WriteWeekLine();
    bool _fromStart = false;
    std::function<void()> _onCloseAction;
};

// The camera of the VIP popup's diorama: while it films, the view widens or narrows with the screen's shape
// and the shadows are drawn close and sharp.
class VIPBooth : public engine::Component {
public:
    ENGINE_COMPONENT(VIPBooth)
    engine::Ref<engine::Camera> BoothCamera;
    static constexpr float BOOTH_SHADOW_DISTANCE = 10, GAME_SHADOW_DISTANCE = 50;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    // k / (width / height) x 60 degrees, k = 0.75 on a tablet and 0.5625 on a phone.
    static float FieldOfViewFor(float screenWidth, float screenHeight, bool tablet);
};

class PiggyBankButton : public engine::Component {
public:
    ENGINE_COMPONENT(PiggyBankButton)
    engine::Ref<engine::Image> FillImage;
    engine::Ref<engine::RectTransform> PictoRoot, Shine;
    engine::Ref<engine::GameObject> FullRoot, FillRoot;

    void Start() override;
    void Refresh(bool bounce);
    void Wiggle(float duration);
    void OnClick();
    bool IsWiggling() const { return _wiggleScheduled.IsActive(); }
    bool IsShining() const { return _shineTween.IsActive(); }

private:
    engine::Tween _bounceTween, _shineTween, WiggleTween, _wiggleScheduled;
};

class PopUpPiggyBank : public PopUp {
public:
    ENGINE_COMPONENT(PopUpPiggyBank)
    static constexpr const char* HCPACK_PRODUCT_ID = "com.quorvane.orchavell.hcpack";
    std::string ProductId = "com.quorvane.orchavell.piggybank";
    std::shared_ptr<platform::ProductButton> PBHelper;
    engine::Ref<engine::RectTransform> VisualRoot, CollectRT, FillBarRT, FirstMarkerRT;
    engine::Ref<engine::GameObject> BG, CloseRoot, ShineRoot;
    engine::Ref<engine::Text> BalanceText, FirstThresholdValueText, SecondThresholdValueText, ReadyText, FullText,
        IAPPriceText, OldPrice;
    engine::Ref<engine::Image> FillImage, IAPButtonBG;
    std::shared_ptr<engine::Sprite> ActiveSprite, UnctiveSprite;

    // What the bought bank held (poured into the balance when the store reported it).
    int PurchasedTotal = 0;

    void Init();
    void Show();
    void Refresh();
    void OnIAPButtonClick();
    void Close() override;
    bool CanBeClosed() override { return !_collecting; }
    bool IsCollecting() const { return _collecting; }
    // The crossed-out price of the bank: the pack that holds the balance, priced for it.
    static double OldPriceFor(int balance, int cardValue, float packPrice);
    // The hard-currency card (0-based) whose value covers the balance: the first of the first five, else the sixth.
    static int CardFor(int balance, const std::vector<int>& cardValues);

private:
    void RefreshOldPrice();
    void OnPurchaseSucceeded();
    void Collect(int total);
    bool _ready = false, _full = false, _clicked = false, _collecting = false, _inited = false;
    int pbBalance = 0, firstThresholdValue = 0, secondThresholdValue = 0;
    engine::RoutineHandle _waitRoutine;
};

class FreeChestButton : public engine::Component {
public:
    ENGINE_COMPONENT(FreeChestButton)
    engine::Ref<engine::Image> BG;
    std::shared_ptr<engine::Sprite> ClaimableBGSprite, NonClaimableBGSprite;
    engine::Ref<engine::GameObject> TimerRoot, BonusCoinsRoot, ChestClosed, ChestOpened, ClaimButton;
    engine::Ref<engine::Text> TimerText, BonusCoinText;
    engine::Ref<engine::RectTransform> ChestRoot;
    engine::Ref<engine::ParticleSystem> System;
    engine::Ref<engine::GameObject> FlySpritePrefab;
    engine::Vector2 StartPos{-150, 0}, EndPos{0, 800};

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnClick();
    void FlyUICoin(float scale, float duration, float delay);
    void FlyUISprite(std::shared_ptr<engine::Sprite> sprite, float scale, float duration, float delay);
    static constexpr int COINS = 15;

private:
    void RefreshView();
};

class BundleTimer : public engine::Component {
public:
    ENGINE_COMPONENT(BundleTimer)
    engine::Ref<engine::GameObject> Root;
    engine::Ref<engine::Text> TimerText;
    void Update() override { Refresh(); }
    void Refresh();
    // "mm:ss" under an hour, else "hh:mm", of the seconds rounded up.
    static std::string TimeText(double seconds);
};

class ButtonBike : public engine::Component {
public:
    ENGINE_COMPONENT(ButtonBike)
    engine::Ref<engine::Image> PictoImage, BGImage;
    std::shared_ptr<engine::Sprite> MountPicto, UnMountPicto, RedBG, GreenBG;

    void Start() override;
    void SetState(bool active);
    void RefreshVisual();
    void OnBikeButtonClicked();
    PlayerController* Player();

private:
    PlayerController* _player = nullptr;
};

class ApplyRebate : public engine::Component {
public:
    ENGINE_COMPONENT(ApplyRebate)
    engine::Ref<engine::Text> OldPrice;
    int Rebate = 80;
    void ApplyProductRebate(const platform::StoreProduct& product);
};

}  // namespace farm
