/*
 * Does the work of the game manager that does not depend on the save's type, so the template only
 * calls it. Damaged files are set aside before a write may replace them: a false result makes the
 * template keep the file on its waiting list and try again at the next write. The rest keeps one
 * failed start-up step from ending the others and screens what a save dump logs and which file
 * name it may use.
 */
#include "framework/GameManager.h"

#include <algorithm>
#include <cctype>

#include "engine/math/AsciiText.h"
#include "engine/services/BackgroundWriter.h"

namespace farm::game_manager_detail {

void MaskPersonalIds(nlohmann::json& j) {
    auto personal = [](std::string key) {
        // The unsigned char parameter matters: tolower is undefined for negative char values,
        // which non-ASCII keys can hold.
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
        return key.find("userid") != std::string::npos || key.find("displayname") != std::string::npos ||
               key.find("accountid") != std::string::npos;
    };
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            // The match is on part of the key, so "PlayerUserId" counts. An empty string stays
            // visible as empty, and an object or array under a matching key is walked instead of
            // replaced.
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

bool SetAsideDamaged(const std::filesystem::path& path, bool move) {
    engine::BackgroundWriter::WaitFor(path);  // never moved from under a write
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return true;  // nothing left to keep
    for (int n = 0; n < MAX_DAMAGED_COPIES; ++n) {
        std::filesystem::path aside = path;
        // With ".corrupt" and ".corrupt.1" taken, n reaches 2 and "save.json" is kept as
        // "save.json.corrupt.2".
        aside += n == 0 ? std::string(".corrupt") : ".corrupt." + std::to_string(n);
        // exists follows links and reports false for a dangling one, so links are tested
        // separately to count their names as taken.
        if (std::filesystem::exists(aside, ec) || std::filesystem::is_symlink(aside, ec)) continue;
        if (move)
            std::filesystem::rename(path, aside, ec);
        else
            std::filesystem::copy_file(path, aside, std::filesystem::copy_options::none, ec);
        if (ec) {
            engine::Log::Error("JSON> Could not keep " + path.filename().string() + " as " + aside.filename().string() +
                               ": " + ec.message());
            return false;
        }
        engine::Log::Warning("JSON> The damaged " + path.filename().string() + " was kept as " +
                             aside.filename().string());
        return true;
    }
    engine::Log::Error("JSON> Could not keep " + path.filename().string() + ": " + std::to_string(MAX_DAMAGED_COPIES) +
                       " damaged copies are kept already");
    return false;
}

void RemoveStaleTempFiles() {
    std::vector<std::string> removed = engine::RemoveStaleTempFiles(engine::Application::persistentDataPath());
    if (!removed.empty())
        engine::Log::Message("JSON> Removed " + std::to_string(removed.size()) +
                             " temporary files left by interrupted writes");
}

bool IsOwnFileName(std::string_view name, const std::vector<std::string>& ownNames) {
    for (const std::string& own : ownNames) {
        // The file itself and what is kept beside it: "save.json.bak", "save.json.corrupt.2", "farm.log.1",
        // "prefs.json.tmp-12-3". Letter case aside, as on the file systems of phones and desktops.
        if (name.size() < own.size() || !engine::EqualsIgnoreCase(name.substr(0, own.size()), own)) continue;
        // The character after the prefix decides: "save.json.bak" belongs to "save.json",
        // "save.json2" does not.
        if (name.size() == own.size() || name[own.size()] == '.') return true;
    }
    return false;
}

}  // namespace farm::game_manager_detail
