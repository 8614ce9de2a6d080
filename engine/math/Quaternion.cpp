/*
 * Converts rotations between quaternions, Euler angles, axis and angle, and direction pairs, and
 * blends or compares them. Most of the arithmetic runs in double and narrows to float at the end.
 * Results that may have drifted from unit length pass through FromDouble, which normalises them.
 * LookRotation builds three axes and hands them to FromMatrix, and RotateTowards combines Angle
 * with SlerpUnclamped.
 */
#include "engine/math/Quaternion.h"

namespace engine {

namespace {

constexpr double DEG2RAD = 3.14159265358979323846 / 180.0;
constexpr double RAD2DEG = 180.0 / 3.14159265358979323846;

Quaternion FromDouble(double x, double y, double z, double w) {
    double n = std::sqrt(x * x + y * y + z * z + w * w);
    // Too short to carry a direction, so dividing would only magnify noise.
    if (n < 1e-12) return Quaternion::identity();
    return {static_cast<float>(x / n), static_cast<float>(y / n), static_cast<float>(z / n), static_cast<float>(w / n)};
}

// Rotation matrix, given as m<row><col>, to quaternion (Shepperd's method).
Quaternion FromMatrix(double m00, double m01, double m02, double m10, double m11, double m12, double m20, double m21,
                      double m22) {
    double trace = m00 + m11 + m22;
    // For a rotation matrix the trace is 4w² - 1, so s is 4w here. Identity has trace 3, giving s
    // = 4 and w = 1.
    if (trace > 0.0) {
        double s = std::sqrt(trace + 1.0) * 2.0;
        return FromDouble((m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25 * s);
    }
    // With w small, the largest diagonal element picks the largest of x, y and z, which keeps the
    // divisor s well away from 0. Half a turn about X has the diagonal 1, -1, -1, so s = 4 and x =
    // 1.
    if (m00 > m11 && m00 > m22) {
        double s = std::sqrt(1.0 + m00 - m11 - m22) * 2.0;
        return FromDouble(0.25 * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s);
    }
    if (m11 > m22) {
        double s = std::sqrt(1.0 + m11 - m00 - m22) * 2.0;
        return FromDouble((m01 + m10) / s, 0.25 * s, (m12 + m21) / s, (m02 - m20) / s);
    }
    double s = std::sqrt(1.0 + m22 - m00 - m11) * 2.0;
    return FromDouble((m02 + m20) / s, (m12 + m21) / s, 0.25 * s, (m10 - m01) / s);
}

float WrapDegrees(double a) {
    // fmod keeps the sign of its input, so -30 stays -30 and needs the shift to 330.
    a = std::fmod(a, 360.0);
    if (a < 0.0) a += 360.0;
    // A tiny negative angle lands on 360 after the shift, in double or after narrowing to float.
    float f = static_cast<float>(a);
    return f >= 360.0f ? 0.0f : f;
}

}  // namespace

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    // A quaternion holds half angles: yaw 90 gives y = w = sin 45 = 0.7071.
    double hx = xDeg * DEG2RAD * 0.5, hy = yDeg * DEG2RAD * 0.5, hz = zDeg * DEG2RAD * 0.5;
    double cx = std::cos(hx), sx = std::sin(hx);
    double cy = std::cos(hy), sy = std::sin(hy);
    double cz = std::cos(hz), sz = std::sin(hz);
    // qy * qx * qz expanded.
    double x = cy * sx * cz + sy * cx * sz;
    double y = sy * cx * cz - cy * sx * sz;
    double z = cy * cx * sz - sy * sx * cz;
    double w = cy * cx * cz + sy * sx * sz;
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), static_cast<float>(w)};
}

