// Stand-in for the phone's local-notification service: channels, scheduled notifications, cancel-all and
// the data of the notification the player tapped to open the game. The default keeps the scheduled set
// in "notifications.json" in the data directory and logs every change; the recording fake is for tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/time/DateTime.h"

namespace farm::platform {

struct NotificationChannel {
    std::string Id;
    std::string Name;
    std::string Description;
    int Importance = 3;
    bool CanBypassDnd = false;
    bool CanShowBadge = true;
    bool EnableLights = false;
    bool EnableVibration = false;
    std::vector<int64_t> VibrationPattern;
    int LockScreenVisibility = 0;  // 0 private, 1 public, -1 secret
};

struct LocalNotification {
    std::string Title;
    std::string Text;
    std::string SmallIcon;
    engine::DateTime FireTime;  // local time
    engine::Color Color;
    std::string IntentData;
    std::optional<engine::TimeSpan> RepeatInterval;
};

struct ScheduledNotification {
    int32_t Id = 0;
    std::string ChannelId;
    LocalNotification Notification;
};

class ILocalNotifications {
public:
    virtual ~ILocalNotifications() = default;
    virtual void RegisterChannel(const NotificationChannel& channel) = 0;
    // Returns the platform's id of the notification; an unknown channel gives -1 and sends nothing.
    virtual int32_t SendNotification(const LocalNotification& notification, const std::string& channelId) = 0;
    virtual void CancelAllNotifications() = 0;
    // The data of the notification that brought the game to the foreground; read once, then none until
    // the next tap.
    virtual std::optional<std::string> GetLastIntentData() = 0;
    // Pending notifications, in the order sent.
    virtual std::vector<ScheduledNotification> Scheduled() const = 0;
    virtual std::vector<NotificationChannel> Channels() const = 0;
};

// Default: the set lives in the data directory and is written atomically after each change.
class FileLocalNotifications : public ILocalNotifications {
public:
    static constexpr const char* FILE_NAME = "notifications.json";

    void RegisterChannel(const NotificationChannel& channel) override;
    int32_t SendNotification(const LocalNotification& notification, const std::string& channelId) override;
    void CancelAllNotifications() override;
    std::optional<std::string> GetLastIntentData() override;
    std::vector<ScheduledNotification> Scheduled() const override { return _scheduled; }
    std::vector<NotificationChannel> Channels() const override { return _channels; }

    // What the tray does when the player taps a notification: its data comes back at the next resume.
    void SimulateTap(std::string intentData) { _tapped = std::move(intentData); }

private:
    void Write() const;

    std::vector<NotificationChannel> _channels;
    std::vector<ScheduledNotification> _scheduled;
    std::optional<std::string> _tapped;
    int32_t _nextId = 1;
};

// Test fake: keeps everything in memory and counts calls.
class RecordingLocalNotifications : public ILocalNotifications {
public:
    void RegisterChannel(const NotificationChannel& channel) override;
    int32_t SendNotification(const LocalNotification& notification, const std::string& channelId) override;
    void CancelAllNotifications() override;
    std::optional<std::string> GetLastIntentData() override;
    std::vector<ScheduledNotification> Scheduled() const override { return scheduled; }
    std::vector<NotificationChannel> Channels() const override { return channels; }

    std::vector<NotificationChannel> channels;
    std::vector<ScheduledNotification> scheduled;
    std::optional<std::string> tappedData;
    int cancelCount = 0;
    int32_t nextId = 1;
};

// The service the game talks to: the file stand-in unless a test installs another (not owned).
ILocalNotifications& LocalNotifications();
void SetLocalNotifications(ILocalNotifications* service);

}  // namespace farm::platform
