/*
 * Turns mouse or touch input into UI events. Process brings the canvases up to date, then hands
 * each pointer to ProcessPointer, which finds the topmost graphic under it and runs the press,
 * hover, drag and release steps in that order. Those steps keep their progress in the pointer's
 * PointerEventData, held between frames in one shared state together with the selection. Delivery
 * goes through ExecuteEvents, which climbs from the hit object to the nearest ancestor that
 * handles the event. Handlers may destroy objects, so what is remembered between steps is held by
 * Ref and read again after a call.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <map>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/time/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace engine {

namespace {
constexpr float DEFAULT_DRAG_THRESHOLD = 10.0f;
}
float EventSystem::dragThreshold = DEFAULT_DRAG_THRESHOLD;
bool EventSystem::sendEvents = true;

namespace {

// Pointers are keyed by finger id, with -1 for the mouse. Map entries do not move when others are
// added, so a reference to one stays good until that entry is erased.
struct EventState {
    std::map<int, PointerEventData> pointers;
    Ref<GameObject> selected;
};
EventState& S() {
    static EventState s;
    return s;
}

// Takes exactly one event flag; a combination of flags matches no case and sends nothing.
void Dispatch(IEventHandler* h, uint32_t kind, PointerEventData& d) {
    switch (kind) {
        case EVT_POINTER_ENTER: h->OnPointerEnter(d); break;
        case EVT_POINTER_EXIT: h->OnPointerExit(d); break;
        case EVT_POINTER_DOWN: h->OnPointerDown(d); break;
        case EVT_POINTER_UP: h->OnPointerUp(d); break;
        case EVT_POINTER_CLICK: h->OnPointerClick(d); break;
        case EVT_INITIALIZE_DRAG: h->OnInitializePotentialDrag(d); break;
        case EVT_BEGIN_DRAG: h->OnBeginDrag(d); break;
        case EVT_DRAG: h->OnDrag(d); break;
        case EVT_END_DRAG: h->OnEndDrag(d); break;
        case EVT_SCROLL: h->OnScroll(d); break;
        case EVT_SELECT: h->OnSelect(d); break;
        case EVT_DESELECT: h->OnDeselect(d); break;
        default: break;
    }
}

// Being an IEventHandler is not enough, since that interface carries the whole set of events: the
// component must also be enabled and list this kind in HandledEvents.
bool HasHandler(GameObject* go, uint32_t kind) {
    if (!go || !go->activeInHierarchy()) return false;
    for (auto& c : go->components()) {
        auto* h = dynamic_cast<IEventHandler*>(c.get());
        if (h && c->enabled() && (h->HandledEvents() & kind)) return true;
    }
    return false;
}

// An object counts as its own ancestor: for a panel and a button inside it the result is the
// panel. Null when either is null or they share no parent.
GameObject* CommonRoot(GameObject* a, GameObject* b) {
    for (GameObject* x = a; x; x = x->parentObject())
        for (GameObject* y = b; y; y = y->parentObject())
            if (x == y) return x;
    return nullptr;
}

bool InsideQuad(const Vector2 q[4], Vector2 p) {
    // Convex quad in either winding: the point is on the same side of all four edges.
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        Vector2 a = q[i], b = q[(i + 1) % 4];
        // For the square (0,0), (10,0), (10,10), (0,10), the point (5,5) gives 50 on each edge and
        // is inside. The point (12,5) gives 50 on the first edge but -20 on the second, so it is
        // outside.
        float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        // Zero means the point is on the edge's line, which favours neither side; points on the
        // border therefore count as inside.
        if (cross == 0.0f) continue;
        int s = cross > 0.0f ? 1 : -1;
        if (sign == 0)
            sign = s;
        else if (s != sign)
            return false;
    }
    return true;
}

}  // namespace

// The search begins at the object itself, so a label without handlers passes the event to the
// button around it.
GameObject* ExecuteEvents::GetEventHandler(GameObject* go, uint32_t kind) {
    for (; go; go = go->parentObject())
        if (HasHandler(go, kind)) return go;
    return nullptr;
}

bool ExecuteEvents::Execute(GameObject* go, uint32_t kind, PointerEventData& data) {
    if (!go || !go->activeInHierarchy()) return false;
    // A handler may add or remove components: collect first.
    std::vector<Ref<Component>> targets;
    // Held by Ref, so a component destroyed by an earlier handler reads as null below instead of
    // dangling.
    for (auto& c : go->components()) {
        auto* h = dynamic_cast<IEventHandler*>(c.get());
        if (h && c->enabled() && (h->HandledEvents() & kind)) targets.emplace_back(c.get());
    }
    for (auto& t : targets) {
        Component* c = t.get();
        // Checked again because an earlier handler may have disabled this component or deactivated
        // its object.
        if (!c || !c->isActiveAndEnabled()) continue;
        Dispatch(dynamic_cast<IEventHandler*>(c), kind, data);
    }
    // True when a handler was found at the start, even if it was disabled before its turn came.
    return !targets.empty();
}

// Delivers to one object only, the nearest that handles the kind, and returns it so that the
// caller can remember who took the event.
GameObject* ExecuteEvents::ExecuteHierarchy(GameObject* go, uint32_t kind, PointerEventData& data) {
    GameObject* h = GetEventHandler(go, kind);
    if (h) Execute(h, kind, data);
    return h;
}

namespace {

// Walks the drawing list from the top down and calls `hit` for every graphic under `p` that takes hits,
// until it returns false.
template <class F> void RaycastWalk(Vector2 p, F&& hit) {
    const auto& list = UI::RenderList();
    for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i) {
        const UIRenderItem& item = list[static_cast<size_t>(i)];
        // Must come before the raw pointers are used: the list is kept between refreshes, and its
        // objects may have been destroyed since.
        if (!item.alive()) continue;
        Graphic* g = item.graphic;
        if (!g->raycastTarget || !item.blocksRaycasts || !g->isActiveAndEnabled()) continue;
        // A masked graphic takes hits only in the part that shows, borders included.
        if (item.clipped &&
            !(p.x >= item.clip.xMin() && p.x <= item.clip.xMax() && p.y >= item.clip.yMin() && p.y <= item.clip.yMax()))
            continue;
        RectTransform* rt = g->rectTransform();
        if (!rt) continue;
        Vector3 c[4];
        rt->GetWorldCorners(c);
        Vector2 q[4];
        // Corners are compared in screen pixels, the space of p, so rotated and world-space
        // graphics go through the same test.
        for (int k = 0; k < 4; ++k) q[k] = item.canvas->WorldToScreen(c[k]);
        if (!InsideQuad(q, p)) continue;
        if (!hit(RaycastResult{g->gameObject(), g, item.canvas, i, p})) return;
    }
}

}  // namespace

void EventSystem::RaycastAll(Vector2 p, std::vector<RaycastResult>& results) {
    results.clear();
    RaycastWalk(p, [&](const RaycastResult& r) {
        results.push_back(r);
        return true;
    });
}

// Stops at the first hit. With nothing under the point the result stays default-constructed and is
// not valid.
RaycastResult EventSystem::RaycastTop(Vector2 p) {
    RaycastResult top;
    RaycastWalk(p, [&](const RaycastResult& r) {
        top = r;
        return false;
    });
    return top;
}

bool EventSystem::IsPointerOverUI(Vector2 p) { return RaycastTop(p).isValid(); }

// A negative id means the mouse. A finger is looked up among the current touches first, then by
// the last position stored for it; an unknown id is over nothing.
bool EventSystem::IsPointerOverGameObject(int pointerId) {
    if (pointerId < 0) {
        Vector3 m = Input::mousePosition();
        return IsPointerOverUI(Vector2(m.x, m.y));
    }
    for (int i = 0; i < Input::touchCount(); ++i) {
        Touch t = Input::GetTouch(i);
        if (t.fingerId == pointerId) return IsPointerOverUI(t.position);
    }
    if (auto* d = GetPointerData(pointerId)) return IsPointerOverUI(d->position);
    return false;
}

GameObject* EventSystem::currentSelectedGameObject() { return S().selected.get(); }

void EventSystem::SetSelectedGameObject(GameObject* go) {
    GameObject* old = S().selected.get();
    if (old == go) return;
    PointerEventData data;
    // Stored before the events go out, so a handler that asks for the selection sees the new one,
    // and selecting the same object again returns early instead of recursing.
    S().selected = go;
    if (old) ExecuteEvents::Execute(old, EVT_DESELECT, data);
    if (go) ExecuteEvents::Execute(go, EVT_SELECT, data);
}

PointerEventData* EventSystem::GetPointerData(int id) {
    auto it = S().pointers.find(id);
    return it == S().pointers.end() ? nullptr : &it->second;
}

// Forgets everything silently: no exit, release or deselect events are sent.
void EventSystem::Reset() {
    S().pointers.clear();
    S().selected = nullptr;
}

namespace {
// Pointers and the selection belong to the run that is over; the settings go back to their defaults.
const int g_reset = Engine::AddReset([] {
    EventSystem::Reset();
    EventSystem::dragThreshold = DEFAULT_DRAG_THRESHOLD;
    EventSystem::sendEvents = true;
});
}  // namespace

// Moves the hover from one object to another, telling only the ancestors that differ. From Panel/A
// to Panel/B, A gets an exit and B an enter, while Panel hears nothing because the pointer never
// left it.
void EventSystem::HandleEnterExit(PointerEventData& d, GameObject* newEnter) {
    // Also taken when the object last entered has been destroyed: its surviving ancestors are then
    // left through _hovered, since the parent chain can no longer be walked.
    if (!newEnter || !d._enter.get()) {
        // Innermost first, the reverse of the enters.
        for (auto it = d._hovered.rbegin(); it != d._hovered.rend(); ++it)
            if (GameObject* go = it->get()) ExecuteEvents::Execute(go, EVT_POINTER_EXIT, d);
        d._hovered.clear();
        if (!newEnter) {
            d._enter = nullptr;
            return;
        }
    }
    GameObject* oldEnter = d._enter.get();
    if (oldEnter == newEnter) return;
    GameObject* root = CommonRoot(oldEnter, newEnter);
    if (oldEnter) {
        for (GameObject* t = oldEnter; t && t != root; t = t->parentObject()) {
            ExecuteEvents::Execute(t, EVT_POINTER_EXIT, d);
            // Entries of destroyed objects are dropped along the way.
            std::erase_if(d._hovered, [t](const Ref<GameObject>& r) { return r.get() == t || !r.get(); });
        }
    }
    d._enter = newEnter;
    std::vector<GameObject*> entered;
    // Stops below the common ancestor, which was entered earlier. Without one, the whole chain up
    // to the root is entered.
    for (GameObject* t = newEnter; t && t != root; t = t->parentObject()) entered.push_back(t);
    // Outermost first, as the pointer crosses into them.
    for (auto it = entered.rbegin(); it != entered.rend(); ++it) {
        ExecuteEvents::Execute(*it, EVT_POINTER_ENTER, d);
        d._hovered.emplace_back(*it);
    }
}

void EventSystem::ProcessPress(PointerEventData& d, GameObject* over) {
    d.eligibleForClick = true;
    d.delta = Vector2::zero();
    d.dragging = false;
    d.useDragThreshold = true;
    d.pressPosition = d.position;
    d.pointerPressRaycast = d.pointerCurrentRaycast;

    // Pressing elsewhere drops the selection; a selectable object under the press takes it.
    GameObject* selectHandler = ExecuteEvents::GetEventHandler(over, EVT_SELECT);
    if (selectHandler != S().selected.get()) SetSelectedGameObject(selectHandler);

    // ProcessPointer skips its hover step on a press, so the enter is sent here, ahead of the
    // pointer-down. For a finger this is usually its first contact with the object.
    if (d._enter.get() != over) HandleEnterExit(d, over);

    GameObject* pressed = ExecuteEvents::ExecuteHierarchy(over, EVT_POINTER_DOWN, d);
    // An object that handles clicks but not pointer-down is still remembered as pressed, or it
    // could not be clicked on release.
    if (!pressed) pressed = ExecuteEvents::GetEventHandler(over, EVT_POINTER_CLICK);
    float now = Time::unscaledTime();
    if (pressed && pressed == d._press.get() && now - d.clickTime < 0.3f)
        ++d.clickCount;
    else
        d.clickCount = 1;
    d.clickTime = now;
    d._press = pressed;
    d._rawPress = over;
    // May be a different object from the pressed one, such as a scroll view around a button. It is
    // told before any movement, so a handler can clear useDragThreshold for this press.
    d._drag = ExecuteEvents::GetEventHandler(over, EVT_DRAG);
    if (GameObject* drag = d._drag.get()) ExecuteEvents::Execute(drag, EVT_INITIALIZE_DRAG, d);
}

void EventSystem::ProcessRelease(PointerEventData& d, GameObject* over) {
    // The release goes to the object that took the press, wherever the pointer is now.
    if (GameObject* press = d._press.get()) ExecuteEvents::Execute(press, EVT_POINTER_UP, d);
    GameObject* upHandler = ExecuteEvents::GetEventHandler(over, EVT_POINTER_CLICK);
    // Read again because the pointer-up handler may have destroyed the object. A click needs the
    // release to resolve to the pressed object, so letting go over a child of a button still
    // clicks it, and letting go elsewhere does not.
    GameObject* press = d._press.get();
    if (press && press == upHandler && d.eligibleForClick) ExecuteEvents::Execute(press, EVT_POINTER_CLICK, d);
    if (GameObject* drag = d._drag.get(); drag && d.dragging) ExecuteEvents::Execute(drag, EVT_END_DRAG, d);
    d.eligibleForClick = false;
    d._press = nullptr;
    d._rawPress = nullptr;
    d._drag = nullptr;
    d.dragging = false;
    if (over != d._enter.get()) {
        // Leaves everything and enters afresh, so shared ancestors get an exit and an enter too,
        // unlike in an ordinary move.
        HandleEnterExit(d, nullptr);
        HandleEnterExit(d, over);
    }
}

void EventSystem::ProcessDrag(PointerEventData& d) {
    GameObject* drag = d._drag.get();
    if (!drag) return;
    if (!d.dragging) {
        float threshold = d.useDragThreshold ? dragThreshold : 0.0f;
        // Compares squares to avoid a root. With a threshold of 10, a move of (6,7) gives 85
        // against 100 and waits, while (6,8) gives 100 and starts the drag.
        if ((d.position - d.pressPosition).sqrMagnitude() < threshold * threshold) return;
        ExecuteEvents::Execute(drag, EVT_BEGIN_DRAG, d);
        d.dragging = true;
        // A handler may have handed the drag to another object (a scroll view above it).
        drag = d._drag.get();
        if (!drag) return;
    }
    // Once something other than the pressed object is dragged, the press is called off: it gets
    // its pointer-up now and no click later. An object that handles both keeps its press.
    if (GameObject* press = d._press.get(); press && press != drag) {
        ExecuteEvents::Execute(press, EVT_POINTER_UP, d);
        d.eligibleForClick = false;
        d._press = nullptr;
        d._rawPress = nullptr;
    }
    if (d.IsPointerMoving()) ExecuteEvents::Execute(drag, EVT_DRAG, d);
}

void EventSystem::ProcessPointer(PointerEventData& d, Vector2 position, bool pressed, bool released, bool held) {
    // Taken before position is overwritten, as it is the step since the last call.
    d.delta = position - d.position;
    d.position = position;
    d.scrollDelta = Vector2::zero();
    d.used = false;
    d.pointerCurrentRaycast = RaycastTop(position);
    GameObject* over = d.pointerCurrentRaycast.gameObject;

    if (pressed) ProcessPress(d, over);
    // Presses and releases do their own hover update. Fingers have no hover of their own, so for
    // them this runs only while they are held.
    if (!pressed && !released && d._enter.get() != over && (d.pointerId < 0 || held)) HandleEnterExit(d, over);
    if (held || (pressed && !released)) ProcessDrag(d);
    if (released) {
        // Movement that arrives together with the release is still delivered before the drag ends.
        if (!pressed) ProcessDrag(d);
        ProcessRelease(d, over);
    }
}

void EventSystem::Process() {
    auto& s = S();
    int touches = Input::touchCount();
    Vector3 mouse = Input::mousePosition();
    auto mouseData = s.pointers.find(-1);
    bool mouseIdle = touches == 0 && !Input::GetMouseButton(0) && !Input::GetMouseButtonUp(0) &&
                     Input::mouseScrollDelta() == Vector2::zero() && mouseData != s.pointers.end() &&
                     mouseData->second.position == Vector2(mouse.x, mouse.y) && !mouseData->second.pointerPress();
    // A still mouse changes nothing: hit tests keep last frame's layout, which is what is on screen.
    if (!sendEvents || mouseIdle) return;
    // Brought up to date first, so hits are tested against where objects are now.
    Canvas::UpdateCanvases();
    // While there are touches the mouse is not processed at all.
    if (touches > 0) {
        for (int i = 0; i < touches; ++i) {
            Touch t = Input::GetTouch(i);
            bool began = t.phase == TouchPhase::Began;
            bool ended = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
            auto [it, fresh] = s.pointers.try_emplace(t.fingerId);
            PointerEventData& d = it->second;
            d.pointerId = t.fingerId;
            // The stored position is set first so that the first delta is zero instead of a jump
            // from an old or default position.
            if (fresh || began) d.position = t.position;
            ProcessPointer(d, t.position, began, ended, !began && !ended);
            // A lifted finger leaves everything it was over.
            if (ended) {
                // Has to precede the erase, which destroys the data d refers to.
                HandleEnterExit(d, nullptr);
                s.pointers.erase(t.fingerId);
            }
        }
        return;
    }
    Vector3 m = Input::mousePosition();
    auto [it, fresh] = s.pointers.try_emplace(-1);
    PointerEventData& d = it->second;
    d.pointerId = -1;
    if (fresh) d.position = Vector2(m.x, m.y);
    ProcessPointer(d, Vector2(m.x, m.y), Input::GetMouseButtonDown(0), Input::GetMouseButtonUp(0),
                   Input::GetMouseButton(0));
    Vector2 scroll = Input::mouseScrollDelta();
    if (scroll.sqrMagnitude() > 0.0f) {
        // Set after ProcessPointer, which zeroes it. The wheel goes to the nearest scroll handler
        // above the hit, so it works over a button inside a scroll view.
        d.scrollDelta = scroll;
        ExecuteEvents::ExecuteHierarchy(d.pointerCurrentRaycast.gameObject, EVT_SCROLL, d);
    }
}

}  // namespace engine
