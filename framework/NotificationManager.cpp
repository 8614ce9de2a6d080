/*
 * Turns compact texts into platform notifications on one channel and has the pending set rebuilt
 * whenever the game resumes or quits. A refresh runs from RefreshNotification through
 * CleanOldNotifications to RaiseRefresh, whose handlers are expected to call ScheduleNotification
 * again; whatever no handler schedules again is gone. Awake registers the channel that
 * ScheduleNotification sends to, so it has to run first. The static TestMode flag cuts the refresh
 * path off, which keeps test notifications pending.
 */
#include "framework/NotificationManager.h"

#include "engine/console/Console.h"
#include "engine/services/Application.h"
#include "engine/services/Log.h"
#include "engine/reflect/Builder.h"
#include "engine/services/PlayerPrefs.h"
#include "engine/time/Clock.h"
#include "framework/AdActivity.h"
#include "framework/GameManagerBase.h"
#include "platform/PublisherSdk.h"

namespace farm {

using namespace engine;

NotificationManager* NotificationManager::_instance = nullptr;
bool NotificationManager::TestMode = false;

// Clears the pointer only when it still refers to this object, so destroying an older instance
// leaves a newer one in place.
NotificationManager::~NotificationManager() {
    if (_instance == this) _instance = nullptr;
}

void NotificationManager::Awake() {
    // The default for delay is given again here because a member function pointer doesn't carry
    // the default argument declared in the header.
    Console::Register(this, "TestNotification", &NotificationManager::TestNotification)
        .Params({"number", "delay"})
        .Defaults(1.0f);
    Console::Register(this, "CleanOldNotifications", &NotificationManager::CleanOldNotifications);
    Console::Register(this, "RegisterForNotif", &NotificationManager::RegisterForNotif);
    _instance = this;
    _androidNotifChannel = platform::NotificationChannel{};
    _androidNotifChannel.Id = CHANNEL_ID;
    _androidNotifChannel.Name = "Default Channel";
    _androidNotifChannel.Description = "Game Notifications";
    _androidNotifChannel.Importance = 4;
    _androidNotifChannel.CanBypassDnd = false;
    _androidNotifChannel.CanShowBadge = false;
    _androidNotifChannel.EnableLights = false;
    _androidNotifChannel.EnableVibration = false;
    _androidNotifChannel.VibrationPattern.clear();
    _androidNotifChannel.LockScreenVisibility = 0;
    platform::LocalNotifications().RegisterChannel(_androidNotifChannel);
}

void NotificationManager::OnDestroy() {
    Console::UnregisterAll(this);
    if (_instance == this) _instance = nullptr;
}

// Cuts at every bar, so there is always at least one part, even for an empty text. "Hi" gives only
// a body, while "|Hi" gives the product name as title and "Hi" as body. A third part that is
// present but empty, as in "A|B|", replaces the "unknown" default with an empty string.
NotificationManager::NotificationText NotificationManager::ParseNotificationText(const std::string& notifText) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t bar = notifText.find('|', start);
        parts.push_back(notifText.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    NotificationText text;
    text.Data = UNKNOWN_DATA;
    if (parts.size() == 1) {
        text.Body = parts[0];
    } else {
        text.Title = parts[0];
        text.Body = parts[1];
        if (parts.size() >= 3) text.Data = parts[2];
    }
    if (text.Title.empty()) text.Title = Application::productName();
    return text;
}

void NotificationManager::ScheduleNotification(const std::string& notifText, DateTime time, bool repeatEveryDay) {
    NotificationText text = ParseNotificationText(notifText);
    platform::LocalNotification n;
    n.Title = text.Title;
    n.Text = text.Body;
    n.SmallIcon = SMALL_ICON;
    n.FireTime = time;
    // Without a game manager the notification keeps its default colour.
    if (GameManagerBase* manager = GameManagerBase::Instance()) n.Color = manager->AndroidNotifsColor;
    n.IntentData = text.Data;
    // The first ring is at the given time, then one follows every 24 hours.
    if (repeatEveryDay) n.RepeatInterval = TimeSpan(24, 0, 0);
    platform::LocalNotifications().SendNotification(n, CHANNEL_ID);
}

void NotificationManager::CleanOldNotifications() {
    Log::Message("Cleaning notifications");
    platform::LocalNotifications().CancelAllNotifications();
}

// Cancelling has to come before the event: the other way round would wipe out what the handlers
// have just scheduled. During an ad, or in test mode, the pending set stays untouched.
void NotificationManager::RefreshNotification() {
    if (TestMode || AdActivity::IsInAd()) return;
    CleanOldNotifications();
    RaiseRefresh();
}

void NotificationManager::RaiseRefresh() {
    // A handler may subscribe or unsubscribe while the event runs: run the set taken at the start.
    auto handlers = OnRefreshPushNotification;
    for (auto& [owner, handler] : handlers)
        if (handler) handler();
}

// The owner serves only as an address to compare and is never dereferenced. Replacing a handler
// keeps its place in the calling order.
void NotificationManager::AddRefreshHandler(const void* owner, RefreshPushNotificationDelegate handler) {
    for (auto& entry : OnRefreshPushNotification)
        if (entry.first == owner) {
            entry.second = std::move(handler);
            return;
        }
    OnRefreshPushNotification.emplace_back(owner, std::move(handler));
}

void NotificationManager::RemoveRefreshHandler(const void* owner) {
    std::erase_if(OnRefreshPushNotification, [owner](const auto& entry) { return entry.first == owner; });
}

// Spaces the notifications delay minutes apart, starting one delay from now: number 3 with delay
// 0.5 rings after 0.5, 1 and 1.5 minutes. TestMode is set even when number is zero or less and
// nothing gets scheduled.
void NotificationManager::TestNotification(int number, float delay) {
    TestMode = true;
    DateTime now = Clock::Now();
    for (int i = 0; i < number; ++i) {
        std::string text = "Title|Body #" + std::to_string(i) + "|ID" + std::to_string(i);
        ScheduleNotification(text, now.AddMinutes(static_cast<double>(i + 1) * delay), false);
    }
}

std::optional<std::string> NotificationManager::NotificationID() const {
    if (!PlayerPrefs::HasKey("FirebaseToken")) return std::nullopt;
    return PlayerPrefs::GetString("FirebaseToken");
}

// Acts only on resuming. The data looked up here is what ScheduleNotification stored as
// IntentData, so a text without a third part is reported as "Notification:Clicked:unknown".
void NotificationManager::OnApplicationPause(bool paused) {
    if (paused) return;
    if (auto data = platform::LocalNotifications().GetLastIntentData()) {
        platform::PublisherSdk().TrackDesignEvent("Notification:Clicked:" + *data, 0);
        Log::Message("AND Clicked notif: " + *data);
    } else {
        Log::Message("Clicked notif not found");
    }
    RefreshNotification();
}

void NotificationManager::OnApplicationQuit() { RefreshNotification(); }

bool NotificationManager::IsReasonableHour(DateTime date) {
    DateTime now = Clock::Now();
    DateTime local = date.Kind() == DateTimeKind::Utc ? date.ToLocalTime() : date;
    // The coming hour passes at any time of day. At 22:00 a reminder for 22:45 is accepted, but
    // one for 23:00 is exactly an hour away, falls through to the daytime window and is refused.
    if (!(local < now) && local - now < TimeSpan(1, 0, 0)) return true;
    TimeSpan hour = local.TimeOfDay();
    return TimeSpan(8, 30, 0) < hour && hour < TimeSpan(21, 30, 0);
}

namespace {
const auto NOTIFICATION_MANAGER = reflect::Class<NotificationManager>("NotificationManager").Base<Component>();
}  // namespace

}  // namespace farm
