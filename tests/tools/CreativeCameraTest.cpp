/*
 * Checks the creative camera from its bare geometry up to whole flights over a game camera rig.
 * The geometry cases call static functions with a position and a forward vector. The flight tests
 * inject buttons, stick, mouse, touch, wheel or console commands, step frames so that the panel
 * acts on them, then read back the camera's transform or field of view. Expected values rest on
 * the fixture's starting view, pitched 45 degrees with a field of view of 40, and on sensitivities
 * given per second.
 */
#include <cmath>

#include "tests/tools/CreativeFixture.h"

namespace CreativeCamera::testing {
namespace {

using namespace engine;

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// The ground point is where the line along the forward axis meets y = 0: from height 10 at 45
// degrees down it lies 10 units ahead, and looking up the same line meets the ground 10 units
// behind. A level view never meets it, so a point 5 units ahead at the camera's own height is
// expected instead.
TEST(CreativeGround, GroundPointAndPitchAxisFollowTheCameraHeading) {
    // sqrt(0.5) is both the sine and cosine of 45 degrees, so (0, -s, s) has length 1. The
    // expected axis keeps length s: it shrinks with the horizontal part of the view and reaches
    // zero looking straight down.
    const float s = std::sqrt(0.5f);
    struct Case {
        const char* name;
        Vector3 p, f, ground, axis;
    } cases[] = {
        {"looking down at 45 degrees", {0, 10, 0}, {0, -s, s}, {0, 0, 10}, {-s, 0, 0}},
        {"looking level", {1, 2, 3}, {1, 0, 0}, {6, 2, 3}, {0, 0, 1}},
        {"looking upward: the point lies behind", {0, 10, 0}, {0, s, s}, {0, 0, -10}, {-s, 0, 0}},
        {"looking straight down: no pitch axis", {4, 8, 2}, {0, -1, 0}, {4, 0, 2}, {0, 0, 0}},
        {"no forward axis", {0, 1, 0}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A zero forward vector gives no line to follow, so only its fallback pitch axis, world X,
        // is checked.
        if (c.f.sqrMagnitude() > 0) ExpectNear(CreativeCameraScript::ProjectOnGround(c.p, c.f), c.ground);
        ExpectNear(CreativeCameraScript::GetPitchAxis(c.f), c.axis);
    }
}

using CreativeFlight = CreativeFixture;

TEST_F(CreativeFlight, HoldButtonsFlyAtTheirSensitivitiesWithTheFirstOfAPairWinning) {
    Enable();
    Vector3 start = camTransform()->position();
    Vector3 forward = camTransform()->forward();
    stick().ForwardButtonDown(true);
    stick().BackwardButtonDown(true);
    // Half a second is 30 frames of 1/60 s. 45 units in that time means 90 units per second; if
    // the two held buttons cancelled out, the camera would still be at its start.
    StepSeconds(0.5);
    ExpectNear(camTransform()->position(), start + forward * 45, 0.05f);
    stick().ForwardButtonDown(false);
    stick().BackwardButtonDown(false);

    // Yaw orbits the ground point ahead around the world up axis; left wins over right.
    Vector3 ground = manager->CreativeCameraScript->ProjectOnGround();
    float height = camTransform()->position().y;
    stick().LeftYawButtonDown(true);
    stick().RightYawButtonDown(true);
    StepSeconds(1.0);
    stick().LeftYawButtonDown(false);
    stick().RightYawButtonDown(false);
    // One second at 45 degrees per second turns the heading from 0 to 45. The point looked at and
    // the height must both hold, which a camera turning on the spot would fail.
    ExpectNear(manager->CreativeCameraScript->ProjectOnGround(), ground, 0.01f);
    EXPECT_NEAR(camTransform()->position().y, height, 1e-3f);
    EXPECT_NEAR(camTransform()->eulerAngles().y, 45, 0.1f);

    // Move-up follows the camera's own up axis.
    Vector3 before = camTransform()->position(), up = camTransform()->up();
    stick().MoveUpButtonDown(true);
    StepSeconds(1.0);
    stick().MoveUpButtonDown(false);
    ExpectNear(camTransform()->position(), before + up * 45, 0.05f);
}

TEST_F(CreativeFlight, PitchOrbitsTheGroundPointAndDoesNothingLookingStraightDown) {
    Enable();
    Vector3 ground = manager->CreativeCameraScript->ProjectOnGround();
    float distance = (camTransform()->position() - ground).magnitude();
    stick().UpPitchButtonDown(true);
    stick().DownPitchButtonDown(true);
    // At 45 degrees per second, half a second pitches by 22.5, with up winning over down. An
    // unchanged distance to the ground point shows an orbit.
    StepSeconds(0.5);
    stick().UpPitchButtonDown(false);
    stick().DownPitchButtonDown(false);
    EXPECT_NEAR((camTransform()->position() - ground).magnitude(), distance, 0.01f);
    // The pitch axis is (-f.z, 0, f.x) / |f|: looking along +Z it is -X, so pitching up lowers the view.
    EXPECT_NEAR(camTransform()->eulerAngles().x, 45 - 22.5f, 0.2f);

    // Looking straight down, yaw spins the camera about the point below it.
    camTransform()->SetPosition({3, 10, 4});
    // From (3, 10, 4) the ground point is (3, 0, 4), straight below, so orbiting it leaves the
    // position alone. Ten frames of 45/60 degrees make 7.5, measured as an angle between rotations
    // because yaw and roll cannot be told apart at a pitch of 90.
    camTransform()->SetRotation(Quaternion::Euler(90, 0, 0));
    stick().RightYawButtonDown(true);
    Step(10);
    stick().RightYawButtonDown(false);
    ExpectNear(camTransform()->position(), {3, 10, 4});
    EXPECT_NEAR(Quaternion::Angle(camTransform()->rotation(), Quaternion::Euler(90, 0, 0)), 7.5f, 0.05f);
}

TEST_F(CreativeFlight, WhileTheGameIsPausedButtonsStopButTheStickPansAndZoomsStillMove) {
    Enable();
    // Buttons scale with game time and so stand still here, while the stick, drags and wheel must
    // not depend on it. The fixture's TearDown sets the scale back to 1.
    Time::SetTimeScale(0);
    Vector3 start = camTransform()->position();
    stick().ForwardButtonDown(true);
    Step(10);
    stick().ForwardButtonDown(false);
    ExpectNear(camTransform()->position(), start);

    // The stick moves along world X and Z by its value each frame.
    Vector2 rest = ScreenOf(stick()._stick.get());
    // The resting centre is taken before the press, so that the half-radius offset is measured
    // from where the stick began.
    Press(rest);
    MoveTo(rest + Vector2(stick()._radius / 2, 0));
    Step(4);
    Release();
    float moved = camTransform()->position().x - start.x;
    // Half deflection moves 0.5 units a frame. The offset is held for the frame in MoveTo and four
    // more, and the release frame may or may not count, so 4 to 6 frames are accepted: 2 to 3
    // units.
    EXPECT_GE(moved, 0.5f * 4);
    EXPECT_LE(moved, 0.5f * 6);
    EXPECT_NEAR(camTransform()->position().z, start.z, 1e-3f);

    // A mouse drag off the panel keeps the grabbed ground point under the cursor at the same height.
    Vector2 from(270, 480), to(330, 560);
    Vector3 grabbed = manager->CreativeCameraScript->GetWorldPosition(from);
    float height = camTransform()->position().y;
    Press(from);
    MoveTo(to);
    ExpectNear(manager->CreativeCameraScript->GetWorldPosition(to), grabbed, 0.01f);
    EXPECT_NEAR(camTransform()->position().y, height, 1e-3f);
    Release();

    // Each unit of wheel scroll narrows the view by 10 degrees.
    Input::Inject::Scroll({0, 1});
    Step();
    EXPECT_NEAR(cam->fieldOfView, 30, 1e-4f);
}

TEST_F(CreativeFlight, DragsAndZoomsOverThePanelDoNothing) {
    Enable();
    Vector3 start = camTransform()->position();
    Vector2 overButton = ScreenOf(manager->TabsManager->TabsButtons[0].get());
    Press(overButton);
    MoveTo(overButton + Vector2(0, 3));
    Release();
    // The drag ended 3 pixels higher, so the pointer goes back to the button's centre before the
    // wheel turns.
    Input::Inject::MouseMove(overButton);
    Input::Inject::Scroll({0, 1});
    Step();
    EXPECT_NEAR(cam->fieldOfView, 40, 1e-4f);
    ExpectNear(camTransform()->position(), start);
}

TEST_F(CreativeFlight, PinchZoomsByTheChangeOfFingerDistanceFromItsSecondFrame) {
    Enable();
    Input::Inject::Touch(0, TouchPhase::Began, {200, 500});
    Input::Inject::Touch(1, TouchPhase::Began, {300, 500});
    Step();
    // The first frame with two fingers only records their distance of 100 pixels; there is no
    // earlier one to compare. The next frame measures 140, and those 40 pixels narrow the view by
    // 10 degrees.
    EXPECT_NEAR(cam->fieldOfView, 40, 1e-4f);
    Input::Inject::Touch(0, TouchPhase::Moved, {180, 500});
    Input::Inject::Touch(1, TouchPhase::Moved, {320, 500});
    Step();
    EXPECT_NEAR(cam->fieldOfView, 30, 1e-4f);

    // The zoom keeps a usable field of view.
    Input::Inject::Touch(0, TouchPhase::Moved, {0, 500});
    Input::Inject::Touch(1, TouchPhase::Moved, {540, 500});
    // The distance jumps from 140 to 540. At the same rate that would take 100 degrees off a view
    // of 30, so the lower limit has to catch it.
    Step();
    EXPECT_NEAR(cam->fieldOfView, CreativeCameraScript::MIN_FIELD_OF_VIEW, 1e-4f);
}

TEST_F(CreativeFlight, OneFingerDragPansOverTheGround) {
    Enable();
    Vector2 from(270, 480), to(240, 400);
    Vector3 grabbed = manager->CreativeCameraScript->GetWorldPosition(from);
    // Finger id 3 rather than 0 shows that panning does not count on a particular id.
    Input::Inject::Touch(3, TouchPhase::Began, from);
    Step();
    Input::Inject::Touch(3, TouchPhase::Moved, to);
    Step();
    ExpectNear(manager->CreativeCameraScript->GetWorldPosition(to), grabbed, 0.01f);
}

TEST_F(CreativeFlight, LeavingTheCreativeCameraHandsTheViewBackToTheGameCamera) {
    Console::Enable();
    // The pose is kept relative to the camera's parent, since that is what has to be handed back
    // to the rig.
    const Vector3 local = camTransform()->localPosition();
    const Quaternion localRotation = camTransform()->localRotation();
    EXPECT_FALSE(manager->CreativeRoot->gameObject()->activeSelf());

    Console::Execute("EnableCreativeCamera true");
    EXPECT_TRUE(CreativeCameraManager::IsEnabled);
    EXPECT_TRUE(farm::CameraRig::CreativeCameraEnabled);
    EXPECT_TRUE(manager->CreativeRoot->gameObject()->activeSelf());
    stick().LeftYawButtonDown(true);
    stick().ForwardButtonDown(true);
    Input::Inject::Scroll({0, -1});
    Step(30);
    stick().LeftYawButtonDown(false);
    stick().ForwardButtonDown(false);
    // Without this the checks below would also pass for a camera that had never moved.
    ASSERT_GT((camTransform()->localPosition() - local).magnitude(), 1);

    // No frame is run after the command, so the pose, field of view and panel must be restored by
    // the time it returns.
    Console::Execute("EnableCreativeCamera false");
    EXPECT_FALSE(CreativeCameraManager::IsEnabled);
    EXPECT_FALSE(manager->CreativeRoot->gameObject()->activeSelf());
    ExpectNear(camTransform()->localPosition(), local);
    EXPECT_NEAR(Quaternion::Angle(camTransform()->localRotation(), localRotation), 0, 0.01f);
    EXPECT_NEAR(cam->fieldOfView, 40, 1e-4f);
}

TEST_F(CreativeFlight, SettingsFieldsReadNumbersInThePlayersCulture) {
    CreativeCameraSettings& settings = *manager->CreativeCameraSettings;
    CameraParameter& yaw = settings.YawSensitivity;
    EXPECT_EQ(yaw.Field->text(), "45");
    EXPECT_EQ(yaw.TitleText->text(), "Yaw speed");

    struct Case {
        const char* culture;
        const char* text;
        float value;  // 0: the text is refused and the value stays
    } cases[] = {
        {"fr-FR", "12,5", 12.5f}, {"fr-FR", "-3", -3},     {"fr-FR", "1 000,25", 1000.25f},
        {"en-US", "12.5", 12.5f}, {"en-US", "1,000.25", 1000.25f},
        {"fr-FR", "", 0},         {"fr-FR", "-", 0},       {"fr-FR", "abc", 0},
        {"en-US", "12,5x", 0},    {"en-US", "NaN", 0},      {"en-US", "Infinity", 0},
    };
    for (const Case& c : cases) {
        // A culture that cannot be set ends the test here, instead of letting the case run under
        // the previous one.
        ASSERT_TRUE(CultureInfo::SetCurrent(c.culture));
        // No case expects 7, so a refused text shows as 7 and an accepted one as its own number.
        yaw.Value = 7;
        yaw.Field->SetText(c.text);
        EXPECT_FLOAT_EQ(yaw.Value, c.value == 0 ? 7 : c.value) << c.culture << " '" << c.text << "'";
    }

    ASSERT_TRUE(CultureInfo::SetCurrent("fr-FR"));
    yaw.Start(2.5f);
    EXPECT_EQ(yaw.Field->text(), "2,5");

    // The flight reads the edited value, never the asset's.
    Enable();
    yaw.Field->SetText("90");
    stick().LeftYawButtonDown(true);
    StepSeconds(0.5);
    // 90 degrees per second for half a second gives 45; the asset's 45 would have given 22.5.
    EXPECT_NEAR(camTransform()->eulerAngles().y, 45, 0.2f);
    EXPECT_FLOAT_EQ(manager->CameraSettings->YawSensitivity, 45);
}

TEST_F(CreativeFlight, EaseListStartsWithInOutQuadAndItsChoiceSetsTheCurve) {
    std::vector<std::string> names = CreativeCameraSettings::EaseOptions();
    ASSERT_EQ(names.size(), 35u);
    EXPECT_EQ(names[0], "InOutQuad");
    EXPECT_EQ(names[1], "Linear");
    // InCubic follows OutQuad directly because InOutQuad, which belongs between them, has been
    // moved to the front.
    EXPECT_EQ(names[6], "OutQuad");
    EXPECT_EQ(names[7], "InCubic");
    EXPECT_EQ(names.back(), "InOutFlash");
    EXPECT_EQ(manager->CameraSettings->Ease, Ease::InOutQuad);

    Dropdown& dropdown = *manager->CreativeCameraSettings->EasingDropDown;
    ASSERT_EQ(dropdown.options().size(), 35u);
    EXPECT_EQ(dropdown.value(), 0);
    // Row 29 lies beyond that gap, so a choice mapped without allowing for the moved entry would
    // set the wrong curve.
    dropdown.SetValue(29);
    EXPECT_EQ(manager->CameraSettings->Ease, Ease::OutBounce);
}

}  // namespace
}  // namespace CreativeCamera::testing
