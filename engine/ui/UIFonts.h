// The fonts UI texts are drawn with: DejaVu Sans, regular and bold, baked at a few sizes into one ImGui font
// atlas that belongs to the UI. Latin and Latin-1 are baked from the start; any other character (more of
// DejaVu's, CJK from Noto Sans CJK) is added once a text uses it. The atlas's pixels are kept only until
// the window holds them in a texture, and not at all without a window. The atlas a run starts with is
// kept in the data folder (UIFontCache.h) and read from there by the next start-up like it.
#pragma once

#include <cstdint>
#include <string_view>

struct ImFont;
struct ImFontAtlas;

namespace engine {

namespace UIFonts {
// The baked font closest to `size` pixels (the smallest at or above it, else the largest); null when no
// font file could be read.
ImFont* Get(float size, bool bold);
// Makes sure the glyphs of `utf8` outside the base ranges are baked; the atlas is rebuilt at next use.
void RequireGlyphs(std::string_view utf8);
// The atlas (built); its TexID is set by the drawing code once a texture holds it.
ImFontAtlas* atlas();
// The atlas's coverage, one byte a pixel, for a texture; baked again (a new generation) when the pixels were
// released. False when no font could be read.
bool AlphaPixels(unsigned char*& pixels, int& width, int& height);
// Frees the atlas's pixels (kept: the glyphs' places).
void ReleasePixels();
// Back to the state at start-up, the atlas gone (tests).
void Reset();
// Grows every time the atlas is rebuilt: texts built against an older one rebuild their mesh.
uint64_t generation();
// Base sizes baked, in pixels.
inline constexpr float SIZES[] = {18.0f, 28.0f, 42.0f, 64.0f};
}  // namespace UIFonts

}  // namespace engine
