// The settings popup.
//
// Contents:
//   start      the switches' handlers, the consent entry, the sign-in buttons' texts
//   opening    looks, the stick, the version line, the id
//   switches   sound, music, haptics, pets and their looks
//   links      privacy, terms, consent settings
//   sign-in    the buttons shown, their handlers, the id and its copy

#include "ui/PopUpSettings.h"

#include "characters/PlayerController.h"
#include "engine/core/Transform.h"
#include "engine/reflect/Builder.h"
#include "engine/render/Texture.h"
#include "engine/services/Application.h"
#include "engine/services/Log.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UITweens.h"
#include "farm/GameController.h"
#include "framework/ExtensionMethods.h"
#include "framework/LocalizationExtentions.h"
#include "ui/CustomButton.h"
#include "ui/UIUtility.h"

namespace farm {

using namespace engine;

// Copies the component's registered references, colours and sprites by hand. _copiedFade is left
// out on purpose, so a copy starts without a handle on the fade its source may be running. A field
// added to the class has to be added to this list as well, or copies silently start with its
// default.
PopUpSettings::PopUpSettings(const PopUpSettings& other)
    : PopUp(other),
      SoundButton(other.SoundButton),
      MusicButton(other.MusicButton),
      HapticsButton(other.HapticsButton),
      PetsButton(other.PetsButton),
      ActiveColor(other.ActiveColor),
      UnactiveColor(other.UnactiveColor),
      ActiveSprite(other.ActiveSprite),
      UnactiveSprite(other.UnactiveSprite),
      PrivacySettingsRoot(other.PrivacySettingsRoot),
      GDPRHotzone(other.GDPRHotzone),
      PassiveBonusText(other.PassiveBonusText),
      IDText(other.IDText),
      CopiedToClipBoardText(other.CopiedToClipBoardText),
      VersionInfo(other.VersionInfo),
      AppleLoginButton(other.AppleLoginButton),
      FacebookLoginButton(other.FacebookLoginButton),
      GoogleLoginButton(other.GoogleLoginButton),
      LogOutButton(other.LogOutButton),
      CloseButton(other.CloseButton),
      PrivacyButton(other.PrivacyButton),
      TermsButton(other.TermsButton),
      GDPRButton(other.GDPRButton),
      CopyIDButton(other.CopyIDButton) {}

namespace {
GameController* Controller() { return GameController::Instance(); }
FarmSave* Farm() { return GameController::GameSave(); }
// The switches live at two levels of the save. This outer document holds sound, music and the A/B
// panel, while Farm() returns the game's own save with haptics, pets and the sign-in state. Either
// can be null, and callers check before use.
GenericGameSave<FarmSave>* Document() {
    GameController* gc = Controller();
    return gc ? gc->Save.get() : nullptr;
}
void Save() {
    if (GameController* gc = Controller()) gc->SaveGame();
}
// An unset reference is skipped, so a layout without one of the buttons still starts.
void Bind(const Ref<CustomButton>& button, std::function<void()> handler) {
    if (button) button->AddClickHandler(std::move(handler));
}
// The sign-in buttons are held as plain objects, because whole objects are shown and hidden; their
// CustomButton is looked up here for the click.
void BindObject(const Ref<GameObject>& go, std::function<void()> handler) {
    if (CustomButton* button = go ? go->GetComponent<CustomButton>() : nullptr)
        button->AddClickHandler(std::move(handler));
}
void Show(const Ref<GameObject>& go, bool shown) {
    if (go) go->SetActive(shown);
}
}  // namespace

// ---- Start ----

void PopUpSettings::Start() {
    // Handlers are added in Start, which runs once, and not in OnEnable, which runs at each
    // opening. Added twice, a switch would flip and flip back on a single click.
    Bind(SoundButton, [this] { OnSoundButtonClicked(); });
    Bind(HapticsButton, [this] { OnHapticsButtonClicked(); });
    Bind(MusicButton, [this] { OnMusicButtonClicked(); });
    Bind(PetsButton, [this] { OnPetsButtonClicked(); });
    Bind(CloseButton, [this] { OnCloseButtonClicked(); });
    Bind(PrivacyButton, [this] { GoToPrivacyPolicyURL(); });
    Bind(TermsButton, [this] { GoToSubscriptionTermsURL(); });
    Bind(GDPRButton, [this] { GoToGDPRSettings(); });
    Bind(CopyIDButton, [this] { CopyIDToClipBoard(); });
    BindObject(AppleLoginButton, [this] { OnAppleLoginButtonClicked(); });
    BindObject(FacebookLoginButton, [this] { OnFacebookLoginButtonClicked(); });
    BindObject(GoogleLoginButton, [this] { OnGoogleLoginButtonClicked(); });
    BindObject(LogOutButton, [this] { OnLogOutButtonClicked(); });
    // Without the consent hook the entry stays hidden, the same as where consent does not apply.
    Show(PrivacySettingsRoot, IsConsentRequired && IsConsentRequired());
    InitSignInButtonsTexts();
    // OnEnable does not repeat this call, so a sign-in change made later shows up only once
    // RefreshLoginButtons is called again.
    RefreshLoginButtons();
    RefreshVersionCode();
}

void PopUpSettings::InitSignInButtonsTexts() {
    auto set = [](const Ref<GameObject>& button, const char* name) {
        // The true argument includes inactive children, so a button that is currently hidden gets
        // its label too.
        if (Text* label = button ? button->GetComponentInChildren<Text>(true) : nullptr)
            LocalizationExtentions::SetLocText(label, "SignInWithX", {name});
    };
    set(AppleLoginButton, APPLE_NAME);
    set(FacebookLoginButton, FACEBOOK_NAME);
    set(GoogleLoginButton, GOOGLE_NAME);
}

// ---- Opening ----

void PopUpSettings::OnEnable() {
    PopUp::OnEnable();
    // The saved switches can change while the popup is closed, so the looks are read again at each
    // opening.
    RefreshButtonsColors();
    GameController* gc = Controller();
    if (PlayerController* farmer = gc ? gc->Player.get() : nullptr) farmer->ReleaseStick();
    RefreshVersionCode();
    // The popup can be closed while the "copied" label is still up. Both kills are needed:
    // _copiedFade holds the fade-in, while the delayed fade-out is not stored and is reached
    // through its target. Alpha then goes to 0 and the colour itself is kept.
    if (Text* copied = CopiedToClipBoardText.get()) {
        if (_copiedFade.IsActive()) _copiedFade.Kill();
        Tweens::Kill(copied);
        Color c = copied->color();
        copied->SetColor({c.r, c.g, c.b, 0});
    }
    FarmSave* save = Farm();
    // With no id in the save the text keeps what it had; it is not cleared.
    if (save && save->LoginUserID && !save->LoginUserID->empty() && IDText) IDText->SetText(*save->LoginUserID);
}

// ---- Switches ----

void PopUpSettings::OnSoundButtonClicked() {
    GenericGameSave<FarmSave>* doc = Document();
    if (!doc) return;
    // The flag is flipped before CheckSettingsValue runs, so the controller applies the new value
    // and not the old one.
    doc->SoundActive = !doc->SoundActive;
    Save();
    if (GameController* gc = Controller()) gc->CheckSettingsValue();
    RefreshButtonsColors();
}

void PopUpSettings::OnMusicButtonClicked() {
    GenericGameSave<FarmSave>* doc = Document();
    if (!doc) return;
    doc->MusicActive = !doc->MusicActive;
    Save();
    RefreshButtonsColors();
    if (GameController* gc = Controller()) gc->CheckSettingsValue();
}

void PopUpSettings::OnHapticsButtonClicked() {
    FarmSave* save = Farm();
    if (!save) return;
    // Haptics sit in the farm save, not in the outer document, and need no CheckSettingsValue call
    // here.
    save->HapticsActive = !save->HapticsActive;
    Save();
    RefreshButtonsColors();
}

void PopUpSettings::OnPetsButtonClicked() {
    GameController* gc = Controller();
    if (!gc) return;
    // Pets go through the controller's setter instead of a direct write. Unlike the other three
    // switches, this handler does not call Save itself.
    gc->SetSeePets(!gc->SeePets());
    RefreshButtonsColors();
}

void PopUpSettings::SetLook(CustomButton* button, bool on) {
    Image* image = button ? button->ButtonImage.get() : nullptr;
    if (!image) return;
    image->SetColor(on ? ActiveColor : UnactiveColor);
    // A missing sprite leaves the current one in place, so a button can show its state by colour
    // alone.
    if (const std::shared_ptr<Sprite>& sprite = on ? ActiveSprite : UnactiveSprite) image->SetSprite(sprite);
}

void PopUpSettings::RefreshButtonsColors() {
    GenericGameSave<FarmSave>* doc = Document();
    FarmSave* save = Farm();
    // Both save levels are needed; with either missing the buttons keep their present look.
    if (!doc || !save) return;
    SetLook(MusicButton.get(), doc->MusicActive);
    SetLook(SoundButton.get(), doc->SoundActive);
    SetLook(HapticsButton.get(), save->HapticsActive);
    // The pets switch is hidden first and brought back once at least one pet is unlocked. The
    // passive bonus text is its opposite: it shows while pets are switched off.
    if (PetsButton) PetsButton->gameObject()->SetActive(false);
    if (!save->UnlockedPets.empty()) {
        if (PetsButton) PetsButton->gameObject()->SetActive(true);
        SetLook(PetsButton.get(), save->SeePets);
        if (PassiveBonusText) PassiveBonusText->gameObject()->SetActive(!save->SeePets);
    }
}

void PopUpSettings::RefreshVersionCode() {
    // Start and OnEnable both come through here, so opening the popup also writes the save.
    Save();
    GenericGameSave<FarmSave>* doc = Document();
    std::string panel = doc ? doc->ABTestPanel : std::string();
    GameController* gc = Controller();
    // The reported panel is added only when it differs from the saved one. With version 1.2, saved
    // panel A, reported panel B, variant 7 and state code x, the line reads "v1.2A.B-7-x"; with A
    // reported as well, it reads "v1.2A-7-x". A missing hook or document leaves its part empty but
    // keeps the dashes.
    if (std::optional<std::string> reported = gc ? gc->ReportedABTestPanel() : std::nullopt;
        reported && *reported != panel)
        panel += "." + *reported;
    std::string variant = RemoteConfigVariantId ? RemoteConfigVariantId() : std::string();
    std::string rv = doc ? doc->RVStateCode() : std::string();
    if (VersionInfo) VersionInfo->SetText("v" + Application::version() + panel + "-" + variant + "-" + rv);
}

// ---- Closing and links ----

void PopUpSettings::OnCloseButtonClicked() {
    // The back button takes this path too, through CloseWithBackButton. It saves and deactivates
    // the object directly, without going through Close.
    Save();
    gameObject()->SetActive(false);
}

void PopUpSettings::GoToPrivacyPolicyURL() {
    if (GameController* gc = Controller()) Application::OpenURL(gc->PrivacyURL);
}

void PopUpSettings::GoToSubscriptionTermsURL() {
    if (GameController* gc = Controller()) Application::OpenURL(gc->SubscriptionTermsURL);
}

void PopUpSettings::GoToGDPRSettings() {
    if (GDPRHotzone) UIUtility::OnButtonClicked(GDPRHotzone.get(), false);
    // The consent screen is asked for before this popup closes; with no hook set, the popup just
    // closes.
    if (OpenConsentSettings) OpenConsentSettings();
    Close();
}

// ---- Sign-in ----

void PopUpSettings::RefreshLoginButtons() {
    FarmSave* save = Farm();
    if (!save) return;
    bool signedIn = save->IsPlayerLoggedIn;
    // One branch serves two cases. Signed in, the three login buttons are hidden; signed out with
    // no platform on record, all three are offered.
    if (signedIn || save->LoginPlatform == LoggingType::None) {
        for (const auto* b : {&AppleLoginButton, &FacebookLoginButton, &GoogleLoginButton}) Show(*b, !signedIn);
    } else if (!save->LoginUserID || save->LoginUserID->empty()) {
        // A platform without an id names no account to return to, so the choice stays open.
        for (const auto* b : {&AppleLoginButton, &FacebookLoginButton, &GoogleLoginButton}) Show(*b, true);
    } else {
        // Signed out with a known account, only its own platform is offered. For example, platform
        // Google with id 42 shows the Google button and hides Apple and Facebook.
        Show(AppleLoginButton, save->LoginPlatform == LoggingType::Apple);
        Show(FacebookLoginButton, save->LoginPlatform == LoggingType::Facebook);
        Show(GoogleLoginButton, save->LoginPlatform == LoggingType::Google);
    }
    Show(LogOutButton, signedIn);
}

void PopUpSettings::UpdateIDText(const std::string& id) {
    // Changes the text alone; the id in the save is left as it is.
    if (IDText) IDText->SetText(id);
}

namespace {
void NoSignIn(const char* what) { Log::Message(std::string("PopUpSettings> ") + what + ": sign-in is not available"); }
}  // namespace

void PopUpSettings::OnAppleLoginButtonClicked() {
    // The login handlers start the request and change no button themselves. RefreshLoginButtons
    // and UpdateIDText are there to show the result.
    if (SignIn)
        SignIn->LoginWithApple("");
    else
        NoSignIn(APPLE_NAME);
}

void PopUpSettings::OnFacebookLoginButtonClicked() {
    if (SignIn)
        SignIn->LoginWithFacebook();
    else
        NoSignIn(FACEBOOK_NAME);
}

void PopUpSettings::OnGoogleLoginButtonClicked() {
    if (SignIn)
        SignIn->LoginWithGoogle();
    else
        NoSignIn(GOOGLE_NAME);
}

void PopUpSettings::OnLogOutButtonClicked() {
    if (SignIn)
        SignIn->LogOut();
    else
        NoSignIn("Log out");
}

void PopUpSettings::CopyIDToClipBoard() {
    FarmSave* save = Farm();
    // Without an id the clipboard is left untouched and no confirmation appears.
    if (!save || !save->LoginUserID || save->LoginUserID->empty()) return;
    ExtensionMethods::CopyToClipboard(*save->LoginUserID);
    Text* copied = CopiedToClipBoardText.get();
    if (!copied) return;
    // A second press during the hold would otherwise be cut short by the fade-out still waiting
    // from the first, so both tweens are dropped before a new fade-in starts.
    if (_copiedFade.IsActive()) _copiedFade.Kill();
    Tweens::Kill(copied);
    Ref<Text> ref(copied);
    // The label fades in over 0.2 s, holds for 3 s and fades out over 0.2 s, about 3.4 s in all.
    // The callback holds a Ref and tests it, since the label may be gone by then. Linking to the
    // objects ties the tweens to their lifetime.
    _copiedFade = DOFade(copied, 1, 0.2f).SetLink(gameObject()).OnComplete([ref] {
        if (ref) DOFade(ref.get(), 0, 0.2f).SetDelay(3).SetLink(ref->gameObject());
    });
}

namespace {
// The strings are the names the fields are registered under, so renaming a member does not rename
// its entry. The static hooks and _copiedFade are runtime state and stay out.
const auto POPUP_SETTINGS = reflect::Class<PopUpSettings>("PopUpSettings")
                                .Base<PopUp>()
                                .Field("SoundButton", &PopUpSettings::SoundButton)
                                .Field("MusicButton", &PopUpSettings::MusicButton)
                                .Field("HapticsButton", &PopUpSettings::HapticsButton)
                                .Field("PetsButton", &PopUpSettings::PetsButton)
                                .Field("ActiveColor", &PopUpSettings::ActiveColor)
                                .Field("UnactiveColor", &PopUpSettings::UnactiveColor)
                                .Field("ActiveSprite", &PopUpSettings::ActiveSprite)
                                .Field("UnactiveSprite", &PopUpSettings::UnactiveSprite)
                                .Field("PrivacySettingsRoot", &PopUpSettings::PrivacySettingsRoot)
                                .Field("GDPRHotzone", &PopUpSettings::GDPRHotzone)
                                .Field("PassiveBonusText", &PopUpSettings::PassiveBonusText)
                                .Field("IDText", &PopUpSettings::IDText)
                                .Field("CopiedToClipBoardText", &PopUpSettings::CopiedToClipBoardText)
                                .Field("VersionInfo", &PopUpSettings::VersionInfo)
                                .Field("AppleLoginButton", &PopUpSettings::AppleLoginButton)
                                .Field("FacebookLoginButton", &PopUpSettings::FacebookLoginButton)
                                .Field("GoogleLoginButton", &PopUpSettings::GoogleLoginButton)
                                .Field("LogOutButton", &PopUpSettings::LogOutButton)
                                .Field("CloseButton", &PopUpSettings::CloseButton)
                                .Field("PrivacyButton", &PopUpSettings::PrivacyButton)
                                .Field("TermsButton", &PopUpSettings::TermsButton)
                                .Field("GDPRButton", &PopUpSettings::GDPRButton)
                                .Field("CopyIDButton", &PopUpSettings::CopyIDButton);
}  // namespace

}  // namespace farm
