// The pets' state machine beside a farmer on the small test island: roaming while the farmer stands,
// following at a speed that falls near the farmer, one pop-in when left far behind, a celebration that
// is not repeated while it plays; the bonus text and the parrot's height as tables.
#include <gtest/gtest.h>

#include "characters/PetController.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Rigidbody.h"
#include "tests/characters/CharacterFixture.h"

namespace farm::testing {
namespace {

using namespace engine;

TEST(PetRules, TheBonusTextShowsTheWholePercentage) {
    for (auto [factor, text] : std::vector<std::pair<float, const char*>>{
             {1.25f, "25"}, {1.3f, "30"}, {1.5f, "50"}, {1.0f, "0"}, {2.0f, "100"}})
        EXPECT_EQ(PetController::BonusPercentText(factor), text) << factor;
}

TEST(PetRules, TheParrotFliesWithSpeedAndLandsWhenSlowOverGround) {
    struct Case {
        float speed;
        bool canLand;
        float floor, wobble, height;
    };
    for (const Case& c : std::vector<Case>{{0.25f, true, 0, 0, 0},        // slow over ground: lands
                                           {0.25f, true, 0.5f, 0, 0.5f},  // on the floor it found
                                           {1.0f, true, 0, 0, 1.4f},      // full speed: flying height
                                           {1.0f, true, 0, 0.1f, 1.5f},   // with its wobble
                                           {1.0f, true, 0, -0.1f, 1.3f},
                                           {0.25f, false, 0, 0, 1.4f},    // no ground: never below 1.4
                                           {1.0f, false, 0, -0.1f, 1.4f}})
        EXPECT_NEAR(FlyingPet::WantedHeight(c.speed, 1.4f, c.canLand, c.floor, c.wobble), c.height, 1e-5f)
            << c.speed << (c.canLand ? " over ground" : " over water") << " wobble " << c.wobble;
}

class PetTest : public CharacterFixture {
protected:
    void SetUp() override {
        CharacterFixture::SetUp();
        for (int x = -3; x <= 3; ++x)
            for (int z = -3; z <= 3; ++z) ground.Add(x, z);
        BuildGroundColliders();
        farmer = MakeFarmer({3, 0, 3});
    }
    PetController* MakePet(Vector3 at) {
        GameObject* go = GameObject::Create("Cat");
        go->transform()->SetPosition(at);
        auto* pet = go->AddComponent<WalkingPet>();
        pet->ID = "Cat";
        pet->Init(farmer);
        return pet;
    }
    float DistanceToFarmer(PetController* pet) const {
        return Vector3::Distance(pet->transform()->position(), farmer->transform()->position());
    }
    PlayerController* farmer = nullptr;
};

TEST_F(PetTest, AStandingFarmerNeverDrawsARoamingPetHoweverFar) {
    PetController* pet = MakePet({3, 0, 9});
    ASSERT_EQ(pet->state(), PetController::State::Roaming);
    StepSeconds(3);
    EXPECT_NE(pet->state(), PetController::State::Following);
    EXPECT_GT(DistanceToFarmer(pet), 4.0f);
}

TEST_F(PetTest, AFollowingPetRunsAt15FarAndSlowsTo1Point5WhereFollowingEnds) {
    PetController* pet = MakePet({3, 0, 8});
    pet->SetState(PetController::State::Following);
    Step();
    EXPECT_FLOAT_EQ(pet->speedMultiplier(), 1.0f);
    EXPECT_FLOAT_EQ(pet->velocity(), 15.0f);
    EXPECT_EQ(pet->state(), PetController::State::Following);
    // Within a unit of the farmer the factor is 0.1 and the pet roams again.
    pet->transform()->SetPosition(farmer->transform()->position() + Vector3(0.9f, 0, 0));
    pet->SetState(PetController::State::Following);
    Step();
    EXPECT_FLOAT_EQ(pet->speedMultiplier(), 0.1f);
    EXPECT_EQ(pet->state(), PetController::State::Roaming);
}

TEST_F(PetTest, APetLeftFarBehindPopsInOnceBesideTheFarmer) {
    PetController* pet = MakePet(farmer->transform()->position() + Vector3(0, 0, 10.5f));
    pet->SetState(PetController::State::Following);
    Step();
    EXPECT_LE(DistanceToFarmer(pet), 1.01f);
    EXPECT_TRUE(pet->teleporting());
    EXPECT_EQ(pet->state(), PetController::State::Roaming);
    // Far again while the pop-in still plays: it walks, it does not pop in a second time.
    pet->transform()->SetPosition(farmer->transform()->position() + Vector3(0, 0, 10.5f));
    pet->SetState(PetController::State::Following);
    Step();
    EXPECT_GT(DistanceToFarmer(pet), 9.0f);
    StepSeconds(2.5);
    EXPECT_FALSE(pet->teleporting());
}

TEST_F(PetTest, APetRoamingAtTheIslandsEdgeNeverWalksOutOverTheSea) {
    // The grid's ground ends at x = 24 with no wall; the farmer stands far off, so the pet only roams.
    PetController* pet = MakePet({23.3f, 0, 3});
    float furthest = 0;
    for (int i = 0; i < 60 * 40; ++i) {
        Step();
        furthest = std::max(furthest, pet->transform()->position().x);
    }
    EXPECT_NE(pet->state(), PetController::State::Following);
    EXPECT_LT(furthest, 24.0f) << "the pet stood over the sea";
}

TEST_F(PetTest, APetFollowingAFarmerAtTheIslandsEdgeKeepsOffTheSea) {
    // The farmer stands just inside the edge at x = 24; the pet's place beside him is drawn afresh on each
    // try, often over the sea. It walks up along the edge (8 away) or pops in (10.5 away).
    const Vector3 edge(23.6f, 0, 3);
    if (farmer->Rigidbody) farmer->Rigidbody->SetPosition(edge);
    farmer->transform()->SetPosition(edge);
    for (float away : {8.0f, 10.5f}) {
        float furthest = 0;
        for (int attempt = 0; attempt < 20; ++attempt) {
            PetController* pet = MakePet(edge - Vector3(0, 0, away));
            pet->SetState(PetController::State::Following);
            for (int i = 0; i < 60 * 3 && pet->state() == PetController::State::Following; ++i) {
                Step();
                furthest = std::max(furthest, pet->transform()->position().x);
            }
            GameObject::DestroyImmediate(pet->gameObject());
        }
        EXPECT_LT(furthest, 24.0f) << away << " away: the pet stood over the sea";
    }
}

TEST_F(PetTest, ASecondCelebrationDuringTheFirstIsIgnored) {
    PetController* pet = MakePet(farmer->transform()->position() + Vector3(0.5f, 0, 0));
    pet->Celebrate();
    EXPECT_EQ(pet->state(), PetController::State::Celebrating);
    StepSeconds(1.0);
    pet->Celebrate();  // ignored: it still celebrates the first
    StepSeconds(0.5);
    EXPECT_EQ(pet->state(), PetController::State::Celebrating);
    StepSeconds(0.3);
    EXPECT_EQ(pet->state(), PetController::State::Roaming) << "over 1.668 s after the first call";
}

}  // namespace
}  // namespace farm::testing
