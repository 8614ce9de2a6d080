/*
 * Implements the vector motions that are too long for the headers: spring-like smoothing in two
 * and three dimensions, and turning one direction towards another. Both SmoothDamps limit the
 * distance to the target, step each axis through the shared Spring, and then check the whole
 * vector for overshoot.
 */
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

namespace {

// One axis of the critically damped spring shared by the vector SmoothDamps; the overshoot guard is done
// on the whole vector by the callers.
struct Spring {
    float omega, e, deltaTime;
    Spring(float smoothTime, float dt) : deltaTime(dt) {
        omega = 2.0f / smoothTime;
        float x = omega * dt;
        e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    }
    // change is current - target after the speed clamp; returns output, updates velocity.
    float Step(float target, float change, float& velocity) const {
        // temp is computed from the old velocity, so it must come before the velocity is
        // overwritten.
        float temp = (velocity + omega * change) * deltaTime;
        velocity = (velocity - omega * temp) * e;
        return target + (change + temp) * e;
    }
};

}  // namespace

Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float maxSpeed,
                            float deltaTime) {
    // A floor on smoothTime keeps omega = 2 / smoothTime finite when the caller passes zero or
    // less.
    smoothTime = Mathf::Max(0.0001f, smoothTime);
    Spring spring(smoothTime, deltaTime);
    Vector3 originalTarget = target;
    // Limiting the gap limits the speed. With a gap of 10, maxSpeed 2 and smoothTime 1, the spring
    // sees a target only 2 away, while originalTarget keeps the real one for the overshoot check.
    Vector3 change = ClampMagnitude(current - target, maxSpeed * smoothTime);
    target = current - change;
    Vector3 output(spring.Step(target.x, change.x, velocity.x), spring.Step(target.y, change.y, velocity.y),
                   spring.Step(target.z, change.z, velocity.z));
    // Never overshoot the target.
    if (Dot(originalTarget - current, output - originalTarget) > 0.0f) {
        output = originalTarget;
        // output now equals originalTarget, so the velocity becomes zero; the test avoids 0 / 0
        // when no time passes.
        velocity = deltaTime > 0.0f ? (output - originalTarget) / deltaTime : zero();
    }
    return output;
}

Vector2 Vector2::SmoothDamp(Vector2 current, Vector2 target, Vector2& velocity, float smoothTime, float maxSpeed,
                            float deltaTime) {
    smoothTime = Mathf::Max(0.0001f, smoothTime);
    Spring spring(smoothTime, deltaTime);
    Vector2 originalTarget = target;
    Vector2 change = ClampMagnitude(current - target, maxSpeed * smoothTime);
    target = current - change;
    Vector2 output(spring.Step(target.x, change.x, velocity.x), spring.Step(target.y, change.y, velocity.y));
    // A positive dot product means the output lies beyond the target: from 0 to 10, an output of
    // 10.5 gives 10 * 0.5 > 0.
    if (Dot(originalTarget - current, output - originalTarget) > 0.0f) {
        output = originalTarget;
        velocity = deltaTime > 0.0f ? (output - originalTarget) / deltaTime : zero();
    }
    return output;
}

Vector3 Vector3::RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta, float maxMagnitudeDelta) {
    float currentMag = current.magnitude(), targetMag = target.magnitude();
    // A vector of almost no length has no direction to turn, so it moves in a straight line
    // instead.
    if (currentMag < 1e-5f || targetMag < 1e-5f) return MoveTowards(current, target, maxMagnitudeDelta);
    Vector3 from = current / currentMag, to = target / targetMag;
    float angle = Angle(from, to) * Mathf::Deg2Rad;
    float turn = Mathf::Min(angle, maxRadiansDelta);
    Vector3 dir = to;
    // When the allowed turn covers the whole angle, dir stays exactly on the target direction,
    // with no rotation error.
    if (angle > 0.0f && turn < angle) {
        Vector3 axis = Cross(from, to);
        // Both inputs have unit length, so a tiny cross product means they lie on one line and
        // give no usable axis. If from is nearly vertical, up() would be parallel to it as well,
        // which is why right() takes over.
        if (axis.sqrMagnitude() < 1e-12f) {
            // Opposite directions: any perpendicular axis will do.
            axis = Cross(from, Mathf::Abs(from.y) < 0.99f ? up() : right());
        }
        dir = Quaternion::AngleAxis(turn * Mathf::Rad2Deg, axis) * from;
    }
    // Length changes separately from direction: going from 2 towards 5 with a limit of 1 gives 3.
    return dir * Mathf::MoveTowards(currentMag, targetMag, maxMagnitudeDelta);
}

}  // namespace engine
