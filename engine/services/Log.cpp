/*
 * Builds one entry per log call, hands it to each registered capture, then writes it to stderr and
 * the log file if its level reaches the minimum. The level methods all end in Write, which works
 * under one mutex. That mutex also guards the settings, the open file and the entries inside each
 * LogCapture, so a capture's readers take it too. It is not recursive: the helpers named "Locked"
 * expect it held and report trouble by return value or straight to stderr, since logging from
 * there would lock it again.
 */
#include "engine/services/Log.h"
#include "engine/math/AsciiText.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/services/Files.h"

namespace engine {

namespace {

struct LogState {
    std::mutex mutex;
    LogLevel minimum = LogLevel::Message;
    bool toStderr = true;
    // A POSIX descriptor; -1 means no file is open, and Write then skips the file.
    int file = -1;
    std::filesystem::path filePath;
    // Read from the system once at opening, then counted up by Write, which saves a system call
    // per entry.
    size_t fileBytes = 0;  // the size of the open file
    size_t maxFileBytes = Log::MAX_FILE_BYTES;
    // Not owned: a capture adds itself in its constructor and removes itself in its destructor.
    std::vector<LogCapture*> captures;
};

// Function-local so that code running during static initialisation can already log.
LogState& State() {
    static LogState state;
    return state;
}

// Only s is lower-cased, so tag must be given in lower case; "<B>" then matches "<b>".
bool StartsWithTag(std::string_view s, std::string_view tag) {
    if (s.size() < tag.size()) return false;
    for (size_t i = 0; i < tag.size(); ++i) {
        if (ToLowerAscii(s[i]) != tag[i]) return false;
    }
    return true;
}

// Length of the rich-text tag at the start of s, or 0 when s does not start with one.
size_t RichTagLength(std::string_view s) {
    static constexpr std::string_view PLAIN[] = {"<b>", "</b>", "<i>", "</i>", "</color>", "</size>"};
    for (std::string_view tag : PLAIN)
        if (StartsWithTag(s, tag)) return tag.size();
    static constexpr std::string_view VALUED[] = {"<color=", "<size="};
    for (std::string_view tag : VALUED) {
        if (!StartsWithTag(s, tag)) continue;
        // For "<color=red>" the search starts at 7 and finds the bracket at 10, so the value is
        // "red" and the tag is 11 long. "<color=>" has no value and stays in the text.
        size_t end = s.find('>', tag.size());
        // A value never spans lines or other tags; anything else is ordinary text.
        if (end == std::string_view::npos || end == tag.size()) return 0;
        std::string_view value = s.substr(tag.size(), end - tag.size());
        if (value.find_first_of("<\n\r") != std::string_view::npos) return 0;
        return end + 1;
    }
    return 0;
}

std::string Timestamp() {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    // Seconds and milliseconds come from the same clock reading, so they belong to the same
    // moment.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, int(ms));
    return buf;
}

// May be called with no file open. Resetting to -1 keeps a second call from closing a descriptor
// number that the system has since given to something else.
void CloseFileLocked(LogState& s) {
    if (s.file >= 0) ::close(s.file);
    s.file = -1;
    s.fileBytes = 0;
}

// Opens s.filePath, moving a full file to "<name>.1" first. Returns the reason when it cannot.
std::string OpenFileLocked(LogState& s) {
    std::string error;
    // The first pass may find a full file and move it aside; the second then opens a new one. Two
    // passes are the limit, so a path that keeps giving a full file ends in an error, not an
    // endless loop.
    for (int attempt = 0; attempt < 2; ++attempt) {
        s.file = OpenDataFile(s.filePath, DataFileMode::Append, &error);
        if (s.file < 0) return error;
        struct stat info {};
        s.fileBytes = ::fstat(s.file, &info) == 0 ? size_t(info.st_size) : 0;
        // A file exactly at the cap already counts as full. The cap is at least 1, so an empty
        // file passes.
        if (s.fileBytes < s.maxFileBytes) return {};
        CloseFileLocked(s);
        std::filesystem::path previous = s.filePath;
        previous += ".1";
        // rename replaces what is at "<name>.1" (a link included) without following it.
        if (::rename(s.filePath.c_str(), previous.c_str()) != 0) return "cannot move it to " + previous.string();
    }
    return "cannot start a new file";
}

// Called with the lock held: moves the full file aside and starts a new one; on failure the log goes on
// without a file.
void RotateLocked(LogState& s) {
    // Closed before the move because an open descriptor follows a renamed file: new entries would
    // go on into "<name>.1".
    CloseFileLocked(s);
    std::filesystem::path previous = s.filePath;
    previous += ".1";
    std::string error;
    if (::rename(s.filePath.c_str(), previous.c_str()) != 0)
        error = "cannot move it to " + previous.string();
    else
        error = OpenFileLocked(s);
    if (!error.empty()) {
        CloseFileLocked(s);
        // Written directly to stderr because the caller holds the mutex that Log::Error would
        // take. Neither the stderr switch nor a silencing capture holds this line back.
        std::string line = "[Error] Log: stopped writing the log file " + s.filePath.string() + ": " + error + '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
}

}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Message: return "Message";
        case LogLevel::Warning: return "Warning";
        case LogLevel::Error: return "Error";
        case LogLevel::Exception: return "Exception";
    }
    return "Message";
}

