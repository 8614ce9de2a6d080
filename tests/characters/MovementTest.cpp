#include <gtest/gtest.h>

#include <cmath>

#include "characters/FarmerHud.h"
#include "characters/HumanSkin.h"
#include "characters/SceneLayers.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/resources/Resources.h"
#include "engine/time/Time.h"
#include "tests/characters/CharacterFixture.h"

namespace farm::testing {
namespace {

using namespace engine;

class MovementTest : public CharacterFixture {
protected:
    void OpenGrid(int size) {
        for (int x = 0; x < size; ++x)
            for (int z = 0; z < size; ++z) ground.Add(x, z);
    }
    float Yaw(PlayerController* p) { return p->VisualRoot->eulerAngles().y; }
};

TEST(MovementRulesTest, ClosedSidesClampTheCandidate) {
    const Vector3 c(3, 0, 3);
    const std::array<float, 4> pad{2.5f, 2.0f, 1.5f, 1.0f};
    struct Case {
        std::array<bool, 4> closed;
        Vector3 candidate, expected;
    } cases[] = {
        {{true, false, false, false}, {3, 0, 9}, {3, 0, 5.5f}},  {{false, true, false, false}, {9, 0, 3}, {5, 0, 3}},
        {{false, false, true, false}, {3, 0, -9}, {3, 0, 1.5f}}, {{false, false, false, true}, {-9, 0, 3}, {2, 0, 3}},
        {{true, true, true, true}, {9, 0, -9}, {5, 0, 1.5f}},    {{false, false, false, false}, {9, 0, -9}, {9, 0, -9}},
        {{true, true, false, false}, {4, 0, 4}, {4, 0, 4}},  // inside: untouched
    };
    for (const Case& k : cases) {
        Vector3 got = MovementRules::ClampToClosedSides(k.candidate, c, pad, k.closed);
        EXPECT_FLOAT_EQ(got.x, k.expected.x);
        EXPECT_FLOAT_EQ(got.z, k.expected.z);
    }
}

TEST(MovementRulesTest, SlideKeepsThePartAlongTheObstacle) {
    // A wall facing -x; steps of length 2 at several angles, hit after 0.5.
    for (float angle : {15.0f, 30.0f, 45.0f, 60.0f, 80.0f}) {
        float a = angle * Mathf::Deg2Rad;
        Vector3 delta(2 * std::cos(a), 0, 2 * std::sin(a));
        Vector3 got = MovementRules::Slide(Vector3::zero(), delta, 0.5f, Vector3(-1, 0, 0));
        Vector3 d = delta / 2;
        // Up to the contact, then the remaining 1.5 projected on the wall's tangent (z).
        EXPECT_NEAR(got.x, d.x * 0.5f, 1e-5f) << angle;
        EXPECT_NEAR(got.z, d.z * 0.5f + d.z * 1.5f, 1e-5f) << angle;
    }
    // Head-on: nothing left along the wall.
    Vector3 head = MovementRules::Slide(Vector3::zero(), Vector3(2, 0, 0), 0.5f, Vector3(-1, 0, 0));
    EXPECT_NEAR(head.x, 0.5f, 1e-5f);
    EXPECT_NEAR(head.z, 0.0f, 1e-5f);
}

TEST_F(MovementTest, KeysAndDragsSteerAtBaseSpeedAndTheVisualTurnsAtItsLimit) {
    OpenGrid(8);
    PlayerController* p = MakeFarmer({21, 0, 21});
    ASSERT_TRUE(p->SkinInstance);
    EXPECT_FLOAT_EQ(p->BaseSpeed, 15);
    EXPECT_NEAR(Yaw(p), 0, 0.01f);

    Input::Inject::KeyDown(KeyCode::RightArrow);
    Step(6);
    // 360 degrees per second: 6 frames turn 36 degrees towards +x (90).
    EXPECT_NEAR(Yaw(p), 36, 0.5f);
    Step(24);
    Input::Inject::KeyUp(KeyCode::RightArrow);
    Step();
    Vector3 after = p->transform()->position();
    EXPECT_NEAR(after.x - 21, 15 * 30 / 60.0f, 0.3f);
    EXPECT_NEAR(after.z, 21, 1e-3f);
    EXPECT_NEAR(Yaw(p), 90, 0.01f);

    // A drag of one inch and a drag of three inches move at the same speed; down the screen is -z.
    for (float inches : {1.0f, 3.0f}) {
        Vector3 from = p->transform()->position();
        Drag({270, 480}, {270, 480 - 96 * inches});
        Step(30);
        Release();
        Step();
        Vector3 to = p->transform()->position();
        EXPECT_NEAR(from.z - to.z, 15 * 30 / 60.0f, 0.3f) << inches;
        EXPECT_NEAR(to.x, from.x, 1e-3f);
    }
    // A press and a move within one (slow) frame steer from where the press was.
    Vector3 before = p->transform()->position();
    Input::Inject::MouseMove({270, 480});
    Input::Inject::MouseButton(0, true);
    Input::Inject::MouseMove({366, 480});
    Step(2);
    Release();
    Step();
    EXPECT_NEAR(p->transform()->position().x - before.x, 15 * 2 / 60.0f, 0.05f);

    // Turning the shorter way: from facing -z (180) to +x (90) goes through 135.
    Input::Inject::KeyDown(KeyCode::D);
    Step(8);
    EXPECT_GT(Yaw(p), 90);
    EXPECT_LT(Yaw(p), 180);
}

TEST_F(MovementTest, TinyDragsStandStillAndSpeedDecaysToZero) {
    OpenGrid(3);
    PlayerController* p = MakeFarmer({9, 0, 9});
    Drag({270, 480}, {270.5f, 480});  // 0.005 inch
    Step(10);
    EXPECT_FALSE(p->IsMoving());
    EXPECT_NEAR(p->transform()->position().x, 9, 1e-4f);
    Release();
    Step();

    Input::Inject::KeyDown(KeyCode::W);
    Step(10);
    EXPECT_FLOAT_EQ(p->Animator->GetFloat("Speed"), 6);
    Input::Inject::KeyUp(KeyCode::W);
    Step(18);  // 0.3 s
    EXPECT_NEAR(p->Animator->GetFloat("Speed"), 3, 0.2f);
    Step(60);
    EXPECT_FLOAT_EQ(p->Animator->GetFloat("Speed"), 0);
}

TEST_F(MovementTest, ClosedSidesStopAtThePaddingAndTheFarmerSlidesAlongThem) {
    // One column of three parcels: every side to the right and left is closed.
    for (int z = 0; z < 3; ++z) ground.Add(0, z);
    // Approach angles (degrees above +x): the blocked x stays at centre + padding, z keeps its part.
    for (float angle : {0.0f, 30.0f, 45.0f, 60.0f}) {
        PlayerController* p = MakeFarmer({3, 0, 3});
        float a = angle * Mathf::Deg2Rad;
        Drag({270, 480}, {270 + 96 * std::cos(a), 480 + 96 * std::sin(a)});
        Step(30);
        Release();
        Vector3 pos = p->transform()->position();
        EXPECT_NEAR(pos.x, 3 + 2.5f, 1e-3f) << angle;
        EXPECT_NEAR(pos.z, 3 + 15 * std::sin(a) * 30 / 60.0f, 0.3f) << angle;
        Object::DestroyImmediate(p->gameObject());
        Step();
    }
}

TEST_F(MovementTest, LockedParcelsAndTheIslandEdgeAreWalls) {
    ground.Add(0, 0);
    ground.Add(1, 0, /*locked*/ true);
    // A padding that reaches past the parcel's edge: the locked parcel still stops the farmer.
    ground.cells[{0, 0}].padding[RIGHT] = 4.5f;
    PlayerController* p = MakeFarmer({3, 0, 3});
    Input::Inject::KeyDown(KeyCode::RightArrow);
    Step(40);
    EXPECT_LT(p->transform()->position().x, 6.0f);
    EXPECT_GT(p->transform()->position().x, 5.0f);
    Input::Inject::KeyUp(KeyCode::RightArrow);
    // Off the island (no parcel below, open side by padding): it stays.
    ground.cells[{0, 0}].padding[DOWN] = 4.5f;
    Input::Inject::KeyDown(KeyCode::DownArrow);
    Step(40);
    EXPECT_GE(p->transform()->position().z, 0.0f);
}

TEST_F(MovementTest, SceneryBlocksAndTheFarmerSlidesAlongIt) {
    OpenGrid(4);
    Wall({14, 1, 12}, {1, 2, 20});  // a wall at x 13.5..14.5
    PlayerController* p = MakeFarmer({12, 0, 6});
    Drag({270, 480}, {270 + 96, 480 + 96});  // 45 degrees towards the wall
    Step(40);
    Release();
    Vector3 pos = p->transform()->position();
    EXPECT_LT(pos.x, 13.5f - 0.29f);
    EXPECT_GT(pos.z, 6 + 4.0f);  // kept going along the wall
}

// A short key tap is a short step, as long as the tap, whether the frames are quick or slow (a slow
// machine can see a tap begin and end between two of its frames).
TEST_F(MovementTest, AShortKeyTapIsAShortStep) {
    struct Case {
        double frame, tap;
    } cases[] = {{1.0 / 60, 0.1}, {1.0 / 60, 0.15}, {0.25, 0.1}, {0.25, 0.15}, {0.1, 0.12}};
    OpenGrid(4);
    PlayerController* p = MakeFarmer({12, 0, 12});
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "frames of " << c.frame << " s, tap of " << c.tap << " s");
        p->Rigidbody->SetPosition({12, 0, 12});
        Step(2, c.frame);
        const double t = Time::unscaledTimeAsDouble() + c.frame * 0.3;  // within the next frame
        Input::Inject::KeyDown(KeyCode::RightArrow, t);
        Input::Inject::KeyUp(KeyCode::RightArrow, t + c.tap);
        Step(static_cast<int>(c.tap / c.frame) + 3, c.frame);
        EXPECT_NEAR(p->transform()->position().x - 12, p->BaseSpeed * c.tap, 0.02f);
    }
}

