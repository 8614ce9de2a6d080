/*
 * Builds tweens from a getter and a setter that read and write one drawing value. Two templates
 * hold the lifetime rules: component tweens go through a Ref and material tweens through a weak
 * pointer, and both check that the object still exists on each read and write. The public
 * functions choose the value and pass on the end value and duration. Material tweens also carry an
 * id made from the material's address, by which KillMaterialTweens finds them.
 */
#include "engine/render/RenderTweens.h"

#include <cstdio>

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/SpriteRenderer.h"

namespace engine {

namespace {
// A tween on a component's value: bound to the component, and harmless once it is gone.
template <class C, class T>
Tween ComponentTween(C* c, T (*get)(C&), void (*set)(C&, const T&), const T& to, float duration) {
    // A null component gives a default Tween with no getter or setter behind it, so callers need
    // not test first.
    if (!c) return Tween();
    Ref<C> ref(c);
    // Once the component is gone the getter answers T{} and the setter does nothing, so a tween
    // still running cannot touch freed memory.
    Tween tw = Tweens::To<T>([ref, get]() -> T { return ref ? get(*ref.get()) : T{}; },
                             [ref, set](const T& v) {
                                 if (ref) set(*ref.get(), v);
                             },
                             to, duration);
    tw.SetTarget(c);
    return tw;
}

template <class T>
Tween MaterialTween(const std::shared_ptr<Material>& m, std::function<T(Material&)> get,
                    std::function<void(Material&, const T&)> set, const T& to, float duration) {
    if (!m) return Tween();
    // A shared pointer captured here would keep the material alive for as long as the tween
    // exists.
    std::weak_ptr<Material> weak = m;
    Tween tw = Tweens::To<T>(
        [weak, get]() -> T {
            auto p = weak.lock();
            return p ? get(*p) : T{};
        },
        [weak, set](const T& v) {
            if (auto p = weak.lock()) set(*p, v);
        },
        to, duration);
    // The id must come from MaterialTweenId, since KillMaterialTweens builds its search text with
    // the same function.
    tw.SetId(MaterialTweenId(m.get()));
    return tw;
}
}  // namespace

Tween DOFieldOfView(Camera* camera, float to, float duration) {
    return ComponentTween<Camera, float>(
        camera, [](Camera& c) { return c.fieldOfView; }, [](Camera& c, const float& v) { c.fieldOfView = v; }, to,
        duration);
}

Tween DOOrthoSize(Camera* camera, float to, float duration) {
    return ComponentTween<Camera, float>(
        camera, [](Camera& c) { return c.orthographicSize; }, [](Camera& c, const float& v) { c.orthographicSize = v; },
        to, duration);
}

Tween DOIntensity(Light* light, float to, float duration) {
    return ComponentTween<Light, float>(
        light, [](Light& l) { return l.intensity; }, [](Light& l, const float& v) { l.intensity = v; }, to, duration);
}

Tween DOColor(SpriteRenderer* sprite, const Color& to, float duration) {
    return ComponentTween<SpriteRenderer, Color>(
        sprite, [](SpriteRenderer& s) { return s.color; }, [](SpriteRenderer& s, const Color& v) { s.color = v; }, to,
        duration);
}

// Writes alpha alone, while DOColor on the same sprite writes all four channels, so the two
// overlap in alpha when run together.
Tween DOFade(SpriteRenderer* sprite, float to, float duration) {
    return ComponentTween<SpriteRenderer, float>(
        sprite, [](SpriteRenderer& s) { return s.color.a; }, [](SpriteRenderer& s, const float& v) { s.color.a = v; },
        to, duration);
}

Tween DOColor(const std::shared_ptr<Material>& material, const Color& to, float duration, std::string property) {
    return MaterialTween<Color>(
        material, [property](Material& m) { return m.GetColor(property); },
        [property](Material& m, const Color& v) { m.SetColor(property, v); }, to, duration);
}

Tween DOFade(const std::shared_ptr<Material>& material, float to, float duration, std::string property) {
    return MaterialTween<float>(
        material, [property](Material& m) { return m.GetColor(property).a; },
        [property](Material& m, const float& v) {
            // The colour is read afresh at each step, so changes made elsewhere to red, green and
            // blue during the fade are kept.
            Color c = m.GetColor(property);
            c.a = v;
            m.SetColor(property, c);
        },
        to, duration);
}

Tween DOFloat(const std::shared_ptr<Material>& material, float to, std::string property, float duration) {
    return MaterialTween<float>(
        material, [property](Material& m) { return m.GetFloat(property); },
        [property](Material& m, const float& v) { m.SetFloat(property, v); }, to, duration);
}

std::string MaterialTweenId(const Material* material) {
    // Holds the 9 characters of "material:" and a 64-bit address with room to spare; snprintf
    // would cut a longer text rather than overrun.
    char buf[40];
    std::snprintf(buf, sizeof buf, "material:%p", static_cast<const void*>(material));
    return buf;
}

int KillMaterialTweens(const Material* material, bool complete) {
    return Tweens::KillById(MaterialTweenId(material), complete);
}

// The setting belongs to no object, so there is no lifetime to guard, and no target or id is set
// here.
Tween DOShadowDistance(float to, float duration) {
    return Tweens::To<float>([] { return RenderSettings::shadowDistance; },
                             [](const float& v) { RenderSettings::shadowDistance = v; }, to, duration);
}

}  // namespace engine
