/*
 * Builds the tweens that move, turn and scale a transform. Plain moves pair a getter and setter
 * with an end value, while punches, shakes and jumps run an OffsetTween whose curve yields an
 * offset for linear progress. The builders start the tween at once and then set the transform as
 * its target, which lets the tween core stop when the transform is gone. A null transform gives an
 * empty Tween.
 */
#include "engine/tween/TransformTweens.h"

#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/services/Random.h"

namespace engine {

namespace {
// Callers name T themselves, because a lambda is not a std::function and T could not be deduced
// from it.
template <class T>
Tween Make(Transform* t, std::function<T()> get, std::function<void(const T&)> set, const T& to, float duration) {
    if (!t) return Tween();
    Tween tw = Tweens::To<T>(std::move(get), std::move(set), to, duration);
    // The getter and setter hold a bare pointer. With the target set, GoTo checks that the
    // transform is alive before it calls them.
    tw.SetTarget(t);
    return tw;
}

// Like Make, but the tween has no end value: `offset` gives the distance from the start value at
// each progress.
template <class T>
Tween MakeOffset(Transform* t, std::function<T()> get, std::function<void(const T&)> set,
                 std::function<T(float)> offset, float duration) {
    if (!t) return Tween();
    auto core = std::make_shared<OffsetTween<T>>();
    core->getter = std::move(get);
    core->setter = std::move(set);
    core->offset = std::move(offset);
    core->duration = duration;
    // The offset curve already holds the whole shape and expects linear progress; another default
    // ease would distort its timing.
    core->ease = Ease::Linear;
    Tween tw = Tweens::Start(core);
    tw.SetTarget(t);
    return tw;
}

// Euler tweens move each angle by the shortest way unless asked to turn beyond 360 degrees.
Tween EulerTween(Transform* t, const Vector3& euler, float duration, RotateMode mode, bool local) {
    if (!t) return Tween();
    if (mode == RotateMode::Fast) {
        // The goal becomes a single orientation here, so whole turns are lost: 370 and 10 degrees
        // end up the same.
        Quaternion to = Quaternion::Euler(euler);
        if (local) return DOLocalRotateQuaternion(t, to, duration);
        return DORotateQuaternion(t, to, duration);
    }
    auto get = [t, local] { return local ? t->localEulerAngles() : t->eulerAngles(); };
    auto set = [t, local](const Vector3& e) {
        if (local)
            t->SetLocalEulerAngles(e);
        else
            t->SetEulerAngles(e);
    };
    // The other modes tween the three angles as plain numbers, so going from 0 to 720 makes two
    // full turns.
    Tween tw = Make<Vector3>(t, get, set, euler, duration);
    // The angles are then added to the starting ones. Setting this after the start is in time,
    // because Startup runs only in the first GoTo.
    if (mode == RotateMode::LocalAxisAdd) tw.SetRelative(true);
    return tw;
}
}  // namespace

Tween DOMove(Transform* t, const Vector3& to, float d) {
    return Make<Vector3>(
        t, [t] { return t->position(); }, [t](const Vector3& v) { t->SetPosition(v); }, to, d);
}
Tween DOLocalMove(Transform* t, const Vector3& to, float d) {
    return Make<Vector3>(
        t, [t] { return t->localPosition(); }, [t](const Vector3& v) { t->SetLocalPosition(v); }, to, d);
}

// One axis of a vector property, the others left as they are at each step.
#define AXIS_TWEEN(Name, Get, Set, Axis)          \
    Tween Name(Transform* t, float to, float d) { \
        return Make<float>(                       \
            t, [t] { return t->Get().Axis; },     \
            [t](const float& v) {                 \
                Vector3 p = t->Get();             \
                p.Axis = v;                       \
                t->Set(p);                        \
            },                                    \
            to, d);                               \
    }
// The setter reads the vector afresh at each step, so an X and a Y tween of one transform can run
// together without undoing each other.
AXIS_TWEEN(DOMoveX, position, SetPosition, x)
AXIS_TWEEN(DOMoveY, position, SetPosition, y)
AXIS_TWEEN(DOMoveZ, position, SetPosition, z)
AXIS_TWEEN(DOLocalMoveX, localPosition, SetLocalPosition, x)
AXIS_TWEEN(DOLocalMoveY, localPosition, SetLocalPosition, y)
AXIS_TWEEN(DOLocalMoveZ, localPosition, SetLocalPosition, z)
AXIS_TWEEN(DOScaleX, localScale, SetLocalScale, x)
AXIS_TWEEN(DOScaleY, localScale, SetLocalScale, y)
AXIS_TWEEN(DOScaleZ, localScale, SetLocalScale, z)
#undef AXIS_TWEEN

Tween DOScale(Transform* t, const Vector3& to, float d) {
    return Make<Vector3>(
        t, [t] { return t->localScale(); }, [t](const Vector3& v) { t->SetLocalScale(v); }, to, d);
}
Tween DOScale(Transform* t, float to, float d) { return DOScale(t, Vector3(to, to, to), d); }

Tween DORotate(Transform* t, const Vector3& euler, float d, RotateMode mode) {
    return EulerTween(t, euler, d, mode, false);
}
Tween DOLocalRotate(Transform* t, const Vector3& euler, float d, RotateMode mode) {
    return EulerTween(t, euler, d, mode, true);
}
Tween DORotateQuaternion(Transform* t, const Quaternion& to, float d) {
    return Make<Quaternion>(
        t, [t] { return t->rotation(); }, [t](const Quaternion& q) { t->SetRotation(q); }, to, d);
}
Tween DOLocalRotateQuaternion(Transform* t, const Quaternion& to, float d) {
    return Make<Quaternion>(
        t, [t] { return t->localRotation(); }, [t](const Quaternion& q) { t->SetLocalRotation(q); }, to, d);
}
Tween DOLookAt(Transform* t, const Vector3& towards, float d, const Vector3& up) {
    if (!t) return Tween();
    // The direction is fixed at the call; later movement of the transform or of the point looked
    // at does not change the goal.
    Vector3 dir = towards - t->position();
    // A point at the transform's own position gives no direction. The tween then holds the current
    // rotation, but still lasts d seconds.
    if (dir.sqrMagnitude() < 1e-12f) return DORotateQuaternion(t, t->rotation(), d);
    return DORotateQuaternion(t, Quaternion::LookRotation(dir, up), d);
}

// Builds its core by hand instead of through MakeOffset, because the curve needs the start
// position that the getter reads.
Tween DOJump(Transform* t, const Vector3& to, float power, int jumps, float d) {
    if (!t) return Tween();
    if (jumps < 1) jumps = 1;
    // Shared by the getter, which fills it, and the offset curve, which reads it. It is zero until
    // the getter has run.
    auto start = std::make_shared<Vector3>();
    auto core = std::make_shared<OffsetTween<Vector3>>();
    core->getter = [t, start] {
        *start = t->position();
        return *start;
    };
    core->setter = [t](const Vector3& v) { t->SetPosition(v); };
    core->offset = [start, to, power, jumps](float p) {
        Vector3 along = (to - *start) * p;
        float phase = p * static_cast<float>(jumps);
        float local = phase - std::floor(phase);
        // A parabola that is 0 at both ends of a jump and `power` in the middle. With 2 jumps and
        // power 3, p = 0.25 gives local = 0.5 and height 3.
        float height = 4.0f * power * local * (1.0f - local);
        return along + Vector3(0, height, 0);
    };
    core->duration = d;
    core->ease = Ease::Linear;
    Tween tw = Tweens::Start(core);
    tw.SetTarget(t);
    // The offset curve ends at the jump's end point, so the last step lands exactly there.
    tw.OnComplete([t, to] { t->SetPosition(to); });
    return tw;
}

// A sine with `vibrato` half waves under a strength that falls linearly to 0. With vibrato 10 and
// elasticity 0.5, t = 0.05 gives 0.95 of the punch, and t = 0.15 gives -0.85 * 0.5 = -0.425 of it.
Vector3 PunchOffset(const Vector3& punch, float t, int vibrato, float elasticity) {
    if (t >= 1.0f) return Vector3::zero();
    float swings = static_cast<float>(std::max(1, vibrato));
    float decay = 1.0f - t;
    // Elasticity 0 only goes out and back; 1 swings past the start value at full strength.
    float wave = std::sin(t * swings * Mathf::PI);
    if (wave < 0.0f) wave *= Mathf::Clamp01(elasticity);
    return punch * (wave * decay);
}

Vector3 ShakeCurve::operator()(float t) const {
    if (t >= 1.0f || !kicks || kicks->empty()) return Vector3::zero();
    size_t n = kicks->size();
    float pos = t * static_cast<float>(n);
    // The limit keeps the index in range if rounding brings pos up to n.
    size_t i = std::min(n - 1, static_cast<size_t>(pos));
    float local = pos - static_cast<float>(i);
    Vector3 a = i == 0 ? Vector3::zero() : (*kicks)[i - 1];
    // The last segment heads for zero instead of its own kick, so the shake settles even without
    // fadeOut.
    Vector3 b = i + 1 == n ? Vector3::zero() : (*kicks)[i];
    Vector3 v = Vector3::Lerp(a, b, local);
    float fade = fadeOut ? 1.0f - t : 1.0f;
    return Vector3::Scale(v, strength) * fade;
}

ShakeCurve MakeShakeCurve(const Vector3& strength, float duration, int vibrato, float randomness, bool fadeOut) {
    ShakeCurve c{strength, vibrato, randomness, fadeOut, std::make_shared<std::vector<Vector3>>()};
    // Here vibrato counts jolts per second: 0.5 seconds at 10 gives 5. At least 2 are needed,
    // because a single segment would run from zero to zero and not move.
    int count =
        std::max(2, static_cast<int>(std::ceil(std::max(0.0f, duration) * static_cast<float>(std::max(1, vibrato)))));
    // Random is drawn once for the first direction, then twice per jolt. Changing the number or
    // order of draws changes the results for a given seed.
    Vector3 dir = Random::onUnitSphere();
    for (int i = 0; i < count; ++i) {
        // Each jolt turns away from the previous one by up to `randomness` degrees.
        float turn = Random::Range(-randomness, randomness);
        dir = Quaternion::AngleAxis(180.0f + turn, Random::onUnitSphere()) * dir;
        c.kicks->push_back(dir.normalized());
    }
    return c;
}

// The curve copies its parameters, since `punch` is a reference that may be gone when the tween
// runs.
Tween DOPunchPosition(Transform* t, const Vector3& punch, float d, int vibrato, float elasticity) {
    return MakeOffset<Vector3>(
        t, [t] { return t->localPosition(); }, [t](const Vector3& v) { t->SetLocalPosition(v); },
        [=](float p) { return PunchOffset(punch, p, vibrato, elasticity); }, d);
}
Tween DOPunchScale(Transform* t, const Vector3& punch, float d, int vibrato, float elasticity) {
    return MakeOffset<Vector3>(
        t, [t] { return t->localScale(); }, [t](const Vector3& v) { t->SetLocalScale(v); },
        [=](float p) { return PunchOffset(punch, p, vibrato, elasticity); }, d);
}
// The punch is in degrees and is added to the local Euler angles.
Tween DOPunchRotation(Transform* t, const Vector3& punch, float d, int vibrato, float elasticity) {
    return MakeOffset<Vector3>(
        t, [t] { return t->localEulerAngles(); }, [t](const Vector3& v) { t->SetLocalEulerAngles(v); },
        [=](float p) { return PunchOffset(punch, p, vibrato, elasticity); }, d);
}
// The kicks are drawn now, not when the tween starts, and before the null check, so a null
// transform still uses up random numbers.
Tween DOShakePosition(Transform* t, float d, const Vector3& strength, int vibrato, float randomness, bool fadeOut) {
    ShakeCurve c = MakeShakeCurve(strength, d, vibrato, randomness, fadeOut);
    return MakeOffset<Vector3>(
        t, [t] { return t->localPosition(); }, [t](const Vector3& v) { t->SetLocalPosition(v); }, c, d);
}
// Strength is the largest swing in degrees for each Euler axis, since each kick is a unit vector
// scaled by it.
Tween DOShakeRotation(Transform* t, float d, const Vector3& strength, int vibrato, float randomness, bool fadeOut) {
    ShakeCurve c = MakeShakeCurve(strength, d, vibrato, randomness, fadeOut);
    return MakeOffset<Vector3>(
        t, [t] { return t->localEulerAngles(); }, [t](const Vector3& v) { t->SetLocalEulerAngles(v); }, c, d);
}
Tween DOShakeScale(Transform* t, float d, const Vector3& strength, int vibrato, float randomness, bool fadeOut) {
    ShakeCurve c = MakeShakeCurve(strength, d, vibrato, randomness, fadeOut);
    return MakeOffset<Vector3>(
        t, [t] { return t->localScale(); }, [t](const Vector3& v) { t->SetLocalScale(v); }, c, d);
}

}  // namespace engine
