/*
 * Shows a short gain message with an optional icon at a world position, drawn on the HUD. The
 * public Init overloads choose text, icon and colour, then meet in the private one, which fills
 * the label, projects the position to the screen and starts the tweens. Fade-in, growth and rise
 * start together; the end of the rise starts the fade-out, whose end hands the label back to the
 * gain pool. Because labels are reused, Init first stops whatever the previous showing left
 * running.
 */
#include "ui/PoppingTextGain.h"

#include "engine/reflect/Builder.h"
#include "engine/render/Texture.h"
#include "engine/render/Camera.h"
#include "engine/tween/TransformTweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UITweens.h"
#include "farm/CropData.h"
#include "farm/GameController.h"
#include "framework/LocalizationManager.h"
#include "world/WorldController.h"

namespace farm {

using namespace engine;

// size() counts bytes, so a letter stored in several bytes counts several times. "LevelUp!" has 8
// and gets 60; a text of 11 gets 40.
int PoppingTextGain::FontSizeFor(const std::string& text) { return text.size() <= 10 ? 60 : 40; }

void PoppingTextGain::Init(CropData* data, const Vector3& worldSpacePosition) {
    WorldController* world = WorldController::Instance();
    // Without a world or a product the level is 0, which gives the "LevelUp!" text.
    int level = world && data ? world->GetCropLevel(data) : 0;
    LocalizationManager* loc = LocalizationManager::Instance();
    std::string key = level == 1 ? "New!" : "LevelUp!";
    Init(data ? data->OutlinedIcon : nullptr, loc ? loc->Localize(key) : key, Color::black(), worldSpacePosition, 1.4f);
}

void PoppingTextGain::Init(const std::string& amount, const Vector3& worldSpacePosition) {
    Init(CoinPicto, amount, Color::black(), worldSpacePosition, 1.4f);
}

void PoppingTextGain::Init(const std::string& amount, const Vector3& worldSpacePosition, const Color& color,
                           float scale, bool useCoinPicto) {
    Init(useCoinPicto ? CoinPicto : nullptr, amount, color, worldSpacePosition, scale);
}

void PoppingTextGain::Init(std::shared_ptr<Sprite> picto, const std::string& text, const Color& textColor,
                           const Vector3& worldSpacePosition, float scale) {
    if (Text* t = TextAmount.get()) {
        t->SetText(text);
        t->SetColor(textColor);
        t->SetFontSize(FontSizeFor(text));
    }
    if (Image* icon = Icon.get()) {
        // With no picto the icon object is hidden, so a reused label does not show its previous
        // sprite.
        icon->gameObject()->SetActive(picto != nullptr);
        if (picto) icon->SetSprite(std::move(picto));
    }
    GameController* gc = GameController::Instance();
    Camera* cam = gc && gc->GameCamera ? gc->GameCamera.get() : Camera::main();
    Vector3 screen = cam ? cam->WorldToScreenPoint(worldSpacePosition) : worldSpacePosition;
    // The projected z is a depth, not a place on the HUD, so it is dropped.
    transform()->SetPosition({screen.x, screen.y, 0});
    GameObject* self = gameObject();
    // The label fades in and out as one through its group.
    Ref<CanvasGroup> group = Group;
    auto setAlpha = [group](const float& a) {
        if (group) group->SetAlpha(a);
    };
    // This fade has no target to be killed by, so its handle is kept. Left running, an old
    // fade-out would return the label to the pool during its new showing.
    if (_fade.IsActive()) _fade.Kill();
    setAlpha(0);
    _fade = Tweens::To<float>([group] { return group ? group->GetAlpha() : 0.0f; }, setAlpha, 1.0f, 0.15f)
                .SetLink(group ? group->gameObject() : self);
    // A label taken again from the pool drops what it was doing; its rectangle is the same target as its
    // transform, so the growth below is started after that one kill.
    Tweens::Kill(transform());
    // Growth starts at 70% of the final size: a scale of 1.4 begins at 0.98.
    transform()->SetLocalScale(Vector3::one() * (0.7f * scale));
    DOScale(transform(), Vector3::one() * scale, 0.4f).SetLink(self);
    auto* rt = RectTransform::Of(transform());
    if (!rt) return;
    Ref<PoppingTextGain> me(this);
    // The rise is measured from the anchored position just set, so SetPosition has to come first.
    DOAnchorPos(rt, rt->anchoredPosition() + Vector2(0, 170), 0.4f)
        .SetEase(Ease::OutQuint)
        .SetLink(self)
        .OnComplete([me, self, setAlpha] {
            if (!me) return;
            Ref<CanvasGroup> group = me->Group;
            // Begins at 0.4 s, waits 0.4 s and fades for 0.3 s, so the label is gone about 1.1 s
            // after Init. Storing it in _fade lets the next Init stop it.
            me->_fade = Tweens::To<float>([group] { return group ? group->GetAlpha() : 1.0f; }, setAlpha, 0.0f, 0.3f)
                            .SetDelay(0.4f)
                            .SetLink(group ? group->gameObject() : self)
                            .OnComplete([me] {
                                GameController* gc = GameController::Instance();
                                // Without a pool the label is merely switched off.
                                if (me && gc && gc->GainPool)
                                    gc->GainPool->Drop(me.get());
                                else if (me)
                                    me->gameObject()->SetActive(false);
                            });
        });
}

namespace {
const auto POPPING_TEXT_GAIN = reflect::Class<PoppingTextGain>("PoppingTextGain")
                                   .Base<Component>()
                                   .Field("TextAmount", &PoppingTextGain::TextAmount)
                                   .Field("Icon", &PoppingTextGain::Icon)
                                   .Field("Group", &PoppingTextGain::Group)
                                   .Field("CoinPicto", &PoppingTextGain::CoinPicto);
}  // namespace

}  // namespace farm
