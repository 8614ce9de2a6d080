/*
 * Puts one farmer through tools, freezes, the bike, the boost, skin changes and fixed poses, then
 * reads back his state, tool, animator and position. These values hang together: a freeze saves
 * the tool and pose and clears both, and giving the tool back also takes him off the bike, so the
 * tests check them side by side. Some checks follow a call at once because the change is
 * immediate; others step frames first, because fades and walks need time. Stepping also lets the
 * frame put down a tool held away from a field, so an extra step can change a result.
 */
#include <gtest/gtest.h>

#include "characters/HumanSkin.h"
#include "characters/SmoothFXActivation.h"
#include "engine/input/Input.h"
#include "tests/characters/CharacterFixture.h"

namespace farm::testing {
namespace {

using namespace engine;

// The ground and the farmer are set up anew for each test, because GoogleTest builds a fresh
// fixture object per test. The farmer starts at x and z 15 with empty hands, which the distances
// below are measured from.
class PlayerStatesTest : public CharacterFixture {
protected:
    void SetUp() override {
        CharacterFixture::SetUp();
        for (int x = 0; x < 6; ++x)
            for (int z = 0; z < 6; ++z) ground.Add(x, z);
        player = MakeFarmer({15, 0, 15});
    }
    // Tests the entry, its list and the first object before asking for activeSelf, so a skin
    // without this tool counts as not shown instead of crashing. Only the first object of a tool
    // is looked at.
    bool ToolShown(ToolState tool) {
        const ToolObjects* t = player->SkinInstance->Tool(tool);
        return t && !t->Objs.empty() && t->Objs[0] && t->Objs[0]->activeSelf();
    }
    // The animator can only be asked whether a given name is playing, so the names are tried in
    // turn. The "?" keeps a failed comparison readable when none of the four matches.
    std::string Layer1State() {
        AnimatorStateInfo info = player->Animator->GetCurrentAnimatorStateInfo(1);
        for (const char* name : {"TopIdle", "Seeding", "Irrigate", "Slashing"})
            if (info.IsName(name)) return name;
        return "?";
    }
    PlayerController* player = nullptr;
};

// The cases run in sequence on one farmer, so each state is entered from the one before it. Idle
// has to stay last: the checks after the loop rely on CurAnimState already being Idle.
TEST_F(PlayerStatesTest, AnimationStatesPlayTheirAnimatorStates) {
    struct Case {
        AnimState state;
        int layer;
        const char* animatorState;
        // The weight wanted on layer 1, where the tool animations play; -1 means the weight is not
        // checked for that state.
        float toolLayerWeight;
    } cases[] = {
        {AnimState::Seeding, 1, "Seeding", 1},     {AnimState::Watering, 1, "Irrigate", 1},
        {AnimState::Harvesting, 1, "Slashing", 1}, {AnimState::Tree, 0, "Shake", -1},
        {AnimState::Strong, 0, "Strong", 0},       {AnimState::Fishing, 0, "Fishing", -1},
        {AnimState::Biking, 0, "Bike-Idle", -1},   {AnimState::Looking, 0, "Looking", 0},
        {AnimState::Idle, 1, "TopIdle", 0},
    };
    for (const Case& c : cases) {
        player->SetAnimState(c.state, false);
        // Twenty steps are a third of a second at 60 steps a second. A fade may still be running
        // then, so the check below accepts the wanted state as either the current or the next one.
        Step(20);
        EXPECT_EQ(player->CurAnimState(), c.state);
        EXPECT_TRUE(player->Animator->GetCurrentAnimatorStateInfo(c.layer).IsName(c.animatorState) ||
                    player->Animator->GetNextAnimatorStateInfo(c.layer).IsName(c.animatorState))
            << c.animatorState;
        if (c.toolLayerWeight >= 0) {
            EXPECT_FLOAT_EQ(player->Animator->GetLayerWeight(1), c.toolLayerWeight) << c.animatorState;
        }
    }
    // The same state without force is skipped even when the animator moved on meanwhile.
    player->Animator->Play("Slashing", 1);
    // CurAnimState is still Idle although layer 1 now plays Slashing, so this call finds nothing
    // to change. Only the forced call further down brings TopIdle back.
    player->SetAnimState(AnimState::Idle, false);
    Step();
    EXPECT_EQ(Layer1State(), "Slashing");
    player->SetAnimState(AnimState::Idle, true);
    Step();
    EXPECT_EQ(Layer1State(), "TopIdle");
    // A value outside the enum must be rejected before it is stored, even with force, so the state
    // read afterwards is still Idle.
    EXPECT_THROW(player->SetAnimState(static_cast<AnimState>(42), true), std::invalid_argument);
    EXPECT_EQ(player->CurAnimState(), AnimState::Idle);
}

// The order of steps matters here: UnFreeze is checked before any frame runs, because the next
// frame takes the returned tool away again.
TEST_F(PlayerStatesTest, FreezeSavesTheToolAndUnfreezeGivesItBack) {
    // Taken from the HUD's button (away from a field the frame would put it down again).
    player->TakeTool(ToolState::Water);
    EXPECT_EQ(player->CurAnimState(), AnimState::Watering);

    player->FreezePlayer();
    EXPECT_TRUE(player->IsFreeze);
    EXPECT_EQ(player->FieldTool, ToolState::Null);
    EXPECT_EQ(player->CurAnimState(), AnimState::Idle);
    // Frozen: the keys do not move the farmer.
    Vector3 before = player->transform()->position();
    Input::Inject::KeyDown(KeyCode::UpArrow);
    Step(20);
    EXPECT_EQ(player->transform()->position(), before);
    // The key has to be up before the farmer is unfrozen and stepped. Otherwise he would walk off,
    // and the later comparison with the same saved position would fail.
    Input::Inject::KeyUp(KeyCode::UpArrow);

    player->UnFreeze();
    EXPECT_FALSE(player->IsFreeze);
    EXPECT_EQ(player->FieldTool, ToolState::Water);
    EXPECT_EQ(player->CurAnimState(), AnimState::Watering);
    Step();
    // Not at a field: the frame puts the tool down.
    EXPECT_EQ(player->FieldTool, ToolState::Null);
    EXPECT_EQ(player->CurAnimState(), AnimState::Idle);
    EXPECT_FALSE(ToolShown(ToolState::Water));

    // Freezes do not nest: the second one saves the frozen state.
    player->FreezePlayer();
    player->FreezePlayer();
    player->UnFreeze();
    EXPECT_EQ(player->FieldTool, ToolState::Null);
    EXPECT_EQ(player->CurAnimState(), AnimState::Idle);

    // Stopped, not frozen: no movement, the animator at rest.
    player->CanMove(false);
    Input::Inject::KeyDown(KeyCode::UpArrow);
    Step(10);
    EXPECT_EQ(player->transform()->position(), before);
    EXPECT_FLOAT_EQ(player->Animator->GetFloat("Speed"), 0);
    EXPECT_FALSE(player->IsFreeze);
}

TEST_F(PlayerStatesTest, TheBikeDoublesTheSpeedShowsItselfAndATakenToolDismounts) {
    player->ToggleBike();
    Step();
    EXPECT_TRUE(player->IsOnbike());
    EXPECT_TRUE(player->SkinInstance->Bike->activeSelf());
    EXPECT_TRUE(player->SkinInstance->BikeSpeed->activeSelf());
    EXPECT_EQ(player->CurAnimState(), AnimState::Biking);

    Vector3 from = player->transform()->position();
    Input::Inject::KeyDown(KeyCode::UpArrow);
    Step(30);
    Input::Inject::KeyUp(KeyCode::UpArrow);
    Step();
    // Thirty steps at 60 a second are half a second, and 30 units a second on the bike give 30 *
    // 30 / 60 = 15 units along z. The tolerance of 0.5 is one step's travel at that speed.
    EXPECT_NEAR(player->transform()->position().z - from.z, 30 * 30 / 60.0f, 0.5f);

    // Frozen with a tool while riding: comes back on foot with the tool, not in the riding pose.
    player->FieldTool = ToolState::Seed;
    player->FreezePlayer();
    player->UnFreeze();
    EXPECT_FALSE(player->IsOnbike());
    EXPECT_FALSE(player->SkinInstance->Bike->activeSelf());
    EXPECT_EQ(player->FieldTool, ToolState::Seed);
    EXPECT_EQ(player->CurAnimState(), AnimState::Seeding);
}

TEST_F(PlayerStatesTest, SuperFarmerChangesTheToolsAndTheColour) {
    HumanSkin* skin = player->SkinInstance.get();
    // Kept before the boost starts, because the boost replaces this very slot in Tools. Afterwards
    // the old scythe could no longer be reached through the skin.
    GameObject* normalScythe = skin->Tools[2].Objs[0].get();
    player->EnableSuperFarmer(true, false);
    EXPECT_TRUE(player->IsSuperFarmer);
    EXPECT_EQ(skin->Tools[2].Objs[0].get(), player->SuperFarmerMode.Sycthe.get());
    EXPECT_NE(skin->Tools[2].Objs[0].get(), normalScythe);
    EXPECT_EQ(skin->FX_Water.get(), player->SuperFarmerMode.WaterFX.get());
    EXPECT_FLOAT_EQ(player->Animator->GetFloat("SlashingSpeed"), player->SuperFarmerMode.SlashingSpeed);
    // The swap of tools is checked at once, but hiding the old scythe and finishing the colour are
    // given 0.6 s.
    StepSeconds(0.6);
    EXPECT_FALSE(normalScythe->activeSelf());
    Color c = skin->SMRenderer->material()->color();
    EXPECT_NEAR(c.r, player->SuperFarmerMode.FarmerColor.r, 1e-3f);
    // Idempotent.
    player->EnableSuperFarmer(true, true);
    EXPECT_FALSE(player->IsFreeze);
}

TEST_F(PlayerStatesTest, TheTransformationFreezesThenGivesTheFarmerBack) {
    // A known green of 0.8 is set before the transformation starts, so the material's colour can
    // be compared with it later.
    player->SuperFarmerMode.FarmerColor = Color(1, 0.8f, 0, 1);
    player->SuperFarmerAnim();
    EXPECT_TRUE(player->IsFreeze);
    StepSeconds(0.5);
    EXPECT_EQ(player->CurAnimState(), AnimState::Strong);
    // The "Strong" clip calls the colour change by name.
    StepSeconds(1.5);
    EXPECT_NEAR(player->SkinInstance->SMRenderer->material()->color().g, 0.8f, 1e-3f);
    // The waits add up: the pose is checked at 0.5 s, the colour at 2.0 s and the end of the
    // freeze at 2.8 s.
    StepSeconds(0.8);
    EXPECT_FALSE(player->IsFreeze);
}

TEST_F(PlayerStatesTest, ASkinChangeKeepsTheFarmersState) {
    player->EnableSuperFarmer(true, false);
    player->SetBikeState(true);
    Vector3 at = player->transform()->position();
    player->ChangeSkin("Cowboy");
    Step();
    ASSERT_TRUE(player->SkinInstance);
    EXPECT_EQ(player->SkinInstance->ID, "Cowboy");
    // VisualRoot must move to the new skin's transform, since turning the farmer goes through it.
    // A pointer left on the old skin would turn an object that has been released.
    EXPECT_EQ(player->VisualRoot.get(), player->SkinInstance->transform());
    EXPECT_EQ(player->transform()->position(), at);
    // One child means the old skin has left the root instead of standing inside the new one.
    EXPECT_EQ(player->SkinRoot->childCount(), 1);
    // A running boost applies to the new skin's tools.
    EXPECT_TRUE(player->IsSuperFarmer);
    EXPECT_EQ(player->SkinInstance->Tools[2].Objs[0].get(), player->SuperFarmerMode.Sycthe.get());
    EXPECT_EQ(player->SkinInstance->ID, "Cowboy");
    // Walking goes on in the new skin.
    Input::Inject::KeyDown(KeyCode::LeftArrow);
    Step(10);
    EXPECT_LT(player->transform()->position().x, at.x - 1);
    // An id that names no skin falls back to the base skin.
    player->ChangeSkin("../Prefabs/Player");
    Step();
    EXPECT_EQ(player->SkinInstance->ID, PlayerController::BASE_SKIN);
}

TEST_F(PlayerStatesTest, RainAndPosesFreezeAndGiveBack) {
    player->TakeTool(ToolState::Seed);
    // No frame runs between taking the seed and the rain, or between the end of the rain and the
    // checks. A step there would put the tool down, as the farmer is not at a field.
    player->SetInRainMode(true);
    EXPECT_TRUE(player->IsFreeze);
    EXPECT_EQ(player->CurAnimState(), AnimState::Looking);
    player->SetInRainMode(false);
    EXPECT_EQ(player->FieldTool, ToolState::Seed);
    EXPECT_EQ(player->CurAnimState(), AnimState::Seeding);

    player->StartShakingTree({15, 3, 20});
    StepSeconds(0.7);
    EXPECT_TRUE(player->JoinedTree);
    EXPECT_EQ(player->CurAnimState(), AnimState::Tree);
    Vector3 p = player->transform()->position();
    EXPECT_NEAR(p.y, 0, 1e-3f);  // on its own level
    // The tree is given at height 3, but only its x and z count. From (15, 15) the farmer is
    // brought to 0.8 from the trunk at (15, 20), still on the ground.
    EXPECT_NEAR(Vector3::Distance(Vector3(p.x, 0, p.z), Vector3(15, 0, 20)), 0.8f, 1e-2f);
    player->StopShaking();
    EXPECT_TRUE(player->canMove());

    // To a fishing place: off the bike, there in 0.6 s, then the fishing game takes over.
    player->SetBikeState(true);
    bool arrived = false;
    player->StartFishing({18, 0, 12}, 90, [&] { arrived = true; });
    EXPECT_FALSE(player->IsOnbike());
    // The angle passed in was 90 and the body faces 270, so the visual is turned half a circle
    // from it. This is checked before any step, because the turn and the dismount happen within
    // the call.
    EXPECT_NEAR(player->VisualRoot->eulerAngles().y, 270, 1e-2f);
    StepSeconds(0.7);
    EXPECT_TRUE(arrived);
    EXPECT_NEAR(Vector3::Distance(player->transform()->position(), {18, 0, 12}), 0, 1e-3f);
    // The body stays kinematic after arrival, so physics does not push the farmer from his place
    // while the fishing game has control.
    EXPECT_TRUE(player->Rigidbody->isKinematic());
    EXPECT_FLOAT_EQ(player->Animator->GetFloat("Speed"), 0);
}

}  // namespace
}  // namespace farm::testing
