// The reminders planned at each refresh of the notification service, against a recording tray and a
// clock the tests set (in local time, whatever the machine's zone).

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/time/Clock.h"
#include "framework/NotificationManager.h"
#include "monetization/AdsManager.h"
#include "platform/LocalNotifications.h"
#include "tests/ui/HudFixture.h"

namespace {

using namespace engine;
using farm::NotificationManager;
using farm::platform::ScheduledNotification;

DateTime Local(int y, int mo, int d, int h, int mi = 0) { return DateTime(y, mo, d, h, mi, 0, DateTimeKind::Local); }
bool Near(DateTime a, DateTime b) { return std::abs((a - b).TotalSeconds()) < 2; }

class NotificationPlanTest : public farm::testing::HudSession {
protected:
    void SetUp() override {
        HudSession::SetUp();
        farm::platform::SetLocalNotifications(&tray);
        NotificationManager::TestMode = false;
    }
    void TearDown() override {
        farm::platform::SetLocalNotifications(nullptr);
        HudSession::TearDown();
    }
    // Starts the farm at that local time, then plans afresh with the save made ready by `prepare`.
    void Plan(DateTime localNow, const std::function<void(farm::FarmSave&, farm::GameController&)>& prepare = {}) {
        SetClock(localNow.ToUniversalTime());
        manager = GameObject::Create("Notifications")->AddComponent<NotificationManager>();
        Start();
        farm::FarmSave* save = farm::GameController::GameSave();
        save->LastFreeChestClaim = DateTime::MinValue();
        save->BoughtStarterPack = true;
        if (prepare) prepare(*save, *gc);
        tray.scheduled.clear();
        manager->RefreshNotification();
    }
    std::vector<ScheduledNotification> WithData(const std::string& data) const {
        std::vector<ScheduledNotification> out;
        for (const auto& s : tray.scheduled)
            if (s.Notification.IntentData == data) out.push_back(s);
        return out;
    }
    static std::string Text(const ScheduledNotification& s) { return s.Notification.Title + "|" + s.Notification.Text; }

