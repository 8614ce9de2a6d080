// The flat reader (saves) against the parsed-document reader (prefabs, assets): every text below is read
// through both into a fresh record, and the records, the skipped values and the errors must be the same.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/reflect/Json.h"
#include "engine/services/TextLimits.h"
#include "engine/time/DateTime.h"

using namespace engine;
using namespace engine::reflect;

namespace {

enum class Shade : int32_t { Red = 0, Green = 1, Blue = 2 };

// Money-like: normalised after reading, a mantissa that is not finite refused.
struct Coin {
    // Starts at 1 rather than 0, so a coin whose mantissa was skipped differs from one that read
    // 0.
    double mantis = 1;
    int32_t exponent = 0;
};

// Built through its one-argument constructor.
struct Stamp {
    // There is no default constructor, so a reader needs the name before the object can exist;
    // Count can be set only afterwards.
    std::string Name;
    int32_t Count = 0;
    explicit Stamp(std::string name) : Name(std::move(name)) {}
};

struct Inner {
    int32_t Depth = 0;
    // Holds its own type, so a text can nest as deep as it likes.
    std::vector<Inner> Children;
};

struct Rich {
    // The defaults of I, S and Ints are neither zero nor empty, so a member left alone can be told
    // from one that was read as zero, cleared or replaced.
    int32_t I = 1;
    int8_t Small = 0;
    uint64_t Big = 0;
    int64_t Wide = 0;
    float F = 0;
    double D = 0;
    bool B = false;
    std::string S = "s";
    std::optional<std::string> Opt;
    std::optional<int32_t> OptI;
    Shade Tone = Shade::Red;
    DateTime When;
    Coin Money;
    std::vector<Coin> Coins;
    std::vector<int32_t> Ints{7};
    // Elements of vector<bool> are packed bits without an address, so a reader cannot fill them
    // through a plain pointer as it can those of Ints.
    std::vector<bool> Flags;
    std::vector<std::string> Names;
    std::map<std::string, int32_t> Counts;
    std::map<std::string, Coin> Wallets;
    std::vector<Stamp> Stamps;
    std::vector<std::vector<int32_t>> Grid;
    // Of fixed length, unlike the vectors; the texts below give it three elements, two, and null.
    std::array<int32_t, 3> Triple{};
    Value Any;
    Inner Tree;
    // Set through a setter that leaves a trail, so the order members are set in shows.
    int32_t Level = 0;
    std::string Trail;
    int32_t GetLevel() const { return Level; }
    // The trail grows with each call: setting 4 and then 6 leaves "4;6;", where Level alone would
    // show just the 6. Trail is itself a field, so it is part of the compared text.
    void SetLevel(int32_t v) {
        Level = v;
        Trail += std::to_string(v) + ";";
    }
};

// These constants are not used by name; they are here for their initialisers, which register the
// types before the tests run. They run from top to bottom, so the types Rich holds come before
// Rich.
const auto SHADE =
    Enum<Shade>("FlatTest.Shade").Value("Red", Shade::Red).Value("Green", Shade::Green).Value("Blue", Shade::Blue);
const auto COIN = Struct<Coin>("FlatTest.Coin")
                      .Field("mantis", &Coin::mantis)
                      .Field("exponent", &Coin::exponent)
                      .AfterRead([](Coin& c) {
                          // Has to come before the loop: infinity divided by 10 is still infinity,
                          // so the loop would not end, and NaN would pass through it unnoticed
                          // because its comparison is false.
                          if (!std::isfinite(c.mantis))
                              throw std::invalid_argument("the mantissa is not a finite number");
                          // Brings large mantissas below 10 in size while keeping the amount: 250
                          // with exponent 1 becomes 25 with 2, then 2.5 with 3. Smaller ones such
                          // as 0.05 stay as they are.
                          while (std::fabs(c.mantis) >= 10) {
                              c.mantis /= 10;
                              ++c.exponent;
                          }
                      });
// The constructor's parameter and the field Name differ only in letter case, so one key can match
// both. The text with NAME, name and Name together exercises this.
const auto STAMP = Class<Stamp>("FlatTest.Stamp")
                       .Constructor<std::string>()
                       .Params({"name"})
                       .Field("Name", &Stamp::Name)
                       .Field("Count", &Stamp::Count);
const auto INNER = Class<Inner>("FlatTest.Inner").Field("Depth", &Inner::Depth).Field("Children", &Inner::Children);
const auto RICH = Class<Rich>("FlatTest.Rich")
                      .Field("I", &Rich::I)
                      .Field("Small", &Rich::Small)
                      .Field("Big", &Rich::Big)
                      .Field("Wide", &Rich::Wide)
                      .Field("F", &Rich::F)
                      .Field("D", &Rich::D)
                      .Field("B", &Rich::B)
                      .Field("S", &Rich::S)
                      .Field("Opt", &Rich::Opt)
                      .Field("OptI", &Rich::OptI)
                      .Field("Tone", &Rich::Tone)
                      .Field("When", &Rich::When)
                      .Field("Money", &Rich::Money)
                      .Field("Coins", &Rich::Coins)
                      .Field("Ints", &Rich::Ints)
                      .Field("Flags", &Rich::Flags)
                      .Field("Names", &Rich::Names)
                      .Field("Counts", &Rich::Counts)
                      .Field("Wallets", &Rich::Wallets)
                      .Field("Stamps", &Rich::Stamps)
                      .Field("Grid", &Rich::Grid)
                      .Field("Triple", &Rich::Triple)
                      .Field("Any", &Rich::Any)
                      .Field("Tree", &Rich::Tree)
                      .Property("Level", &Rich::GetLevel, &Rich::SetLevel)
                      .Field("Trail", &Rich::Trail);

// What a reading left: the record's text, the skipped values and the error, if any.
struct Outcome {
    // Comparing texts covers the written members at once, and two NaNs compare equal as text,
    // which they would not as numbers.
    std::string record;
    // Kept in the order the reader met them, so a different order fails as well.
    std::vector<std::string> skipped;
    std::string error;
};

template <class Read> Outcome ReadWith(Read read) {
    Outcome out;
    Rich r;
    // Has to be alive while `read` runs: it makes bad values be collected rather than thrown.
    json::ScopedSkipBadValues skipping;
    try {
        read(r);
    } catch (const json::JsonError& e) {
        // Catches just the reader's own error. A text refused by the parser or by
        // FlatDocument::Parse throws something else, which escapes and fails the test.
        out.error = e.what();
    }
    // Taken after an error too, so what a failed reading left in the record is compared as well.
    out.record = json::ToJson(r);
    for (const auto& e : skipping.skipped()) out.skipped.push_back(e.what());
    return out;
}

Outcome ThroughDocument(const std::string& text) {
    // The empty last argument is the pointer of the top, from which the places of bad values are
    // built.
    return ReadWith([&](Rich& r) { json::ReadValue(nlohmann::json::parse(text), TypeOf<Rich>(), &r, ""); });
}

Outcome ThroughFlat(const std::string& text) {
    return ReadWith([&](Rich& r) {
        json::FlatDocument flat;
        // A refusal here is a fault of the test text or the flat reader, not an outcome to
        // compare, hence a type ReadWith does not catch.
        if (!flat.Parse(text)) throw std::logic_error("the flat reader refused a JSON text");
        flat.ReadInto(TypeOf<Rich>(), &r);
    });
}

// Catches the library's base exception, because 1e400 is well formed but too big for a double and
// is reported as out of range rather than as a parse error.
bool NlohmannParses(const std::string& text) {
    try {
        nlohmann::json j = nlohmann::json::parse(text);
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

// Nested(2) gives {"Depth":0,"Children":[{"Depth":1,"Children":[]}]}. Each step opens an object
// and an array, so Nested(25) under "Tree" is 51 levels deep, which has to stay within
// MAX_JSON_DEPTH.
std::string Nested(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += R"({"Depth":)" + std::to_string(i) + R"(,"Children":[)";
    for (int i = 0; i < depth; ++i) s += "]}";
    return s;
}

}  // namespace

TEST(FlatDocument, ReadsEveryTextAsTheParsedDocumentDoes) {
    // No expected results are written here, as the document reader supplies them. A new text needs
    // just its line, but it must be valid JSON or ThroughDocument throws.
    const std::string texts[] = {
        // Whole records, empty containers, nothing at all.
        R"({})",
        R"({"I":5,"Small":-3,"Big":18446744073709551615,"Wide":-9223372036854775808,"F":0.1,"D":1E+20,"B":true,
            "S":"x","Opt":"v","OptI":4,"Tone":2,"When":"2024-03-05T14:07:09Z","Money":{"mantis":250.0,"exponent":1},
            "Coins":[{"mantis":1.5,"exponent":2},[3.0,4]],"Ints":[1,2,3],"Flags":[true,false],"Names":["a","b"],
            "Counts":{"b":2,"a":1},"Wallets":{"w":{"mantis":12.0,"exponent":0}},"Stamps":[{"name":"st","Count":3}],
            "Grid":[[1,2],[],[3]],"Triple":[4,5,6],"Any":{"k":[1,-2,2.5,"s",null,true,{}]},"Level":3})",
        R"({"Ints":[],"Flags":[],"Names":[],"Counts":{},"Wallets":{},"Stamps":[],"Grid":[[]],"Any":[],"Coins":[]})",
        R"({"Ints":null,"Counts":null,"Opt":null,"OptI":null,"S":null,"Money":null,"Any":null,"Triple":null})",
        // Damaged values at every depth.
        R"({"I":"5","Small":300,"Big":-1,"Wide":1.5,"F":"x","D":[],"B":1,"S":3,"Tone":"Purple","When":"yesterday"})",
        R"({"Money":{"mantis":"x","exponent":2},"Coins":[{"mantis":"NaN"},5,{"exponent":"y"}],"Ints":[1,"x",3.5,4]})",
        R"({"Flags":[true,3],"Names":["a",1,null],"Counts":{"a":"x","b":2},"Wallets":{"w":{"mantis":"Infinity"},"v":7}})",
        R"({"Stamps":[{"name":5},{"Count":"x"},3],"Grid":[[1,"x"],"y",[2]],"Triple":[1,"x"],"Tree":{"Children":[{"Depth":"d"}]}})",
        R"({"Opt":[1],"OptI":"x","Money":[1.0],"Coins":{},"Ints":{},"Counts":[],"Level":"high"})",
        // NaN and infinities where numbers go, and where they do not.
        R"({"F":"NaN","D":"-Infinity","Money":{"mantis":"Infinity"},"I":"NaN","Ints":["Infinity"]})",
        R"({"F":3.5e38,"D":-0.0,"Small":-128,"I":2147483648,"Wide":9223372036854775808})",
        // Unknown keys, letter case, repeated keys (the last one counts).
        R"({"Unknown":{"deep":[1,{"x":2}]},"i":9,"s":"lower","TONE":1,"zz":null})",
        R"({"I":1,"I":2,"Money":{"mantis":2.0},"Money":{"exponent":3},"Ints":[1],"Ints":["x"]})",
        R"({"Level":4,"level":5,"LEVEL":6,"Stamps":[{"NAME":"a","name":"b","Name":"c"}]})",
        // Big numbers.
        R"({"Big":18446744073709551616,"Wide":-9223372036854775809,"D":1.7976931348623157e308,"I":1e2,"F":1e-45})",
        R"({"D":123456789012345678901234567890,"Ints":[2147483647,-2147483648,2147483648],"Any":18446744073709551615})",
        // Escapes and unicode: two-unit characters, a NUL, escaped keys.
        R"({"S":"a\"b\\c\/d\b\f\n\r\t\u00e9\u20ac\ud83d\ude00","Names":["\u0000x","\uD834\uDD1E","é€😀"]})",
        R"({"\u0049":3,"Counts":{"\u00e9":1,"e\u0301":2,"~/":3},"Wallets":{"a/b":{"mantis":"x"}}})",
        // Deep nesting, and a bad value deep down.
        R"({"Tree":)" + Nested(25) + "}",
        R"({"Tree":{"Children":[{"Children":[{"Children":[{"Depth":"bad"}]}]}]},"Any":[[[[[[{"a":[]}]]]]]]})",
        // Whitespace everywhere, and a byte order mark.
        " \t\r\n{ \"I\" : 3 , \"Ints\" : [ 1 , 2 ] }\n ",
        "\xEF\xBB\xBF{\"I\":4}",
        // Tops that are not the record.
        R"([1,2])",
        R"("text")",
        R"(3)",
        R"(null)",
        R"(true)",
    };
    for (const std::string& text : texts) {
        Outcome expected = ThroughDocument(text);
        Outcome got = ThroughFlat(text);
        // EXPECT rather than ASSERT, so one differing text does not hide the others; the text is
        // printed because the loop has no other label.
        EXPECT_EQ(got.record, expected.record) << text;
        EXPECT_EQ(got.skipped, expected.skipped) << text;
        EXPECT_EQ(got.error, expected.error) << text;
    }
}

