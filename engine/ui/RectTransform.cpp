/*
 * Keeps a UI rectangle's local position in step with its anchors, pivot, anchored position and
 * size delta. Setters that can change size or anchoring store their fields and call
 * RefreshFromParent, which places this transform and then walks down its rectangle children,
 * handing each the measured rectangle of its parent. Direct moves of the transform arrive in
 * OnChanged, which rewrites the anchored position instead; _applying and _derivedLocal tell the
 * two directions apart. Screen points are mapped through the root canvas and the transform's
 * matrices.
 */
#include "engine/ui/RectTransform.h"

#include <cmath>

#include "engine/ui/Canvas.h"
#include "engine/ui/UIChanges.h"

#ifdef FARM_UI_HAS_RENDER
#include "engine/render/Camera.h"
#endif

namespace engine {

// One pointer for the whole program, so the type test is a pointer comparison.
const char* const RectTransform::RECT_TYPE_NAME = "RectTransform";

namespace {
bool Near(Vector2 a, Vector2 b) { return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f; }
}  // namespace

RectTransform* RectTransform::parentRect() const {
    Transform* p = parent();
    // The id as well as the address: a new transform may be made where a destroyed one was.
    int32_t id = p ? p->GetInstanceID() : 0;
    // A null result is remembered too, for a plain parent or for none (id 0), so the cast is
    // repeated only when the parent changes.
    if (p != _castParent || id != _castParentId) {
        _castParent = p;
        _castParentId = id;
        _castParentRect = Of(p);
    }
    return _castParentRect;
}

Vector2 RectTransform::ParentSize() const {
    auto* p = parentRect();
    return p ? p->size() : Vector2::zero();
}

Vector2 RectTransform::size() const {
    Vector2 ps = ParentSize();
    // Equal anchors make the span zero, so the size delta is the size itself. With anchors 0 and 1
    // in a parent 200 wide, a delta of -20 gives 180.
    return {ps.x * (_anchorMax.x - _anchorMin.x) + _sizeDelta.x, ps.y * (_anchorMax.y - _anchorMin.y) + _sizeDelta.y};
}

Rect RectTransform::rect() const {
    Vector2 s = size();
    return Rect(-s.x * _pivot.x, -s.y * _pivot.y, s.x, s.y);
}

Vector2 RectTransform::AnchorReference() const {
    auto* p = parentRect();
    if (!p) return Vector2::zero();
    return AnchorReferenceIn(p->rect());
}

// Interpolates between the anchors by the pivot. In a parent 200 wide with pivot 0.5, x starts at
// -100; anchors 0 and 1 with a pivot of 0.25 give -100 + 200 * 0.25 = -50.
Vector2 RectTransform::AnchorReferenceIn(const Rect& pr) const {
    Vector2 a{_anchorMin.x + (_anchorMax.x - _anchorMin.x) * _pivot.x,
              _anchorMin.y + (_anchorMax.y - _anchorMin.y) * _pivot.y};
    return {pr.x + pr.width * a.x, pr.y + pr.height * a.y};
}

Vector2 RectTransform::offsetMin() const { return _anchoredPosition - Vector2::Scale(_sizeDelta, _pivot); }
Vector2 RectTransform::offsetMax() const {
    return _anchoredPosition + Vector2::Scale(_sizeDelta, Vector2::one() - _pivot);
}

void RectTransform::ApplyLocalPosition() { ApplyLocalPosition(AnchorReference()); }

void RectTransform::ApplyLocalPosition(Vector2 anchorReference) {
    Vector2 want = anchorReference + _anchoredPosition;
    // Recorded before the early return, so OnChanged compares later moves with the newest derived
    // position even when nothing is written here.
    _derivedLocal = want;
    Vector3 lp = localPosition();
    if (Near(Vector2(lp.x, lp.y), want)) return;
    _applying = true;
    SetLocalPosition(Vector3(want, lp.z));
    _applying = false;
}

void RectTransform::RefreshChildren() { RefreshChildren(rect()); }

// Each rectangle's own is worked out once and handed down: asking a child's parent for it would measure
// the parent's size through every rectangle above it again, for every child of a deep tree.
void RectTransform::RefreshChildren(const Rect& own) {
    GameObject* go = gameObject();
    if (!go) return;
    // A plain transform ends the walk. A rectangle below one measures its parent as size zero, so
    // nothing in it depends on this rectangle.
    for (auto& child : go->children())
        if (auto* rt = Of(child->transform())) rt->RefreshWithin(own);
}

void RectTransform::RefreshFromParent() {
    UIChanges::Layout();
    _placed.value = true;
    ApplyLocalPosition();
    RefreshChildren();
}

void RectTransform::RefreshWithin(const Rect& parent) {
    UIChanges::Layout();
    _placed.value = true;
    ApplyLocalPosition(AnchorReferenceIn(parent));
    // As rect() measures it, from the parent's size.
    Vector2 s{parent.width * (_anchorMax.x - _anchorMin.x) + _sizeDelta.x,
              parent.height * (_anchorMax.y - _anchorMin.y) + _sizeDelta.y};
    RefreshChildren(Rect(-s.x * _pivot.x, -s.y * _pivot.y, s.x, s.y));
}

void RectTransform::OnEnable() { UIChanges::RectToggled(this, !_placed.value); }
void RectTransform::OnDisable() { UIChanges::RectToggled(this, false); }
void RectTransform::OnSiblingIndexChanged() { UIChanges::Layout(); }

void RectTransform::OnChanged() {
    UIChanges::Placement();
    if (_applying) return;
    // Moved directly (a position tween, a re-parent keeping the world position): the anchored position
    // follows, measured from the current anchors.
    Vector3 lp = localPosition();
    Vector2 local(lp.x, lp.y);
    if (Near(local, _derivedLocal)) return;
    // Inverts ApplyLocalPosition: with the reference at -50, a direct move to 30 stores 80, and
    // the next refresh gives -50 + 80 = 30 again, leaving the object where it was put.
    _anchoredPosition = local - AnchorReference();
    _derivedLocal = local;
}

void RectTransform::SetAnchorMin(Vector2 v) {
    if (v == _anchorMin) return;
    _anchorMin = v;
    RefreshFromParent();
}
void RectTransform::SetAnchorMax(Vector2 v) {
    if (v == _anchorMax) return;
    _anchorMax = v;
    RefreshFromParent();
}
void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
    if (min == _anchorMin && max == _anchorMax) return;
    _anchorMin = min;
    _anchorMax = max;
    RefreshFromParent();
}
void RectTransform::SetPivot(Vector2 v) {
    if (v == _pivot) return;
    _pivot = v;
    RefreshFromParent();
}
void RectTransform::SetAnchoredPosition(Vector2 v) {
    // Children need no refresh: the size is unchanged and they are placed in this rectangle's own
    // space.
    _anchoredPosition = v;
    ApplyLocalPosition();
}
void RectTransform::SetAnchoredPosition3D(const Vector3& v) {
    _anchoredPosition = Vector2(v.x, v.y);
    Vector2 want = AnchorReference() + _anchoredPosition;
    _derivedLocal = want;
    // Written here rather than through ApplyLocalPosition, which keeps the old z and skips the
    // write when x and y already match.
    _applying = true;
    SetLocalPosition(Vector3(want, v.z));
    _applying = false;
}
void RectTransform::SetSizeDelta(Vector2 v) {
    if (v == _sizeDelta) return;
    _sizeDelta = v;
    // The local position does not move, but the children's anchors do.
    RefreshFromParent();
}
// Moves the lower-left corner and holds the upper-right still. With pivot 0.5, size delta 100 and
// anchored position 0, the corner is at -50; setting -30 gives an offset of 20, a delta of 80 and
// a position of 10, so the upper corner stays at 10 + 40 = 50.
void RectTransform::SetOffsetMin(Vector2 v) {
    Vector2 offset = v - offsetMin();
    _sizeDelta -= offset;
    _anchoredPosition += Vector2::Scale(offset, Vector2::one() - _pivot);
    RefreshFromParent();
}
void RectTransform::SetOffsetMax(Vector2 v) {
    Vector2 offset = v - offsetMax();
    _sizeDelta += offset;
    _anchoredPosition += Vector2::Scale(offset, _pivot);
    RefreshFromParent();
}
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float s) {
    int i = static_cast<int>(axis);
    Vector2 sd = _sizeDelta;
    // Solves size() for the delta: a parent 200 wide, anchors 0 and 1 and a wanted 150 give 150 -
    // 200 = -50.
    sd[i] = s - ParentSize()[i] * (_anchorMax[i] - _anchorMin[i]);
    SetSizeDelta(sd);
}
void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float s) {
    int axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
    bool end = edge == Edge::Top || edge == Edge::Right;
    float a = end ? 1.0f : 0.0f;
    _anchorMin[axis] = a;
    _anchorMax[axis] = a;
    _sizeDelta[axis] = s;
    // Top and right insets run against the axis, hence the minus. Top inset 10, size 40 and pivot
    // 0.5 give -10 - 20 = -30, which puts the upper side 10 below the parent's top.
    _anchoredPosition[axis] = end ? -inset - s * (1.0f - _pivot[axis]) : inset + s * _pivot[axis];
    RefreshFromParent();
}

