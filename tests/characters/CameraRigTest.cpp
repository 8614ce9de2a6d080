/*
 * Drives a camera rig frame by frame and reads the result back from the transforms it moves: yaw,
 * pitch, height, distance and offset. SetUp nests the pivots by hand, so that most tests need no
 * asset; the last test loads the packaged prefab and expects the same nesting there. Time passes
 * through Step and StepSeconds, whose seconds are real ones, so a changed time scale shows which
 * clock the rig follows.
 */
#include <gtest/gtest.h>

#include "characters/CameraRig.h"
#include "engine/resources/Resources.h"
#include "engine/time/Time.h"
#include "tests/characters/CharacterFixture.h"

namespace farm::testing {
namespace {

using namespace engine;

class CameraRigTest : public CharacterFixture {
protected:
    void SetUp() override {
        CharacterFixture::SetUp();
        GameObject* root = GameObject::Create("CameraRig");
        rig = root->AddComponent<CameraRig>();
        GameObject* offset = GameObject::Create("Offset", root->transform());
        GameObject* yaw = GameObject::Create("YRotation", offset->transform());
        GameObject* pitch = GameObject::Create("xRotation", yaw->transform());
        GameObject* cam = GameObject::Create("Camera", pitch->transform());
        rig->Offset = offset->transform();
        rig->YRotation = yaw->transform();
        rig->xRotation = pitch->transform();
        rig->Camera = cam->AddComponent<Camera>();
        target = GameObject::Create("Target");
    }
    void TearDown() override {
        // The time scale and the creative camera flag are static and outlive the fixture; left
        // changed, they would leak into the next test.
        Time::SetTimeScale(1);
        CameraRig::CreativeCameraEnabled = false;
        CharacterFixture::TearDown();
    }
    // All five channels share the one duration `d`, so a preset arrives everywhere at the same
    // moment.
    static CameraRig::CameraPreset Preset(float yaw, float pitch, float height, float dist, Vector3 offset, float d) {
        CameraRig::CameraPreset p;
        p.HorrizontalRotation = {yaw, d};
        p.VerticalRotation = {pitch, d};
        p.CameraHeight = {height, d};
        p.CameraDistance = {dist, d};
        p.Offset = {offset, d};
        return p;
    }
    CameraRig* rig = nullptr;
    GameObject* target = nullptr;
};

TEST_F(CameraRigTest, FollowsAtItsSpeedLimitOnRealTimeAlsoWhenTheGameIsPaused) {
    EXPECT_EQ(CameraRig::Instance(), rig);
    rig->Init(target->transform());
    target->transform()->SetPosition({100, 0, 0});
    Time::SetTimeScale(0);
    // 50 units in 2.5 s is a limit of 20 per second. The next stretch brings the total to 5.1 s,
    // just past the 5 s that 100 units take.
    StepSeconds(2.5);
    EXPECT_NEAR(rig->transform()->position().x, 50, 0.5f);
    StepSeconds(2.6);
    EXPECT_NEAR(rig->transform()->position().x, 100, 1e-3f);

    // A limit of 0 holds the rig in place; it does not mean "no limit".
    rig->SpeedLimit = 0;
    target->transform()->SetPosition({110, 0, 0});
    StepSeconds(1);
    EXPECT_NEAR(rig->transform()->position().x, 100, 1e-3f);

    // The flag alone must stop the following: at 20 per second the missing 10 units would take
    // only half a second.
    CameraRig::CreativeCameraEnabled = true;
    rig->SpeedLimit = 20;
    StepSeconds(1);
    EXPECT_NEAR(rig->transform()->position().x, 100, 1e-3f);
}

TEST_F(CameraRigTest, PresetsReachTheirValuesInTheirDurationOnEitherClock) {
    CameraRig::CameraPreset p = Preset(30, 50, 2, 40, {1, 2, 3}, 1);
    // Scaled time: at a time scale of 0.5 a one-second preset takes two seconds.
    Time::SetTimeScale(0.5f);
    rig->SetCameraPreset(p, 1, Ease::Linear, false);
    // One real second is 0.5 s of scaled time, half of the linear way from 0 to 30, hence 15.
    StepSeconds(1.0);
    EXPECT_NEAR(rig->YRotation->localEulerAngles().y, 15, 0.5f);
    StepSeconds(1.05);
    EXPECT_NEAR(rig->YRotation->localEulerAngles().y, 30, 1e-2f);
    EXPECT_NEAR(rig->xRotation->localEulerAngles().x, 50, 1e-2f);
    // Height lands on the yaw pivot's y; distance is given as a positive number and lands on the
    // camera's negative z.
    EXPECT_NEAR(rig->YRotation->localPosition().y, 2, 1e-4f);
    EXPECT_NEAR(rig->Camera->transform()->localPosition().z, -40, 1e-4f);
    EXPECT_NEAR(rig->Offset->localPosition().z, 3, 1e-4f);

    // Unscaled: runs at a time scale of 0; multiplier 0.5 halves every duration.
    Time::SetTimeScale(0);
    rig->SetCameraPreset(Preset(60, 40, 4, 20, {0, 0, 0}, 1), 0.5f, Ease::Linear, true);
    StepSeconds(0.55);
    EXPECT_NEAR(rig->YRotation->localEulerAngles().y, 60, 1e-2f);
    EXPECT_NEAR(rig->Camera->transform()->localPosition().z, -20, 1e-4f);
}

TEST_F(CameraRigTest, ZeroDurationsSnapAndASecondPresetTakesOverFromWhereTheFirstIs) {
    rig->Camera->transform()->SetLocalPosition({1, 2, -5});
    // Setting the distance also clears the camera's sideways and vertical shift: (1, 2, -5)
    // becomes (0, 0, -40).
    rig->SetDistance(40, 0);
    EXPECT_EQ(rig->Camera->transform()->localPosition(), Vector3(0, 0, -40));
    // The multiplier 0 turns the 5 s durations into 0, so the values are there without a step.
    rig->SetCameraPreset(Preset(10, 20, 3, 30, {0, 0, 0}, 5), 0, Ease::Linear, false);
    EXPECT_NEAR(rig->YRotation->localEulerAngles().y, 10, 1e-3f);

    // Yaw runs from 10 to 90 in 2 s, so after 1 s it stands at 10 + 80 / 2 = 50.
    rig->SetCameraPreset(Preset(90, 20, 3, 30, {0, 0, 0}, 2), 1, Ease::Linear, false);
    StepSeconds(1);
    float mid = rig->YRotation->localEulerAngles().y;
    EXPECT_NEAR(mid, 50, 1);
    rig->SetCameraPreset(Preset(0, 20, 3, 30, {0, 0, 0}, 1), 1, Ease::Linear, false);
    Step();
    EXPECT_NEAR(rig->YRotation->localEulerAngles().y, mid, 2);  // no jump back to 90 or on to 0
    StepSeconds(1.05);
    EXPECT_NEAR(rig->YRotation->localEulerAngles().y, 0, 1e-2f);

    // Frozen: presets are dropped.
    rig->SetFreeze(true);
    // With its zero duration this preset would show at once, so an unchanged yaw right after the
    // call proves that it was dropped.
    rig->SetCameraPreset(Preset(45, 20, 3, 30, {0, 0, 0}, 0), 1, Ease::Linear, false);
    EXPECT_NEAR(rig->YRotation->localEulerAngles().y, 0, 1e-2f);
}

TEST_F(CameraRigTest, SteeringTheYawByRateOrTowardsAnAngle) {
    rig->SetYRotation(0, 0);
    Step();
    // With `true` the first argument is a rate in degrees per second: at 60 frames per second one
    // call turns 90 / 60 = 1.5 degrees.
    rig->MoveYRotation(90, 0, true);
    EXPECT_NEAR(rig->YRotation->localEulerAngles().y, 90 * Time::deltaTime(), 1e-3f);
    // From 350, the angle 10 is 20 degrees away upwards and 340 downwards. One frame's 10 degrees
    // end at 360, read as 0; the long way would give 340.
    rig->SetYRotation(350, 0);
    rig->MoveYRotation(10, 600, false);  // the shorter way, clamped to 600 x dt = 10
    EXPECT_NEAR(rig->YRotation->localEulerAngles().y, 0, 0.05f);
}

}  // namespace
}  // namespace farm::testing

