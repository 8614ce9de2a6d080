// Hit tests and the routing of pointer events, headless, with injected mouse and touches.
#include <gtest/gtest.h>

#include "engine/ui/Event.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "tests/engine/ui/UITestSupport.h"

namespace engine::testing {
namespace {

// Fixture for the event tests. Recorders on different objects write "Name:event" entries into the
// one shared log, so a test can check both who received an event and the order across objects.
// Positions given to the pointer helpers are screen pixels, while rect sizes and positions are
// canvas units, two to a pixel.
class UIEvents : public UIFixture {
protected:
    // A 200 x 200 unit panel (100 px on this screen) centred at (cx, cy) screen pixels.
    GameObject* Panel(const std::string& name, Transform* parent, Vector2 centerPixels) {
        GameObject* go = CreateUIObject(name, parent ? parent : root()->transform());
        go->AddComponent<Image>();
        auto* rt = static_cast<RectTransform*>(go->transform());
        rt->SetAnchors({0, 0}, {0, 0});
        rt->SetSizeDelta({200, 200});
        // Anchored to the canvas's lower-left corner; canvas scale 0.5.
        rt->SetAnchoredPosition(centerPixels * 2.0f);
        // Below any parent other than the root canvas the panel is centred in that parent, and
        // centerPixels has no effect. This holds for a second canvas passed as parent too.
        if (parent && parent != root()->transform()) {
            rt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
            rt->SetAnchoredPosition({0, 0});
        }
        // Lays the canvases out now, so that a test can hit the panel without stepping a frame
        // first.
        Canvas::ForceUpdateCanvases();
        return go;
    }
    std::vector<std::string> log;
};

TEST_F(UIEvents, TopmostGraphicTakesTheEventsAndSiblingOrderDecides) {
    GameObject* back = Panel("Back", nullptr, {200, 300});
    GameObject* front = Panel("Front", nullptr, {230, 300});
    back->AddComponent<EventRecorder>(&log, EVT_POINTER_CLICK);
    front->AddComponent<EventRecorder>(&log, EVT_POINTER_CLICK);
    // Back covers x from 150 to 250 and Front from 180 to 280, so 220 lies in both and 160 only in
    // Back.
    Click({220, 300});  // both under the pointer
    Click({160, 300});  // only the back one
    EXPECT_EQ(log, (std::vector<std::string>{"Front:click", "Back:click"}));

    std::vector<RaycastResult> hits;
    // RaycastAll reports each graphic under the point, the front one first, where a click reaches
    // only the top one.
    EventSystem::RaycastAll({220, 300}, hits);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].gameObject, front);
    EXPECT_EQ(hits[1].gameObject, back);

    // Among siblings the last one is on top, so this alone hands the shared area to Back.
    back->transform()->SetAsLastSibling();
    log.clear();
    Click({220, 300});
    EXPECT_EQ(log, (std::vector<std::string>{"Back:click"}));
}

TEST_F(UIEvents, HigherSortOrderCanvasIsOnTop) {
    GameObject* low = Panel("Low", nullptr, {200, 300});
    low->AddComponent<EventRecorder>(&log, EVT_POINTER_DOWN);
    GameObject* popupRoot = CreateUIObject("PopupCanvas");
    auto* c2 = popupRoot->AddComponent<Canvas>();
    // The same scaling as on the root canvas keeps two units to a pixel here, so that both panels
    // meet at (270, 480).
    popupRoot->AddComponent<CanvasScaler>()->referenceResolution = {1080, 1920};
    popupRoot->GetComponent<CanvasScaler>()->matchWidthOrHeight = 1;
    c2->sortingOrder = 5;
    Canvas::ForceUpdateCanvases();
    GameObject* high = Panel("High", popupRoot->transform(), {0, 0});
    high->AddComponent<EventRecorder>(&log, EVT_POINTER_DOWN);
    // High sits in the middle of its canvas (270, 480); move Low there too, after High in the hierarchy.
    static_cast<RectTransform*>(low->transform())->SetAnchoredPosition({540, 960});
    Press({270, 480});
    Release();
    // The new order needs no explicit canvas update before the next press: it now ranks this
    // canvas below the root one, and Low takes the event.
    c2->sortingOrder = -1;
    Press({270, 480});
    Release();
    EXPECT_EQ(log, (std::vector<std::string>{"High:down", "Low:down"}));
}

