// The transform of UI objects: a rectangle placed by anchors in its parent's rectangle, a pivot, an anchored
// position and a size delta. The local position follows from those whenever the parent's rectangle changes.
#pragma once

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

class Camera;

class RectTransform : public Transform {
public:
    const char* TypeName() const override { return RECT_TYPE_NAME; }
    std::unique_ptr<::engine::Component> Clone() const override { return std::make_unique<RectTransform>(*this); }
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Edge { Left, Right, Top, Bottom };

    RectTransform() = default;
    RectTransform(const RectTransform&) = default;

    Vector2 anchorMin() const { return _anchorMin; }
    Vector2 anchorMax() const { return _anchorMax; }
    Vector2 pivot() const { return _pivot; }
    Vector2 anchoredPosition() const { return _anchoredPosition; }
    Vector3 anchoredPosition3D() const { return Vector3(_anchoredPosition, localPosition().z); }
    Vector2 sizeDelta() const { return _sizeDelta; }
    // Corners relative to the anchors: lower-left and upper-right.
    Vector2 offsetMin() const;
    Vector2 offsetMax() const;

    void SetAnchorMin(Vector2 v);
    void SetAnchorMax(Vector2 v);
    void SetAnchors(Vector2 min, Vector2 max);
    // Keeps the anchored position, so the rectangle moves around the new pivot.
    void SetPivot(Vector2 v);
    void SetAnchoredPosition(Vector2 v);
    void SetAnchoredPosition3D(const Vector3& v);
    void SetSizeDelta(Vector2 v);
    void SetOffsetMin(Vector2 v);
    void SetOffsetMax(Vector2 v);
    // Makes the rectangle `size` wide (or high) whatever the anchors are.
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Anchors to one edge of the parent, `inset` from it, `size` across.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    // The rectangle in local space (origin at the pivot).
    Rect rect() const;
    Vector2 size() const;
    // Corners in world space: lower-left, upper-left, upper-right, lower-right.
    void GetWorldCorners(Vector3 corners[4]) const;
    void GetLocalCorners(Vector3 corners[4]) const;

    // Screen pixels (origin bottom-left) to this rectangle's local space; false when the point cannot be
    // mapped (a world-space canvas seen edge-on or from behind, a degenerate scale).
    bool ScreenPointToLocalPoint(Vector2 screenPoint, Vector2& localPoint) const;
    // This rectangle's local point on the screen, in pixels.
    Vector2 LocalPointToScreenPoint(Vector2 localPoint) const;
    bool ContainsScreenPoint(Vector2 screenPoint) const;

    // Re-applies the anchors to the local position of this transform and its UI descendants.
    void RefreshFromParent();

    void OnTransformParentChanged() override { RefreshFromParent(); }
    void OnEnable() override;
    void OnDisable() override;

    // `t` as a rectangle transform, or null: cheaper than a dynamic_cast on the layout's hot paths.
    static RectTransform* Of(Transform* t) {
        return t && t->TypeName() == RECT_TYPE_NAME ? static_cast<RectTransform*>(t) : nullptr;
    }
    static const char* const RECT_TYPE_NAME;

    // The parent's rectangle transform, or null when the parent is a plain transform (or there is none).
    RectTransform* parentRect() const;

protected:
    void OnChanged() override;
    void OnSiblingIndexChanged() override;
    void OnTakenFromTemplate() override { _placed.value = false; }

private:
    Vector2 ParentSize() const;
    Vector2 AnchorReference() const;  // where the anchored position is measured from, in the parent's space
    Vector2 AnchorReferenceIn(const Rect& parent) const;
    void ApplyLocalPosition();
    void ApplyLocalPosition(Vector2 anchorReference);
    void RefreshChildren();
    void RefreshChildren(const Rect& own);
    void RefreshWithin(const Rect& parent);  // RefreshFromParent with the parent's rectangle known

    Vector2 _anchorMin{0.5f, 0.5f};
    Vector2 _anchorMax{0.5f, 0.5f};
    Vector2 _pivot{0.5f, 0.5f};
    Vector2 _anchoredPosition;
    Vector2 _sizeDelta{100.0f, 100.0f};
    // The local position this transform last derived from its anchors: a different value means someone
    // moved the transform directly, and the anchored position follows it.
    Vector2 _derivedLocal;
    bool _applying = false;
    // Placed by its parent's rectangle since it was made: a later enable or disable of a rectangle that no
    // layout sizes moves nothing else, and only the drawing list is gathered again. A copy starts unplaced.
    struct PlacedFlag {
        bool value = false;
        PlacedFlag() = default;
        PlacedFlag(const PlacedFlag&) {}
        PlacedFlag& operator=(const PlacedFlag&) { return *this; }
    } _placed;
    // The parent cast is asked for very often by layout: remembered for the parent it was made for.
    mutable const Transform* _castParent = nullptr;
    mutable int32_t _castParentId = 0;
    mutable RectTransform* _castParentRect = nullptr;
};

// Creates a UI object (a game object with a rectangle transform) under `parent`.
GameObject* CreateUIObject(const std::string& name, Transform* parent = nullptr);

// Point conversions between the screen, the scene and rectangles.
struct RectTransformUtility {
    static bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                   Vector2& localPoint) {
        return rect && rect->ScreenPointToLocalPoint(screenPoint, localPoint);
    }
    static bool RectangleContainsScreenPoint(const RectTransform* rect, Vector2 screenPoint) {
        return rect && rect->ContainsScreenPoint(screenPoint);
    }
    // A point of the scene seen by `camera` (the main camera when null) as a local point of `rect`, for
    // UI that follows scene objects. False when the camera is missing or the point is behind it.
    static bool WorldToLocalPointInRectangle(const RectTransform* rect, const Vector3& worldPoint, Vector2& localPoint,
                                             Camera* camera = nullptr);
    // Screen pixels with depth (z < 0 behind the camera); false without a camera.
    static bool WorldToScreenPoint(const Vector3& worldPoint, Vector3& screenPoint, Camera* camera = nullptr);
};

}  // namespace engine
