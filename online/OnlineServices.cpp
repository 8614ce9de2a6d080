/*
 * Connects sign-in and cloud saving to the game scene and, in a window, asks the player which
 * account to use. Attaching adds the two managers to the controller's object, points the settings
 * popup at a static bridge and hands the cloud save manager its arbitration template. The bridge
 * looks up the current sign-in manager at each press, so it never holds a pointer to a destroyed
 * one. The account picker is built in code under the UI's popup root, and its result travels back
 * through the callback given to Pick.
 */
#include "online/OnlineServices.h"

#include "engine/core/GameObject.h"
#include "engine/services/Application.h"
#include "engine/services/MainThread.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "online/CloudSaveManager.h"
#include "online/PopupSaveArbitrage.h"
#include "online/SignInManager.h"
#include "ui/PopUpSettings.h"
#include "ui/UIController.h"

namespace farm {

using engine::Color;
using engine::GameObject;
using engine::Image;
using engine::RectTransform;
using engine::Text;
using platform::PickedAccount;

namespace {

// SaveSummary::Init fills only the tiles that exist, so a save with five worlds shows its first
// three.
constexpr int ARBITRATION_TILES = 3;

// With zero offset and zero size delta the rectangle is exactly the anchored fraction of its
// parent: {0.12, 0.3} to {0.88, 0.7} covers 76% of the width and 40% of the height.
RectTransform* Place(GameObject* object, engine::Vector2 min, engine::Vector2 max) {
    RectTransform* rect = RectTransform::Of(object->transform());
    rect->SetAnchors(min, max);
    rect->SetAnchoredPosition({0, 0});
    rect->SetSizeDelta({0, 0});
    return rect;
}

Text* Label(GameObject* parent, const std::string& text, int size, Color color) {
    GameObject* object = engine::CreateUIObject("Label", parent->transform());
    Place(object, {0, 0}, {1, 1});
    Text* label = object->AddComponent<Text>();
    label->SetText(text);
    label->SetFontSize(size);
    label->SetAlignment(engine::TextAnchor::MiddleCenter);
    label->SetColor(color);
    return label;
}

}  // namespace

namespace {
// The settings popup's sign-in buttons, answered by the sign-in manager of the scene.
class SettingsSignIn final : public PopUpSettings::ISignIn {
public:
    void LoginWithApple(const std::string&) override {
        if (SignInManager* s = SignInManager::Instance()) s->LoginWithApple();
    }
    void LoginWithFacebook() override {
        if (SignInManager* s = SignInManager::Instance()) s->LoginWithFacebook();
    }
    void LoginWithGoogle() override {
        if (SignInManager* s = SignInManager::Instance()) s->LoginWithGoogle();
    }
    void LogOut() override {
        if (SignInManager* s = SignInManager::Instance()) s->LogOut();
    }
};
}  // namespace

void ConnectSettingsSignIn() {
    // Static because the popup keeps only a raw pointer to it. Connecting again stores the same
    // address and replaces the callback.
    static SettingsSignIn settingsSignIn;
    PopUpSettings::SignIn = &settingsSignIn;
    // The popup's id line and buttons follow each sign-in and sign-out.
    SignInManager::RefreshUI = [] {
        // Everything is looked up anew on each call, since a sign-in can finish while there is no
        // UI or no settings popup.
        UIController* ui = UIController::Instance();
        GameObject* object = ui ? ui->PopUpSettings.get() : nullptr;
        PopUpSettings* settings = object ? object->GetComponent<PopUpSettings>() : nullptr;
        if (!settings) return;
        if (SignInManager* signIn = SignInManager::Instance()) settings->UpdateIDText(signIn->AccountIdText());
        settings->RefreshLoginButtons();
    };
}

void AttachOnlineServices(GameObject* controllerObject) {
    if (!controllerObject) return;
    // Both managers go on the same object because the sign-in manager looks there first for its
    // cloud save partner.
    controllerObject->AddComponent<SignInManager>();
    ConnectSettingsSignIn();
    CloudSaveManager* cloud = controllerObject->AddComponent<CloudSaveManager>();
    cloud->ArbitragePopup = engine::Ref<GameObject>(PopupSaveArbitrage::BuildTemplate(ARBITRATION_TILES));
    if (!engine::Application::isHeadless()) {
        // Static, so the address handed to the platform stays valid after this function returns.
        static WindowAccountPicker picker;
        platform::SetAccountPicker(&picker);
    }
}

// ---- Account picker ----

void AccountPickerPopup::Choose(int account) {
    // The answer is moved out before the object is destroyed, so it outlives the popup and a
    // second press finds nothing left to call.
    std::function<void(PickedAccount)> answer = std::move(Answer);
    Answer = nullptr;
    if (GameObject* object = gameObject()) GameObject::Destroy(object);
    if (!answer) return;
    PickedAccount picked;
    // An index outside the list, such as -1, leaves the default PickedAccount, which stands for a
    // cancelled choice.
    if (account >= 0 && account < static_cast<int>(ACCOUNTS.size())) {
        picked.outcome = PickedAccount::Outcome::SignedIn;
        picked.subject = ACCOUNTS[account].first;
        picked.displayName = ACCOUNTS[account].second;
    }
    answer(picked);
}

AccountPickerPopup* AccountPickerPopup::Show(const std::string& provider,
                                             std::function<void(PickedAccount)> answer) {
    // Without a popup root this returns null and never calls the answer, so the caller has to
    // deliver one itself.
    UIController* ui = UIController::Instance();
    GameObject* root = ui ? ui->PopUpRoot.get() : nullptr;
    if (!root) return nullptr;
    GameObject* shade = engine::CreateUIObject("AccountPicker", root->transform());
    Place(shade, {0, 0}, {1, 1});
    shade->AddComponent<Image>()->SetColor(Color(0, 0, 0, 0.55f));
    auto* popup = shade->AddComponent<AccountPickerPopup>();
    popup->Answer = std::move(answer);

    GameObject* window = engine::CreateUIObject("Window", shade->transform());
    Place(window, {0.12f, 0.3f}, {0.88f, 0.7f});
    window->AddComponent<Image>()->SetColor(Color(0.96f, 0.86f, 0.62f, 1));
    GameObject* title = engine::CreateUIObject("Title", window->transform());
    Place(title, {0, 0.82f}, {1, 0.98f});
    Label(title, "Sign in with " + provider, 48, Color(0.29f, 0.18f, 0.09f, 1));

    // Listeners hold a Ref instead of the raw pointer, so a click after the popup is gone does
    // nothing.
    engine::Ref<AccountPickerPopup> self(popup);
    const int rows = static_cast<int>(ACCOUNTS.size()) + 1;
    for (int i = 0; i < rows; ++i) {
        bool cancel = i == rows - 1;
        // Row 0 spans 0.8 down to 0.64 and row 3 spans 0.23 down to 0.07, with gaps of 0.03. A
        // fifth row would end at -0.12, below the window, so a longer account list needs smaller
        // steps.
        float top = 0.8f - i * 0.19f, bottom = top - 0.16f;
        GameObject* button = engine::CreateUIObject(cancel ? "Cancel" : ACCOUNTS[i].first, window->transform());
        Place(button, {0.12f, bottom}, {0.88f, top});
        button->AddComponent<Image>()->SetColor(cancel ? Color(0.75f, 0.35f, 0.25f, 1) : Color(0.42f, 0.7f, 0.25f, 1));
        Label(button, cancel ? std::string("Cancel") : ACCOUNTS[i].second, 40, Color::white());
        int choice = cancel ? -1 : i;
        button->AddComponent<engine::Button>()->onClick.AddListener([self, choice] {
            if (AccountPickerPopup* p = self.get()) p->Choose(choice);
        });
    }
    return popup;
}

void WindowAccountPicker::Pick(const std::string& provider, std::function<void(PickedAccount)> answer) {
    // Show receives a copy, which leaves this answer callable when it returns null. The
    // cancellation is posted to the main thread's dispatcher, not called from inside Pick.
    if (!AccountPickerPopup::Show(provider, answer))  // no UI to ask with: cancelled
        engine::MainThreadDispatcher::Post([answer] { answer(PickedAccount{}); });
}

}  // namespace farm
