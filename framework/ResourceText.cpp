/*
 * Checks the resources folder afresh on each load, then tries a fixed list of extensions there.
 */
#include "framework/ResourceText.h"

#include <system_error>

#include "engine/resources/Resources.h"
#include "engine/services/Files.h"

namespace farm {

namespace fs = std::filesystem;

fs::path ResourcesFolder() {
    fs::path root = engine::Resources::Root();
    // With an error code, a missing or unreadable root counts as no folder instead of throwing.
    std::error_code ec;
    return fs::is_directory(root, ec) ? root : fs::path();
}

std::optional<std::string> LoadTextResource(std::string_view path) {
    if (!engine::IsSafeResourcePath(path)) return std::nullopt;
    fs::path folder = ResourcesFolder();
    if (folder.empty()) return std::nullopt;
    // When several exist, .xml hides .txt and .json.
    for (const char* ext : {".xml", ".txt", ".json"}) {
        if (auto text = engine::ReadFile(folder / (std::string(path) + ext))) return text;
    }
    return std::nullopt;
}

}  // namespace farm
