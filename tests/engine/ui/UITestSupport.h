// A screen canvas and helpers for the UI tests: panels, event recorders, pointer injection.
#pragma once

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/EngineFixture.h"

namespace engine::testing {

// Records the events it gets as "<object>:<event>".
class EventRecorder : public Component, public IEventHandler {
public:
    ENGINE_COMPONENT(EventRecorder)
    EventRecorder() = default;
    // The log is borrowed, so it must outlive the recorder. The kinds bits become the
    // HandledEvents answer: all bits are set by default here, while a default-constructed recorder
    // has none and no log.
    explicit EventRecorder(std::vector<std::string>* log, uint32_t kinds = 0xFFFFFFFFu) : _log(log), _kinds(kinds) {}
    uint32_t HandledEvents() const override { return _kinds; }
    void OnPointerEnter(PointerEventData&) override { Add("enter"); }
    void OnPointerExit(PointerEventData&) override { Add("exit"); }
    void OnPointerDown(PointerEventData&) override { Add("down"); }
    void OnPointerUp(PointerEventData&) override { Add("up"); }
    void OnPointerClick(PointerEventData&) override { Add("click"); }
    void OnBeginDrag(PointerEventData&) override { Add("begindrag"); }
    void OnDrag(PointerEventData&) override { Add("drag"); }
    void OnEndDrag(PointerEventData&) override { Add("enddrag"); }
    void OnScroll(PointerEventData&) override { Add("scroll"); }

private:
    void Add(const char* what) {
        // Without a log the event is dropped silently. With one, a press on an object named "A" is
        // stored as "A:down".
        if (_log) _log->push_back(gameObject()->name() + ":" + what);
    }
    std::vector<std::string>* _log = nullptr;
    uint32_t _kinds = 0;
};

// Gives each test a new canvas on which one unit is half a pixel. Layout values are in canvas
// units while pointer positions are in pixels, so tests must convert between the two.
class UIFixture : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Input and event state outlives a single test, so it is cleared before the canvas exists.
        // A button left held would otherwise leak into the next test.
        Input::Reset();
        EventSystem::Reset();
        Screen::SetSize(540, 960);
        canvasObject = CreateUIObject("Canvas");
        canvas = canvasObject->AddComponent<Canvas>();
        scaler = canvasObject->AddComponent<CanvasScaler>();
        scaler->referenceResolution = Vector2(1080, 1920);
        // A match of 1 scales by height alone: 960 / 1920 = 0.5 pixels per unit.
        scaler->matchWidthOrHeight = 1.0f;
        // Lays the canvas out now, so a test can read rectangles before its first frame.
        Canvas::ForceUpdateCanvases();
    }
    void TearDown() override {
        EventSystem::Reset();
        Input::Reset();
        Screen::SetSize(Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT);
        EngineFixture::TearDown();
    }
    RectTransform* root() const { return static_cast<RectTransform*>(canvasObject->transform()); }

    // A UI object placed by anchors, pivot, anchored position and size.
    static RectTransform* Place(GameObject* go, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 pos,
                                Vector2 size) {
        // The cast is unchecked: the object must have a RectTransform, as those made by
        // CreateUIObject do.
        auto* rt = static_cast<RectTransform*>(go->transform());
        rt->SetAnchors(anchorMin, anchorMax);
        rt->SetPivot(pivot);
        // The size adds to the span between the anchors, so it is the full size only where both
        // anchors coincide. On a stretched axis 0 means as wide as the parent.
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        return rt;
    }
    // Screen-pixel rectangle of a UI object.
    static Rect ScreenRect(const RectTransform* rt) {
        Vector3 c[4];
        rt->GetWorldCorners(c);
        // Corners 0 and 2 are the lower-left and upper-right ones, enough for an unrotated
        // rectangle.
        return Rect::MinMaxRect(c[0].x, c[0].y, c[2].x, c[2].y);
    }

    // Press and release each get their own frame, so the event system sees both changes instead of
    // just the final state.
    void Click(Vector2 at) {
        Input::Inject::MouseMove(at);
        Input::Inject::MouseButton(0, true);
        Step();
        Input::Inject::MouseButton(0, false);
        Step();
    }
    void Press(Vector2 at) {
        Input::Inject::MouseMove(at);
        Input::Inject::MouseButton(0, true);
        Step();
    }
    // Leaves the button as it was: between Press and Release this is a drag step, otherwise a
    // hover.
    void MoveTo(Vector2 at) {
        Input::Inject::MouseMove(at);
        Step();
    }
    void Release() {
        Input::Inject::MouseButton(0, false);
        Step();
    }

    GameObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
    CanvasScaler* scaler = nullptr;
};

}  // namespace engine::testing
