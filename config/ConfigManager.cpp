// The configuration manager's life, its download step routine, and the enciphered cache.
//
// Sections: life; download; cache.
#include "config/ConfigManager.h"

#include <chrono>
#include <exception>
#include <memory>

#include "config/ConfigCipher.h"
#include "engine/services/Application.h"
#include "engine/services/Files.h"
#include "engine/services/Http.h"
#include "engine/services/Log.h"
#include "engine/services/Random.h"
#include "framework/GameManagerBase.h"

namespace farm {

ConfigManager* ConfigManager::_instance = nullptr;
// Shared by the HTTP request, the wait loop in DownloadConfig and the script time in ApplyPanel;
// being static, a changed value outlives the manager.
float ConfigManager::_downloadTimeout = ConfigManager::DEFAULT_DOWNLOAD_TIMEOUT;

// ---- life ----

ConfigManager::ConfigManager(const ConfigManager& other)
    : Component(other),
      GameConfiguration(),
      _globalSet(other._globalSet),
      _panels(other._panels),
      _configSets(other._configSets) {}

ConfigManager::~ConfigManager() {
    // Another manager may have woken since and taken the pointer; only the current holder may
    // clear it.
    if (_instance == this) _instance = nullptr;
    if (GameConfiguration::Current() == this) SetCurrent(nullptr);
}

// From here on the manager can be reached through Instance() and as the current configuration,
// though nothing is loaded yet; readers must wait for IsLoaded().
void ConfigManager::Awake() {
    _instance = this;
    KeepFromScripts();
    SetCurrent(this);
}

void ConfigManager::Start() {
    GameManagerBase* manager = GameManagerBase::Instance();
    std::string url = manager ? manager->ConfigUrl : std::string();
    // Only an https address is requested; any other counts as none.
    bool reachable =
        engine::Application::internetReachability() != engine::Application::NetworkReachability::NotReachable;
    // Without a usable address or a network the cache is tried at once, instead of waiting for the
    // time-out.
    if (!url.empty() && engine::Application::IsValidHttpsUrl(url) && reachable) {
        engine::Routines::Start(this, DownloadConfig(url));
        return;
    }
    if (!url.empty() && !engine::Application::IsValidHttpsUrl(url))
        engine::Log::Warning("CFG> The configuration address is not an https address; it is not requested");
    if (!TryLoadingFromCache()) engine::Log::Message("No configuration loaded");
    // Set even when nothing was loaded, because start-up waits for this flag and would otherwise
    // never go on. On the download path DownloadConfig sets it.
    _isLoaded = true;
}

// ---- download ----

std::string ConfigManager::CacheBustedAddress(const std::string& uri, int number) {
    // With number 7, "conf.txt" becomes "conf.txt?cb=7" and "conf.txt?v=2" becomes
    // "conf.txt?v=2&cb=7".
    return uri + (uri.find('?') != std::string::npos ? "&" : "?") + "cb=" + std::to_string(number);
}

// Takes the address by value: the coroutine outlives Start, whose local string a reference would
// leave dangling after the first wait.
engine::Routine ConfigManager::DownloadConfig(std::string uri) {
    struct Answer {
        bool done = false;
        engine::HttpResponse response;
    };
    // Shared with the callback, so an answer that arrives after the routine has gone still has
    // somewhere to be written.
    auto answer = std::make_shared<Answer>();
    engine::HttpRequest request;
    // The integer range leaves out its upper end, hence the + 1 to include MAX_CACHE_BUSTER.
    request.url = CacheBustedAddress(uri, engine::Random::Range(0, MAX_CACHE_BUSTER + 1));
    request.timeoutSeconds = _downloadTimeout;
    request.maxBodyBytes = MAX_CONFIG_BYTES;
    engine::HttpRequestHandle handle =
        engine::HttpClient::Instance().Send(std::move(request), [answer](const engine::HttpResponse& r) {
            answer->response = r;
            answer->done = true;
        });
    // A scene that goes while the request runs takes the request with it.
    struct AbortOnExit {
        // Declared after the handle and so destroyed before it; the reference is still valid when
        // the destructor runs.
        engine::HttpRequestHandle& handle;
        ~AbortOnExit() {
            if (!handle.IsDone()) handle.Abort();
        }
    } abortOnExit{handle};
    // The wall clock: the game clock may be paused, or stepped faster than real time in headless runs,
    // and the wait is about the server's real answer time.
    auto start = std::chrono::steady_clock::now();
    // Kept for ApplyPanel, which takes the time already spent off the scripts' share.
    _downloadStart = start;
    bool timedOut = false;
    // The answer is tested before the clock, so one that has arrived by the frame in which the
    // time runs out is still used.
    while (!answer->done) {
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > _downloadTimeout) {
            handle.Abort();
            timedOut = true;
            break;
        }
        co_await engine::WaitForEndOfFrame();
    }

