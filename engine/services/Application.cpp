/*
 * Holds the process-wide settings and desktop services of the application: data folder, quit
 * request, web links, clipboard and network state. Simple flags are atomics; the data path,
 * clipboard text and replaceable callbacks live in one AppState behind a mutex. Callbacks are
 * copied under the lock and called after it is released. OpenURL validates a link, then prefers an
 * installed opener, then only logs when headless, and otherwise starts xdg-open. The data path is
 * worked out and its folder created on first use.
 */
#include "engine/services/Application.h"

#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/services/Log.h"

extern char** environ;

namespace engine {

namespace {

struct AppState {
    std::mutex mutex;
    std::filesystem::path dataPath;
    bool dataPathReady = false;
    std::function<bool(std::string_view)> urlOpener;
    std::string clipboard;
    std::function<std::string()> clipboardGet;
    std::function<void(const std::string&)> clipboardSet;
};

AppState& State() {
    static AppState state;
    return state;
}

std::atomic<bool> g_quit{false};
std::atomic<int> g_exitStatus{0};
std::atomic<bool> g_headless{false};
std::atomic<Application::NetworkReachability> g_reachability{
    Application::NetworkReachability::ReachableViaLocalAreaNetwork};

constexpr size_t MAX_URL_LENGTH = 2048;

// The account's home folder from the password database, when it names one.
std::optional<std::filesystem::path> AccountHome() {
    // The buffer starts at the system's hint, or 16384 bytes without one, and doubles on ERANGE:
    // 16384 reaches the stop of 1048576 after six doublings.
    long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? size_t(hint) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    int rc = 0;
    while ((rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    // A missing entry comes back with rc 0 and a null `found`, so both are tested. `pw_dir` points
    // into `buffer`, which is why the path is copied before returning.
    if (rc != 0 || !found || !found->pw_dir || !*found->pw_dir) return std::nullopt;
    std::filesystem::path home(found->pw_dir);
    if (!home.is_absolute()) return std::nullopt;
    return home;
}

bool IsUrlChar(char c) {
    // Only ASCII passes, so spaces, control characters and UTF-8 bytes must come percent-encoded.
    // The escapes themselves are not checked.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    static constexpr std::string_view ALLOWED = "-._~:/?#[]@!$&'()*+,;=%";
    return ALLOWED.find(c) != std::string_view::npos;
}

bool SpawnBrowser(std::string_view url) {
    // A writable, null-terminated copy: argv takes char*, and a view need not end in a null.
    std::string arg(url);
    char program[] = "xdg-open";
    char* argv[] = {program, arg.data(), nullptr};
    pid_t pid = 0;
    int rc = ::posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);
    if (rc != 0) {
        Log::Error("Application: cannot start xdg-open");
        return false;
    }
    // Reap the child so it does not linger as a zombie.
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    return true;
}

}  // namespace

int Application::targetFrameRate = -1;
bool Application::screenNeverSleeps = false;

// The "farm" folder goes directly under XDG_DATA_HOME, but below .local/share in a home folder.
// The password database is asked only when HOME is unset or empty.
std::optional<std::filesystem::path> Application::DefaultDataPath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Relative values are to be ignored, as the XDG base directory rules say.
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) return std::filesystem::path(xdg) / "farm";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".local" / "share" / "farm";
    if (auto account = AccountHome()) return *account / ".local" / "share" / "farm";
    return std::nullopt;
}

const std::filesystem::path& Application::persistentDataPath() {
    AppState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.dataPath.empty()) {
        if (auto path = DefaultDataPath()) {
            s.dataPath = *path;
        } else {
            // With no default found the path stays empty: the error is logged once, and later
            // calls search again.
            if (!s.dataPathReady)
                Log::Error("Application: no data directory: HOME is not set and the account has no home folder");
            s.dataPathReady = true;
            return s.dataPath;
        }
    }
    if (!s.dataPathReady) {
        std::error_code ec;
        std::filesystem::create_directories(s.dataPath, ec);
        // A failed creation is logged and the path returned all the same, so callers must handle
        // write errors.
        if (ec)
            Log::Error("Application: cannot create the data directory " + s.dataPath.string() + ": " + ec.message());
        s.dataPathReady = true;
    }
    return s.dataPath;
}

