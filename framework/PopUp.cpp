/*
 * Keeps popups registered with IdleUI while they are enabled, and runs a question popup that
 * answers once through a callback. PopUpInfo::Open fills in the widgets and stores the callback; a
 * button click then reaches ClosePopup, which passes on the answer and destroys the object.
 * PopUpInfoVariant wraps both steps with a fallback picture and UI feedback.
 */
#include "framework/PopUp.h"

#include "engine/core/Transform.h"
#include "engine/reflect/Builder.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "framework/IdleUI.h"
#include "framework/UIFeedback.h"

namespace farm {

using namespace engine;

void PopUp::OnEnable() {
    if (IdleUI* ui = IdleUI::Instance()) ui->RegisterPopup(this);
    // The last sibling is drawn over the others, so the popup enabled latest appears on top.
    transform()->SetAsLastSibling();
}

void PopUp::OnDisable() {
    if (IdleUI* ui = IdleUI::Instance()) ui->UnRegisterPopup(this);
}

void PopUp::OnDestroy() {
    if (IdleUI* ui = IdleUI::Instance()) ui->UnRegisterPopup(this);
}

// Only hides the object, so it can be enabled again, and runs no callback; ClosePopup, by
// contrast, destroys it.
void PopUp::Close() {
    if (CanBeClosed()) gameObject()->SetActive(false);
}

void PopUpInfo::Start() {
    if (DeclineButton) _declineListener = DeclineButton->AddClickHandler([this] { ClosePopup(false); });
    if (AcceptButton) _acceptListener = AcceptButton->AddClickHandler([this] { ClosePopup(true); });
}

// The callback and the cleared answer flag are in place before activation, which can run OnEnable.
// A null image hides the picture, and an empty declineButton hides that button, leaving a popup
// with accept alone. Each widget is optional.
void PopUpInfo::Open(const std::string& title, const std::string& description, const std::string& acceptButton,
                     const std::string& declineButton, std::shared_ptr<Sprite> image, PopupCompleteCallback callback) {
    _callback = std::move(callback);
    _answered = false;
    gameObject()->SetActive(true);
    if (Image) {
        Image->gameObject()->SetActive(image != nullptr);
        Image->SetSprite(image);
    }
    if (TitleText) TitleText->SetText(title);
    if (DescriptionText) DescriptionText->SetText(description);
    if (AcceptButtonText) AcceptButtonText->SetText(acceptButton);
    if (DeclineButton) {
        DeclineButton->gameObject()->SetActive(!declineButton.empty());
        if (!declineButton.empty() && DeclineButtonText) DeclineButtonText->SetText(declineButton);
    }
}

void PopUpInfo::ClosePopup(bool accepted) {
    // A second click in the frame before the popup goes away must not answer again.
    if (_answered) return;
    _answered = true;
    // The callback is moved to a local so that it stays alive while it runs, whatever happens to
    // the member. The member is then cleared explicitly, since a moved-from std::function has an
    // unspecified value.
    if (auto callback = std::move(_callback)) {
        _callback = nullptr;
        callback(accepted);
    }
    // Destruction comes after the callback, so the popup still exists while the answer is handled.
    Object::Destroy(gameObject());
}

void PopUpInfoVariant::Open(const std::string& title, const std::string& description, const std::string& acceptButton,
                            const std::string& declineButton, std::shared_ptr<Sprite> image,
                            PopupCompleteCallback callback) {
    // The picture is hidden only when both image and DefaultSprite are null.
    PopUpInfo::Open(title, description, acceptButton, declineButton, image ? std::move(image) : DefaultSprite,
                    std::move(callback));
    UIFeedback::PopupShow();
}

void PopUpInfoVariant::ClosePopup(bool accepted) {
    // Checked here as well as in the base method, because otherwise a second click would still
    // play the button feedback before the base turned it away.
    if (IsAnswered()) return;
    GameButton* button = accepted ? AcceptButton.get() : DeclineButton.get();
    // The feedback needs the button's transform, so it runs before the base method destroys the
    // popup.
    if (button) UIFeedback::ButtonClicked(button->transform(), true);
    PopUpInfo::ClosePopup(accepted);
}

namespace {
const auto GAME_BUTTON = reflect::Class<GameButton>("GameButton").Base<Component>();
const auto POPUP = reflect::Class<PopUp>("PopUp").Base<Component>().Property("IsOpened", &PopUp::IsOpened);
const auto POPUP_INFO = reflect::Class<PopUpInfo>("PopUpInfo")
                            .Base<PopUp>()
                            .Field("TitleText", &PopUpInfo::TitleText)
                            .Field("Image", &PopUpInfo::Image)
                            .Field("DescriptionText", &PopUpInfo::DescriptionText)
                            .Field("DeclineButtonText", &PopUpInfo::DeclineButtonText)
                            .Field("AcceptButtonText", &PopUpInfo::AcceptButtonText)
                            .Field("DeclineButton", &PopUpInfo::DeclineButton)
                            .Field("AcceptButton", &PopUpInfo::AcceptButton)
                            .Field("BG", &PopUpInfo::BG);
// DefaultSprite is exposed as a raw pointer. The setter regains shared ownership through
// weak_from_this, so a sprite not held by a shared_ptr ends up as null.
const auto POPUP_INFO_VARIANT =
    reflect::Class<PopUpInfoVariant>("PopUpInfoVariant")
        .Base<PopUpInfo>()
        .Property(
            "DefaultSprite", [](const PopUpInfoVariant& p) { return p.DefaultSprite.get(); },
            [](PopUpInfoVariant& p, Sprite* s) { p.DefaultSprite = s ? s->weak_from_this().lock() : nullptr; });
}  // namespace

}  // namespace farm
