// Text assets of the packaged resources ("Loc/loc_english"), found by path without extension in the one
// resources folder every loader uses, engine::Resources::Root() (--resources DIR, else $FARM_RESOURCES,
// else "resources" next to the executable).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace farm {

// The folder searched; empty when none exists.
std::filesystem::path ResourcesFolder();
// The text of "<path>.xml", "<path>.txt" or "<path>.json", the first that exists; nothing for an
// unsafe path or a missing file.
std::optional<std::string> LoadTextResource(std::string_view path);

}  // namespace farm
