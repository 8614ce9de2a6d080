// For an element inside a scroll view that would otherwise keep the drags for itself: its drags and
// wheel turns go on, unchanged, to the scroll view above it, so dragging on it scrolls the view.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ScrollRect.h"

namespace farm {

class FixedScrollRect : public engine::Component, public engine::IEventHandler {
public:
    ENGINE_COMPONENT(FixedScrollRect)

    // The scroll view found among the parents at creation.
    engine::Ref<engine::ScrollRect> MainScroll;

    void Awake() override;

    uint32_t HandledEvents() const override {
        return engine::EVT_BEGIN_DRAG | engine::EVT_DRAG | engine::EVT_END_DRAG | engine::EVT_SCROLL;
    }
    void OnBeginDrag(engine::PointerEventData& data) override;
    void OnDrag(engine::PointerEventData& data) override;
    void OnEndDrag(engine::PointerEventData& data) override;
    void OnScroll(engine::PointerEventData& data) override;
};

}  // namespace farm
