/*
 * Checks how 4x4 matrices are stored, combined, inverted and used for projection. The layout test
 * fixes the element order that the others build on; after that, matrices are judged mostly by
 * where they send known points, or by comparing a product with the matrix it should equal. The
 * tolerances absorb float rounding and are wider where a projection spans a large depth range.
 */
#include <gtest/gtest.h>

#include "engine/math/Matrix4x4.h"

using namespace engine;

namespace {
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
void ExpectNear(const Matrix4x4& a, const Matrix4x4& b, float eps = 1e-4f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], eps) << "element " << i;
}
}  // namespace

TEST(Matrix4x4, LayoutIsColumnMajor) {
    Matrix4x4 t = Matrix4x4::Translate({1, 2, 3});
    // Elements are stored column by column, at column * 4 + row, so the translation sits at 12 to
    // 14, while the call operator takes the row first.
    EXPECT_EQ(t.m[12], 1);
    EXPECT_EQ(t.m[13], 2);
    EXPECT_EQ(t.m[14], 3);
    EXPECT_EQ(t(0, 3), 1);
    EXPECT_EQ(t.GetColumn(3), Vector4(1, 2, 3, 1));
    EXPECT_EQ(t.GetRow(0), Vector4(1, 0, 0, 1));
    EXPECT_EQ(t.transpose().GetRow(3), Vector4(1, 2, 3, 1));
}

TEST(Matrix4x4, TrsScalesThenRotatesThenMoves) {
    Quaternion rot = Quaternion::Euler(0, 90, 0);
    Matrix4x4 m = Matrix4x4::TRS({10, 0, 0}, rot, {2, 2, 2});
    // (0, 0, 1) is scaled to (0, 0, 2), turned by the yaw to (2, 0, 0) and moved to (12, 0, 0).
    // MultiplyVector below leaves out the move.
    ExpectNear(m.MultiplyPoint3x4({0, 0, 1}), {12, 0, 0});
    ExpectNear(m.MultiplyPoint({0, 0, 1}), {12, 0, 0});
    ExpectNear(m.MultiplyVector({0, 0, 1}), {2, 0, 0});
    ExpectNear(m, Matrix4x4::Translate({10, 0, 0}) * Matrix4x4::Rotate(rot) * Matrix4x4::Scale({2, 2, 2}));
    // The target lies straight ahead along +Z, so no rotation is left, only the move.
    ExpectNear(Matrix4x4::LookAt({1, 2, 3}, {1, 2, 10}, Vector3::up()), Matrix4x4::Translate({1, 2, 3}));
}

TEST(Matrix4x4, InverseUndoesTheTransform) {
    Matrix4x4 m = Matrix4x4::TRS({3, -4, 5}, Quaternion::Euler(20, 50, -35), {1.5f, 0.5f, 3});
    ExpectNear(m * m.inverse(), Matrix4x4::identity());
    ExpectNear(m.inverse() * m, Matrix4x4::identity());
    Vector3 p(0.25f, 7, -2);
    ExpectNear(m.inverse().MultiplyPoint(m.MultiplyPoint(p)), p);
    Matrix4x4 proj = Matrix4x4::Perspective(60, 16.0f / 9.0f, 0.3f, 1000);
    ExpectNear(proj * proj.inverse(), Matrix4x4::identity(), 1e-3f);
    // A singular matrix has no inverse: zero, not NaN or infinity.
    EXPECT_EQ(Matrix4x4::Scale({1, 0, 1}).inverse(), Matrix4x4::zero());
    EXPECT_FLOAT_EQ(Matrix4x4::Scale({2, 3, 4}).determinant(), 24);
}

TEST(Matrix4x4, ProjectionsMapTheViewVolumeToOpenGlClipSpace) {
    Matrix4x4 p = Matrix4x4::Perspective(90, 2, 1, 100);
    // The view looks along -Z, so near at -1 maps to depth -1 and far at -100 to +1. MultiplyPoint
    // has to divide by w for this to come out.
    ExpectNear(p.MultiplyPoint({0, 0, -1}), {0, 0, -1});
    ExpectNear(p.MultiplyPoint({0, 0, -100}), {0, 0, 1}, 1e-3f);
    ExpectNear(p.MultiplyPoint({2, 1, -1}), {1, 1, -1});  // corner of the near plane at 90 degrees, aspect 2
    Matrix4x4 o = Matrix4x4::Ortho(-4, 4, -2, 2, 0.5f, 10);
    // The right, bottom and near edges together; the next line takes the opposite corner.
    ExpectNear(o.MultiplyPoint({4, -2, -0.5f}), {1, -1, -1});
    ExpectNear(o.MultiplyPoint({-4, 2, -10}), {-1, 1, 1});
}
