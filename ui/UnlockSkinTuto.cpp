/*
 * Runs the skin tutorial as a chain of callbacks. The launch hides the copy and the hand, shows
 * the message and freezes the player; closing the message lays both over the real shop button and
 * starts the hand's loop; pressing the copy lifts the freeze and opens the shop. IsActive is true
 * from the launch to that press. The managers are looked up afresh at each step, and a missing one
 * skips only its own part.
 */
#include "ui/UnlockSkinTuto.h"

#include "characters/PlayerController.h"
#include "engine/reflect/Builder.h"
#include "engine/render/Texture.h"
#include "engine/services/Log.h"
#include "engine/tween/TransformTweens.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "farm/GameController.h"
#include "framework/LocalizationManager.h"
#include "ui/SkinSelector.h"
#include "ui/UIController.h"

namespace farm {

using namespace engine;

// The listener is added here and not at the launch, so that launching twice does not make one
// press fire twice.
void UnlockSkinTuto::Awake() {
    if (Button* copy = ShopButton ? ShopButton->GetComponent<Button>() : nullptr)
        copy->onClick.AddListener([this] { OnFakeShopButtonClicked(); });
}

void UnlockSkinTuto::LaunchTuto() {
    if (ShopButton) ShopButton->SetActive(false);
    if (HandRootRT) HandRootRT->gameObject()->SetActive(false);
    LocalizationManager* loc = LocalizationManager::Instance();
    // Without a localization manager the key itself is shown as the text.
    auto text = [loc](const std::string& key) { return loc ? loc->Localize(key) : key; };
    if (UIController* ui = UIController::Instance())
        ui->ShowMessage("", text(MesssageLoc), text("Great"), {}, PopupSprite, [this](bool) { OnMessageClosed(); });
    GameController* gc = GameController::Instance();
    if (gc && gc->Player) gc->Player->FreezePlayer();
    if (VisualRoot) VisualRoot->SetActive(true);
    IsActive = true;
}

void UnlockSkinTuto::OnMessageClosed() {
    Log::Message("Popup Clicked");
    UIController* ui = UIController::Instance();
    if (ui && ui->ShopButton) {
        // The copy lies over the HUD's shop button, whatever the two parents' anchors.
        RectTransform* real = RectTransform::Of(ui->ShopButton->transform());
        Vector3 corners[4];
        real->GetWorldCorners(corners);
        // Corners 0 and 2 are opposite, so their mean is the middle of the rect whatever its
        // pivot: (0, 0) and (200, 100) give (100, 50).
        Vector3 centre = (corners[0] + corners[2]) * 0.5f;
        if (ShopButton) ShopButton->transform()->SetPosition(centre);
        if (HandRootRT) HandRootRT->SetPosition(centre);
    }
    // One looping hand at a time: a second launch replaces the first one's loop.
    if (_handTween.IsActive()) _handTween.Kill();
    // The loop is endless: it stops when the copy is pressed, when a later launch replaces it, or
    // through the link to this object.
    if (HandRT)
        _handTween = DOLocalMoveY(HandRT.get(), -250, 0.8f).SetEase(Ease::InQuad).SetLoops(-1).SetLink(gameObject());
    // Shown only after the placement above, so that neither appears for a moment at its old
    // position.
    if (HandRootRT) HandRootRT->gameObject()->SetActive(true);
    if (ShopButton) ShopButton->SetActive(true);
}

void UnlockSkinTuto::OnFakeShopButtonClicked() {
    GameController* gc = GameController::Instance();
    if (gc && gc->Player) gc->Player->UnFreeze();
    if (VisualRoot) VisualRoot->SetActive(false);
    if (_handTween.IsActive()) _handTween.Kill();
    IsActive = false;
    // The shop opens on the farmer's skins.
    SkinSelector::OpenShop(3, gc ? gc->Player.get() : nullptr);
}

namespace {
const auto UNLOCK_SKIN_TUTO = reflect::Class<UnlockSkinTuto>("UnlockSkinTuto")
                                  .Base<Component>()
                                  .Field("ShopButton", &UnlockSkinTuto::ShopButton)
                                  .Field("VisualRoot", &UnlockSkinTuto::VisualRoot)
                                  .Field("HandRootRT", &UnlockSkinTuto::HandRootRT)
                                  .Field("HandRT", &UnlockSkinTuto::HandRT)
                                  .Field("PopupSprite", &UnlockSkinTuto::PopupSprite)
                                  .Field("MesssageLoc", &UnlockSkinTuto::MesssageLoc);
}  // namespace

}  // namespace farm
