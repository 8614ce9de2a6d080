// The shop's offer cards: their views (limited offer, owned), ribbon, crossed-out price, price text and
// purchase tracking.

#include <cmath>
#include <cstdio>

#include "engine/reflect/Builder.h"
#include "engine/services/Log.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "farm/GameController.h"
#include "framework/LocalizationManager.h"
#include "monetization/IAPHandler.h"
#include "monetization/Shop.h"
#include "online/AnalyticsManager.h"
#include "platform/SocialSdk.h"
#include "ui/UIController.h"

namespace farm {

using namespace engine;

namespace {

// Runs one shop card from creation to purchase, and holds the purchase tracking as free functions
// that other code can call too. The constructors give a card its product button, Awake connects
// the clicks, and OnEnable asks for the product if it is not there yet and draws what is known.
// OnProductFetched then fills in the real price and the crossed-out one. The two Refresh overloads
// draw alternative states of the same widgets, so the last one called decides what the card shows.
void Design(const std::string& name) {
    if (AnalyticsManager* a = AnalyticsManager::Instance()) a->TrackDesignEvent(name, 0);
}

// Accepts an unset reference, so a card may lack optional parts such as the ribbon or the check
// icon.
void Show(const Ref<GameObject>& go, bool on) {
    if (go) go->SetActive(on);
}

// Without a localization manager the key itself is shown.
std::string Localized(const std::string& key) {
    LocalizationManager* loc = LocalizationManager::Instance();
    return loc ? loc->Localize(key) : key;
}

}  // namespace

// Sends one purchase to the log, the analytics and the social SDK. Each receiver is optional: a
// missing manager or an uninitialised SDK is skipped and the others still get the event.
void TrackPurchaseMade(const platform::StoreProduct& product, const std::string& attributionEvent) {
    Log::Message("IAP Tracking : " + product.id + " purchased");
    Design("IAP:" + product.id + ":Purchased");
    if (AnalyticsManager* a = AnalyticsManager::Instance()) a->TrackAttributionEvent(attributionEvent);
    platform::ISocialSdk& social = platform::SocialSdk();
    if (social.IsInitialized())
        social.LogAppEvent("Purchase", product.price, {{"currency", product.isoCurrencyCode}, {"ID", product.id}});
}

// Takes only the id, since a failed purchase may have no product to report; neither attribution
// nor the social SDK is told.
void TrackPurchaseFailed(const std::string& productId) {
    Log::Message("IAP Tracking : " + productId + " failed to purchase");
    Design("IAP:" + productId + ":Failed");
}

// Both constructors create PBHelper, and the methods below use it without a null test.
ShopCard::ShopCard() : PBHelper(std::make_shared<platform::ProductButton>()) {}

// A copied card gets a product button of its own (the original's handlers belong to the original).
ShopCard::ShopCard(const ShopCard& other)
    : Component(other),
      LongCard(other.LongCard),
      ProductId(other.ProductId),
      PBHelper(std::make_shared<platform::ProductButton>()),
      PriceButton(other.PriceButton),
      PriceText(other.PriceText),
      CheckedButton(other.CheckedButton),
      CheckIcon(other.CheckIcon),
      TimerText(other.TimerText),
      TitleText(other.TitleText),
      LimitedOfferTimer(other.LimitedOfferTimer),
      Button(other.Button),
      RibbonMessage(other.RibbonMessage),
      RibonRoot(other.RibonRoot),
      RibbonText(other.RibbonText),
      _fakePrice(other._fakePrice),
      UseFakePrice(other.UseFakePrice),
      FakePriceRoot(other.FakePriceRoot),
      FakePriceText(other.FakePriceText),
      Value(other.Value),
      TheoricalValue(other.TheoricalValue) {
    // The new product button knows no id yet. _wired is left out of the list above and so starts
    // false, which lets the copy's own Awake connect its clicks.
    PBHelper->SetProductId(ProductId);
}

// Keeps an id the product button already has and otherwise takes it from ProductId, which is empty
// at construction and filled in later. The _wired test keeps a second call from adding the
// listeners twice, which would start two purchases per click.
void ShopCard::Awake() {
    if (PBHelper->ProductId().empty()) PBHelper->SetProductId(ProductId);
    if (_wired) return;
    _wired = true;
    Ref<ShopCard> self(this);
    // The type is qualified because the member Button hides the class name here. This listener
    // only tracks the click; the purchase belongs to the price button below.
    if (engine::Button* b = Button.get())
        b->onClick.AddListener([self] {
            if (ShopCard* c = self.get()) Design("IAP:" + c->PBHelper->ProductId() + ":Clicked");
        });
    if (PriceButton)
        if (engine::Button* price = PriceButton->GetComponent<engine::Button>())
            price->onClick.AddListener([self] {
                if (ShopCard* c = self.get()) c->OnPriceClicked();
            });
}

// Redraws the card each time it is enabled, with the fake price kept from an earlier fetch. A
// Value of 0 leaves the title as the scene set it.
void ShopCard::OnEnable() {
    RefreshRibbonAndFakePrice();
    if (Value > 0 && TitleText) TitleText->SetText(HugeNumber(Value).Rounded().ToString(1, true));
    // The store may have fetched the product while the card was hidden.
    if (!PBHelper->Product) PBHelper->Fetch();
    // Shows "n/a" as long as the product has not arrived; OnProductFetched calls this again with
    // the price.
    RefreshPriceText();
}

// Draws from stored fields only, so it can run before and after the fetch. The crossed-out price
// appears only if UseFakePrice is set and _fakePrice has been computed.
void ShopCard::RefreshRibbonAndFakePrice() {
    if (!RibbonMessage.empty()) {
        if (RibbonText) RibbonText->SetText(Localized(RibbonMessage));
        Show(RibonRoot, true);
    } else {
        Show(RibonRoot, false);
    }
    if (!UseFakePrice) {
        Show(FakePriceRoot, false);
        return;
    }
    Show(FakePriceRoot, !_fakePrice.empty());
    if (FakePriceText) FakePriceText->SetText(_fakePrice);
}

// Drops the fraction and lets the hours grow past a day: 90061.9 seconds becomes 90061 and reads
// 25:01:01.
std::string ShopCard::LimitedTimeText(float seconds) {
    long long s = static_cast<long long>(seconds);
    long long hours = s / 3600, minutes = s / 60 - 60 * hours, secs = s % 60;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", hours, minutes, secs);
    return buffer;
}

// Rounds up, so a running rental shows 00:00:01 until it ends: 0.2 seconds gives 1. The hours wrap
// at a day, so 90000 seconds reads 01:00:00 and not 25:00:00.
std::string ShopCard::OwnedTimeText(float seconds) {
    long long s = static_cast<long long>(std::ceil(seconds));
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", (s / 3600) % 24, (s / 60) % 60, s % 60);
    return buffer;
}

// Puts the card back on sale whatever the owned view left behind, then writes the countdown if the
// card has a timer text.
void ShopCard::Refresh(float limitedSecondsRemaining, const std::string& optionalFormat) {
    if (engine::Button* b = Button.get()) b->SetInteractable(true);
    Show(PriceButton, true);
    Show(CheckedButton, false);
    if (!LimitedOfferTimer) return;
    LimitedOfferTimer->gameObject()->SetActive(true);
    std::string time = LimitedTimeText(limitedSecondsRemaining);
    std::string text = optionalFormat;
    // Only the first marker is replaced: "Ends in {0}" with 5400 seconds reads "Ends in 01:30:00".
    // A format without the marker is dropped and the time stands alone.
    if (size_t at = text.find("{0}"); at != std::string::npos)
        text.replace(at, 3, time);
    else
        text = time;
    LimitedOfferTimer->SetText(text);
}

// Swaps the price for the checked button and turns off the limited-offer timer of the other
// overload.
void ShopCard::Refresh(bool purchased, float secondsRemaining) {
    if (engine::Button* b = Button.get()) b->SetInteractable(!purchased);
    Show(PriceButton, !purchased);
    Show(CheckedButton, purchased);
    if (LimitedOfferTimer) LimitedOfferTimer->gameObject()->SetActive(false);
    // Time left means a temporary ownership, so the countdown takes the place of the check icon; 0
    // or less shows the icon.
    if (secondsRemaining > 0) {
        Show(CheckIcon, false);
        if (TimerText) {
            TimerText->gameObject()->SetActive(true);
            TimerText->SetText(OwnedTimeText(secondsRemaining));
        }
    } else {
        Show(CheckIcon, true);
        if (TimerText) TimerText->gameObject()->SetActive(false);
    }
}

void ShopCard::OnProductFetched(const platform::StoreProduct& product) {
    Log::Message("Product " + product.id + " fetched");
    RefreshPriceText();
    GameController* gc = GameController::Instance();
    // Computed before the redraw below, which shows the stored text. Cards without a Value keep
    // the _fakePrice they have.
    if (Value > 0 && gc && PBHelper->Product) _fakePrice = gc->GetHCFakePrice(*PBHelper->Product, Value, TheoricalValue);
    RefreshRibbonAndFakePrice();
}

void ShopCard::RefreshPriceText() {
    if (!PriceText) return;
    const auto& p = PBHelper->Product;
    PriceText->SetText(!p || p->priceString.empty() ? "n/a" : TrelliskExtensionMethods::CorrectPriceString(p));
}

// Builds the attribution event from the handler's tracking name, with "N/A" in its place when
// there is no handler.
void ShopCard::OnPurchaseSucceeded(const platform::StoreProduct& product) {
    IAPHandler* handler = IAPHandler::Instance();
    TrackPurchaseMade(product, "BuyIAP" + (handler ? handler->GetProductTrackingName(product) : std::string("N/A")));
}

void ShopCard::OnPurchaseFailed() { TrackPurchaseFailed(PBHelper->ProductId()); }

// Switches AsyncRoot on before the purchase starts. The two result methods above only track, so
// whoever handles the result has to switch it off.
void ShopCard::OnPriceClicked() {
    if (UIController* ui = UIController::Instance(); ui && ui->AsyncRoot) ui->AsyncRoot->SetActive(true);
    PBHelper->StartPurchase();
}

namespace {
// PBHelper and _fakePrice are not registered: the constructors make the first and OnProductFetched
// computes the second.
const auto SHOP_CARD = reflect::Class<ShopCard>("ShopCard")
                           .Base<Component>()
                           .Field("LongCard", &ShopCard::LongCard)
                           .Field("ProductId", &ShopCard::ProductId)
                           .Field("PriceButton", &ShopCard::PriceButton)
                           .Field("PriceText", &ShopCard::PriceText)
                           .Field("CheckedButton", &ShopCard::CheckedButton)
                           .Field("CheckIcon", &ShopCard::CheckIcon)
                           .Field("TimerText", &ShopCard::TimerText)
                           .Field("TitleText", &ShopCard::TitleText)
                           .Field("LimitedOfferTimer", &ShopCard::LimitedOfferTimer)
                           .Field("Button", &ShopCard::Button)
                           .Field("RibbonMessage", &ShopCard::RibbonMessage)
                           .Field("RibonRoot", &ShopCard::RibonRoot)
                           .Field("RibbonText", &ShopCard::RibbonText)
                           .Field("UseFakePrice", &ShopCard::UseFakePrice)
                           .Field("FakePriceRoot", &ShopCard::FakePriceRoot)
                           .Field("FakePriceText", &ShopCard::FakePriceText)
                           .Field("Value", &ShopCard::Value)
                           .Field("TheoricalValue", &ShopCard::TheoricalValue);
}  // namespace

}  // namespace farm
