// Pointer events for the UI: every frame the event system hit-tests the graphics under the mouse and each
// touch, topmost first, and sends enter, exit, down, up, click, drag and scroll events to the first object
// from the hit upwards that handles each kind.
//
// It runs in the PollInput phase at PROCESS_ORDER, right after the input layer applied the frame's input,
// so handlers run before the frame's Update and see that frame's input. A frame where the mouse stands
// still with no button or wheel and no touch sends nothing; hit tests then answer from the layout last
// drawn, which is what the player sees.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/math/Vector2.h"

namespace engine {

class Canvas;
class Graphic;

struct RaycastResult {
    GameObject* gameObject = nullptr;
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;
    int index = -1;  // position in drawing order (higher is on top)
    Vector2 screenPosition;
    bool isValid() const { return gameObject != nullptr; }
};

enum class PointerButton { Left, Right, Middle };

class PointerEventData {
public:
    int pointerId = -1;  // -1 the mouse, else the touch's finger id
    PointerButton button = PointerButton::Left;
    Vector2 position;  // pixels, origin bottom-left
    Vector2 delta;     // since the last frame
    Vector2 pressPosition;
    Vector2 scrollDelta;
    int clickCount = 0;
    float clickTime = 0.0f;
    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;

    GameObject* pointerEnter() const { return _enter.get(); }
    GameObject* pointerPress() const { return _press.get(); }
    GameObject* rawPointerPress() const { return _rawPress.get(); }
    GameObject* pointerDrag() const { return _drag.get(); }
    void SetPointerPress(GameObject* go) { _press = go; }
    void SetPointerDrag(GameObject* go) { _drag = go; }
    bool IsPointerMoving() const { return delta.sqrMagnitude() > 0.0f; }
    // Objects under the pointer that were sent an enter event and not yet an exit.
    const std::vector<Ref<GameObject>>& hovered() const { return _hovered; }

    bool used = false;
    void Use() { used = true; }

private:
    friend class EventSystem;
    Ref<GameObject> _enter, _press, _rawPress, _drag;
    std::vector<Ref<GameObject>> _hovered;
};

// The event kinds, as bits: a handler says which it takes, and objects that do not take a kind are passed
// over when it is routed.
enum UIEventKind : uint32_t {
    EVT_POINTER_ENTER = 1u << 0,
    EVT_POINTER_EXIT = 1u << 1,
    EVT_POINTER_DOWN = 1u << 2,
    EVT_POINTER_UP = 1u << 3,
    EVT_POINTER_CLICK = 1u << 4,
    EVT_INITIALIZE_DRAG = 1u << 5,
    EVT_BEGIN_DRAG = 1u << 6,
    EVT_DRAG = 1u << 7,
    EVT_END_DRAG = 1u << 8,
    EVT_SCROLL = 1u << 9,
    EVT_SELECT = 1u << 10,
    EVT_DESELECT = 1u << 11,
};

// Implemented by components that take UI events.
class IEventHandler {
public:
    virtual ~IEventHandler() = default;
    virtual uint32_t HandledEvents() const = 0;
    virtual void OnPointerEnter(PointerEventData&) {}
    virtual void OnPointerExit(PointerEventData&) {}
    virtual void OnPointerDown(PointerEventData&) {}
    virtual void OnPointerUp(PointerEventData&) {}
    virtual void OnPointerClick(PointerEventData&) {}
    virtual void OnInitializePotentialDrag(PointerEventData&) {}
    virtual void OnBeginDrag(PointerEventData&) {}
    virtual void OnDrag(PointerEventData&) {}
    virtual void OnEndDrag(PointerEventData&) {}
    virtual void OnScroll(PointerEventData&) {}
    virtual void OnSelect(PointerEventData&) {}
    virtual void OnDeselect(PointerEventData&) {}
};

struct ExecuteEvents {
    // The first object from `go` up its parents with an enabled handler of `kind`, or null.
    static GameObject* GetEventHandler(GameObject* go, uint32_t kind);
    // Sends `kind` to the enabled handlers on `go`; true when one took it.
    static bool Execute(GameObject* go, uint32_t kind, PointerEventData& data);
    // Sends to GetEventHandler(go, kind) and returns it (null when nothing took it).
    static GameObject* ExecuteHierarchy(GameObject* go, uint32_t kind, PointerEventData& data);
};

class EventSystem {
public:
    static constexpr int PROCESS_ORDER = 10;

    // Every raycast target under a screen point, topmost first.
    static void RaycastAll(Vector2 screenPosition, std::vector<RaycastResult>& results);
    static RaycastResult RaycastTop(Vector2 screenPosition);
    // Whether the mouse (-1) or the touch with that finger id is over a UI raycast target now.
    static bool IsPointerOverGameObject(int pointerId = -1);
    // Whether any UI raycast target is at a screen point.
    static bool IsPointerOverUI(Vector2 screenPosition);

    static GameObject* currentSelectedGameObject();
    static void SetSelectedGameObject(GameObject* go);

    // Pixels a press must move before it becomes a drag.
    static float dragThreshold;
    // When false, no events are sent (hit tests still answer).
    static bool sendEvents;

    // Processes this frame's pointers: the frame loop calls it.
    static void Process();
    // Forgets the pointers, the hover state and the selection (between tests, on focus loss).
    static void Reset();
    // The pointer data of the mouse (-1) or a touch, or null when that pointer has not been seen.
    static PointerEventData* GetPointerData(int pointerId);

private:
    static void ProcessPointer(PointerEventData& data, Vector2 position, bool pressed, bool released, bool held);
    static void ProcessPress(PointerEventData& data, GameObject* over);
    static void ProcessRelease(PointerEventData& data, GameObject* over);
    static void ProcessDrag(PointerEventData& data);
    static void HandleEnterExit(PointerEventData& data, GameObject* newEnter);
};

}  // namespace engine
