// The store stand-in: its catalogue priced in the store's currency, purchases answered by scripted
// outcomes, the one report per bought product, and the receipts file (unfinished reports again, restores,
// a damaged file kept aside).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/services/Application.h"
#include "engine/services/Culture.h"
#include "engine/services/Files.h"
#include "platform/Store.h"
#include "tests/support/EngineFixture.h"

namespace farm::platform {
namespace {

using engine::DateTime;
using engine::TimeSpan;

// The order of the currencies matters, as the first is the fallback. The seven days of "vip" set
// the dates used in the subscription tests below.
const char* CATALOGUE = R"({"currencies": ["USD", "EUR"], "products": [
  {"id": "gems", "kind": "consumable", "prices": {"USD": 4.99, "EUR": 5.49}},
  {"id": "rain", "kind": "nonconsumable", "prices": {"USD": 2.99, "EUR": 3.29}},
  {"id": "vip", "kind": "subscription", "days": 7, "prices": {"USD": 9.99, "EUR": 10.99}},
  {"id": "broken", "kind": "gadget", "prices": {"USD": 1}}]})";

// Runs each test against the one process-wide store, which is why it is reset at both ends.
// Reports from the store and answers from the buttons are gathered in separate lists, so a test
// can tell a purchase that was reported from one that a button merely heard about.
class StoreTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Price strings are formatted by culture, and "$4.99" is expected below. The fixed clock
        // gives subscriptions a known start.
        ASSERT_TRUE(engine::CultureInfo::SetCurrent("en-US"));
        SetClock(DateTime(2026, 6, 1, 12, 0, 0, engine::DateTimeKind::Utc));
        store().Reset();
        ASSERT_TRUE(store().LoadCatalogue(CATALOGUE, "USD"));
        store().Fetch();
        store().OnPurchaseReported = [this](const PurchaseReport& r) { reports.push_back(r); };
    }
    void TearDown() override {
        store().Reset();
        EngineFixture::TearDown();
    }
    static Store& store() { return Store::Instance(); }
    // The callbacks write into the fixture's lists, so buttons made by the same test share them.
    // The caller holds the returned pointer and may drop it while a purchase is still waiting.
    std::shared_ptr<ProductButton> Button(const std::string& id) {
        auto b = std::make_shared<ProductButton>();
        b->SetProductId(id);
        b->PurchaseSucceeded.push_back([this](const StoreProduct& p) { succeeded.push_back(p.id); });
        b->PurchaseFailed.push_back([this](const std::string& e, const StoreProduct*) { failed.push_back(e); });
        return b;
    }
    std::filesystem::path receipts() const { return dataDir() / Store::RECEIPTS_FILE; }
    // A new run of the game: the store forgets what it holds in memory and reads its receipts again.
    void NewRun() {
        // Only memory is cleared. The receipts file stays in the data folder and is what carries
        // purchases from one run to the next.
        store().Reset();
        ASSERT_TRUE(store().LoadCatalogue(CATALOGUE, "USD"));
        store().Fetch();
        store().OnPurchaseReported = [this](const PurchaseReport& r) { reports.push_back(r); };
        // Emptied before the restore, so afterwards the list holds only what the new run reported.
        // The hook has to be in place by then too.
        reports.clear();
        store().RestorePurchases();
    }

    std::vector<PurchaseReport> reports;
    std::vector<std::string> succeeded, failed;
};

TEST_F(StoreTest, TheCatalogueIsPricedInTheStoresCurrencyAndSkipsBadEntries) {
    const StoreProduct* gems = store().GetProduct("gems");
    ASSERT_TRUE(gems);
    EXPECT_FLOAT_EQ(gems->price, 4.99f);
    EXPECT_EQ(gems->isoCurrencyCode, "USD");
    EXPECT_EQ(gems->priceString, "$4.99");
    EXPECT_EQ(store().GetProduct("vip")->subscriptionDays, 7);
    EXPECT_FALSE(store().GetProduct("broken")) << "an unknown kind is skipped";

    // Loading drops the products already fetched, so lookups find nothing until the next Fetch.
    ASSERT_TRUE(store().LoadCatalogue(CATALOGUE, "EUR"));
    EXPECT_FALSE(store().GetProduct("gems")) << "a new catalogue is fetched again";
    store().Fetch();
    EXPECT_EQ(store().GetProduct("gems")->isoCurrencyCode, "EUR");
    ASSERT_TRUE(store().LoadCatalogue(CATALOGUE, "JPY"));
    EXPECT_EQ(store().Currency(), "USD") << "a currency the catalogue lacks falls back to its first";
    EXPECT_FALSE(store().LoadCatalogue("{not json", "USD"));
}

