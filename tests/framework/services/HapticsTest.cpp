/*
 * Checks which vibrator calls AndroidTriggerHaptics makes at different Android API levels, with a
 * recorder in place of the device. Enable installs the recorder before it creates the component;
 * the static calls then leave text lines in its list, which the tests compare. TearDown uninstalls
 * the recorder, since it is a fixture member and dies with the fixture.
 */
#include <gtest/gtest.h>

#include "framework/AndroidTriggerHaptics.h"
#include "platform/Vibrator.h"
#include "tests/support/EngineFixture.h"

namespace {

using namespace engine;
using farm::AndroidTriggerHaptics;
using farm::platform::RecordingVibrator;

class HapticsTest : public engine::testing::EngineFixture {
protected:
    void TearDown() override {
        farm::platform::SetVibrator(nullptr);
        EngineFixture::TearDown();
    }
    // Installs a vibrator at the API level and enables the component, as the scene does.
    void Enable(int sdk) {
        vibrator.sdkInt = sdk;
        vibrator.defaultAmplitude = -1;
        farm::platform::SetVibrator(&vibrator);
        GameObject::Create("Haptics")->AddComponent<AndroidTriggerHaptics>();
    }
    RecordingVibrator vibrator;
};

TEST_F(HapticsTest, CallsPerApiLevel) {
    struct Case {
        int sdk;
        std::vector<std::string> expected;
    };
    // At 25 the amplitudes are lost: 80 vanishes and both one-shots read "vibrate 13". From 26 on,
    // a missing amplitude is passed as -1 and a missing list as [].
    const Case cases[] = {
        {25, {"vibrate 13", "vibrate 13", "pattern 0,20,40,20 -1", "pattern 0,20,40,20 1"}},
        {26, {"oneshot 13 -1", "oneshot 13 80", "waveform 0,20,40,20 [] -1", "waveform 0,20,40,20 [0,120,0,255] 1"}},
        {33, {"oneshot 13 -1", "oneshot 13 80", "waveform 0,20,40,20 [] -1", "waveform 0,20,40,20 [0,120,0,255] 1"}},
    };
    for (const Case& c : cases) {
        vibrator.calls.clear();
        Enable(c.sdk);
        AndroidTriggerHaptics::CreateOneShot(13);
        AndroidTriggerHaptics::CreateOneShot(13, 80);
        AndroidTriggerHaptics::CreateWaveform({0, 20, 40, 20}, -1);
        AndroidTriggerHaptics::CreateWaveform({0, 20, 40, 20}, {0, 120, 0, 255}, 1);
        EXPECT_EQ(vibrator.calls, c.expected) << "API " << c.sdk;
    }
}

TEST_F(HapticsTest, AmplitudeControlNeedsApi26AndTheLevelIsReadOnEveryCall) {
    Enable(25);
    vibrator.hasAmplitudeControl = true;
    EXPECT_FALSE(AndroidTriggerHaptics::HasAmplituideControl());
    // The recorder offers -1, so 0 shows that its value is not taken over at API 25.
    EXPECT_EQ(AndroidTriggerHaptics::defaultAmplitude, 0);
    // The component is already enabled here, so a level remembered from that moment would still
    // answer false.
    vibrator.sdkInt = 26;
    EXPECT_TRUE(AndroidTriggerHaptics::HasAmplituideControl());
    EXPECT_TRUE(AndroidTriggerHaptics::HasVibrator());
    AndroidTriggerHaptics::Cancel();
    EXPECT_EQ(vibrator.calls.back(), "cancel");
}

}  // namespace