TEST_F(UIEvents, EventsBubbleToTheFirstHandlerAboveTheHit) {
    GameObject* card = Panel("Card", nullptr, {200, 300});
    card->AddComponent<EventRecorder>(&log, EVT_POINTER_CLICK | EVT_POINTER_DOWN);
    GameObject* icon = Panel("Icon", card->transform(), {0, 0});
    // The icon takes only scroll events: presses and clicks go on up to the card.
    icon->AddComponent<EventRecorder>(&log, EVT_SCROLL);
    // The hit is the icon, but the recorder that logs is the card's. Press and release both
    // resolve to the card, so the click counts for it as well.
    Click({200, 300});
    EXPECT_EQ(log, (std::vector<std::string>{"Card:down", "Card:click"}));
}

TEST_F(UIEvents, GroupsAndRaycastTargetsLetHitsThrough) {
    GameObject* under = Panel("Under", nullptr, {200, 300});
    under->AddComponent<EventRecorder>(&log, EVT_POINTER_DOWN);
    GameObject* over = Panel("Over", nullptr, {200, 300});
    over->AddComponent<EventRecorder>(&log, EVT_POINTER_DOWN);
    auto* group = over->AddComponent<CanvasGroup>();

    // One combination of settings on the front panel and the single log entry it should lead to.
    // Apart from the first row, each row switches off just one flag, so a failure points to that
    // flag.
    struct Case {
        bool blocks, target, active;
        const char* expect;
    };
    const Case cases[] = {
        {true, true, true, "Over:down"},
        {false, true, true, "Under:down"},  // a group that does not block raycasts
        {true, false, true, "Under:down"},  // a graphic that is not a raycast target
        {true, true, false, "Under:down"},  // an inactive object
    };
    for (const Case& c : cases) {
        // All three settings are written in each round, so no row depends on what the row before
        // left behind.
        group->blocksRaycasts = c.blocks;
        over->GetComponent<Image>()->raycastTarget = c.target;
        over->SetActive(c.active);
        log.clear();
        Press({200, 300});
        Release();
        // Exactly one entry means that the press reached one panel and not both; it also guards
        // the log[0] below.
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0], c.expect);
    }
    // An invisible graphic still blocks: a full-screen input blocker.
    over->SetActive(true);
    group->blocksRaycasts = true;
    over->GetComponent<Image>()->raycastTarget = true;
    over->GetComponent<Image>()->SetAlpha(0.0f);
    // IsPointerOverUI tests the point it is given, whereas IsPointerOverGameObject asks about the
    // current pointer, which is why the mouse is moved and a frame stepped before that check. The
    // panel covers x 150 to 250 and y 250 to 350, so (400, 800) is clear of it.
    EXPECT_TRUE(EventSystem::IsPointerOverUI({200, 300}));
    EXPECT_FALSE(EventSystem::IsPointerOverUI({400, 800}));
    Input::Inject::MouseMove({200, 300});
    Step();
    EXPECT_TRUE(EventSystem::IsPointerOverGameObject());
}

TEST_F(UIEvents, DisabledButtonsBlockButDoNotClick) {
    GameObject* under = Panel("Under", nullptr, {200, 300});
    // Under is a sibling of the button and not its parent, so a click could reach it only by
    // passing through the button, not by bubbling up.
    under->AddComponent<EventRecorder>(&log, EVT_POINTER_CLICK);
    GameObject* go = Panel("Buy", nullptr, {200, 300});
    auto* button = go->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    Click({200, 300});
    EXPECT_EQ(clicks, 1);
    button->SetInteractable(false);
    Click({200, 300});
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(log.empty());  // the disabled button still stands in front
    EXPECT_EQ(button->currentState(), Selectable::State::Disabled);
    // Stepping twice the length of the fade lets the tint arrive, so the next check can ask for
    // exactly the disabled colour.
    StepSeconds(0.2);  // the tint fades over 0.1 s of real time
    EXPECT_EQ(go->GetComponent<Image>()->tint(), button->colors.disabledColor);
    // A non-interactable group disables the buttons under it.
    button->SetInteractable(true);
    auto* group = go->AddComponent<CanvasGroup>();
    group->interactable = false;
    Click({200, 300});
    EXPECT_EQ(clicks, 1);
    // The button's own flag was left on, so turning the group back on is enough to make it
    // clickable again.
    group->interactable = true;
    Click({200, 300});
    EXPECT_EQ(clicks, 2);
}

