// The root of the game's user interface and the base of the HUD: the open popups, the back key, message
// popups, the screen-shape class, the loading-screen widgets the start-up drives, pooled floating texts
// and UI effects.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "framework/Pool.h"
#include "framework/PopUp.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace farm {

class InternetTime;

enum class DeviceType { iPhone = 0, iPhoneX = 1, iPad = 2 };

class IdleUI : public engine::Component {
public:
    ENGINE_COMPONENT(IdleUI)
    IdleUI() = default;
    IdleUI(const IdleUI& other);
    ~IdleUI() override;

    static IdleUI* Instance() { return _instance; }

    // The exit confirmation, a format whose {0} is the product name; the HUD sets it from "ExitMsg".
    static std::string STRING_EXITMSG;

    static constexpr float TABLET_RATIO = 1.3433334f;
    static constexpr float TALL_PHONE_RATIO = 2.0444443f;

    engine::Ref<engine::GameObject> PopUpRoot;
    // Where message popups are made; PopUpRoot when unset, so the back key reaches them.
    engine::Ref<engine::GameObject> PopUpInfoRoot;
    engine::Ref<engine::GameObject> PopUpInfoPrefab;
    engine::Ref<engine::GameObject> CustomRatingPopUp;
    engine::Ref<engine::Transform> ParentPoppingTexts;
    std::vector<PopUp*> OpenedPopUps;
    engine::Ref<engine::Transform> FXBack;
    engine::Ref<engine::Transform> FXFront;
    // The loading screen that the start-up shows and hides; the text sits inside the background.
    engine::Ref<engine::Image> LoadingBGImage;
    engine::Ref<engine::Image> LoadingSplashImage;
    engine::Ref<engine::Text> LoadingText;
    engine::Ref<InternetTime> internetTime;
    float IphoneXHeaderOffset = -90;
    engine::Ref<engine::GameObject> PoppingTextPrefab;
    int PoppingTextPoolAmountPrewarmed = 50;
    int PoppingCoinsPoolAmountPrewarmed = 50;

    DeviceType GetDeviceType() const { return _deviceType; }
    bool IsPopupOpened() const { return !OpenedPopUps.empty(); }
    void RegisterPopup(PopUp* popup);
    void UnRegisterPopup(PopUp* popup);
    // True while a popup is open, or when the pointer is over a UI element.
    static bool IsPointerOverUIObject();

    PopUpInfo* ShowMessage(const std::string& title, const std::string& description, const std::string& acceptButton,
                           const std::string& declineButton = {}, std::shared_ptr<engine::Sprite> image = nullptr,
                           PopUpInfo::PopupCompleteCallback callback = nullptr);
    // ShowMessage with the rating popup template when there is one.
    PopUpInfo* ShowRatingMessage(const std::string& title, const std::string& description,
                                 const std::string& acceptButton, const std::string& declineButton = {},
                                 std::shared_ptr<engine::Sprite> image = nullptr,
                                 PopUpInfo::PopupCompleteCallback callback = nullptr);
    // A demonstration entry for buttons: the answer shows a second message.
    void OnPopUpInfoButtonClicked(const std::string& titleText, const std::string& descriptionText,
                                  const std::string& acceptButton, const std::string& declineButton,
                                  std::shared_ptr<engine::Sprite> image, bool displayDeclineButton);

    // A floating text that grows, rises and fades, then goes back to its pool.
    void PopText(const std::string& text, const engine::Vector3& position, const engine::Color& color,
                 const engine::Color& bevelColor, bool worldPos = true);
    // A UI effect behind or in front of the interface, destroyed after `timeToAutodestruct` seconds of
    // game time when that is above 0.
    engine::GameObject* SpawnFX(const engine::GameObject* fx, const engine::Vector3& position, bool displayedInBack,
                                float timeToAutodestruct = -1);
    engine::GameObject* SpawnFX(const engine::GameObject* fx, const engine::RectTransform* rectTransform,
                                bool displayedInBack, float timeToAutodestruct = -1);

    void Initialize() { _initialized = true; }
    bool IsInitialized() const { return _initialized; }
    void OpenConsole() {}

    // Debug commands.
    void ToggleUI();
    void TogglePopping(bool on) { _PoppingObjectsShouldPop = on; }

    Pool<engine::GameObject*>* PoppingTextPool() const { return _poppingTextPool.get(); }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    virtual void CheckDevice();
    virtual void HandleBackButton();
    virtual void HandleAfterPopUps() {}

protected:
    DeviceType _deviceType = DeviceType::iPhone;
    bool _initialized = false;
    engine::CanvasScaler* _canvasScaler = nullptr;

private:
    static IdleUI* _instance;
    std::unique_ptr<Pool<engine::GameObject*>> _poppingTextPool;
    engine::Canvas* _canvas = nullptr;
    bool _PoppingObjectsShouldPop = true;
};

}  // namespace farm
