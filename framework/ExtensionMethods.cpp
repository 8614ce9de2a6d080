/*
 * Implements the non-template helpers, which keep no state between calls and mostly treat a null
 * object as nothing to do. The rate limiters come in pairs: the short form passes the current
 * frame's delta time to the form that does the work, which can also be called with a chosen step.
 * Tag searches share one recursive walk, and material copying builds on the grouping by shared
 * material. Helpers that animate start a tween and return at once, so their effect continues after
 * the call.
 */
#include "framework/ExtensionMethods.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/tween/TransformTweens.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UITweens.h"
#include "engine/services/Application.h"
#include "engine/services/Culture.h"
#include "engine/time/Time.h"

namespace farm {

using namespace engine;

void ExtensionMethods::SetLayerRecursively(GameObject* obj, int newLayer) {
    if (!obj) return;
    obj->SetLayer(newLayer);
    for (auto& child : obj->children()) SetLayerRecursively(child.get(), newLayer);
}

void ExtensionMethods::SetTagRecursively(GameObject* obj, const std::string& tag) {
    if (!obj) return;
    obj->SetTag(tag);
    for (auto& child : obj->children()) SetTagRecursively(child.get(), tag);
}

namespace {
// Adds matches to out, parent before children. With first set, out must be empty on entry, because
// a non-empty out is the signal that unwinds the recursion. Without it, the walk goes on below a
// match, so nested matches are found too. t must not be null; the callers check it.
void FindTransformsWithTagRecursively(Transform* t, std::string_view tag, std::vector<Transform*>& out, bool first) {
    if (t->gameObject()->CompareTag(tag)) {
        out.push_back(t);
        if (first) return;
    }
    for (int i = 0; i < t->childCount(); ++i) {
        FindTransformsWithTagRecursively(t->GetChild(i), tag, out, first);
        if (first && !out.empty()) return;
    }
}
}  // namespace

Transform* ExtensionMethods::GetTransformWithTagRecursively(Transform* obj, std::string_view tag) {
    if (!obj) return nullptr;
    std::vector<Transform*> found;
    FindTransformsWithTagRecursively(obj, tag, found, true);
    return found.empty() ? nullptr : found.front();
}

std::vector<Transform*> ExtensionMethods::GetTransformsWithTagRecursively(Transform* obj, std::string_view tag) {
    std::vector<Transform*> found;
    if (obj) FindTransformsWithTagRecursively(obj, tag, found, false);
    return found;
}

// Because '-' is a separator, no negative number can come out: "3-1" gives 3 and 1, and "-5" gives
// 5.
std::vector<int32_t> ExtensionMethods::StringToIntegerArray(std::string_view text) {
    std::vector<int32_t> out;
    size_t i = 0;
    // The bound includes text.size() so that an empty tail ends normally; after the last piece,
    // end is the size and i moves one past it, which stops the loop.
    while (i <= text.size()) {
        size_t end = text.find_first_of(" ,;-", i);
        if (end == std::string_view::npos) end = text.size();
        std::string_view piece = text.substr(i, end - i);
        if (!piece.empty()) {
            int32_t value = 0;
            auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
            // A piece counts only if it is consumed whole and fits in 32 bits, so "12a" and
            // "99999999999" are dropped without a trace in the result.
            if (ec == std::errc() && ptr == piece.data() + piece.size()) out.push_back(value);
        }
        i = end + 1;
    }
    return out;
}

float ExtensionMethods::RemoveJitters(float before, float after, float maxSpeed) {
    return RemoveJitters(before, after, maxSpeed, Time::deltaTime());
}

// Returns after itself once it is within one step, so the value lands exactly and doesn't swing
// around the target. From 0 toward 10 at speed 5 with a delta of 0.1, the step is 0.5 and the
// result 0.5.
float ExtensionMethods::RemoveJitters(float before, float after, float maxSpeed, float deltaTime) {
    float step = deltaTime * maxSpeed;
    if (std::fabs(after - before) <= step) return after;
    return before < after ? before + step : before - step;
}

float ExtensionMethods::RemoveJittersAngles(float before, float after, float maxAngularSpeed) {
    return RemoveJittersAngles(before, after, maxAngularSpeed, Time::deltaTime());
}

// Works in degrees along the shorter way round. From 350 toward 10 the difference is 20, so a step
// of 5 gives 355. The result isn't wrapped: with a step of 20 or more it is 370, not 10.
float ExtensionMethods::RemoveJittersAngles(float before, float after, float maxAngularSpeed, float deltaTime) {
    float step = deltaTime * maxAngularSpeed;
    return before + Mathf::Clamp(Mathf::DeltaAngle(before, after), -step, step);
}

Vector2 ExtensionMethods::RemoveJitters(Vector2 before, Vector2 after, float threshold) {
    return RemoveJitters(before, after, threshold, Time::deltaTime());
}

// Limits the length of the move, not each component, so the direction is kept: from (0, 0) toward
// (3, 4) with a step of 1 the result is (0.6, 0.8). Comparing squares first avoids the root when
// the target is in reach, and also keeps a zero length out of the division below.
Vector2 ExtensionMethods::RemoveJitters(Vector2 before, Vector2 after, float threshold, float deltaTime) {
    float step = deltaTime * threshold;
    Vector2 d = after - before;
    float sq = d.x * d.x + d.y * d.y;
    if (sq <= step * step) return after;
    float len = std::sqrt(sq);
    return before + d * (step / len);
}

Quaternion ExtensionMethods::RemoveJitters(Quaternion before, Quaternion after, float maxAngularSpeed) {
    return RemoveJitters(before, after, maxAngularSpeed, Time::deltaTime());
}

Quaternion ExtensionMethods::RemoveJitters(Quaternion before, Quaternion after, float maxAngularSpeed,
                                           float deltaTime) {
    float angle = 0;
    Vector3 axis;
    (after * Quaternion::Inverse(before)).ToAngleAxis(angle, axis);
    float step = deltaTime * maxAngularSpeed;
    if (std::fabs(angle) <= step) return after;
    return before * Quaternion::AngleAxis(angle < 0 ? -step : step, axis);
}

// The directions must have unit length for the arc cosine to be their angle. Side is positive when
// the target lies on the side the normal points to.
ExtensionMethods::RotationAngleData ExtensionMethods::GetRotationAngle(Vector3 forward, Vector3 normal,
                                                                       Vector3 target) {
    RotationAngleData data;
    data.Angle = std::acos(Vector3::Dot(forward, target));
    data.Side = Vector3::Dot(normal, target);
    // Rounding can push the product of two equal unit vectors just above 1, where acos gives NaN;
    // that case becomes angle 0.
    if (std::isnan(data.Angle)) data.Angle = 0;
    if (std::isnan(data.Side)) data.Side = 0;
    return data;
}

ExtensionMethods::RotationAngleData ExtensionMethods::GetRotationAngle(Vector3 forward, Vector3 target) {
    RotationAngleData data;
    data.Angle = std::acos(Vector3::Dot(forward, target));
    if (std::isnan(data.Angle)) data.Angle = 0;
    return data;
}

// The angle is in radians, as std::cos and std::sin take it. The Y axis keeps its identity
// entries, so heights don't change.
Matrix4x4 ExtensionMethods::CreateRotMatrixXZPlane(float angle) {
    Matrix4x4 m = Matrix4x4::identity();
    m(0, 0) = std::cos(angle);
    m(2, 0) = std::sin(angle);
    m(0, 2) = -std::sin(angle);
    m(2, 2) = std::cos(angle);
    return m;
}

Vector3 ExtensionMethods::ExtractPosition(const Matrix4x4& m) {
    Vector4 c = m.GetColumn(3);
    return {c.x, c.y, c.z};
}

// Rebuilds the rotation from the matrix's forward axis (column 2) and up axis (column 1).
Quaternion ExtensionMethods::ExtractRotation(const Matrix4x4& m) {
    Vector4 f = m.GetColumn(2), u = m.GetColumn(1);
    return Quaternion::LookRotation({f.x, f.y, f.z}, {u.x, u.y, u.z});
}

// Each scale is the length of an axis column, so it is never negative and a mirrored axis reads as
// positive.
Vector3 ExtensionMethods::ExtractScale(const Matrix4x4& m) {
    auto len = [](Vector4 c) { return std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z + c.w * c.w); };
    return {len(m.GetColumn(0)), len(m.GetColumn(1)), len(m.GetColumn(2))};
}

