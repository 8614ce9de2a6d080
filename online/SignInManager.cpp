/*
 * Signs the player in and out through Apple, Facebook or Google and records the result in the game
 * save. At start it checks the cloud dependencies, compares the save's signed-in flag with the
 * session still held, and then lets the cloud save manager begin. Apple signs in to the cloud
 * directly, while Facebook and Google first yield a token that is exchanged as a credential; a
 * success on either path ends in OnUserLoggedIn. One flag admits a single attempt at a time.
 * Callbacks hold a Ref to the manager and drop answers that arrive after it is destroyed.
 */
#include "online/SignInManager.h"

#include <cstdlib>

#include "engine/console/Console.h"
#include "engine/core/GameObject.h"
#include "engine/services/Culture.h"
#include "engine/services/Log.h"
#include "farm/GameController.h"
#include "framework/IdleUI.h"
#include "online/CloudSaveManager.h"
#include "online/PopupSaveArbitrage.h"
#include "platform/SocialSdk.h"
#include "ui/UIController.h"

#ifndef FARM_GOOGLE_WEB_CLIENT_ID_DEFAULT
// A build can define its own value. The environment variable read in WebClientId takes precedence
// over it.
#define FARM_GOOGLE_WEB_CLIENT_ID_DEFAULT ""
#endif