TEST_F(StoreTest, NothingIsFetchedWhileOfflineAndTheFetchWaitsItsDelay) {
    // Undoes the fetch made in SetUp, which would otherwise already have filled the products.
    store().Reset();
    ASSERT_TRUE(store().LoadCatalogue(CATALOGUE, "USD"));
    engine::Application::SetInternetReachability(engine::Application::NetworkReachability::NotReachable);
    store().Fetch();
    EXPECT_FALSE(store().GetProduct("gems"));
    engine::Application::SetInternetReachability(engine::Application::NetworkReachability::ReachableViaLocalAreaNetwork);
    store().FetchDelaySeconds = 0.5;
    // Tick takes the current time, not a step. The wait starts at this first online tick, so 10.6
    // is 0.6 seconds later and past the 0.5 delay.
    store().Tick(10);
    EXPECT_FALSE(store().IsFetched());
    store().Tick(10.6);
    EXPECT_TRUE(store().IsFetched());
}

TEST_F(StoreTest, ScriptedOutcomesReportOnlyWhatIsBought) {
    // One scripted outcome with the number of reports, successes and failures it must lead to.
    struct Case {
        PurchaseOutcome outcome;
        int reports, succeeded, failed;
    };
    for (Case c : {Case{PurchaseOutcome::Bought, 1, 1, 0}, Case{PurchaseOutcome::Cancelled, 0, 0, 1},
                   Case{PurchaseOutcome::Failed, 0, 0, 1}}) {
        reports.clear(), succeeded.clear(), failed.clear();
        store().ScriptedOutcomes = {c.outcome};
        auto button = Button("gems");
        button->StartPurchase();
        EXPECT_EQ(static_cast<int>(reports.size()), c.reports);
        EXPECT_EQ(static_cast<int>(succeeded.size()), c.succeeded);
        EXPECT_EQ(static_cast<int>(failed.size()), c.failed);
        // Holds after a cancelled or failed purchase as well, so the store can take the next one.
        EXPECT_FALSE(store().IsPurchasing());
    }
    // The report comes before the button's own success.
    std::vector<std::string> order;
    store().OnPurchaseReported = [&](const PurchaseReport&) { order.push_back("report"); };
    // The loop has used up its script, and with no outcome left the store simply sells.
    auto button = Button("gems");
    // Put in front of the fixture's own callback, so it is the first of the button's callbacks to
    // run.
    button->PurchaseSucceeded.insert(button->PurchaseSucceeded.begin(), [&](const StoreProduct&) { order.push_back("button"); });
    button->StartPurchase();
    EXPECT_EQ(order, (std::vector<std::string>{"report", "button"}));
}