void RectTransform::GetLocalCorners(Vector3 c[4]) const {
    Rect r = rect();
    c[0] = {r.xMin(), r.yMin(), 0};
    c[1] = {r.xMin(), r.yMax(), 0};
    c[2] = {r.xMax(), r.yMax(), 0};
    c[3] = {r.xMax(), r.yMin(), 0};
}
void RectTransform::GetWorldCorners(Vector3 c[4]) const {
    GetLocalCorners(c);
    const Matrix4x4& m = localToWorldMatrix();
    for (int i = 0; i < 4; ++i) c[i] = m.MultiplyPoint3x4(c[i]);
}

// Carries the canvas ray into local space, where the rectangle lies in the plane z = 0, and solves
// o.z + d.z * t = 0. A ray nearly parallel to that plane, or meeting it behind its origin, fails
// and leaves localPoint untouched.
bool RectTransform::ScreenPointToLocalPoint(Vector2 screenPoint, Vector2& localPoint) const {
    Vector3 origin, dir;
    Canvas* canvas = Canvas::RootCanvasOf(this);
    if (!canvas || !canvas->ScreenRay(screenPoint, origin, dir)) return false;
    Matrix4x4 inv = worldToLocalMatrix();
    Vector3 o = inv.MultiplyPoint3x4(origin);
    Vector3 d = inv.MultiplyVector(dir);
    if (std::fabs(d.z) < 1e-8f) return false;
    float t = -o.z / d.z;
    if (t < 0.0f || !std::isfinite(t)) return false;
    localPoint = Vector2(o.x + d.x * t, o.y + d.y * t);
    return true;
}