TEST_F(UIEvents, ClickNeedsPressAndReleaseOnTheSameObjectAndUpGoesToThePressTarget) {
    GameObject* a = Panel("A", nullptr, {100, 300});
    GameObject* b = Panel("B", nullptr, {300, 300});
    a->AddComponent<EventRecorder>(&log, EVT_POINTER_DOWN | EVT_POINTER_UP | EVT_POINTER_CLICK);
    b->AddComponent<EventRecorder>(&log, EVT_POINTER_DOWN | EVT_POINTER_UP | EVT_POINTER_CLICK);
    Press({100, 300});
    // Moving is not dragging: nothing on A takes drags, so the press stays.
    MoveTo({300, 300});
    // The pointer is now over B, yet the up goes to A, which took the press. Neither gets a click,
    // because press and release hit different objects, and B logs nothing at all.
    Release();
    EXPECT_EQ(log, (std::vector<std::string>{"A:down", "A:up"}));
}

TEST_F(UIEvents, DragPastTheThresholdCancelsTheClickBelow) {
    GameObject* list = Panel("List", nullptr, {200, 300});
    list->AddComponent<EventRecorder>(&log, EVT_BEGIN_DRAG | EVT_DRAG | EVT_END_DRAG);
    GameObject* item = Panel("Item", list->transform(), {0, 0});
    item->AddComponent<EventRecorder>(&log, EVT_POINTER_DOWN | EVT_POINTER_UP | EVT_POINTER_CLICK);

    Press({200, 300});
    MoveTo({200, 305});  // under the 10 px threshold
    EXPECT_EQ(log, (std::vector<std::string>{"Item:down"}));
    // At 20 px from the press the drag begins: the list gets begindrag, the item gets its up
    // early, and the same move already delivers the first drag. The second move brings the other
    // drag. The release then only ends the drag, with no second up and no click for the item.
    MoveTo({200, 320});
    MoveTo({200, 330});
    Release();
    EXPECT_EQ(log, (std::vector<std::string>{"Item:down", "List:begindrag", "Item:up", "List:drag", "List:drag",
                                             "List:enddrag"}));
}

TEST_F(UIEvents, EnterAndExitFollowTheMouse) {
    GameObject* a = Panel("A", nullptr, {100, 300});
    GameObject* child = Panel("Child", a->transform(), {0, 0});
    a->AddComponent<EventRecorder>(&log, EVT_POINTER_ENTER | EVT_POINTER_EXIT);
    child->AddComponent<EventRecorder>(&log, EVT_POINTER_ENTER | EVT_POINTER_EXIT);
    static_cast<RectTransform*>(child->transform())->SetSizeDelta({40, 40});  // 20 px in A's middle
    // A covers x from 50 to 150 and the child from 90 to 110. Going from 70 to 100 enters the
    // child without leaving A, since the child lies below A in the hierarchy. Moving away to (400,
    // 600) leaves both, the child first.
    MoveTo({70, 300});
    MoveTo({100, 300});
    MoveTo({400, 600});
    EXPECT_EQ(log, (std::vector<std::string>{"A:enter", "Child:enter", "Child:exit", "A:exit"}));
}