    bool parsed = false;
    const engine::HttpResponse& r = answer->response;
    if (timedOut || !answer->done || !r.ok) {
        std::string reason = timedOut || r.timedOut ? "Timeout Abortion" : r.error.empty() ? "Error unknown" : r.error;
        engine::Log::Error("Error loading config : " + reason);
    } else {
        try {
            // Tests the configured address, not the requested one, which ends in the cache-buster.
            // The suffix is case-sensitive.
            std::string text = uri.ends_with(".bin") ? Decrypt(r.body) : r.body;
            ParseConfig(text, true);
            // Cached only once it has been applied: a document whose application never ends (a crash, a
            // kill) must not come back at every later start.
            _pendingCacheText = std::move(text);
            parsed = true;
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("Failed parsing web config : ") + e.what());
        }
    }
    // Reached by a failed request and by a refused document alike; a failed parse has left the
    // earlier configuration in place, so the cache can still be tried.
    if (!parsed && !TryLoadingFromCache())
        engine::Log::Warning("No configuration loaded: the game starts on its defaults");
    _isLoaded = true;
}

std::string ConfigManager::Decrypt(const std::string& data) { return ConfigCipher::Decrypt(data); }

// ---- cache ----

std::string ConfigManager::CachePath() {
    GameManagerBase* manager = GameManagerBase::Instance();
    std::string name = (manager ? manager->ConfigCacheFile : std::string("config.txt")) + "r";
    // A plain name keeps the cache inside the data directory; a path in the setting could lead out
    // of it.
    if (!engine::IsPlainFileName(name)) {
        engine::Log::Error("CFG> The configuration cache name is not a plain file name; no cache is used");
        return {};
    }
    const std::filesystem::path& dir = engine::Application::persistentDataPath();
    if (dir.empty()) return {};
    return (dir / name).string();
}

bool ConfigManager::TryLoadingFromCache() {
    std::string path = CachePath();
    std::error_code ec;
    // A missing cache is normal at a first start and is not logged. The status is that of the
    // entry itself, so a link whose target is gone counts as present and goes on to the read.
    if (path.empty() || !std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return false;
    try {
        engine::Log::Message("Loading config from cyphered cache");
        // The cipher text of a document within the download's cap, padded to whole blocks.
        std::string error;
        // Padding adds 1 to 16 bytes: a document of exactly 1,048,576 bytes is a whole number of
        // blocks and becomes 1,048,592.
        std::optional<std::string> data = engine::ReadDataFile(path, MAX_CONFIG_BYTES + 16, &error);
        if (!data) throw std::runtime_error("The configuration cache cannot be read: " + error);
        ParseConfig(Decrypt(*data), true);
        return true;
    } catch (const std::exception& e) {
        engine::Log::Exception(e, "CFG> Cache");
        return false;
    }
}

// Only a download fills the pending text, so a configuration that came from the cache is not
// written back. Emptying it before the save means that a second panel application writes nothing.
void ConfigManager::CacheAppliedDocument() {
    if (!_pendingCacheText) return;
    std::string text = std::move(*_pendingCacheText);
    _pendingCacheText.reset();
    SaveToCache(text);
}

// Takes plain text, so a document downloaded unenciphered is enciphered here as well. A failure is
// only logged: the configuration already applied stays in effect.
void ConfigManager::SaveToCache(const std::string& cfgText) {
    try {
        std::string path = CachePath();
        if (path.empty()) return;
        std::string error;
        if (!engine::WriteFileAtomic(path, ConfigCipher::Encrypt(cfgText), &error))
            throw std::runtime_error("The configuration cache cannot be written: " + error);
    } catch (const std::exception& e) {
        engine::Log::Exception(e, "CFG> Cache");
    }
}

}  // namespace farm