Vector2 RectTransform::LocalPointToScreenPoint(Vector2 localPoint) const {
    Vector3 w = localToWorldMatrix().MultiplyPoint3x4(Vector3(localPoint, 0.0f));
    Canvas* canvas = Canvas::RootCanvasOf(this);
    return canvas ? canvas->WorldToScreen(w) : Vector2(w.x, w.y);
}

bool RectTransform::ContainsScreenPoint(Vector2 screenPoint) const {
    Vector2 p;
    if (!ScreenPointToLocalPoint(screenPoint, p)) return false;
    Rect r = rect();
    return p.x >= r.xMin() && p.x <= r.xMax() && p.y >= r.yMin() && p.y <= r.yMax();
}

bool RectTransformUtility::WorldToScreenPoint(const Vector3& world, Vector3& screen, Camera* camera) {
#ifdef FARM_UI_HAS_RENDER
    if (!camera) camera = Camera::main();
    if (!camera) return false;
    screen = camera->WorldToScreenPoint(world);
    return std::isfinite(screen.x) && std::isfinite(screen.y);
#else
    (void)world;
    (void)screen;
    (void)camera;
    return false;
#endif
}

bool RectTransformUtility::WorldToLocalPointInRectangle(const RectTransform* rect, const Vector3& world, Vector2& local,
                                                        Camera* camera) {
    Vector3 screen;
    // A point behind the camera may still have finite screen x and y, so depth is tested
    // separately.
    if (!rect || !WorldToScreenPoint(world, screen, camera) || screen.z < 0.0f) return false;
    return rect->ScreenPointToLocalPoint(Vector2(screen.x, screen.y), local);
}

GameObject* CreateUIObject(const std::string& name, Transform* parent) {
    GameObject* go = GameObject::Create(name, parent);
    go->ReplaceTransform(std::make_unique<RectTransform>());
    // The cast relies on the ReplaceTransform call before it. Refreshing places the new rectangle
    // under its parent at once and marks it as placed.
    static_cast<RectTransform*>(go->transform())->RefreshFromParent();
    return go;
}

}  // namespace engine
