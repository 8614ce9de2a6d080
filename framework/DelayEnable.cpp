/*
 * Each DelayEnable holds at most one pending delayed call: enabling switches the target off and
 * restarts the countdown, and disabling cancels the countdown and switches the target off again.
 * FixedWithOrtho is independent and acts once, in Start. The constants at the end register both
 * types and their public fields by name.
 */
#include "framework/DelayEnable.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/input/Screen.h"
#include "engine/reflect/Builder.h"
#include "engine/render/Camera.h"
#include "engine/services/Random.h"

namespace farm {

using namespace engine;

void DelayEnable::OnEnable() {
    if (Behaviour) Behaviour->SetEnabled(false);
    // A countdown left from an earlier enable must not fire beside the new one.
    if (_delayTween.IsPlaying()) _delayTween.Kill();
    // Ordering the two bounds lets them be set either way round: 2 and 1 draw from the same range
    // as 1 and 2.
    float delay = Random::Range(std::min(MinDelayBeforeEnable, MaxDelayBeforeEnable),
                                std::max(MinDelayBeforeEnable, MaxDelayBeforeEnable));
    // The callback captures this reference instead of the component itself, and checks it when the
    // delay ends.
    Ref<Component> target = Behaviour;
    _delayTween = Tweens::DelayedCall(
        delay,
        [target] {
            if (target) target->SetEnabled(true);
        },
        true);
    _delayTween.SetLink(gameObject());
}

void DelayEnable::OnDisable() {
    _delayTween.Kill();
    if (Behaviour) Behaviour->SetEnabled(false);
}

void FixedWithOrtho::Start() {
    _cam = GetComponent<Camera>();
    if (!_cam) return;
    // The casts keep the fraction: in integers, 1080 / 1920 would be 0.
    _cam->orthographicSize =
        static_cast<float>(Screen::height()) / static_cast<float>(Screen::width()) * OthographicWidth;
}

namespace {
const auto DELAY_ENABLE = reflect::Class<DelayEnable>("DelayEnable")
                              .Base<Component>()
                              .Field("Behaviour", &DelayEnable::Behaviour)
                              .Field("MinDelayBeforeEnable", &DelayEnable::MinDelayBeforeEnable)
                              .Field("MaxDelayBeforeEnable", &DelayEnable::MaxDelayBeforeEnable);
const auto FIXED_WITH_ORTHO = reflect::Class<FixedWithOrtho>("FixedWithOrtho")
                                  .Base<Component>()
                                  .Field("OthographicWidth", &FixedWithOrtho::OthographicWidth);
}  // namespace

}  // namespace farm
