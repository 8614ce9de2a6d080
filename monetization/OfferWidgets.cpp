// Small pieces of the offers: the bundle timer (the shortest running timed offer), the HUD bike button, and
// the crossed-out price before a rebate.

#include <cmath>
#include <cstdio>
#include <limits>

#include "characters/PlayerController.h"
#include "engine/reflect/Builder.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "farm/GameController.h"
#include "monetization/IAPHandler.h"
#include "monetization/OfferUi.h"
#include "monetization/Offers.h"
#include "ui/HudArt.h"
#include "ui/UIController.h"

namespace farm {

using namespace engine;

// ---- the bundle timer ----

std::string BundleTimer::TimeText(double seconds) {
    // Rounding up comes before the choice of format, so a running countdown doesn't reach "00:00"
    // until its time is used up. 90.5 seconds become 91 and show as "01:31"; 3599.2 become 3600
    // and already take the hour form, "01:00".
    long long s = static_cast<long long>(std::ceil(seconds));
    char buffer[32];
    if (s < 3600)
        std::snprintf(buffer, sizeof buffer, "%02lld:%02lld", (s / 60) % 60, s % 60);
    else
        std::snprintf(buffer, sizeof buffer, "%02lld:%02lld", (s / 3600) % 24, (s / 60) % 60);
    return buffer;
}

// Called on every update, so the root appears and disappears with the trials without anyone having
// to notify it. It stays hidden until the game is initialized and has a save.
void BundleTimer::Refresh() {
    FarmSave* save = GameController::GameSave();
    if (!GameManagerBase::IsGameInitialized() || !save) {
        offerui::Show(Root, false);
        return;
    }
    bool trial = save->IsTrialActive();
    bool running = trial || save->IsAnimalTrialActive("Cat") || save->IsAnimalTrialActive("Dog") || save->IsBikeTrialActive();
    offerui::Show(Root, running);
    if (!running) return;
    // Infinity means that no time has been found yet, so the first real one always wins the
    // comparison. With 5400 seconds left on the trial pack and 840 on the bike, 840 is kept and
    // shown as "14:00".
    const double inf = std::numeric_limits<double>::infinity();
    double shortest = trial ? save->TrialPackRemainingSeconds : inf;
    for (const AnimalTrialSave& t : save->AnimalTrials) shortest = std::min(shortest, t.AnimalTrialRemainingSeconds);
    if (save->IsBikeTrialActive()) shortest = std::min(shortest, save->BikeTrialRemainingSeconds);
    // The infinity test keeps that marker out of TimeText, where converting it to an integer would
    // be undefined.
    if (shortest > 0 && shortest != inf && TimerText) TimerText->SetText(TimeText(shortest));
}

// ---- the bike button ----

PlayerController* ButtonBike::Player() {
    // The player is looked up on first use and then remembered. While the controller is missing or
    // has no player the pointer stays null, so the next call tries again and callers must accept
    // null.
    if (!_player)
        if (GameController* gc = GameController::Instance()) _player = gc->Player.get();
    return _player;
}

void ButtonBike::Start() {
    // The button starts in the dismounted state, showing the mount picture.
    SetState(false);
    RefreshVisual();
    offerui::BindClick<ButtonBike>(this, "", [](ButtonBike* b) { b->OnBikeButtonClicked(); });
}

void ButtonBike::SetState(bool active) {
    // The picture shows what a press will do, not the present state: while riding it is the one
    // for getting off.
    if (PictoImage) PictoImage->SetSprite(active ? UnMountPicto : MountPicto);
}

// Green means the bike can be ridden, through the VIP subscription or by owning it; red means a
// press leads to an offer. Without a save it is red. The test matches the one in
// OnBikeButtonClicked, and the two must change together.
void ButtonBike::RefreshVisual() {
    FarmSave* save = GameController::GameSave();
    bool owns = save && (save->VIPSubscription || save->HasBike());
    if (BGImage) BGImage->SetSprite(HudArt::Sliced(owns ? GreenBG : RedBG));
}

// A player who may ride gets on or off. Anyone else is sent to the shop when the bike is sold as a
// product of its own, or else to the VIP popup. Without a save or a controller the press does
// nothing.
void ButtonBike::OnBikeButtonClicked() {
    FarmSave* save = GameController::GameSave();
    GameController* gc = GameController::Instance();
    UIController* ui = UIController::Instance();
    if (!save || !gc) return;
    if (save->VIPSubscription || save->HasBike()) {
        if (PlayerController* p = Player()) p->ToggleBike();
    } else if (gc->UseBikeIAP) {
        if (ui) ui->OpenShop(0, Player());
    } else if (ui) {
        if (VIPPopUp* vip = ui->GetComponentInChildren<VIPPopUp>(true)) vip->Open(false, "FromButton", nullptr);
    }
    // Reached by all three outcomes, so the press is felt even when it only leads to an offer.
    GameController::TriggerHaptics(HapticFeedbackType::SelectionChange);
}

// ---- the rebate ----

void ApplyRebate::ApplyProductRebate(const platform::StoreProduct& product) {
    if (!OldPrice) return;
    // Passes both the number and the formatted text of the current price, together with the
    // currency code, as the starter pack's popup does; here the rebate comes from the field, so
    // each widget can have its own.
    OldPrice->SetText(GameController::ComputeRebatePrice(static_cast<float>(Rebate), product.price,
                                                         TrelliskExtensionMethods::CorrectPriceString(&product),
                                                         product.isoCurrencyCode));
}

namespace {
// Registers the widgets' fields by name. ButtonBike's remembered player is left out, since it is
// found at run time.
const auto BUNDLE_TIMER = reflect::Class<BundleTimer>("BundleTimer")
                              .Base<Component>()
                              .Field("Root", &BundleTimer::Root)
                              .Field("TimerText", &BundleTimer::TimerText);
const auto BUTTON_BIKE = reflect::Class<ButtonBike>("ButtonBike")
                             .Base<Component>()
                             .Field("PictoImage", &ButtonBike::PictoImage)
                             .Field("BGImage", &ButtonBike::BGImage)
                             .Field("MountPicto", &ButtonBike::MountPicto)
                             .Field("UnMountPicto", &ButtonBike::UnMountPicto)
                             .Field("RedBG", &ButtonBike::RedBG)
                             .Field("GreenBG", &ButtonBike::GreenBG);
const auto APPLY_REBATE = reflect::Class<ApplyRebate>("ApplyRebate")
                              .Base<Component>()
                              .Field("OldPrice", &ApplyRebate::OldPrice)
                              .Field("Rebate", &ApplyRebate::Rebate);
}  // namespace

}  // namespace farm
