/*
 * On the frame a press begins, looks for a button or event trigger of this component's canvas
 * under the pointer and reports a click to UIUtility if there is one. Update raycasts into
 * _results, filters that list and then searches it, so the filter must come before the search.
 * Other frames end at the pointer test.
 */
#include "ui/UIRaycaster.h"

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/reflect/Builder.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Selectable.h"
#include "ui/UIUtility.h"

namespace farm {

using namespace engine;

void UIRaycaster::Awake() {
    if (!Raycaster) Raycaster = GetComponentInParent<Canvas>(true);
}

bool UIRaycaster::PrimaryPointerDown(Vector2& position) {
    // While a finger is down the mouse isn't read. The position is filled in even when the result
    // is false.
    if (Input::touchCount() > 0) {
        Touch touch = Input::GetTouch(0);
        position = touch.position;
        return touch.phase == TouchPhase::Began;
    }
    Vector3 mouse = Input::mousePosition();
    position = Vector2(mouse.x, mouse.y);
    return Input::GetMouseButtonDown(0);
}

int UIRaycaster::FirstButtonHit(const std::vector<RaycastResult>& hits) {
    for (size_t i = 0; i < hits.size(); ++i) {
        GameObject* go = hits[i].gameObject;
        // The component must sit on the hit object itself; parents aren't searched.
        if (go && (go->GetComponent<Button>() || go->GetComponent<EventTrigger>())) return static_cast<int>(i);
    }
    return -1;
}

void UIRaycaster::Update() {
    Vector2 position;
    if (!PrimaryPointerDown(position)) return;
    if (!Raycaster) Raycaster = GetComponentInParent<Canvas>(true);
    _pointerEventData = PointerEventData();
    _pointerEventData.position = position;
    _pointerEventData.pressPosition = position;
    EventSystem::RaycastAll(position, _results);
    // Only this canvas's elements, as its own raycaster sees them.
    if (Canvas* canvas = Raycaster.get()) {
        // Root canvases are compared, so elements in a nested canvas count too.
        Canvas* root = Canvas::RootCanvasOf(canvas->transform());
        std::erase_if(_results, [root](const RaycastResult& hit) {
            return !hit.gameObject || Canvas::RootCanvasOf(hit.gameObject->transform()) != root;
        });
    }
    if (FirstButtonHit(_results) >= 0) UIUtility::OnButtonClicked(nullptr, false);
}

namespace {
const auto UI_RAYCASTER =
    reflect::Class<UIRaycaster>("UIRaycaster").Base<Component>().Field("Raycaster", &UIRaycaster::Raycaster);
}  // namespace

}  // namespace farm
