// The base of every popup: open while its own object is active, registered with the UI root while
// enabled, drawn above its siblings once opened; and the message popup (a title, a text, accept and
// decline buttons, an optional picture and one answer callback) with its variant that has a default
// picture and click feedback.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "framework/GameButton.h"

namespace farm {

class PopUp : public engine::Component {
public:
    ENGINE_COMPONENT(PopUp)

    // Its own object's flag, whatever its parents.
    bool IsOpened() const { return gameObject() && gameObject()->activeSelf(); }
    virtual void CloseWithBackButton() { Close(); }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    virtual bool CanBeClosed() { return true; }
    // Deactivates the popup's object when it may be closed.
    virtual void Close();
};

class PopUpInfo : public PopUp {
public:
    ENGINE_COMPONENT(PopUpInfo)
    using PopupCompleteCallback = std::function<void(bool accepted)>;

    engine::Ref<engine::Text> TitleText;
    engine::Ref<engine::Image> Image;
    engine::Ref<engine::Text> DescriptionText;
    engine::Ref<engine::Text> DeclineButtonText;
    engine::Ref<engine::Text> AcceptButtonText;
    // The game's buttons: the popup answers their clicks.
    engine::Ref<GameButton> DeclineButton;
    engine::Ref<GameButton> AcceptButton;
    engine::Ref<engine::GameObject> BG;

    void Start() override;
    virtual void Open(const std::string& title, const std::string& description, const std::string& acceptButton,
                      const std::string& declineButton = {}, std::shared_ptr<engine::Sprite> image = nullptr,
                      PopupCompleteCallback callback = nullptr);
    // The back key declines.
    void CloseWithBackButton() override { ClosePopup(false); }

    bool IsAnswered() const { return _answered; }

protected:
    // Answers once: the callback runs with `accepted`, then the popup is destroyed.
    virtual void ClosePopup(bool accepted);

private:
    PopupCompleteCallback _callback;
    bool _answered = false;
    int _acceptListener = -1, _declineListener = -1;
};

class PopUpInfoVariant : public PopUpInfo {
public:
    ENGINE_COMPONENT(PopUpInfoVariant)

    // Shown when a message comes without a picture.
    std::shared_ptr<engine::Sprite> DefaultSprite;

    void Open(const std::string& title, const std::string& description, const std::string& acceptButton,
              const std::string& declineButton = {}, std::shared_ptr<engine::Sprite> image = nullptr,
              PopupCompleteCallback callback = nullptr) override;

protected:
    void ClosePopup(bool accepted) override;
};

}  // namespace farm
