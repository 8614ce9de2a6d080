/*
 * Runs the parts of a session that do not depend on the game's own save type: saving on pause, the
 * rating prompt, the loading screen, the interstitial placement filter and the default sound
 * switches. A rating goes from TryShowingRating through the UI popup to OnRatingAnswer, which
 * starts the store review routine or opens the store page. Save data is reached through the
 * virtual GetSave and SaveGame, so a null save has to be expected here. The static queries answer
 * from the instance that Awake publishes, and the placement filter takes effect once
 * CompileISRegex has run.
 */
#include "framework/GameManagerBase.h"

#include "engine/reflect/Builder.h"
#include "engine/services/Application.h"
#include "engine/services/Format.h"
#include "engine/services/Http.h"
#include "engine/services/Log.h"
#include "engine/time/Clock.h"
#include "framework/AdActivity.h"
#include "framework/GenericSaveBase.h"
#include "platform/PublisherSdk.h"
#include "platform/StoreReview.h"

// The UI root (IdleUI) holds the loading widgets and the message popups; the start-up works without one
// (headless tools), and the loading state stays readable through IsLoadingScreenShown.
#if __has_include("framework/IdleUI.h")
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "framework/IdleUI.h"
#define FARM_HAS_IDLE_UI 1
#endif
#if __has_include("framework/SoundManager.h")
#include "framework/SoundManager.h"
#define FARM_HAS_SOUND_MANAGER 1
#endif

