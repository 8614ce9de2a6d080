/*
 * Checks how injected keyboard, mouse and touch events become state that is read frame by frame,
 * and how the screen values are kept usable. The input tests share one path: events are queued
 * through Input::Inject, Step runs the frame that takes them in, and the getters are read
 * afterwards, so a getter called before Step still shows the previous frame. Input and Screen are
 * reached through static calls and keep their state from one test to the next, which is why the
 * fixture resets them around its tests and the screen test puts its own changes back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/time/Time.h"
#include "tests/support/EngineFixture.h"

namespace engine {
namespace {

// Gives each input test a clean start: no keys, touches or text left over, and a known screen. The
// base fixture is set up first and torn down last, so input is reset while the base is still in
// place.
class InputTest : public testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Input::Reset();
        Screen::SetSize(Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT);
        // Zero is not a usable density, so this brings back the fallback of 96 that the screen
        // test below checks.
        Screen::SetDpi(0);
    }
    void TearDown() override {
        Input::Reset();
        EngineFixture::TearDown();
    }
};

// Walks one key through press, hold, repeat and release. The down and up flags are true for a
// single frame, while GetKey stays true from the press until the frame that takes in the release.
TEST_F(InputTest, KeyDownAndUpHoldForTheFrameOfTheChangeOnly) {
    Input::Inject::KeyDown(KeyCode::Escape);
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape)) << "injected input waits for the next frame";
    Step();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    EXPECT_TRUE(Input::anyKey());
    Step();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    Input::Inject::KeyDown(KeyCode::Escape);  // a repeat of a held key is no new press
    Step();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    Input::Inject::KeyUp(KeyCode::Escape);
    Step();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
    Step();
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::anyKey());
}

TEST_F(InputTest, PressAndReleaseInOneFrameStillReportBoth) {
    // Both events land in the same frame. The down and up flags are kept apart from the held
    // state, so a fast click is reported although the button reads as not held once the frame is
    // done.
    Input::Inject::MouseButton(0, true);
    Input::Inject::MouseButton(0, false);
    Step();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(InputTest, MousePositionScrollAndTextLastOneFrame) {
    Input::Inject::MouseMove({10, 20});
    // Moves replace each other, so the last one (30, 40) wins, whereas scrolls add up (1 + 2 = 3)
    // and text is joined in order of arrival.
    Input::Inject::MouseMove({30, 40});
    Input::Inject::Scroll({0, 1});
    Input::Inject::Scroll({0, 2});
    // The two escaped bytes are one UTF-8 character, which must come through unsplit. In the
    // joined literal below, the escape ends at the l because that is not a hex digit.
    Input::Inject::Text("h\xC3\xA9");
    Input::Inject::Text("llo");
    Input::Inject::MouseButton(7, true);  // not a button: ignored
    Step();
    EXPECT_EQ(Input::mousePosition(), Vector3(30, 40, 0));
    EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0, 3));
    EXPECT_EQ(Input::inputString(), "h\xC3\xA9llo");
    EXPECT_FALSE(Input::GetMouseButton(7));
    EXPECT_FALSE(Input::anyKey());
    Step();
    EXPECT_EQ(Input::mousePosition(), Vector3(30, 40, 0)) << "the pointer stays where it was";
    EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0, 0));
    EXPECT_EQ(Input::inputString(), "");
}

TEST_F(InputTest, StickFromArrowsAndWasd) {
    struct Case {
        std::vector<KeyCode> keys;
        Vector2 expected;
    };
    // A diagonal has both parts at sqrt(0.5), about 0.7071, so its length is 1 and moving
    // diagonally is no faster than moving straight.
    const float d = std::sqrt(0.5f);
    const Case cases[] = {
        {{}, {0, 0}},
        {{KeyCode::W}, {0, 1}},
        {{KeyCode::DownArrow}, {0, -1}},
        {{KeyCode::A}, {-1, 0}},
        {{KeyCode::RightArrow}, {1, 0}},
        {{KeyCode::W, KeyCode::D}, {d, d}},
        {{KeyCode::LeftArrow, KeyCode::S}, {-d, -d}},
        {{KeyCode::A, KeyCode::D}, {0, 0}},
        {{KeyCode::UpArrow, KeyCode::W}, {0, 1}},  // both up keys do not add up
    };
    for (const Case& c : cases) {
        // The keys are never released, so without this reset those of the previous case would
        // still be held and would mix into the next one.
        Input::Reset();
        for (KeyCode k : c.keys) Input::Inject::KeyDown(k);
        Step();
        Vector2 s = Input::stick();
        EXPECT_NEAR(s.x, c.expected.x, 1e-6f) << c.keys.size() << " keys";
        EXPECT_NEAR(s.y, c.expected.y, 1e-6f) << c.keys.size() << " keys";
        // The small allowance covers float rounding on the diagonals.
        EXPECT_LE(s.magnitude(), 1.0f + 1e-6f);
    }
}

// A key keeps how long it was held within each frame, from the times of its changes: a tap between two
// frames counts for the stick though the key is never held in a frame.
TEST_F(InputTest, KeysKeepHowLongTheyWereHeldWithinAFrame) {
    const double frame = 0.25;
    Step(1, frame);
    // Taken after a step, this is the moment the next frame begins, so offsets from 0 to 0.25 fall
    // inside that frame.
    double t = Time::unscaledTimeAsDouble();
    Input::Inject::KeyDown(KeyCode::UpArrow, t + 0.05);  // a 0.1 s tap inside the next frame
    Input::Inject::KeyUp(KeyCode::UpArrow, t + 0.15);
    Step(1, frame);
    EXPECT_FALSE(Input::GetKey(KeyCode::UpArrow));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::UpArrow));
    EXPECT_NEAR(Input::GetKeyHeldTime(KeyCode::UpArrow), 0.1f, 1e-4f);
    EXPECT_EQ(Input::stick(), Vector2(0, 1));
    // 0.1 s held out of a frame of 0.25 s gives 0.4. The stick itself still reads full length; the
    // fraction tells how much of the frame it was pushed.
    EXPECT_NEAR(Input::stickHeldFraction(), 0.4f, 1e-4f);
    Step(1, frame);
    EXPECT_EQ(Input::stick(), Vector2(0, 0));
    EXPECT_EQ(Input::stickHeldFraction(), 0.0f);

    // Down late in one frame, held through the next, up early in the third.
    struct Expect {
        float held;
        bool isHeld;
    } frames[] = {{0.05f, true}, {0.25f, true}, {0.1f, false}, {0.0f, false}};
    t = Time::unscaledTimeAsDouble();
    Input::Inject::KeyDown(KeyCode::D, t + 0.2);
    for (int i = 0; i < 4; ++i) {
        // The time is read afresh because t is two frames old by now; the release has to be
        // stamped from the start of the third frame and queued before its Step.
        if (i == 2) Input::Inject::KeyUp(KeyCode::D, Time::unscaledTimeAsDouble() + 0.1);
        Step(1, frame);
        EXPECT_NEAR(Input::GetKeyHeldTime(KeyCode::D), frames[i].held, 1e-4f) << "frame " << i;
        EXPECT_EQ(Input::GetKey(KeyCode::D), frames[i].isHeld) << "frame " << i;
        EXPECT_NEAR(Input::stickHeldFraction(), frames[i].held / frame, 1e-4f) << "frame " << i;
    }

    // Without times, a change falls at the start of the next frame: a held key counts the whole frame.
    Input::Inject::KeyDown(KeyCode::W);
    Step(1, frame);
    EXPECT_NEAR(Input::GetKeyHeldTime(KeyCode::W), frame, 1e-4f);
    EXPECT_EQ(Input::stickHeldFraction(), 1.0f);
}

TEST_F(InputTest, TouchPhasesAcrossFrames) {
    // Finger ids 3 and 5 differ from the indexes 0 and 1 on purpose, to show that GetTouch takes a
    // position in the list and not an id.
    Input::Inject::Touch(3, TouchPhase::Began, {100, 100});
    Input::Inject::Touch(5, TouchPhase::Began, {300, 300});
    Step();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_TRUE(Input::touchSupported());
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 5);

    Input::Inject::Touch(3, TouchPhase::Moved, {110, 95});
    Input::Inject::Touch(3, TouchPhase::Moved, {120, 90});
    Step();
    Touch t = Input::GetTouch(0);
    EXPECT_EQ(t.phase, TouchPhase::Moved);
    EXPECT_EQ(t.position, Vector2(120, 90));
    // Measured from the last frame's position: (120, 90) - (100, 100) = (20, -10). Counting only
    // the last move would give (10, -5).
    EXPECT_EQ(t.deltaPosition, Vector2(20, -10)) << "moves within one frame add up";
    // Finger 5 had no event in this frame, so it turns from Began to Stationary by itself.
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Stationary);

    Input::Inject::Touch(3, TouchPhase::Ended, {120, 90});
    Input::Inject::Touch(5, TouchPhase::Canceled, {300, 300});
    Step();
    ASSERT_EQ(Input::touchCount(), 2) << "ended touches are seen for one frame";
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Canceled);
    Step();
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_EQ(Input::GetTouch(0).fingerId, -1) << "out of range reads a default touch";
}

TEST_F(InputTest, ATapThatBeginsAndEndsInOneFrameIsSeenAndQuickTapsCount) {
    Input::Inject::Touch(0, TouchPhase::Began, {50, 50});
    Input::Inject::Touch(0, TouchPhase::Ended, {50, 50});
    Step();
    ASSERT_EQ(Input::touchCount(), 1);
    // One frame can show only one phase per touch, and the later one wins, so code that waits for
    // Began alone would miss this tap.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(0).tapCount, 1);
    Step();
    Input::Inject::Touch(1, TouchPhase::Began, {52, 51});
    Step();
    // The ended touch left the list one step earlier, so index 0 is now finger 1. Its tap starts
    // about 2 units from the first and soon after it, so the count goes on to 2 even with another
    // finger id.
    EXPECT_EQ(Input::GetTouch(0).tapCount, 2);
    Input::Inject::Touch(1, TouchPhase::Moved, {60, 60});  // unknown fingers' moves are ignored
    // Finger 9 never began, so its move creates no touch and only finger 1 is counted.
    Input::Inject::Touch(9, TouchPhase::Moved, {0, 0});
    Step();
    EXPECT_EQ(Input::touchCount(), 1);
}

TEST(ScreenTest, DpiIsNeverZeroAndSizeStaysPositive) {
    for (float bad : {0.0f, -1.0f, NAN, INFINITY}) {
        Screen::SetDpi(bad);
        EXPECT_EQ(Screen::dpi(), 96.0f);
    }
    Screen::SetDpi(326);
    EXPECT_EQ(Screen::dpi(), 326.0f);
    Screen::SetSize(0, -5);
    EXPECT_EQ(Screen::width(), 1);
    EXPECT_EQ(Screen::height(), 1);
    Screen::SetSize(1080, 1920);
    EXPECT_EQ(Screen::width(), 1080);
    // No fixture cleans up after this test, so the defaults are put back by hand for whatever runs
    // next.
    Screen::SetSize(Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT);
    Screen::SetDpi(0);
}

}  // namespace
}  // namespace engine
