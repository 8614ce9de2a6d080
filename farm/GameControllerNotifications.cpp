// The reminders the game leaves in the notification tray: rebuilt whole at each refresh of the
// notification service (when the game returns to the foreground or quits).
//
// Contents:
//   texts      the localized reminder texts, drawn at random
//   plan       the trial pack, production, starter pack, free chest and the daily reminders
//   prompts    the rating and notification popups' hooks

#include <algorithm>

#include "characters/PlayerController.h"
#include "engine/core/GameObject.h"
#include "engine/services/Random.h"
#include "engine/time/Clock.h"
#include "farm/GameController.h"
#include "framework/LocalizationManager.h"
#include "framework/NotificationManager.h"
#include "ui/UIController.h"

namespace farm {

using engine::Clock;
using engine::DateTime;
using engine::TimeSpan;

// ---- Texts ----

namespace {
std::string Localized(const std::string& key) {
    LocalizationManager* loc = LocalizationManager::Instance();
    return loc ? loc->Localize(key) : key;
}
std::string RandomOf(const char* key, int count) {
    return Localized(key + std::to_string(engine::Random::Range(1, count + 1)));
}
}  // namespace

std::string GameController::GetRandomTreeLocNotif() const { return RandomOf("NotifTree", 3); }
std::string GameController::GetRandomAnimalLocNotif() const { return RandomOf("NotifAnimal", 4); }
std::string GameController::GetRandomBarnLocNotif() const { return RandomOf("NotifBarn", 6); }

std::string GameController::GetRandomLocNotif() const {
    switch (engine::Random::Range(0, 3)) {
        case 0: return GetRandomTreeLocNotif();
        case 1: return GetRandomAnimalLocNotif();
        default: return GetRandomBarnLocNotif();
    }
}

// ---- Plan ----

namespace {
// A reminder never rings at night: a time outside the waking hours moves to 09:00 of the next morning.
DateTime AtReasonableHour(DateTime time) {
    if (NotificationManager::IsReasonableHour(time)) return time;
    DateTime morning = time.Date().AddHours(9);
    return time.TimeOfDay() < TimeSpan(9, 0, 0) ? morning : morning.AddDays(1);
}
// Schedules the text at a waking hour, unless that falls at or after `deadline` (the offer is over).
void Schedule(const std::string& text, DateTime time, std::optional<DateTime> deadline = std::nullopt) {
    DateTime at = AtReasonableHour(time);
    if (deadline && !(at < *deadline)) return;
    NotificationManager::ScheduleNotification(text, at, false);
}
}  // namespace

void GameController::Instance_OnRefreshPushNotification() {
    FarmSave* save = GameSave();
    if (!save || !Save) return;
    std::optional<DateTime> animals = GetAnimalsETA();
    std::optional<DateTime> barns = GetBarnsETA();
    std::optional<DateTime> trees = GetTreesETA();
    DateTime now = Clock::Now();

    // The trial pack's last hour; nothing when less than an hour is left (it would ring at once).
    if (save->IsTrialActive() && save->TrialPackRemainingSeconds >= 3600) {
        DateTime end = now.AddSeconds(save->TrialPackRemainingSeconds);
        Schedule(_beforeTrialNotif, end.AddHours(-1), end);
    }

    // Production: each announced by a text of its own kind, five minutes after it is ready.
    const std::pair<std::optional<DateTime>, std::string> production[] = {
        {animals, animals ? GetRandomAnimalLocNotif() : std::string()},
        {barns, barns ? GetRandomBarnLocNotif() : std::string()},
        {trees, trees ? GetRandomTreeLocNotif() : std::string()},
    };
    for (const auto& [eta, text] : production) {
        DateTime at = eta ? eta->Kind() == engine::DateTimeKind::Utc ? eta->ToLocalTime() : *eta : DateTime();
        if (eta && now.AddMinutes(1) < at) Schedule(text, at.AddMinutes(5));
    }

    // The starter pack's last day and last hours, on the local clock.
    if (!save->BoughtStarterPack) {
        DateTime utcNow = Clock::UtcNow();
        DateTime end = Save->InstallTime.AddHours(StarterPackAvailabilityHours);
        double h = (end - utcNow).TotalHours();
        DateTime localEnd = end.ToLocalTime();
        if (h > 24) Schedule(Localized("NotifSP1"), utcNow.AddHours(h - 24).ToLocalTime(), localEnd);
        if (h > 3) Schedule(Localized("NotifSP2"), utcNow.AddHours(h - 3).ToLocalTime(), localEnd);
    }

    if (!IsFreeChestClaimable())
        Schedule(Localized("NotifFC1"), save->LastFreeChestClaim.AddHours(HoursBetweenFreeChestClaims));

    // Twice a day for five days; the fifth day's pair keeps coming daily.
    DateTime today = Clock::Today();
    for (int d = 1; d <= 5; ++d) {
        DateTime day = today.AddDays(d);
        DateTime t1 = day.AddHours(engine::Random::Range(9.5f, 13.0f));
        DateTime t2 = day.AddHours(engine::Random::Range(15.0f, 20.5f));
        std::string text1 = GetRandomLocNotif();
        std::string text2 = GetRandomLocNotif();
        // A few draws at most: with texts that are all alike (a missing language) the two stay equal.
        for (int tries = 0; text2 == text1 && tries < 32; ++tries) text2 = GetRandomLocNotif();
        NotificationManager::ScheduleNotification(text1, t1, d == 5);
        NotificationManager::ScheduleNotification(text2, t2, d == 5);
    }
}

// ---- Prompts ----

namespace {
void HideButtonsAndFreeze(bool hide) {
    if (UIController* ui = UIController::Instance(); ui && ui->ButtonRoot) ui->ButtonRoot->SetActive(!hide);
    GameController* gc = GameController::Instance();
    if (PlayerController* farmer = gc ? gc->Player.get() : nullptr) {
        if (hide)
            farmer->FreezePlayer();
        else
            farmer->UnFreeze();
    }
}
}  // namespace

void GameController::OnPopUpRatingOpen() { HideButtonsAndFreeze(true); }
void GameController::OnPopUpRatingClose() { HideButtonsAndFreeze(false); }
void GameController::OnPopUpNotifsOpen() { HideButtonsAndFreeze(true); }
void GameController::OnPopUpNotifsClosed() { HideButtonsAndFreeze(false); }

}  // namespace farm
