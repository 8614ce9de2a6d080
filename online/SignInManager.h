#pragma once
// Signs the player in with an Apple, Facebook or Google account (one sign-in at a time) and out again.
// A sign-in marks the save as signed in, remembers the platform, writes the save and starts the cloud
// synchronisation; a save linked to another account refuses it with a message. The settings popup calls
// LoginWithApple, LoginWithFacebook, LoginWithGoogle and LogOut, and reads IsSignedIn and AccountIdText
// for its buttons and id line (RefreshUI tells it when they change).

#include <functional>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "farm/FarmSave.h"
#include "platform/CloudServices.h"

namespace farm {

class SignInManager : public engine::Component {
public:
    ENGINE_COMPONENT(SignInManager)
    using LoggingType = farm::LoggingType;

    SignInManager() = default;
    SignInManager(const SignInManager& other) : engine::Component(other) {}
    ~SignInManager() override;

    static SignInManager* Instance() { return _instance; }

    // The game's OAuth web client id for Google sign-in, a setting of the build.
    static std::string WebClientId();

    void Awake() override;
    void Start() override;

    void LoginWithApple();
    void LoginWithFacebook();
    void LoginWithGoogle();
    void LogOut();
    void LoginWithCredential(const platform::AuthCredential& credential, LoggingType platform);
    void OnUserLoggedIn(const platform::CloudAccount& user, LoggingType platform);
    void OnUserLoginFailed();

    // ---- For the settings popup ----
    bool IsLogging() const { return _isLogging; }
    // The save says signed in.
    static bool IsSignedIn();
    // The account id line: "N/A", "Loading..." or the signed-in account's id.
    const std::string& AccountIdText() const { return _idText; }
    std::optional<platform::DependencyStatus> DependencyStatus() const { return _status; }
    // Called when the id line or the buttons change (the settings popup's UpdateIDText and
    // RefreshLoginButtons).
    static inline std::function<void()> RefreshUI;

private:
    // After the services' check: the id line of the session that goes on, or the save signed out when
    // it says signed in and no session goes on.
    void OnSessionChecked();
    void UpdateIDText(std::string text);
    void RefreshLoginButtons();

    static SignInManager* _instance;
    std::optional<platform::DependencyStatus> _status;
    bool _isLogging = false;
    std::string _idText = "N/A";
};

}  // namespace farm
