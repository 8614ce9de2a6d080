/*
 * Exercises the regular expression wrapper: matching, replacing by callback or template,
 * splitting, escaping, and what happens when a pattern or a text is bad. A match carries its
 * value, its position in the searched text and its groups, and a group that took no part reports
 * success as false. Invalid patterns are reported when the object is built; a search that grows
 * too costly is logged and treated as no match.
 */
#include <gtest/gtest.h>

#include "engine/services/Log.h"
#include "engine/services/Regex.h"

using namespace engine;

TEST(Regex, ReplaceWithEvaluatorSeesGroupsAndPositions) {
    // The localization's reference pattern: "$key" and "$key{args}".
    Regex reference(R"(\$([\w]+)(\{([^}]*)\})?)", RegexOptions::IgnoreCase);
    std::vector<size_t> positions;
    std::string out = reference.Replace("Sell $Crop_Wheat{2;x} for $PRICE!", [&](const RegexMatch& m) {
        // Positions refer to the source text, not to the output being built: "$Crop_Wheat{2;x}"
        // starts at 5 and "$PRICE" at 26, although the first replacement has a different length.
        positions.push_back(m.index);
        // Testing success separates "$key" without braces from "$key{}", where the group matched
        // but is empty.
        std::string args = m.Group(3).success ? "(" + m.Group(3).value + ")" : "";
        return "<" + m.Group(1).value + args + ">";
    });
    EXPECT_EQ(out, "Sell <Crop_Wheat(2;x)> for <PRICE>!");
    EXPECT_EQ(positions, (std::vector<size_t>{5, 26}));
    EXPECT_EQ(reference.Replace("no references", [](const RegexMatch&) { return "?"; }), "no references");
}

TEST(Regex, ReplacementTemplates) {
    // The named group also takes a number by its place, so $1 and ${y} are both 2026, $2 is 12 and
    // $3 is 27.
    Regex date(R"((?<y>\d{4})-(\d\d)-(\d\d))");
    struct Case {
        const char* replacement;
        const char* out;
    } cases[] = {
        {"$3/$2/${y}", "on 27/12/2026."},
        {"[$&] $$1 $9 ${nope} $", "on [2026-12-27] $1 $9 ${nope} $."},
        {"$10", "on 20260."},  // group 1, then "0"
        {"${1}0", "on 20260."},
    };
    // References to groups that do not exist, such as $9 and ${nope}, and a lone $ stay in the
    // output as written, while $$ gives a single $.
    for (const Case& c : cases) EXPECT_EQ(date.Replace("on 2026-12-27.", c.replacement), c.out) << c.replacement;
}

TEST(Regex, OptionsAndLookaround) {
    EXPECT_TRUE(Regex("wheat", RegexOptions::IgnoreCase).IsMatch("WHEAT field"));
    EXPECT_FALSE(Regex("wheat").IsMatch("WHEAT field"));
    EXPECT_FALSE(Regex("a.b").IsMatch("a\nb"));
    EXPECT_TRUE(Regex("a.b", RegexOptions::Singleline).IsMatch("a\nb"));
    EXPECT_FALSE(Regex("^b").IsMatch("a\nb"));
    EXPECT_TRUE(Regex("^b", RegexOptions::Multiline).IsMatch("a\nb"));

    // An alias of the configuration scripts: not behind a word character or ".", not before a word character.
    Regex alias(R"((?<=([^\w.]|^))pet(?=([^\w]|$)))");
    // "pets" fails the lookahead and "x.pet" the lookbehind, while "$" is neither a word character
    // nor a dot, so "$pet" is replaced.
    EXPECT_EQ(alias.Replace("pet.Speed = pets + x.pet + $pet + pet", "P"), "P.Speed = pets + x.pet + $P + P");
    // Several aliases joined, each with its groups; the group numbers stay as written.
    Regex both(R"((?<=([^\w.]|^))pet(?=([^\w]|$))|(?<=([^\w.]|^))c\|t(?=([^\w]|$)))");
    auto m = both.Matches("pet+c|t=[pet]");
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[1].value, "c|t");
    // The "+" was only looked at, not consumed, by the first match, so the second can still
    // capture it in its own lookbehind. Groups 1 and 2 belong to the other alternative.
    EXPECT_EQ(m[1].Group(3).value, "+");
    EXPECT_EQ(m[2].Group(1).value, "[");
    // The lookbehind accepts a letter or the start of the text: the first x and the one after "a"
    // qualify, the one after "1" does not.
    EXPECT_EQ(Regex(R"((?<=([a-z]|^))x)").Replace("x1x ax", "_"), "_1x a_");
    // \w covers letters beyond ASCII, as the game's texts need.
    EXPECT_EQ(Regex(R"(\w+)").Match("  \xc3\xa9t\xc3\xa9!").value, "\xc3\xa9t\xc3\xa9");
}