namespace farm {

using engine::Log;
using platform::CloudAccount;
using platform::CloudResult;
using platform::CloudServices;

SignInManager* SignInManager::_instance = nullptr;

namespace {

// Prefers the manager on the same object and falls back to the global instance, so sign-in also
// works when the two components live apart.
CloudSaveManager* CloudSave(engine::Component* beside) {
    engine::GameObject* object = beside->gameObject();
    CloudSaveManager* manager = object ? object->GetComponent<CloudSaveManager>() : nullptr;
    return manager ? manager : CloudSaveManager::Instance();
}

// Personal ids reach the log in full only in --console runs.
std::string Shown(const std::string& personal) {
    if (engine::Console::IsEnabled()) return personal;
    // Keeps two characters as a hint, so "farmer1" is logged as "fa***". Values of two characters
    // or fewer are hidden completely, as the prefix would give them away whole.
    return personal.size() <= 2 ? std::string("***") : personal.substr(0, 2) + "***";
}

}  // namespace

SignInManager::~SignInManager() {
    // A newer manager may already have registered itself before this one is destroyed, and its
    // registration must survive.
    if (_instance == this) _instance = nullptr;
}

std::string SignInManager::WebClientId() {
    const char* value = std::getenv("FARM_GOOGLE_WEB_CLIENT_ID");
    // A variable that is set but empty counts as not set.
    return value && *value ? value : FARM_GOOGLE_WEB_CLIENT_ID_DEFAULT;
}

// Reads the flag in the save, not the cloud session. OnSessionChecked clears the flag at start
// when no session backs it. Without a loaded save the answer is false.
bool SignInManager::IsSignedIn() {
    FarmSave* save = GameController::GameSave();
    return save && save->IsPlayerLoggedIn;
}

void SignInManager::Awake() { _instance = this; }

void SignInManager::Start() {
    // Set before the dependency check, so the configuration is in place whenever the Google button
    // is pressed, whatever the check reports.
    platform::GoogleSignIn::SetConfiguration({true, WebClientId(), false});
    engine::Ref<SignInManager> self(this);
    platform::Cloud().CheckAndFixDependencies([self](platform::DependencyStatus status) {
        SignInManager* manager = self.get();
        if (!manager) return;
        manager->_status = status;
        // On failure neither the session check nor the cloud save manager runs, and the flag in
        // the save stays as it was.
        if (status != platform::DependencyStatus::Available) {
            Log::Error(std::string("Could not resolve all cloud dependencies: ") + platform::DependencyStatusName(status));
            return;
        }
        // Must come before OnCloudInitialized, so that the cloud save manager starts with a
        // signed-in flag that matches the real session.
        manager->OnSessionChecked();
        if (CloudSaveManager* cloud = CloudSave(manager)) cloud->OnCloudInitialized();
        Log::Message("Cloud services initialized");
    });
}

// ---- Providers ----

void SignInManager::LoginWithApple() {
    // A press during an open attempt is ignored, so two providers can't answer into the same save.
    if (_isLogging) return;
    _isLogging = true;
    UpdateIDText("Loading...");
    engine::Ref<SignInManager> self(this);
    platform::Cloud().SignInWithProvider(
        "apple.com", {{"language", engine::DeviceLanguageTag()}}, [self](CloudResult<CloudAccount> result) {
            SignInManager* manager = self.get();
            if (!manager) return;
            // Released before the outcome is examined, so a cancelled or failed attempt leaves the
            // buttons usable.
            manager->_isLogging = false;
            if (result.IsCanceled()) {
                Log::Error("SignInWithProviderAsync was canceled.");
                manager->OnUserLoginFailed();
            } else if (result.IsFaulted()) {
                Log::Error("SignInWithProviderAsync encountered an error: " + result.error);
                manager->OnUserLoginFailed();
            } else {
                manager->OnUserLoggedIn(result.value, LoggingType::Apple);
            }
        });
}

void SignInManager::LoginWithFacebook() {
    platform::ISocialSdk& social = platform::SocialSdk();
    // This provider also needs its SDK initialised. Until then a press does nothing and the id
    // line does not change to "Loading...".
    if (!social.IsInitialized() || _isLogging) return;
    _isLogging = true;
    UpdateIDText("Loading...");
    engine::Ref<SignInManager> self(this);
    social.LogInWithReadPermissions({"public_profile"}, [self] {
        SignInManager* manager = self.get();
        if (!manager) return;
        platform::ISocialSdk& sdk = platform::SocialSdk();
        // The callback carries no result, so success is read from the SDK's own state. On success
        // _isLogging stays set, because LoginWithCredential still has to finish and will clear it.
        if (sdk.IsLoggedIn()) {
            manager->LoginWithCredential(CloudServices::FacebookCredential(sdk.CurrentAccessTokenText()),
                                         LoggingType::Facebook);
        } else {
            manager->_isLogging = false;
            manager->OnUserLoginFailed();
        }
    });
}

void SignInManager::LoginWithGoogle() {
    if (_isLogging) return;
    _isLogging = true;
    UpdateIDText("Loading...");
    engine::Ref<SignInManager> self(this);
    platform::GoogleSignIn::SignIn([self](platform::GoogleSignInResult result) {
        SignInManager* manager = self.get();
        if (!manager) return;
        manager->_isLogging = false;
        if (result.status == platform::GoogleSignInResult::Status::Faulted) {
            // The list can be empty even on a fault, so its first entry is read only after this
            // test.
            if (!result.InnerErrors.empty())
                Log::Error("Got Error: " + result.InnerErrors[0].StatusCodeName + " " + result.InnerErrors[0].Message);
            else
                Log::Error("Got Unexpected Exception?!?" + result.error);
            manager->OnUserLoginFailed();
        } else if (result.status == platform::GoogleSignInResult::Status::Canceled) {
            Log::Error("Canceled");
            manager->OnUserLoginFailed();
        } else {
            // Getting the token is only the first of two asynchronous steps. The flag is raised
            // again to keep other presses out until the credential exchange has answered.
            manager->_isLogging = true;
            manager->LoginWithCredential(CloudServices::GoogleCredential(result.IdToken), LoggingType::Google);
        }
    });
}

// Second half of the Facebook and Google sign-ins. The caller must have set _isLogging, and the
// callback here releases it on each outcome.
void SignInManager::LoginWithCredential(const platform::AuthCredential& credential, LoggingType type) {
    engine::Ref<SignInManager> self(this);
    platform::Cloud().SignInWithCredential(credential, [self, type](CloudResult<CloudAccount> result) {
        SignInManager* manager = self.get();
        if (!manager) return;
        manager->_isLogging = false;
        if (result.IsCanceled()) {
            Log::Error("SignInWithCredentialAsync was canceled.");
            manager->OnUserLoginFailed();
        } else if (result.IsFaulted()) {
            Log::Error("SignInWithCredentialAsync encountered an error: " + result.error);
            manager->OnUserLoginFailed();
        } else {
            manager->OnUserLoggedIn(result.value, type);
        }
    });
}

// ---- Completing and leaving ----

void SignInManager::OnUserLoggedIn(const CloudAccount& user, LoggingType type) {
    GameController* controller = GameController::Instance();
    FarmSave* save = GameController::GameSave();
    if (!controller || !save) return;
    // A save that is not linked yet accepts any account, while a linked one accepts only the same
    // user id. With a save linked to id A, signing in as B shows the message, signs B out again
    // and leaves the save unchanged.
    if (save->LoginUserID && *save->LoginUserID != user.UserId) {
        if (IdleUI* ui = IdleUI::Instance())
            ui->ShowMessage("",
                            "Your local save is linked to another account. Please log in as:\n<color=blue>" +
                                save->LoginDisplayName.value_or("") + "</color>",
                            "Okay", "", UIController::Instance() ? UIController::Instance()->AnimalsSprite : nullptr);
        // The refused account is not kept signed in, so no session of it outlives this launch.
        platform::Cloud().SignOut();
        UpdateIDText("N/A");
        return;
    }
    Log::Message("User signed in successfully: " + Shown(user.DisplayName) + " (" + Shown(user.UserId) + ") using " +
                 LoggingTypeName(type));
    UpdateIDText(user.UserId);
    // The flag and the provider are stored and saved before the synchronisation starts, so it
    // works from a save that already says who is signed in.
    save->IsPlayerLoggedIn = true;
    save->LoginPlatform = type;
    controller->SaveGame();
    if (CloudSaveManager* cloud = CloudSave(this)) cloud->SynchFromCloud();
    // The refresh inside UpdateIDText ran before the flag was set, so the buttons need another one
    // now.
    RefreshLoginButtons();
}

// Only the displayed id is reset. The save is left alone, as a failed attempt has changed nothing
// in it.
void SignInManager::OnUserLoginFailed() { UpdateIDText("N/A"); }

void SignInManager::OnSessionChecked() {
    // The services keep the session across a restart of the scene and, on this device, across launches.
    FarmSave* save = GameController::GameSave();
    // A save that says signed out has nothing to compare, so the id line is not touched.
    if (!save || !save->IsPlayerLoggedIn) return;
    if (std::optional<CloudAccount> user = platform::Cloud().CurrentUser()) {
        // The save already agrees with the session, so only the shown id has to be restored.
        UpdateIDText(user->UserId);
        return;
    }
    // No session to go on with: the save says signed out, so the popup offers the sign-in again.
    Log::Message("The sign-in of the last launch is not kept; signed out");
    // Written to disk as well, so the next launch does not start from the outdated flag.
    save->IsPlayerLoggedIn = false;
    if (GameController* controller = GameController::Instance()) controller->SaveGame();
    RefreshLoginButtons();
}

void SignInManager::LogOut() {
    platform::Cloud().SignOut();
    // Only the flag is cleared. LoginUserID is not touched here, so the save stays linked and
    // OnUserLoggedIn still refuses a different account.
    if (FarmSave* save = GameController::GameSave()) save->IsPlayerLoggedIn = false;
    if (GameController* controller = GameController::Instance()) controller->SaveGame();
    UpdateIDText("N/A");
    RefreshLoginButtons();
}

// The text is stored before the callback runs, because the callback asks the manager for the id
// line instead of receiving it. RefreshUI may be empty, in which case the text is just kept.
void SignInManager::UpdateIDText(std::string text) {
    _idText = std::move(text);
    if (RefreshUI) RefreshUI();
}

// Uses the same callback as UpdateIDText, so the id line is redrawn too, with its text unchanged.
void SignInManager::RefreshLoginButtons() {
    if (RefreshUI) RefreshUI();
}

}  // namespace farm