Vector3 Quaternion::eulerAngles() const {
    double qx = x, qy = y, qz = z, qw = w;
    double n = qx * qx + qy * qy + qz * qz + qw * qw;
    if (n < 1e-12) return Vector3::zero();
    // Dividing by the squared length lets a quaternion that isn't unit length give correct matrix
    // elements.
    double s = 2.0 / n;
    double m02 = s * (qx * qz + qw * qy);
    double m12 = s * (qy * qz - qw * qx);
    double m22 = 1.0 - s * (qx * qx + qy * qy);
    double m10 = s * (qx * qy + qw * qz);
    double m11 = 1.0 - s * (qx * qx + qz * qz);
    double m00 = 1.0 - s * (qy * qy + qz * qz);
    double m20 = s * (qx * qz - qw * qy);
    double sinX = -m12;
    double ex, ey, ez;
    // Within about 0.08 degrees of vertical, the atan2 arguments of the general case shrink
    // towards 0 and stop being reliable.
    if (sinX >= 0.999999) {
        // Looking straight down: yaw and roll share one axis; put it all in yaw.
        ex = 90.0;
        // Here the two elements hold only yaw minus roll: yaw 30 with roll 10 comes back as yaw
        // 20, roll 0, which is the same rotation.
        ey = std::atan2(-m20, m00) * RAD2DEG;
        ez = 0.0;
    } else if (sinX <= -0.999999) {
        ex = -90.0;
        // Looking straight up they hold yaw plus roll instead, so the same angles give yaw 40.
        ey = std::atan2(-m20, m00) * RAD2DEG;
        ez = 0.0;
    } else {
        // asin stays within -90..90, so a pitch of -30 is returned as 330 after wrapping.
        ex = std::asin(sinX) * RAD2DEG;
        ey = std::atan2(m02, m22) * RAD2DEG;
        ez = std::atan2(m10, m11) * RAD2DEG;
    }
    return {WrapDegrees(ex), WrapDegrees(ey), WrapDegrees(ez)};
}

Quaternion Quaternion::AngleAxis(float angleDeg, Vector3 axis) {
    double ax = axis.x, ay = axis.y, az = axis.z;
    double len = std::sqrt(ax * ax + ay * ay + az * az);
    if (len < 1e-12) return identity();
    double half = angleDeg * DEG2RAD * 0.5;
    // Dividing by len here normalises the axis in the same step.
    double s = std::sin(half) / len;
    return {static_cast<float>(ax * s), static_cast<float>(ay * s), static_cast<float>(az * s),
            static_cast<float>(std::cos(half))};
}

void Quaternion::ToAngleAxis(float& angleDeg, Vector3& axis) const {
    Quaternion q = normalized();
    // Rounding can leave w just outside -1..1, where acos would give NaN.
    double w = Mathf::Clamp(q.w, -1.0f, 1.0f);
    // The angle runs from 0 to 360, not to 180: w = -0.5 gives 240.
    angleDeg = static_cast<float>(2.0 * std::acos(w) * RAD2DEG);
    double s = std::sqrt(1.0 - w * w);
    // Near 0 or 360 degrees the axis is undefined and s is almost 0, so a fixed axis is used.
    if (s < 1e-6) {
        axis = Vector3::right();
    } else {
        axis = {static_cast<float>(q.x / s), static_cast<float>(q.y / s), static_cast<float>(q.z / s)};
    }
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    Vector3 f = forward.normalized();
    if (f == Vector3::zero()) return identity();
    Vector3 r = Vector3::Cross(up, f);
    // Also catches a zero up vector. As up isn't normalised, its length counts in this threshold.
    if (r.sqrMagnitude() < 1e-12f) return FromToRotation(Vector3::forward(), f);
    r.Normalize();
    // up need not be perpendicular to f, so it is rebuilt here; f and r are perpendicular unit
    // vectors, which makes u unit length too.
    Vector3 u = Vector3::Cross(f, r);
    // Columns of the rotation matrix are right, up and forward.
    return FromMatrix(r.x, u.x, f.x, r.y, u.y, f.y, r.z, u.z, f.z);
}

