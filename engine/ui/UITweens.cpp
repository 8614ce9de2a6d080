/*
 * Turns component properties into tweens by pairing a getter and a setter lambda over the
 * component's raw pointer. The plain tweens go through Make to Tweens::To; the punch fills an
 * OffsetTween itself and hands it to Tweens::Start. Both paths name the component as the tween's
 * target, which is what ties the tween's life to the pointer its lambdas hold.
 */
#include "engine/ui/UITweens.h"

#include "engine/tween/TransformTweens.h"

namespace engine {

namespace {
// A null target gives an empty Tween before either lambda can run, so callers pass pointers on
// unchecked. Callers spell out T because it cannot be deduced from a lambda through std::function.
template <class T, class O>
Tween Make(O* target, std::function<T()> get, std::function<void(const T&)> set, const T& to, float duration) {
    if (!target) return Tween();
    return Tweens::To<T>(std::move(get), std::move(set), to, duration).SetTarget(target);
}
}  // namespace

Tween DOAnchorPos(RectTransform* t, Vector2 to, float d) {
    return Make<Vector2>(
        t, [t] { return t->anchoredPosition(); }, [t](const Vector2& v) { t->SetAnchoredPosition(v); }, to, d);
}
Tween DOAnchorPosX(RectTransform* t, float to, float d) {
    return Make<float>(
        t, [t] { return t->anchoredPosition().x; },
        [t](const float& v) {
            // Reads y afresh at every step, so a DOAnchorPosY running alongside keeps its
            // progress.
            t->SetAnchoredPosition({v, t->anchoredPosition().y});
        },
        to, d);
}
Tween DOAnchorPosY(RectTransform* t, float to, float d) {
    return Make<float>(
        t, [t] { return t->anchoredPosition().y; },
        [t](const float& v) {
            t->SetAnchoredPosition({t->anchoredPosition().x, v});
        },
        to, d);
}
Tween DOAnchorPos3D(RectTransform* t, const Vector3& to, float d) {
    return Make<Vector3>(
        t, [t] { return t->anchoredPosition3D(); }, [t](const Vector3& v) { t->SetAnchoredPosition3D(v); }, to, d);
}
Tween DOSizeDelta(RectTransform* t, Vector2 to, float d) {
    return Make<Vector2>(
        t, [t] { return t->sizeDelta(); }, [t](const Vector2& v) { t->SetSizeDelta(v); }, to, d);
}
// Has its own null check because it does not pass through Make. PunchOffset works on Vector3, so
// the punch gets z = 0 and its result is cut back to 2D. Linear ease hands k on unbent, leaving
// the shape of the motion to PunchOffset.
Tween DOPunchAnchorPos(RectTransform* t, Vector2 punch, float d, int vibrato, float elasticity) {
    if (!t) return Tween();
    auto core = std::make_shared<OffsetTween<Vector2>>();
    core->getter = [t] { return t->anchoredPosition(); };
    core->setter = [t](const Vector2& v) { t->SetAnchoredPosition(v); };
    Vector3 p(punch, 0.0f);
    core->offset = [p, vibrato, elasticity](float k) { return PunchOffset(p, k, vibrato, elasticity).ToVector2(); };
    core->duration = d;
    core->ease = Ease::Linear;
    return Tweens::Start(core).SetTarget(t);
}
Tween DOColor(Graphic* g, const Color& to, float d) {
    return Make<Color>(
        g, [g] { return g->color(); }, [g](const Color& c) { g->SetColor(c); }, to, d);
}
Tween DOFade(Graphic* g, float a, float d) {
    return Make<float>(
        g, [g] { return g->color().a; }, [g](const float& v) { g->SetAlpha(v); }, a, d);
}
Tween DOFade(CanvasGroup* g, float a, float d) {
    return Make<float>(
        g, [g] { return g->alpha; }, [g](const float& v) { g->alpha = v; }, a, d);
}
Tween DOColor(Shadow* s, const Color& to, float d) {
    return Make<Color>(
        s, [s] { return s->effectColor(); }, [s](const Color& c) { s->SetEffectColor(c); }, to, d);
}
Tween DOFade(Shadow* s, float a, float d) {
    return Make<float>(
        s, [s] { return s->effectColor().a; },
        [s](const float& v) {
            // Copies the current colour so that only alpha changes and a colour set meanwhile
            // survives.
            Color c = s->effectColor();
            c.a = v;
            s->SetEffectColor(c);
        },
        a, d);
}
Tween DOFillAmount(Image* image, float to, float d) {
    return Make<float>(
        image, [image] { return image->fillAmount(); }, [image](const float& v) { image->SetFillAmount(v); }, to, d);
}

}  // namespace engine
