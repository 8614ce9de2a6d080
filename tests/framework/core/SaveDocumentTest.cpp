/*
 * Checks how a save document is turned into JSON text, read back and kept on disk. Records are
 * described to the type registry by static constants, JSONUtils walks those descriptions in both
 * directions, and the tests compare the resulting JSON, the log and the files in the fixture's
 * data directory. Damage is handled at two levels: a text that is not a JSON object is refused as
 * a whole, while a bad value inside a good document falls back to a default and is counted and
 * logged. Tests that look at install times or buckets set the clock first, because the document
 * reads it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <map>
#include <sys/resource.h>
#include <unistd.h>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/services/BackgroundWriter.h"
#include "engine/reflect/Builder.h"
#include "engine/services/Application.h"
#include "engine/services/Files.h"
#include "engine/time/Clock.h"
#include "framework/GenericGameSave.h"
#include "framework/HugeNumber.h"
#include "framework/JSONUtils.h"
#include "tests/support/EngineFixture.h"

using namespace farm;
using engine::DateTime;
using engine::DateTimeKind;
using engine::LogLevel;
using engine::TimeSpan;

namespace {

// A game record with a few kinds of members, as a game's own record would have.
struct TestRecord : GameSpecificSave {
    int Coins = 5;
    HugeNumber Money = 7;
    std::vector<std::string> Names{"a"};
};
// Runs during static initialisation, so the type is registered before a test needs it. The quoted
// field names are the JSON keys; changing one changes the saved format.
const auto TEST_RECORD = engine::reflect::Class<TestRecord>("TestRecord")
                             .Base<GameSpecificSave>()
                             .Field("Coins", &TestRecord::Coins)
                             .Field("Money", &TestRecord::Money)
                             .Field("Names", &TestRecord::Names);

using Save = GenericGameSave<TestRecord>;

class SaveDocumentTest : public engine::testing::EngineFixture {};

}  // namespace

TEST_F(SaveDocumentTest, NewDocumentText) {
    // Set before the document is constructed, because InstallTime takes the current time at that
    // moment.
    SetClock(DateTime(2026, 6, 1, 9, 30, 0, DateTimeKind::Utc));
    Save save;
    nlohmann::json j = nlohmann::json::parse(JSONUtils::ToJson(save));
    const nlohmann::json expected = nlohmann::json::parse(R"({
        "LastReviewTime":"0001-01-01T00:00:00","LastPushAskTime":"0001-01-01T00:00:00",
        "InstallTime":"2026-06-01T09:30:00Z","InstalledInternetTime":"0001-01-01T00:00:00",
        "LastReviewedVersion":null,"ShowAds":true,"ABTestPanel":"NotSet","joinedABTestPanel":"NotSet",
        "SoundActive":true,"MusicActive":true,"RVState":0,"RVStatesTriggeres":[0],"IVnoRV":0,"Buckets":[],
        "RewardedAdSeen":0,"dolEstLTV":0.0,
        "GameSave":{"Coins":5,"Money":{"mantis":7.0,"exponent":0},"Names":["a"]}})");
    // Parsed values are compared, so key order and spacing do not matter here; the text itself is
    // checked separately below.
    EXPECT_EQ(j, expected) << j.dump();
    std::string text = JSONUtils::ToJson(save);
    EXPECT_EQ(text.find('\n'), std::string::npos);                 // compact
    EXPECT_NE(text.find("\"dolEstLTV\":0.0"), std::string::npos);  // doubles keep their ".0"
    // The last letter follows RVState, with A for 0; the middle one is Z while IVnoRV is 0; the
    // first is X while no rewarded video has been counted in the buckets.
    EXPECT_EQ(save.RVStateCode(), "XZA");
}

TEST_F(SaveDocumentTest, ReadingKeepsDefaultsIgnoresUnknownKeysAndReplacesLists) {
    SetClock(DateTime(2026, 6, 1, 9, 0, 0, DateTimeKind::Utc));
    // The bucket spells its key "starttime" while the writer uses "StartTime", so the check on
    // StartTime below also shows that keys match regardless of case.
    auto save = JSONUtils::FromJson<Save>(R"({
        "ABTestPanel":"B","LastReviewTime":"2026-05-01T10:00:00.5Z","LastPushAskTime":"2026-05-01T10:00:00+02:00",
        "RVStatesTriggeres":[1,2],"FutureKey":{"x":[1,2,3]},"Buckets":[{"starttime":"2026-05-31T12:00:00",
        "IVPlacement":{"Rain":2},"RVPlacement":{},"IVNoRV":2,"Later":1}],
        "GameSave":{"Coins":9,"Names":["b","c"],"NewThing":true}})");
    ASSERT_TRUE(save);
    EXPECT_EQ(save->ABTestPanel, "B");
    EXPECT_EQ(save->joinedABTestPanel, "NotSet");
    EXPECT_EQ(save->InstallTime, DateTime(2026, 6, 1, 9, 0, 0, DateTimeKind::Utc));  // absent: the moment of reading
    EXPECT_EQ(save->LastReviewTime.Kind(), DateTimeKind::Utc);
    EXPECT_EQ(save->LastReviewTime, DateTime(2026, 5, 1, 10, 0, 0, 500, DateTimeKind::Utc));
    // A text with an offset becomes a local time, so the check converts it first: 10:00 at +02:00
    // is 08:00 universal. A trailing Z gives the Utc kind, and no suffix gives an unspecified one.
    EXPECT_EQ(save->LastPushAskTime.Kind(), DateTimeKind::Local);
    EXPECT_EQ(save->LastPushAskTime.ToUniversalTime(), DateTime(2026, 5, 1, 8, 0, 0, DateTimeKind::Utc));
    EXPECT_EQ(save->InstalledInternetTime, DateTime::MinValue());
    // The default list already holds 0; reading replaces it, so the result is 1, 2 and not 0, 1,
    // 2.
    EXPECT_EQ(save->RVStatesTriggeres, (std::vector<int>{1, 2}));
    ASSERT_EQ(save->Buckets.size(), 1u);
    EXPECT_EQ(save->Buckets[0].StartTime, DateTime(2026, 5, 31, 12, 0, 0));
    EXPECT_EQ(save->Buckets[0].IVCount(), 2);
    EXPECT_EQ(save->GameSave.Coins, 9);
    // Money is missing from the text's game record, so it keeps its default 7 although its
    // neighbours are replaced.
    EXPECT_EQ(save->GameSave.Money, HugeNumber(7));
    EXPECT_EQ(save->GameSave.Names, (std::vector<std::string>{"b", "c"}));

    // What is read writes back the same way.
    auto again = JSONUtils::FromJson<Save>(JSONUtils::ToJson(*save));
    ASSERT_TRUE(again);
    // Texts are compared here because the first reading already dropped the unknown keys; from
    // then on the text must stay stable.
    EXPECT_EQ(JSONUtils::ToJson(*again), JSONUtils::ToJson(*save));
}

TEST_F(SaveDocumentTest, TextsThatAreNotJsonObjectsAreRefusedWhole) {
    // The last text has a valid pair before its trailing comma; even that pair is not salvaged.
    for (const char* bad : {"{", "", "[1,2]", "42", "null", "\"save\"", R"({"ABTestPanel":"B",})"}) {
        log().Clear();
        EXPECT_FALSE(JSONUtils::FromJson<Save>(bad)) << bad;
        EXPECT_TRUE(log().Contains(LogLevel::Warning, "Failed parsing json : ")) << bad;
    }
}

TEST_F(SaveDocumentTest, OutOfRangeStatesAreClampedOnRead) {
    auto save = JSONUtils::FromJson<Save>(R"({"RVState":7,"IVnoRV":-3})");
    ASSERT_TRUE(save);
    EXPECT_EQ(save->RVState, 3);
    EXPECT_EQ(save->IVnoRV, 0);
    // Assigned directly, so the clamp applied on reading plays no part; any count above the limit
    // would have to be handled by RVStateCode itself.
    save->IVnoRV = 9;
    EXPECT_EQ(save->RVStateCode(), "XSD");
    // RVStateCode limits the state on its own: -1 is treated as 0 and gives A, just as 3 gave D
    // above.
    save->RVState = -1;  // set by code, not read: still a letter
    EXPECT_EQ(save->RVStateCode(), "XSA");
}

TEST_F(SaveDocumentTest, HalfDayBuckets) {
    Save save;
    // Five ads on five successive half-days keep the last four.
    DateTime start(2026, 6, 1, 1, 0, 0, DateTimeKind::Utc);
    // The clock moves 12 hours per turn from 01:00 on 1 June, so the ads land in the half-days
    // starting 1 June 00:00 and 12:00, 2 June 00:00 and 12:00, and 3 June 00:00.
    for (int i = 0; i < 5; ++i) {
        SetClock(start.AddHours(12 * i));
        save.AddIVPlacementToCurrentBucket("P" + std::to_string(i));
    }
    ASSERT_EQ(save.Buckets.size(), 4u);
    // The bucket of 1 June 00:00 was dropped as the oldest. Start times are rounded down to 00:00
    // or 12:00 and carry no time zone kind, although the clock is universal.
    EXPECT_EQ(save.Buckets[0].StartTime, DateTime(2026, 6, 1, 12, 0, 0));
    EXPECT_EQ(save.Buckets[0].StartTime.Kind(), DateTimeKind::Unspecified);
    EXPECT_EQ(save.Buckets[3].StartTime, DateTime(2026, 6, 3, 0, 0, 0));
    // The document's counter still includes the ad whose bucket was dropped, while a bucket's own
    // counter covers just its half-day: 5 against 1.
    EXPECT_EQ(save.IVnoRV, 5);
    EXPECT_EQ(save.Buckets[3].IVNoRV, 1);

    // Same half-day: one bucket; a rewarded video zeroes both counters.
    SetClock(DateTime(2026, 6, 3, 11, 59, 0, DateTimeKind::Utc));
    // 11:59 is the last minute of the half-day that began at 00:00, so this is the second P4 in
    // the same bucket.
    save.AddIVPlacementToCurrentBucket("P4");
    save.AddRVPlacementToCurrentBucket("Chest");
    EXPECT_EQ(save.Buckets.size(), 4u);
    EXPECT_EQ(save.Buckets[3].IVPlacement.at("P4"), 2);
    // Only the run of ads without a rewarded video is reset; the placement count of 2 above stays.
    EXPECT_EQ(save.Buckets[3].IVNoRV, 0);
    EXPECT_EQ(save.IVnoRV, 0);
    EXPECT_EQ(save.RVCountForXBuckets(4), 1);
    // The first letter is now O because the buckets hold a rewarded video, while IVnoRV is back at
    // 0 and the state is still 0.
    EXPECT_EQ(save.RVStateCode(), "OZA");

    // 12:00 on the universal clock starts a new bucket; a clock that went back keeps the last one.
    SetClock(DateTime(2026, 6, 3, 12, 0, 0, DateTimeKind::Utc));
    save.AddRVPlacementToCurrentBucket("Chest");
    EXPECT_EQ(save.Buckets.back().StartTime, DateTime(2026, 6, 3, 12, 0, 0));
    SetClock(DateTime(2026, 6, 1, 0, 0, 0, DateTimeKind::Utc));
    // The clock is now before the last bucket's start. Opening a bucket for 1 June would break the
    // ascending order, so the video is added to the bucket of 3 June 12:00, which then holds 2.
    save.AddRVPlacementToCurrentBucket("Chest");
    EXPECT_EQ(save.Buckets.back().RVCount(), 2);
    // One video from the bucket of 3 June 00:00 plus two from 12:00.
    EXPECT_EQ(save.RVCountForXBuckets(4), 3);
    // A document without buckets counts as zero, even when four are asked for.
    EXPECT_EQ(Save().RVCountForXBuckets(4), 0);
}

TEST_F(SaveDocumentTest, FilesUnderTheDataDirectory) {
    Save save;
    save.ABTestPanel = "A";
    ASSERT_TRUE(JSONUtils::SaveJson(save, "save.json", true));
    // Lets the background writer finish before the directory is inspected, so a missing backup is
    // not just one that has yet to be written.
    engine::BackgroundWriter::Flush();
    EXPECT_FALSE(std::filesystem::exists(dataDir() / "save.json.bak"));  // nothing to keep yet
    save.ABTestPanel = "B";
    ASSERT_TRUE(JSONUtils::SaveJson(save, "save.json", true));
    // There is no Flush before this load: reading straight after a save must already give the new
    // content.
    EXPECT_EQ(JSONUtils::LoadJson<Save>("save.json")->ABTestPanel, "B");
    EXPECT_TRUE(log().Contains("JSON> Loading save.json"));
    auto backup = engine::ReadFile(dataDir() / "save.json.bak");
    ASSERT_TRUE(backup);
    // The backup holds the document as it was before the last save, so it lags one version behind:
    // A against B.
    EXPECT_EQ(JSONUtils::FromJson<Save>(*backup)->ABTestPanel, "A");

    EXPECT_FALSE(JSONUtils::LoadJson<Save>("none.json"));
    EXPECT_TRUE(log().Contains("JSON> File not found none.json"));

    // A parent step, an absolute path, a subdirectory and an empty name are refused for saving and
    // loading alike, which keeps documents directly inside the data directory.
    for (const char* name : {"../save.json", "/tmp/save.json", "sub/save.json", ""}) {
        log().Clear();
        EXPECT_FALSE(JSONUtils::SaveJson(save, name)) << name;
        EXPECT_FALSE(JSONUtils::LoadJson<Save>(name)) << name;
        EXPECT_TRUE(log().Contains(LogLevel::Error, "must be a plain file name")) << name;
    }

    std::ofstream(dataDir() / "broken.json") << "{\"ABTestPanel\":";
    // Damage throws, whereas a missing file gave an empty result above, so a caller can tell a
    // lost save from a first start.
    EXPECT_THROW(JSONUtils::LoadJson<Save>("broken.json"), JsonError);
}

// Makes writes in the data directory fail for its lifetime: a read-only folder, or (for root, who
// writes anywhere) a file-size limit that stops every write, as a full disk would.
class FailingWrites {
public:
    // Takes one of two routes by effective user, and the destructor repeats the same test to undo
    // the right one. Read and execute rights keep existing files readable while new ones cannot be
    // created.
    explicit FailingWrites(const std::filesystem::path& dir) : _dir(dir) {
        if (::geteuid() != 0) {
            std::filesystem::permissions(dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
            return;
        }
        ::getrlimit(RLIMIT_FSIZE, &_limit);
        // A write past the size limit raises SIGXFSZ, whose default action ends the process.
        // Ignoring it makes the write call fail with an error instead, which is what the test
        // needs.
        _oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tiny = _limit;
        // Only the soft limit is lowered; the hard limit stays, so the old value can be put back.
        // The limit holds for the whole process, so the object should live no longer than the
        // write under test.
        tiny.rlim_cur = 8;
        ::setrlimit(RLIMIT_FSIZE, &tiny);
    }
    ~FailingWrites() {
        if (::geteuid() != 0) {
            std::filesystem::permissions(_dir, std::filesystem::perms::owner_all);
            return;
        }
        ::setrlimit(RLIMIT_FSIZE, &_limit);
        // Restored after the limit, so no write can raise the signal under the default handler
        // while the small limit is still in force.
        std::signal(SIGXFSZ, _oldHandler);
    }

private:
    std::filesystem::path _dir;
    // The limit found at construction, to be restored later; it is filled and used only on the
    // root route.
    rlimit _limit{};
    void (*_oldHandler)(int) = nullptr;
};

TEST_F(SaveDocumentTest, FailedWriteIsReportedAndKeepsTheOldFile) {
    Save save;
    ASSERT_TRUE(JSONUtils::SaveJson(save, "save.json"));
    std::string before = *engine::ReadFile(dataDir() / "save.json");
    save.ABTestPanel = "B";
    {
        // The inner scope ends right after the failed save, so normal writing is back before the
        // checks below.
        FailingWrites failing(dataDir());
        EXPECT_FALSE(JSONUtils::SaveJson(save, "save.json", true));
    }
    EXPECT_TRUE(log().Contains(LogLevel::Error, "JSON> Could not write"));
    // Compares the whole text with the copy taken earlier: a failed save must leave neither a
    // shortened nor an emptied file.
    EXPECT_EQ(*engine::ReadFile(dataDir() / "save.json"), before);
}

namespace {
// A game record known to the type registry, as the farm's records are.
struct RegisteredRecord : GameSpecificSave {
    int HCBalance = 3;
    // Above 999 on purpose: it is written with mantis 1.5 and exponent 1, so the exponent counts
    // powers of a thousand, not of ten.
    HugeNumber Money = 1500;
    std::vector<int> Levels{1};
};
const auto REGISTERED_RECORD = engine::reflect::Class<RegisteredRecord>("RegisteredRecord")
                                   .Field("HCBalance", &RegisteredRecord::HCBalance)
                                   .Field("Money", &RegisteredRecord::Money)
                                   .Field("Levels", &RegisteredRecord::Levels);
}  // namespace

// Covers a record registered without naming its base, unlike TestRecord; its own fields must still
// be written and read.
TEST_F(SaveDocumentTest, RegisteredGameRecordsGoThroughTheRegistry) {
    using Doc = GenericGameSave<RegisteredRecord>;
    Doc save;
    save.GameSave.HCBalance = 12;
    nlohmann::json j = nlohmann::json::parse(JSONUtils::ToJson(save));
    EXPECT_EQ(j["GameSave"],
              nlohmann::json::parse(R"({"HCBalance":12,"Money":{"mantis":1.5,"exponent":1},"Levels":[1]})"));
    EXPECT_EQ(j["ABTestPanel"], "NotSet");

    auto read = JSONUtils::FromJson<Doc>(R"({"GameSave":{"HCBalance":7,"Levels":[4,5],"Later":true}})");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GameSave.HCBalance, 7);
    EXPECT_EQ(read->GameSave.Money, HugeNumber(1500));  // absent: the default
    EXPECT_EQ(read->GameSave.Levels, (std::vector<int>{4, 5}));
}

namespace {
// A game record with the shapes a farm's record has: nested records, lists of records, string-keyed maps,
// big numbers and date-times.
struct Plot {
    // The defaults 1 and 10 differ from zero, so a plot restored to its defaults can be told from
    // one that was merely zeroed.
    int Level = 1;
    HugeNumber Price = 10;
    DateTime Planted;
};
struct FarmLike : GameSpecificSave {
    int Coins = 5;
    HugeNumber Money = 7;
    std::vector<std::string> Names{"a"};
    Plot Home;
    std::vector<Plot> Plots;
    // The transparent comparator lets the map be searched by string views or literals without
    // building a std::string.
    std::map<std::string, Plot, std::less<>> ByName;
};
// Constants in one source file are initialised in order, so Plot is already registered when
// FarmLike's description, which contains it, is built.
const auto PLOT = engine::reflect::Class<Plot>("Test.Plot")
                      .Field("Level", &Plot::Level)
                      .Field("Price", &Plot::Price)
                      .Field("Planted", &Plot::Planted);
const auto FARM_LIKE = engine::reflect::Class<FarmLike>("Test.FarmLike")
                           .Base<GameSpecificSave>()
                           .Field("Coins", &FarmLike::Coins)
                           .Field("Money", &FarmLike::Money)
                           .Field("Names", &FarmLike::Names)
                           .Field("Home", &FarmLike::Home)
                           .Field("Plots", &FarmLike::Plots)
                           .Field("ByName", &FarmLike::ByName);

// Every key away from its default.
constexpr const char* GOOD_FARM_SAVE = R"({
    "LastReviewTime":"2026-05-01T10:00:00Z","LastPushAskTime":"0001-01-01T00:00:00",
    "InstallTime":"2026-04-01T08:00:00Z","InstalledInternetTime":"2026-04-01T08:00:05Z",
    "LastReviewedVersion":"1.2","ShowAds":false,"ABTestPanel":"B","joinedABTestPanel":"B",
    "SoundActive":false,"MusicActive":false,"RVState":2,"RVStatesTriggeres":[0,1,2],"IVnoRV":3,
    "Buckets":[{"IVPlacement":{"Rain":2},"RVPlacement":{"Chest":1},"StartTime":"2026-05-31T12:00:00","IVNoRV":2}],
    "RewardedAdSeen":4,"dolEstLTV":1.5,
    "GameSave":{"Coins":90,"Money":{"mantis":2.5,"exponent":3},"Names":["b","c"],
        "Home":{"Level":3,"Price":{"mantis":4.0,"exponent":1},"Planted":"2026-05-30T07:00:00Z"},
        "Plots":[{"Level":2,"Price":{"mantis":5.0,"exponent":0},"Planted":"2026-05-29T07:00:00Z"},
                 {"Level":4,"Price":{"mantis":6.0,"exponent":2},"Planted":"2026-05-28T07:00:00Z"}],
        "ByName":{"west":{"Level":5,"Price":{"mantis":8.0,"exponent":0},"Planted":"2026-05-27T07:00:00Z"}}}})";
}  // namespace

TEST_F(SaveDocumentTest, ABadValueLosesThatValueOnly) {
    using Doc = GenericGameSave<FarmLike>;
    // The InstallTime case falls back to the moment of reading, so the clock must be fixed for its
    // expected 09:00.
    SetClock(DateTime(2026, 6, 1, 9, 0, 0, DateTimeKind::Utc));
    const nlohmann::json good = nlohmann::json::parse(GOOD_FARM_SAVE);
    {
        // The good text reads and writes back unchanged.
        auto save = JSONUtils::FromJson<Doc>(GOOD_FARM_SAVE);
        ASSERT_TRUE(save);
        // The baseline for the loop below: if the undamaged text did not survive a round trip, a
        // difference there could not be blamed on the bad value. ASSERT stops the test in that
        // case.
        ASSERT_EQ(nlohmann::json::parse(JSONUtils::ToJson(*save)), good);
    }
    const nlohmann::json defaultPlot =
        nlohmann::json::parse(R"({"Level":1,"Price":{"mantis":10.0,"exponent":0},"Planted":"0001-01-01T00:00:00"})");
    // One damaged place and its expected result. The pointer is a JSON pointer used three times:
    // to place the bad value, to find its path in the warning, and to place the expected value.
    struct Case {
        const char* pointer;  // where the bad value goes
        nlohmann::json bad;
        nlohmann::json kept;  // what that place holds once read
    };
    // A wrong list or record as a whole returns to its field's default, but a wrong element takes
    // its own type's default and keeps its position: "x" at index 1 turns 0, 1, 2 into 0, 0, 2.
    // Values are not converted: "3" does not become 3, nor 1.5 become 1. For big numbers, a
    // non-finite mantis drops the whole number, while exponent -1 resets only the exponent. In the
    // braces, pairs that start with a string build a JSON object; other lists build an array.
    const Case cases[] = {
        // Framework keys.
        {"/ShowAds", 1, true},
        {"/RVState", "3", 0},
        {"/ABTestPanel", 5, "NotSet"},
        {"/LastReviewedVersion", false, nullptr},
        {"/LastReviewTime", "yesterday", "0001-01-01T00:00:00"},
        {"/InstallTime", nlohmann::json::object(), "2026-06-01T09:00:00Z"},
        {"/RVStatesTriggeres", {{"a", 1}}, {0}},
        {"/RVStatesTriggeres/1", "x", 0},  // an element keeps its place
        {"/IVnoRV", 1e300, 0},
        {"/RewardedAdSeen", 1.5, 0},
        {"/dolEstLTV", "lots", 0.0},
        {"/Buckets", {{"a", 1}}, nlohmann::json::array()},
        {"/Buckets/0",
         5,
         {{"IVPlacement", nlohmann::json::object()},
          {"RVPlacement", nlohmann::json::object()},
          {"StartTime", "0001-01-01T00:00:00"},
          {"IVNoRV", 0}}},
        {"/Buckets/0/IVPlacement/Rain", "two", 0},
        {"/Buckets/0/StartTime", 12, "0001-01-01T00:00:00"},
        // The game record.
        {"/GameSave/Coins", "90", 5},
        {"/GameSave/Coins", true, 5},
        {"/GameSave/Money", "2.5#3", {{"mantis", 7.0}, {"exponent", 0}}},
        {"/GameSave/Money", {{"mantis", "NaN"}, {"exponent", 0}}, {{"mantis", 7.0}, {"exponent", 0}}},
        {"/GameSave/Money", {{"mantis", "Infinity"}}, {{"mantis", 7.0}, {"exponent", 0}}},
        {"/GameSave/Names", {{"b", 1}}, {"a"}},
        {"/GameSave/Names/0", 3, ""},
        {"/GameSave/Home", {1, 2}, defaultPlot},
        {"/GameSave/Home/Planted", 12, "0001-01-01T00:00:00"},
        {"/GameSave/Home/Price/exponent", -1, 0},
        {"/GameSave/Plots", "none", nlohmann::json::array()},
        {"/GameSave/Plots/0", "plot", defaultPlot},
        {"/GameSave/Plots/1/Level", true, 1},
        {"/GameSave/ByName", {1, 2}, nlohmann::json::object()},
        {"/GameSave/ByName/west", 3, defaultPlot},
        {"/GameSave/ByName/west/Price", {{"mantis", "-Infinity"}}, {{"mantis", 10.0}, {"exponent", 0}}},
        {"/GameSave",
         "none",
         {{"Coins", 5},
          {"Money", {{"mantis", 7.0}, {"exponent", 0}}},
          {"Names", {"a"}},
          {"Home", defaultPlot},
          {"Plots", nlohmann::json::array()},
          {"ByName", nlohmann::json::object()}}},
        // The game never writes null for a record, a list or a map.
        {"/GameSave",
         nullptr,
         {{"Coins", 5},
          {"Money", {{"mantis", 7.0}, {"exponent", 0}}},
          {"Names", {"a"}},
          {"Home", defaultPlot},
          {"Plots", nlohmann::json::array()},
          {"ByName", nlohmann::json::object()}}},
        {"/RVStatesTriggeres", nullptr, {0}},
        {"/Buckets", nullptr, nlohmann::json::array()},
        {"/GameSave/Names", nullptr, {"a"}},
        {"/GameSave/Home", nullptr, defaultPlot},
        {"/GameSave/Plots", nullptr, nlohmann::json::array()},
        {"/GameSave/ByName", nullptr, nlohmann::json::object()},
    };
    for (const Case& c : cases) {
        // Names the pointer and the bad value in failure messages, since every case runs through
        // the same lines.
        SCOPED_TRACE(std::string(c.pointer) + " = " + c.bad.dump());
        nlohmann::json damaged = good;
        // Each case starts from a fresh copy of the good document, so exactly one value is bad and
        // the count must be 1.
        damaged[nlohmann::json::json_pointer(c.pointer)] = c.bad;
        log().Clear();
        size_t badValues = 0;
        auto save = JSONUtils::FromJson<Doc>(damaged.dump(), &badValues);
        ASSERT_TRUE(save);
        EXPECT_EQ(badValues, 1u);
        EXPECT_TRUE(log().Contains(LogLevel::Warning, std::string("the value at ") + c.pointer + " is skipped"));
        nlohmann::json expected = good;
        expected[nlohmann::json::json_pointer(c.pointer)] = c.kept;
        // Comparing the whole document, not just the damaged place, is what proves that the
        // neighbouring values were kept.
        EXPECT_EQ(nlohmann::json::parse(JSONUtils::ToJson(*save)), expected);
    }
}

TEST_F(SaveDocumentTest, NotANumberAndInfinitiesRoundTripInEveryKey) {
    using Doc = GenericGameSave<FarmLike>;
    Doc save;
    save.dolEstLTV = std::nan("");
    std::string text = JSONUtils::ToJson(save);
    // JSON has no literal for these numbers, so they are written as strings. A plain double
    // accepts them on reading, while a big number's mantis refuses them in the table above.
    EXPECT_NE(text.find("\"dolEstLTV\":\"NaN\""), std::string::npos);
    // NaN is unequal even to itself, so it needs isnan; the infinities below can be compared
    // directly.
    EXPECT_TRUE(std::isnan(JSONUtils::FromJson<Doc>(text)->dolEstLTV));
    for (double v : {HUGE_VAL, -HUGE_VAL}) {
        save.dolEstLTV = v;
        EXPECT_EQ(JSONUtils::FromJson<Doc>(JSONUtils::ToJson(save))->dolEstLTV, v);
    }
    // Several bad values: each is named, the rest is read.
    log().Clear();
    size_t badValues = 0;
    auto read = JSONUtils::FromJson<Doc>(R"({"ShowAds":0,"ABTestPanel":"C","GameSave":{"Coins":"x","Names":["z"]}})",
                                         &badValues);
    ASSERT_TRUE(read);
    // ShowAds is a number instead of a boolean and Coins a string instead of a number; the valid
    // ABTestPanel and Names lie between and after them and are still read.
    EXPECT_EQ(badValues, 2u);
    EXPECT_EQ(read->ABTestPanel, "C");
    EXPECT_EQ(read->GameSave.Names, std::vector<std::string>{"z"});
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "/ShowAds"));
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "/GameSave/Coins"));
}

TEST_F(SaveDocumentTest, UnregisteredTypesAndOversizedTextsAreRefused) {
    // Deliberately has no registry description, so the writer cannot know its fields.
    struct Unregistered : GameSpecificSave {
        int Coins = 0;
    };
    GenericGameSave<Unregistered> document;
    EXPECT_THROW(JSONUtils::ToJson(document), JsonError);
    // ToJson throws for the same document, but SaveJson turns the failure into a false result and
    // a logged error.
    EXPECT_FALSE(JSONUtils::SaveJson(document, "save.json"));
    EXPECT_TRUE(log().Contains(LogLevel::Error, "is not registered"));

    Save big;
    // The names alone hold exactly the maximum number of bytes; the quotes and comma around each,
    // 11 bytes for every 8 letters, push the text well past it.
    big.GameSave.Names.assign(JSONUtils::MAX_DOCUMENT_BYTES / 8, "abcdefgh");
    EXPECT_THROW(JSONUtils::ToJson(big), JsonError);
    EXPECT_FALSE(JSONUtils::SaveJson(big, "save.json"));
    // Waits for pending writes, so that a file created by either refused save would be seen by the
    // next check.
    engine::BackgroundWriter::Flush();
    EXPECT_FALSE(std::filesystem::exists(dataDir() / "save.json"));

    // One byte over the limit. Braces around spaces would be a valid empty object, so size is the
    // only reason left to refuse it.
    std::string text(JSONUtils::MAX_DOCUMENT_BYTES + 1, ' ');
    text.front() = '{';
    text.back() = '}';
    EXPECT_FALSE(JSONUtils::FromJson<Save>(text));
    std::ofstream(dataDir() / "save.json") << text;
    // A try block is used instead of EXPECT_THROW because the message is checked too; ADD_FAILURE
    // covers the case where nothing is thrown.
    try {
        JSONUtils::LoadJson<Save>("save.json");
        ADD_FAILURE() << "an oversized file was read";
    } catch (const JsonError& e) {
        EXPECT_NE(std::string(e.what()).find("larger than the 16777216 bytes"), std::string::npos) << e.what();
    }
}

// Saves are read by the flat reader; what it leaves to the parsed document (a text that is not JSON, a
// number below a double's smallest, nesting beyond the limit) reads as through the document.
TEST_F(SaveDocumentTest, TextReadingMatchesTheParsedDocument) {
    using Doc = GenericGameSave<FarmLike>;
    // Both readers create documents whose InstallTime defaults to the current time; a fixed clock
    // keeps the two results comparable.
    SetClock(DateTime(2026, 6, 1, 9, 0, 0, DateTimeKind::Utc));
    // 300 nested arrays, placed under an unknown key below, with a normal key after them that must
    // still be read.
    const std::string deep = std::string(300, '[') + std::string(300, ']');
    // Three values in different parts of the document are spoiled: a list element's field, a
    // framework key and a number inside a map entry. They account for the count of 3 at the end.
    nlohmann::json damaged = nlohmann::json::parse(GOOD_FARM_SAVE);
    damaged["GameSave"]["Plots"][1]["Level"] = "high";
    damaged["RVState"] = "3";
    damaged["GameSave"]["ByName"]["west"]["Price"]["mantis"] = "NaN";
    const std::string texts[] = {
        GOOD_FARM_SAVE,
        damaged.dump(),
        R"({"Unknown":)" + deep + R"(,"ShowAds":false})",
        R"({"dolEstLTV":1e-400,"RewardedAdSeen":2})",
        R"({"ShowAds":false,})",
        "[1]",
        "",
    };
    // Everything a caller can observe from one reading. When the reading throws, bad stays 0 and
    // error holds the message.
    struct Outcome {
        std::string record, error;
        size_t bad = 0;
        std::vector<std::string> warnings;
    };
    // Both routes fill a fresh document and pass the same source name, "text", so their messages
    // can be compared word for word. The argument type selects the overload: a string view goes to
    // the flat reader, the result of ParseText to the reader of parsed documents.
    auto read = [&](const std::string& text, bool flat) {
        Outcome out;
        log().Clear();
        Doc doc;
        try {
            out.bad = flat ? JSONUtils::ReadRecord(std::string_view(text), Doc::DocumentType(), &doc, "text")
                           : JSONUtils::ReadRecord(JSONUtils::ParseText(text), Doc::DocumentType(), &doc, "text");
        } catch (const JsonError& e) {
            out.error = e.what();
        }
        // Outside the try block, so the state of the document is compared after a failed reading
        // as well.
        out.record = JSONUtils::ToJson(doc);
        for (const auto& entry : log().Entries())
            if (entry.level == LogLevel::Warning) out.warnings.push_back(entry.text);
        return out;
    };
    for (const std::string& text : texts) {
        // Reads through the parsed document first and treats that result as the reference for the
        // flat reader.
        Outcome expected = read(text, false), got = read(text, true);
        EXPECT_EQ(got.record, expected.record) << text;
        EXPECT_EQ(got.error, expected.error) << text;
        EXPECT_EQ(got.bad, expected.bad) << text;
        EXPECT_EQ(got.warnings, expected.warnings) << text;
    }
    EXPECT_EQ(read(damaged.dump(), true).bad, 3u);
    // The comparison above would also pass if both routes failed with the same empty message, so
    // the error is checked here for the parser's own wording.
    EXPECT_NE(read(R"({"ShowAds":false,})", true).error.find("parse_error"), std::string::npos);
}
