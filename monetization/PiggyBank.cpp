// The piggy bank's HUD gauge button and its offer popup. The bank's rules are the farm controller's; a
// bought bank is poured into the balance when the store reports the purchase, and the popup then shows its
// gems flying to the counter and the gauge emptying.

#include <algorithm>
#include <cmath>

#include "characters/PlayerController.h"
#include "engine/reflect/Builder.h"
#include "engine/render/Texture.h"
#include "engine/tween/TransformTweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/time/Clock.h"
#include "farm/GameController.h"
#include "monetization/IAPHandler.h"
#include "monetization/OfferUi.h"
#include "monetization/Offers.h"
#include "monetization/Shop.h"
#include "online/AnalyticsManager.h"
#include "ui/HudArt.h"
#include "ui/ToolBox.h"
#include "ui/TutoManager.h"
#include "ui/UIController.h"

namespace farm {

using namespace engine;
using offerui::Show;

namespace {

// Shows the state of the bank kept by GameController on a HUD button and in a popup that sells its
// content. A click on the button reaches PopUpPiggyBank::Show, which runs Init once, switches the
// HUD parts and draws through Refresh. The buy button starts the store purchase, whose success
// leads through OnPurchaseSucceeded to Collect. The flag _clicked links these steps: from the buy
// click until a failure or the next Show, it blocks a second purchase and stops Refresh from
// rereading the ready and full states.
void Design(const std::string& name) {
    if (AnalyticsManager* a = AnalyticsManager::Instance()) a->TrackDesignEvent(name, 0);
}

// The HUD parts a popup hides while it shows; the shop button shows once the tutorial is over.
void HudParts(bool on) {
    UIController* ui = UIController::Instance();
    if (!ui) return;
    if (ui->ToolBox) ui->ToolBox->gameObject()->SetActive(on);
    if (ui->InventoryRoot) ui->InventoryRoot->gameObject()->SetActive(on);
    if (ui->SignRoot) ui->SignRoot->gameObject()->SetActive(on);
    FarmSave* save = GameController::GameSave();
    // Does not depend on `on`: the button follows TutoFinished in both directions, and a missing
    // save hides it.
    if (ui->ShopButton) ui->ShopButton->SetActive(save && save->TutoFinished);
}

}  // namespace

// ---- the HUD button ----

void PiggyBankButton::Start() {
    offerui::BindClick<PiggyBankButton>(this, "", [](PiggyBankButton* b) { b->OnClick(); });
    Refresh(false);
}

// Redraws the button from the controller's current ratio, ready and full states; without a
// controller the last look stays. `bounce` only adds the short scale pulse, so Start passes false
// for a still first draw.
void PiggyBankButton::Refresh(bool bounce) {
    GameController* gc = GameController::Instance();
    if (!gc) return;
    if (FillImage) FillImage->SetFillAmount(std::clamp(gc->PiggyBankRatio(), 0.0f, 1.0f));
    if (bounce && PictoRoot) {
        if (_bounceTween.IsActive()) _bounceTween.Kill();
        Transform* t = PictoRoot->transform();
        _bounceTween = Tweens::NewSequence()
                           .Append(DOScale(t, 1.1f, 0.1f).SetEase(Ease::InQuad))
                           .Append(DOScale(t, 1.0f, 0.1f).SetEase(Ease::OutQuad))
                           .SetLink(gameObject());
    }
    if (gc->PiggyBankIsReady()) {
        // The test keeps a running wiggle cycle going: repeated refreshes while the bank is ready
        // would otherwise restart the wait before each shake.
        if (!_wiggleScheduled.IsActive()) Wiggle(2);
    } else {
        if (WiggleTween.IsActive()) WiggleTween.Kill();
        // Killing the shake alone would not be enough, because the pending call would run Wiggle
        // again and schedule the next one.
        if (_wiggleScheduled.IsActive()) _wiggleScheduled.Kill();
    }
    bool full = gc->PiggyBankIsFull();
    if (full && Shine) {
        // Each refresh of a full bank starts a new endless rotation, so the old one is killed
        // first or several would turn the same transform.
        if (_shineTween.IsActive()) _shineTween.Kill();
        _shineTween = DOLocalRotate(Shine->transform(), {0, 0, 180}, 5, RotateMode::LocalAxisAdd)
                          .SetEase(Ease::Linear)
                          .SetLoops(-1, LoopType::Incremental)
                          .SetLink(gameObject());
    }
    Show(FullRoot, full);
    if (Shine) Shine->gameObject()->SetActive(full);
    Show(FillRoot, !full);
}

// Shakes the picture once and schedules its own next run, so one call keeps repeating until
// Refresh kills _wiggleScheduled. With duration 2 the shake waits 1 second and lasts 2, and the
// next run comes after 2 + 1 = 3 seconds, just as it ends.
void PiggyBankButton::Wiggle(float duration) {
    if (WiggleTween.IsActive()) WiggleTween.Kill();
    if (!PictoRoot) return;
    // Finishes what still animates the transform, so the punch starts from a settled pose and not
    // from one caught halfway.
    Tweens::Complete(PictoRoot->transform());
    WiggleTween = DOPunchRotation(PictoRoot->transform(), {6, 6, 6}, duration, 10, 1).SetDelay(1).SetLink(gameObject());
    Ref<PiggyBankButton> self(this);
    _wiggleScheduled = Tweens::DelayedCall(duration + 1, [self, duration] {
                           if (self) self->Wiggle(duration);
                       }, true).SetLink(gameObject());
}

void PiggyBankButton::OnClick() {
    UIController* ui = UIController::Instance();
    PopUpPiggyBank* popup = ui ? ui->GetComponentInChildren<PopUpPiggyBank>(true) : nullptr;
    if (!popup) return;
    popup->Show();
    // During the tutorial the hand is also moved far to the side, after Show has already asked the
    // manager to hide it.
    if (TutoManager* tuto = TutoManager::Instance(); tuto && tuto->IsInTutorial() && tuto->Hand)
        tuto->Hand->transform()->SetPosition({2000, 0, 0});
}

// ---- the popup ----

int PopUpPiggyBank::CardFor(int balance, const std::vector<int>& cardValues) {
    // Gives the index of the first card worth at least the balance, looking at no more than five
    // cards. The first match is the smallest sufficient pack only if the values ascend: with 200,
    // 500, 1200 a balance of 600 gives index 2.
    int n = static_cast<int>(std::min<size_t>(cardValues.size(), 5));
    for (int i = 0; i < n; ++i)
        if (cardValues[static_cast<size_t>(i)] >= balance) return i;
    // No card is large enough, or the list is empty. This can lie past the end of a shorter list,
    // so the caller has to clamp it.
    return 5;
}

// Scales the pack's price to the balance and rounds it up to a price ending in .99. A balance of
// 300 against a 500 card at 4.99 gives 2.994, then 3, then 2.99. A card without a positive value
// cannot be divided by, so the pack price comes back unchanged.
double PopUpPiggyBank::OldPriceFor(int balance, int cardValue, float packPrice) {
    if (cardValue <= 0) return packPrice;
    // Balances under 200 count as 200, which keeps a nearly empty bank from getting a tiny or
    // negative price.
    return std::ceil(packPrice * (std::max(balance, 200) / static_cast<double>(cardValue))) - 0.01;
}

// Must run before PBHelper is used, which is why Show calls it first. The handlers are appended to
// lists, so a second pass would make each of them run twice; _inited prevents that.
void PopUpPiggyBank::Init() {
    if (_inited) return;
    _inited = true;
    if (!PBHelper) PBHelper = std::make_shared<platform::ProductButton>();
    PBHelper->SetProductId(ProductId);
    Ref<PopUpPiggyBank> self(this);
    // The handlers outlive this call and hold a Ref, which they test before use because the popup
    // may be gone when the store answers.
    PBHelper->ProductFetched.push_back([self](const platform::StoreProduct& p) {
        if (self && self->IAPPriceText) self->IAPPriceText->SetText(TrelliskExtensionMethods::CorrectPriceString(&p));
    });
    PBHelper->PurchaseFailed.push_back([self](const std::string&, const platform::StoreProduct*) {
        if (UIController* ui = UIController::Instance(); ui && ui->AsyncRoot) ui->AsyncRoot->SetActive(false);
        Log::Message("Buy failed");
        // Reopens the buy button for another try. The success handler leaves _clicked set, so the
        // bought state stays frozen until the next Show.
        if (self) self->_clicked = false;
    });
    PBHelper->PurchaseSucceeded.push_back([self](const platform::StoreProduct&) {
        if (self) self->OnPurchaseSucceeded();
    });
    offerui::BindClick<PopUpPiggyBank>(this, "Window/Buy", [](PopUpPiggyBank* p) { p->OnIAPButtonClick(); });
    offerui::BindClick<PopUpPiggyBank>(this, "Window/Close", [](PopUpPiggyBank* p) { p->Close(); });
}

void PopUpPiggyBank::Show() {
    Init();
    // Cleared before Refresh below, which only rereads the ready and full states while no purchase
    // has been clicked.
    _clicked = false;
    GameController* gc = GameController::Instance();
    FarmSave* save = GameController::GameSave();
    if (!gc || !save) return;
    if (gc->Player) gc->Player->ReleaseStick();
    if (VisualRoot) {
        VisualRoot->transform()->SetLocalScale({0.8f, 0.8f, 0.8f});
        DOScale(VisualRoot->transform(), 1.0f, 0.2f).SetEase(Ease::OutQuad).SetLink(gameObject());
    }
    save->LastPiggyBankOpenDT = Clock::Now();
    HudParts(false);
    GameController::TriggerHaptics(HapticFeedbackType::SelectionChange);
    _ready = gc->PiggyBankIsReady();
    _full = gc->PiggyBankIsFull();
    if (FillImage) FillImage->SetFillAmount(std::clamp(gc->PiggyBankRatio(), 0.0f, 1.0f));
    Refresh();
    gameObject()->SetActive(true);
    // Undoes the hiding done by OnPurchaseSucceeded. The qualifier is needed because the member
    // Show() hides the helper of the same name inside this class.
    offerui::Show(BG, true);
    if (!PBHelper->Product) PBHelper->Fetch();
    RefreshOldPrice();
    Design("PiggyBank:Opened");
    if (TutoManager* tuto = TutoManager::Instance()) tuto->HideTutoHand();
}

// Copies the balance and thresholds from the save and the controller and redraws the texts, button
// and marker. It leaves FillImage alone, so Collect can call it at each landing without disturbing
// the emptying gauge.
void PopUpPiggyBank::Refresh() {
    GameController* gc = GameController::Instance();
    FarmSave* save = GameController::GameSave();
    if (!gc || !save) return;
    // After the buy click both flags keep their values. This also lets Collect set _ready to false
    // and have it survive the refreshes that follow.
    if (!_clicked) {
        _ready = gc->PiggyBankIsReady();
        _full = gc->PiggyBankIsFull();
    }
    if (ReadyText) ReadyText->gameObject()->SetActive(_ready && !_full);
    if (FullText) FullText->gameObject()->SetActive(_full);
    pbBalance = save->PiggyBankBalance;
    firstThresholdValue = gc->PiggyBankFirstThreshold();
    secondThresholdValue = gc->PiggyBankSecondThreshold();
    if (BalanceText) BalanceText->SetText(std::to_string(pbBalance));
    if (FirstThresholdValueText) FirstThresholdValueText->SetText(std::to_string(firstThresholdValue));
    if (SecondThresholdValueText) SecondThresholdValueText->SetText(std::to_string(secondThresholdValue));
    if (IAPButtonBG) IAPButtonBG->SetSprite(HudArt::Sliced(_ready ? ActiveSprite : UnctiveSprite));
    offerui::Show(ShineRoot, _ready);
    // The threshold test guards the division below.
    if (FirstMarkerRT && FillBarRT && secondThresholdValue > 0) {
        float width = FillBarRT->rect().width;
        // Places the marker at the first threshold's share of the bar: 500 of 2000 on a bar 400
        // wide gives x = 100. The clamp keeps it on the bar if the first threshold exceeds the
        // second.
        float x = std::clamp(firstThresholdValue / static_cast<float>(secondThresholdValue) * width, 0.0f, width);
        FirstMarkerRT->SetAnchoredPosition({x, 0});
    }
}

// Derives the comparison price from the shop's hard-currency pack that would cover the balance,
// not from the bank's own product. When the shop, save or pack product is missing, the text stays
// as it was.
void PopUpPiggyBank::RefreshOldPrice() {
    UIController* ui = UIController::Instance();
    ShopPanel* shop = ui ? ui->GetComponentInChildren<ShopPanel>(true) : nullptr;
    FarmSave* save = GameController::GameSave();
    if (!shop || !save || !OldPrice) return;
    std::vector<int> values;
    // A missing card still takes a place as 0, so that the positions keep matching the numbered
    // product ids.
    for (auto& card : shop->HardCurrencyCards) values.push_back(card ? card->Value : 0);
    // An empty list would make the index below -1.
    if (values.empty()) return;
    // With three cards and none large enough, CardFor returns 5 and the clamp picks index 2, the
    // last card.
    int index = std::min(CardFor(save->PiggyBankBalance, values), static_cast<int>(values.size()) - 1);
    // The ids count from 1, the list from 0: index 2 asks for the product ending in 3.
    std::string id = std::string(HCPACK_PRODUCT_ID) + std::to_string(index + 1);
    const platform::StoreProduct* product = platform::Store::Instance().GetProduct(id);
    if (!product) return;
    double old = OldPriceFor(save->PiggyBankBalance, values[static_cast<size_t>(index)], product->price);
    OldPrice->SetText(IAPHandler::LocalizedPrice(static_cast<float>(old), product->isoCurrencyCode,
                                                 TrelliskExtensionMethods::CorrectPriceString(product)));
}

void PopUpPiggyBank::OnIAPButtonClick() {
    if (!_ready || _clicked) return;
    // Set before StartPurchase, so that a failure reported during that call can clear it and is
    // not overwritten afterwards.
    _clicked = true;
    if (ShopPanel* shop = ShopPanel::Instance())
        shop->StartAsyncRoot();
    else if (UIController* ui = UIController::Instance(); ui && ui->AsyncRoot)
        ui->AsyncRoot->SetActive(true);
    PBHelper->StartPurchase();
}

// Hides the popup's BG and puts off the collecting animation until the PopUpPurchase window has
// closed. A wait still running from an earlier purchase is stopped first, so only one leads to
// Collect.
void PopUpPiggyBank::OnPurchaseSucceeded() {
    offerui::Show(BG, false);
    Log::Message("Buy success");
    int total = PurchasedTotal;
    _waitRoutine.Stop();
    // The popup and total are passed as parameters because a coroutine keeps copies of its
    // parameters. Captures would live in the temporary lambda, which is gone once this statement
    // ends.
    _waitRoutine = Routines::Start(this, [](PopUpPiggyBank* bank, int held) -> Routine {
        co_await WaitWhile([] {
            UIController* ui = UIController::Instance();
            PopUpPurchase* thanks = ui ? ui->GetComponentInChildren<PopUpPurchase>(true) : nullptr;
            return thanks && thanks->IsOpened();
        });
        bank->Collect(held);
    }(this, total));
}

// Plays the flying sprites and the emptying gauge, with the close button hidden until the last
// sprite lands. It changes only the display here, not the balance.
void PopUpPiggyBank::Collect(int total) {
    _collecting = true;
    offerui::Show(CloseRoot, false);
    offerui::Show(BG, true);
    // Makes the Refresh below draw the buy button with its inactive sprite and without the shine.
    _ready = false;
    Refresh();
    UIController* ui = UIController::Instance();
    Ref<PopUpPiggyBank> self(this);
    auto fly = [self](float delay, bool last) {
        Tweens::DelayedCall(delay, [self, last] {
            PopUpPiggyBank* bank = self.get();
            UIController* u = UIController::Instance();
            if (!bank || !u) return;
            u->FlySprite(bank->CollectRT.get(), u->HCRoot.get(), u->HCSprite, 0.8f, 0.6f, 0, false, false, [self, last] {
                PopUpPiggyBank* b = self.get();
                if (!b) return;
                b->Refresh();
                // Only the last flight ends the collecting state; the earlier landings just
                // refresh the numbers.
                if (last) {
                    b->_collecting = false;
                    offerui::Show(b->CloseRoot, true);
                }
            });
        }, true).SetLink(self->gameObject());
    };
    if (ui && CollectRT) {
        // Thirty flights start 1/15 second apart, from 0 to about 1.93 seconds. The closing one
        // follows at 31/15, about 2.07 seconds, so it starts after all the others.
        for (int i = 0; i < 30; ++i) fly(i / 15.0f, false);
        fly(31 / 15.0f, true);
    } else {
        _collecting = false;
        offerui::Show(CloseRoot, true);
    }
    (void)total;
    if (FillImage) {
        Image* fill = FillImage.get();
        // The gauge starts full whatever the bank's ratio was, then runs down to 0 in about 3.57
        // seconds.
        fill->SetFillAmount(1);
        Tweens::To<float>([fill] { return fill->fillAmount(); }, [fill](const float& v) { fill->SetFillAmount(v); }, 0.0f,
                          3.5666668f)
            .SetLink(gameObject())
            .OnComplete([self] {
                if (self) self->Refresh();
            });
    }
}

// Does nothing while CanBeClosed refuses, so the HUD parts return and the event is sent only for a
// real close.
void PopUpPiggyBank::Close() {
    if (!CanBeClosed()) return;
    PopUp::Close();
    HudParts(true);
    GameController::TriggerHaptics(HapticFeedbackType::SelectionChange);
    Design("PiggyBank:Closed");
}

namespace {
// Initialising this constant is what registers the class; nothing here reads it afterwards.
const auto PIGGY_BUTTON = reflect::Class<PiggyBankButton>("PiggyBankButton")
                              .Base<Component>()
                              .Field("FillImage", &PiggyBankButton::FillImage)
                              .Field("PictoRoot", &PiggyBankButton::PictoRoot)
                              .Field("Shine", &PiggyBankButton::Shine)
                              .Field("FullRoot", &PiggyBankButton::FullRoot)
                              .Field("FillRoot", &PiggyBankButton::FillRoot);
// Only the listed fields are registered. PBHelper is made in Init, and the balance and thresholds
// are refilled by Refresh.
const auto PIGGY_POPUP = reflect::Class<PopUpPiggyBank>("PopUpPiggyBank")
                             .Base<PopUp>()
                             .Field("ProductId", &PopUpPiggyBank::ProductId)
                             .Field("VisualRoot", &PopUpPiggyBank::VisualRoot)
                             .Field("CollectRT", &PopUpPiggyBank::CollectRT)
                             .Field("FillBarRT", &PopUpPiggyBank::FillBarRT)
                             .Field("FirstMarkerRT", &PopUpPiggyBank::FirstMarkerRT)
                             .Field("BG", &PopUpPiggyBank::BG)
                             .Field("CloseRoot", &PopUpPiggyBank::CloseRoot)
                             .Field("ShineRoot", &PopUpPiggyBank::ShineRoot)
                             .Field("BalanceText", &PopUpPiggyBank::BalanceText)
                             .Field("FirstThresholdValueText", &PopUpPiggyBank::FirstThresholdValueText)
                             .Field("SecondThresholdValueText", &PopUpPiggyBank::SecondThresholdValueText)
                             .Field("ReadyText", &PopUpPiggyBank::ReadyText)
                             .Field("FullText", &PopUpPiggyBank::FullText)
                             .Field("IAPPriceText", &PopUpPiggyBank::IAPPriceText)
                             .Field("OldPrice", &PopUpPiggyBank::OldPrice)
                             .Field("FillImage", &PopUpPiggyBank::FillImage)
                             .Field("IAPButtonBG", &PopUpPiggyBank::IAPButtonBG)
                             .Field("ActiveSprite", &PopUpPiggyBank::ActiveSprite)
                             .Field("UnctiveSprite", &PopUpPiggyBank::UnctiveSprite);
}  // namespace

}  // namespace farm
