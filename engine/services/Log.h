#pragma once
// The one log of the engine and the game: levelled entries written to stderr and an optional log file,
// with rich-text tags stripped, and recorded by LogCapture in tests. The log file is kept below a size
// cap: past it, the file becomes "<name>.1" (replacing the one before) and a new file is started.

#include <cstddef>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Message, Warning, Error, Exception };

const char* LogLevelName(LogLevel level);

class Log {
public:
    static void Message(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    // Logs "<context>: <what>" (or just what() without a context) at the Exception level.
    static void Exception(const std::exception& e, std::string_view context = {});
    static void Write(LogLevel level, std::string_view text);

    // Entries below the minimum are not written to stderr or the file (captures still record them).
    static void SetMinimumLevel(LogLevel level);
    static LogLevel MinimumLevel();

    // A log file is at most this large; with its one previous file the log takes at most twice this.
    static constexpr size_t MAX_FILE_BYTES = 4 * 1024 * 1024;

    // Appends to the file, which must be a regular file (see OpenDataFile: never a link, FIFO or device);
    // returns false (and logs to stderr) when it cannot be opened, and the game goes on without it. A file
    // already at the cap is moved to "<name>.1" first.
    static bool OpenFile(const std::filesystem::path& path, size_t maxBytes = MAX_FILE_BYTES);
    static void CloseFile();
    static void SetStderr(bool enabled);

    // Removes the game's rich-text markup (<color=..>, <b>, <i>, <size=..> and their closing tags).
    static std::string StripRichText(std::string_view text);
};

struct LogEntry {
    LogLevel level;
    std::string text;  // rich-text tags stripped
    std::string raw;   // as logged
};

// Records every log entry while alive (for tests). Captures may nest; each sees every entry.
class LogCapture {
public:
    explicit LogCapture(bool silenceStderr = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> Entries() const;
    // True when an entry of that level holds the substring (in its stripped or its raw text).
    bool Contains(LogLevel level, std::string_view substring) const;
    bool Contains(std::string_view substring) const;  // any level
    size_t Count(LogLevel level) const;
    size_t Count() const;
    void Clear();

private:
    friend class Log;
    void Record(const LogEntry& entry);

    bool _silenceStderr;
    std::vector<LogEntry> _entries;  // guarded by the log's mutex
};

}  // namespace engine