namespace farm {

using engine::Log;

// Null until a manager wakes up, so IsGameInitialized and GDPRConsentGiven answer false before
// that.
GameManagerBase* GameManagerBase::_instance = nullptr;

// _startTime is the start of the running time that TryShowingRating measures; a resume moves it
// forward.
GameManagerBase::GameManagerBase() : _startTime(engine::Clock::UtcNow()) {}

GameManagerBase::GameManagerBase(const GameManagerBase& other) = default;

GameManagerBase::~GameManagerBase() {
    // Only the published manager clears the pointer. If another one has taken its place in the
    // meantime, destroying the old one must not unpublish the new one.
    if (_instance == this) _instance = nullptr;
}

void GameManagerBase::Awake() { SetInstance(this); }

void GameManagerBase::OnApplicationPause(bool pause) {
    // A pause before _isInitialized is set writes nothing. The resume branch below runs whether or
    // not the game is initialised, which is why TrackPanel checks for a null save itself.
    if (pause) {
        // Going to the background may be the last moment the game gets: keep what was played.
        if (_isInitialized) SaveGame();
        return;
    }
    // Coming back restarts the running time, but coming back from an ad does not. After 2 minutes
    // of play a 30 second ad leaves the count at 2.5 minutes, while switching to another
    // application and back sets it to 0.
    if (!AdActivity::IsInAd()) _startTime = engine::Clock::UtcNow();
    TrackPanel();
}

void GameManagerBase::TrackPanel() {
    GenericSaveBase* save = GetSave();
    // DEFAULT_PANEL means that no panel is assigned, and it must not overwrite a panel joined
    // earlier. The change stays in memory until the next SaveGame.
    if (save && save->ABTestPanel != GenericSaveBase::DEFAULT_PANEL && save->ABTestPanel != save->joinedABTestPanel)
        save->joinedABTestPanel = save->ABTestPanel;
}

bool GameManagerBase::TryShowingRating(bool force) {
    GenericSaveBase* save = GetSave();
    if (!save) return false;
    engine::DateTime now = engine::Clock::UtcNow();
    // Forcing skips the version, timing and network conditions, but not the need for a save,
    // because the prompt time is stored there.
    if (!force) {
        // OnRatingAnswer stores the version when the player accepts, so the same version does not
        // ask again and an update may. A refusal leaves the field alone, and then only the time
        // limits hold the prompt back.
        if (save->LastReviewedVersion && *save->LastReviewedVersion == engine::Application::version()) return false;
        // The limits are exclusive: with 15 minutes set, exactly 15.0 is still too early. A new
        // document takes the current time as InstallTime, so a first session waits the full span.
        if ((now - save->InstallTime).TotalMinutes() <= RatingInitialMinutes) return false;
        if ((now - _startTime).TotalMinutes() <= RatingMinRuningMinutes) return false;
        if ((now - save->LastReviewTime).TotalHours() <= RatingIntervalHours) return false;
        if (engine::Application::internetReachability() == engine::Application::NetworkReachability::NotReachable)
            return false;
    }
    // Stored before the popup opens, not when it is answered, so a prompt that is refused or left
    // unanswered also starts the RatingIntervalHours wait.
    save->LastReviewTime = now;
    OnPopUpRatingOpen();
    // The product name replaces {0}: a product called "Farm" gives "Do you like Farm?".
    ShowRatingMessage(engine::FormatComposite(STRING_LIKEMSG, {engine::Application::productName()},
                                              engine::CultureInfo::Invariant()));
    // Writes LastReviewTime out at once, so that closing the game while the popup is open does not
    // bring the prompt back early.
    if (_instance) _instance->SaveGame();
    return true;
}

void GameManagerBase::OnRatingAnswer(bool accept) {
    if (accept) {
        // The native review takes several frames and runs as a routine of this component; the
        // store page opens immediately.
        if (UseAndroidNativeReview)
            engine::Routines::Start(this, AndroidNativeReview());
        else
            engine::Application::OpenURL(AndroidPlayStoreURL);
        // The version is recorded without waiting for the review routine, so a review flow that
        // later reports an error still counts as accepted for this version.
        if (GenericSaveBase* save = GetSave()) save->LastReviewedVersion = engine::Application::version();
        SaveGame();
    }
    // Both answers are tracked and both end in OnPopUpRatingClose, the counterpart of the
    // OnPopUpRatingOpen call made before the popup was shown.
    platform::PublisherSdk().TrackDesignEvent(accept ? "Rating:Accepted" : "Rating:Declined", 0);
    OnPopUpRatingClose();
}

// Works in two stages, each polled once per frame: the request prepares the review info, then the
// launch shows the review with it. The stages cannot be swapped or overlapped, as the launch reads
// what the request produced.
engine::Routine GameManagerBase::AndroidNativeReview() {
    Log::Message("Try to Show Android Native Review");
    platform::IStoreReview& review = platform::StoreReview();
    // Shared because the request runs across frames; it is dereferenced only after the request is
    // done without an error.
    auto info = std::make_shared<platform::ReviewInfo>();
    std::shared_ptr<platform::ReviewOperation> request = review.RequestReviewFlow(info);
    Log::Message("Android Native Review : Request Flow Operation");
    while (!request->IsDone()) co_await engine::NextFrame();
    Log::Message(std::string("Android Native Review Request Flow Operation Error Code : ") +
                 platform::ReviewErrorCodeName(request->Error()));
    // Without review info there is nothing to launch, so the player is sent to the store page
    // instead. An error in the launch stage below is only logged.
    if (request->Error() != platform::ReviewErrorCode::NoError) {
        engine::Application::OpenURL(AndroidPlayStoreURL);
        co_return;
    }
    Log::Message("Android Native Review : Try to Launch Android Native Review");
    std::shared_ptr<platform::ReviewOperation> launch = review.LaunchReviewFlow(*info);
    while (!launch->IsDone()) co_await engine::NextFrame();
    Log::Message(std::string("Android Native Review Launch Flow Operation Error Code : ") +
                 platform::ReviewErrorCodeName(launch->Error()));
}

namespace {
// The pointer is taken by value so that the coroutine frame owns a share of the flag; a reference
// would dangle once SendAndForget returns.
engine::Routine WaitForAnswer(std::shared_ptr<bool> answered) {
    while (!*answered) co_await engine::NextFrame();
}
}  // namespace

void GameManagerBase::SendAndForget(const std::string& url) {
    // The flag lives on the heap because the callback and the routine both outlast this call, and
    // either may end first.
    auto answered = std::make_shared<bool>(false);
    engine::HttpRequest request;
    request.url = url;
    engine::HttpClient::Instance().Send(std::move(request),
                                        [answered](const engine::HttpResponse&) { *answered = true; });
    // The request lives with this component's routine, so it is released with the scene.
    engine::Routines::Start(this, WaitForAnswer(answered));
}

void GameManagerBase::CompileISRegex() {
    std::string error;
    // The compiled pattern does not follow ISRegexPattern, so a change to the field takes effect
    // only when this runs again.
    _ISRegex = engine::Regex::TryCreate(ISRegexPattern, engine::RegexOptions::None, &error);
    if (!_ISRegex)
        Log::Error("Interstitial placement pattern \"" + ISRegexPattern + "\" does not compile (" + error +
                   "); every placement is allowed");
}

bool GameManagerBase::ShouldISBeDisplayed(const std::string& placement) const {
    // An empty _ISRegex means no filter, which covers both a pattern that failed and one not
    // compiled yet.
    return !_ISRegex || _ISRegex->IsMatch(placement);
}

void GameManagerBase::ShowLoadingScreen() {
    _loadingScreenShown = true;
#ifdef FARM_HAS_IDLE_UI
    if (IdleUI* ui = IdleUI::Instance()) {
        if (ui->LoadingBGImage) {
            ui->LoadingBGImage->SetColor(LoadingBGColor);
            ui->LoadingBGImage->gameObject()->SetActive(true);
        }
        // Without a splash image of its own, the manager leaves the sprite already set on the
        // widget in place.
        if (LoadingSplashImage && ui->LoadingSplashImage) ui->LoadingSplashImage->SetSprite(LoadingSplashImage);
        if (ui->LoadingText) ui->LoadingText->gameObject()->SetActive(true);
    }
#endif
}

void GameManagerBase::HideLoadingScreen() {
    _loadingScreenShown = false;
#ifdef FARM_HAS_IDLE_UI
    // The loading text sits inside the background and goes with it.
    if (IdleUI* ui = IdleUI::Instance())
        if (ui->LoadingBGImage) ui->LoadingBGImage->gameObject()->SetActive(false);
#endif
}

void GameManagerBase::ShowRatingMessage(const std::string& description) {
#ifdef FARM_HAS_IDLE_UI
    if (IdleUI* ui = IdleUI::Instance()) {
        // The callback keeps a bare pointer to this manager, so the manager has to exist for as
        // long as the popup can be answered.
        ui->ShowRatingMessage("", description, STRING_YES, STRING_NO, nullptr,
                              [this](bool accept) { OnRatingAnswer(accept); });
        return;
    }
#endif
    Log::Warning("Rating prompt: no UI root to show \"" + description + "\"");
}

void GameManagerBase::InitializeUIRoot() {
#ifdef FARM_HAS_IDLE_UI
    if (IdleUI* ui = IdleUI::Instance()) ui->Initialize();
#endif
}

bool GameManagerBase::SoundActiveByDefault() {
#ifdef FARM_HAS_SOUND_MANAGER
    // The scene's sound manager decides when there is one; a build without that header goes
    // straight to the fallback.
    if (SoundManager* sound = SoundManager::Instance()) return sound->SoundActiveByDefault;
#endif
    return true;
}

bool GameManagerBase::MusicActiveByDefault() {
#ifdef FARM_HAS_SOUND_MANAGER
    if (SoundManager* sound = SoundManager::Instance()) return sound->MusicActiveByDefault;
#endif
    return true;
}

namespace {

// The settings as the scene and the remote configuration's patches set them. Addresses and file names
// are set on the scene only: configuration scripts do not reach them.
const auto GAME_MANAGER_BASE =
    engine::reflect::Class<GameManagerBase>("GameManagerBase")
        .Base<engine::Component>()
        .Scriptable()
        .Field("ConfigUrl", &GameManagerBase::ConfigUrl)
        .Scriptable(false)
        .Field("ConfigUrlDevBuilds", &GameManagerBase::ConfigUrlDevBuilds)
        .Scriptable(false)
        .Field("ConfigCacheFile", &GameManagerBase::ConfigCacheFile)
        .Scriptable(false)
        .Field("SaveFile", &GameManagerBase::SaveFile)
        .Scriptable(false)
        .Field("AndroidPlayStoreURL", &GameManagerBase::AndroidPlayStoreURL)
        .Scriptable(false)
        .Field("TestConfig", &GameManagerBase::TestConfig)
        .Scriptable(false)
        .Field("IOSGameId", &GameManagerBase::IOSGameId)
        .Scriptable(false)
        .Field("NotificationAskLevel", &GameManagerBase::NotificationAskLevel)
        .Field("NotificationAskIntervalHours", &GameManagerBase::NotificationAskIntervalHours)
        .Field("NotificationAskMessage", &GameManagerBase::NotificationAskMessage)
        .Field("RatingInitialMinutes", &GameManagerBase::RatingInitialMinutes)
        .Field("RatingMinRuningMinutes", &GameManagerBase::RatingMinRuningMinutes)
        .Field("RatingIntervalHours", &GameManagerBase::RatingIntervalHours)
        .Field("UseAndroidNativeReview", &GameManagerBase::UseAndroidNativeReview)
        .Field("AndroidNotifsColor", &GameManagerBase::AndroidNotifsColor)
        .Field("UseRemoteNotifs", &GameManagerBase::UseRemoteNotifs)
        .Field("ApplyConfigInKestrun", &GameManagerBase::ApplyConfigInKestrun)
        .Field("UseBanners", &GameManagerBase::UseBanners)
        .Field("ISRegexPattern", &GameManagerBase::ISRegexPattern)
        .Field("SecondsBetweenInterstitials", &GameManagerBase::SecondsBetweenInterstitials)
        .Field("SecondsBeforeFirstInterstitial", &GameManagerBase::SecondsBeforeFirstInterstitial)
        .Field("InterstitalTimingMultiplier", &GameManagerBase::InterstitalTimingMultiplier)
        .Field("LevelsBetweenInterstitials", &GameManagerBase::LevelsBetweenInterstitials)
        .Field("LoadingBGColor", &GameManagerBase::LoadingBGColor)
        .Field("AdditionalAdsTrackingHierarchy", &GameManagerBase::AdditionalAdsTrackingHierarchy)
        .StaticProperty("IsGameInitialized", &GameManagerBase::IsGameInitialized);

}  // namespace

}  // namespace farm
