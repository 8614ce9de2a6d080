#include <gtest/gtest.h>

#include "engine/services/TextLimits.h"

using namespace engine;

TEST(TextLimits, JsonDepthCountsBracketsOutsideStrings) {
    struct Case {
        std::string text;
        int depth;
    };
    const Case cases[] = {
        {"1", 0},
        {"[]", 1},
        {R"({"a": [1, {"b": []}], "c": {}})", 4},
        {R"("[[[{{{")", 0},
        {R"(["\"[[", "\\", ["x"]])", 2},
        {R"(["\\\"[", "\\\\", [[]], "[)", 3},  // escaped quotes after runs of backslashes; an open string
        {"]]]}[", 1},                                    // malformed: measured as far as it goes
        {std::string(100000, '['), MAX_JSON_DEPTH + 1},  // counting stops past the limit
    };
    for (const Case& c : cases) EXPECT_EQ(JsonNestingDepth(c.text), c.depth) << c.text.substr(0, 40);
    EXPECT_EQ(JsonDepthError(std::string(MAX_JSON_DEPTH, '[')), "");
    EXPECT_EQ(JsonDepthError(std::string(MAX_JSON_DEPTH + 1, '{')), "arrays and objects nest deeper than 256");
}
