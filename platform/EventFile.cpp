/*
 * Turns a JSON value into one line of text and appends it to a file.
 */
#include "platform/EventFile.h"

#include <string>

#include "engine/services/Application.h"
#include "engine/services/Files.h"
#include "engine/services/Log.h"

namespace farm::platform {

void AppendEventLine(std::string_view fileName, const nlohmann::json& line, std::string_view service,
                     bool& reported) {
    std::string error;
    // The append is tried first, even after a reported failure; the flag holds back only the log
    // message.
    if (engine::AppendToDataFile(engine::Application::persistentDataPath() / fileName, line.dump() + '\n', &error) ||
        reported)
        return;
    reported = true;
    engine::Log::Error(std::string(service) + " cannot record events: " + error + "; going on without the events file");
}

}  // namespace farm::platform
