#pragma once
// The HUD's settings popup: switches for sound, music, haptics and pets (each stored in the save at once),
// the privacy policy and subscription terms links, the privacy-consent entry where it applies, sign-in and
// sign-out for the cloud save, the signed-in account id with a copy action, and a version line.

#include <functional>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/math/Color.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Text.h"
#include "framework/PopUp.h"

namespace engine {
class Sprite;
}

namespace farm {

class CustomButton;

class PopUpSettings : public PopUp {
public:
    ENGINE_COMPONENT(PopUpSettings)
    PopUpSettings() = default;
    PopUpSettings(const PopUpSettings& other);

    // What the popup asks of the sign-in manager. None: the sign-in buttons only log.
    class ISignIn {
    public:
        virtual ~ISignIn() = default;
        virtual void LoginWithApple(const std::string& nonce) = 0;
        virtual void LoginWithFacebook() = 0;
        virtual void LoginWithGoogle() = 0;
        virtual void LogOut() = 0;
    };
    static inline ISignIn* SignIn = nullptr;
    // The publisher's privacy module and remote configuration: whether consent applies in the player's
    // region, its settings screen, and the configuration's variant id.
    static inline std::function<bool()> IsConsentRequired;
    static inline std::function<void()> OpenConsentSettings;
    static inline std::function<std::string()> RemoteConfigVariantId;

    static constexpr const char* APPLE_NAME = "Apple";
    static constexpr const char* FACEBOOK_NAME = "Facebook";
    static constexpr const char* GOOGLE_NAME = "Google";

    engine::Ref<CustomButton> SoundButton, MusicButton, HapticsButton, PetsButton;
    engine::Color ActiveColor = engine::Color::white(), UnactiveColor = engine::Color::grey();
    std::shared_ptr<engine::Sprite> ActiveSprite, UnactiveSprite;
    engine::Ref<engine::GameObject> PrivacySettingsRoot;
    engine::Ref<engine::Transform> GDPRHotzone;
    engine::Ref<engine::Text> PassiveBonusText;
    engine::Ref<engine::Text> IDText;
    engine::Ref<engine::Text> CopiedToClipBoardText;
    engine::Ref<engine::Text> VersionInfo;
    engine::Ref<engine::GameObject> AppleLoginButton, FacebookLoginButton, GoogleLoginButton, LogOutButton;
    // The controls bound to the handlers below.
    engine::Ref<CustomButton> CloseButton, PrivacyButton, TermsButton, GDPRButton, CopyIDButton;

    void Start() override;
    void OnEnable() override;
    void CloseWithBackButton() override { OnCloseButtonClicked(); }

    void OnCloseButtonClicked();
    void GoToPrivacyPolicyURL();
    void GoToSubscriptionTermsURL();
    void GoToGDPRSettings();
    void OnAppleLoginButtonClicked();
    void OnFacebookLoginButtonClicked();
    void OnGoogleLoginButtonClicked();
    void OnLogOutButtonClicked();
    void CopyIDToClipBoard();
    void RefreshLoginButtons();
    void UpdateIDText(const std::string& id);

    void OnSoundButtonClicked();
    void OnMusicButtonClicked();
    void OnHapticsButtonClicked();
    void OnPetsButtonClicked();
    void RefreshButtonsColors();
    void RefreshVersionCode();

private:
    void InitSignInButtonsTexts();
    void SetLook(CustomButton* button, bool on);
    engine::Tween _copiedFade;
};

}  // namespace farm
