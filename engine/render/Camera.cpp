/*
 * Keeps a list of the enabled cameras and works out each camera's projection and point conversions
 * from its public fields and transform. Nothing is cached, so a changed field or a resized target
 * counts at the next call. Points go from world to view, clip, viewport and then pixels, and the
 * inverse functions go back the same way. In viewport and screen points z stays the distance ahead
 * of the camera, which is what makes the way back possible.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/input/Screen.h"
#include "engine/math/Bounds.h"
#include "engine/math/Mathf.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {
// Enabled cameras in enabling order.
std::vector<Camera*>& Enabled() {
    // Never destroyed: components may still leave it while statics are torn down at exit.
    static auto* list = new std::vector<Camera*>();
    return *list;
}
}  // namespace

// The list of enabled cameras is not touched here: a copy joins it through its own OnEnable. The
// target texture is shared with the original.
Camera::Camera(const Camera& other)
    : Component(other),
      fieldOfView(other.fieldOfView),
      orthographic(other.orthographic),
      orthographicSize(other.orthographicSize),
      nearClipPlane(other.nearClipPlane),
      farClipPlane(other.farClipPlane),
      cullingMask(other.cullingMask),
      depth(other.depth),
      rect(other.rect),
      backgroundColor(other.backgroundColor),
      clearFlags(other.clearFlags),
      targetTexture(other.targetTexture) {}

Camera::~Camera() { std::erase(Enabled(), this); }

void Camera::OnEnable() {
    // A repeated call must not list the camera twice, or allCameras would return it twice.
    if (std::find(Enabled().begin(), Enabled().end(), this) == Enabled().end()) Enabled().push_back(this);
}

// Enabling again appends at the end, so the camera loses its place among equals.
void Camera::OnDisable() { std::erase(Enabled(), this); }

Camera* Camera::main() {
    Camera* first = nullptr;
    for (Camera* c : Enabled()) {
        if (!c->isActiveAndEnabled()) continue;
        if (c->CompareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    for (Camera* c : Enabled())
        if (c->isActiveAndEnabled()) out.push_back(c);
    // Stable, so equal depths keep enabling order: depths 0, -1, 0 for A, B, C give B, A, C.
    std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    return out;
}

Rect Camera::pixelRect() const {
    float w = static_cast<float>(targetTexture ? targetTexture->width() : Screen::width());
    float h = static_cast<float>(targetTexture ? targetTexture->height() : Screen::height());
    // The edges are clamped, not the size: xMin -0.25 and xMax 0.75 on a width of 1920 give pixels
    // 0 to 1440.
    float x0 = Mathf::Clamp01(rect.xMin()), x1 = Mathf::Clamp01(rect.xMax());
    float y0 = Mathf::Clamp01(rect.yMin()), y1 = Mathf::Clamp01(rect.yMax());
    return Rect::MinMaxRect(x0 * w, y0 * h, x1 * w, y1 * h);
}

int Camera::pixelWidth() const { return std::max(1, static_cast<int>(std::lround(pixelRect().width))); }
int Camera::pixelHeight() const { return std::max(1, static_cast<int>(std::lround(pixelRect().height))); }

float Camera::aspect() const {
    Rect r = pixelRect();
    return r.height > 0 && r.width > 0 ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::projectionMatrix() const {
    // Equal or swapped planes would make the projection divide by zero or turn depth round. Only
    // the local values are corrected.
    float n = std::max(nearClipPlane, 1e-4f);
    float f = std::max(farClipPlane, n + 1e-3f);
    if (orthographic) {
        float h = orthographicSize, w = orthographicSize * aspect();
        return Matrix4x4::Ortho(-w, w, -h, h, n, f);
    }
    // The tangent of half the angle is 0 at 0 degrees and unbounded at 180, so both ends are kept
    // out.
    return Matrix4x4::Perspective(std::clamp(fieldOfView, 1e-3f, 179.0f), aspect(), n, f);
}

// Uses unit scale, so a scaled object does not stretch the view.
Matrix4x4 Camera::cameraToWorldMatrix() const {
    // View space looks down -Z while the transform's forward is +Z.
    return Matrix4x4::TRS(transform()->position(), transform()->rotation(), Vector3::one()) *
           Matrix4x4::Scale({1, 1, -1});
}

Matrix4x4 Camera::worldToCameraMatrix() const { return cameraToWorldMatrix().inverse(); }

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    Vector3 view = worldToCameraMatrix().MultiplyPoint3x4(world);
    Vector4 clip = projectionMatrix() * Vector4(view.x, view.y, view.z, 1.0f);
    float w = clip.w;
    // A perspective w is 0 for points in the eye's own plane; the tiny value avoids dividing by
    // zero.
    if (std::fabs(w) < 1e-12f) w = 1e-12f;
    // Maps -1..1 to 0..1, so 0.5 becomes 0.75.
    return {(clip.x / w + 1.0f) * 0.5f, (clip.y / w + 1.0f) * 0.5f, -view.z};
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& v) const {
    Rect r = pixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& s) const {
    Rect r = pixelRect();
    // An empty viewport divides by 1 instead of 0.
    float w = r.width > 0 ? r.width : 1.0f, h = r.height > 0 ? r.height : 1.0f;
    return {(s.x - r.x) / w, (s.y - r.y) / h, s.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& v) const {
    float nx = v.x * 2.0f - 1.0f, ny = v.y * 2.0f - 1.0f;
    // Perspective: 60 degrees at z = 10 gives 10 * tan(30°), about 5.77. An orthographic view is
    // equally high at any distance.
    float halfH = orthographic ? orthographicSize : v.z * std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
    float halfW = halfH * aspect();
    return cameraToWorldMatrix().MultiplyPoint3x4({nx * halfW, ny * halfH, -v.z});
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& s) const { return ViewportToWorldPoint(ScreenToViewportPoint(s)); }

Ray Camera::ViewportPointToRay(const Vector3& v) const {
    Vector3 nearPoint = ViewportToWorldPoint({v.x, v.y, nearClipPlane});
    if (orthographic) return Ray(nearPoint, transform()->forward());
    // A second point one unit deeper at the same viewport position gives the direction away from
    // the eye.
    Vector3 farPoint = ViewportToWorldPoint({v.x, v.y, nearClipPlane + 1.0f});
    return Ray(nearPoint, farPoint - nearPoint);
}

Ray Camera::ScreenPointToRay(const Vector3& s) const { return ViewportPointToRay(ScreenToViewportPoint(s)); }

bool Camera::IsVisible(const Bounds& b) const { return BoundsInFrustum(projectionMatrix() * worldToCameraMatrix(), b); }

bool BoundsInFrustum(const Matrix4x4& vp, const Bounds& b) {
    // Outside when all eight corners lie beyond one clip plane.
    int outside[6] = {0, 0, 0, 0, 0, 0};
    Vector3 mn = b.min(), mx = b.max();
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the corner: i = 5 takes the maximum x, minimum y and maximum z.
        Vector3 p(i & 1 ? mx.x : mn.x, i & 2 ? mx.y : mn.y, i & 4 ? mx.z : mn.z);
        Vector4 c = vp * Vector4(p.x, p.y, p.z, 1.0f);
        // Comparing with w rather than dividing by it keeps corners behind the eye on their proper
        // side.
        outside[0] += c.x < -c.w;
        outside[1] += c.x > c.w;
        outside[2] += c.y < -c.w;
        outside[3] += c.y > c.w;
        outside[4] += c.z < -c.w;
        outside[5] += c.z > c.w;
    }
    // The test is conservative: a box near an edge of the volume may pass though it lies outside,
    // but one that touches it is not rejected.
    for (int k : outside)
        if (k == 8) return false;
    return true;
}

}  // namespace engine
