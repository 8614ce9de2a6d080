/*
 * Runs a title card whose bounce loops until the player continues. Awake wires the two buttons,
 * Show stores the caller's callback and starts the title and shadow tweens, and the continue click
 * closes the popup, stops those tweens and runs the callback once. Skipping takes another path: it
 * reaches the gacha scene through the game controller and leaves the title and the callback alone.
 */
#include "ui/PopUpNewSkin.h"

#include "engine/core/Transform.h"
#include "engine/reflect/Builder.h"
#include "engine/tween/TransformTweens.h"
#include "engine/ui/UITweens.h"
#include "farm/GameController.h"
#include "ui/CustomButton.h"
#include "ui/GachaRoot.h"

namespace farm {

using namespace engine;

// Copies references and colours only. The callback and both tween handles start empty, so a copy
// neither runs nor kills what the original started.
PopUpNewSkin::PopUpNewSkin(const PopUpNewSkin& other)
    : PopUp(other),
      SkipRoot(other.SkipRoot),
      Shadow(other.Shadow),
      TitleText(other.TitleText),
      SecondColor(other.SecondColor),
      ShadowColor(other.ShadowColor),
      TextColor(other.TextColor),
      ContinueButton(other.ContinueButton),
      SkipButton(other.SkipButton) {}

void PopUpNewSkin::Awake() {
    if (ContinueButton) ContinueButton->AddClickHandler([this] { OnButtonClicked(); });
    if (SkipButton) SkipButton->AddClickHandler([this] { OnAnimationSkipped(); });
}

// Needed before each new title and on closing: the sequence loops without end, and a second one
// would fight it over the same scale and colour.
void PopUpNewSkin::StopTitle() {
    if (TitleText) Tweens::Kill(TitleText.get());
    if (TitleText) Tweens::Kill(TitleText->transform());
    if (_bounceTween.IsActive()) _bounceTween.Kill();
    if (_shadowTween.IsActive()) _shadowTween.Kill();
}

void PopUpNewSkin::Show(std::function<void()> callback) {
    _callback = std::move(callback);
    StopTitle();
    Color clear = ShadowColor;
    clear.a = 0;
    if (Shadow) Shadow->SetEffectColor(clear);
    if (Text* title = TitleText.get()) {
        title->transform()->SetLocalScale(Vector3::one() * 0.1f);
        title->SetColor({1, 1, 1, 0});
        // One loop lasts 3.6 s: 0.3 growing to 1.2, 0.3 held, 0.5 settling to 1.0 and 2.5 at rest.
        _bounceTween = Tweens::NewSequence();
        _bounceTween.Append(DOScale(title->transform(), 1.2f, 0.3f).SetEase(Ease::OutQuad))
            .Join(DOColor(title, SecondColor, 0.3f))
            .AppendInterval(0.3f)
            .Append(DOScale(title->transform(), 1.0f, 0.5f).SetEase(Ease::InQuad))
            .Join(DOColor(title, TextColor, 0.3f))
            .AppendInterval(2.5f);
        _bounceTween.SetLoops(-1, LoopType::Restart).SetUpdate(true).SetLink(gameObject());
    }
    if (Shadow) _shadowTween = DOColor(Shadow.get(), ShadowColor, 0.3f).SetUpdate(true).SetLink(gameObject());
    gameObject()->SetActive(true);
    if (SkipRoot) SkipRoot->SetActive(false);
}

void PopUpNewSkin::OnButtonClicked() {
    if (!IsOpened()) return;
    Close();
    StopTitle();
    // Emptied before the call, so a callback that calls Show again keeps the new callback it
    // stores.
    std::function<void()> callback = std::move(_callback);
    _callback = nullptr;
    if (callback) callback();
}

void PopUpNewSkin::OnAnimationSkipped() {
    GameController* gc = GameController::Instance();
    GameObject* diorama = gc ? gc->GachaDiorama.get() : nullptr;
    if (GachaRoot* gacha = diorama ? diorama->GetComponent<GachaRoot>() : nullptr) gacha->SkipAnimation();
    if (SkipRoot) SkipRoot->SetActive(false);
}

namespace {
const auto POPUP_NEW_SKIN = reflect::Class<PopUpNewSkin>("PopUpNewSkin")
                                .Base<PopUp>()
                                .Field("SkipRoot", &PopUpNewSkin::SkipRoot)
                                .Field("Shadow", &PopUpNewSkin::Shadow)
                                .Field("TitleText", &PopUpNewSkin::TitleText)
                                .Field("SecondColor", &PopUpNewSkin::SecondColor)
                                .Field("ShadowColor", &PopUpNewSkin::ShadowColor)
                                .Field("TextColor", &PopUpNewSkin::TextColor)
                                .Field("ContinueButton", &PopUpNewSkin::ContinueButton)
                                .Field("SkipButton", &PopUpNewSkin::SkipButton);
}  // namespace

}  // namespace farm
