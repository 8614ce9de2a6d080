#pragma once
// File helpers for everything the game stores: atomic writes, whole-file reads, and the checks that keep
// names from data, settings or commands inside the folders they are meant for.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Writes through a temporary file in the same folder (flushed and synced) renamed over the target, so a
// crash leaves either the old or the new content. On failure returns false, fills *error and leaves the
// target untouched.
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view data, std::string* error = nullptr);

// Removes, in `dir`, the temporary files that interrupted WriteFileAtomic calls left behind
// ("<name>.tmp-<pid>-<n>" of a process no longer running, or older than ten minutes); nothing else is
// touched. The names removed.
std::vector<std::string> RemoveStaleTempFiles(const std::filesystem::path& dir);

// The whole file, or nullopt when it does not exist, is not a regular file or cannot be read.
std::optional<std::string> ReadFile(const std::filesystem::path& path);

// A single file name: not empty, no separators, no "..", not absolute, only letters, digits, space and
// "._-()".
bool IsPlainFileName(std::string_view name);

// A relative resource path such as "Prefabs/Crops/Wheat": '/'-separated non-empty segments, no "." or
// ".." segment, no backslash, the same characters as file names.
bool IsSafeResourcePath(std::string_view path);

}  // namespace engine
