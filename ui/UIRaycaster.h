// Feedback on every press on a button: in the frame the primary pointer goes down, the UI elements of
// its canvas under the pointer are walked from the top, and the first one whose object carries a button
// or an event trigger gives the standard click feedback once. The game's buttons give it again at the
// release.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"

namespace farm {

class UIRaycaster : public engine::Component {
public:
    ENGINE_COMPONENT(UIRaycaster)

    // The canvas whose elements are looked at: the one above this object when the scene sets none.
    engine::Ref<engine::Canvas> Raycaster;

    void Awake() override;
    void Update() override;

    // The position in hits (topmost first) of the first whose object carries a button or an event
    // trigger, enabled or not; -1 when none does.
    static int FirstButtonHit(const std::vector<engine::RaycastResult>& hits);

    // The record of the last press.
    const engine::PointerEventData& lastPointerEventData() const { return _pointerEventData; }

private:
    // Whether the primary pointer (the first touch, else the left mouse button) went down this frame,
    // and where.
    static bool PrimaryPointerDown(engine::Vector2& position);

    engine::PointerEventData _pointerEventData;
    std::vector<engine::RaycastResult> _results;
};

}  // namespace farm
