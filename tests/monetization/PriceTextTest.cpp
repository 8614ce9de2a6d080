// Price texts: a product's price in the player's currency, the crossed-out price before a rebate, the
// hard-currency packs' reference prices, and the countdown texts of the offers. Pure rules, no scene.

#include <gtest/gtest.h>

#include "engine/services/Culture.h"
#include "farm/GameController.h"
#include "monetization/IAPHandler.h"
#include "monetization/Offers.h"
#include "monetization/Shop.h"

namespace farm {
namespace {

using engine::CultureInfo;

// Checks price and countdown texts by calling the rules directly with plain numbers. The current
// culture is shared by the whole process, so the tests that format money set it first. A price is
// written in a culture that matches its currency, and the store's own text takes over when there
// is none. Rebates and reference prices first work out a new amount ending in .99, then follow the
// same path.
struct PriceCase {
    const char* culture;
    float price;
    const char* currency;
    // What the store itself would show. Cases that give "x" prove that this text is not used when
    // a culture is found.
    const char* storeText;
    const char* shown;
};

class LocalizedPriceTest : public ::testing::TestWithParam<PriceCase> {};

// The device's own currency is written its way; another currency the way the first culture using it writes it.
TEST_P(LocalizedPriceTest, APriceIsWrittenInItsCurrencysCulture) {
    const PriceCase& c = GetParam();
    // Asserted because a culture that failed to load would leave the previous one current and make
    // the comparison meaningless.
    ASSERT_TRUE(CultureInfo::SetCurrent(c.culture));
    EXPECT_EQ(IAPHandler::LocalizedPrice(c.price, c.currency, c.storeText), c.shown);
}

// The code's case does not matter, as "usd" shows. Yen has no decimals, and the spaces around
// signs are no-break ones. An empty or unknown code returns the store's text unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cultures, LocalizedPriceTest,
    ::testing::Values(PriceCase{"en-US", 4.99f, "USD", "US$4.99", "$4.99"},
                      PriceCase{"en-US", 4.99f, "usd", "US$4.99", "$4.99"},
                      PriceCase{"fr-FR", 5.49f, "EUR", "5,49 EUR", "5,49\u00a0\u20ac"},
                      PriceCase{"de-DE", 1234.5f, "EUR", "x", "1.234,50\u00a0\u20ac"},
                      PriceCase{"ja-JP", 800, "JPY", "x", "\uffe5800"},
                      PriceCase{"pt-BR", 27.9f, "BRL", "x", "R$\u00a027,90"},
                      PriceCase{"en-GB", 4.99f, "GBP", "x", "\u00a34.99"},
                      PriceCase{"fr-FR", 4.99f, "", "4,99 $", "4,99 $"},
                      PriceCase{"en-US", 4.99f, "XQQ", "the store's own", "the store's own"}));

TEST(PriceText, AnotherCurrencyThanTheDevicesUsesACultureOfThatCurrency) {
    ASSERT_TRUE(CultureInfo::SetCurrent("fr-FR"));
    std::string usd = IAPHandler::LocalizedPrice(4.99f, "USD", "n/a");
    // Getting the store's text back would mean that no culture was found for the dollar.
    EXPECT_NE(usd, "n/a");
    EXPECT_NE(usd.find("4"), std::string::npos);
    EXPECT_NE(usd.find("$"), std::string::npos);
    const auto& map = IAPHandler::ISOCurrenciesToACultureMap();
    ASSERT_TRUE(map.count("USD"));
    // The mapped name must load and its region must really use the dollar, or prices would carry
    // another country's sign.
    std::optional<CultureInfo> usCulture = CultureInfo::Create(map.at("USD"));
    ASSERT_TRUE(usCulture);
    EXPECT_EQ(engine::RegionCurrencyCode(*usCulture), "USD");
    EXPECT_EQ(usd, engine::FormatCurrency(4.99, "USD", *usCulture));
}

TEST(PriceText, TheRebatedPriceIsThePriceBeforeTheRebate) {
    ASSERT_TRUE(CultureInfo::SetCurrent("en-US"));
    struct Case {
        float rebate, price;
        const char* shown;
    };
    // The price is divided by 1 - rebate / 100 and given a .99 ending: 4.99 / 0.5 = 9.98 shows
    // $9.99, and 4.99 / 0.2 = 24.95 shows $24.99. A rebate of 0, below 0, or of 100 and more
    // returns the store's text; the last case passes 5 to tell that text from a formatted price.
    for (Case c : {Case{50, 4.99f, "$9.99"}, Case{80, 4.99f, "$24.99"}, Case{0, 4.99f, "$4.99"},
                   Case{100, 4.99f, "$4.99"}, Case{150, 4.99f, "$4.99"}, Case{-20, 5, "$4.99"}})
        EXPECT_EQ(GameController::ComputeRebatePrice(c.rebate, c.price, "$4.99", "USD"), c.shown) << c.rebate;
    ASSERT_TRUE(CultureInfo::SetCurrent("de-DE"));
    EXPECT_EQ(GameController::ComputeRebatePrice(50, 4.99f, "4,99 €", "EUR"), "9,99\u00a0\u20ac");
}

TEST(PriceText, WithoutACultureForTheCurrencyTheStoresTextFramesTheNewNumber) {
    ASSERT_TRUE(CultureInfo::SetCurrent("en-US"));
    // The digits in the store's text are swapped for the new amount and the words on both sides
    // are kept. A text without digits gets the amount appended.
    EXPECT_EQ(GameController::ChangePrice(9.99f, "QQ 4.99 only", "XQQ"), "QQ 9.99 only");
    EXPECT_EQ(GameController::ChangePrice(9.99f, "4.99 QQ", "XQQ"), "9.99 QQ") << "a text that starts with a digit";
    EXPECT_EQ(GameController::ChangePrice(9.99f, "free", "XQQ"), "free9.99");
}

TEST(PriceText, APacksReferencePriceIsItsPriceAtTheBaseRate) {
    ASSERT_TRUE(CultureInfo::SetCurrent("en-US"));
    GameController gc;
    platform::StoreProduct pack{"com.quorvane.orchavell.hcpack3", platform::ProductKind::Consumable, 4.99f, "$4.99", "USD"};
    // The price is scaled by 1000 / 500: 4.99 * 2 = 9.98, shown as $9.99. Equal amounts leave it
    // at $4.99.
    EXPECT_EQ(gc.GetHCFakePrice(pack, 1000, 500), "$9.99");
    EXPECT_EQ(gc.GetHCFakePrice(pack, 700, 700), "$4.99");
    EXPECT_EQ(TrelliskExtensionMethods::CorrectPriceString(nullptr), "N/A");
    EXPECT_EQ(TrelliskExtensionMethods::CorrectPriceString(&pack), "$4.99");
}

TEST(PriceText, ThePiggyBanksCrossedOutPriceComesFromThePackThatHoldsItsBalance) {
    const std::vector<int> cards{100, 250, 700, 1750, 4500, 10000};
    struct Case {
        int balance, card;
    };
    // Picks the first card that holds at least the balance: 100 still fits card 0, 101 needs card
    // 1. A balance above the largest card stays on the last index, 5.
    for (Case c : {Case{0, 0}, Case{100, 0}, Case{101, 1}, Case{450, 2}, Case{4500, 4}, Case{4501, 5}, Case{99999, 5}})
        EXPECT_EQ(PopUpPiggyBank::CardFor(c.balance, cards), c.card) << c.balance;
    // The share of the card's price, 4.99 * 450 / 700 = 3.21, is raised to the .99 ending. Below,
    // 4.99 * 200 / 100 = 9.98 gives 9.99.
    EXPECT_NEAR(PopUpPiggyBank::OldPriceFor(450, 700, 4.99f), 3.99, 1e-6);
    EXPECT_NEAR(PopUpPiggyBank::OldPriceFor(100, 100, 4.99f), 9.99, 1e-6) << "a balance under 200 counts as 200";
}

TEST(OfferTimes, CountdownsAreWrittenAsTheirViewsWriteThem) {
    EXPECT_EQ(ShopCard::LimitedTimeText(25 * 3600 + 61.7f), "25:01:01") << "truncated, hours unbounded";
    EXPECT_EQ(ShopCard::LimitedTimeText(30), "00:00:30");
    EXPECT_EQ(ShopCard::OwnedTimeText(2.5f * 3600), "02:30:00");
    EXPECT_EQ(ShopCard::OwnedTimeText(0.2f), "00:00:01") << "rounded up";
    EXPECT_EQ(ShopCard::OwnedTimeText(26 * 3600), "02:00:00") << "the days are not shown";
    // Under an hour the text is minutes and seconds, rounded up from 10.2 to 11; from an hour on
    // it is hours and minutes, with the 30 s dropped.
    EXPECT_EQ(BundleTimer::TimeText(25 * 60 + 10.2), "25:11");
    EXPECT_EQ(BundleTimer::TimeText(7 * 3600 + 59 * 60 + 30), "07:59");
    EXPECT_EQ(ShopPanel::LayoutFor(5, 3), 2);
    EXPECT_EQ(ShopPanel::LayoutFor(-1, 3), 0) << "the index is read unsigned: 4294967295 mod 3";
    // No layouts gives -1, since a remainder by zero is undefined.
    EXPECT_EQ(ShopPanel::LayoutFor(0, 0), -1);
}

}  // namespace
}  // namespace farm