    farm::platform::RecordingLocalNotifications tray;
    NotificationManager* manager = nullptr;
};

TEST(ReasonableHourTest, WakingHoursOrTheComingHour) {
    struct Case {
        DateTime now, date;
        bool reasonable;
    };
    const Case cases[] = {
        {Local(2024, 3, 5, 20, 0), Local(2024, 3, 5, 22, 0), false},
        {Local(2024, 3, 5, 20, 0), Local(2024, 3, 5, 20, 30), true},
        {Local(2024, 3, 5, 7, 0), Local(2024, 3, 5, 9, 0), true},
        {Local(2024, 3, 5, 7, 0), Local(2024, 3, 5, 7, 45), true},    // within the hour
        {Local(2024, 3, 5, 7, 0), Local(2024, 3, 5, 8, 0), false},    // an hour away, before 08:30
        {Local(2024, 3, 5, 12, 0), Local(2024, 3, 5, 8, 30), false},  // the bounds are excluded
        {Local(2024, 3, 5, 12, 0), Local(2024, 3, 5, 21, 30), false},
        {Local(2024, 3, 5, 22, 0), Local(2024, 3, 6, 10, 0), true},  // tomorrow morning
        {Local(2024, 3, 5, 22, 0), Local(2024, 3, 7, 3, 0), false},
    };
    for (const Case& c : cases) {
        SettableClock clock(c.now.ToUniversalTime());
        EXPECT_EQ(NotificationManager::IsReasonableHour(c.date), c.reasonable)
            << c.now.ToIsoString() << " -> " << c.date.ToIsoString();
    }
}

// Five days of two localized reminders, the last pair repeating daily; every reminder at a waking hour.
TEST_F(NotificationPlanTest, FiveDaysOfTwoDifferentLocalizedReminders) {
    Plan(Local(2024, 3, 5, 18, 0));
    std::vector<ScheduledNotification> daily;
    for (const auto& s : tray.scheduled)
        if (s.Notification.IntentData == "Trees" || s.Notification.IntentData == "Animals" ||
            s.Notification.IntentData == "Barns")
            daily.push_back(s);
    ASSERT_EQ(daily.size(), 10u);
    for (int d = 0; d < 5; ++d) {
        const auto& first = daily[2 * d].Notification;
        const auto& second = daily[2 * d + 1].Notification;
        DateTime day = Local(2024, 3, 6 + d, 0);
        EXPECT_EQ(first.FireTime.Date(), day.Date());
        EXPECT_GE(first.FireTime.TimeOfDay(), TimeSpan(9, 30, 0));
        EXPECT_LE(first.FireTime.TimeOfDay(), TimeSpan(13, 0, 0));
        EXPECT_GE(second.FireTime.TimeOfDay(), TimeSpan(15, 0, 0));
        EXPECT_LE(second.FireTime.TimeOfDay(), TimeSpan(20, 30, 0));
        EXPECT_NE(first.Title + first.Text, second.Title + second.Text) << "day " << d + 1;
        EXPECT_EQ(first.RepeatInterval.has_value(), d == 4);
        EXPECT_EQ(second.RepeatInterval.has_value(), d == 4);
        // Localized: a title and a body from the texts, not the key.
        EXPECT_EQ(first.Title.find("Notif"), std::string::npos) << first.Title;
        EXPECT_FALSE(first.Text.empty());
    }
    for (const auto& s : tray.scheduled)
        EXPECT_TRUE(NotificationManager::IsReasonableHour(s.Notification.FireTime))
            << s.Notification.FireTime.ToIsoString();
}

TEST_F(NotificationPlanTest, StarterPackRemindersBeforeTheOfferEnds) {
    struct Case {
        double hoursSinceInstall;
        int hourOfDay;
        int sp1, sp2;
    };
    // h = 48 - since; the reminders fall 24 h and 3 h before the end when there is time for them. At 18:00
    // 30 h after installation the last one rings at hour 45, 09:00; at 12:00 it would be 03:00, and 09:00 is
    // past the end, so none rings.
    const Case cases[] = {{30, 18, 0, 1}, {6, 18, 1, 1}, {46, 18, 0, 0}, {30, 12, 0, 0}};
    for (const Case& c : cases) {
        Plan(Local(2024, 3, 5, c.hourOfDay, 0), [&](farm::FarmSave& save, farm::GameController& g) {
            save.BoughtStarterPack = false;
            g.Save->InstallTime = Clock::UtcNow().AddHours(-c.hoursSinceInstall);
        });
        std::vector<ScheduledNotification> pack = WithData("StarterPack");
        int sp1 = 0, sp2 = 0;
        DateTime end = Clock::Now().AddHours(48 - c.hoursSinceInstall);
        for (const auto& s : pack) {
            EXPECT_LT(s.Notification.FireTime, end);
            if (s.Notification.Text.find("24") != std::string::npos) ++sp1;
            if (s.Notification.Text.find("3 hours") != std::string::npos) ++sp2;
        }
        EXPECT_EQ(sp1, c.sp1) << c.hoursSinceInstall << " at " << c.hourOfDay;
        EXPECT_EQ(sp2, c.sp2) << c.hoursSinceInstall << " at " << c.hourOfDay;
        if (c.hoursSinceInstall == 30 && c.hourOfDay == 18) {
            ASSERT_EQ(pack.size(), 1u);
            EXPECT_TRUE(Near(pack[0].Notification.FireTime, Local(2024, 3, 6, 9, 0)))
                << pack[0].Notification.FireTime.ToIsoString();
        }
        engine::SceneManager::Shutdown();
    }
}

TEST_F(NotificationPlanTest, TrialPackAnHourBeforeItsEndOnlyWhenThereIsAnHourLeft) {
    const std::pair<double, bool> cases[] = {{5 * 3600.0, true}, {30 * 60.0, false}};
    for (const auto& [remaining, expected] : cases) {
        Plan(Local(2024, 3, 5, 12, 0), [&](farm::FarmSave& save, farm::GameController&) {
            save.TrialPackCheckin = Clock::Now();
            save.TrialPackRemainingSeconds = remaining;
        });
        std::vector<ScheduledNotification> trial;
        for (const auto& s : tray.scheduled)
            if (s.Notification.Text.find("Super Bundle") != std::string::npos) trial.push_back(s);
        ASSERT_EQ(trial.size(), expected ? 1u : 0u) << remaining;
        if (expected) EXPECT_TRUE(Near(trial[0].Notification.FireTime, Local(2024, 3, 5, 16, 0)));
        engine::SceneManager::Shutdown();
    }
}

// The free chest ready at 22:00 rings at 09:00 the next morning.
TEST_F(NotificationPlanTest, AReminderDueAtNightWaitsForTheMorning) {
    Plan(Local(2024, 3, 5, 18, 0),
         [](farm::FarmSave& save, farm::GameController&) { save.LastFreeChestClaim = Clock::Now(); });
    std::vector<ScheduledNotification> chest = WithData("FreeChest");
    ASSERT_EQ(chest.size(), 1u);
    EXPECT_TRUE(Near(chest[0].Notification.FireTime, Local(2024, 3, 6, 9, 0)))
        << chest[0].Notification.FireTime.ToIsoString();
}

// The plan is made again when the game comes back and when it quits, not while an ad shows.
TEST_F(NotificationPlanTest, RefreshedOnResumeAndQuitButNotDuringAnAd) {
    Plan(Local(2024, 3, 5, 12, 0));
    tray.scheduled.clear();
    manager->OnApplicationPause(false);
    EXPECT_GE(tray.scheduled.size(), 10u);
    size_t planned = tray.scheduled.size();
    manager->OnApplicationQuit();
    EXPECT_EQ(tray.scheduled.size(), planned);  // cancelled, then planned again
    auto* ads = GameObject::Create("Ads")->AddComponent<farm::AdsManager>();
    ads->OnRewardedShown();
    int cancels = tray.cancelCount;
    manager->OnApplicationPause(false);
    EXPECT_EQ(tray.cancelCount, cancels);
    EXPECT_EQ(tray.scheduled.size(), planned);
}

}  // namespace