TEST(FlatDocument, LeavesToTheParserWhatItDoesNotTake) {
    // Not JSON: both refuse.
    const std::string bad[] = {
        "",
        " ",
        "{",
        "}",
        "{\"I\":}",
        "{\"I\":1,}",
        "[1,]",
        "[1 2]",
        "{\"I\" 1}",
        "{I:1}",
        "{'I':1}",
        "01",
        "-",
        "1.",
        ".5",
        "1e",
        "+1",
        "0x10",
        "NaN",
        "Infinity",
        "tru",
        "nul",
        "{} {}",
        "{\"S\":\"a\nb\"}",
        "\"\\x\"",
        "\"\\u12\"",
        "\"\\ud83d\"",
        "\"\\ud83dx\"",
        "\"\\ude00\"",
        "\"\\ud83d\\u0041\"",
        "\"unterminated",
        "\"\xC0\xAF\"",
        "\"\xED\xA0\x80\"",
        "\"\xF4\x90\x80\x80\"",
        "\"\x80\"",
        "\"\xE2\x82\"",
        "\xEF\xBB{}",
        "1e400",
    };
    // Among these are a raw line break in a string, surrogates without their partner, an overlong
    // UTF-8 form (C0 AF), an encoded surrogate (ED A0 80), a code point past U+10FFFF (F4 90 80
    // 80) and a byte order mark cut short.
    for (const std::string& text : bad) {
        // A new reader for each text, so one refusal cannot influence the next; reuse is tested
        // separately below.
        json::FlatDocument flat;
        EXPECT_FALSE(flat.Parse(text)) << text;
        EXPECT_FALSE(NlohmannParses(text)) << text;
    }
    // Nesting at the limit is read; deeper is left to the parser, which takes it.
    json::FlatDocument flat;
    // Each bracket is one level, so this text is exactly as deep as the limit allows.
    EXPECT_TRUE(flat.Parse(std::string(MAX_JSON_DEPTH, '[') + std::string(MAX_JSON_DEPTH, ']')));
    std::string deeper = std::string(MAX_JSON_DEPTH + 1, '[') + std::string(MAX_JSON_DEPTH + 1, ']');
    // The same object has just parsed a good text, so this also shows that a refusal drops the
    // earlier result.
    EXPECT_FALSE(flat.Parse(deeper));
    Rich untouched;
    EXPECT_THROW(flat.ReadInto(TypeOf<Rich>(), &untouched), json::JsonError);  // nothing half-read is used
    EXPECT_TRUE(NlohmannParses(deeper));
    // A flat document read after a refused one starts afresh.
    ASSERT_TRUE(flat.Parse(R"({"I":8})"));
    // The texts before had arrays at the top, so "object" can come only from the new one.
    EXPECT_STREQ(flat.TopTypeName(), "object");
    Rich r;
    flat.ReadInto(TypeOf<Rich>(), &r);
    EXPECT_EQ(r.I, 8);
}