void ExtensionMethods::CopyToClipboard(const std::string& text) { Application::SetClipboard(text); }

// Everything from the first digit to the last is replaced, separators included: with 3.5 and
// "$1,299.00 / month", a culture with a decimal point gives "$3.5 / month". Trailing zeros of the
// old price aren't restored.
std::string ExtensionMethods::ChangePrice(float newPrice, std::string_view localizedPrice) {
    size_t first = localizedPrice.find_first_of("0123456789");
    size_t last = localizedPrice.find_last_of("0123456789");
    std::string out;
    if (first != std::string_view::npos && first > 0) out += localizedPrice.substr(0, first);
    // A float's default text: seven significant digits at most.
    out += FormatGeneral(static_cast<double>(newPrice), CultureInfo::Current(), 7);
    if (last == std::string_view::npos)
        out += localizedPrice;  // no digit: the whole text follows the number
    else if (last + 1 < localizedPrice.size())
        out += localizedPrice.substr(last + 1);
    return out;
}

std::string ExtensionMethods::ComputeRebatePrice(float rebate, float currentPrice, std::string_view localizedPrice) {
    // Written as a negation so that a NaN rebate is caught here as well.
    if (!(rebate < 100.0f)) return std::string(localizedPrice);
    // For a 20 % rebate on 3.99, 100 / 80 * 3.99 is 4.9875, which rounds up to 5 and gives 4.99.
    float before = std::ceil(100.0f / (100.0f - rebate) * currentPrice) - 0.01f;
    if (!std::isfinite(before)) return std::string(localizedPrice);
    return ChangePrice(before, localizedPrice);
}

