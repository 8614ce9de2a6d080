/*
 * Records a start and an end camera pose, plays the move between them and compares the camera with
 * a fixed timeline. The fixture stores both poses and leaves the camera at the end one, so a start
 * pose seen after Play was put there by the playback. The clock is stepped by hand: a 3 s delay at
 * the start pose, the move for the typed duration, then 3 s more before the panel slides back.
 * Other cases check which texts count as a duration and when playing is refused.
 */
#include "engine/ui/UITweens.h"
#include "tests/tools/CreativeFixture.h"

namespace CreativeCamera::testing {
namespace {

using namespace engine;

class Recorder : public CreativeFixture {
protected:
    void SetUp() override {
        CreativeFixture::SetUp();
        Enable();
        recorder = manager->TravellingRecorder.get();
        camTransform()->SetPosition(A);
        recorder->SetPoint(true);
        // The camera changes between the two SetPoint calls because each stores the view of that
        // moment: the start keeps a field of view of 40, the end gets 60.
        camTransform()->SetPosition(B);
        camTransform()->SetRotation(Quaternion::Euler(10, 90, 0));
        cam->fieldOfView = 60;
        recorder->SetPoint(false);
        startRotation = Quaternion::Euler(45, 0, 0);
    }
    void ExpectAt(Vector3 p) { EXPECT_NEAR((camTransform()->position() - p).magnitude(), 0, 1e-3f); }
    float panelY() { return manager->CreativeRoot->anchoredPosition().y; }
    void Play(const char* seconds) {
        recorder->_playInputDuration->SetText(seconds);
        recorder->OnPlayButtonClicked();
    }

    const Vector3 A{0, 20, -20}, B{30, 10, 10};
    Quaternion startRotation;
    TravellingRecorder* recorder = nullptr;
};

TEST_F(Recorder, RecordingMarksItsLabelAndGoToPutsTheCameraBack) {
    EXPECT_EQ(recorder->_startSetText->text(), "Set");
    EXPECT_EQ(recorder->_startSetText->color(), Color(0, 1, 0, 1));
    EXPECT_EQ(recorder->_endSetText->text(), "Set");
    recorder->GoToPoint(true);
    ExpectAt(A);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 40);
    recorder->GoToPoint(false);
    ExpectAt(B);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 60);

    // A second recording replaces the first.
    camTransform()->SetPosition({1, 2, 3});
    recorder->SetPoint(true);
    recorder->GoToPoint(true);
    ExpectAt({1, 2, 3});
}

TEST_F(Recorder, PlaysInItsDurationWithItsEaseWhileTheGameIsPaused) {
    // A linear ease makes half the time half the way, which the midpoint checks below rely on.
    manager->CreativeCameraSettings->EasingDropDown->SetValue(1);  // Linear
    Time::SetTimeScale(0);
    Play("4");
    ExpectAt(A);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 40);
    StepSeconds(2.9);
    EXPECT_NEAR((camTransform()->position() - A).magnitude(), 0, 1e-3f);
    StepSeconds(2.1);  // halfway through the move
    EXPECT_NEAR((camTransform()->position() - (A + B) * 0.5f).magnitude(), 0, 0.3f);
    // 5 s minus the 3 s delay is 2 s of 4, so the value is 40 + 0.5 * 20 = 50.
    EXPECT_NEAR(cam->fieldOfView, 50, 0.3f);
    StepSeconds(2.1);
    EXPECT_NEAR((camTransform()->position() - B).magnitude(), 0, 1e-3f);
    EXPECT_NEAR(Quaternion::Angle(camTransform()->rotation(), Quaternion::Euler(10, 90, 0)), 0, 0.05f);
    EXPECT_NEAR(cam->fieldOfView, 60, 1e-3f);
    // The panel slides on game time, which stands still.
    StepSeconds(5);
    EXPECT_FLOAT_EQ(panelY(), 0);
}

TEST_F(Recorder, PanelSlidesAwayForTheTakeAndBackThreeSecondsAfterIt) {
    Play("4");
    StepSeconds(2.1);
    EXPECT_FLOAT_EQ(panelY(), TravellingRecorder::PANEL_HIDDEN_Y);
    StepSeconds(7.7);  // 9.8 s: the move ended at 7, the slide back starts at 10
    EXPECT_FLOAT_EQ(panelY(), TravellingRecorder::PANEL_HIDDEN_Y);
    StepSeconds(2.3);
    EXPECT_FLOAT_EQ(panelY(), 0);
}

TEST_F(Recorder, AZeroDurationTakesTheEndPoseOnceTheDelayIsOver) {
    Play(" 0 ");
    StepSeconds(2.9);
    ExpectAt(A);
    // 3.1 s: with no move to play, the end pose follows the 3 s delay directly.
    StepSeconds(0.2);
    EXPECT_NEAR((camTransform()->position() - B).magnitude(), 0, 1e-3f);
}

// A sign must touch its digits, and spaces may only surround the number; 99999999999 has the right
// form but exceeds a 32-bit int. Negative numbers do parse, so refusing -1 is left to the
// playback.
TEST(RecorderDuration, OnlyAWholeNumberOfSecondsIsADuration) {
    struct Case {
        const char* text;
        std::optional<int> seconds;
    } cases[] = {
        {"4", 4},          {" 0 ", 0},        {"+7", 7},         {" -12 ", -12},      {"-1", -1},
        {"", std::nullopt}, {"2.5", std::nullopt}, {"abc", std::nullopt}, {"4s", std::nullopt},
        {"+-4", std::nullopt}, {"- 4", std::nullopt}, {"99999999999", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(TravellingRecorder::ParseWholeSeconds(c.text), c.seconds) << c.text;
}

TEST_F(Recorder, RefusesToPlayWithoutADurationAndWarnsForMinusOne) {
    // Starts from the end pose, so a jump to A by either refused attempt would show.
    recorder->GoToPoint(false);
    Play("");
    ExpectAt(B);
    EXPECT_FLOAT_EQ(recorder->Duration(), -1);
    EXPECT_EQ(log().Count(LogLevel::Warning), 0u);

    Play("-1");
    StepSeconds(3.5);
    ExpectAt(B);
    EXPECT_TRUE(log().Contains(LogLevel::Warning, TravellingRecorder::MISSING_WARNING));
    EXPECT_FLOAT_EQ(panelY(), 0);
}

using RecorderOnePoint = CreativeFixture;

// Uses the plain fixture, since Recorder's SetUp would already have stored an end point.
TEST_F(RecorderOnePoint, PlayWithOnlyTheStartPointWarnsAndMovesNothing) {
    Enable();
    TravellingRecorder* recorder = manager->TravellingRecorder.get();
    recorder->SetPoint(true);
    camTransform()->SetPosition({5, 5, 5});
    recorder->_playInputDuration->SetText("4");
    recorder->OnPlayButtonClicked();
    EXPECT_TRUE(log().Contains(LogLevel::Warning, TravellingRecorder::MISSING_WARNING));
    StepSeconds(3);
    EXPECT_NEAR((camTransform()->position() - Vector3(5, 5, 5)).magnitude(), 0, 1e-3f);
    EXPECT_FLOAT_EQ(manager->CreativeRoot->anchoredPosition().y, 0);
}

}  // namespace
}  // namespace CreativeCamera::testing
