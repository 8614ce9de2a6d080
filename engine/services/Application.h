#pragma once
// The running application: data directory, version and names, quit requests, links opened in the
// browser, headless mode, screen settings, network reachability and the clipboard.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Application {
public:
    // The folder for saves, preferences and logs: the one set from --data-dir, else DefaultDataPath().
    // Created on first use. Empty (with a logged error) when there is none.
    static const std::filesystem::path& persistentDataPath();
    static void SetPersistentDataPath(std::filesystem::path path);
    // $XDG_DATA_HOME/farm (when absolute), else $HOME/.local/share/farm, else the account's home from the
    // password database plus .local/share/farm; nothing when the account has no home. Never a shared
    // folder such as /tmp.
    static std::optional<std::filesystem::path> DefaultDataPath();

    static std::string version();
    static std::string productName();
    static std::string identifier();

    static void Quit();
    // Quits through the normal quit path, the process then ending with `status` (a start-up the game
    // cannot go on from); the status of the last such request, 0 when none.
    static void QuitWithStatus(int status);
    static int exitStatus();
    static bool IsQuitRequested();
    static void ClearQuitRequest();

    // Opens an https link in the browser (xdg-open, started without a shell). Anything that is not a
    // well-formed https URL is refused with a logged error. Headless without an opener, the link is only
    // logged. Returns whether the link was handed on.
    static bool OpenURL(std::string_view url);
    static void SetUrlOpener(std::function<bool(std::string_view)> opener);  // empty: the browser
    static bool IsValidHttpsUrl(std::string_view url);

    static bool isHeadless();
    static void SetHeadless(bool headless);

    // -1 lets the frame loop use its own rate.
    static int targetFrameRate;
    static bool screenNeverSleeps;

    enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };
    static NetworkReachability internetReachability();
    static void SetInternetReachability(NetworkReachability reachability);

    // In-process unless the window layer installs a backend (the system clipboard).
    static std::string clipboard();
    static void SetClipboard(std::string text);
    static void SetClipboardBackend(std::function<std::string()> get, std::function<void(const std::string&)> set);
};

}  // namespace engine
