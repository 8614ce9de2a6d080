#include "framework/GameManager.h"

#include <algorithm>
#include <cctype>

namespace farm::game_manager_detail {

void MaskPersonalIds(nlohmann::json& j) {
    auto personal = [](std::string key) {
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
        return key.find("userid") != std::string::npos || key.find("displayname") != std::string::npos ||
               key.find("accountid") != std::string::npos;
    };
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (personal(it.key()) && it->is_string() && !it->get_ref<const std::string&>().empty())
                *it = "***";
            else
                MaskPersonalIds(*it);
        }
    } else if (j.is_array()) {
        for (auto& item : j) MaskPersonalIds(item);
    }
}

void RunStep(const char* name, const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& e) {
        engine::Log::Exception(e, std::string("Start-up step ") + name);
    }
}

void SetAsideCorrupt(const std::filesystem::path& path) {
    std::filesystem::path aside = path;
    aside += ".corrupt";
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    if (ec)
        engine::Log::Error("JSON> Could not set " + path.string() + " aside: " + ec.message());
    else
        engine::Log::Warning("JSON> The unreadable save was kept as " + aside.filename().string());
}

}  // namespace farm::game_manager_detail
