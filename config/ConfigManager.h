#pragma once
// The scene's remote-configuration manager. When the scene starts it downloads the configuration
// document (https only, with a cache-buster and a time-out) or falls back on its enciphered cache, parses
// it and then reports itself loaded; the game manager's start-up waits for that, chooses the player's
// A/B panel and applies the "global" set and that panel. It is the framework's GameConfiguration while it
// is awake.
//
// Sources by concern: ConfigManager.cpp (life, download, cipher and cache), ConfigParse.cpp (the
// document), ConfigPanels.cpp (panel choice, application and dump).

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/ConfigItem.h"
#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "framework/GameConfiguration.h"

namespace farm {

class ConfigManager : public engine::Component, public GameConfiguration {
public:
    ENGINE_COMPONENT(ConfigManager)

    // Seconds the download may take, by the HTTP client and by the manager's own check of the clock.
    static constexpr float DEFAULT_DOWNLOAD_TIMEOUT = 8;
    // The cache-buster is drawn from 0 to this number, both included.
    static constexpr int MAX_CACHE_BUSTER = 99'998;
    // The most a downloaded document may hold (a configuration is a few kilobytes); a longer answer is
    // refused and the cache kept.
    static constexpr size_t MAX_CONFIG_BYTES = size_t{1} << 20;

    ConfigManager() = default;
    ConfigManager(const ConfigManager& other);
    ~ConfigManager() override;

    static ConfigManager* Instance() { return _instance; }

    // False until the start-up load has ended, then true for the rest of the scene.
    bool IsLoaded() const override { return _isLoaded; }

    // ---- the document (ConfigParse.cpp) ----

    // Replaces the configuration by the document's; line errors are logged and skipped. Throws when a
    // version tag (or the application's version) does not read as numbers, and, with
    // `refuseMostlyErrors` (downloads and the cache), when the text is not text or more than half of its
    // lines are errors; the configuration and the aliases in effect before then stay as they were.
    void ParseConfig(const std::string& config, bool refuseMostlyErrors = false);
    // "1.2.3" -> 1.0203: pieces split at "." and ",", each capped at 99. Throws for a piece that is no
    // whole number.
    static double ParseVersion(const std::string& v);
    // The text without its block and line comments; string and verbatim-string literals are kept whole.
    static std::string RemoveComments(const std::string& text);

    // ---- panels (ConfigPanels.cpp) ----

    // The panel to store: the previous one while the configuration has it (or has no panels), else the
    // first panel when one was chosen before, else a draw by the panels' odds.
    std::string DecidePanel(const std::string& previousPanel) const override;
    // The "global" set, then the named panel's items (none for an unknown name); named scripts are
    // forgotten afterwards. Its scripts share one memory budget and finish within the download's time-out
    // counted from the download's start (at least MIN_SCRIPT_SECONDS from the application's), so that
    // start-up keeps its promise however long they would run.
    static constexpr double MIN_SCRIPT_SECONDS = 1.0;
    void ApplyPanel(const std::string& aBTestPanel) override;
    // Logs the "global" set and every panel, or only the save's panel, in one message.
    void DumpConfig(bool allPanels) const override;
    std::string DumpText(bool allPanels) const;

    // The configuration in effect, in document order.
    ConfigSet& GlobalSet() { return *_globalSet; }
    std::vector<ConfigPanel>& Panels() { return _panels; }
    const std::map<std::string, std::shared_ptr<ConfigSet>>& ConfigSets() const { return _configSets; }
    const ConfigPanel* GetPanel(const std::string& id) const;

    // ---- download and cache (ConfigManager.cpp) ----

    // The time-out of later downloads (tests shorten it); DEFAULT_DOWNLOAD_TIMEOUT unless changed.
    static void SetDownloadTimeout(float seconds) { _downloadTimeout = seconds; }
    static float DownloadTimeout() { return _downloadTimeout; }
    // The address requested for `uri`: "?" or "&", then "cb=" and the number.
    static std::string CacheBustedAddress(const std::string& uri, int number);
    // The cache's path (the data directory and the game manager's ConfigCacheFile, then "r"); empty when
    // the file name is not a plain name.
    static std::string CachePath();

    void Awake() override;
    void Start() override;

private:
    engine::Routine DownloadConfig(std::string uri);
    bool TryLoadingFromCache();
    void SaveToCache(const std::string& cfgText);
    // Writes the downloaded document to the cache once its panel has been applied.
    void CacheAppliedDocument();
    static std::string Decrypt(const std::string& data);

    static void ParseError(const std::string& msg, const std::string& line, int lineIdx);

    static ConfigManager* _instance;
    static float _downloadTimeout;

    bool _isLoaded = false;
    // When this game's download began (none before it).
    std::optional<std::chrono::steady_clock::time_point> _downloadStart;
    // The downloaded document, parsed and waiting to be applied before it becomes the cache.
    std::optional<std::string> _pendingCacheText;
    std::shared_ptr<ConfigSet> _globalSet = std::make_shared<ConfigSet>("global");
    std::vector<ConfigPanel> _panels;
    std::map<std::string, std::shared_ptr<ConfigSet>> _configSets;
};

}  // namespace farm