// Standing against the wall already (as after the last frame's slide), the farmer keeps sliding.
TEST_F(MovementTest, AFarmerTouchingAWallKeepsSlidingAlongIt) {
    OpenGrid(4);
    Wall({14, 1, 12}, {1, 2, 20});
    PlayerController* p = MakeFarmer({13.5f - EntityController::CAST_RADIUS, 0, 12});
    Input::Inject::KeyDown(KeyCode::RightArrow);
    Input::Inject::KeyDown(KeyCode::DownArrow);
    Step(20);
    Input::Inject::KeyUp(KeyCode::RightArrow);
    Input::Inject::KeyUp(KeyCode::DownArrow);
    Step();
    EXPECT_LT(p->transform()->position().x, 13.5f - 0.29f);
    EXPECT_LT(p->transform()->position().z, 12 - 2.0f);
}

TEST_F(MovementTest, FallingOffTheIslandPutsTheFarmerBackAtTheStart) {
    ground.Add(0, 0);
    ground.start = {3, 0, 3};
    BuildGroundColliders();
    PlayerController* p = MakeFarmer({3, 0, 3});
    StepSeconds(16);
    EXPECT_NEAR(p->transform()->position().x, 3, 1e-3f);  // ground below: nothing happens

    p->Rigidbody->SetPosition({40, 0, 40});  // pushed off the island
    StepSeconds(16);                         // three checks 2 to 5 s apart
    Vector3 back = p->transform()->position();
    EXPECT_NEAR(back.x, 3, 1e-3f);
    EXPECT_NEAR(back.z, 3, 1e-3f);
}

