// Growers (the two-phase scale-in of plants and their kinds' touches) and crop movers.

#include "world/Grower.h"

#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "engine/services/Random.h"
#include "engine/time/Time.h"
#include "engine/tween/TransformTweens.h"
#include "framework/ExtensionMethods.h"

namespace farm {

using namespace engine;

// Scales a plant's visual up in two chained tweens, with crop kinds adding their own rotation,
// final size or colour around that shared animation. The grape, pineapple and pumpkin versions set
// their pose before calling the base Grow, while wheat calls it first and then runs a colour tween
// beside it. IsGrowing links the growers to the crop mover, which leaves the plant alone while the
// flag is up. Without a visual root the base method does nothing.
void Grower::Grow(bool instant) {
    Transform* v = VisualRoot.get();
    if (!v) return;
    // With FromZero the plant stays at zero size through the whole Delay and jumps to StartScale
    // only when the first phase begins.
    v->SetLocalScale(FromZero ? Vector3::zero() : StartScale);
    if (instant) {
        v->SetLocalScale(EndScale);
        IsGrowing = false;
        if (GameObject* a = ActiveOnGrown.get()) a->SetActive(true);
        if (GameObject* d = DesactiveOnGrown.get()) d->SetActive(false);
        return;
    }
    // The delay can outlast the plant, so the callbacks hold references and check them again
    // before each use.
    Ref<Grower> self(this);
    Ref<Transform> visual(v);
    Tweens::DelayedCall(Delay, [self, visual] {
        if (!visual || !self) return;
        visual->SetLocalScale(self->StartScale);
        // The flag goes up after the delay, not at the call, so a crop mover may still tilt the
        // visual while the plant waits.
        self->IsGrowing = true;
        DOScale(visual.get(), self->MiddleScale, self->StartPhaseTime)
            .SetEase(self->StartPhaseEase)
            .SetLink(self->gameObject())
            .OnComplete([self, visual] {
                if (!self || !visual) return;
                DOScale(visual.get(), self->EndScale, self->EndPhaseTime)
                    .SetEase(self->EndPhaseEase)
                    .SetLink(self->gameObject())
                    .OnComplete([self] {
                        if (!self) return;
                        self->IsGrowing = false;
                        if (GameObject* a = self->ActiveOnGrown.get()) {
                            a->SetActive(true);
                            // The revealed object may have a grower of its own, which then plays
                            // its animation after this one; the instant path only activates the
                            // object.
                            if (auto* g = a->GetComponent<Grower>()) g->Grow(false);
                        }
                        if (GameObject* d = self->DesactiveOnGrown.get()) d->SetActive(false);
                    });
            });
    });
}

void Grower::Start() {
    if (ResetGlobalRotation)
        if (Transform* v = VisualRoot.get())
            v->SetEulerAngles(Vector3(Random::Range(-5.0f, 5.0f), 150 + Random::Range(-20.0f, 20.0f), 0));
}

void GrapeGrower::Grow(bool instant) {
    // Adds a half turn about half the time: with YRotation 90 and MinMaxRange 10 the yaw falls in
    // 80 to 100 or in 260 to 280.
    float h = Random::value() > 0.5f ? 180.0f : 0.0f;
    transform()->SetEulerAngles(Vector3(0, YRotation + h + Random::Range(-MinMaxRange, MinMaxRange), 0));
    Grower::Grow(instant);
}

void PineappleGrower::Grow(bool instant) {
    transform()->SetLocalEulerAngles(
        Vector3(Random::Range(-1.0f, 1.0f) * RandomRotMultiplier, 0, Random::Range(-1.0f, 1.0f) * RandomRotMultiplier));
    Grower::Grow(instant);
}

void PumpkinGrower::Grow(bool instant) {
    transform()->SetLocalEulerAngles(
        Vector3(Random::Range(-1.0f, 1.0f) * RandomRotMultiplier, 0, Random::Range(-1.0f, 1.0f) * RandomRotMultiplier));
    // A power above 1 favours small sizes: a roll of 0.25 with ScalePower 1.5 gives 0.125, an
    // eighth of the way from MinEndScale to MaxEndScale. EndScale must be set before the base
    // call, because an instant grow applies it at once.
    float t = std::clamp(std::pow(Random::value(), ScalePower), 0.0f, 1.0f);
    EndScale = MinEndScale + (MaxEndScale - MinEndScale) * t;
    Grower::Grow(instant);
}

void WheatGrower::Grow(bool instant) {
    Grower::Grow(instant);
    MeshRenderer* r = Renderer.get();
    if (!r) return;
    auto set = [](MeshRenderer* r, const Color& c, const Color& e) {
        MaterialPropertyBlock b;
        // Reading the current block first keeps the renderer's other overrides when the two
        // colours are written back.
        r->GetPropertyBlock(b);
        b.SetColor("_Color", c);
        b.SetColor("_EmissionColor", e);
        r->SetPropertyBlock(b);
    };
    if (instant) {
        set(r, GrownColor, GrownColorEmissive);
        return;
    }
    set(r, BaseColor, BaseColorEmissive);
    Ref<WheatGrower> self(this);
    Color c0 = BaseColor, e0 = BaseColorEmissive;
    // Uses the same delay and the summed length of both phases, so the ripening ends together with
    // the scaling.
    Tweens::To<float>([] { return 0.0f; },
                      [self, c0, e0, set](const float& v) {
                          if (!self || !self->Renderer) return;
                          float t = std::clamp(v, 0.0f, 1.0f);
                          set(self->Renderer.get(), Color::Lerp(c0, self->GrownColor, t),
                              Color::Lerp(e0, self->GrownColorEmissive, t));
                      },
                      1.0f, StartPhaseTime + EndPhaseTime)
        .SetDelay(Delay)
        .SetEase(Ease::OutQuad)
        .SetLink(gameObject());
}

void CropMover::Start() {
    if (Transform* v = VisualRoot.get()) _grower = v->gameObject()->GetComponentInChildren<Grower>(true);
}

void CropMover::OnTriggerStay(Collider* other) {
    if (_grower && _grower->IsGrowing) return;
    Transform* v = VisualRoot.get();
    if (!v || !other) return;
    Vector3 d = other->transform()->position() - transform()->position();
    d.y = 0;
    float s = d.sqrMagnitude();
    // The squared distance is used here: with mult 100, a collider 0.5 units away gives (0.9 -
    // 0.25) * 100 = 65 degrees.
    float target = (_contactDist - s) * mult;
    // Limits the change to 80 degrees a second, or 1.6 degrees in a fixed step of 0.02 s, so a
    // sudden contact doesn't snap the plant over.
    float step = 80.0f * Time::fixedDeltaTime();
    float angle =
        std::fabs(target - _oldIntensity) <= step ? target : _oldIntensity + (target > _oldIntensity ? step : -step);
    // The axis is horizontal and at right angles to the offset: for a collider on the +x side it
    // is +z, and a positive angle leans the top towards -x, away from it.
    Quaternion tilt = Quaternion::AngleAxis(angle, Vector3(-d.z, 0, d.x));
    v->SetRotation(ExtensionMethods::RemoveJitters(v->rotation(), tilt, 50));
    _oldIntensity = angle;
}

void CropMover::OnTriggerExit(Collider* other) {
    if (_grower && _grower->IsGrowing) return;
    // The next contact then builds its tilt from upright again.
    _oldIntensity = 0;
    if (Transform* v = VisualRoot.get()) {
        Tweens::Kill(v);
        DOLocalRotateQuaternion(v, Quaternion::identity(), 0.6f).SetEase(Ease::OutBack).SetLink(gameObject());
    }
}

}  // namespace farm