void Application::SetPersistentDataPath(std::filesystem::path path) {
    AppState& s = State();
    std::lock_guard lock(s.mutex);
    s.dataPath = std::move(path);
    s.dataPathReady = false;
}

std::string Application::version() { return FARM_VERSION; }
std::string Application::productName() { return FARM_PRODUCT_NAME; }
std::string Application::identifier() { return FARM_IDENTIFIER; }

void Application::Quit() { g_quit = true; }
void Application::QuitWithStatus(int status) {
    // Stored before the flag, so a thread that sees this quit request also sees its status.
    g_exitStatus = status;
    g_quit = true;
}
int Application::exitStatus() { return g_exitStatus; }
bool Application::IsQuitRequested() { return g_quit; }
void Application::ClearQuitRequest() {
    g_quit = false;
    g_exitStatus = 0;
}

bool Application::IsValidHttpsUrl(std::string_view url) {
    constexpr std::string_view SCHEME = "https://";
    if (url.size() <= SCHEME.size() || url.size() > MAX_URL_LENGTH) return false;
    for (size_t i = 0; i < SCHEME.size(); ++i) {
        char c = url[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != SCHEME[i]) return false;
    }
    for (char c : url)
        if (!IsUrlChar(c)) return false;
    std::string_view rest = url.substr(SCHEME.size());
    // The authority ends at the first of "/?#", or takes the whole rest when there is none. From
    // "host:443/a" it is "host:443", and the host below becomes "host"; ":443/a" leaves an empty
    // host and is refused.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // No credentials in links, and a host is required.
    if (authority.find('@') != std::string_view::npos) return false;
    std::string_view host = authority;
    if (!host.empty() && host.front() == '[') {
        // Inside brackets colons belong to the host, so it ends at ']': "[ab]:80" has `close` 3
        // and gives "ab".
        size_t close = host.find(']');
        if (close == std::string_view::npos) return false;
        host = host.substr(1, close - 1);
    } else if (size_t colon = host.rfind(':'); colon != std::string_view::npos) {
        host = host.substr(0, colon);
    }
    return !host.empty();
}

bool Application::OpenURL(std::string_view url) {
    if (!IsValidHttpsUrl(url)) {
        Log::Error("Application: refused to open a link that is not a valid https URL");
        return false;
    }
    std::function<bool(std::string_view)> opener;
    {
        std::lock_guard lock(State().mutex);
        // Copied so that the call happens without the lock: an opener that uses the clipboard or
        // SetUrlOpener would otherwise lock the same mutex again.
        opener = State().urlOpener;
    }
    if (opener) return opener(url);
    if (isHeadless()) {
        Log::Message("Application: headless, not opening " + std::string(url));
        return false;
    }
    return SpawnBrowser(url);
}

void Application::SetUrlOpener(std::function<bool(std::string_view)> opener) {
    std::lock_guard lock(State().mutex);
    State().urlOpener = std::move(opener);
}

bool Application::isHeadless() { return g_headless; }
void Application::SetHeadless(bool headless) { g_headless = headless; }

Application::NetworkReachability Application::internetReachability() { return g_reachability; }
void Application::SetInternetReachability(NetworkReachability reachability) { g_reachability = reachability; }

std::string Application::clipboard() {
    std::function<std::string()> get;
    {
        std::lock_guard lock(State().mutex);
        // Without a backend getter the text kept here serves as the clipboard, inside this process
        // only.
        if (!State().clipboardGet) return State().clipboard;
        get = State().clipboardGet;
    }
    return get();
}

void Application::SetClipboard(std::string text) {
    std::function<void(const std::string&)> set;
    {
        std::lock_guard lock(State().mutex);
        if (!State().clipboardSet) {
            State().clipboard = std::move(text);
            return;
        }
        set = State().clipboardSet;
    }
    set(text);
}

void Application::SetClipboardBackend(std::function<std::string()> get, std::function<void(const std::string&)> set) {
    std::lock_guard lock(State().mutex);
    State().clipboardGet = std::move(get);
    State().clipboardSet = std::move(set);
}

}  // namespace engine
