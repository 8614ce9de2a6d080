// Growers, a drop's flight to a worker, and the shared speech bubble.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "tests/support/EngineFixture.h"
#include "world/Drop.h"
#include "world/Grower.h"
#include "world/MerchandBubble.h"

namespace farm {
namespace {

using namespace engine;

// Builds a grower by hand, with timings short enough to step through and start, middle and end
// scales that differ, so a test can tell which stage the visual is in.
class PlantsAndPickups : public engine::testing::EngineFixture {
protected:
    Grower* MakeGrower() {
        GameObject* plant = GameObject::Create("Plant");
        GameObject* visual = GameObject::Create("Visual", plant->transform());
        auto* g = plant->AddComponent<Grower>();
        g->VisualRoot = visual->transform();
        g->StartScale = Vector3(0.5f, 0.5f, 0.5f);
        g->MiddleScale = Vector3(1.2f, 1.2f, 1.2f);
        // The height of 2 appears in no other scale, so reading y alone proves that the growth
        // reached its end.
        g->EndScale = Vector3(1, 2, 1);
        g->Delay = 0.5f;
        g->StartPhaseTime = 0.2f;
        g->EndPhaseTime = 0.2f;
        // The flower starts hidden and the bud shown, the reverse of what a finished growth must
        // leave, so both switches are observable.
        g->ActiveOnGrown = GameObject::Create("Flower", plant->transform());
        g->ActiveOnGrown->SetActive(false);
        g->DesactiveOnGrown = GameObject::Create("Bud", plant->transform());
        return g;
    }
};

// Delay and phases add up to 0.5 + 0.2 + 0.2 = 0.9 s. The checks fall at about 0.3 s, still
// hidden; 0.6 s, inside the first phase; and 1.2 s, after the end.
TEST_F(PlantsAndPickups, AGrowerHidesThroughItsDelayThenGrowsInTwoPhases) {
    Grower* g = MakeGrower();
    g->Grow(false);
    Transform* v = g->VisualRoot.get();
    StepSeconds(0.3);
    EXPECT_EQ(v->localScale(), Vector3::zero());
    EXPECT_FALSE(g->IsGrowing);
    StepSeconds(0.3);
    EXPECT_TRUE(g->IsGrowing);
    StepSeconds(0.6);
    EXPECT_FALSE(g->IsGrowing);
    EXPECT_NEAR(v->localScale().y, 2, 1e-4f);
    EXPECT_TRUE(g->ActiveOnGrown->activeSelf());
    EXPECT_FALSE(g->DesactiveOnGrown->activeSelf());
}

TEST_F(PlantsAndPickups, AnInstantGrowthEndsAtOnceAndAGoneVisualStopsTheGrowth) {
    Grower* g = MakeGrower();
    g->Grow(true);
    // Checked without stepping a frame: the instant growth must apply its scale and both switches
    // inside the call.
    EXPECT_EQ(g->VisualRoot->localScale(), Vector3(1, 2, 1));
    EXPECT_TRUE(g->ActiveOnGrown->activeSelf());
    EXPECT_FALSE(g->DesactiveOnGrown->activeSelf());

    Grower* gone = MakeGrower();
    gone->Grow(false);
    // Destroyed while the 0.5 s delay is still pending; the wait then runs past the full 0.9 s, so
    // a late start would show up as a crash.
    Object::Destroy(gone->gameObject());
    StepSeconds(1.2);  // the delayed start finds nothing and does nothing
    SUCCEED();
}

TEST_F(PlantsAndPickups, AnAttractedDropArcsTwoUnitsHighAndLandsOnItsMovingTarget) {
    GameObject* worker = GameObject::Create("Worker");
    worker->transform()->SetPosition({10, 0, 0});
    // A Ref tests false once its object is destroyed, so the loop and the last check can ask about
    // a drop that removes itself.
    Ref<Drop> drop = GameObject::Create("Drop")->AddComponent<Drop>();
    bool arrived = false;
    drop->Attract(worker->transform(), [&] { arrived = true; });
    float highest = 0;
    for (int i = 0; i < 40 && !arrived; ++i) {
        // The target moves after ten frames, about a sixth of a second, while the drop is in
        // flight. The loop allows 40 frames, about 0.67 s, for the arrival.
        if (i == 10) worker->transform()->SetPosition({10, 0, 4});
        Step(1, 1.0 / 60.0);
        if (drop) highest = std::max(highest, drop->transform()->position().y);
    }
    EXPECT_TRUE(arrived);
    // The height is sampled once a frame, so the peak may fall between two samples; hence the
    // tolerance.
    EXPECT_NEAR(highest, 2, 0.1f);
    Step();
    EXPECT_FALSE(drop) << "the drop goes once it has arrived";
}

TEST_F(PlantsAndPickups, TheBubbleGoesToWhoeverOpensItLast) {
    GameObject* b = GameObject::Create("Bubble");
    GameObject* plain = GameObject::Create("Plain", b->transform());
    GameObject* message = GameObject::Create("Message", plain->transform());
    auto* bubble = b->AddComponent<MerchandBubble>();
    bubble->StringOnlyRoot = plain;
    bubble->MessageText = message->AddComponent<Text>();
    ASSERT_EQ(MerchandBubble::Instance(), bubble);
    Transform* merchant = GameObject::Create("Merchant")->transform();
    Transform* worker = GameObject::Create("Worker")->transform();

    // An empty crop list still claims the bubble for its target.
    bubble->Active(std::vector<CropData*>{}, merchant);
    EXPECT_EQ(bubble->Target(), merchant);
    // Another target takes over directly, with no Desactive in between.
    bubble->Active("MyBarnIsFull", worker);
    EXPECT_EQ(bubble->Target(), worker);
    EXPECT_EQ(bubble->MessageText->text(), "MyBarnIsFull");
    bubble->Active("Something else", worker);  // the same target keeps its text
    EXPECT_EQ(bubble->MessageText->text(), "MyBarnIsFull");
    bubble->Desactive();
    EXPECT_EQ(bubble->Target(), nullptr);
    EXPECT_FALSE(b->activeSelf());

    EXPECT_EQ(MerchandBubble::PercentageText(0.456f), "46%");  // no language loaded: the bare figure
    // Not-a-number input must give a readable figure, while 0.456 above rounds up from 45.6.
    EXPECT_EQ(MerchandBubble::PercentageText(std::nanf("")), "0%");
}

}  // namespace
}  // namespace farm
