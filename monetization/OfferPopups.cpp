// The offers' popups: the thanks after a purchase, the starter pack's popup and shop card, the VIP popup.

#include <cstdio>

#include "characters/PlayerController.h"
#include "engine/reflect/Builder.h"
#include "engine/render/Texture.h"
#include "engine/services/Application.h"
#include "engine/services/Log.h"
#include "engine/time/Clock.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "farm/GameController.h"
#include "monetization/IAPHandler.h"
#include "monetization/OfferUi.h"
#include "monetization/Offers.h"
#include "monetization/Shop.h"
#include "online/AnalyticsManager.h"
#include "ui/BoothView.h"
#include "ui/MiniMap.h"
#include "ui/TutoManager.h"
#include "ui/UIController.h"
#include "world/TrialSpot.h"

namespace farm {

using namespace engine;
using offerui::Localized;
using offerui::Show;

namespace {

// Sends a design event with the value 0; without an analytics manager the event is simply dropped.
// The colons in the names used here separate their levels, as in "StarterPack:PopupShown".
void Design(const std::string& name) {
    if (AnalyticsManager* a = AnalyticsManager::Instance()) a->TrackDesignEvent(name, 0);
}

// Tells only that some network is reachable, not that the store answers over it.
bool Online() { return Application::internetReachability() != Application::NetworkReachability::NotReachable; }

// Switches the game's own screen under a popup. Callers pair the two values: off as the popup
// opens, on again as it closes or is disabled.
void GameScreen(bool on) {
    UIController* ui = UIController::Instance();
    if (ui && ui->GameScreen) ui->GameScreen->SetActive(on);
}

}  // namespace

// ---- the thanks ----

void PopUpPurchase::Show(const std::string& id, std::shared_ptr<Sprite> icon, AfterPopUpCallback callback) {
    // The last sibling is drawn over the others, so the thanks cover whatever popup the purchase
    // was started from.
    transform()->SetAsLastSibling();
    // One callback is kept at a time: a second Show before the button is pressed replaces the
    // first callback, which then never runs.
    _callback = std::move(callback);
    // Qualified because the member Show hides the helper of the same name.
    offerui::Show(Shop, false);
    // The starter pack may be what was just bought, so its popup is closed if it is still open.
    // The lookup can return a popup that is not showing, hence the IsOpened test.
    if (UIController* ui = UIController::Instance())
        if (StarterPackPopup* sp = ui->GetComponentInChildren<StarterPackPopup>(true); sp && sp->IsOpened())
            sp->OnCloseButtonClicked();
    if (MessageText) MessageText->SetText(Localized(id));
    if (Picto) {
        // A product without a picture shows the error icon. White then clears any tint, so the
        // sprite appears in its own colours.
        Picto->SetSprite(icon ? icon : ErrorIcon);
        Picto->SetColor(Color::white());
    }
    gameObject()->SetActive(true);
}

void PopUpPurchase::Awake() {
    offerui::BindClick<PopUpPurchase>(this, "Window/OK", [](PopUpPurchase* p) { p->OnButtonClick(); });
}

// Uses the same window and the same closing path as a successful purchase, with the error icon as
// the picture.
void PopUpPurchase::ShowError(const std::string& id, AfterPopUpCallback callback) {
    Show(Localized(id), ErrorIcon, std::move(callback));
}

// The OK button and the back button both end here. The popup closes first, then the shop and the
// trial offers, then the caller's callback runs, and the cloud save prompt is requested last. A
// second press finds the popup closed and does nothing, so the callback runs once per Show.
void PopUpPurchase::OnButtonClick() {
    if (!IsOpened()) return;
    Close();
    UIController* ui = UIController::Instance();
    if (ui) ui->CloseShop();
    // The trial spots' offers close too, as far as each lets itself be closed.
    if (ui)
        for (TrialSpotPopup* offer : ui->GetComponentsInChildren<TrialSpotPopup>(true))
            if (farm::TrialSpot* spot = offer->TrialSpot.get()) spot->ClosePopup();
    // The callback is moved out and the member cleared before the call. If the callback shows this
    // popup again, the new callback stored by that Show survives; clearing afterwards would erase
    // it.
    if (AfterPopUpCallback callback = std::move(_callback)) {
        _callback = nullptr;
        callback();
    }
    if (GameController* gc = GameController::Instance()) gc->WaitForClearanceAndDisplayCloudSave();
}

// ---- the starter pack ----

int64_t StarterPackPopup::SecondsLeft() {
    // The offer's length in hours becomes seconds, less the time since the install. With 48 hours
    // of availability and 47.5 hours gone, 172800 - 171000 leaves 1800. The result turns negative
    // once the offer has run out, and is 0 without a controller or a save.
    GameController* gc = GameController::Instance();
    GenericSaveBase* doc = gc ? gc->GetSave() : nullptr;
    if (!gc || !doc) return 0;
    double since = (Clock::UtcNow() - doc->InstallTime).TotalSeconds();
    return static_cast<int64_t>(gc->StarterPackAvailabilityHours * 3600.0 - since);
}

// Builds the product button and its handlers before the other methods use PBHelper, which they do
// without a null test. The handlers hold a Ref instead of a bare pointer because the store may
// answer after the popup is gone; each checks it before touching the popup.
void StarterPackPopup::Awake() {
    if (!PBHelper) PBHelper = std::make_shared<platform::ProductButton>();
    PBHelper->SetProductId(ProductId);
    Ref<StarterPackPopup> self(this);
    PBHelper->ProductFetched.push_back([self](const platform::StoreProduct& p) {
        StarterPackPopup* s = self.get();
        if (!s) return;
        if (s->PriceText) s->PriceText->SetText(TrelliskExtensionMethods::CorrectPriceString(&p));
        // The old price is worked out from the fetched price and a rebate of 80, the same figure
        // ApplyRebate has as its default.
        if (s->OldPrice)
            s->OldPrice->SetText(GameController::ComputeRebatePrice(
                80, p.price, TrelliskExtensionMethods::CorrectPriceString(&p), p.isoCurrencyCode));
    });
    PBHelper->PurchaseSucceeded.push_back([self](const platform::StoreProduct& p) {
        if (self) self->TrackPurchaseComplete(p);
    });
    PBHelper->PurchaseFailed.push_back([self](const std::string&, const platform::StoreProduct* p) {
        // The waiting overlay belongs to the UI controller, so it is taken down even when this
        // popup no longer exists.
        if (UIController* ui = UIController::Instance(); ui && ui->AsyncRoot) ui->AsyncRoot->SetActive(false);
        if (self) self->TrackPurchaseFail(p);
    });
    // The type is given explicitly because the compiler can't deduce T from a lambda passed as a
    // std::function.
    offerui::BindClick<StarterPackPopup>(this, "Window/Buy", [](StarterPackPopup* s) { s->OnPopupButtonClicked(); });
    offerui::BindClick<StarterPackPopup>(this, "Window/Close", [](StarterPackPopup* s) { s->OnCloseButtonClicked(); });
}

void StarterPackPopup::Start() {
    GameController* gc = GameController::Instance();
    float dog = gc ? gc->DogBarnMultiplier : 1.3f;
    char number[32];
    // Turns the multiplier into a percentage of gain: 1.3 * 100 - 100 gives 30. Rounding removes
    // the float residue, and %g then prints the whole number without decimals.
    std::snprintf(number, sizeof number, "%g", static_cast<double>(std::round(dog * 100 - 100)));
    if (DogDesc) DogDesc->SetText(offerui::Format1("SPDogDesc", number));
}

// Each showing lets go of the movement stick, so that the player doesn't keep walking behind the
// popup, and hides the game screen. OnDisable brings the screen back, whichever way the popup was
// hidden.
void StarterPackPopup::OnEnable() {
    PopUp::OnEnable();
    GameController* gc = GameController::Instance();
    if (gc && gc->Player) gc->Player->ReleaseStick();
    Design("StarterPack:PopupShown");
    GameScreen(false);
    if (!PBHelper->Product) PBHelper->Fetch();
}

void StarterPackPopup::OnDisable() {
    PopUp::OnDisable();
    GameScreen(true);
}

void StarterPackPopup::Update() {
    // Asks again on each update until the product is there, so an offer opened before the store is
    // ready still gets its prices.
    if (!PBHelper->Product) PBHelper->Fetch();
    // Before the game is initialized SecondsLeft may have no save to read and would give 0, so the
    // timer text is left alone until then.
    if (!GameManagerBase::IsGameInitialized() || !Timer) return;
    Timer->SetText(offerui::Format1("TimeLeftFormat", ShopCard::LimitedTimeText(static_cast<float>(SecondsLeft()))));
}

void StarterPackPopup::OnPopupButtonClicked() {
    Design("StarterPack:PopupButtonClicked");
    // The overlay goes up before the purchase starts, so a failure reported at once would still
    // find it there to take down.
    if (UIController* ui = UIController::Instance(); ui && ui->AsyncRoot) ui->AsyncRoot->SetActive(true);
    PBHelper->StartPurchase();
}

void StarterPackPopup::TrackPurchaseComplete(const platform::StoreProduct& product) {
    TrackPurchaseMade(product, "BuyIAPStarterPack");
}

// A failure may come without a product; the id set on the button is then reported instead.
void StarterPackPopup::TrackPurchaseFail(const platform::StoreProduct* product) {
    TrackPurchaseFailed(product ? product->id : PBHelper->ProductId());
}

void StarterPackShopCard::Start() {
    GameController* gc = GameController::Instance();
    float dog = gc ? gc->DogBarnMultiplier : 1.3f;
    char number[32];
    std::snprintf(number, sizeof number, "%g", static_cast<double>(std::round(dog * 100 - 100)));
    if (DogDesc) DogDesc->SetText(offerui::Format1("SPDogDesc", number));
    // The empty path binds the button on the card's own object, not on a child.
    offerui::BindClick<StarterPackShopCard>(this, "", [](StarterPackShopCard* c) { c->OnClick(); });
}

// Only records the click; no purchase is started here.
void StarterPackShopCard::OnClick() { Design("StarterPack:ShopButtonClicked"); }

// ---- the VIP offer ----

void VIPPopUp::Awake() {
    Ref<VIPPopUp> self(this);
    // Shared wiring of the three subscription buttons. `price` points to the text member that
    // receives the fetched price, or is null for the weekly product, whose price is part of a
    // longer line. Both outcomes of a purchase are tracked and then close the popup; Close returns
    // early if the player has closed it already.
    auto make = [&](std::shared_ptr<platform::ProductButton>& pbh, const std::string& id, Ref<Text> VIPPopUp::*price) {
        if (!pbh) pbh = std::make_shared<platform::ProductButton>();
        pbh->SetProductId(id);
        pbh->PurchaseFailed.push_back([self](const std::string&, const platform::StoreProduct* p) {
            if (UIController* ui = UIController::Instance(); ui && ui->AsyncRoot) ui->AsyncRoot->SetActive(false);
            if (VIPPopUp* v = self.get()) {
                v->Tracked(p, false);
                v->Close();
            }
        });
        pbh->PurchaseSucceeded.push_back([self](const platform::StoreProduct& p) {
            if (VIPPopUp* v = self.get()) {
                v->Tracked(&p, true);
                v->Close();
            }
        });
        if (price)
            pbh->ProductFetched.push_back([self, price](const platform::StoreProduct& p) {
                VIPPopUp* v = self.get();
                if (v && (v->*price)) (v->*price)->SetText(TrelliskExtensionMethods::CorrectPriceString(&p));
            });
    };
    make(WeekPBH, WeekProductId, nullptr);
    // The weekly line is written when the popup opens; a price the store fetches later (the offer of a
    // launch opens before the store has answered) is written in as it comes.
    WeekPBH->ProductFetched.push_back([self](const platform::StoreProduct&) {
        if (VIPPopUp* v = self.get(); v && v->IsOpened()) v->WriteWeekLine();
    });
    make(MonthPBH, MonthProductId, &VIPPopUp::MonthPriceText);
    make(YearPBH, YearProductId, &VIPPopUp::YearPriceText);
    // Takes a pointer to the member, not the button itself, so the handler reads the button from
    // the popup at the moment of the click.
    auto buy = [](std::shared_ptr<platform::ProductButton> VIPPopUp::*pbh) {
        return [pbh](VIPPopUp* v) {
            if (UIController* ui = UIController::Instance(); ui && ui->AsyncRoot) ui->AsyncRoot->SetActive(true);
            (v->*pbh)->StartPurchase();
        };
    };
    offerui::BindClick<VIPPopUp>(this, "Window/Week", buy(&VIPPopUp::WeekPBH));
    offerui::BindClick<VIPPopUp>(this, "Window/Month", buy(&VIPPopUp::MonthPBH));
    offerui::BindClick<VIPPopUp>(this, "Window/Year", buy(&VIPPopUp::YearPBH));
    offerui::BindClick<VIPPopUp>(this, "Window/Close", [](VIPPopUp* v) { v->OnCloseButtonClicked(); });
    offerui::BindClick<VIPPopUp>(this, "Window/Privacy", [](VIPPopUp* v) { v->OnPrivacyPolicyClicked(); });
    offerui::BindClick<VIPPopUp>(this, "Window/Terms", [](VIPPopUp* v) { v->OnSubscriptionTermsClicked(); });
}

void VIPPopUp::Update() {
    // Tested on every update, so the notice follows the connection as it drops or returns while
    // the popup is open.
    Show(NoInternetRoot, !Online() && IsOpened());
    // Loops over pointers to avoid copying the shared pointers. Each button repeats its fetch
    // until it has its product; Awake must have created all three.
    for (auto* pbh : {&WeekPBH, &MonthPBH, &YearPBH})
        if (!(*pbh)->Product) (*pbh)->Fetch();
}

void VIPPopUp::WriteWeekLine() {
    // Asks the store by product id and not through WeekPBH, so the line can be written whether or
    // not the button has fetched anything.
    const platform::StoreProduct* week = platform::Store::Instance().GetProduct(WeekProductId);
    if (SubscribeWeekMsgText)
        SubscribeWeekMsgText->SetText("<color=white>" + (week ? TrelliskExtensionMethods::CorrectPriceString(week) : std::string("N/A")) +
                                      "/" + Localized("Week") + "</color>");
}

void VIPPopUp::UseBooth(GameObject* booth) { FilmInto(BoothCameraOf(booth), View.get()); }

// Prepares the scene around the popup: game screen hidden, diorama on, player frozen, tutorial
// hand hidden. Close undoes these, so a new step here needs its counterpart there. A call while
// the popup is open is ignored, along with its onCloseAction.
void VIPPopUp::Open(bool fromStart, const std::string& placement, std::function<void()> onCloseAction) {
    if (IsOpened()) return;
    _fromStart = fromStart;
    // The placement counts only for openings by the player: the bike button's gives
    // "VIPPopUp:Open:FromButton", while an opening at launch gives "VIPPopUp:Open:FromStart"
    // whatever was passed.
    Design("VIPPopUp:Open:" + (fromStart ? std::string("FromStart") : placement));
    WriteWeekLine();
    if (BarnMsgText) BarnMsgText->SetText(offerui::Format1("X%BarnCapacity", "50"));
    GameScreen(false);
    GameController* gc = GameController::Instance();
    if (gc) gc->SetVIPDioramaState(true);
    if (gc && gc->Player) gc->Player->FreezePlayer(false);
    if (TutoManager* tuto = TutoManager::Instance()) tuto->HideTutoHand();
    gameObject()->SetActive(true);
    Show(CloseButtonRoot, true);
    _onCloseAction = std::move(onCloseAction);
}

void VIPPopUp::Close() {
    // The close button and the purchase handlers can both get here; this test keeps the player
    // from being unfrozen, and the close action from running, a second time.
    if (!IsOpened()) return;
    PopUp::Close();
    GameController* gc = GameController::Instance();
    if (gc) gc->SetVIPDioramaState(false);
    GameScreen(true);
    if (MiniMapController* map = MiniMapController::Instance()) map->CloseInstant();
    if (gc && gc->Player) gc->Player->UnFreeze();
    Show(CloseButtonRoot, false);
    if (gc) gc->LastTimeVIPPopUpClosed = Clock::Now();
    // Only an opening at launch brings the tutorial hand back, in its Infinity state. The flag is
    // reset so that it can't carry over to a later opening.
    if (_fromStart) {
        if (TutoManager* tuto = TutoManager::Instance()) tuto->ShowTutoHand(TutoManager::TutoState::Infinity);
        _fromStart = false;
    }
    // Runs last, with the popup closed and the scene restored, so the action may open the popup
    // again. The member is emptied first; otherwise the action stored by that new Open would be
    // lost.
    if (auto action = std::move(_onCloseAction)) {
        _onCloseAction = nullptr;
        action();
    }
}

void VIPPopUp::OnPrivacyPolicyClicked() {
    if (GameController* gc = GameController::Instance(); gc && !gc->PrivacyURL.empty()) Application::OpenURL(gc->PrivacyURL);
}

void VIPPopUp::OnSubscriptionTermsClicked() {
    if (GameController* gc = GameController::Instance(); gc && !gc->SubscriptionTermsURL.empty())
        Application::OpenURL(gc->SubscriptionTermsURL);
}

void VIPPopUp::Tracked(const platform::StoreProduct* product, bool made) {
    IAPHandler* handler = IAPHandler::Instance();
    // "N/A" stands in when there is no product or no handler to name it, so the event is sent in
    // either case.
    std::string tracking = product && handler ? handler->GetProductTrackingName(*product) : "N/A";
    if (made) {
        Design("VIPPopUp:ProductPurchased:" + tracking);
        // The purchase name is built from the tracking name: a product tracked as "X" is reported
        // as "BuyIAPX".
        if (product) TrackPurchaseMade(*product, "BuyIAP" + tracking);
    } else {
        Design("VIPPopUp:ProductFailed:" + tracking);
        TrackPurchaseFailed(product ? product->id : WeekProductId);
    }
}

namespace {
// These constants exist for their initializers, which register each class with its base and
// fields. The quoted names are separate from the C++ names, so renaming a member does not change
// its registered name.
const auto POPUP_PURCHASE = reflect::Class<PopUpPurchase>("PopUpPurchase")
                                .Base<PopUp>()
                                .Field("Shop", &PopUpPurchase::Shop)
                                .Field("ErrorIcon", &PopUpPurchase::ErrorIcon)
                                .Field("Picto", &PopUpPurchase::Picto)
                                .Field("MessageText", &PopUpPurchase::MessageText);
const auto STARTER_PACK = reflect::Class<StarterPackPopup>("StarterPackPopup")
                              .Base<PopUp>()
                              .Field("Timer", &StarterPackPopup::Timer)
                              .Field("DogDesc", &StarterPackPopup::DogDesc)
                              .Field("PriceText", &StarterPackPopup::PriceText)
                              .Field("OldPrice", &StarterPackPopup::OldPrice)
                              .Field("ProductId", &StarterPackPopup::ProductId);
const auto STARTER_CARD = reflect::Class<StarterPackShopCard>("StarterPackShopCard")
                              .Base<Component>()
                              .Field("DogDesc", &StarterPackShopCard::DogDesc);
// The three product ids are not registered here, unlike the starter pack's ProductId.
const auto VIP_POPUP = reflect::Class<VIPPopUp>("VIPPopUp")
                           .Base<PopUp>()
                           .Field("NoInternetRoot", &VIPPopUp::NoInternetRoot)
                           .Field("CloseButtonRoot", &VIPPopUp::CloseButtonRoot)
                           .Field("SubscribeWeekMsgText", &VIPPopUp::SubscribeWeekMsgText)
                           .Field("BarnMsgText", &VIPPopUp::BarnMsgText)
                           .Field("MonthPriceText", &VIPPopUp::MonthPriceText)
                           .Field("YearPriceText", &VIPPopUp::YearPriceText)
                           .Field("View", &VIPPopUp::View);
}  // namespace

}  // namespace farm