// The gesture hand of the start goes at the first steer, by the pointer or by the keys, and once per press.
TEST_F(MovementTest, TakingUpTheStickOrTheKeysHidesTheGestureHand) {
    struct Hud : IFarmerHud {
        int hides = 0;
        void ProposeTool(Component*, ToolState) override {}
        void Hidetool() override {}
        void HideTutoHand() override { ++hides; }
    } hud;
    IFarmerHud::Install(&hud);
    OpenGrid(4);
    MakeFarmer({12, 0, 12});
    Step();
    Input::Inject::KeyDown(KeyCode::RightArrow);
    Step(5);
    EXPECT_EQ(hud.hides, 1) << "once for a key held";
    Input::Inject::KeyUp(KeyCode::RightArrow);
    Step();
    Input::Inject::KeyDown(KeyCode::W);
    Step();
    EXPECT_EQ(hud.hides, 2);
    Input::Inject::KeyUp(KeyCode::W);
    Step();
    Drag({400, 700}, {500, 700});
    Step(3);
    EXPECT_EQ(hud.hides, 3);
    Release();
    Step();
    IFarmerHud::Install(nullptr);
}

}  // namespace
}  // namespace farm::testing

namespace farm::testing {
namespace {

TEST_F(MovementTest, ThePackagedFarmerStandsOnTheGroundAndWalks) {
    OpenGrid(3);
    BuildGroundColliders();
    GameObject* templ = Resources::Load<GameObject>("Prefabs/Player");
    ASSERT_TRUE(templ);
    GameObject* go = GameObject::Instantiate(templ);
    go->transform()->SetPosition({9, 0.5f, 9});
    auto* p = go->GetComponent<PlayerController>();
    ASSERT_TRUE(p && p->Rigidbody && p->SkinRoot);
    p->Init();
    EXPECT_EQ(go->layer(), SceneLayers::SKIN);
    EXPECT_TRUE(go->CompareTag(SceneLayers::LEADER_TAG));
    StepSeconds(1);
    EXPECT_NEAR(go->transform()->position().y, 0, 0.15f);
    Input::Inject::KeyDown(KeyCode::A);
    StepSeconds(0.2);
    Input::Inject::KeyUp(KeyCode::A);
    Step();
    EXPECT_NEAR(go->transform()->position().x, 9 - 3, 0.4f);
    EXPECT_NEAR(go->transform()->position().y, 0, 0.15f);
    // Every object of the skin is on the skin layer.
    EXPECT_EQ(p->SkinInstance->gameObject()->layer(), SceneLayers::SKIN);
}

}  // namespace
}  // namespace farm::testing

