/*
 * Covers the debugging aids: line-drawn circles and how long debug lines live, the tutorial
 * overlay's text, and the map tool's search for templates by crop. The circle and text checks run
 * without a scene and clean up global state themselves. The others use a stepped engine or a full
 * HUD session, where the overlay's labels are compared with live positions after a frame has
 * refreshed them.
 */
#include <cmath>

#include "engine/console/Console.h"
#include "engine/reflect/Type.h"
#include "engine/render/DebugDraw.h"
#include "engine/services/Culture.h"
#include "engine/time/Time.h"
#include "farm/CropData.h"
#include "framework/ExtensionMethods.h"
#include "tests/ui/HudFixture.h"
#include "tools/debug/DebugTuto.h"
#include "tools/debug/MapPrefabTool.h"
#include "ui/TutoArrow.h"
#include "ui/TutoManager.h"
#include "world/Parcel.h"

namespace farm {
namespace {

using namespace engine;

TEST(DebugDiscs, CirclesAreMadeOfOneDegreeSegmentsInTheirPlane) {
    const Vector3 c(2, 3, -4);
    const float r = 1.5f;
    // Turning 90 degrees about X lays the matrix's XY plane flat, so this circle must come out in
    // the XZ plane with its first point still on +X.
    const Matrix4x4 m = Matrix4x4::TRS(c, Quaternion::Euler(90, 0, 0), Vector3::one());
    struct Case {
        const char* name;
        std::function<void()> draw;
        size_t segments;
        Vector3 normal;  // the circle's plane
        float firstDegree;
    } cases[] = {
        {"XZ", [&] { ExtensionMethods::DrawDiscXZ(c, r); }, 360, {0, 1, 0}, 0},
        {"XY", [&] { ExtensionMethods::DrawDiscXY(c, r); }, 360, {0, 0, 1}, 0},
        {"matrix", [&] { ExtensionMethods::DrawDisc(m, r); }, 360, {0, 1, 0}, 0},
        {"dashes", [&] { ExtensionMethods::DrawDiscDashes(c, r); }, 180, {0, 1, 0}, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The line list is shared by the whole process, so each case starts from an empty one, and
        // the last is cleared after the loop.
        Debug::Clear();
        k.draw();
        const auto& lines = Debug::Lines();
        ASSERT_EQ(lines.size(), k.segments);
        // Each segment must start on the radius, end in the circle's plane and span one degree.
        for (const DebugLine& l : lines) {
            EXPECT_NEAR((l.start - c).magnitude(), r, 1e-4f);
            EXPECT_NEAR(Vector3::Dot(l.end - c, k.normal), 0, 1e-4f);
            EXPECT_NEAR(Vector3::Angle(l.start - c, l.end - c), 1, 1e-2f);
        }
        // The solid circles start at 0 degrees. The dashes cover 1 to 2, 3 to 4 and so on up to
        // 359 to 360, so their last end lies one degree short of the first start: a chord of 2 *
        // 1.5 * sin(0.5 degrees), about 0.026.
        EXPECT_NEAR(Vector3::Angle(lines[0].start - c, Vector3(1, 0, 0)),
                    k.firstDegree, 1e-2f);
        // Dashes leave every other degree out; the solid circles close.
        EXPECT_NEAR((lines.back().end - lines.front().start).magnitude(), k.segments == 360 ? 0 : 2 * r * std::sin(0.5f * 3.14159265f / 180), 1e-3f);
    }
    Debug::Clear();
}

using DebugLines = engine::testing::EngineFixture;

TEST_F(DebugLines, LinesLastTheirSecondsOfRealTimeOrOneFrame) {
    Debug::DrawLine({0, 0, 0}, {1, 0, 0});
    Debug::DrawLine({0, 0, 0}, {0, 1, 0}, Color(1, 0, 0, 1), 1.0f);
    ASSERT_EQ(Debug::Lines().size(), 2u);
    // Stopping game time shows that lifetimes count real time. The first line, given no duration,
    // is gone after one frame, and the red one remains.
    Time::SetTimeScale(0);
    Step();
    ASSERT_EQ(Debug::Lines().size(), 1u);
    EXPECT_EQ(Debug::Lines()[0].color, Color(1, 0, 0, 1));
    // About 0.82 s have passed after this step and 1.12 s after the next, on either side of the
    // red line's one second.
    StepSeconds(0.8);
    EXPECT_EQ(Debug::Lines().size(), 1u);
    StepSeconds(0.3);
    EXPECT_TRUE(Debug::Lines().empty());
    Time::SetTimeScale(1);
}

TEST(DebugTutoText, PositionsHaveOneDecimalWithAPointInEveryCulture) {
    // French writes a decimal comma, so a formatter that followed the current culture would fail
    // here.
    ASSERT_TRUE(CultureInfo::SetCurrent("fr-FR"));
    EXPECT_EQ(DebugTuto::PositionText({13, 0, -2.5f}), "(13.0, 0.0, -2.5)");
    // -1234.25 is an exact tie and must round away from zero to -1234.3, with no thousands
    // separator. 0.55f is stored slightly above 0.55 and so gives 0.6.
    EXPECT_EQ(DebugTuto::PositionText({12.04f, 0.55f, -1234.25f}), "(12.0, 0.6, -1234.3)");
    // No fixture restores the culture for this test, and it would carry over into later ones.
    CultureInfo::SetCurrent("en-US");
}

// A farm animal as the map-building aid sees it: a component with a registered "Loot".
class TestAnimal : public Component {
public:
    ENGINE_COMPONENT(TestAnimal)
    CropData* Loot = nullptr;
};
// Initialising this constant registers the type before the tests run. The map tool cannot know a
// class local to this file, so the registered name "Loot" is its way to the crop.
const auto TEST_ANIMAL = reflect::Class<TestAnimal>("TestAnimal").Base<Component>().Field("Loot", &TestAnimal::Loot);

using MapPrefabToolTest = testing::HudSession;

TEST_F(MapPrefabToolTest, TemplatesAreFoundByTheCropTheyYieldTheFirstOneWinning) {
    CropData apple, pear, milk, wool;
    GameObject* go = GameObject::Create("Templates");
    MapPrefabTool* tool = go->AddComponent<MapPrefabTool>();
    auto tree = [&](CropData* crop) {
        Tree* t = GameObject::Create("Tree", go->transform())->AddComponent<Tree>();
        t->Data = crop;
        return t;
    };
    auto animal = [&](CropData* crop) {
        TestAnimal* a = GameObject::Create("Animal", go->transform())->AddComponent<TestAnimal>();
        a->Loot = crop;
        return a;
    };
    Tree* pearTree = tree(&pear);
    Tree* firstApple = tree(&apple);
    // A second apple tree follows the first, so a search that kept the last match would return the
    // wrong one.
    tool->TreesPrefab = {pearTree, firstApple, tree(&apple)};
    TestAnimal* cow = animal(&milk);
    tool->AnimalsPrefabs = {animal(&wool), cow, animal(&milk)};
    // A Transform has no "Loot" field. Placed first, it makes the search pass over such an entry
    // before reaching any animal.
    tool->AnimalsPrefabs.insert(tool->AnimalsPrefabs.begin(), Ref<Component>(go->transform()));

    EXPECT_EQ(tool->GetTreePrefabForCrop(&apple), firstApple);
    EXPECT_EQ(tool->GetTreePrefabForCrop(&pear), pearTree);
    EXPECT_EQ(tool->GetTreePrefabForCrop(&milk), nullptr);
    EXPECT_EQ(tool->GetAnimalPrefabForCrop(&milk), cow);
    EXPECT_EQ(tool->GetAnimalPrefabForCrop(&apple), nullptr);
    // No crop must mean no template: the Transform's missing "Loot" must not count as a match for
    // null.
    EXPECT_EQ(tool->GetAnimalPrefabForCrop(nullptr), nullptr);

    // The template lists and the picture are the tool's data: a prefab sets them by name.
    const reflect::Type* type = reflect::Registry::Instance().Find("MapPrefabTool");
    // The loop below dereferences the type, so a missing registration has to stop the test here.
    ASSERT_NE(type, nullptr);
    for (const char* field : {"TreesPrefab", "AnimalsPrefabs", "MerchantsPrefabs", "_texture"})
        EXPECT_NE(type->FindField(field), nullptr) << field;
}

using DebugTutoSession = testing::HudSession;

TEST_F(DebugTutoSession, OverlayFollowsTheFarmerAndTheTutorialArrow) {
    GameObject::Instantiate(Resources::Load<GameObject>("Prefabs/Player"));
    Start();
    Console::Enable();
    DebugTuto* overlay = BuildDebugTutoOverlay();
    Step();
    EXPECT_EQ(TextOf(overlay->PlayerPosText), "");  // hidden until asked for
    Console::Execute("ShowDebugTuto true");
    PlayerController* player = overlay->Player();
    ASSERT_TRUE(player);
    player->transform()->SetPosition({13, 0, -2.5f});
    // The overlay refreshes its text during a frame, so the new position shows only after this
    // step.
    Step();
    TutoManager* tuto = TutoManager::Instance();
    TutoArrow* arrow = tuto->Arrow.get();
    // The position is read again after the frame instead of reusing the one set above, as the
    // frame may have moved the farmer.
    Vector3 at = player->transform()->position();
    Parcel* under = wc->GetParcelAtPosition(at.x, at.z);
    ASSERT_TRUE(under);
    EXPECT_EQ(TextOf(overlay->PlayerParcelText), "Player Parcel: " + under->gameObject()->name());
    EXPECT_EQ(TextOf(overlay->PlayerPosText), "Player Pos: " + DebugTuto::PositionText(at));
    ASSERT_TRUE(tuto->TutoTargetParcel());
    EXPECT_EQ(TextOf(overlay->TutoParcelText), "Tuto Parcel: " + tuto->TutoTargetParcel()->gameObject()->name());
    EXPECT_EQ(TextOf(overlay->ArrowVisibleText), std::string("Tuto Arrow Visible? ") + (arrow->Visible() ? "True" : "False"));
    EXPECT_EQ(TextOf(overlay->TutoTargetPos), "Target Pos: " + DebugTuto::PositionText(arrow->VisibilityTester->position()));
    EXPECT_EQ(TextOf(overlay->ArrowPosText), "Tuto Arrow Pos: " + DebugTuto::PositionText(arrow->VisualRoot->position()));
    EXPECT_EQ(TextOf(overlay->ArrowRootPosText), "Tuto Ar Root Pos: " + DebugTuto::PositionText(arrow->ArrowRoot->position()));
    EXPECT_EQ(TextOf(overlay->InCooldowText), std::string("In Cooldown : ") + (arrow->InCoolDown() ? "True" : "False"));

    // Once the tutorial is over there is no target; the arrow's lines go on.
    for (auto [x, z] : {std::pair{0, -2}, {1, -2}, {2, -2}, {2, -4}}) {
        // Unlocking these four parcels, with a frame after each so that the tutorial can move on,
        // uses up its targets.
        wc->GetParcelAtIndex(x, z)->Unlock(false);
        Step();
    }
    ASSERT_EQ(tuto->TutoTargetParcel(), nullptr);
    // One more frame lets the overlay show that the target has gone.
    Step();
    EXPECT_EQ(TextOf(overlay->TutoParcelText), "Tuto Parcel: NULL");
    EXPECT_EQ(TextOf(overlay->ArrowRootPosText), "Tuto Ar Root Pos: " + DebugTuto::PositionText(arrow->ArrowRoot->position()));
}

}  // namespace
}  // namespace farm
