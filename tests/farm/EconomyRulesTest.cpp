// The farm's economy rules as pure functions: prices, skin prices and their rounding, batch sizes, pack
// gems, section percentages and the camera's field of view.

#include <gtest/gtest.h>

#include "farm/GameController.h"

using namespace farm;

TEST(EconomyRules, CropPriceRule) {
    struct Case {
        int dropValue;
        float extra;
        int level;
        double gains;
        HugeNumber expected;
    } cases[] = {
        {10, 2, 0, 1, HugeNumber(10)},        // level 0: the bare drop value
        {10, 2, 3, 1, HugeNumber(16)},        // four unlocked parcels
        {10, 2.5f, 3, 1, HugeNumber(18)},     // 17.5 rounds to the even neighbour
        {10, 2.5f, 1, 1, HugeNumber(12)},     // 12.5 likewise
        {3, 1, 2, 1.5, HugeNumber(8)},        // 7.5 with the remote multiplier
        {40, 10, 999, 1, HugeNumber(10000)},  // high levels: above a thousand, one decimal of thousands
        {0, 0, 5, 1, HugeNumber(0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameController::CropPriceRule(c.dropValue, c.extra, c.level, c.gains), c.expected)
            << c.dropValue << " + " << c.extra << " x " << c.level << " x " << c.gains;
}

TEST(EconomyRules, SkinPricesRoundToMultiplesOfFiveWithTiesToEven) {
    // The rule rounds source / 5 and multiplies back, so a tie is a half multiple of five: 12.5 /
    // 5 = 2.5 goes to 2 and gives 10, 17.5 / 5 = 3.5 goes to 4 and gives 20. Negative prices
    // mirror the positive ones.
    struct Case {
        float source;
        int expected;
    } cases[] = {{12.5f, 10}, {17.5f, 20}, {13, 15},      {12, 10},      {2.5f, 0},
                 {7.5f, 10},  {0, 0},      {-12.5f, -10}, {-17.5f, -20}, {-13, -15}};
    for (const Case& c : cases) EXPECT_EQ(GameController::Round(c.source, 5), c.expected) << c.source;

    GameController gc;
    gc.SkinStartPrice = 100;
    gc.SkinPriceMultiplier = 50;
    gc.SkinMaxPrice = 400;
    std::vector<int> prices;
    // The price climbs by the multiplier per skin and stops at SkinMaxPrice: n = 6 reaches 100 + 6
    // x 50 = 400 exactly, and n = 7 would be 450 but stays at 400.
    for (int n = 0; n < 8; ++n) prices.push_back(gc.GetSkinPrice(n));
    EXPECT_EQ(prices, (std::vector<int>{100, 150, 200, 250, 300, 350, 400, 400}));
    gc.SkinPriceMultiplier = 12.5f;
    EXPECT_EQ(gc.GetSkinPrice(1), 110);  // 112.5
    EXPECT_EQ(gc.GetSkinPrice(3), 140);  // 137.5
}

TEST(EconomyRules, SellBatches) {
    // The rows fit a fifth of the load plus one (100 / 5 + 1 = 21) up to a ceiling of 100 x speed,
    // then a fifteenth of the load once that is larger (1600 / 15 = 106). An empty load sells
    // nothing, despite the plus one.
    struct Case {
        int carried;
        float speed;
        int batch;
    } cases[] = {{1, 1, 1},      {10, 1, 3},     {100, 1, 21},   {250, 1, 51},   {500, 1, 100},  {1001, 1, 100},
                 {1500, 1, 100}, {1600, 1, 106}, {2000, 1, 133}, {3000, 1, 200}, {5000, 6, 600}, {0, 1, 0}};
    for (const Case& c : cases) EXPECT_EQ(GameController::SellBatchSize(c.carried, c.speed), c.batch) << c.carried;
}

TEST(EconomyRules, PacksSplitIntoGems) {
    // The gem value steps up at 700 and at 4500, and the neighbours 699 and 4499 pin both edges.
    // The division drops the remainder: 699 / 25 = 27.
    struct Case {
        int amount;
        int gemValue;
        int gems;
    } cases[] = {{100, 25, 4},    {250, 25, 10},     {700, 50, 14}, {1750, 50, 35},
                 {4500, 100, 45}, {10000, 100, 100}, {699, 25, 27}, {4499, 50, 89}};
    for (const Case& c : cases) {
        EXPECT_EQ(GameController::HCPackGemValue(c.amount), c.gemValue) << c.amount;
        EXPECT_EQ(c.amount / GameController::HCPackGemValue(c.amount), c.gems) << c.amount;
    }
}

TEST(EconomyRules, SectionPercentagesReadFromTheirText) {
    using V = std::vector<int>;
    EXPECT_EQ(GameController::stringToInArray("100;100;100;100;100;100;100"), V(7, 100));
    // Semicolons, commas and spaces all separate, and a run of them counts as one, so no empty
    // entry appears.
    EXPECT_EQ(GameController::stringToInArray("50,50 50;;50, 50 ;50;50"), V(7, 50));
    EXPECT_EQ(GameController::stringToInArray("100;-20"), (V{100, -20}));
    // Empty text, or one entry that is not a whole number, rejects the whole list instead of
    // returning the part that was read.
    EXPECT_EQ(GameController::stringToInArray(""), std::nullopt);
    EXPECT_EQ(GameController::stringToInArray("100;1.5"), std::nullopt);
    EXPECT_EQ(GameController::stringToInArray("100;abc"), std::nullopt);

    V seventh(7, 100);
    seventh[6] = 200;
    // An entry is a percentage, so 200 gives a factor of 2.
    EXPECT_FLOAT_EQ(GameController::SectionFactor(seventh, 6), 2.0f);
    EXPECT_FLOAT_EQ(GameController::SectionFactor(seventh, 0), 1.0f);
    EXPECT_FLOAT_EQ(GameController::SectionFactor(V(6, 50), 0), 1.0f);  // only seven entries count
    EXPECT_FLOAT_EQ(GameController::SectionFactor(V(7, 50), 3), 0.5f);
}

TEST(EconomyRules, FieldOfViewFollowsTheScreenShape) {
    EXPECT_FLOAT_EQ(GameController::FieldOfViewFor(1080, 1920), 60);
    // A screen taller than 16:9 widens the view in proportion: 60 x 2340 / 1920 = 73.125. The
    // squarer 1536 x 2048 below keeps 60 instead of shrinking to 45.
    EXPECT_NEAR(GameController::FieldOfViewFor(1080, 2340), 73.125f, 1e-3);
    EXPECT_FLOAT_EQ(GameController::FieldOfViewFor(1536, 2048), 60);
}

TEST(EconomyRules, EconomySettingsPriceCurve) {
    EconomySettings e{10, 2, 5, 3};
    EXPECT_EQ(e.GetPrice(0, 2), HugeNumber(20));  // basePrice + baseOffset x section
    // The first argument doubles the base price at each step, 10 x 2 x 2 = 40. The section offset
    // is added after the doubling, so the capped case is 10 x 2^3 + 5 = 85 and not 15 x 2^3 = 120.
    EXPECT_EQ(e.GetPrice(2, 0), HugeNumber(40));
    EXPECT_EQ(e.GetPrice(9, 1), HugeNumber(85));  // capped at nbUpgrades
}
