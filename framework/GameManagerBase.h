#pragma once
// The game's central scene component: the framework settings other subsystems read (save and cache file
// names, interstitial pacing, rating prompt timing, loading-screen look), the session's run-time flags,
// the rating prompt, pause handling and A/B panel bookkeeping, and the save operations a game fills in
// (GameManager<T>).

#include <memory>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/routine/Routine.h"
#include "engine/services/Regex.h"
#include "engine/time/DateTime.h"

namespace engine {
class Sprite;
}

namespace farm {

class GenericSaveBase;
class GameSpecificSave;

class GameManagerBase : public engine::Component {
public:
    // Settings, with their scene defaults.
    int NotificationAskLevel = 4;
    float NotificationAskIntervalHours = 16;
    std::string NotificationAskMessage = "Do you want to be notified when you can unlock new levels?";
    float RatingInitialMinutes = 15;
    float RatingMinRuningMinutes = 3;
    float RatingIntervalHours = 24;
    bool UseAndroidNativeReview = true;
    std::string AndroidPlayStoreURL;
    engine::Color AndroidNotifsColor{0, 0, 0, 0};
    bool UseRemoteNotifs = false;
    std::string ConfigUrl;
    std::string ConfigUrlDevBuilds;
    std::string ConfigCacheFile = "config.txt";
    bool ApplyConfigInKestrun = false;
    std::string TestConfig;  // resource path of a configuration text; not read
    std::string IOSGameId = "1234";
    bool UseBanners = false;
    std::string ISRegexPattern = R"([\w]*)";
    float SecondsBetweenInterstitials = 60;
    float SecondsBeforeFirstInterstitial = 30;
    float InterstitalTimingMultiplier = 1;
    int LevelsBetweenInterstitials = 100;
    engine::Color LoadingBGColor{0, 1, 0, 1};
    std::shared_ptr<engine::Sprite> LoadingSplashImage;
    std::string SaveFile = "save.json";
    std::string AdditionalAdsTrackingHierarchy;

    static constexpr const char* STRING_YES = "Yes";
    static constexpr const char* STRING_NO = "No";
    static constexpr const char* STRING_LIKEMSG = "Do you like {0}?";

    GameManagerBase();
    ~GameManagerBase() override;
    GameManagerBase(const GameManagerBase& other);

    static GameManagerBase* Instance() { return _instance; }
    // The scene's game manager, which scripts cannot destroy.
    static void SetInstance(GameManagerBase* instance) {
        _instance = instance;
        if (instance) instance->KeepFromScripts();
    }
    static bool IsGameInitialized() { return _instance && _instance->_isInitialized; }
    static bool GDPRConsentGiven() { return _instance && _instance->_GDPRConsentGiven; }

    // The panel name reported to analytics; none here.
    virtual std::optional<std::string> ReportedABTestPanel() const { return std::nullopt; }
    void OnApplicationPause(bool pause) override;
    virtual void OnPopUpRatingClose() {}
    virtual void OnPopUpRatingOpen() {}
    virtual void OnPopUpNotifsClosed() {}
    virtual void OnPopUpNotifsOpen() {}
    virtual bool IsPrestigeReady() { return false; }
    virtual GenericSaveBase* GetSave() = 0;
    virtual std::unique_ptr<GameSpecificSave> CreateNewGameSave() = 0;
    virtual void LoadSave() = 0;
    // False (logged) when the file could not be written; the document in memory is kept.
    virtual bool SaveGame() = 0;
    void Awake() override;
    virtual bool IsPointerOverOtherObjects() { return false; }
    virtual void OnAdCompleted(const std::string& adUnitID) {}

    // The rating prompt; true when it was shown.
    bool TryShowingRating(bool force = false);
    // The accepted or declined answer of the rating prompt.
    void OnRatingAnswer(bool accept);
    bool TryAskPushNotifications(bool force = false) { return false; }
    // Whether an interstitial may show at this placement; valid once the game is initialised.
    bool ShouldISBeDisplayed(const std::string& placement) const;
    void TrackPanel();
    // The store's in-app review; started by an accepted rating.
    engine::Routine AndroidNativeReview();

    // The loading screen's state, as the player sees it.
    bool IsLoadingScreenShown() const { return _loadingScreenShown; }

protected:
    // Colours and shows the loading background and text (the UI root's widgets).
    void ShowLoadingScreen();
    void HideLoadingScreen();
    // The UI root's rating popup, answered through OnRatingAnswer.
    void ShowRatingMessage(const std::string& description);
    void InitializeUIRoot();
    // Sends a GET whose answer is ignored; only https addresses are sent.
    void SendAndForget(const std::string& url);
    // Compiles ISRegexPattern; a pattern that does not compile lets every placement through.
    void CompileISRegex();
    // The sound manager's defaults for a new save (on when the scene has none).
    static bool SoundActiveByDefault();
    static bool MusicActiveByDefault();

    bool _isInitialized = false;
    engine::DateTime _startTime;
    bool _GDPRConsentGiven = false;
    std::optional<engine::Regex> _ISRegex;
    bool _loadingScreenShown = false;

private:
    static GameManagerBase* _instance;
};

}  // namespace farm