#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace farm::testing {
namespace {

TEST_F(MovementTest, PressesOnTheHudDoNotStartTheStickAndAReleaseAnywhereStopsIt) {
    OpenGrid(4);
    PlayerController* p = MakeFarmer({12, 0, 12});
    // A button over the bottom-left quarter of the screen.
    GameObject* canvas = CreateUIObject("HUD");
    canvas->AddComponent<Canvas>();
    GameObject* button = CreateUIObject("Button", canvas->transform());
    RectTransform* rt = RectTransform::Of(button->transform());
    rt->SetAnchors({0, 0}, {0.5f, 0.5f});
    rt->SetSizeDelta({0, 0});
    button->AddComponent<Image>();
    Step();

    Drag({100, 100}, {200, 100});
    Step(10);
    EXPECT_FALSE(p->stickDown());
    EXPECT_NEAR(p->transform()->position().x, 12, 1e-4f);
    Release();
    Step();

    Drag({400, 700}, {500, 700});
    Step(10);
    EXPECT_TRUE(p->stickDown());
    float moved = p->transform()->position().x;
    EXPECT_GT(moved, 13);
    // Let go over the button: the stick stops all the same.
    Input::Inject::MouseMove({100, 100});
    Release();
    Step(5);
    EXPECT_FALSE(p->stickDown());
    EXPECT_LT(p->transform()->position().x - moved, 0.3f);
}

}  // namespace
}  // namespace farm::testing
