/*
 * Holds scheduled notifications in memory; the file-backed service also writes the whole list out
 * as JSON after a change, and neither service displays anything. LocalNotifications() returns the
 * service that was set, or the file-backed default. With that default a channel must be registered
 * before anything is sent to it, while the recording service accepts any channel and simply
 * collects the calls.
 */
#include "platform/LocalNotifications.h"

#include <nlohmann/json.hpp>

#include "engine/services/Application.h"
#include "engine/services/BackgroundWriter.h"
#include "engine/services/Log.h"

namespace farm::platform {

namespace {

FileLocalNotifications& DefaultService() {
    static FileLocalNotifications service;
    return service;
}

ILocalNotifications* g_service = nullptr;

nlohmann::json ToJson(const ScheduledNotification& s) {
    const LocalNotification& n = s.Notification;
    nlohmann::json j = {
        {"id", s.Id},
        {"channel", s.ChannelId},
        {"title", n.Title},
        {"text", n.Text},
        {"smallIcon", n.SmallIcon},
        {"fireTime", n.FireTime.ToIsoString()},
        {"color", "#" + engine::ColorUtility::ToHtmlStringRGBA(n.Color)},
        {"intentData", n.IntentData},
    };
    // The key is present either way: a repeat of one hour gives 3600, no repeat gives null.
    j["repeatSeconds"] = n.RepeatInterval ? nlohmann::json(n.RepeatInterval->TotalSeconds()) : nlohmann::json();
    return j;
}

}  // namespace

ILocalNotifications& LocalNotifications() { return g_service ? *g_service : DefaultService(); }
// The service is not owned and must outlive its use; null brings the default back.
void SetLocalNotifications(ILocalNotifications* service) { g_service = service; }

void FileLocalNotifications::RegisterChannel(const NotificationChannel& channel) {
    for (auto& c : _channels)
        if (c.Id == channel.Id) {
            // Registering an id again replaces the channel in place, so ids stay unique in the
            // list.
            c = channel;
            return;
        }
    _channels.push_back(channel);
    engine::Log::Message("[Notifications] Channel registered: " + channel.Id);
}

int32_t FileLocalNotifications::SendNotification(const LocalNotification& notification, const std::string& channelId) {
    bool known = false;
    for (auto& c : _channels) known = known || c.Id == channelId;
    if (!known) {
        engine::Log::Error("[Notifications] Unknown channel " + channelId);
        // Returned before an id is taken, so a refused notification leaves no gap in the numbering
        // and does not rewrite the file.
        return -1;
    }
    // The counter is not reset by a cancel, so an id is not given twice by this object.
    ScheduledNotification s{_nextId++, channelId, notification};
    _scheduled.push_back(s);
    engine::Log::Message("[Notifications] Scheduled #" + std::to_string(s.Id) + " at " +
                         notification.FireTime.ToIsoString() + ": " + notification.Title + " | " + notification.Text +
                         " | " + notification.IntentData);
    Write();
    return s.Id;
}

void FileLocalNotifications::CancelAllNotifications() {
    _scheduled.clear();
    engine::Log::Message("[Notifications] All notifications cancelled");
    // Writes the empty list, otherwise the file would still show the cancelled notifications.
    Write();
}

std::optional<std::string> FileLocalNotifications::GetLastIntentData() {
    auto data = std::move(_tapped);
    // A moved-from optional still counts as holding a value. Without the reset, the next call
    // would return a leftover string instead of nullopt.
    _tapped.reset();
    return data;
}

void FileLocalNotifications::Write() const {
    // The explicit array makes an empty list come out as [] and not null.
    nlohmann::json doc = {{"scheduled", nlohmann::json::array()}};
    for (auto& s : _scheduled) doc["scheduled"].push_back(ToJson(s));
    // Off the main thread: the game reschedules a dozen notifications in one frame, and only the last
    // set of them needs to land.
    engine::BackgroundWriter::Write(engine::Application::persistentDataPath() / FILE_NAME, doc.dump(2), {}, 0,
                                    [](const std::filesystem::path& path, const std::string& why) {
                                        engine::Log::Error("[Notifications] Could not write " + path.string() +
                                                           ": " + why);
                                    });
}

void RecordingLocalNotifications::RegisterChannel(const NotificationChannel& channel) { channels.push_back(channel); }

int32_t RecordingLocalNotifications::SendNotification(const LocalNotification& notification,
                                                      const std::string& channelId) {
    scheduled.push_back({nextId, channelId, notification});
    // Incremented after use, so the returned id equals the one just recorded.
    return nextId++;
}

void RecordingLocalNotifications::CancelAllNotifications() {
    scheduled.clear();
    // Counts calls, including those made with nothing scheduled.
    ++cancelCount;
}

std::optional<std::string> RecordingLocalNotifications::GetLastIntentData() {
    auto data = std::move(tappedData);
    // Needed after the move for the same reason as in FileLocalNotifications: the data is handed
    // out once.
    tappedData.reset();
    return data;
}

}  // namespace farm::platform
