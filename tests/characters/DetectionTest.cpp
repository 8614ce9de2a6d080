#include <gtest/gtest.h>

#include "characters/FarmerHud.h"
#include "characters/SceneLayers.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "tests/characters/CharacterFixture.h"
#include "world/IDetectable.h"

namespace farm::testing {
namespace {

using namespace engine;

// Something of the world that counts the farmer's touches.
class Touchable : public Component, public IDetectable {
public:
    ENGINE_COMPONENT(Touchable)
    int touches = 0;
    std::function<void()> onTouch;
    void Interact(Component* sender) override {
        ++touches;
        EXPECT_TRUE(dynamic_cast<PlayerController*>(sender));
        if (onTouch) onTouch();
    }
};

class DetectionTest : public CharacterFixture {
protected:
    void SetUp() override {
        CharacterFixture::SetUp();
        for (int x = 0; x < 3; ++x)
            for (int z = 0; z < 3; ++z) ground.Add(x, z);
        player = MakeFarmer({9, 0, 9});
    }
    Touchable* Thing(Vector3 at, int layer, int colliders = 1, bool trigger = true) {
        GameObject* go = GameObject::Create("Thing");
        go->transform()->SetPosition(at);
        auto* t = go->AddComponent<Touchable>();
        // Detection volumes carry their detectable on their own object; the touch finds it on a parent.
        for (int i = 0; i < colliders; ++i) {
            GameObject* part = layer == SceneLayers::DETECTION ? go : GameObject::Create("Part", go->transform());
            part->SetLayer(layer);
            auto* sphere = part->AddComponent<SphereCollider>();
            sphere->SetRadius(0.2f);
            sphere->SetIsTrigger(trigger);
        }
        return t;
    }
    PlayerController* player = nullptr;
};

TEST_F(DetectionTest, TheTouchReachesWhatStandsWithinReachOnTheTouchLayersOncePerThing) {
    struct Case {
        const char* what;
        Vector3 offset;
        int layer;
        int colliders;
        bool touched;
    } cases[] = {
        {"merchant with two colliders", {1, 0, 0}, SceneLayers::INTERACTION, 2, true},
        {"animal", {0, 0, -1}, SceneLayers::ANIMAL, 1, true},
        {"locked parcel", {-0.5f, 0, 0.5f}, SceneLayers::LOCKED_PARCEL, 1, true},
        {"scenery", {0.5f, 0, 0}, SceneLayers::DEFAULT, 1, false},
        {"too far", {1.6f, 0, 0}, SceneLayers::INTERACTION, 1, false},
        {"ground", {0, 0, 0.5f}, SceneLayers::GROUND, 1, false},
    };
    std::vector<Touchable*> things;
    for (const Case& c : cases) things.push_back(Thing(Vector3(9, 0, 9) + c.offset, c.layer, c.colliders));
    Step(5);
    for (size_t i = 0; i < things.size(); ++i) EXPECT_EQ(things[i]->touches, cases[i].touched ? 5 : 0) << cases[i].what;
}

TEST_F(DetectionTest, TheToolVolumeWorksWhatIsInFrontAndAnInteractionMayFreezeTheFarmer) {
    // The empty hand (and the seed bag) reach a sphere 1.2 ahead of the farmer, who faces +z.
    Touchable* ahead = Thing({9, 0.5f, 10.4f}, SceneLayers::DETECTION);
    Touchable* behind = Thing({9, 0.5f, 7.4f}, SceneLayers::DETECTION);
    Touchable* detectionNotTouch = Thing({9, 0.5f, 11.9f}, SceneLayers::INTERACTION);
    Step(3);
    EXPECT_EQ(ahead->touches, 3);
    EXPECT_EQ(behind->touches, 0);
    EXPECT_EQ(detectionNotTouch->touches, 0);
    EXPECT_FLOAT_EQ(player->speedMultiplier(), 1);  // not working a field: no slowdown

    // A touch that opens a popup freezes the farmer for the rest of the frame.
    ahead->onTouch = [this] { player->FreezePlayer(); };
    Step();
    EXPECT_TRUE(player->IsFreeze);
    int before = ahead->touches;
    Step(3);
    EXPECT_EQ(ahead->touches, before);  // frozen: no detection
}

}  // namespace
}  // namespace farm::testing

#include "world/Field.h"
#include "world/FieldCell.h"

