// The UI's font atlas starts with Latin and Latin-1 and grows by the characters texts use; without a
// window it keeps no pixels.
#include <gtest/gtest.h>

#include <imgui.h>

#include "engine/ui/Text.h"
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

}  // namespace
}  // namespace engine::testing
