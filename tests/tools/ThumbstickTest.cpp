/*
 * Presses, drags and releases a simulated pointer over the on-screen controls and checks what they
 * report. A drag becomes a value by dividing each axis by the radius and clamping it, while the
 * knob itself is held to a circle around its rest point. The hold buttons set one flag each, and
 * the tabs decide which panel is active. Pointer positions are read from the live controls, so the
 * fixture tests call Enable first.
 */
#include "tests/tools/CreativeFixture.h"

namespace CreativeCamera::testing {
namespace {

using namespace engine;

using Thumbstick = CreativeFixture;

// With radius 60, a drag of (-60, 15) gives (-1, 0.25). (120, 120) gives 2 on both axes, clamped
// to (1, 1): the result is not scaled back to length 1, so a full diagonal is longer than a full
// straight push.
TEST(ThumbstickValue, EachAxisIsTheDragOverTheRadiusClampedOnItsOwn) {
    struct Case {
        Vector2 drag, value;
    } cases[] = {
        {{30, 0}, {0.5f, 0}},    {{-60, 15}, {-1, 0.25f}}, {{120, 120}, {1, 1}},
        {{0, -300}, {0, -1}},    {{0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        Vector2 v = VirtualThumbstick::ValueOfDrag(c.drag, 60);
        EXPECT_NEAR(v.x, c.value.x, 1e-6f) << c.drag.x << "," << c.drag.y;
        EXPECT_NEAR(v.y, c.value.y, 1e-6f) << c.drag.x << "," << c.drag.y;
    }
}

TEST_F(Thumbstick, KnobFollowsThePointerWithinItsRimAndRestsOnRelease) {
    Enable();
    Stick* knob = stick()._stick.get();
    // Read before the press, since the knob moves with the pointer and the later positions are
    // measured from here.
    const Vector2 rest = ScreenOf(knob);
    const float r = stick()._radius;

    // Pressed off its centre, the knob jumps under the pointer and the value follows from that frame on.
    Press(rest + Vector2(13, 0));
    EXPECT_EQ(knob->GetComponent<Image>()->color(), Color(1, 0, 0, 1));
    EXPECT_NEAR((ScreenOf(knob) - (rest + Vector2(13, 0))).magnitude(), 0, 0.01f);
    EXPECT_NEAR(stick().Value().x, 13 / r, 1e-4f);

    MoveTo(rest + Vector2(r / 2, 0));
    EXPECT_NEAR(stick().Value().x, 0.5f, 1e-4f);
    EXPECT_NEAR(stick().Value().y, 0, 1e-4f);
    EXPECT_NEAR((ScreenOf(knob) - (rest + Vector2(r / 2, 0))).magnitude(), 0, 0.01f);

    // Past the rim the knob stays on it; the value is clamped per axis.
    MoveTo(rest + Vector2(2 * r, 2 * r));
    EXPECT_NEAR(stick().Value().x, 1, 1e-4f);
    EXPECT_NEAR(stick().Value().y, 1, 1e-4f);
    // The pointer is about 2.83 r away, yet the knob stops at r, so its position and the value (1,
    // 1) differ here.
    EXPECT_NEAR((ScreenOf(knob) - rest).magnitude(), r, 0.01f);

    Release();
    EXPECT_NEAR((ScreenOf(knob) - rest).magnitude(), 0, 0.01f);
    EXPECT_EQ(knob->GetComponent<Image>()->color(), Color(1, 1, 1, 1));
    Step();
    EXPECT_EQ(stick().Value(), Vector2(0, 0));
}

TEST_F(Thumbstick, HoldButtonsSetTheirFlagsWhilePressed) {
    Enable();
    struct Case {
        const char* button;
        bool VirtualThumbstick::*flag;
    } cases[] = {
        {"Yaw L", &VirtualThumbstick::LeftYawButtonIsDown},  {"Yaw R", &VirtualThumbstick::RightYawButtonIsDown},
        {"Pitch Up", &VirtualThumbstick::UpPitchButtonIsDown}, {"Pitch Dn", &VirtualThumbstick::DownPitchButtonIsDown},
        {"Forward", &VirtualThumbstick::ForwardButtonIsDown}, {"Backward", &VirtualThumbstick::BackwardButtonIsDown},
        {"Move Up", &VirtualThumbstick::MoveUpButtonIsDown},  {"Move Dn", &VirtualThumbstick::MoveDownButtonIsDown},
    };
    for (const Case& c : cases) {
        GameObject* button = HoldButton(c.button);
        // Stops the test on an unknown label, because the next line reads the button's transform.
        ASSERT_NE(button, nullptr) << c.button;
        Press(ScreenOf(button->transform()));
        EXPECT_TRUE(stick().*c.flag) << c.button;
        // Counting across the whole table catches a button that also sets another one's flag.
        int held = 0;
        for (const Case& other : cases) held += stick().*other.flag ? 1 : 0;
        EXPECT_EQ(held, 1) << c.button;
        Release();
        EXPECT_FALSE(stick().*c.flag) << c.button;
    }
}

TEST_F(Thumbstick, TabsSwitchThePanelAndHighlightTheChosenTab) {
    Enable();
    TabsManager& tabs = *manager->TabsManager;
    std::vector<Tab> raised;
    tabs.onTabButtonClicked.AddListener([&](Tab t) { raised.push_back(t); });
    auto alpha = [&](int i) { return tabs.TabsButtons[i]->targetGraphic()->color().a; };
    EXPECT_TRUE(stick().gameObject()->activeInHierarchy());
    EXPECT_FALSE(manager->CreativeCameraSettings->gameObject()->activeInHierarchy());
    EXPECT_FLOAT_EQ(alpha(0), TabsManager::ACTIVE_ALPHA);

    Press(ScreenOf(tabs.TabsButtons[1].get()));
    Release();
    // Comparing the whole list also proves that press and release together raise the event just
    // once.
    EXPECT_EQ(raised, std::vector<Tab>{Tab::Settings});
    EXPECT_FALSE(stick().gameObject()->activeInHierarchy());
    EXPECT_FALSE(manager->TravellingRecorder->gameObject()->activeInHierarchy());
    EXPECT_TRUE(manager->CreativeCameraSettings->gameObject()->activeInHierarchy());
    EXPECT_FLOAT_EQ(alpha(0), TabsManager::INACTIVE_ALPHA);
    EXPECT_FLOAT_EQ(alpha(1), TabsManager::ACTIVE_ALPHA);
    EXPECT_EQ(tabs.TabsButtons[1]->targetGraphic()->color().r, 0);
}

}  // namespace
}  // namespace CreativeCamera::testing
