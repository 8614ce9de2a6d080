/*
 * Checks how a renderer name picks the default quality and how saved choices change it. The tables
 * go through pure rule functions, so no graphics context is needed.
 */
#include <gtest/gtest.h>

#include "engine/render/RenderQuality.h"

namespace engine {
namespace {

using namespace RenderQualityRules;

TEST(RenderQualityTest, SoftwareRenderersDrawCheaperAndOthersAtFullQuality) {
    struct Case {
        const char* renderer;
        bool software;
    };
    // "LLVM" alone decides nothing: the llvmpipe name has it and counts as software, the radeonsi
    // name has it and does not. An empty name gets full quality.
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa DRI swrast", true},
        {"Apple Software Renderer", false},
        {"GDI Generic Software Rasterizer", true},
        {"software rasterizer", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"AMD Radeon RX 6700 XT (radeonsi, navi22, LLVM 15.0.6)", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSoftwareRenderer(c.renderer), c.software) << c.renderer;
        EXPECT_EQ(Defaults(c.renderer), c.software ? SOFTWARE : FULL) << c.renderer;
    }
    EXPECT_EQ(SOFTWARE.msaaSamples, 0);
    EXPECT_LT(SOFTWARE.shadowMapSize, FULL.shadowMapSize);
    EXPECT_FALSE(SOFTWARE.softShadows);
    EXPECT_TRUE(FULL.softShadows);
    EXPECT_TRUE(SOFTWARE.perVertexLighting);
    EXPECT_FALSE(FULL.perVertexLighting);
}

TEST(RenderQualityTest, SavedChoicesReplaceDefaultsOnlyWhenValid) {
    for (int samples : {0, 2, 4, 8}) EXPECT_EQ(CheckMsaa(samples), "") << samples;
    for (int samples : {-1, 1, 3, 16}) EXPECT_NE(CheckMsaa(samples), "") << samples;
    for (int size : {256, 512, 2048, 4096}) EXPECT_EQ(CheckShadowMapSize(size), "") << size;
    for (int size : {0, 128, 1000, 8192, -1024}) EXPECT_NE(CheckShadowMapSize(size), "") << size;

    EXPECT_EQ(WithChoices(SOFTWARE, std::nullopt, std::nullopt), SOFTWARE);
    // Only the two saved numbers change; shadows and lighting stay as in SOFTWARE.
    EXPECT_EQ(WithChoices(SOFTWARE, 4, 2048), (RenderQuality{4, 2048, false, true}));
    EXPECT_EQ(WithChoices(FULL, 0, std::nullopt), (RenderQuality{0, 1024}));
    // A hand-edited prefs.json with a value the renderer cannot use keeps that setting's default.
    EXPECT_EQ(WithChoices(FULL, 3, 100), FULL);
    // Each setting is checked on its own: 3 samples are refused, so FULL's 4 stays, while the
    // valid 512 still replaces 1024.
    EXPECT_EQ(WithChoices(FULL, 3, 512), (RenderQuality{4, 512}));
}

}  // namespace
}  // namespace engine