ExtensionMethods::SharedMaterialUsers ExtensionMethods::ResolveSharedMaterials(GameObject* go) {
    SharedMaterialUsers users;
    if (!go) return users;
    for (Renderer* r : go->GetComponentsInChildren<Renderer>(false)) {
        const auto& material = r->sharedMaterial();
        if (!material) continue;
        // A linear search over a vector keeps the materials in the order first met, which a map
        // keyed by pointer would not.
        auto it = std::find_if(users.begin(), users.end(), [&](const auto& u) { return u.first == material; });
        if (it == users.end()) {
            users.push_back({material, {}});
            // push_back may move the storage, so the iterator is taken again.
            it = users.end() - 1;
        }
        if (std::find(it->second.begin(), it->second.end(), r) == it->second.end()) it->second.push_back(r);
    }
    return users;
}

// The grouping is complete before any renderer changes, so a new copy is never taken for an
// original. The grouping also holds the originals while their renderers let go of them.
std::vector<std::shared_ptr<Material>> ExtensionMethods::InstantiateSharedMaterials(GameObject* go) {
    std::vector<std::shared_ptr<Material>> copies;
    for (auto& [material, renderers] : ResolveSharedMaterials(go)) {
        auto copy = std::make_shared<Material>(*material);
        for (Renderer* r : renderers) r->SetSharedMaterial(copy);
        copies.push_back(std::move(copy));
    }
    return copies;
}

float ExtensionMethods::GetAxisSize(Transform* t, Axis axis) {
    // The largest and smallest float values lose to the first renderer's bounds; if nothing
    // replaces them, their difference overflows to negative infinity.
    float lowest = 3.4028235e38f, highest = -3.4028235e38f;
    if (t && (axis == Axis::X || axis == Axis::Y || axis == Axis::Z)) {
        int a = static_cast<int>(axis);
        for (MeshRenderer* r : t->gameObject()->GetComponentsInChildren<MeshRenderer>(false)) {
            Vector3 p = r->transform()->position(), e = r->bounds().extents;
            float centre = a == 0 ? p.x : a == 1 ? p.y : p.z;
            float extent = a == 0 ? e.x : a == 1 ? e.y : e.z;
            lowest = std::min(lowest, centre - extent);
            highest = std::max(highest, centre + extent);
        }
    }
    return highest - lowest;
}

void ExtensionMethods::SetMotion(ConfigurableJoint* joint, ConfigurableJointMotion motion) {
    if (!joint) return;
    joint->SetXMotion(motion);
    joint->SetYMotion(motion);
    joint->SetZMotion(motion);
}

