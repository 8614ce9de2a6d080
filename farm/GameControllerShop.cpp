// The farm controller's offers: the piggy bank's rules, the prompts (piggy bank, starter pack, VIP, recap,
// sign-in after a purchase, skin unlock) and what keeps them from interrupting one another, the trial
// pack, the price texts of rebated offers and the store's hard-currency packs.
//
// Sections: piggy bank; prompts; price texts; packs and trial; debug commands.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "characters/PlayerController.h"
#include "engine/console/Console.h"
#include "engine/services/Application.h"
#include "engine/services/Culture.h"
#include "engine/services/Log.h"
#include "engine/time/Clock.h"
#include "engine/tween/Tween.h"
#include "farm/GameController.h"
#include "framework/GameManagerBase.h"
#include "framework/LocalizationManager.h"
#include "monetization/IAPHandler.h"
#include "monetization/Offers.h"
#include "monetization/Shop.h"
#include "online/AnalyticsManager.h"
#include "ui/PopUpRecap.h"
#include "ui/TutoManager.h"
#include "ui/UIController.h"
#include "world/WorldController.h"

namespace farm {

using engine::Clock;
using engine::TimeSpan;

namespace {

bool Online() {
    return engine::Application::internetReachability() != engine::Application::NetworkReachability::NotReachable;
}

void Design(const std::string& name, float value) {
    if (AnalyticsManager* a = AnalyticsManager::Instance()) a->TrackDesignEvent(name, value);
}

template <class T> T* HudPart() {
    // The popups are looked up afresh on each call. Passing true includes inactive children, which
    // matters because some are found here first and activated afterwards. Null when there is no
    // HUD.
    UIController* ui = UIController::Instance();
    return ui ? ui->GetComponentInChildren<T>(true) : nullptr;
}

// A popup that does not exist counts as closed.
bool IsOpen(PopUp* popup) { return popup && popup->IsOpened(); }

}  // namespace

// ---- piggy bank ----

int GameController::GetPiggyBankRemainingHC() const {
    FarmSave* save = GameSave();
    // The room left up to the second threshold, so the full capacity when there is no save. A
    // balance above the threshold makes it negative.
    return PiggyBankSecondThreshold() - (save ? save->PiggyBankBalance : 0);
}

bool GameController::PiggyBankIsReady() const {
    FarmSave* save = GameSave();
    // The balance has to exceed the first threshold; reaching it exactly is not enough.
    return save && save->PiggyBankBalance > FirstThreshold;
}

float GameController::PiggyBankRatio() const {
    FarmSave* save = GameSave();
    int capacity = PiggyBankSecondThreshold();
    // Without a capacity there is nothing to divide by: the bank then counts as full if it holds
    // anything and as empty otherwise.
    if (!save || capacity <= 0) return save && save->PiggyBankBalance > 0 ? 1.0f : 0.0f;
    return static_cast<float>(save->PiggyBankBalance) / static_cast<float>(capacity);
}

void GameController::AddToPiggyBank(int amount) {
    FarmSave* save = GameSave();
    if (!save) return;
    int remaining = GetPiggyBankRemainingHC();
    // Tested before the amount is added, so the call that first takes the bank over the threshold
    // does not schedule the popup; the next one does. TryShowPiggyBankPopUp checks its conditions
    // again a second later.
    if (PiggyBankIsReady())
        engine::Tweens::DelayedCall(1, [] {
            if (GameController* gc = Instance()) gc->TryShowPiggyBankPopUp();
        }).SetLink(gameObject());
    // Capped at the room left: 30 offered with 20 free adds 20.
    int added = std::min(amount, remaining);
    if (added > 0) Design("PiggyBank:Add", static_cast<float>(added));
    save->AddToPiggyBank(added);
    if (PiggyBankButton* button = HudPart<PiggyBankButton>()) button->Refresh(true);
    float next = save->PbNextRatioTracking;
    float ratio = PiggyBankRatio();
    if (next > 0 && std::fabs(ratio - next) <= 1e-6f * std::max(std::fabs(ratio), std::fabs(next))) {
        int p = static_cast<int>(std::floor(next * 100));
        Design("PiggyBank:Reach:" + std::to_string(p) + "Percent", static_cast<float>(save->PlayTime));
        engine::Log::Message("Piggy bank reached : " + std::to_string(p) + "Percent");
        save->PbNextRatioTracking = next + 0.1f;
    }
    // A full bank turns the milestone tracking off, as -1 fails the next > 0 test above.
    if (GetPiggyBankRemainingHC() <= 0) save->PbNextRatioTracking = -1;
    SaveGame();
}

// Unlike AddToPiggyBank this makes no SaveGame call, so a caller that needs the change on disk has
// to save.
void GameController::RemoveToPiggyBank(int amount) {
    FarmSave* save = GameSave();
    if (!save) return;
    save->RemoveToPiggyBank(amount);
    if (PiggyBankButton* button = HudPart<PiggyBankButton>()) button->Refresh(false);
}

int GameController::BreakPiggyBank() {
    FarmSave* save = GameSave();
    if (!save) return 0;
    // Read first, because the removal below changes the balance while the events, the credit and
    // the result all need the full amount.
    int total = save->PiggyBankBalance;
    Design("PiggyBank:Bought", static_cast<float>(total));
    if (AnalyticsManager* a = AnalyticsManager::Instance())
        a->TrackResourceEvent(ResourceFlowType::Source, ResourceEventType::PiggyBank, static_cast<float>(total),
                              "CollectPiggyBank");
    save->PbNextRatioTracking = -1;
    save->AddHC(total);
    save->RemoveToPiggyBank(total);
    // The level stops at the largest int, since adding to it would overflow.
    save->PiggyBankLevel = save->PiggyBankLevel < std::numeric_limits<int>::max() ? save->PiggyBankLevel + 1
                                                                                 : save->PiggyBankLevel;
    if (PiggyBankButton* button = HudPart<PiggyBankButton>()) button->Refresh(false);
    // Announced last, when the balance and the bank are both up to date.
    OnHCChange();
    return total;
}

// ---- prompts ----

bool GameController::IsClearForPrompt() const {
    // The common gate of the automatic prompts. The two waiting flags reserve the screen for the
    // cloud save prompt and the skin tutorial, so nothing else opens while one of them is queued.
    FarmSave* save = GameSave();
    if (!save || !save->TutoFinished || !IsInNormalGameplay() || WaitingToTryToPromptCloudSave ||
        _waitingToOpenUnlockSkinTuto)
        return false;
    UIController* ui = UIController::Instance();
    if (ui && (ui->IsPopupOpened() || ui->IsShopOpened())) return false;
    // These popups are checked one by one in addition to the UIController's own test. The casts
    // give the list one element type.
    for (PopUp* p : {static_cast<PopUp*>(HudPart<VIPPopUp>()), static_cast<PopUp*>(HudPart<StarterPackPopup>()),
                     static_cast<PopUp*>(HudPart<PopUpPiggyBank>()), static_cast<PopUp*>(HudPart<PopUpPurchase>())})
        if (IsOpen(p)) return false;
    return true;
}

bool GameController::TryShowPiggyBankPopUp() {
    FarmSave* save = GameSave();
    if (!save || !Online() || !IsClearForPrompt() || !PiggyBankIsReady()) return false;
    // The cooldown runs from LastPiggyBankOpenDT, which is only read here.
    if ((Clock::Now() - save->LastPiggyBankOpenDT).TotalSeconds() <= PiggyBankShowPopUpCooldownSecs) return false;
    PopUpPiggyBank* popup = HudPart<PopUpPiggyBank>();
    if (!popup) return false;
    popup->Show();
    return true;
}

bool GameController::TryShowStarterPackPopup() {
    FarmSave* save = GameSave();
    if (!save || !Online() || !IsClearForPrompt()) return false;
    // The play time has to exceed the minimum, and the pack must still be available.
    if (save->PlayTime <= StarterPackPlaytimeInSecondsBeforePrompt || !save->IsStarterPackAvailable()) return false;
    if (!(Clock::Now() - save->LastStarterPackPopupPrompt > TimeSpan::FromMinutes(MinutesBetweenStarterPackPrompts)))
        return false;
    StarterPackPopup* popup = HudPart<StarterPackPopup>();
    if (!popup) return false;
    popup->gameObject()->SetActive(true);
    // Stamped only when the popup really opens, so a refused attempt does not restart the wait
    // between prompts.
    save->LastStarterPackPopupPrompt = Clock::Now();
    return true;
}

void GameController::ShowStarterPackPopup() {
    // Opens the popup without the checks or the time stamp of TryShowStarterPackPopup.
    if (StarterPackPopup* popup = HudPart<StarterPackPopup>()) popup->gameObject()->SetActive(true);
}

bool GameController::TryShowPopUpVIP(bool fromPause) {
    if (UseBikeIAP) return false;
    FarmSave* save = GameSave();
    VIPPopUp* popup = HudPart<VIPPopUp>();
    UIController* ui = UIController::Instance();
    auto hand = [] {
        // Shown in place of the popup when a basic condition or the cooldown turns the request
        // down.
        if (TutoManager* tuto = TutoManager::Instance()) tuto->ShowTutoHand(TutoManager::TutoState::Infinity);
    };
    // A player who holds the VIP is not offered it again.
    if (!popup || popup->IsOpened() || !Online() || !GameManagerBase::IsGameInitialized() || !save ||
        !save->TutoFinished || save->VIPSubscription) {
        hand();
        return false;
    }
    // With ShowVIPPopUpAtStart set, a call that does not come from the pause skips both the
    // cooldown and the test for an open shop or settings.
    if (!(ShowVIPPopUpAtStart && !fromPause)) {
        bool cooled = Clock::Now() - LastTimeVIPPopUpClosed > TimeSpan::FromMinutes(ShowVIPPopUpCooldownMinutes);
        bool clear = !(ui && (ui->IsShopOpened() || (ui->PopUpSettings && ui->PopUpSettings->activeSelf())));
        if (!cooled || !clear) {
            hand();
            return false;
        }
        LastTimeVIPPopUpClosed = Clock::Now();
    }
    // A prompt never covers another one that is showing.
    if (IsOpen(HudPart<StarterPackPopup>()) || IsOpen(HudPart<PopUpPiggyBank>()) || IsOpen(HudPart<PopUpPurchase>()))
        return false;
    SaveGame();
    popup->Open(!fromPause, "FromButton", nullptr);
    return true;
}

void GameController::TryShowRecapPopUp() {
    FarmSave* save = GameSave();
    WorldSave* world = save ? save->CurrentWorld() : nullptr;
    // The time away is measured from the current world's last save, so this has to run before a
    // new save moves that time.
    if (world) TryShowRecapPopUpSince(world->LastSavedTime);
}

void GameController::TryShowRecapPopUpSince(const engine::DateTime& lastSaved) {
    FarmSave* save = GameSave();
    if (!GameManagerBase::IsGameInitialized() || !save || !save->TutoFinished) return;
    WorldController* wc = WorldController::Instance();
    if (!wc || !save->CurrentWorld()) return;
    // The shares are taken now and handed to the routine, so the popup shows the state at the
    // return even if it opens much later.
    const PopUpRecap::Shares shares = PopUpRecap::CurrentShares(wc);
    if (!PopUpRecap::IsDue(lastSaved, Clock::Now(), SecondsBetweenRecapPopup, shares)) return;
    const float barns = shares.barns, trees = shares.trees, animals = shares.animals;
    // Counted per call, as several routines can wait at the same time; each takes itself off again
    // just before it opens the popup.
    ++_recapRoutinesWaiting;
    // The values go in as parameters, not captures: parameters are copied into the coroutine's
    // frame, while the lambda itself is destroyed at the end of this statement and its captures
    // would dangle at the first co_await. The other routines in this section follow the same rule.
    engine::Routines::Start(this, [](GameController* gc, float b, float t, float a) -> engine::Routine {
        for (;;) {
            bool vip = IsOpen(HudPart<VIPPopUp>()), purchase = IsOpen(HudPart<PopUpPurchase>());
            if (!vip && !purchase && gc->IsClearForPrompt()) break;
            // Real time, so the polling goes on while the time scale is 0.
            co_await engine::WaitForSecondsRealtime(0.1f);
        }
        --gc->_recapRoutinesWaiting;
        if (gc->OpenRecapPopUp) gc->OpenRecapPopUp(b, t, a);
    }(this, barns, trees, animals));
}

void GameController::WaitForClearanceAndDisplayCloudSave() {
    // Raised before the wait starts, so IsClearForPrompt holds other prompts back from this moment
    // on.
    WaitingToTryToPromptCloudSave = true;
    engine::Routines::Start(this, [](GameController* gc) -> engine::Routine {
        co_await engine::WaitWhile([] { return IsOpen(HudPart<PopUpPiggyBank>()); });
        engine::Tweens::DelayedCall(1, [] {
            GameController* c = Instance();
            if (!c) return;
            c->TryToPromptCloudSave();
            // Lowered only after the attempt, so no other prompt can slip in before it.
            c->WaitingToTryToPromptCloudSave = false;
        }).SetLink(gc->gameObject());
    }(this));
}

void GameController::TryToPromptCloudSave() {
    FarmSave* save = GameSave();
    UIController* ui = UIController::Instance();
    // A player already logged in is not asked.
    if (!save || save->IsPlayerLoggedIn || !ui) return;
    if (Player) Player->ReleaseStick();
    LocalizationManager* loc = LocalizationManager::Instance();
    // Without a LocalizationManager the key itself is shown.
    auto text = [loc](const char* key) { return loc ? loc->Localize(key) : std::string(key); };
    ui->ShowMessage("", text("PromptCloud"), text("Yes"), text("No"), ui->LogInSprite, [](bool accepted) {
        // The UI is looked up again because the answer comes later, when the earlier pointer may
        // no longer be valid.
        UIController* u = UIController::Instance();
        if (accepted && u) u->OpenPopUpSettings();
    });
}

void GameController::WaitForTryShowUnlockSkinTutoCoroutine() {
    _waitingToOpenUnlockSkinTuto = true;
    engine::Routines::Start(this, [](GameController* gc) -> engine::Routine {
        for (;;) {
            UIController* ui = UIController::Instance();
            // IsClearForPrompt cannot be used here: it is false as long as
            // _waitingToOpenUnlockSkinTuto is set, which this routine keeps set until it ends, so
            // the loop would never finish.
            bool busy = !Online() || gc->IsInMiniGame || gc->WaitingToTryToPromptCloudSave ||
                        (ui && (ui->IsShopOpened() || ui->IsPopupOpened())) || IsOpen(HudPart<VIPPopUp>()) ||
                        IsOpen(HudPart<StarterPackPopup>()) || IsOpen(HudPart<PopUpPiggyBank>()) ||
                        IsOpen(HudPart<PopUpPurchase>());
            if (!busy) break;
            co_await engine::WaitForSeconds(0.5f);
        }
        FarmSave* save = GameSave();
        // Judged after the wait, so a player who has got more than two skins in the meantime does
        // not see the tutorial.
        if (save && save->UnlockedSkins.size() <= 2) {
            save->LastUnlockSkinTutoShown = Clock::Now();
            gc->SaveGame();
            if (UIController* ui = UIController::Instance()) ui->ShowUnlockSkinTuto();
        }
        // Lowered whether or not the tutorial was shown; otherwise the other prompts would stay
        // blocked.
        gc->_waitingToOpenUnlockSkinTuto = false;
    }(this));
}

// ---- price texts ----

std::string GameController::ComputeRebatePrice(float rebate, float currentPrice, const std::string& localizedPrice,
                                               const std::string& currencyCode) {
    // A rebate of 100 % or more has no price before it: the price itself is shown.
    if (!(rebate < 100.0f)) return ChangePrice(currentPrice, localizedPrice, currencyCode);
    // Works back to the price before the rebate, then rounds up to the next whole number less a
    // cent: 4.99 at 50 % gives 9.98, then 10, then 9.99.
    float newPrice = std::ceil(100.0f / (100.0f - rebate) * currentPrice) - 0.01f;
    return ChangePrice(newPrice, localizedPrice, currencyCode);
}

std::string GameController::ChangePrice(float newPrice, const std::string& localizedPrice,
                                        const std::string& currencyCode) {
    // The platform's own formatting is preferred; the text surgery below is the fallback when it
    // returns nothing.
    std::string text = IAPHandler::LocalizedPrice(newPrice, currencyCode, "");
    if (!text.empty()) return text;
    auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    auto first = std::find_if(localizedPrice.begin(), localizedPrice.end(), isDigit);
    auto last = std::find_if(localizedPrice.rbegin(), localizedPrice.rend(), isDigit);
    // Swaps the number between the first and the last digit and keeps what surrounds it, so
    // "$4.99" with 9.99 becomes "$9.99". In a text without digits, first is the end, so the whole
    // text stays in front of the number.
    std::string prefix(localizedPrice.begin(), first);
    // base() of the reverse iterator points just after the last digit, where the suffix starts.
    std::string suffix = last == localizedPrice.rend() ? std::string() : std::string(last.base(), localizedPrice.end());
    return prefix + engine::FormatGeneral(newPrice, engine::CultureInfo::Current(), 7) + suffix;
}

std::string GameController::GetHCFakePrice(const platform::StoreProduct& product, int value, int theoricalValue) const {
    // The rebate is the share of value that exceeds theoricalValue. With 1200 against 800 it is
    // 33.3 %, so a price of 9.99 becomes 14.985 and is shown as 14.99. A value of 0 gives no
    // rebate and avoids the division.
    float rebate = value != 0 ? (1.0f - static_cast<float>(theoricalValue) / static_cast<float>(value)) * 100.0f : 0.0f;
    return ComputeRebatePrice(rebate, product.price, TrelliskExtensionMethods::CorrectPriceString(&product),
                              product.isoCurrencyCode);
}

// ---- packs and trial ----

void GameController::GrantHCPack(int amount) {
    FarmSave* save = GameSave();
    if (!save || amount <= 0) return;
    if (AnalyticsManager* analytics = AnalyticsManager::Instance())
        analytics->TrackResourceEvent(ResourceFlowType::Source, ResourceEventType::Purchase, static_cast<float>(amount),
                                      "Shop");
    save->AddHC(amount);
    OnHCChange();
}

void GameController::ThrowHCPackGems(int amount) {
    int gemValue = HCPackGemValue(amount);
    // The gems are for show and are worth 0 each, so thrown together with GrantHCPack they do not
    // count the amount twice.
    SpawnHCDrop(amount / gemValue, PlayerPosition(), false, 0);
}

void GameController::StartTrialPack() {
    FarmSave* save = GameSave();
    if (!save) return;
    // Start and length are set together; starting again while a pack is running resets it to the
    // full duration.
    save->TrialPackCheckin = Clock::Now();
    save->TrialPackRemainingSeconds = TrialPackDurationHours * 3600.0;
    SaveGame();
}

// ---- debug commands ----

void GameController::RegisterShopCommands() {
    using engine::Console;
    // The strings are the command names and do not follow a renamed method.
    Console::Register(this, "StartTrialPack", &GameController::StartTrialPack);
    Console::Register(this, "ShowStarterPackPopup", &GameController::ShowStarterPackPopup);
    Console::Register(this, "TryShowRecapPopUp", &GameController::TryShowRecapPopUp);
    Console::Register(this, "TryToPromptCloudSave", &GameController::TryToPromptCloudSave);
}

}  // namespace farm
