// A fish: its swim, its bite and its struggle.
#include "minigames/Fish.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/render/ParticleSystem.h"
#include "engine/services/Random.h"
#include "engine/time/Time.h"
#include "farm/CropData.h"
#include "farm/GameController.h"
#include "minigames/FishingRules.h"

namespace farm {

using namespace engine;

// Bounds, seed, hook and hook ratio are left at their defaults, so a copy starts unhooked and
// needs its own Init.
Fish::Fish(const Fish& other)
    : Component(other),
      speed(other.speed),
      System(other.System),
      Data(other.Data),
      IsCaugth(other.IsCaugth),
      LineTension(other.LineTension),
      HookHook(other.HookHook) {}

void Fish::Init(const Bounds& bounds) {
    _bounds = bounds;
    _seed = Random::Range(0.0f, 1000.0f);
    // A draw of exactly 1000 is folded to 0, which keeps the seed below 1000.
    if (_seed >= 1000.0f) _seed = 0;
}

bool Fish::IsRare() const { return Data && Data->TrackingName == "RareFish"; }

float Fish::fbm(float t, float seed) { return FishingRules::Fbm(t, seed); }

void Fish::Hook(Transform* hook) {
    _hook = hook;
    if (ParticleSystem* ps = System.get(); ps && !ps->isPlaying()) ps->Play();
    _hookRatio = 0;
    // The tween holds a Ref, not `this`: if the fish is gone, the getter reports the end value and
    // the setter writes nothing.
    Ref<Fish> self(this);
    Tweens::To<float>([self] { return self ? self->_hookRatio : 1.0f; },
                      [self](const float& v) {
                          if (self) self->_hookRatio = v;
                      },
                      1.0f, 1.0f)
        .SetEase(Ease::Linear)
        .SetLink(gameObject())
        .OnComplete([] { GameController::TriggerHaptics(HapticFeedbackType::ImpactMedium); });
}

// The fish's own position stands in for either missing end.
Vector3 Fish::GetHookVisualPos() const {
    Vector3 from = _hook ? _hook->position() : transform()->position();
    Vector3 to = HookHook ? HookHook->position() : transform()->position();
    return Vector3::Lerp(from, to, Mathf::Clamp01(_hookRatio));
}

void Fish::Update() {
    // A caught fish is left alone here, so whatever moves it is not overwritten each frame.
    if (IsCaugth) return;
    // Speed scales the whole clock, so changing it mid-swim makes the fish jump: at 100 s, going
    // from 0.25 to 0.5 takes t from 25 to 50.
    float t = Time::time() * speed;
    Vector3 pos = FishingRules::FreePosition(_bounds, t, _seed);
    Transform* tr = transform();
    float heightBefore = tr->position().y;
    if (_hook) {
        Vector3 hooked = FishingRules::HookedPosition(_hook->position(), t, _seed, LineTension);
        // The free path keeps running under the blend, so the fish leaves it smoothly over the
        // tween's second.
        pos = pos + (hooked - pos) * Mathf::Clamp01(_hookRatio);
    }
    if (_hook && heightBefore > -1) {
        tr->SetRotation(Quaternion::LookRotation(Vector3::up()));
    } else if ((pos - lastPos).sqrMagnitude() > 0) {
        // A zero step has no direction to face, so the old rotation stays.
        tr->SetRotation(Quaternion::LookRotation(pos - lastPos));
    }
    lastPos = pos;
    tr->SetPosition(pos);
}

}  // namespace farm