// The last waypoint starts no segment, so its index does nothing, like an index out of range. Two
// equal neighbouring waypoints give no direction and leave the body as it is.
void ExtensionMethods::DoPathLookAt(Rigidbody* rb, int waypointIndex, const std::vector<Vector3>& waypoints,
                                    bool softenedTurn, float turnDelay) {
    if (!rb || waypointIndex < 0 || waypointIndex + 1 >= static_cast<int>(waypoints.size())) return;
    Vector3 dir = waypoints[waypointIndex + 1] - waypoints[waypointIndex];
    if (dir == Vector3::zero()) return;
    Quaternion target = Quaternion::LookRotation(dir, rb->transform()->up());
    if (softenedTurn)
        DORotate(rb->transform(), target.eulerAngles(), turnDelay).SetLink(rb->gameObject());
    else
        rb->transform()->SetRotation(target);
}

// Size and pivot difference are read before the pivot changes. For a 100 x 50 rectangle going from
// pivot (0, 0) to (0.5, 0.5), the difference is (-0.5, -0.5) and the local position moves by (50,
// 25).
void ExtensionMethods::SetPivot(RectTransform* rectTransform, Vector2 pivot) {
    if (!rectTransform) return;
    Vector2 size = rectTransform->rect().size();
    Vector2 delta = rectTransform->pivot() - pivot;
    rectTransform->SetPivot(pivot);
    Vector3 p = rectTransform->localPosition();
    rectTransform->SetLocalPosition(Vector3(p.x - delta.x * size.x, p.y - delta.y * size.y, p.z));
}

void ExtensionMethods::SetLeft(RectTransform* rt, float left) {
    if (rt) rt->SetOffsetMin(Vector2(left, rt->offsetMin().y));
}
// Takes an inset, positive toward the inside, while offsetMax grows outward; hence the sign change
// here and in SetTop. A right inset of 10 stores -10.
void ExtensionMethods::SetRight(RectTransform* rt, float right) {
    if (rt) rt->SetOffsetMax(Vector2(-right, rt->offsetMax().y));
}
void ExtensionMethods::SetTop(RectTransform* rt, float top) {
    if (rt) rt->SetOffsetMax(Vector2(rt->offsetMax().x, -top));
}
void ExtensionMethods::SetBottom(RectTransform* rt, float bottom) {
    if (rt) rt->SetOffsetMin(Vector2(rt->offsetMin().x, bottom));
}

Vector2 ExtensionMethods::SwitchToRectTransform(RectTransform* from, RectTransform* to) {
    if (!from || !to) return Vector2(0, 0);
    Rect fromRect = from->rect(), toRect = to->rect();
    // A screen-space canvas without a camera: world positions are screen pixels.
    Vector3 fromPosition = from->position();
    // The rectangle's x and y are measured from the pivot, so adding them and half the size to the
    // position gives the centre for any pivot.
    Vector2 screen(fromPosition.x + fromRect.x + fromRect.width * 0.5f,
                   fromPosition.y + fromRect.y + fromRect.height * 0.5f);
    Vector2 local;
    to->ScreenPointToLocalPoint(screen, local);
    Vector2 toCentre(toRect.x + toRect.width * 0.5f, toRect.y + toRect.height * 0.5f);
    return local + to->anchoredPosition() - toCentre;
}

void ExtensionMethods::DOMakeAllChildrenAppear(Transform* t, float duration, Ease ease,
                                               std::function<void()> onComplete) {
    if (!t) return;
    for (Graphic* g : t->gameObject()->GetComponentsInChildren<Graphic>(false)) {
        // The current alpha is the fade's goal, so it has to be read before it is set to 0.
        float alpha = g->alpha();
        g->SetAlpha(0);
        Tween fade = DOFade(g, alpha, duration).SetEase(ease);
        if (onComplete) fade.OnComplete(onComplete);
    }
}

Tween ExtensionMethods::TweenPercentageText(Text* t, float startRatio, float endRatio, float duration) {
    if (!t) return {};
    // The running value is shared by both callbacks, which outlive this call.
    auto value = std::make_shared<float>(startRatio);
    Ref<Text> text(t);
    return Tweens::To<float>([value] { return *value; },
                             [value, text](const float& v) {
                                 *value = v;
                                 if (text)
                                     text->SetText(std::to_string(static_cast<int>(std::nearbyint(v * 100))) + "%");
                             },
                             endRatio, duration)
        .SetLink(t->gameObject());
}

}  // namespace farm
