/*
 * Checks how reflected records become JSON text and come back. Static registrations describe a few
 * small types, then the tests go through writing (member order, number texts, appending to a
 * buffer), reading (defaults, key matching, dates, enums) and the two ways of meeting bad values.
 * By default the first bad value throws a JsonError with its place and the target stays as it was;
 * while a ScopedSkipBadValues is alive, bad values are noted and the rest is read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/reflect/Json.h"
#include "engine/time/DateTime.h"

using namespace engine;
using namespace engine::reflect;
using engine::json::JsonError;

namespace {

enum class Mood : int32_t { Calm = 0, Happy = 1, Grumpy = 2 };

// A half-day of counters: built through its one-argument constructor.
struct Tally {
    // An ordered map, so its entries have one order whatever order they were added in.
    std::map<std::string, int32_t> Seen;
    DateTime StartTime;
    int32_t Count = 0;
    explicit Tally(DateTime startTime) : StartTime(startTime) {}
    // Worked out from Seen and independent of Count, so a test can tell whether the map itself was
    // read.
    int32_t Total() const {
        int32_t t = 0;
        for (auto& [k, v] : Seen) t += v;
        return t;
    }
};

struct Level {
    int32_t Number = 1;
    float Speed = 1.5f;
    Mood mood = Mood::Calm;
};

struct RecordBase {
    DateTime LastSeen;
    // A fixed UTC date keeps the expected text the same on each run and shows the trailing Z,
    // which LastSeen, of no stated kind, is written without.
    DateTime Installed = DateTime(2024, 3, 5, 14, 7, 9, DateTimeKind::Utc);
    std::optional<std::string> Version;
    bool Ads = true;
    std::string Panel = "NotSet";
    // Starts with one element, so a list that was replaced can be told from one that was appended
    // to.
    std::vector<int32_t> States{0};
    std::vector<Tally> Tallies;
    double Ltv = 0;
    // Registered as private, which does not keep it out of the text: it is both written and read.
    int32_t Secret = 7;
};

// Adds members to a registered base; the base's come first in the written text.
struct Record : RecordBase {
    Level Game;
    uint64_t Big = 0;
    int8_t Small = 0;
    std::vector<bool> Flags;
};

// As the constants are not used by name, their initialisers are the point: they register the types
// before any test runs.
const auto MOOD =
    Enum<Mood>("JsonTest.Mood").Value("Calm", Mood::Calm).Value("Happy", Mood::Happy).Value("Grumpy", Mood::Grumpy);
// The constructor argument is known by its parameter name, so a bad date is reported at startTime
// even when the text spells the key StartTime. NotSerialized applies to the member before it,
// Total.
const auto TALLY = Class<Tally>("JsonTest.Tally")
                       .Constructor<DateTime>()
                       .Params({"startTime"})
                       .Field("Seen", &Tally::Seen)
                       .Field("StartTime", &Tally::StartTime)
                       .Field("Count", &Tally::Count)
                       .Property("Total", &Tally::Total)
                       .NotSerialized();
const auto LEVEL = Class<Level>("JsonTest.Level")
                       .Field("Number", &Level::Number)
                       .Field("Speed", &Level::Speed)
                       .Field("mood", &Level::mood);
const auto RECORD_BASE = Class<RecordBase>("JsonTest.RecordBase")
                             .Field("LastSeen", &RecordBase::LastSeen)
                             .Field("Installed", &RecordBase::Installed)
                             .Field("Version", &RecordBase::Version)
                             .Field("Ads", &RecordBase::Ads)
                             .Field("Panel", &RecordBase::Panel)
                             .Field("States", &RecordBase::States)
                             .Field("Tallies", &RecordBase::Tallies)
                             .Field("Ltv", &RecordBase::Ltv)
                             .Field("Secret", &RecordBase::Secret)
                             .Private();
const auto RECORD = Class<Record>("JsonTest.Record")
                        .Base<RecordBase>()
                        .Field("Game", &Record::Game)
                        .Field("Big", &Record::Big)
                        .Field("Small", &Record::Small)
                        .Field("Flags", &Record::Flags);

}  // namespace

TEST(Json, NewRecordTextHoldsEveryMemberInOrder) {
    // An untouched record, so the text shows the defaults: an empty optional is written as null,
    // an enum as its number, and a whole double keeps its ".0".
    Record r;
    EXPECT_EQ(
        json::ToJson(r),
        R"({"LastSeen":"0001-01-01T00:00:00","Installed":"2024-03-05T14:07:09Z","Version":null,"Ads":true,)"
        R"("Panel":"NotSet","States":[0],"Tallies":[],"Ltv":0.0,"Secret":7,"Game":{"Number":1,"Speed":1.5,"mood":0},)"
        R"("Big":0,"Small":0,"Flags":[]})");
}

TEST(Json, NumberTexts) {
    struct Case {
        double v;
        const char* text;
    };
    // JSON has no NaN or infinities, so they are written as strings. The others use few digits yet
    // still read back to the same double, down to the smallest one, 5e-324.
    const Case cases[] = {
        {0.0, "0.0"},
        {1.0, "1.0"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {1e20, "1E+20"},
        {123456789.0, "123456789.0"},
        {5e-324, "5E-324"},
        {std::numeric_limits<double>::quiet_NaN(), "\"NaN\""},
        {HUGE_VAL, "\"Infinity\""},
        {-HUGE_VAL, "\"-Infinity\""},
    };
    for (const Case& c : cases) {
        Record r;
        r.Ltv = c.v;
        std::string text = json::ToJson(r);
        // The key before and the comma after pin down the whole number: without the comma, 1.0
        // would also be found in 1.05. This works because Secret follows Ltv.
        EXPECT_NE(text.find(std::string("\"Ltv\":") + c.text + ","), std::string::npos) << text;
        Record back = json::FromJson<Record>(text);
        // NaN is not equal to itself, so EXPECT_EQ would fail even on a correct round trip.
        if (std::isnan(c.v)) {
            EXPECT_TRUE(std::isnan(back.Ltv));
        } else
            EXPECT_EQ(back.Ltv, c.v) << c.text;  // exact round trip
    }
    Record r;
    // Has to be written as a float: widened to double first, it would read 0.10000000149011612.
    r.Game.Speed = 0.1f;
    // The largest uint64_t. A double has 53 bits of precision, so passing through one would change
    // it.
    r.Big = 18446744073709551615ull;
    std::string text = json::ToJson(r);
    EXPECT_NE(text.find("\"Speed\":0.1,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Big\":18446744073709551615"), std::string::npos) << text;
    EXPECT_EQ(json::FromJson<Record>(text).Game.Speed, 0.1f);
    EXPECT_EQ(json::FromJson<Record>(text).Big, 18446744073709551615ull);
    r.Flags = {true, false, true};
    EXPECT_EQ(json::FromJson<Record>(json::ToJson(r)).Flags, r.Flags);
}

// Numbers in records read as the game's number texts do, with ".0" on whole numbers: over every layout
// (plain, leading zeros, exponents on either side of where the layout changes) and random bit patterns.
TEST(Json, NumberTextsMatchTheGameTextsOfNumbers) {
    // The names are handled first, since they hold neither "." nor "E" and would otherwise gain
    // ".0". Then "100" becomes "100.0", while "1E+20" stays as it is.
    auto expected = [](std::string text) {
        if (text == "NaN" || text == "Infinity" || text == "-Infinity") return '"' + text + '"';
        if (text.find_first_of(".E") == std::string::npos) text += ".0";
        return text;
    };
    std::vector<double> doubles = {-0.0, 1e14, 99999999999999.9, 1e15, 123456789012345.0, 1234567890123456.0,
                                   1e-4, 1.5e-4, 1e-5, 9.99999e-5, 1e100, -1e-100, 5e-324, 1.7976931348623157e308,
                                   100.0, 12345.678, -7.0};
    // A fixed seed gives the same numbers on each run, so a failure can be repeated. It must not
    // be 0, which the shifts and xors below would leave at 0 for good.
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 20000; ++i) {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        double d;
        // Takes the 64 bits as a double, which reaches all sizes of exponent as well as NaNs.
        // Copying the bytes is the defined way to do this; a pointer cast is not.
        std::memcpy(&d, &seed, sizeof d);
        doubles.push_back(d);
        // Short decimals, which random bits hardly ever give: 123456 over 10 to the power 3 is
        // 123.456. The exponent runs from 0 to 22.
        doubles.push_back(static_cast<double>(seed % 1000000) / std::pow(10.0, static_cast<double>(seed % 23)));
    }
    for (double d : doubles) {
        std::string text;
        json::AppendDouble(text, d);
        // ASSERT stops at the first difference; with over 40,000 numbers, one wrong layout could
        // otherwise print thousands of failures.
        ASSERT_EQ(text, expected(NumberText(d))) << d;
        float f = static_cast<float>(d);
        // AppendFloat adds to what is there, so the double's text has to go first.
        text.clear();
        json::AppendFloat(text, f);
        ASSERT_EQ(text, expected(NumberText(f))) << f;
    }
}

TEST(Json, ReadingKeepsDefaultsIgnoresUnknownKeysAndRestoresClocks) {
    // Holds an unknown key with nested content, a key in another letter case, and several members
    // left out, all in one text.
    Record r = json::FromJson<Record>(
        R"({"Panel":"B","Future":{"x":[1,2]},"game":{"Number":4},"LastSeen":"2024-01-02T03:04:05.5Z",)"
        R"("Version":"1.2","Tallies":[{"startTime":"2024-01-02T12:00:00","Seen":{"menu":2,"shop":1},"Count":3}],)"
        R"("Secret":9})");
    EXPECT_EQ(r.Panel, "B");
    EXPECT_TRUE(r.Ads);  // absent: default
    EXPECT_EQ(r.Installed, RecordBase().Installed);
    EXPECT_EQ(r.States, std::vector<int32_t>{0});
    EXPECT_EQ(r.Game.Number, 4);  // key matched without regard to case
    EXPECT_EQ(r.Game.Speed, 1.5f);
    EXPECT_EQ(r.LastSeen.Kind(), DateTimeKind::Utc);
    // The ".5" is a fraction of a second, so 500 milliseconds.
    EXPECT_EQ(r.LastSeen.Millisecond(), 500);
    EXPECT_EQ(r.Version, std::optional<std::string>("1.2"));
    EXPECT_EQ(r.Secret, 9);  // non-public but written: read too
    ASSERT_EQ(r.Tallies.size(), 1u);
    EXPECT_EQ(r.Tallies[0].StartTime, DateTime(2024, 1, 2, 12, 0, 0));
    // No suffix in the text means no stated kind, while the Z above gave Utc.
    EXPECT_EQ(r.Tallies[0].StartTime.Kind(), DateTimeKind::Unspecified);
    // The sum of the entries read into Seen, 2 + 1.
    EXPECT_EQ(r.Tallies[0].Total(), 3);
    EXPECT_EQ(r.Tallies[0].Count, 3);

    // Each clock comes back as written; the minimum date stays the minimum date.
    Record clocks;
    // The written form of local time depends on the machine's time zone, so the test compares kind
    // and value after the round trip rather than the text.
    clocks.LastSeen = DateTime(2024, 6, 1, 8, 30, 0, DateTimeKind::Local);
    Record back = json::FromJson<Record>(json::ToJson(clocks));
    EXPECT_EQ(back.LastSeen.Kind(), DateTimeKind::Local);
    EXPECT_EQ(back.LastSeen, clocks.LastSeen);
    EXPECT_EQ(json::FromJson<Record>(R"({"Installed":"0001-01-01T00:00:00"})").Installed, DateTime::MinValue());

    // Enums are written as numbers and read from numbers or names; null clears an optional.
    Record e = json::FromJson<Record>(R"({"Game":{"mood":"Grumpy"},"Version":null})");
    EXPECT_EQ(e.Game.mood, Mood::Grumpy);
    EXPECT_FALSE(e.Version.has_value());
    // Read by name above, but written back as the number of Grumpy.
    EXPECT_NE(json::ToJson(e).find("\"mood\":2"), std::string::npos);
}

TEST(Json, WrittenTalliesLeaveOutNotSerializedMembers) {
    Tally t(DateTime(2024, 1, 2, 0, 0, 0));
    t.Seen["menu"] = 2;
    EXPECT_EQ(json::ToJson(t), R"({"Seen":{"menu":2},"StartTime":"2024-01-02T00:00:00","Count":0})");
    // Makes the object from its type alone, going through the constructor with an argument, as
    // Tally has no default one.
    Value v = json::Read(json::ToJson(t), TypeOf<Tally>());
    EXPECT_EQ(v.To<Tally*>()->Seen.at("menu"), 2);
}

TEST(Json, BadTextsNameThePlaceAndChangeNothing) {
    struct Case {
        const char* text;
        const char* pointer;
    };
    // The pointer is the path to the bad value, with list positions counted from 0. A text that is
    // not JSON has no place in a record, so its pointer is empty.
    const Case cases[] = {
        {"{", ""},
        {R"({"Ads":3})", "/Ads"},
        {R"({"Game":{"Number":2.5}})", "/Game/Number"},
        {R"({"Small":300})", "/Small"},
        {R"({"Big":-1})", "/Big"},
        {R"({"States":[1,"x"]})", "/States/1"},
        {R"({"Tallies":[{"StartTime":"yesterday"}]})", "/Tallies/0/startTime"},
        {R"({"Tallies":[{"startTime":"2024-01-02T00:00:00","Seen":{"a":true}}]})", "/Tallies/0/Seen/a"},
        {R"({"Game":{"mood":"Sleepy"}})", "/Game/mood"},
        {R"({"Panel":["x"]})", "/Panel"},
    };
    for (const Case& c : cases) {
        Record r;
        // Values other than the defaults, so a record that was reset shows up as well as one that
        // was half read.
        r.Panel = "Mine";
        r.States = {5};
        try {
            json::FromJsonInto(c.text, r);
            // Reached only when nothing was thrown; without it, an accepted bad text would pass
            // unnoticed.
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const JsonError& e) {
            EXPECT_EQ(e.pointer(), c.pointer) << c.text << ": " << e.what();
        }
        EXPECT_EQ(r.Panel, "Mine") << c.text;
        // For the text [1,"x"], the good 1 comes before the failure and still must not show in the
        // record.
        EXPECT_EQ(r.States, std::vector<int32_t>{5}) << c.text;
    }
}

TEST(Json, SkippingBadValuesKeepsEachPlaceAndNamesIt) {
    struct Case {
        const char* text;
        const char* pointer;
    };
    // Panel follows the bad value in each text, so finding "Read" in it proves that reading went
    // on afterwards.
    const Case cases[] = {
        {R"({"Ads":3,"Panel":"Read"})", "/Ads"},
        {R"({"Game":{"Number":2.5,"Speed":4},"Panel":"Read"})", "/Game/Number"},
        {R"({"Small":300,"Panel":"Read"})", "/Small"},
        {R"({"States":[1,"x"],"Panel":"Read"})", "/States/1"},
        {R"({"Tallies":[{"StartTime":"yesterday"}],"Panel":"Read"})", "/Tallies/0/startTime"},
        {R"({"Flags":[true,3],"Panel":"Read"})", "/Flags/1"},
        {R"({"Game":{"mood":"Sleepy"},"Panel":"Read"})", "/Game/mood"},
        {R"({"Version":["x"],"Panel":"Read"})", "/Version"},
    };
    for (const Case& c : cases) {
        Record r;
        // For the text with a bad Version this shows that the old value stays; the other texts do
        // not mention it.
        r.Version = "mine";
        // Made anew for each case, so the list holds just this text's bad value.
        json::ScopedSkipBadValues skipping;
        json::FromJsonInto(c.text, r);
        ASSERT_EQ(skipping.skipped().size(), 1u) << c.text;
        EXPECT_EQ(skipping.skipped()[0].pointer(), c.pointer) << c.text;
        EXPECT_EQ(r.Panel, "Read") << c.text;  // the rest is read
        EXPECT_EQ(r.Version, "mine") << c.text;
    }
    // Elements keep their places; a record that cannot be made is left out.
    Record r;
    json::ScopedSkipBadValues skipping;
    json::FromJsonInto(
        R"({"States":[1,"x",3],"Flags":[true,"x"],"Tallies":[5,{"startTime":"2024-01-02T00:00:00"}],"Game":{"Speed":4}})",
        r);
    // The bad middle element becomes 0, so the 3 keeps its position.
    EXPECT_EQ(r.States, (std::vector<int32_t>{1, 0, 3}));
    EXPECT_EQ(r.Flags, std::vector<bool>{true});
    // The 5 is no record and cannot become a Tally, so only the second element remains.
    ASSERT_EQ(r.Tallies.size(), 1u);
    EXPECT_EQ(r.Game.Speed, 4.0f);
    // One each from States, Flags and Tallies; Speed was fine.
    EXPECT_EQ(skipping.skipped().size(), 3u);
    // The top of the text still has to be the record.
    EXPECT_THROW(json::FromJsonInto("[1]", r), JsonError);
    EXPECT_THROW(json::FromJsonInto("{", r), JsonError);
}

TEST(Json, DynamicValuesAndStrings) {
    auto list = std::make_shared<ValueList>();
    list->Items() = {Value(1), Value("a\"b\n\x01"), Value(), Value(2.0), Value::From(Mood::Happy)};
    EXPECT_EQ(json::Write(Value(list)), R"([1,"a\"b\n\u0001",null,2.0,1])");
    EXPECT_EQ(json::Write(Value("héllo")), "\"héllo\"");
}

namespace {

// A link in a chain, with a getter written as a member; a chain looped on itself nests without end.
struct Link {
    int32_t Id = 0;
    // Shared ownership lets a link point back to itself, which the failure test needs.
    std::shared_ptr<Link> Next;
    // Not stored: it is computed while writing, so the text shows that getters run on each link of
    // the chain.
    int32_t Twice() const { return Id * 2; }
};
const auto LINK = Class<Link>("JsonTest.Link")
                      .Field("Id", &Link::Id)
                      .Property("Twice", &Link::Twice)
                      .Field("Next", &Link::Next);

}  // namespace

// WriteTo appends the text ToJson makes (getters included) to what the buffer holds, and leaves the
// buffer as it was when the record cannot be written.
TEST(Json, WriteToAppendsTheRecordTextAndKeepsTheBufferOnAFailure) {
    auto chain = std::make_shared<Link>();
    chain->Id = 1;
    chain->Next = std::make_shared<Link>();
    chain->Next->Id = 2;
    std::string out = "before:";
    json::WriteTo(out, TypeOf<Link>(), chain.get());
    EXPECT_EQ(out, R"(before:{"Id":1,"Twice":2,"Next":{"Id":2,"Twice":4,"Next":null}})");
    // Skips the 7 characters of "before:".
    EXPECT_EQ(out.substr(7), json::ToJson(*chain));

    auto loop = std::make_shared<Link>();
    loop->Next = loop;
    out = "kept";
    // By the time the writer gives up on the endless nesting it has already produced text, which
    // has to be taken back out of the buffer.
    EXPECT_THROW(json::WriteTo(out, TypeOf<Link>(), loop.get()), JsonError);
    EXPECT_EQ(out, "kept");
    // Breaks the cycle: a link that owns itself would never reach a count of 0 and would not be
    // freed.
    loop->Next.reset();
}
