// Tweens of a transform's position, rotation and scale; each dies with its transform.
#pragma once

#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"

namespace engine {

enum class RotateMode { Fast, FastBeyond360, LocalAxisAdd };

Tween DOMove(Transform* t, const Vector3& to, float duration);
Tween DOMoveX(Transform* t, float to, float duration);
Tween DOMoveY(Transform* t, float to, float duration);
Tween DOMoveZ(Transform* t, float to, float duration);
Tween DOLocalMove(Transform* t, const Vector3& to, float duration);
Tween DOLocalMoveX(Transform* t, float to, float duration);
Tween DOLocalMoveY(Transform* t, float to, float duration);
Tween DOLocalMoveZ(Transform* t, float to, float duration);
Tween DOScale(Transform* t, const Vector3& to, float duration);
Tween DOScale(Transform* t, float to, float duration);
Tween DOScaleX(Transform* t, float to, float duration);
Tween DOScaleY(Transform* t, float to, float duration);
Tween DOScaleZ(Transform* t, float to, float duration);
// Euler angles in degrees. Fast takes the shortest way; FastBeyond360 turns through every degree asked.
Tween DORotate(Transform* t, const Vector3& euler, float duration, RotateMode mode = RotateMode::Fast);
Tween DOLocalRotate(Transform* t, const Vector3& euler, float duration, RotateMode mode = RotateMode::Fast);
Tween DORotateQuaternion(Transform* t, const Quaternion& to, float duration);
Tween DOLocalRotateQuaternion(Transform* t, const Quaternion& to, float duration);
Tween DOLookAt(Transform* t, const Vector3& towards, float duration, const Vector3& up = Vector3::up());
// Jumps to `to` along arcs of height `power`.
Tween DOJump(Transform* t, const Vector3& to, float power, int jumps, float duration);
// Swings around the current value and settles back on it.
Tween DOPunchPosition(Transform* t, const Vector3& punch, float duration, int vibrato = 10, float elasticity = 1.0f);
Tween DOPunchScale(Transform* t, const Vector3& punch, float duration, int vibrato = 10, float elasticity = 1.0f);
Tween DOPunchRotation(Transform* t, const Vector3& punch, float duration, int vibrato = 10, float elasticity = 1.0f);
// Random jolts that fade out and end on the starting value.
Tween DOShakePosition(Transform* t, float duration, const Vector3& strength = Vector3::one(), int vibrato = 10,
                      float randomness = 90.0f, bool fadeOut = true);
Tween DOShakeRotation(Transform* t, float duration, const Vector3& strength = Vector3(90, 90, 90), int vibrato = 10,
                      float randomness = 90.0f, bool fadeOut = true);
Tween DOShakeScale(Transform* t, float duration, const Vector3& strength = Vector3::one(), int vibrato = 10,
                   float randomness = 90.0f, bool fadeOut = true);

// The offset curves behind punches and shakes, by linear progress 0..1 (zero at 1); shared by the
// other libraries' punch and shake tweens.
Vector3 PunchOffset(const Vector3& punch, float t, int vibrato, float elasticity);
struct ShakeCurve {
    Vector3 strength;
    int vibrato;
    float randomness;
    bool fadeOut;
    std::shared_ptr<std::vector<Vector3>> kicks;  // one random direction per jolt, drawn at creation
    Vector3 operator()(float t) const;
};
ShakeCurve MakeShakeCurve(const Vector3& strength, float duration, int vibrato, float randomness, bool fadeOut);

}  // namespace engine
