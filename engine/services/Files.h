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
// close-on-exec), or -1 with *error filled. What it opens is always a regular file with one name: a
// symbolic link in the last place of the path is refused, never followed, and so are FIFOs, devices,
// folders and files with more than one hard link (the file is opened without blocking, checked with
// fstat, then made blocking again). Every writer of data-directory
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

// WriteFileAtomic that, when `backup` is given, first renames the file there now to `backup` (when it is a
// regular file with one name of at most `backupMaxBytes`), just before the new file takes its place: a
// crash leaves the new file, or the old one, or the old one as the backup alone. A backup that cannot be
// made leaves its reason in *error and the write still happens (true).
bool ReplaceFile(const std::filesystem::path& path, std::string_view data, const std::filesystem::path& backup,
                 size_t backupMaxBytes, std::string* error = nullptr);
namespace files_detail {
// ReplaceFile without waiting for the background writer (the writer's own call).
bool ReplaceFileNow(const std::filesystem::path& path, std::string_view data, const std::filesystem::path& backup,
                    size_t backupMaxBytes, std::string* error);
}  // namespace files_detail

// Removes, in `dir`, the temporary files that interrupted WriteFileAtomic calls left behind
// ("<name>.tmp-<pid>-<n>" of a process no longer running, or older than ten minutes); nothing else is
// touched. The names removed.
std::vector<std::string> RemoveStaleTempFiles(const std::filesystem::path& dir);

// The whole file, or nullopt when it does not exist, is not a regular file or cannot be read. A FIFO or
// device in its place is refused without blocking.
std::optional<std::string> ReadFile(const std::filesystem::path& path);

// The most any file the game reads from its data directory may hold (the save's cap).
constexpr size_t MAX_DATA_FILE_BYTES = size_t{16} << 20;

// A file of the data directory, opened as OpenDataFile opens them (no link followed, a regular file with
// one name) and read up to `maxBytes` on the open file, whatever size it reports. nullopt with *error
// when it is missing, refused, unreadable or holds more than `maxBytes`.
std::optional<std::string> ReadDataFile(const std::filesystem::path& path, size_t maxBytes,
                                        std::string* error = nullptr);

// The first free name for keeping a damaged file aside: "<file>.corrupt", then "<file>.corrupt.1",
// "<file>.corrupt.2"... (a name taken by anything, a dangling link included, is not free); nullopt when
// the first `maxCopies` are all taken.
std::optional<std::filesystem::path> FreeAsideName(const std::filesystem::path& path, int maxCopies = 100);

// Takes the lock of a data directory ("farm.lock" in it, opened as OpenDataFile opens files), held as
// long as the returned descriptor stays open (the process's life). -1 with *error when another process
// holds it or the file cannot be opened.
int LockDataDirectory(const std::filesystem::path& dir, std::string* error = nullptr);
inline constexpr const char* DATA_LOCK_FILE = "farm.lock";

// A single file name: not empty, no separators, no "..", not absolute, only letters, digits, space and
// "._-()".
bool IsPlainFileName(std::string_view name);

// A relative resource path such as "Prefabs/Crops/Wheat": '/'-separated non-empty segments, no "." or
// ".." segment, no backslash, the same characters as file names.
bool IsSafeResourcePath(std::string_view path);

}  // namespace engine
