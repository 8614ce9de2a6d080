// The game's reminders as local notifications: one channel, a compact text "title|body|data" turned into
// a scheduled notification, cancel-all, and a refresh (on returning to the foreground and on quitting)
// that cancels everything and asks its subscribers to schedule the current set. A tap on a notification
// is reported as a design event when the game comes back.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/services/Random.h"
#include "engine/time/DateTime.h"
#include "platform/LocalNotifications.h"

namespace farm {

class NotificationManager : public engine::Component {
public:
    ENGINE_COMPONENT(NotificationManager)
    NotificationManager() = default;
    NotificationManager(const NotificationManager& other) : engine::Component(other) {}
    ~NotificationManager() override;

    using RefreshPushNotificationDelegate = std::function<void()>;

    // The title, body and data of a notification text.
    struct NotificationText {
        std::string Title;
        std::string Body;
        std::string Data;
    };

    static NotificationManager* Instance() { return _instance; }

    // Set by TestNotification; while set, refreshing does nothing. Lasts for the whole run.
    static bool TestMode;

    static constexpr const char* CHANNEL_ID = "default";
    static constexpr const char* SMALL_ICON = "icon_small";
    static constexpr const char* UNKNOWN_DATA = "unknown";

    // Splits "title|body|data": one part is the body; an empty title is the product name; the data
    // defaults to "unknown"; parts after the third are ignored.
    static NotificationText ParseNotificationText(const std::string& notifText);
    static void ScheduleNotification(const std::string& notifText, engine::DateTime time, bool repeatEveryDay = false);
    static void CleanOldNotifications();
    // Unless in test mode or during an ad: cancels everything, then raises OnRefreshPushNotification.
    void RefreshNotification();

    // The refresh event. A subscriber is keyed by its owner, so subscribing again replaces its handler.
    void AddRefreshHandler(const void* owner, RefreshPushNotificationDelegate handler);
    void RemoveRefreshHandler(const void* owner);

    // Debug commands.
    void TestNotification(int number, float delay = 1);
    void RegisterForNotif() {}

    bool IsRegisteredForNotifs() const { return false; }
    // The "FirebaseToken" preference, which the game never writes.
    std::optional<std::string> NotificationID() const;

    void Awake() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    const platform::NotificationChannel& Channel() const { return _androidNotifChannel; }

    // A time a reminder may ring at: within the coming hour, or strictly between 08:30 and 21:30 of its
    // day (local time).
    static bool IsReasonableHour(engine::DateTime date);
    // A random non-negative 32-bit number.
    int32_t GetNextNotificationID() { return _rnd.Next(); }

private:
    void RaiseRefresh();

    static NotificationManager* _instance;
    platform::NotificationChannel _androidNotifChannel;
    engine::SystemRandom _rnd;
    std::vector<std::pair<const void*, RefreshPushNotificationDelegate>> OnRefreshPushNotification;
};

}  // namespace farm
