/*
 * Builds placement and projection matrices and does the algebra that combines, inverts and applies
 * them. The builders start from a zero or identity matrix and write just the entries that differ.
 * Rotate and LookAt both go through TRS, while inverse and determinant share one cofactor routine.
 * Nothing here keeps state: results come back by value and the operands stay unchanged.
 */
#include "engine/math/Matrix4x4.h"

#include <cmath>

namespace engine {

Matrix4x4 Matrix4x4::Translate(Vector3 v) {
    Matrix4x4 r = identity();
    r.m[12] = v.x, r.m[13] = v.y, r.m[14] = v.z;
    return r;
}

Matrix4x4 Matrix4x4::Scale(Vector3 v) {
    Matrix4x4 r;
    // The matrix starts as all zeros, so m[15] has to be set too, or w would become 0 for points.
    r.m[0] = v.x, r.m[5] = v.y, r.m[10] = v.z, r.m[15] = 1.0f;
    return r;
}

Matrix4x4 Matrix4x4::Rotate(Quaternion q) { return TRS(Vector3::zero(), q, Vector3::one()); }

// Writes the combined matrix directly instead of multiplying three. q must have unit length, since
// nothing here normalises it and another length would distort the axes.
Matrix4x4 Matrix4x4::TRS(Vector3 pos, Quaternion q, Vector3 s) {
    float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    Matrix4x4 r;
    // Each column is a rotated axis times its own scale factor, which is what makes the scale act
    // before the rotation. A yaw of 90 has yy = wy = 1, so the third column becomes (s.z, 0, 0):
    // +Z turns to +X.
    r.m[0] = (1.0f - (yy + zz)) * s.x, r.m[1] = (xy + wz) * s.x, r.m[2] = (xz - wy) * s.x;
    r.m[4] = (xy - wz) * s.y, r.m[5] = (1.0f - (xx + zz)) * s.y, r.m[6] = (yz + wx) * s.y;
    r.m[8] = (xz + wy) * s.z, r.m[9] = (yz - wx) * s.z, r.m[10] = (1.0f - (xx + yy)) * s.z;
    r.m[12] = pos.x, r.m[13] = pos.y, r.m[14] = pos.z, r.m[15] = 1.0f;
    return r;
}

// fovDeg is the vertical angle, as aspect divides the x scale only. zNear and zFar must differ.
// With near 1 and far 3 the z row is -2 and -3, so z = -1 gives -1 / 1 = -1 and z = -3 gives 3 / 3
// = 1.
Matrix4x4 Matrix4x4::Perspective(float fovDeg, float aspect, float zNear, float zFar) {
    float f = 1.0f / std::tan(fovDeg * Mathf::Deg2Rad * 0.5f);
    Matrix4x4 r;
    r(0, 0) = f / aspect;
    r(1, 1) = f;
    r(2, 2) = (zFar + zNear) / (zNear - zFar);
    r(2, 3) = 2.0f * zFar * zNear / (zNear - zFar);
    // Puts -z into w, so the later divide shrinks things with distance; r(3, 3) has to stay 0 for
    // this.
    r(3, 2) = -1.0f;
    return r;
}

// Starting from identity keeps w at 1, so there is no perspective. The two bounds of each pair
// must differ, as their difference is a divisor. With left 0 and right 800, x = 0 maps to -1 and x
// = 800 to 1.
Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
    Matrix4x4 r = identity();
    r(0, 0) = 2.0f / (right - left);
    r(1, 1) = 2.0f / (top - bottom);
    r(2, 2) = -2.0f / (zFar - zNear);
    r(0, 3) = -(right + left) / (right - left);
    r(1, 3) = -(top + bottom) / (top - bottom);
    r(2, 3) = -(zFar + zNear) / (zFar - zNear);
    return r;
}

// If from equals to, LookRotation gets a zero direction and gives identity, leaving a pure
// translation.
Matrix4x4 Matrix4x4::LookAt(Vector3 from, Vector3 to, Vector3 up) {
    return TRS(from, Quaternion::LookRotation(to - from, up), Vector3::one());
}

Matrix4x4 Matrix4x4::transpose() const {
    Matrix4x4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) r(row, col) = (*this)(col, row);
    return r;
}

namespace {

// Cofactors of the 4x4 matrix (the classic expansion by 2x2 minors), computed in double.
void Adjugate(const float* a, double* inv, double& det) {
    double m[16];
    // Widens before multiplying, so that the cancelling products below lose less precision.
    for (int i = 0; i < 16; ++i) m[i] = a[i];
    // Each cofactor is stored at its transposed place, so dividing by the determinant is all that
    // is left for the inverse.
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
              m[8] * m[2] * m[5];
    // Expands along the first column, reusing four cofactors, so it must come after them. For the
    // diagonal 2, 3, 4, 1, inv[0] is 12 and det is 24.
    det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
}

}  // namespace

Matrix4x4 Matrix4x4::inverse() const {
    double inv[16], det;
    Adjugate(m, inv, det);
    // Rejects just an exact zero or a non-finite determinant. There is no tolerance because small
    // scales are valid: a uniform 0.0001 has a determinant of about 1e-12 and still inverts.
    if (det == 0.0 || !std::isfinite(det)) return zero();
    Matrix4x4 r;
    double invDet = 1.0 / det;
    for (int i = 0; i < 16; ++i) r.m[i] = static_cast<float>(inv[i] * invDet);
    return r;
}

float Matrix4x4::determinant() const {
    double inv[16], det;
    Adjugate(m, inv, det);
    return static_cast<float>(det);
}

// The compare is exact, so a product that is identity only up to rounding gives false.
bool Matrix4x4::isIdentity() const { return *this == identity(); }

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    Vector4 r = *this * Vector4(p, 1.0f);
    if (r.w == 0.0f) return r.ToVector3();
    // An affine matrix has w = 1 and is unaffected. A negative w divides as well, which mirrors x
    // and y for points behind a perspective camera.
    float invW = 1.0f / r.w;
    return {r.x * invW, r.y * invW, r.z * invW};
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 r;
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            // Column col of the result is a applied to column col of b. The sum goes to a separate
            // r because a and b may be the same object.
            r.m[col * 4 + row] = a.m[row] * b.m[col * 4] + a.m[4 + row] * b.m[col * 4 + 1] +
                                 a.m[8 + row] * b.m[col * 4 + 2] + a.m[12 + row] * b.m[col * 4 + 3];
        }
    }
    return r;
}

bool operator==(const Matrix4x4& a, const Matrix4x4& b) {
    for (int i = 0; i < 16; ++i)
        if (a.m[i] != b.m[i]) return false;
    return true;
}

}  // namespace engine
