// A view that the player drags (or scrolls with the wheel) to move its content, with inertia and either
// elastic or clamped edges. Put a Mask on the viewport to clip the content.
#pragma once

#include "engine/core/Object.h"
#include "engine/math/Bounds.h"
#include "engine/ui/Event.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class ScrollRect : public Component, public IEventHandler {
public:
    ENGINE_COMPONENT(ScrollRect)
    enum class MovementType { Unrestricted, Elastic, Clamped };

    RectTransform* content() const { return _content.get(); }
    void SetContent(RectTransform* r) { _content = r; }
    // The visible area; the scroll view's own rectangle when unset.
    RectTransform* viewport() const;
    void SetViewport(RectTransform* r) { _viewport = r; }

    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    // Velocity kept after one second.
    float decelerationRate = 0.135f;
    float scrollSensitivity = 1.0f;
    // A drag mostly along an axis this view does not scroll is handed to the scroll view above it (a
    // horizontal strip inside a vertical list).
    bool forwardCrossAxisDrags = false;

    Event<Vector2> onValueChanged;

    Vector2 velocity() const { return _velocity; }
    void SetVelocity(Vector2 v) { _velocity = v; }
    void StopMovement() { _velocity = Vector2::zero(); }
    // 0 at the left or bottom end, 1 at the right or top end.
    Vector2 normalizedPosition();
    void SetNormalizedPosition(Vector2 v);
    float horizontalNormalizedPosition() { return normalizedPosition().x; }
    float verticalNormalizedPosition() { return normalizedPosition().y; }
    void SetHorizontalNormalizedPosition(float v) { SetNormalizedPositionAxis(v, 0); }
    void SetVerticalNormalizedPosition(float v) { SetNormalizedPositionAxis(v, 1); }
    bool dragging() const { return _dragging; }

    // Public so that a child that takes the pointer first can forward its drags and wheel turns here.
    uint32_t HandledEvents() const override {
        return EVT_INITIALIZE_DRAG | EVT_BEGIN_DRAG | EVT_DRAG | EVT_END_DRAG | EVT_SCROLL;
    }
    void OnInitializePotentialDrag(PointerEventData& data) override;
    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;
    void OnScroll(PointerEventData& data) override;

    void LateUpdate() override;
    void OnDisable() override;

private:
    struct Box {
        Vector2 min, max;
        Vector2 size() const { return max - min; }
    };
    void UpdateBounds();
    Vector2 CalculateOffset(Vector2 delta) const;
    void SetContentAnchoredPosition(Vector2 p);
    void SetNormalizedPositionAxis(float v, int axis);
    static float RubberDelta(float overStretching, float viewSize);

    Ref<RectTransform> _content, _viewport;
    Vector2 _velocity;
    bool _dragging = false;
    Vector2 _pointerStartLocal, _contentStartPosition;
    Box _view, _contentBox;
    Vector2 _prevPosition;
    Box _prevView, _prevContent;
    bool _hasPrev = false;
};

}  // namespace engine