// Works in one pass: "<b>Hi</b> a < b" gives "Hi a < b", as a bracket that starts no known tag is
// kept. Text joined by a removal is not looked at again, so "<<b>b>" gives "<b>".
std::string Log::StripRichText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '<') {
            size_t n = RichTagLength(text.substr(i));
            if (n > 0) {
                i += n;
                continue;
            }
        }
        out.push_back(text[i++]);
    }
    return out;
}

void Log::Message(std::string_view text) { Write(LogLevel::Message, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Exception(const std::exception& e, std::string_view context) {
    std::string text;
    if (!context.empty()) {
        text.append(context);
        text.append(": ");
    }
    text.append(e.what());
    Write(LogLevel::Exception, text);
}

void Log::Write(LogLevel level, std::string_view text) {
    // Built before the lock is taken, so other threads don't wait while the tags are stripped.
    LogEntry entry{level, StripRichText(text), std::string(text)};
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    bool silenced = false;
    // Runs before the level check, so captures also get entries below the minimum. One silencing
    // capture is enough to mute stderr; the file is still written.
    for (LogCapture* capture : s.captures) {
        capture->Record(entry);
        silenced = silenced || capture->_silenceStderr;
    }
    // Compares enum values, so the order in which LogLevel declares its levels is their order of
    // severity.
    if (level < s.minimum) return;
    if (s.toStderr && !silenced) {
        std::string line = level == LogLevel::Message
                               ? entry.text + '\n'
                               : std::string("[") + LogLevelName(level) + "] " + entry.text + '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    if (s.file >= 0) {
        std::string line = Timestamp() + ' ' + LogLevelName(level) + ' ' + entry.text + '\n';
        // With a cap of 100 and 90 bytes in the file, a line of 10 still fits, while one of 20
        // rotates first. A line longer than the cap goes whole into an empty file, since rotating
        // again would gain nothing.
        if (s.fileBytes > 0 && s.fileBytes + line.size() > s.maxFileBytes) RotateLocked(s);
        // The descriptor is checked again because RotateLocked may have ended without a file.
        if (s.file >= 0 && WriteAll(s.file, line)) s.fileBytes += line.size();
    }
}

void Log::SetMinimumLevel(LogLevel level) {
    std::lock_guard lock(State().mutex);
    State().minimum = level;
}

LogLevel Log::MinimumLevel() {
    std::lock_guard lock(State().mutex);
    return State().minimum;
}

bool Log::OpenFile(const std::filesystem::path& path, size_t maxBytes) {
    LogState& s = State();
    std::string error;
    {
        std::lock_guard lock(s.mutex);
        CloseFileLocked(s);
        s.filePath = path;
        // With a cap of 0 even an empty file would count as full, and no opening could succeed.
        s.maxFileBytes = std::max<size_t>(maxBytes, 1);
        error = OpenFileLocked(s);
        if (error.empty()) return true;
        CloseFileLocked(s);
    }
    // Logged after the block above has released the mutex, because Error takes it again through
    // Write.
    Error("Log: cannot open the log file: " + error + "; going on without it");
    return false;
}

void Log::CloseFile() {
    std::lock_guard lock(State().mutex);
    CloseFileLocked(State());
}

void Log::SetStderr(bool enabled) {
    std::lock_guard lock(State().mutex);
    State().toStderr = enabled;
}

LogCapture::LogCapture(bool silenceStderr) : _silenceStderr(silenceStderr) {
    std::lock_guard lock(State().mutex);
    State().captures.push_back(this);
}

LogCapture::~LogCapture() {
    std::lock_guard lock(State().mutex);
    auto& captures = State().captures;
    // Removal is by address, so nested captures may end in any order.
    captures.erase(std::remove(captures.begin(), captures.end(), this), captures.end());
}

// Takes no lock: Write calls it with the mutex held, and locking again would deadlock.
void LogCapture::Record(const LogEntry& entry) { _entries.push_back(entry); }

// Returns a copy made under the lock, so the caller can walk it while other threads go on logging.
std::vector<LogEntry> LogCapture::Entries() const {
    std::lock_guard lock(State().mutex);
    return _entries;
}

// For the raw text "<b>Saved</b> 3", both "Saved 3" and "<b>Saved" are found. An empty substring
// matches any entry of the level.
bool LogCapture::Contains(LogLevel level, std::string_view substring) const {
    std::lock_guard lock(State().mutex);
    return std::any_of(_entries.begin(), _entries.end(), [&](const LogEntry& e) {
        return e.level == level &&
               (e.text.find(substring) != std::string::npos || e.raw.find(substring) != std::string::npos);
    });
}

bool LogCapture::Contains(std::string_view substring) const {
    std::lock_guard lock(State().mutex);
    return std::any_of(_entries.begin(), _entries.end(), [&](const LogEntry& e) {
        return e.text.find(substring) != std::string::npos || e.raw.find(substring) != std::string::npos;
    });
}

size_t LogCapture::Count(LogLevel level) const {
    std::lock_guard lock(State().mutex);
    return size_t(std::count_if(_entries.begin(), _entries.end(), [&](const LogEntry& e) { return e.level == level; }));
}

size_t LogCapture::Count() const {
    std::lock_guard lock(State().mutex);
    return _entries.size();
}

void LogCapture::Clear() {
    std::lock_guard lock(State().mutex);
    _entries.clear();
}

}  // namespace engine
