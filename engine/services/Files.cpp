#include "engine/services/Files.h"

#include "engine/services/BackgroundWriter.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>

namespace engine {

namespace {

bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

std::string Errno() { return std::strerror(errno); }

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-' || c == ' ' || c == '(' || c == ')';
}

constexpr size_t MAX_NAME_LENGTH = 255;

// Opens without blocking (a FIFO would otherwise wait for its other end), refuses anything but a regular
// file (and, for data files, a file with more than one link: another name of it may lie outside the
// folder), then makes the descriptor blocking again.
int OpenRegular(const std::filesystem::path& path, int flags, mode_t permissions, std::string* error,
                bool singleLink = false) {
    int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, permissions);
    if (fd < 0) {
        int code = errno;
        if (code == ELOOP) return Fail(error, path.string() + " is a symbolic link"), -1;
        if (code == ENXIO) return Fail(error, path.string() + " is not a regular file"), -1;
        return Fail(error, "cannot open " + path.string() + ": " + std::strerror(code)), -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Fail(error, path.string() + " is not a regular file"), -1;
    }
    if (singleLink && info.st_nlink > 1) {
        ::close(fd);
        return Fail(error, path.string() + " has other names (hard links)"), -1;
    }
    int status = ::fcntl(fd, F_GETFL);
    if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
        std::string why = Errno();
        ::close(fd);
        return Fail(error, "cannot open " + path.string() + ": " + why), -1;
    }
    return fd;
}

}  // namespace

int OpenDataFile(const std::filesystem::path& path, DataFileMode mode, std::string* error) {
    BackgroundWriter::WaitFor(path);
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW;
    if (mode == DataFileMode::Append) flags |= O_APPEND;
    if (mode == DataFileMode::CreateNew) flags |= O_EXCL;
    int fd = OpenRegular(path, flags, 0644, error, true);
    // Emptied only once it is known to be a regular file.
    if (fd >= 0 && mode == DataFileMode::Truncate && ::ftruncate(fd, 0) != 0) {
        std::string why = Errno();
        ::close(fd);
        return Fail(error, "cannot empty " + path.string() + ": " + why), -1;
    }
    return fd;
}

bool WriteAll(int fd, std::string_view data, std::string* error) {
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail(error, Errno());
        }
        p += n;
        left -= size_t(n);
    }
    return true;
}

bool AppendToDataFile(const std::filesystem::path& path, std::string_view data, std::string* error) {
    int fd = OpenDataFile(path, DataFileMode::Append, error);
    if (fd < 0) return false;
    std::string why;
    bool ok = WriteAll(fd, data, &why);
    if (::close(fd) != 0 && ok) {
        why = Errno();
        ok = false;
    }
    if (!ok) Fail(error, "cannot write " + path.string() + ": " + why);
    return ok;
}

bool WriteFileAtomic(const std::filesystem::path& path, std::string_view data, std::string* error) {
    return ReplaceFile(path, data, {}, 0, error);
}

bool ReplaceFile(const std::filesystem::path& path, std::string_view data, const std::filesystem::path& backup,
                 size_t backupMaxBytes, std::string* error) {
    BackgroundWriter::WaitFor(path);  // after what was handed over before, never under it
    if (!backup.empty()) BackgroundWriter::WaitFor(backup);
    return files_detail::ReplaceFileNow(path, data, backup, backupMaxBytes, error);
}

bool files_detail::ReplaceFileNow(const std::filesystem::path& path, std::string_view data,
                                  const std::filesystem::path& backup, size_t backupMaxBytes, std::string* error) {
    static std::atomic<unsigned> counter{0};
    if (path.filename().empty()) return Fail(error, "no file name in " + path.string());
    std::filesystem::path dir = path.parent_path();
    std::filesystem::path temp = path;
    temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);

    // The final path is never opened: the rename replaces whatever is there (a link is replaced, not
    // followed).
    std::string why;
    int fd = OpenDataFile(temp, DataFileMode::CreateNew, &why);
    if (fd < 0) return Fail(error, "cannot create " + temp.string() + ": " + why);
    if (!WriteAll(fd, data, &why)) {
        ::close(fd);
        ::unlink(temp.c_str());
        return Fail(error, "cannot write " + temp.string() + ": " + why);
    }
    if (::fsync(fd) != 0) {
        why = Errno();
        ::close(fd);
        ::unlink(temp.c_str());
        return Fail(error, "cannot sync " + temp.string() + ": " + why);
    }
    if (::close(fd) != 0) {
        why = Errno();
        ::unlink(temp.c_str());
        return Fail(error, "cannot close " + temp.string() + ": " + why);
    }
    // The previous file becomes the backup by a rename, never copied; only a whole document (a regular
    // file with one name, within the cap) is one to go back to.
    struct stat previous;
    if (!backup.empty() && ::lstat(path.c_str(), &previous) == 0 && S_ISREG(previous.st_mode) &&
        previous.st_nlink == 1 && static_cast<size_t>(previous.st_size) <= backupMaxBytes &&
        ::rename(path.c_str(), backup.c_str()) != 0 && error)
        *error = "cannot keep " + path.string() + " as " + backup.string() + ": " + Errno();
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        why = Errno();
        ::unlink(temp.c_str());
        return Fail(error, "cannot replace " + path.string() + ": " + why);
    }
    // Make the rename itself durable; a failure here does not undo the write.
    int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

