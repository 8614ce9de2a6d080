// The soft-currency panel: money worth some minutes of the farm's income bought with hard currency, the
// hard-currency price button, and the confirmation asked before spending.

#include <cmath>

#include "characters/PlayerController.h"
#include "engine/core/Transform.h"
#include "engine/math/Quaternion.h"
#include "engine/reflect/Builder.h"
#include "engine/render/Texture.h"
#include "engine/services/Random.h"
#include "engine/tween/TransformTweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "farm/GameController.h"
#include "framework/LocalizationManager.h"
#include "monetization/Shop.h"
#include "online/AnalyticsManager.h"
#include "ui/CustomButton.h"
#include "ui/HudArt.h"
#include "ui/UIController.h"
#include "world/CoinDrop.h"
#include "world/WorldController.h"

namespace farm {

using namespace engine;

namespace {

// Sells soft currency for hard currency in three steps. HCCard works out its amount when enabled
// and gives HCButton the price and a click callback; a click that can be paid for opens
// PopUpConfirmPurchase, whose yes or no returns to HCCard::OnConfirmed. Only there is the balance
// charged and the money added. Too low a balance, at the click or at the charge, leads to the
// shop's hard-currency panel instead. The amount is held in _gain, so the popup and the payout use
// the same figure.
std::string MoneyText(const HugeNumber& n) { return n.ToString(1, true); }

}  // namespace

// ---- the hard-currency button ----

void HCButton::Awake() {
    // Guards against a repeated Awake adding a second listener, which would run the callback twice
    // per click.
    if (_bound) return;
    _bound = true;
    if (engine::Button* b = GetComponent<engine::Button>()) {
        Ref<HCButton> self(this);
        b->onClick.AddListener([self] {
            if (HCButton* h = self.get()) h->OnClick();
        });
    }
}

// Sets price, callback and look together. The balance is compared only at this moment, so the
// sprite changes after spending only when Init is called again; HCCard does so each time it is
// enabled.
void HCButton::Init(int price, std::function<void()> callback) {
    if (PriceText) PriceText->SetText(std::to_string(price));
    _price = price;
    _callback = std::move(callback);
    FarmSave* save = GameController::GameSave();
    _clickable = save && save->HCBalance >= price;
    if (ButtonBG) ButtonBG->SetSprite(HudArt::Sliced(_clickable ? ActiveSprite : UnactiveSprite));
}

// Does not look at _clickable on purpose of the flow: a click on an unaffordable button must still
// reach HCCard::OnClick, which sends the player to the hard-currency panel.
void HCButton::OnClick() {
    if (_callback) _callback();
}

// ---- the confirmation ----

void PopUpConfirmPurchase::Start() {
    Ref<PopUpConfirmPurchase> self(this);
    if (DeclineButton)
        DeclineButton->OnButtonClicked.AddListener([self] {
            if (self) self->Decline();
        });
    if (AcceptButton)
        AcceptButton->OnButtonClicked.AddListener([self] {
            if (self) self->Accept();
        });
}

// Keeps a single callback. Opening again before an answer replaces the earlier one, which is then
// not called.
void PopUpConfirmPurchase::Open(int HC, const HugeNumber& SC, std::shared_ptr<Sprite> sprite,
                                ConfirmPurchaseCallback callback) {
    if (HCText) HCText->SetText(std::to_string(HC));
    if (SCText) SCText->SetText(MoneyText(SC));
    if (Icon) Icon->SetSprite(std::move(sprite));
    _callback = std::move(callback);
    gameObject()->SetActive(true);
}

void PopUpConfirmPurchase::Accept() {
    // The callback is taken out and the member cleared before the call. A second tap then finds
    // nothing to run, and a callback that opens this popup again does not have its new callback
    // wiped afterwards.
    ConfirmPurchaseCallback callback = std::move(_callback);
    _callback = nullptr;
    gameObject()->SetActive(false);
    if (callback) callback(true);
}

void PopUpConfirmPurchase::Decline() {
    ConfirmPurchaseCallback callback = std::move(_callback);
    _callback = nullptr;
    gameObject()->SetActive(false);
    if (callback) callback(false);
}

// ---- the soft-currency card ----

void HCCard::OnEnable() {
    WorldController* wc = WorldController::Instance();
    HugeNumber perMinute = wc ? wc->GetUnlockedGainPerMinute() : HugeNumber();
    // Minutes of income times the current income per minute: 30 minutes at 1200 gives 36000. It is
    // worked out again on each enabling, so the offer grows with the farm.
    _gain = (HugeNumber(SCGainMin) * perMinute).Rounded();
    if (ValueText) ValueText->SetText(MoneyText(_gain));
    Ref<HCCard> self(this);
    if (Button)
        Button->Init(HCValue, [self] {
            if (self) self->OnClick();
        });
    if (!RibbonMessage.empty()) {
        LocalizationManager* loc = LocalizationManager::Instance();
        // Without a localization manager the message key itself is shown.
        if (RibbonText) RibbonText->SetText(loc ? loc->Localize(RibbonMessage) : RibbonMessage);
        if (RibonRoot) RibonRoot->SetActive(true);
    } else if (RibonRoot) {
        RibonRoot->SetActive(false);
    }
}

// Spends nothing; it only decides between the hard-currency panel and the confirmation. Without a
// save, a shop or a popup the click is dropped, so no purchase goes through unconfirmed.
void HCCard::OnClick() {
    FarmSave* save = GameController::GameSave();
    ShopPanel* shop = ShopPanel::Instance();
    if (!save) return;
    if (save->HCBalance < HCValue) {
        if (shop) shop->ChangePanel(1);
        return;
    }
    if (!shop || !shop->ConfirmPurchase) return;
    Ref<HCCard> self(this);
    shop->ConfirmPurchase->Open(HCValue, _gain, Picto ? Picto->sprite() : nullptr, [self](bool accepted) {
        if (self) self->OnConfirmed(accepted);
    });
}

void HCCard::OnConfirmed(bool accepted) {
    if (!accepted) return;
    GameController* gc = GameController::Instance();
    if (!gc) return;
    // The charge is attempted again here because the balance may have changed while the popup was
    // open. It must succeed before anything is given out.
    if (!gc->TryToRemoveHC(HCValue)) {
        if (ShopPanel* shop = ShopPanel::Instance()) shop->ChangePanel(1);
        return;
    }
    if (AnalyticsManager* a = AnalyticsManager::Instance()) {
        a->TrackResourceEvent(ResourceFlowType::Sink, ResourceEventType::SC, static_cast<float>(HCValue), "SCPack");
        char minutes[32];
        // Becomes the end of the event name, so a 30 minute pack reports "SCPack:Bought: 30".
        std::snprintf(minutes, sizeof minutes, "%g", static_cast<double>(SCGainMin));
        a->TrackDesignEvent(std::string("SCPack:Bought: ") + minutes, 0);
    }
    if (UIController* ui = UIController::Instance()) ui->CloseShop();
    for (int i = 0; i < PICKUPS; ++i) ThrowPickup();
    // The whole amount is added at once, apart from the pickups, which carry no value. A pickup
    // that cannot be thrown therefore costs the player nothing.
    gc->AddMoney(_gain);
}

void HCCard::ThrowPickup() {
    // All pickups of a purchase are thrown in one loop, so the flag keeps them from each
    // triggering the haptic.
    if (!_triggeredSellHaptics) {
        _triggeredSellHaptics = true;
        GameController::TriggerHaptics(HapticFeedbackType::ImpactMedium);
    }
    GameController* gc = GameController::Instance();
    GameObject* prefab = CoinDrop.get();
    if (!gc || !gc->Player || !prefab) return;
    Vector3 start = gc->Player->transform()->position();
    GameObject* coin = GameObject::Instantiate(prefab);
    coin->transform()->SetPosition(start);
    // A random direction, turned from degrees into radians for sin and cos. At 90 degrees the sine
    // is 1 and the cosine 0, so the coin lands 1 to 2 units along X, 0.25 above the player's
    // position.
    float yaw = Random::Range(0.0f, 360.0f) * 3.14159265f / 180.0f;
    float length = Random::Range(1.0f, 2.0f);
    Vector3 land = start + Vector3(std::sin(yaw), 0, std::cos(yaw)) * length + Vector3(0, 0.25f, 0);
    Transform* t = coin->transform();
    // The farm:: prefix is needed because the member CoinDrop hides the type of the same name
    // inside this class.
    Ref<farm::CoinDrop> drop(coin->GetComponent<farm::CoinDrop>());
    // Only the height changes in steps: up to 2 above the landing height, down, a bounce of 1, and
    // down again. X and Z are joined to the first rise and move evenly for a second.
    Tweens::NewSequence()
        .Append(DOMoveY(t, land.y + 2, 0.3f).SetEase(Ease::OutQuad))
        .Join(DOMoveX(t, land.x, 1).SetEase(Ease::Linear))
        .Join(DOMoveZ(t, land.z, 1).SetEase(Ease::Linear))
        .Append(DOMoveY(t, land.y, 0.3f).SetEase(Ease::InQuad))
        .Append(DOMoveY(t, land.y + 1, 0.2f).SetEase(Ease::OutQuad))
        .Append(DOMoveY(t, land.y, 0.2f).SetEase(Ease::InQuad))
        .SetDelay(Random::Range(0.0f, 0.2f))
        .SetLink(coin)
        .OnComplete([drop] {
            // Collected with zero, since OnConfirmed adds the money itself; a real value here
            // would pay twice.
            if (drop) drop->Collect(HugeNumber(0), 0.2f);
        });
}

namespace {
const auto HC_BUTTON = reflect::Class<HCButton>("HCButton")
                           .Base<Component>()
                           .Field("PriceText", &HCButton::PriceText)
                           .Field("ButtonBG", &HCButton::ButtonBG)
                           .Field("ActiveSprite", &HCButton::ActiveSprite)
                           .Field("UnactiveSprite", &HCButton::UnactiveSprite);
const auto CONFIRM = reflect::Class<PopUpConfirmPurchase>("PopUpConfirmPurchase")
                         .Base<Component>()
                         .Field("HCText", &PopUpConfirmPurchase::HCText)
                         .Field("SCText", &PopUpConfirmPurchase::SCText)
                         .Field("Icon", &PopUpConfirmPurchase::Icon)
                         .Field("DeclineButton", &PopUpConfirmPurchase::DeclineButton)
                         .Field("AcceptButton", &PopUpConfirmPurchase::AcceptButton);
const auto HC_CARD = reflect::Class<HCCard>("HCCard")
                         .Base<Component>()
                         .Field("HCValue", &HCCard::HCValue)
                         .Field("SCGainMin", &HCCard::SCGainMin)
                         .Field("Picto", &HCCard::Picto)
                         .Field("ValueText", &HCCard::ValueText)
                         .Field("RibbonMessage", &HCCard::RibbonMessage)
                         .Field("RibbonText", &HCCard::RibbonText)
                         .Field("RibonRoot", &HCCard::RibonRoot)
                         .Field("Button", &HCCard::Button)
                         .Field("CoinDrop", &HCCard::CoinDrop);
}  // namespace

}  // namespace farm
