#pragma once
// File helpers for everything the game stores: files opened safely for writing, atomic writes, whole-file
// reads, and the checks that keep names from data, settings or commands inside the folders they are
// meant for.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// What OpenDataFile does with a file that is already there.
enum class DataFileMode {
    Append,     // created when missing; writes go to its end
    Truncate,   // created when missing; emptied
    CreateNew,  // must not exist yet
};

// Opens a file that the game writes in its data directory and returns its descriptor (write-only,
// close-on-exec), or -1 with *error filled. What it opens is always a regular file: a symbolic link in the
// last place of the path is refused, never followed, and so are FIFOs, devices and folders (the file is
// opened without blocking, checked with fstat, then made blocking again). Every writer of data-directory
// files opens them through here.
int OpenDataFile(const std::filesystem::path& path, DataFileMode mode, std::string* error = nullptr);

// Writes all of data to the descriptor (retrying short writes and EINTR); false with *error on failure.
bool WriteAll(int fd, std::string_view data, std::string* error = nullptr);

// Appends data to a data-directory file opened with OpenDataFile; false with *error on failure.
bool AppendToDataFile(const std::filesystem::path& path, std::string_view data, std::string* error = nullptr);

// Writes through a temporary file in the same folder (flushed and synced) renamed over the target, so a
// crash leaves either the old or the new content. On failure returns false, fills *error and leaves the
// target untouched.
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view data, std::string* error = nullptr);

// Removes, in `dir`, the temporary files that interrupted WriteFileAtomic calls left behind
// ("<name>.tmp-<pid>-<n>" of a process no longer running, or older than ten minutes); nothing else is
// touched. The names removed.
std::vector<std::string> RemoveStaleTempFiles(const std::filesystem::path& dir);

// The whole file, or nullopt when it does not exist, is not a regular file or cannot be read. A FIFO or
// device in its place is refused without blocking.
std::optional<std::string> ReadFile(const std::filesystem::path& path);

// A single file name: not empty, no separators, no "..", not absolute, only letters, digits, space and
// "._-()".
bool IsPlainFileName(std::string_view name);

// A relative resource path such as "Prefabs/Crops/Wheat": '/'-separated non-empty segments, no "." or
// ".." segment, no backslash, the same characters as file names.
bool IsSafeResourcePath(std::string_view path);

}  // namespace engine
