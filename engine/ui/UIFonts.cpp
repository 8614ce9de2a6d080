#include "engine/ui/UIFonts.h"

#include <imgui.h>

#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include "engine/services/Log.h"
#include "engine/ui/RichText.h"

namespace engine::UIFonts {

namespace {

constexpr const char* REGULAR = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr float CJK_SIZE_RATIO = 1.448f / 1.164f;
constexpr size_t SIZE_COUNT = sizeof(SIZES) / sizeof(SIZES[0]);

// Latin, Latin-1, Latin Extended-A, Greek and Cyrillic, general punctuation, currency signs, arrows and a
// few symbols the HUD uses.
const ImWchar BASE_RANGES[] = {0x0020, 0x00FF, 0x0100, 0x017F, 0x0370, 0x03FF, 0x0400, 0x04FF, 0x2000,
                               0x206F, 0x20A0, 0x20CF, 0x2190, 0x21FF, 0x2600, 0x26FF, 0};

struct FontState {
    std::unique_ptr<ImFontAtlas> atlas;
    ImFont* fonts[2][SIZE_COUNT] = {};
    std::set<uint32_t> extra;  // code points beyond the base ranges that texts asked for
    std::vector<ImWchar> extraRanges;
    bool dirty = true;
    bool failed = false;
    uint64_t generation = 0;
};
FontState& S() {
    static FontState s;
    return s;
}

bool InBase(uint32_t cp) {
    for (size_t i = 0; BASE_RANGES[i]; i += 2)
        if (cp >= BASE_RANGES[i] && cp <= BASE_RANGES[i + 1]) return true;
    return false;
}

void Build() {
    auto& s = S();
    s.dirty = false;
    if (!s.atlas) s.atlas = std::make_unique<ImFontAtlas>();
    ImTextureID tex = s.atlas->TexID;
    s.atlas->Clear();
    s.atlas->TexID = tex;
    ++s.generation;
    for (auto& row : s.fonts)
        for (auto& f : row) f = nullptr;
    if (!std::filesystem::exists(REGULAR)) {
        if (!s.failed) Log::Error(std::string("UI fonts: cannot read ") + REGULAR);
        s.failed = true;
        return;
    }
    s.extraRanges.clear();
    for (uint32_t cp : s.extra) {
        s.extraRanges.push_back(static_cast<ImWchar>(cp));
        s.extraRanges.push_back(static_cast<ImWchar>(cp));
    }
    s.extraRanges.push_back(0);
    bool haveBold = std::filesystem::exists(BOLD);
    bool haveCjk = std::filesystem::exists(CJK) && s.extra.size() > 0;
    for (int b = 0; b < 2; ++b)
        for (size_t i = 0; i < SIZE_COUNT; ++i) {
            ImFontConfig cfg;
            cfg.OversampleH = 2;
            cfg.OversampleV = 1;
            cfg.PixelSnapH = false;
            const char* file = b == 1 && haveBold ? BOLD : REGULAR;
            ImFont* f = s.atlas->AddFontFromFileTTF(file, SIZES[i], &cfg, BASE_RANGES);
            if (haveCjk) {
                ImFontConfig merge;
                merge.MergeMode = true;
                merge.OversampleH = 1;
                merge.OversampleV = 1;
                // Font sizes are ascent-to-descent heights; Noto CJK's is about 1.45 em against DejaVu's 1.16,
                // so it is baked larger to match the Latin letters.
                s.atlas->AddFontFromFileTTF(CJK, SIZES[i] * CJK_SIZE_RATIO, &merge, s.extraRanges.data());
            }
            s.fonts[b][i] = f;
        }
    if (!s.atlas->Build()) {
        Log::Error("UI fonts: the font atlas could not be built");
        s.failed = true;
        for (auto& row : s.fonts)
            for (auto& f : row) f = nullptr;
    }
}

}  // namespace

ImFontAtlas* atlas() {
    auto& s = S();
    if (s.dirty) Build();
    return s.atlas.get();
}

ImFont* Get(float size, bool bold) {
    auto& s = S();
    if (s.dirty) Build();
    ImFont* const* row = s.fonts[bold ? 1 : 0];
    for (size_t i = 0; i < SIZE_COUNT; ++i)
        if (SIZES[i] >= size) return row[i];
    return row[SIZE_COUNT - 1];
}

void RequireGlyphs(std::string_view utf8) {
    auto& s = S();
    size_t i = 0;
    while (i < utf8.size()) {
        uint32_t cp = DecodeUtf8(utf8, i);
        // ImGui keeps 16-bit code points; beyond that the font's fallback glyph shows.
        if (cp < 0x80 || cp > 0xFFFF || InBase(cp)) continue;
        if (s.extra.insert(cp).second) s.dirty = true;
    }
}

uint64_t generation() {
    auto& s = S();
    if (s.dirty) Build();
    return s.generation;
}

}  // namespace engine::UIFonts