TEST_F(StoreTest, APendingPurchaseIsBoughtOnceItsTimeHasPassed) {
    store().ScriptedOutcomes = {PurchaseOutcome::PendingThenBought};
    store().PendingSeconds = 2;
    // Gives the store its time before the purchase: bought at 100 with 2 seconds pending, it is
    // still open at 101.5 and done at 102.1.
    store().Tick(100);
    auto button = Button("gems");
    button->StartPurchase();
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(store().PendingCount(), 1);
    store().Tick(101.5);
    EXPECT_TRUE(reports.empty());
    store().Tick(102.1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(succeeded.size(), 1u);
    EXPECT_EQ(store().PendingCount(), 0);
    // The button may be gone by then: the report still comes.
    store().ScriptedOutcomes = {PurchaseOutcome::PendingThenBought};
    // The test's only pointer to this button goes at the end of the statement. The purchase starts
    // at 102.1 and is due at 104.1, so the tick at 105 completes it.
    Button("gems")->StartPurchase();
    store().Tick(105);
    EXPECT_EQ(reports.size(), 2u);
}

TEST_F(StoreTest, UnknownProductsAndOwnedOnesFailWithoutAReport) {
    Button("nothing")->StartPurchase();
    Button("rain")->StartPurchase();
    // The first "rain" was never finished, yet the second is refused: ownership starts with the
    // purchase, not with FinishTransaction.
    Button("rain")->StartPurchase();
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(failed, (std::vector<std::string>{"the store does not have this product", "already owned"}));
    Button("vip")->StartPurchase();
    // Eight days pass the seven of "vip". Its two purchases and the one of "rain" make three
    // reports.
    AdvanceClock(TimeSpan::FromDays(8));
    Button("vip")->StartPurchase();
    EXPECT_EQ(reports.size(), 3u) << "a run-out subscription may be bought again";
}

TEST_F(StoreTest, AReportNotFinishedIsReportedAgainAtTheNextRunAndAFinishedOneIsNot) {
    Button("gems")->StartPurchase();
    Button("gems")->StartPurchase();
    ASSERT_EQ(reports.size(), 2u);
    // Two purchases of one product need separate ids, or finishing the first would also settle the
    // second.
    EXPECT_NE(reports[0].transactionId, reports[1].transactionId);
    store().FinishTransaction(reports[0].transactionId);
    std::string unfinished = reports[1].transactionId;
    NewRun();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].transactionId, unfinished);
    // A repeated report is still the original purchase waiting to be finished, so it is not marked
    // as restored.
    EXPECT_FALSE(reports[0].restored);
    store().FinishTransaction(unfinished);
    NewRun();
    EXPECT_TRUE(reports.empty()) << "consumables are never restored";
}

TEST_F(StoreTest, NonConsumablesAndRunningSubscriptionsAreRestored) {
    for (const char* id : {"rain", "vip"}) {
        reports.clear();
        Button(id)->StartPurchase();
        // Finished here so that what the next run reports is a restore and not an unfinished
        // purchase coming back.
        store().FinishTransaction(reports.at(0).transactionId);
    }
    NewRun();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_TRUE(reports[0].restored && reports[1].restored);
    // Half a day beyond the seven of "vip", which therefore drops out, while "rain" has no end.
    AdvanceClock(TimeSpan::FromDays(7.5));
    NewRun();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].productId, "rain");
}

TEST_F(StoreTest, ADamagedReceiptsFileIsKeptAsideAndANewOneStarted) {
    { std::ofstream(receipts()) << "{\"receipts\": [tru"; }
    // The file is cut off in the middle of a value, so it cannot be parsed when the new run reads
    // it.
    NewRun();
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(std::filesystem::exists(dataDir() / "receipts.json.corrupt"));
    Button("rain")->StartPurchase();
    ASSERT_EQ(reports.size(), 1u);
    store().FinishTransaction(reports[0].transactionId);
    NewRun();
    EXPECT_EQ(reports.size(), 1u) << "the new file holds the new purchase";
    // Read last, to show that the later purchase and its receipts left the set-aside copy
    // unchanged.
    std::ifstream kept(dataDir() / "receipts.json.corrupt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "{\"receipts\": [tru");
}

TEST_F(StoreTest, AReceiptsFileInPlaceOfALinkIsNeitherReadNorReplaced) {
    std::filesystem::path target = dataDir() / "elsewhere.json";
    { std::ofstream(target) << "{\"receipts\": []}"; }
    // The link must exist before the new run, so that the store meets it both when reading and
    // when saving the purchase.
    std::filesystem::create_symlink(target, receipts());
    NewRun();
    Button("gems")->StartPurchase();
    EXPECT_EQ(reports.size(), 1u) << "the purchase still goes through";
    // Two checks for two ways of writing: replacing the path would remove the link, and writing
    // through it would change the target.
    EXPECT_TRUE(std::filesystem::is_symlink(receipts()));
    std::ifstream kept(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "{\"receipts\": []}");
}

}  // namespace
}  // namespace farm::platform
