// The UI's font atlas starts with Latin and Latin-1 and grows by the characters texts use; without a
// window it keeps no pixels; the next start-up reads it from the data folder.
#include <gtest/gtest.h>

#include <imgui.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/ui/Text.h"
#include "engine/ui/UIFontCache.h"
#include "engine/ui/UIFonts.h"
#include "tests/engine/ui/UITestSupport.h"

namespace engine::testing {
namespace {

using UIFontsTest = UIFixture;

TEST_F(UIFontsTest, CharactersBeyondLatinAreBakedOnceATextUsesThem) {
    ImFont* font = UIFonts::Get(28, false);
    if (!font) GTEST_SKIP() << "DejaVu Sans is not installed";
    EXPECT_NE(font->FindGlyphNoFallback(U'é'), nullptr);
    // Cyrillic and arrows are not baked before a text asks for them (letters no other test uses).
    const ImWchar later[] = {0x046E, 0x21F6};
    for (ImWchar c : later) EXPECT_EQ(font->FindGlyphNoFallback(c), nullptr) << c;
    EXPECT_EQ(UIFonts::atlas()->TexPixelsAlpha8, nullptr) << "no pixels are kept without a window";

    uint64_t before = UIFonts::generation();
    Text* text = CreateUIObject("Label", canvasObject->transform())->AddComponent<Text>();
    text->SetText("\xD1\xAE \xE2\x87\xB6");  // U+046E, U+21F6
    EXPECT_GT(UIFonts::generation(), before);
    for (bool bold : {false, true})
        for (float size : UIFonts::SIZES)
            for (ImWchar c : later) EXPECT_NE(UIFonts::Get(size, bold)->FindGlyphNoFallback(c), nullptr) << c;

    // A window asking for the pixels gets them baked again, a new generation for the texts to follow.
    before = UIFonts::generation();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    ASSERT_TRUE(UIFonts::AlphaPixels(pixels, w, h));
    EXPECT_GT(UIFonts::generation(), before);
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
}

// What the atlas's fonts say about their glyphs, and its pixels.
struct Baked {
    std::vector<std::vector<ImFontGlyph>> glyphs;
    std::vector<float> metrics;
    std::vector<unsigned char> pixels;
};

Baked Read() {
    Baked b;
    for (bool bold : {false, true})
        for (float size : UIFonts::SIZES) {
            ImFont* f = UIFonts::Get(size, bold);
            b.glyphs.emplace_back(f->Glyphs.begin(), f->Glyphs.end());
            b.metrics.insert(b.metrics.end(), {f->FontSize, f->Ascent, f->Descent, f->FindGlyph(U'é')->AdvanceX});
        }
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    if (UIFonts::AlphaPixels(px, w, h)) b.pixels.assign(px, px + size_t(w) * h);
    return b;
}

void ExpectSame(const Baked& a, const Baked& b) {
    ASSERT_EQ(a.glyphs.size(), b.glyphs.size());
    for (size_t i = 0; i < a.glyphs.size(); ++i) {
        ASSERT_EQ(a.glyphs[i].size(), b.glyphs[i].size()) << "font " << i;
        EXPECT_EQ(std::memcmp(a.glyphs[i].data(), b.glyphs[i].data(), a.glyphs[i].size() * sizeof(ImFontGlyph)), 0)
            << "font " << i;
    }
    EXPECT_EQ(a.metrics, b.metrics);
    EXPECT_EQ(a.pixels, b.pixels);
}

// The next start-up reads the atlas its predecessor baked from the data folder: the same glyphs, metrics
// and pixels; a cut or stale file is baked over.
TEST_F(UIFontsTest, AStartUpLikeTheLastReadsTheAtlasFromTheDataFolder) {
    auto cache = dataDir() / UIFontCache::FILE_NAME;
    std::filesystem::remove(cache);  // the canvas's first layout may have baked one already
    UIFonts::Reset();
    if (!UIFonts::Get(28, false)) GTEST_SKIP() << "DejaVu Sans is not installed";
    ASSERT_TRUE(std::filesystem::exists(cache));
    EXPECT_GT(UIFonts::atlas()->ConfigData.Size, 0) << "baked from the font files";
    Baked baked = Read();

    UIFonts::Reset();
    UIFonts::Get(28, false);
    EXPECT_EQ(UIFonts::atlas()->ConfigData.Size, 0) << "read from the cache";
    EXPECT_EQ(UIFonts::atlas()->TexPixelsAlpha8, nullptr) << "headless: the pixels are not even read";
    ExpectSame(baked, Read());

    auto size = std::filesystem::file_size(cache);
    std::filesystem::resize_file(cache, size - 100);
    UIFonts::Reset();
    UIFonts::Get(28, false);
    EXPECT_GT(UIFonts::atlas()->ConfigData.Size, 0) << "a cut file is baked over";
    ExpectSame(baked, Read());
    EXPECT_EQ(std::filesystem::file_size(cache), size);

    // A FIFO in the file's place is not waited on.
    std::filesystem::remove(cache);
    ASSERT_EQ(::mkfifo(cache.c_str(), 0600), 0);
    UIFonts::Reset();
    ExpectSame(baked, Read());

    // A start-up with other characters bakes them and does not take the file's atlas.
    UIFonts::Reset();
    UIFonts::RequireGlyphs("\xE2\x86\x92");  // U+2192
    UIFonts::Get(28, false);
    EXPECT_GT(UIFonts::atlas()->ConfigData.Size, 0);
    EXPECT_NE(UIFonts::Get(28, false)->FindGlyphNoFallback(0x2192), nullptr);
    UIFonts::Reset();
}

}  // namespace
}  // namespace engine::testing