TEST(Regex, MatchesSplitAndEmptyMatches) {
    Regex huge(R"([0-9]+(.[0-9]+)?#[0-9]+)");
    auto matches = huge.Matches("a = 1.5#3 + 20#0;");
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].value, "1.5#3");
    EXPECT_EQ(matches[0].index, 4u);
    EXPECT_EQ(matches[1].value, "20#0");
    EXPECT_FALSE(matches[1].Group(1).success);
    // A group number beyond those in the pattern gives a failed group instead of an error.
    EXPECT_FALSE(matches[1].Group(7).success);

    // The default interstitial pattern matches every placement, the empty one too.
    EXPECT_TRUE(Regex(R"([\w]*)").IsMatch(""));
    // An empty match at 0 before the "b", then "aaa" at 1, then an empty match at the end, 4. The
    // search must step forward after an empty match or it would never finish.
    auto empties = Regex("a*").Matches("baaa");
    ASSERT_EQ(empties.size(), 3u);
    EXPECT_EQ(empties[1].value, "aaa");
    EXPECT_EQ(empties[2].index, 4u);
    EXPECT_EQ(Regex("x*").Replace("ab", "-"), "-a-b-");

    EXPECT_EQ(Regex("[,;]").Split("a,b;;c"), (std::vector<std::string>{"a", "b", "", "c"}));
    // Text captured inside the separator is kept as an item of its own; without the parentheses
    // the result would be just "1" and "2".
    EXPECT_EQ(Regex("(-)").Split("1-2"), (std::vector<std::string>{"1", "-", "2"}));
    EXPECT_EQ(Regex(",").Split("abc"), (std::vector<std::string>{"abc"}));

    auto later = Regex(R"(\d)").Match("1a2", 1);
    // The index counts from the start of the text, not from the start position passed in.
    EXPECT_EQ(later.index, 2u);
    EXPECT_FALSE(Regex(R"(\d)").Match("1", 5).success);
}

TEST(Regex, InvalidPatternAndEscape) {
    std::string error;
    EXPECT_FALSE(Regex::TryCreate("(unclosed", RegexOptions::None, &error));
    EXPECT_NE(error.find("(unclosed"), std::string::npos);
    EXPECT_THROW(Regex("[z-a]"), std::invalid_argument);

    std::string literal = "a.b*c(d)[e]$f^g|h\\i?{2} #";
    EXPECT_EQ(Regex(Regex::Escape(literal)).Match("x" + literal + "y").value, literal);
    EXPECT_FALSE(Regex(Regex::Escape("a.b")).IsMatch("axb"));
}

TEST(Regex, MatchLimitStopsCatastrophicBacktrackingWithALoggedError) {
    LogCapture capture;
    // The nested repeats can divide 40 letters in 2^39 ways, and the final "b" makes each of them
    // fail, so without a limit the search would be endless in practice.
    Regex evil("(a+)+$");
    evil.SetMatchLimit(100000);
    std::string text(40, 'a');
    text += 'b';
    EXPECT_FALSE(evil.IsMatch(text));
    EXPECT_TRUE(evil.Matches(text).empty());
    // When the limit is hit, the text comes back unchanged, so a caller never gets a half-replaced
    // string.
    EXPECT_EQ(evil.Replace(text, "x"), text);
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "match limit"));
}

TEST(Regex, InvalidUtf8TextIsSearchedNotRejected) {
    // The literal is split because a hex escape takes as many hex digits as follow, and "b" is
    // one.
    EXPECT_EQ(Regex("b+")
                  .Match("a\xff"
                         "bb")
                  .value,
              "bb");
    // The invalid byte counts as one character, with an empty match on each side, and is copied to
    // the output as it is.
    EXPECT_EQ(Regex("x*").Replace("\xff", "-"), "-\xff-");
}