Quaternion Quaternion::FromToRotation(Vector3 fromDirection, Vector3 toDirection) {
    Vector3 a = fromDirection.normalized(), b = toDirection.normalized();
    if (a == Vector3::zero() || b == Vector3::zero()) return identity();
    double d = Vector3::Dot(a, b);
    if (d >= 1.0 - 1e-7) return identity();
    if (d <= -1.0 + 1e-7) {
        // Opposite directions: half a turn about any axis perpendicular to a.
        Vector3 axis = Vector3::Cross(Vector3::right(), a);
        // When a lies along the X axis the first cross product vanishes, so Y is used instead.
        if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up(), a);
        axis.Normalize();
        return {axis.x, axis.y, axis.z, 0.0f};
    }
    Vector3 c = Vector3::Cross(a, b);
    // The cross product has length sin and w is 1 + cos, which normalises to the half angle: at 90
    // degrees both are 1 and become 0.7071. Near 180 both vanish, hence the branch above.
    return FromDouble(c.x, c.y, c.z, 1.0 + d);
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
    double ax = a.x, ay = a.y, az = a.z, aw = a.w;
    double bx = b.x, by = b.y, bz = b.z, bw = b.w;
    double cosTheta = ax * bx + ay * by + az * bz + aw * bw;
    // q and -q are the same rotation, so flipping b selects the shorter arc.
    if (cosTheta < 0.0) {
        bx = -bx, by = -by, bz = -bz, bw = -bw;
        cosTheta = -cosTheta;
    }
    double wa, wb;
    // Below about 1.8 degrees between the quaternions, sinTheta nears 0; linear weights are close
    // enough, and FromDouble restores the length.
    if (cosTheta > 0.9995) {
        wa = 1.0 - t;
        wb = t;
    } else {
        double theta = std::acos(cosTheta);
        double sinTheta = std::sin(theta);
        wa = std::sin((1.0 - t) * theta) / sinTheta;
        wb = std::sin(t * theta) / sinTheta;
    }
    return FromDouble(ax * wa + bx * wb, ay * wa + by * wb, az * wa + bz * wb, aw * wa + bw * wb);
}

Quaternion Quaternion::LerpUnclamped(Quaternion a, Quaternion b, float t) {
    double sign = Dot(a, b) < 0.0f ? -1.0 : 1.0;
    // Cheaper than the spherical form, but the turn speed varies slightly along the arc.
    double u = 1.0 - t, v = t * sign;
    return FromDouble(a.x * u + b.x * v, a.y * u + b.y * v, a.z * u + b.z * v, a.w * u + b.w * v);
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta) {
    float angle = Angle(from, to);
    // Avoids dividing by zero and lands exactly on to.
    if (angle == 0.0f) return to;
    // 30 degrees out of 90 gives t = 1/3, and a step past the target is capped at 1. A negative
    // step isn't limited and turns away from to.
    return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegreesDelta / angle));
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    double d = std::fabs(static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y +
                         static_cast<double>(a.z) * b.z + static_cast<double>(a.w) * b.w);
    double na = std::sqrt(Dot(a, a)), nb = std::sqrt(Dot(b, b));
    if (na < 1e-12 || nb < 1e-12) return 0.0f;
    d /= na * nb;
    // Differences under about 0.05 degrees count as 0, so RotateTowards snaps to its target there.
    // This also keeps acos within its domain.
    if (d >= 1.0 - 1e-7) return 0.0f;
    // The dot product is the cosine of half the angle, hence the doubling: 0.7071 gives 45, then
    // 90.
    return static_cast<float>(std::acos(d) * 2.0 * RAD2DEG);
}

Quaternion Quaternion::Inverse(Quaternion q) {
    float n = Dot(q, q);
    if (n < 1e-12f) return identity();
    // Dividing by the squared length gives the true inverse for other lengths as well: length 2
    // gives length 0.5.
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

Quaternion Quaternion::normalized() const { return FromDouble(x, y, z, w); }

}  // namespace engine
