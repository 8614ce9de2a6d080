/*
 * Checks the static helpers of ExtensionMethods on small inputs with results worked out by hand,
 * from text parsing and random draws to tree walks, tweens and UI. Draws are made repeatable by
 * seeding, so a test can replay the same generator beside the helper. Tests that involve time
 * start a tween or component first and then advance the engine with StepSeconds. Culture and
 * random seed are static state, so a test sets them before the calls that depend on them.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/services/Culture.h"
#include "engine/services/Random.h"
#include "framework/ExtensionMethods.h"
#include "tests/support/EngineFixture.h"

namespace {

using namespace engine;
using farm::ExtensionMethods;

class ExtensionMethodsTest : public engine::testing::EngineFixture {};

TEST_F(ExtensionMethodsTest, StringToIntegerArrayKeepsThePiecesThatParse) {
    struct Case {
        const char* text;
        std::vector<int32_t> expected;
    };
    // Comma, semicolon and minus all separate pieces, so "-7" yields 7 and no negative number can
    // be written. A piece must parse as a whole and fit an int32: "1.5" and 99999999999 are
    // dropped while their neighbours stay.
    const Case cases[] = {
        {"", {}},          {"a;b", {}}, {" 1 ,, 2 ", {1, 2}},   {"3,1;2", {3, 1, 2}},
        {"4-x-5", {4, 5}}, {"-7", {7}}, {"99999999999,8", {8}}, {"1.5;6", {6}},
    };
    for (const Case& c : cases) EXPECT_EQ(ExtensionMethods::StringToIntegerArray(c.text), c.expected) << c.text;
}

TEST_F(ExtensionMethodsTest, ReorderRebuildsFromNamedIndexes) {
    using L = std::vector<std::string>;
    struct Case {
        const char* order;
        L expected;
    };
    // The indexes need not form a permutation: unnamed items are dropped, a repeated index copies
    // its item and an index outside the list is skipped. "5" therefore empties the list, while an
    // empty order leaves it unchanged.
    const Case cases[] = {{"2,0", {"C", "A"}}, {"5", {}}, {"", {"A", "B", "C"}}, {"1 1;-9", {"B", "B"}}};
    for (const Case& c : cases) {
        L list{"A", "B", "C"};
        ExtensionMethods::Reorder(list, c.order);
        EXPECT_EQ(list, c.expected) << c.order;
    }
    L list{"A", "B"};
    ExtensionMethods::Reorder(list, static_cast<const std::vector<int32_t>*>(nullptr));
    EXPECT_EQ(list, (L{"A", "B"}));
}

TEST_F(ExtensionMethodsTest, RandomItemDrawsOnlyFromTwoItemsOrMore) {
    Random::InitState(7);
    float expectedNext = Random::value();

    // Seeding again with 7 makes a hidden draw visible: had either RandomItem call below taken a
    // number, the value after them would be the second of the sequence, not the first.
    Random::InitState(7);
    EXPECT_EQ(ExtensionMethods::RandomItem(std::vector<std::string>{}), "");
    EXPECT_EQ(ExtensionMethods::RandomItem(std::vector<std::string>{"only"}), "only");
    EXPECT_EQ(Random::value(), expectedNext) << "no number was drawn";

    std::vector<int> items{10, 20, 30};
    for (int i = 0; i < 20; ++i) {
        int v = ExtensionMethods::RandomItem(items);
        EXPECT_TRUE(v == 10 || v == 20 || v == 30);
    }
}

// The values have gaps, so a draw over the numeric range 2 to 9 instead of the declared values
// would soon put a stranger into the set.
enum class Fruit { Apple = 2, Pear = 5, Plum = 9 };
const auto FRUIT = engine::reflect::Enum<Fruit>("TestFruit")
                       .Value("Apple", Fruit::Apple)
                       .Value("Pear", Fruit::Pear)
                       .Value("Plum", Fruit::Plum);

TEST_F(ExtensionMethodsTest, RandomEnumItemDrawsDeclaredValuesOnly) {
    std::set<Fruit> seen;
    for (int i = 0; i < 60; ++i) seen.insert(ExtensionMethods::RandomEnumItem<Fruit>());
    EXPECT_EQ(seen, (std::set<Fruit>{Fruit::Apple, Fruit::Pear, Fruit::Plum}));
}

TEST_F(ExtensionMethodsTest, ShuffleSwapsWithTheGivenGenerator) {
    std::vector<int> items{0, 1, 2, 3, 4, 5};
    SystemRandom a(42), b(42);
    ExtensionMethods::Shuffle(items, a);
    std::vector<int> manual{0, 1, 2, 3, 4, 5};
    // Replays the shuffle with a second generator of the same seed: position i swaps with a draw
    // from i to 5. The last item has nothing left to swap with, so five steps do.
    for (int i = 0; i < 5; ++i) std::swap(manual[i], manual[b.Next(i, 6)]);
    EXPECT_EQ(items, manual);
}

TEST_F(ExtensionMethodsTest, RateLimitersStepTowardTheTarget) {
    // The rate times the elapsed time, 5 × 0.1, allows a step of 0.5. A gap of 10 moves by that
    // much, upward or downward, and a gap of 0.3 closes without overshooting.
    EXPECT_FLOAT_EQ(ExtensionMethods::RemoveJitters(0.0f, 10.0f, 5.0f, 0.1f), 0.5f);
    EXPECT_FLOAT_EQ(ExtensionMethods::RemoveJitters(0.0f, 0.3f, 5.0f, 0.1f), 0.3f);
    EXPECT_FLOAT_EQ(ExtensionMethods::RemoveJitters(10.0f, 0.0f, 5.0f, 0.1f), 9.5f);
    // Angles take the short way round and are not wrapped afterwards: 350 to 10 is +20, so an
    // allowed step of 100 ends at 370 and one of 5 at 355.
    EXPECT_FLOAT_EQ(ExtensionMethods::RemoveJittersAngles(350.0f, 10.0f, 1000.0f, 0.1f), 370.0f);
    EXPECT_FLOAT_EQ(ExtensionMethods::RemoveJittersAngles(350.0f, 10.0f, 50.0f, 0.1f), 355.0f);

    // The limit applies to the length, not to each axis: (3, 4) is 5 long and the step is 1, which
    // gives (0.6, 0.8).
    Vector2 v = ExtensionMethods::RemoveJitters(Vector2(0, 0), Vector2(3, 4), 10.0f, 0.1f);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.8f);
    Vector2 reached = ExtensionMethods::RemoveJitters(Vector2(0, 0), Vector2(0.3f, 0.4f), 10.0f, 0.1f);
    EXPECT_FLOAT_EQ(reached.y, 0.4f);

    Quaternion from = Quaternion::identity(), to = Quaternion::Euler(0, 90, 0);
    Quaternion step = ExtensionMethods::RemoveJitters(from, to, 30.0f, 1.0f);
    EXPECT_NEAR(Quaternion::Angle(from, step), 30.0f, 0.01f);
    EXPECT_NEAR(Quaternion::Angle(step, to), 60.0f, 0.01f);
    EXPECT_EQ(ExtensionMethods::RemoveJitters(from, to, 100.0f, 1.0f), to);
}

TEST_F(ExtensionMethodsTest, PriceTextsKeepTheCurrencyText) {
    CultureInfo::SetCurrent("en-US");
    EXPECT_EQ(ExtensionMethods::ChangePrice(9.99f, "$4.99"), "$9.99");
    EXPECT_EQ(ExtensionMethods::ChangePrice(9.99f, "4.99 EUR"), "9.99 EUR");
    // With no number to replace, the price is put in front of the text.
    EXPECT_EQ(ExtensionMethods::ChangePrice(9.99f, "N/A"), "9.99N/A");
    // Half off means a full price of 2.49 / 0.5 = 4.98, yet $4.99 is expected, so the result is
    // not the bare quotient. A rebate of 100 would divide by zero, and the price stays as it is.
    EXPECT_EQ(ExtensionMethods::ComputeRebatePrice(50, 2.49f, "$2.49"), "$4.99");
    EXPECT_EQ(ExtensionMethods::ComputeRebatePrice(100, 2.49f, "$2.49"), "$2.49") << "no price before a full rebate";
    CultureInfo::SetCurrent("fr-FR");
    EXPECT_EQ(ExtensionMethods::ChangePrice(9.99f, "4,99 €"), "9,99 €");
    CultureInfo::SetCurrent("en-US");
}

TEST_F(ExtensionMethodsTest, TagWalksAreDepthFirstParentBeforeChildren) {
    // B lies nearer the root than A1, so finding A1 first tells a depth-first walk from a
    // breadth-first one.
    GameObject* root = GameObject::Create("Root");
    GameObject* a = GameObject::Create("A", root->transform());
    GameObject* a1 = GameObject::Create("A1", a->transform());
    GameObject* b = GameObject::Create("B", root->transform());
    a1->SetTag("Leader");
    b->SetTag("Leader");
    EXPECT_EQ(ExtensionMethods::GetTransformWithTagRecursively(root->transform(), "Leader"), a1->transform());
    auto all = ExtensionMethods::GetTransformsWithTagRecursively(root->transform(), "Leader");
    EXPECT_EQ(all, (std::vector<Transform*>{a1->transform(), b->transform()}));
    EXPECT_EQ(ExtensionMethods::GetTransformWithTagRecursively(root->transform(), "None"), nullptr);

    ExtensionMethods::SetLayerRecursively(root, 14);
    ExtensionMethods::SetTagRecursively(a, "Crop");
    EXPECT_EQ(a1->layer(), 14);
    EXPECT_EQ(a1->tag(), "Crop");
    EXPECT_EQ(b->tag(), "Leader");
}

TEST_F(ExtensionMethodsTest, MatrixAndVectorConversions) {
    Matrix4x4 m = Matrix4x4::TRS(Vector3(1, 2, 3), Quaternion::Euler(0, 30, 0), Vector3(2, 3, 4));
    Vector3 p = ExtensionMethods::ExtractPosition(m), s = ExtensionMethods::ExtractScale(m);
    EXPECT_FLOAT_EQ(p.z, 3.0f);
    EXPECT_NEAR(s.x, 2.0f, 1e-5f);
    EXPECT_NEAR(s.z, 4.0f, 1e-5f);
    EXPECT_NEAR(Quaternion::Angle(ExtensionMethods::ExtractRotation(m), Quaternion::Euler(0, 30, 0)), 0.0f, 0.05f);
    // The flat pair is (z, x) and y is dropped; the way back puts 0 there, so a round trip loses
    // the height.
    EXPECT_EQ(ExtensionMethods::Vector3ToVector2(Vector3(1, 2, 3)), Vector2(3, 1));
    EXPECT_EQ(ExtensionMethods::Vector2ToVector3(Vector2(3, 1)), Vector3(1, 0, 3));
    EXPECT_FLOAT_EQ(ExtensionMethods::Remap(5, 0, 10, 100, 200), 150.0f);
    auto angle = ExtensionMethods::GetRotationAngle(Vector3(0, 0, 1), Vector3(0, 0, 1.0001f));
    EXPECT_EQ(angle.Angle, 0.0f) << "a dot product past 1 reads as no angle";
}

}  // namespace

#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/DelayEnable.h"

namespace {

TEST_F(ExtensionMethodsTest, AxisSizeSpansTheMeshRenderers) {
    GameObject* root = GameObject::Create("Root");
    // Without a mesh renderer there is nothing to span and the size is minus infinity, which
    // callers have to expect.
    EXPECT_EQ(ExtensionMethods::GetAxisSize(root->transform(), ExtensionMethods::Axis::X),
              -std::numeric_limits<float>::infinity());
    GameObject* a = CreatePrimitive(PrimitiveType::Cube, "A", root->transform());
    GameObject* b = CreatePrimitive(PrimitiveType::Cube, "B", root->transform());
    b->transform()->SetPosition(Vector3(3, 0, 0));
    // Unit cubes centred at 0 and 3 reach from -0.5 to 3.5 on X, hence 4. On Y they cover the same
    // stretch, hence 1.
    EXPECT_NEAR(ExtensionMethods::GetAxisSize(root->transform(), ExtensionMethods::Axis::X), 4.0f, 1e-4f);
    EXPECT_NEAR(ExtensionMethods::GetAxisSize(root->transform(), ExtensionMethods::Axis::Y), 1.0f, 1e-4f);

    auto shared = a->GetComponent<Renderer>()->sharedMaterial();
    // Both cubes share one material before the call, so one copy is due per distinct material, not
    // per renderer, and the cubes must still share afterwards.
    b->GetComponent<Renderer>()->SetSharedMaterial(shared);
    auto copies = ExtensionMethods::InstantiateSharedMaterials(root);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_NE(copies[0], shared);
    EXPECT_EQ(a->GetComponent<Renderer>()->sharedMaterial(), copies[0]);
    EXPECT_EQ(b->GetComponent<Renderer>()->sharedMaterial(), copies[0]);
}

TEST_F(ExtensionMethodsTest, PercentageTextCountsToTheEnd) {
    GameObject* go = GameObject::Create("Label");
    go->ReplaceTransform(std::make_unique<RectTransform>());
    Text* text = go->AddComponent<Text>();
    // Linear easing makes the middle predictable: 0.25 s of 0.5 s reads about 50, with some room
    // for frame steps.
    ExtensionMethods::TweenPercentageText(text, 0, 1, 0.5f).SetEase(Ease::Linear);
    StepSeconds(0.25);
    EXPECT_NEAR(std::stoi(text->text()), 50, 4);
    StepSeconds(0.3);
    EXPECT_EQ(text->text(), "100%");
}

TEST_F(ExtensionMethodsTest, ChildrenAppearFromTransparentWithOneCallbackPerGraphic) {
    GameObject* panel = GameObject::Create("Panel");
    panel->ReplaceTransform(std::make_unique<RectTransform>());
    Image* back = panel->AddComponent<Image>();
    back->SetAlpha(0.5f);
    GameObject* label = GameObject::Create("Label", panel->transform());
    label->ReplaceTransform(std::make_unique<RectTransform>());
    label->AddComponent<Text>();
    int completions = 0;
    // The alpha a graphic has at the call is its end value, and it drops to 0 at once. The panel's
    // own image takes part too, so the callback runs twice, and a caller wanting a single signal
    // has to count.
    ExtensionMethods::DOMakeAllChildrenAppear(panel->transform(), 0.2f, Ease::OutBack, [&] { ++completions; });
    EXPECT_EQ(back->alpha(), 0.0f);
    StepSeconds(0.25);
    EXPECT_NEAR(back->alpha(), 0.5f, 1e-4f);
    EXPECT_NEAR(label->GetComponent<Text>()->alpha(), 1.0f, 1e-4f);
    EXPECT_EQ(completions, 2);
}

TEST_F(ExtensionMethodsTest, PivotChangeKeepsTheRectangleInPlace) {
    GameObject* parent = GameObject::Create("Parent");
    parent->ReplaceTransform(std::make_unique<RectTransform>());
    GameObject* go = GameObject::Create("Box", parent->transform());
    auto* rt = static_cast<RectTransform*>(go->ReplaceTransform(std::make_unique<RectTransform>()));
    rt->SetSizeDelta(Vector2(200, 100));
    // The rectangle is measured from the pivot, so its x and y change when the pivot moves. Adding
    // the local position gives the corner in the parent's space, which stays put only if the
    // position is shifted to compensate.
    auto corner = [&] { return rt->localPosition() + Vector3(rt->rect().x, rt->rect().y, 0); };
    Vector3 before = corner();
    ExtensionMethods::SetPivot(rt, Vector2(0, 1));
    Vector3 after = corner();
    EXPECT_NEAR(after.x, before.x, 1e-3f);
    EXPECT_NEAR(after.y, before.y, 1e-3f);
}

TEST_F(ExtensionMethodsTest, DelayEnableSwitchesOnOnceAfterTheLastEnabling) {
    GameObject* go = GameObject::Create("Delayed");
    GameObject* target = GameObject::Create("Target");
    Component* behaviour = target->AddComponent<Text>();
    // The object stays inactive while the fields are filled in, because enabling it starts the
    // delay.
    go->SetActive(false);
    auto* delay = go->AddComponent<farm::DelayEnable>();
    delay->Behaviour = behaviour;
    delay->MinDelayBeforeEnable = delay->MaxDelayBeforeEnable = 1.0f;
    go->SetActive(true);
    EXPECT_FALSE(behaviour->enabled());
    StepSeconds(0.5);
    // Switching off and on restarts the 1 s delay. After 0.7 s more, 1.2 s have passed since the
    // first enabling but not enough since the second; another 0.4 s makes 1.1 s.
    go->SetActive(false);
    go->SetActive(true);
    StepSeconds(0.7);
    EXPECT_FALSE(behaviour->enabled()) << "the first delay was cancelled";
    StepSeconds(0.4);
    EXPECT_TRUE(behaviour->enabled());
}

}  // namespace
