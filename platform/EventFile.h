// The stand-in services' record: one JSON line per event, appended to a file of the data folder.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace farm::platform {

// Appends `line` to `fileName` in the data folder. A failure is logged once per `reported` flag (tagged
// with `service`, e.g. "[Analytics]"), and the game goes on without the file.
void AppendEventLine(std::string_view fileName, const nlohmann::json& line, std::string_view service,
                     bool& reported);

}  // namespace farm::platform