TEST(UIEventList, HandlersAddedOrRemovedDuringACallTakeEffectAsPromised) {
    Event<int> e;
    std::vector<std::string> calls;
    int second = 0;
    // The first handler changes the list while it is being called. It captures second by reference
    // because that id is only assigned by the next AddListener, after this lambda has been
    // created.
    e.AddListener([&](int v) {
        calls.push_back("a" + std::to_string(v));
        e.AddListener([&](int w) { calls.push_back("late" + std::to_string(w)); });
        e.RemoveListener(second);
    });
    second = e.AddListener([&](int v) { calls.push_back("b" + std::to_string(v)); });
    e.Invoke(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1"}));  // b was removed before its turn; late waits
    calls.clear();
    // This also drops the "late" handler added during the first call, so the second Invoke finds
    // nothing to run.
    e.RemoveAllListeners();
    e.Invoke(2);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(e.listenerCount(), 0);
}

TEST_F(UIEvents, CopiedButtonsStartWithoutTheOriginalsHandlers) {
    GameObject* go = Panel("Buy", nullptr, {200, 300});
    int originalClicks = 0;
    go->AddComponent<Button>()->onClick.AddListener([&] { ++originalClicks; });
    GameObject* copy = GameObject::Instantiate(go, root()->transform());
    // 800 x 600 units are (400, 300) in pixels. The copy then covers x from 350 to 450, clear of
    // the original at 150 to 250, so the click below can only land on the copy.
    static_cast<RectTransform*>(copy->transform())->SetAnchoredPosition({800, 600});
    Canvas::ForceUpdateCanvases();
    Click({400, 300});
    EXPECT_EQ(originalClicks, 0);
    EXPECT_EQ(copy->GetComponent<Button>()->onClick.listenerCount(), 0);
}

TEST_F(UIEvents, TouchesAreRoutedPerFinger) {
    GameObject* a = Panel("A", nullptr, {100, 300});
    GameObject* b = Panel("B", nullptr, {300, 300});
    int aClicks = 0, bClicks = 0;
    a->AddComponent<Button>()->onClick.AddListener([&] { ++aClicks; });
    b->AddComponent<Button>()->onClick.AddListener([&] { ++bClicks; });
    Input::Inject::Touch(0, TouchPhase::Began, {100, 300});
    Input::Inject::Touch(1, TouchPhase::Began, {300, 300});
    Step();
    // Finger 1 lifts while finger 0 stays down. B must click at once, and A must keep its own
    // press until finger 0 ends; a press state shared by both fingers would mix the two up.
    Input::Inject::Touch(1, TouchPhase::Ended, {300, 300});
    Input::Inject::Touch(0, TouchPhase::Stationary, {100, 300});
    Step();
    EXPECT_EQ(bClicks, 1);
    EXPECT_EQ(aClicks, 0);
    Input::Inject::Touch(0, TouchPhase::Ended, {100, 300});
    Step();
    EXPECT_EQ(aClicks, 1);
}

TEST_F(UIEvents, EventTriggerTakesOnlyTheKindsItHasEntriesFor) {
    GameObject* list = Panel("List", nullptr, {200, 300});
    list->AddComponent<EventRecorder>(&log, EVT_BEGIN_DRAG | EVT_DRAG);
    GameObject* item = Panel("Item", list->transform(), {0, 0});
    auto* trigger = item->AddComponent<EventTrigger>();
    // The trigger gets entries for down and up only. It therefore takes those two itself and lets
    // drags go on up to the list.
    trigger->AddListener(EventTriggerType::PointerDown, [&](PointerEventData&) { log.push_back("trigger:down"); });
    int upId =
        trigger->AddListener(EventTriggerType::PointerUp, [&](PointerEventData&) { log.push_back("trigger:up"); });
    Press({200, 300});
    MoveTo({200, 340});
    Release();
    // The drag reached the list; the up went to the press target when the drag took over.
    EXPECT_EQ(log, (std::vector<std::string>{"trigger:down", "List:begindrag", "trigger:up", "List:drag"}));
    // With its only entry for this kind removed, the up of the next click leaves no trace, and the
    // list records nothing but drags, so the press is all that is logged.
    trigger->RemoveListener(EventTriggerType::PointerUp, upId);
    log.clear();
    Click({200, 300});
    EXPECT_EQ(log, (std::vector<std::string>{"trigger:down"}));
}

}  // namespace
}  // namespace engine::testing
