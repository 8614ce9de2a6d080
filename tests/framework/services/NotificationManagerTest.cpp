/*
 * Checks how notification text is split into parts, what reaches the device tray, and when the
 * manager cancels and rebuilds the scheduled set. The fixture installs a recording tray and a
 * recording SDK before it creates the manager, so the tests read the recorders' lists to see what
 * the manager's static and member calls sent. Pause, resume and quit are driven through Engine,
 * and handlers registered by an owner schedule the new set. The last test works without the
 * manager and runs the file-backed tray in a temporary directory.
 */
#include <gtest/gtest.h>

#include "engine/console/Console.h"
#include "engine/services/Application.h"
#include "engine/services/Files.h"
#include "engine/time/Clock.h"
#include "framework/NotificationManager.h"
#include "monetization/AdsManager.h"
#include "platform/LocalNotifications.h"
#include "platform/PublisherSdk.h"
#include "tests/support/EngineFixture.h"

namespace {

using namespace engine;
using farm::NotificationManager;

// The platform holds the addresses of the two recorders, which are members here, so they must be
// unregistered before the fixture object dies.
class NotificationManagerTest : public engine::testing::EngineFixture {
protected:
    // The recorders go in before the manager exists, because the channel test expects one
    // registered channel by the time its body starts. TestMode is static and would otherwise carry
    // over from an earlier test.
    void SetUp() override {
        EngineFixture::SetUp();
        farm::platform::SetLocalNotifications(&tray);
        farm::platform::SetPublisherSdk(&sdk);
        NotificationManager::TestMode = false;
        manager = GameObject::Create("Notifications")->AddComponent<NotificationManager>();
    }
    // Clears the platform's pointers while the recorders still exist, then lets the base fixture
    // take the engine down.
    void TearDown() override {
        NotificationManager::TestMode = false;
        farm::platform::SetLocalNotifications(nullptr);
        farm::platform::SetPublisherSdk(nullptr);
        EngineFixture::TearDown();
    }
    farm::platform::RecordingLocalNotifications tray;
    farm::platform::RecordingPublisherSdk sdk;
    NotificationManager* manager = nullptr;
};

TEST_F(NotificationManagerTest, TextPartsGiveTitleBodyAndData) {
    const std::string product = Application::productName();
    struct Case {
        const char* text;
        std::string title, body, data;
    };
    // A missing or empty title falls back to the product name and missing data becomes "unknown".
    // A lone part counts as the body, not the title, and a fourth part is dropped.
    const Case cases[] = {
        {"Ready|Your trees are full|Trees", "Ready", "Your trees are full", "Trees"},
        {"|Come back!", product, "Come back!", "unknown"},
        {"Only a body", product, "Only a body", "unknown"},
        {"A|B|C|D", "A", "B", "C"},
    };
    for (const Case& c : cases) {
        auto t = NotificationManager::ParseNotificationText(c.text);
        EXPECT_EQ(t.Title, c.title) << c.text;
        EXPECT_EQ(t.Body, c.body) << c.text;
        EXPECT_EQ(t.Data, c.data) << c.text;
    }
}

TEST_F(NotificationManagerTest, ChannelAndScheduledNotification) {
    // This is an ASSERT because the next line indexes the list.
    ASSERT_EQ(tray.channels.size(), 1u);
    const auto& ch = tray.channels[0];
    EXPECT_EQ(ch.Id, "default");
    EXPECT_EQ(ch.Name, "Default Channel");
    EXPECT_EQ(ch.Description, "Game Notifications");
    EXPECT_EQ(ch.Importance, 4);
    EXPECT_EQ(ch.LockScreenVisibility, 0);
    // Joined with "or" inside EXPECT_FALSE, so a single flag that is on fails the check.
    EXPECT_FALSE(ch.CanShowBadge || ch.EnableLights || ch.EnableVibration || ch.CanBypassDnd);

    DateTime at = Clock::Now().AddHours(3);
    NotificationManager::ScheduleNotification("Ready|Your trees are full|Trees", at, true);
    NotificationManager::ScheduleNotification("Once|Body", at, false);
    ASSERT_EQ(tray.scheduled.size(), 2u);
    const auto& n = tray.scheduled[0].Notification;
    EXPECT_EQ(tray.scheduled[0].ChannelId, "default");
    EXPECT_EQ(n.SmallIcon, "icon_small");
    EXPECT_EQ(n.FireTime, at);
    EXPECT_EQ(n.IntentData, "Trees");
    // The true passed for the first notification becomes a one-day repeat interval; the false
    // passed for the second leaves the interval unset.
    EXPECT_EQ(n.RepeatInterval, TimeSpan(24, 0, 0));
    EXPECT_FALSE(tray.scheduled[1].Notification.RepeatInterval.has_value());
}

TEST_F(NotificationManagerTest, ReturningReportsTheTapAndRefreshesTheSet) {
    int refreshes = 0;
    int owner = 0;
    // The address of owner serves as the key. Both handlers count a refresh but just the second
    // schedules "Trees", so one refresh together with a "Trees" entry shows that the later handler
    // replaced the earlier one.
    manager->AddRefreshHandler(&owner, [&] { ++refreshes; });
    manager->AddRefreshHandler(&owner, [&] {
        ++refreshes;
        NotificationManager::ScheduleNotification("Ready|Trees|Trees", Clock::Now().AddHours(1));
    });
    // Scheduled before the pause so that there is something stale to cancel. After the resume the
    // list must hold one entry, the one from the handler.
    NotificationManager::ScheduleNotification("Old|Stale|Old", Clock::Now().AddHours(1));

    tray.tappedData = "Trees";
    Engine::SendApplicationPause(true);
    EXPECT_EQ(refreshes, 0) << "going to the background refreshes nothing";
    Engine::SendApplicationPause(false);
    EXPECT_EQ(refreshes, 1) << "a handler added twice by the same owner runs once";
    ASSERT_EQ(sdk.designEvents.size(), 1u);
    EXPECT_EQ(sdk.designEvents[0].first, "Notification:Clicked:Trees");
    EXPECT_TRUE(log().Contains("AND Clicked notif: Trees"));
    EXPECT_TRUE(log().Contains("Cleaning notifications"));
    ASSERT_EQ(tray.scheduled.size(), 1u);
    EXPECT_EQ(tray.scheduled[0].Notification.IntentData, "Trees");

    // The tap was consumed by the first resume, so this one reports no event. The handler still
    // runs, which brings refreshes to 2.
    Engine::SendApplicationPause(false);
    EXPECT_TRUE(log().Contains("Clicked notif not found"));
    EXPECT_EQ(sdk.designEvents.size(), 1u);

    // With its handler removed, quitting adds no refresh: the count stays at the 2 from the two
    // resumes, and nothing refills the cancelled set.
    manager->RemoveRefreshHandler(&owner);
    Engine::SendApplicationQuit();
    EXPECT_EQ(refreshes, 2);
    EXPECT_TRUE(tray.scheduled.empty()) << "quitting cancels the set";
}

TEST_F(NotificationManagerTest, NoRefreshDuringAnAdOrInTestMode) {
    auto* ads = GameObject::Create("Ads")->AddComponent<farm::AdsManager>();
    NotificationManager::ScheduleNotification("Kept|Body|K", Clock::Now().AddHours(1));
    // A resume while an interstitial is showing must leave the set alone, so the kept notification
    // stays and no cancel is recorded.
    ads->OnInterstitialShown();
    Engine::SendApplicationPause(false);
    EXPECT_EQ(tray.cancelCount, 0);
    EXPECT_EQ(tray.scheduled.size(), 1u);
    ads->OnInterstitialClosed();

    // Empties the recorder directly, so the entries counted next come from TestNotification alone.
    tray.scheduled.clear();
    // The arguments are a count and a spacing in minutes: 3 and 2 give fire times 2, 4 and 6
    // minutes from now. The exact comparison below needs Clock::Now() to return the same time in
    // both places.
    manager->TestNotification(3, 2);
    ASSERT_EQ(tray.scheduled.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const auto& n = tray.scheduled[i].Notification;
        EXPECT_EQ(n.FireTime, Clock::Now().AddMinutes(2.0 * (i + 1)));
        EXPECT_EQ(n.IntentData, "ID" + std::to_string(i));
        EXPECT_EQ(n.Text, "Body #" + std::to_string(i));
    }
    Engine::SendApplicationPause(false);
    manager->RefreshNotification();
    EXPECT_EQ(tray.scheduled.size(), 3u) << "test notifications survive refreshes";
}

TEST_F(NotificationManagerTest, DebugCommandsReachTheManager) {
    Console::Enable();
    // The console arguments arrive in the same order as in the direct call, so with 2 and 3 the
    // second notification fires after 2 * 3 = 6 minutes.
    Console::Execute("TestNotification 2 3");
    // Reset comes before the assertions, since a failing ASSERT leaves the test at once.
    Console::Reset();
    ASSERT_EQ(tray.scheduled.size(), 2u);
    EXPECT_EQ(tray.scheduled[1].Notification.FireTime, Clock::Now().AddMinutes(6));
    EXPECT_TRUE(NotificationManager::TestMode);
}

TEST(FileLocalNotificationsTest, TheScheduledSetIsKeptInTheDataDirectory) {
    // Without the engine fixture, the test has to provide its own data directory and log capture.
    engine::testing::TempDir dir;
    Application::SetPersistentDataPath(dir.path());
    LogCapture capture;
    farm::platform::FileLocalNotifications tray;
    farm::platform::NotificationChannel channel;
    channel.Id = "default";
    tray.RegisterChannel(channel);
    farm::platform::LocalNotification n;
    n.Title = "Ready";
    n.IntentData = "Trees";
    // A channel that was not registered is refused with -1, whereas a successful send returns a
    // positive id.
    EXPECT_EQ(tray.SendNotification(n, "other"), -1);
    EXPECT_GT(tray.SendNotification(n, "default"), 0);
    auto text = engine::ReadFile(dir.path() / "notifications.json");
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find("\"intentData\": \"Trees\""), std::string::npos);
    EXPECT_TRUE(capture.Contains("Scheduled #"));
    tray.CancelAllNotifications();
    // Dereferencing the result relies on the file still existing after the cancel; it is its
    // content that loses the entry.
    EXPECT_EQ(engine::ReadFile(dir.path() / "notifications.json")->find("Trees"), std::string::npos);
    // A tap is handed out once: the first read returns "Trees" and the second returns nothing.
    tray.SimulateTap("Trees");
    EXPECT_EQ(tray.GetLastIntentData(), "Trees");
    EXPECT_FALSE(tray.GetLastIntentData().has_value());
}

}  // namespace
