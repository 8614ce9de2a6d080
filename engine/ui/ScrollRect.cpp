#include "engine/ui/ScrollRect.h"

#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/time/Time.h"

namespace engine {

RectTransform* ScrollRect::viewport() const {
    if (RectTransform* v = _viewport.get()) return v;
    return dynamic_cast<RectTransform*>(transform());
}

float ScrollRect::RubberDelta(float over, float viewSize) {
    if (viewSize <= 0.0f) return 0.0f;
    return (1.0f - 1.0f / (std::fabs(over) * 0.55f / viewSize + 1.0f)) * viewSize * Mathf::Sign(over);
}

void ScrollRect::UpdateBounds() {
    RectTransform* vp = viewport();
    RectTransform* ct = _content.get();
    if (!vp) return;
    Rect vr = vp->rect();
    _view = {vr.min(), vr.max()};
    if (!ct) {
        _contentBox = _view;
        return;
    }
    Vector3 corners[4];
    ct->GetWorldCorners(corners);
    Matrix4x4 toView = vp->worldToLocalMatrix();
    Vector2 mn(std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
    Vector2 mx = -mn;
    for (auto& c : corners) {
        Vector3 p = toView.MultiplyPoint3x4(c);
        mn = Vector2::Min(mn, Vector2(p.x, p.y));
        mx = Vector2::Max(mx, Vector2(p.x, p.y));
    }
    // Content smaller than the view behaves as if it filled it, placed by its pivot.
    Vector2 size = mx - mn, center = (mn + mx) * 0.5f, pivot = ct->pivot();
    Vector2 excess = _view.size() - size;
    for (int a = 0; a < 2; ++a)
        if (excess[a] > 0.0f) {
            center[a] -= excess[a] * (pivot[a] - 0.5f);
            size[a] = _view.size()[a];
        }
    _contentBox = {center - size * 0.5f, center + size * 0.5f};
}

Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    Vector2 mn = _contentBox.min, mx = _contentBox.max;
    if (horizontal) {
        mn.x += delta.x;
        mx.x += delta.x;
        float maxOffset = _view.max.x - mx.x, minOffset = _view.min.x - mn.x;
        if (minOffset < -0.001f)
            offset.x = minOffset;
        else if (maxOffset > 0.001f)
            offset.x = maxOffset;
    }
    if (vertical) {
        mn.y += delta.y;
        mx.y += delta.y;
        float maxOffset = _view.max.y - mx.y, minOffset = _view.min.y - mn.y;
        if (maxOffset > 0.001f)
            offset.y = maxOffset;
        else if (minOffset < -0.001f)
            offset.y = minOffset;
    }
    return offset;
}

void ScrollRect::SetContentAnchoredPosition(Vector2 p) {
    RectTransform* ct = _content.get();
    if (!ct) return;
    Vector2 cur = ct->anchoredPosition();
    if (!horizontal) p.x = cur.x;
    if (!vertical) p.y = cur.y;
    if (p != cur) {
        ct->SetAnchoredPosition(p);
        UpdateBounds();
    }
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& d) {
    if (d.button != PointerButton::Left) return;
    _velocity = Vector2::zero();
}

void ScrollRect::OnBeginDrag(PointerEventData& d) {
    if (d.button != PointerButton::Left || !isActiveAndEnabled()) return;
    if (forwardCrossAxisDrags && horizontal != vertical) {
        Vector2 moved = d.position - d.pressPosition;
        bool crossAxis = horizontal ? std::fabs(moved.y) > std::fabs(moved.x) : std::fabs(moved.x) > std::fabs(moved.y);
        GameObject* up = gameObject()->parentObject();
        ScrollRect* outer = up ? up->GetComponentInParent<ScrollRect>() : nullptr;
        if (crossAxis && outer) {
            d.SetPointerDrag(outer->gameObject());
            outer->OnInitializePotentialDrag(d);
            outer->OnBeginDrag(d);
            return;
        }
    }
    RectTransform* vp = viewport();
    if (!vp || !_content.get()) return;
    UpdateBounds();
    // From where the press began, so the distance before the drag threshold is not lost.
    if (!vp->ScreenPointToLocalPoint(d.pressPosition, _pointerStartLocal)) return;
    _contentStartPosition = _content->anchoredPosition();
    _dragging = true;
}

void ScrollRect::OnDrag(PointerEventData& d) {
    if (!_dragging || d.button != PointerButton::Left || !isActiveAndEnabled()) return;
    RectTransform* vp = viewport();
    RectTransform* ct = _content.get();
    if (!vp || !ct) return;
    Vector2 local;
    if (!vp->ScreenPointToLocalPoint(d.position, local)) return;
    UpdateBounds();
    Vector2 position = _contentStartPosition + (local - _pointerStartLocal);
    Vector2 offset = CalculateOffset(position - ct->anchoredPosition());
    position += offset;
    if (movementType == MovementType::Elastic) {
        if (offset.x != 0.0f) position.x -= RubberDelta(offset.x, _view.size().x);
        if (offset.y != 0.0f) position.y -= RubberDelta(offset.y, _view.size().y);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& d) {
    if (d.button != PointerButton::Left) return;
    _dragging = false;
}

void ScrollRect::OnScroll(PointerEventData& d) {
    RectTransform* ct = _content.get();
    if (!isActiveAndEnabled() || !ct) return;
    UpdateBounds();
    Vector2 delta = d.scrollDelta;
    // The wheel turned up shows what is above: the content goes down.
    delta.y *= -1.0f;
    if (vertical && !horizontal) {
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0.0f;
    }
    if (horizontal && !vertical) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
        delta.y = 0.0f;
    }
    Vector2 position = ct->anchoredPosition() + delta * scrollSensitivity;
    if (movementType == MovementType::Clamped) position += CalculateOffset(position - ct->anchoredPosition());
    SetContentAnchoredPosition(position);
    UpdateBounds();
}

void ScrollRect::LateUpdate() {
    RectTransform* ct = _content.get();
    if (!ct) return;
    UpdateBounds();
    float dt = Time::unscaledDeltaTime();
    Vector2 offset = CalculateOffset(Vector2::zero());
    if (!_dragging && (offset != Vector2::zero() || _velocity != Vector2::zero()) && dt > 0.0f) {
        Vector2 position = ct->anchoredPosition();
        for (int a = 0; a < 2; ++a) {
            if (movementType == MovementType::Elastic && offset[a] != 0.0f) {
                float speed = _velocity[a];
                float v = ct->anchoredPosition()[a];
                position[a] = Mathf::SmoothDamp(v, v + offset[a], speed, elasticity, Mathf::Infinity, dt);
                if (std::fabs(speed) < 1.0f) speed = 0.0f;
                _velocity[a] = speed;
            } else if (inertia) {
                _velocity[a] *= std::pow(decelerationRate, dt);
                if (std::fabs(_velocity[a]) < 1.0f) _velocity[a] = 0.0f;
                position[a] += _velocity[a] * dt;
            } else {
                _velocity[a] = 0.0f;
            }
        }
        if (movementType == MovementType::Clamped) {
            offset = CalculateOffset(position - ct->anchoredPosition());
            position += offset;
        }
        SetContentAnchoredPosition(position);
    }
    if (_dragging && inertia && dt > 0.0f) {
        Vector2 newVelocity = (ct->anchoredPosition() - _prevPosition) / dt;
        _velocity = Vector2::Lerp(_velocity, newVelocity, dt * 10.0f);
    }
    bool changed = !_hasPrev || ct->anchoredPosition() != _prevPosition || _view.min != _prevView.min ||
                   _view.max != _prevView.max || _contentBox.min != _prevContent.min ||
                   _contentBox.max != _prevContent.max;
    if (changed) {
        bool first = !_hasPrev;
        _prevPosition = ct->anchoredPosition();
        _prevView = _view;
        _prevContent = _contentBox;
        _hasPrev = true;
        if (!first) onValueChanged.Invoke(normalizedPosition());
    }
}

void ScrollRect::OnDisable() {
    _dragging = false;
    _velocity = Vector2::zero();
}

Vector2 ScrollRect::normalizedPosition() {
    UpdateBounds();
    Vector2 out;
    for (int a = 0; a < 2; ++a) {
        float cs = _contentBox.size()[a], vs = _view.size()[a];
        if (cs <= vs + 1e-4f)
            out[a] = _view.min[a] > _contentBox.min[a] ? 1.0f : 0.0f;
        else
            out[a] = (_view.min[a] - _contentBox.min[a]) / (cs - vs);
    }
    return out;
}

void ScrollRect::SetNormalizedPosition(Vector2 v) {
    SetNormalizedPositionAxis(v.x, 0);
    SetNormalizedPositionAxis(v.y, 1);
}

void ScrollRect::SetNormalizedPositionAxis(float v, int axis) {
    RectTransform* ct = _content.get();
    if (!ct || !std::isfinite(v)) return;
    UpdateBounds();
    float hidden = _contentBox.size()[axis] - _view.size()[axis];
    float targetMin = _view.min[axis] - v * hidden;
    Vector2 p = ct->anchoredPosition();
    p[axis] += targetMin - _contentBox.min[axis];
    if (std::fabs(p[axis] - ct->anchoredPosition()[axis]) > 0.01f) {
        ct->SetAnchoredPosition(p);
        _velocity[axis] = 0.0f;
        UpdateBounds();
    }
}

}  // namespace engine
