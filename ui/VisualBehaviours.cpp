/*
 * Turns, bobs, reorders or tints the object a component sits on or the ones it refers to, with no
 * state shared between the components. The turning ones and the hue advance by speed times the
 * frame's duration, so their pace does not depend on the frame rate. Arrow instead hands its
 * motion to a looping tween sequence, which is built on enabling and killed on disabling. The
 * constants at the end register the classes and their scene fields with the reflection system.
 */
#include "ui/VisualBehaviours.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/reflect/Builder.h"
#include "engine/render/Material.h"
#include "engine/services/Random.h"
#include "engine/time/Time.h"
#include "engine/tween/TransformTweens.h"

namespace farm {

using namespace engine;

namespace {
// A random angle in [0, 360).
float RandomAngle() {
    float a = Random::value() * 360.0f;
    // A random value of exactly 1 would give 360, which is the same angle as 0.
    return a >= 360.0f ? 0.0f : a;
}
}  // namespace

void Spinner::Update() {
    Vector3 e = transform()->localEulerAngles();
    e.z -= RotationSpeed * Time::deltaTime();
    transform()->SetLocalEulerAngles(e);
}

void LoadingSpinner::Update() {
    float z = transform()->eulerAngles().z;
    // Writing 0 to x and y keeps the spinner flat in world space, however its parents are tilted.
    transform()->SetEulerAngles({0, 0, z + RotSpeed * Time::deltaTime()});
}

void SetAsLastSibling::OnEnable() { transform()->SetAsLastSibling(); }

void MultipleSpriteRotation::Start() {
    for (auto& rt : RTs)
        if (rt) rt->SetLocalEulerAngles({0, 0, RandomAngle()});
}

void MultipleSpriteRotation::Update() {
    float dt = Time::deltaTime();
    for (size_t i = 0; i < RTs.size(); ++i) {
        RectTransform* rt = RTs[i].get();
        if (!rt) continue;
        Vector3 e = rt->localEulerAngles();
        // With Speed 5 and SpeedFactor 2 the rects turn at 5, 10 and 20 degrees per second; an
        // empty entry still uses up its power.
        e.z += Speed * std::pow(SpeedFactor, static_cast<float>(i)) * dt;
        rt->SetLocalEulerAngles(e);
    }
}

void JapaneseSun::Update() {
    // The fmod bounds one frame's step, not the sum.
    currentRot += std::fmod(RotatingSpeed * Time::deltaTime(), 360.0f);
    transform()->SetRotation(Quaternion::Euler(0, 0, currentRot));
}

void Arrow::OnEnable() {
    // A sequence left from an earlier enabling would fight the new one over the same height.
    _sequence.Kill();
    Transform* t = transform();
    Vector3 p = t->localPosition();
    p.y = HIGH;
    t->SetLocalPosition(p);
    _sequence = Tweens::NewSequence();
    _sequence.Append(DOLocalMoveY(t, LOW, DOWN_DURATION)).Append(DOLocalMoveY(t, HIGH, UP_DURATION));
    // Restart jumps back to the starting height; as the cycle of 0.3 + 0.5 s ends at HIGH, where
    // it began, the jump is not seen.
    _sequence.SetLoops(-1, LoopType::Restart).SetLink(gameObject());
    _sequence.Play();
}

void Arrow::OnDisable() {
    _sequence.Kill();
    // An empty handle lets sequence() report that no bob is running.
    _sequence = Sequence();
}

void RainbowOutline::Start() {
    float h = Random::value();
    // Hue 1 is the same red as hue 0.
    hue = h >= 1.0f ? 0.0f : h;
    _propertyId = OUTLINE_COLOR;
}

void RainbowOutline::Update() {
    hue += Time::deltaTime() * Speed;
    // Keeps the fraction of a turn: 1.25 becomes 0.25.
    if (hue > 1.0f) hue = std::fmod(hue, 1.0f);
    Renderer* renderer = MR.get();
    if (!renderer || _propertyId.empty()) return;
    // The renderer's own copy of its material: other users of the material keep their colour.
    if (const auto& material = renderer->material()) material->SetColor(_propertyId, Color::HSVToRGB(hue, 1, 1));
}

namespace {
const auto SPINNER =
    reflect::Class<Spinner>("Spinner").Base<Component>().Field("RotationSpeed", &Spinner::RotationSpeed);
const auto LOADING_SPINNER =
    reflect::Class<LoadingSpinner>("LoadingSpinner").Base<Component>().Field("RotSpeed", &LoadingSpinner::RotSpeed);
const auto SET_AS_LAST_SIBLING = reflect::Class<SetAsLastSibling>("SetAsLastSibling").Base<Component>();
const auto MULTIPLE_SPRITE_ROTATION = reflect::Class<MultipleSpriteRotation>("MultipleSpriteRotation")
                                          .Base<Component>()
                                          .Field("RTs", &MultipleSpriteRotation::RTs)
                                          .Field("Speed", &MultipleSpriteRotation::Speed)
                                          .Field("SpeedFactor", &MultipleSpriteRotation::SpeedFactor);
const auto JAPANESE_SUN = reflect::Class<JapaneseSun>("JapaneseSun")
                              .Base<Component>()
                              .Field("RotatingSpeed", &JapaneseSun::RotatingSpeed)
                              .Field("currentRot", &JapaneseSun::currentRot)
                              .Field("Image", &JapaneseSun::Image);
const auto ARROW = reflect::Class<Arrow>("Arrow").Base<Component>();
const auto RAINBOW_OUTLINE = reflect::Class<RainbowOutline>("RainbowOutline")
                                 .Base<Component>()
                                 .Field("MR", &RainbowOutline::MR)
                                 .Field("Speed", &RainbowOutline::Speed)
                                 .Field("hue", &RainbowOutline::hue);
}  // namespace

}  // namespace farm