namespace farm::testing {
namespace {

TEST_F(CameraRigTest, ThePackagedRigAndPresetsLoad) {
    GameObject* templ = Resources::Load<GameObject>("Prefabs/CameraRig");
    ASSERT_TRUE(templ);
    GameObject* copy = GameObject::Instantiate(templ);
    auto* packaged = copy->GetComponent<CameraRig>();
    ASSERT_TRUE(packaged && packaged->Camera && packaged->xRotation && packaged->YRotation && packaged->Offset);
    EXPECT_TRUE(packaged->Camera->transform()->IsChildOf(packaged->xRotation.get()));
    EXPECT_TRUE(packaged->xRotation->IsChildOf(packaged->YRotation.get()));
    EXPECT_TRUE(packaged->YRotation->IsChildOf(packaged->Offset.get()));
    auto* presets = Resources::Load<GameCameraPresets>("Prefabs/CameraPresets");
    ASSERT_TRUE(presets);
    EXPECT_FLOAT_EQ(presets->GamePreset.VerticalRotation.Value, 50);
    // Compared with the asset's own distance, so retuning the fishing preset does not break the
    // test, unlike the game preset's pitch, which is pinned to 50.
    packaged->SetCameraPreset(presets->FishingPreset, 0, Ease::Linear, false);
    EXPECT_NEAR(packaged->Camera->transform()->localPosition().z, -presets->FishingPreset.CameraDistance.Value, 1e-4f);
}

}  // namespace
}  // namespace farm::testing
