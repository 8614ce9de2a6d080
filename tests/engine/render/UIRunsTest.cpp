/*
 * Feeds hand-built ImGui vertex and index lists to SplitUIRuns and compares the runs it returns,
 * each a kind, a first index and an index count. Add turns one Tri into three vertices and three
 * indices, and the first test strings several of them together to see where runs merge and where
 * they split. The second test covers an index list whose length is not a multiple of three.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/UIRenderer.h"

namespace engine::detail {
namespace {

const ImVec2 WHITE{0.25f, 0.75f};

// One triangle's three vertices: the font atlas's white pixel or a glyph's texels, visible or not.
enum Tri { Plain, Glyph, Clear, ClearGlyph, HalfWhite };

struct Case {
    std::string name;
    std::vector<Tri> triangles;
    bool atlas;  // the command's texture has a known white pixel
    std::vector<UIRun> runs;
};

// Each triangle gets vertices of its own, with its indices offset by those already there, so
// triangle i takes up indices 3 * i to 3 * i + 2.
void Add(std::vector<ImDrawVert>& v, std::vector<ImDrawIdx>& idx, Tri t) {
    bool clear = t == Clear || t == ClearGlyph;
    ImU32 col = clear ? IM_COL32(0, 0, 0, 0) : IM_COL32(0, 0, 0, 153);
    auto base = static_cast<ImDrawIdx>(v.size());
    for (int k = 0; k < 3; ++k) {
        // HalfWhite moves only vertex 2 off the white pixel, so a check of fewer than three
        // vertices could miss it.
        ImVec2 uv = t == Glyph || t == ClearGlyph || (t == HalfWhite && k == 2) ? ImVec2(0.5f, 0.5f) : WHITE;
        v.push_back({ImVec2(static_cast<float>(k), 0), uv, col});
    }
    // Indices run backwards, so that the runs are found through them, not by vertex order.
    for (int k = 2; k >= 0; --k) idx.push_back(static_cast<ImDrawIdx>(base + k));
}

TEST(UIRunsTest, TrianglesSplitIntoSolidTexturedAndHiddenRunsInOrder) {
    using K = UIRunKind;
    // Run numbers count indices, three to a triangle: two glyphs after one shape give a textured
    // run at 3 of length 6.
    const std::vector<Case> cases = {
        {"the dim and a panel's flat shapes", {Plain, Plain}, true, {{K::Solid, 0, 6}}},
        {"text", {Glyph, Glyph, Glyph}, true, {{K::Textured, 0, 9}}},
        {"a shape, its label, another shape", {Plain, Glyph, Glyph, Plain}, true,
         {{K::Solid, 0, 3}, {K::Textured, 3, 6}, {K::Solid, 9, 3}}},
        {"one vertex off the white pixel samples the texture", {HalfWhite}, true, {{K::Textured, 0, 3}}},
        {"no known white pixel: nothing is solid", {Plain, Glyph}, false, {{K::Textured, 0, 6}}},
        {"fully transparent shapes and glyphs are left out", {Clear, ClearGlyph, Plain, Clear}, true,
         {{K::Hidden, 0, 6}, {K::Solid, 6, 3}, {K::Hidden, 9, 3}}},
        {"nothing", {}, true, {}},
    };
    for (const Case& c : cases) {
        std::vector<ImDrawVert> v;
        std::vector<ImDrawIdx> idx;
        for (Tri t : c.triangles) Add(v, idx, t);
        std::vector<UIRun> runs = {{K::Solid, 99, 99}};  // what was there before is replaced
        SplitUIRuns(v.data(), idx.data(), static_cast<unsigned>(idx.size()), c.atlas ? &WHITE : nullptr, runs);
        EXPECT_EQ(runs, c.runs) << c.name;
    }
}

TEST(UIRunsTest, APartTriangleAtTheEndIsNotDrawn) {
    std::vector<ImDrawVert> v;
    std::vector<ImDrawIdx> idx;
    Add(v, idx, Plain);
    // Five indices now, and the expected run still covers three.
    idx.push_back(0);
    idx.push_back(1);
    std::vector<UIRun> runs;
    SplitUIRuns(v.data(), idx.data(), static_cast<unsigned>(idx.size()), &WHITE, runs);
    EXPECT_EQ(runs, (std::vector<UIRun>{{UIRunKind::Solid, 0, 3}}));
}

}  // namespace
}  // namespace engine::detail
