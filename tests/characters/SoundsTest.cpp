/*
 * Checks which sounds and effects the farmer starts, and when, along three paths: direct calls on
 * the sound controller, events fired by animation clips while frames are stepped, and state
 * changes such as getting on the bike. The fixture supplies a small ground, a set of named sounds
 * and one farmer, and the tests ask Playing for a sound by its name. StopAll comes between phases,
 * because a sound still running from an earlier one would blur the next check.
 */
#include <gtest/gtest.h>

#include "characters/HumanSkin.h"
#include "characters/HumanSounds.h"
#include "characters/SmoothFXActivation.h"
#include "engine/anim/AnimationEvent.h"
#include "engine/input/Input.h"
#include "tests/characters/CharacterFixture.h"

namespace farm::testing {
namespace {

using namespace engine;

class SoundsTest : public CharacterFixture {
protected:
    // The ground and the sounds belong to the base fixture, so its SetUp runs first. If the
    // ASSERT_TRUE fails, the test body is skipped, so the tests use voice without checking it.
    void SetUp() override {
        CharacterFixture::SetUp();
        ground.Add(0, 0);
        ground.Add(1, 0);
        ground.cells[{1, 0}].wooden = true;  // a pier
        MakeSounds({"FootStepGrass", "FootStepWood", "ScytheSwing1", "ScytheSwing2", "Seeding0", "Seeding1", "Seeding2",
                    "FishingRodSwing", "BikeBell", "GroundThud", "Water", "SuperFarmer"});
        player = MakeFarmer({3, 0, 3});
        voice = player->SkinInstance->GetComponent<PlayerSoundController>();
        ASSERT_TRUE(voice);
    }
    void StopAll() {
        for (auto* s : sounds->GetComponentsInChildren<AudioSource>()) s->Stop();
    }
    PlayerController* player = nullptr;
    PlayerSoundController* voice = nullptr;
};

TEST_F(SoundsTest, FootstepsSoundByTheGroundUnderTheFarmer) {
    struct Case {
        Vector3 at;
        const char* sound;
    } cases[] = {{{3, 0, 3}, "FootStepGrass"}, {{9, 0, 3}, "FootStepWood"}, {{30, 0, 30}, "FootStepGrass"}};
    // The first two spots lie on the plain cell (0,0) and the wooden cell (1,0); (30,30) lies on
    // no cell that SetUp added, and grass is the expected fallback.
    for (const Case& c : cases) {
        StopAll();
        player->Rigidbody->SetPosition(c.at);
        // One step, then back on the case's ground: the farmer counts as walking.
        Input::Inject::KeyDown(KeyCode::UpArrow);
        Step();
        player->Rigidbody->SetPosition(c.at);
        Input::Inject::KeyUp(KeyCode::UpArrow);
        voice->FootStep();
        EXPECT_TRUE(Playing(c.sound)) << c.sound;
        EXPECT_FALSE(Playing(std::string(c.sound) == "FootStepWood" ? "FootStepGrass" : "FootStepWood"));
    }
    // A worker's skin is silent.
    StopAll();
    // This controller has not swung yet, and a first swing plays ScytheSwing1, so that name is
    // enough to show the swing was silent.
    voice->Disabled = true;
    voice->FootStep();
    voice->Swing();
    EXPECT_FALSE(Playing("FootStepGrass"));
    EXPECT_FALSE(Playing("ScytheSwing1"));
}

TEST_F(SoundsTest, SwingsAlternateAndSeedingPicksOneOfThree) {
    std::vector<std::string> heard;
    // The third swing shows that the order returns to the first sound. If neither sound played,
    // the entry is an empty string and the comparison fails.
    for (int i = 0; i < 3; ++i) {
        StopAll();
        voice->Swing();
        heard.push_back(Playing("ScytheSwing1") ? "ScytheSwing1" : Playing("ScytheSwing2") ? "ScytheSwing2" : "");
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"ScytheSwing1", "ScytheSwing2", "ScytheSwing1"}));
    StopAll();
    voice->Seeding();
    EXPECT_EQ(Playing("Seeding0") + Playing("Seeding1") + Playing("Seeding2"), 1);
}