namespace farm::testing {
namespace {

// Records what the farmer offers on the HUD.
class RecordingHud : public IFarmerHud {
public:
    std::vector<std::pair<Component*, ToolState>> proposals;
    int hides = 0;
    void ProposeTool(Component* target, ToolState tool) override { proposals.emplace_back(target, tool); }
    void Hidetool() override { ++hides; }
};

class FieldWorkTest : public DetectionTest {
protected:
    void SetUp() override {
        DetectionTest::SetUp();
        IFarmerHud::Install(&hud);
        GameObject* go = GameObject::Create("Field");
        field = go->AddComponent<Field>();
        for (int i = 0; i < 25; ++i) {
            GameObject* c = GameObject::Create("Cell", go->transform());
            c->SetLayer(SceneLayers::DETECTION);
            c->transform()->SetPosition({7.0f + i % 5, 0.1f, 7.0f + i / 5});
            auto* box = c->AddComponent<BoxCollider>();
            box->SetSize({1, 0.2f, 1});
            box->SetIsTrigger(true);
            auto* cell = c->AddComponent<FieldCell>();
            cell->BindToField(field);
        }
    }
    void TearDown() override {
        IFarmerHud::Install(nullptr);
        DetectionTest::TearDown();
    }
    void SetCells(Field::State s) {
        for (FieldCell* c : field->FieldCells) c->ChangeState(s, false, false, nullptr, true, true);
    }
    RecordingHud hud;
    Field* field = nullptr;
};

TEST_F(FieldWorkTest, TheToolFollowsTheFieldsNeedAndWorkingSlowsTheFarmer) {
    Step();
    EXPECT_EQ(player->CurrentField.get(), field);
    ASSERT_FALSE(hud.proposals.empty());
    EXPECT_EQ(hud.proposals.back().first, field->FieldCells[0]);
    EXPECT_EQ(hud.proposals.back().second, ToolState::Seed);

    // The wrong tool is put down at once; the right one stays and the farmer slows to a walk.
    player->TakeTool(ToolState::Water);
    Step();
    EXPECT_EQ(player->FieldTool, ToolState::Null);
    player->TakeTool(ToolState::Seed);
    Step(5);
    EXPECT_EQ(player->FieldTool, ToolState::Seed);
    EXPECT_TRUE(player->IsWorking());
    EXPECT_FLOAT_EQ(player->speedMultiplier(), 0.4f);
    EXPECT_EQ(player->CurAnimState(), AnimState::Seeding);
    size_t offers = hud.proposals.size();
    Step();
    EXPECT_EQ(hud.proposals.size(), offers);  // nothing offered while the right tool is in hand

    Vector3 from = player->transform()->position();
    Input::Inject::KeyDown(KeyCode::LeftArrow);
    Step(6);
    EXPECT_FLOAT_EQ(player->Animator->GetFloat("Speed"), 2);
    EXPECT_NEAR(from.x - player->transform()->position().x, 15 * 0.4f * 6 / 60.0f, 0.1f);
    // Off the field: the field is left, the tool bar hidden, the tool put down and the pace is back.
    Step(40);
    EXPECT_EQ(player->CurrentField.get(), nullptr);
    EXPECT_GT(hud.hides, 0);
    EXPECT_EQ(player->FieldTool, ToolState::Null);
    EXPECT_FLOAT_EQ(player->speedMultiplier(), 1);
    EXPECT_EQ(player->CurAnimState(), AnimState::Idle);
}

TEST_F(FieldWorkTest, HarvestingRunsWhileRipeCellsAreNearAndJustOverASecondAfter) {
    field->CompleteState(Field::State::Seed, true);
    field->CompleteState(Field::State::Water, true);
    ASSERT_EQ(field->FieldState(), Field::State::Harvest);
    Step();
    player->TakeTool(ToolState::Harvest);
    EXPECT_EQ(player->CurAnimState(), AnimState::Idle);  // the scythe waits for a ripe cell
    Step();
    EXPECT_EQ(player->CurAnimState(), AnimState::Harvesting);
    EXPECT_FLOAT_EQ(player->speedMultiplier(), 0.4f);

    // No ripe cell near any more (the field still needs the harvest elsewhere).
    SetCells(Field::State::Seed);
    StepSeconds(0.9);
    EXPECT_EQ(player->CurAnimState(), AnimState::Harvesting);
    EXPECT_FLOAT_EQ(player->speedMultiplier(), 1);  // not slowed when nothing is cut
    StepSeconds(0.3);
    EXPECT_EQ(player->CurAnimState(), AnimState::Idle);
    EXPECT_EQ(player->FieldTool, ToolState::Harvest);
}

TEST_F(FieldWorkTest, FreezingAtWorkGivesTheWorkBackAndTheBikeKeepsTheTool) {
    player->TakeTool(ToolState::Seed);
    Step();
    player->FreezePlayer();
    Step(3);
    EXPECT_EQ(player->FieldTool, ToolState::Null);
    player->UnFreeze();
    Step();
    EXPECT_EQ(player->FieldTool, ToolState::Seed);
    EXPECT_EQ(player->CurAnimState(), AnimState::Seeding);

    // Mounting while working drops the tool; mounting with a tool elsewhere keeps it while riding.
    player->SetBikeState(true);
    EXPECT_EQ(player->FieldTool, ToolState::Null);
    player->SetBikeState(false);
    field->gameObject()->SetActive(false);
    Step();
    player->FieldTool = ToolState::Water;
    player->SetBikeState(true);
    Step(5);
    EXPECT_EQ(player->FieldTool, ToolState::Water);
}

}  // namespace
}  // namespace farm::testing
