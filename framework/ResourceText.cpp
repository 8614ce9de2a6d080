#include "framework/ResourceText.h"

#include <cstdlib>
#include <system_error>

#include "engine/services/Files.h"

namespace farm {

namespace fs = std::filesystem;

fs::path ResourcesFolder() {
    std::error_code ec;
    if (const char* env = std::getenv("FARM_RESOURCES"); env && *env && fs::is_directory(env, ec)) return env;
    // Next to the executable, or next to a folder above it (test programs live deeper in the build).
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path dir = exe.parent_path();
        for (int up = 0; up < 5 && !dir.empty(); ++up, dir = dir.parent_path()) {
            if (fs::is_directory(dir / "resources", ec)) return dir / "resources";
            if (dir == dir.parent_path()) break;
        }
    }
    if (fs::is_directory("resources", ec)) return fs::absolute("resources", ec);
    return {};
}

std::optional<std::string> LoadTextResource(std::string_view path) {
    if (!engine::IsSafeResourcePath(path)) return std::nullopt;
    fs::path folder = ResourcesFolder();
    if (folder.empty()) return std::nullopt;
    for (const char* ext : {".xml", ".txt", ".json"}) {
        if (auto text = engine::ReadFile(folder / (std::string(path) + ext))) return text;
    }
    return std::nullopt;
}

}  // namespace farm
