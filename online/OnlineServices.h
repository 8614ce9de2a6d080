#pragma once
// The online services of the game scene: the sign-in and cloud save managers beside the farm controller,
// the arbitration popup's template, and in a window the account picker that stands for the providers'
// sign-in screens (headless runs answer with the scripted outcome of FARM_SIGN_IN).

#include <functional>
#include <string>
#include <vector>

#include "framework/PopUp.h"
#include "platform/CloudServices.h"

namespace engine {
class GameObject;
}

namespace farm {

// Adds SignInManager and CloudSaveManager to the controller's object, and connects the settings popup's
// sign-in buttons to the sign-in manager.
void AttachOnlineServices(engine::GameObject* controllerObject);
void ConnectSettingsSignIn();

// The picker's popup: one button per stand-in account and a cancel button; the back key cancels.
class AccountPickerPopup : public PopUp {
public:
    ENGINE_COMPONENT(AccountPickerPopup)
    static inline const std::vector<std::pair<std::string, std::string>> ACCOUNTS = {
        {"farmer1", "Farmer One"}, {"farmer2", "Farmer Two"}, {"farmer3", "Farmer Three"}};

    std::function<void(platform::PickedAccount)> Answer;
    void Choose(int account);  // -1 cancels
    void CloseWithBackButton() override { Choose(-1); }

    static AccountPickerPopup* Show(const std::string& provider, std::function<void(platform::PickedAccount)> answer);
};

class WindowAccountPicker : public platform::IAccountPicker {
public:
    void Pick(const std::string& provider, std::function<void(platform::PickedAccount)> answer) override;
};

}  // namespace farm