namespace {

// A temporary file this old is left over whichever process made it.
constexpr std::chrono::minutes STALE_TEMP_AGE{10};

// The pid in "<name>.tmp-<pid>-<n>", the name WriteFileAtomic gives its temporary files; 0 for any other.
long TempFilePid(std::string_view name) {
    size_t mark = name.rfind(".tmp-");
    if (mark == std::string_view::npos || mark == 0) return 0;
    std::string_view rest = name.substr(mark + 5);
    size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == rest.size()) return 0;
    auto digits = [](std::string_view s) {
        for (char c : s)
            if (c < '0' || c > '9') return false;
        return s.size() <= 9;
    };
    if (!digits(rest.substr(0, dash)) || !digits(rest.substr(dash + 1))) return 0;
    return std::stol(std::string(rest.substr(0, dash)));
}

}  // namespace

std::vector<std::string> RemoveStaleTempFiles(const std::filesystem::path& dir) {
    std::vector<std::string> removed;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        long pid = TempFilePid(name);
        std::error_code typeError;
        if (pid <= 0 || !it->is_regular_file(typeError)) continue;
        // A process that still runs may be writing it, unless the file is far older than any write takes
        // (its process id was given again to a later process, this one perhaps).
        bool running = pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
        std::error_code timeError;
        auto written = std::filesystem::last_write_time(it->path(), timeError);
        bool old = !timeError && std::filesystem::file_time_type::clock::now() - written > STALE_TEMP_AGE;
        if (running && !old) continue;
        std::error_code removeError;
        if (std::filesystem::remove(it->path(), removeError)) removed.push_back(name);
    }
    return removed;
}

std::optional<std::string> ReadFile(const std::filesystem::path& path) {
    BackgroundWriter::WaitFor(path);
    int fd = OpenRegular(path, O_RDONLY, 0, nullptr);
    if (fd < 0) return std::nullopt;
    // Read straight into the text, sized from the file's length plus one byte to meet the end (a file
    // that grows meanwhile, or reports no length, is read on to its end all the same).
    struct stat info {};
    size_t guess = ::fstat(fd, &info) == 0 && info.st_size > 0 ? size_t(info.st_size) : 0;
    std::string text(guess + 1, '\0');
    size_t used = 0;
    while (true) {
        if (used == text.size()) text.resize(text.size() * 2);
        ssize_t n = ::read(fd, text.data() + used, text.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        used += size_t(n);
    }
    ::close(fd);
    text.resize(used);
    return text;
}

std::optional<std::string> ReadDataFile(const std::filesystem::path& path, size_t maxBytes, std::string* error) {
    BackgroundWriter::WaitFor(path);
    int fd = OpenRegular(path, O_RDONLY | O_NOFOLLOW, 0, error, true);
    if (fd < 0) return std::nullopt;
    // The size the file reports is not trusted (files of /proc report 0): the open file is read up to one
    // byte past the cap.
    std::string text;
    char buffer[65536];
    while (true) {
        size_t want = std::min(sizeof buffer, maxBytes + 1 - text.size());
        ssize_t n = ::read(fd, buffer, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            std::string why = Errno();
            ::close(fd);
            return Fail(error, "cannot read " + path.string() + ": " + why), std::nullopt;
        }
        if (n == 0) break;
        text.append(buffer, size_t(n));
        if (text.size() > maxBytes) {
            ::close(fd);
            return Fail(error,
                        path.string() + " is larger than the " + std::to_string(maxBytes) + " bytes it may hold"),
                   std::nullopt;
        }
    }
    ::close(fd);
    return text;
}

std::optional<std::filesystem::path> FreeAsideName(const std::filesystem::path& path, int maxCopies) {
    for (int n = 0; n < maxCopies; ++n) {
        std::filesystem::path aside = path;
        aside += n == 0 ? std::string(".corrupt") : ".corrupt." + std::to_string(n);
        std::error_code ec;
        if (!std::filesystem::exists(std::filesystem::symlink_status(aside, ec))) return aside;
    }
    return std::nullopt;
}

int LockDataDirectory(const std::filesystem::path& dir, std::string* error) {
    std::filesystem::path path = dir / DATA_LOCK_FILE;
    int fd = OpenDataFile(path, DataFileMode::Append, error);
    if (fd < 0) return -1;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        int code = errno;
        ::close(fd);
        if (code == EWOULDBLOCK)
            return Fail(error, "the data folder " + dir.string() + " is in use by another game"), -1;
        return Fail(error, "cannot lock " + path.string() + ": " + std::strerror(code)), -1;
    }
    // The holder's process id, for whoever finds the folder taken.
    if (::ftruncate(fd, 0) == 0) WriteAll(fd, std::to_string(::getpid()) + "\n");
    return fd;
}

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name.size() > MAX_NAME_LENGTH) return false;
    if (name.find("..") != std::string_view::npos || name == ".") return false;
    for (char c : name)
        if (!IsNameChar(c)) return false;
    return true;
}

bool IsSafeResourcePath(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    size_t start = 0;
    while (true) {
        size_t end = path.find('/', start);
        std::string_view segment =
            path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (segment.empty() || segment == "." || segment.size() > MAX_NAME_LENGTH) return false;
        if (segment.find("..") != std::string_view::npos) return false;
        for (char c : segment)
            if (!IsNameChar(c)) return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

}  // namespace engine