TEST_F(SoundsTest, TheClipsEventsDriveTheSounds) {
    // Standing still: the locomotion clip loops, but no steps are heard.
    Step(60);
    EXPECT_FALSE(Playing("FootStepGrass"));
    // Walking: the locomotion clip's footsteps.
    Input::Inject::KeyDown(KeyCode::UpArrow);
    Step(20);
    EXPECT_TRUE(Playing("FootStepGrass"));
    Input::Inject::KeyUp(KeyCode::UpArrow);
    // Harvesting: the slashing clip's swings and the slash effect's flips.
    StopAll();
    player->SetAnimState(AnimState::Harvesting, false);
    Step(40);
    EXPECT_TRUE(Playing("ScytheSwing1") || Playing("ScytheSwing2"));
    // Seeding: the seeding sound and the seed particles.
    StopAll();
    player->SetAnimState(AnimState::Seeding, false);
    Step(60);
    EXPECT_TRUE(Playing("Seeding0") || Playing("Seeding1") || Playing("Seeding2"));
    EXPECT_TRUE(player->SkinInstance->FX_Seed->Systems[0]->isPlaying());
    // Fishing: the cast.
    player->SetAnimState(AnimState::Fishing, false);
    Step(15);
    EXPECT_TRUE(Playing("FishingRodSwing"));
}

TEST_F(SoundsTest, TheBikeSoundsAreRateLimited) {
    player->ToggleBike();
    EXPECT_TRUE(Playing("BikeBell"));
    player->ToggleBike();
    EXPECT_TRUE(Playing("GroundThud"));
    StopAll();
    player->ToggleBike();  // within 1.7 s: the state flips, the bell does not ring again
    EXPECT_TRUE(player->IsOnbike());
    EXPECT_FALSE(Playing("BikeBell"));
    // 1.8 s outlasts the 1.7 s limit. The farmer is on the bike here, so the first toggle gets off
    // and the second gets on, which is the one that rings.
    StepSeconds(1.8);
    player->ToggleBike();
    player->ToggleBike();
    EXPECT_TRUE(Playing("BikeBell"));
}

TEST_F(SoundsTest, EffectReceiversFlipTheSlashAndKeepTheWaterUpright) {
    auto* slash = player->SkinInstance->GetComponent<SlashRotation>();
    ASSERT_TRUE(slash && slash->Sys);
    std::vector<float> yaws;
    for (int i = 0; i < 3; ++i) {
        slash->ReverseSlashRotation();
        yaws.push_back(slash->Sys->transform()->localEulerAngles().y);
    }
    EXPECT_NEAR(yaws[0], 180, 1e-3f);
    EXPECT_NEAR(yaws[1], 0, 1e-3f);
    EXPECT_NEAR(yaws[2], 180, 1e-3f);

    auto* can = player->SkinInstance->GetComponent<WateringCan>();
    ASSERT_TRUE(can && can->Droplet);
    can->Active();
    // While active, the droplet must cancel the can's 40 degree tilt within one frame; once
    // inactive it tilts with the can again, so 10 degrees must show as more than 5.
    player->SkinInstance->WateringCanRoot->SetLocalRotation(Quaternion::Euler(40, 0, 0));
    Step();
    EXPECT_NEAR(Quaternion::Angle(can->Droplet->rotation(), Quaternion::identity()), 0, 0.5f);
    can->Desactive();
    player->SkinInstance->WateringCanRoot->SetLocalRotation(Quaternion::Euler(10, 0, 0));
    Step();
    EXPECT_GT(Quaternion::Angle(can->Droplet->rotation(), Quaternion::identity()), 5);

    // Calls by name reach only the allowed methods.
    auto* calls = player->SkinInstance->GetComponent<AnimatorCallingMethods>();
    AnimationEvent e;
    e.stringParameter = "UnFreeze";
    // The freeze must outlast the event, since UnFreeze is a name the receiver refuses;
    // ChangeColor then shows that an allowed name does get through the same object.
    player->FreezePlayer();
    calls->CallFunction(e);
    EXPECT_TRUE(player->IsFreeze);
    e.stringParameter = "ChangeColor";
    calls->CallFunction(e);
    EXPECT_TRUE(player->SkinInstance->FX_SuperFarmer->isPlaying());
}

TEST_F(SoundsTest, TheWaterEffectFadesOnceAndItsSoundFollows) {
    SmoothFXActivation* water = player->SkinInstance->FX_Water.get();
    water->Active();
    EXPECT_TRUE(water->Systems[0]->isPlaying());
    water->Desactive();
    water->Desactive();
    EXPECT_TRUE(water->isDisabling());
    // Back on before the fade-out ended: the old fade does not stop the effect.
    StepSeconds(0.2);
    // The first fade is 0.2 s old here. Another 0.6 s takes it to 0.8 s, past its end, so the
    // effect would have stopped had the old fade gone on. The last fade gets the same 0.6 s
    // uninterrupted and must have ended the emission.
    water->Active();
    StepSeconds(0.6);
    EXPECT_TRUE(water->Systems[0]->isPlaying());
    water->Desactive();
    StepSeconds(0.6);
    EXPECT_FALSE(water->Systems[0]->isEmitting());
}

}  // namespace
}  // namespace farm::testing
