#include "engine/ui/UIFonts.h"

#include <imgui.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <memory>
#include <set>
#include <vector>

#include "engine/services/Application.h"
#include "engine/services/Log.h"
#include "engine/ui/RichText.h"
#include "engine/ui/UIFontCache.h"

namespace engine::UIFonts {

namespace {

constexpr const char* REGULAR = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr float CJK_SIZE_RATIO = 1.448f / 1.164f;
constexpr size_t SIZE_COUNT = sizeof(SIZES) / sizeof(SIZES[0]);

// Baked from the start: Latin and Latin-1. Every other character is baked once a text uses it.
const ImWchar BASE_RANGES[] = {0x0020, 0x00FF, 0};
// Characters taken from DejaVu when a text uses them: Latin Extended-A, Greek and Cyrillic, general
// punctuation, currency signs, arrows and the symbols the HUD uses. Others come from Noto Sans CJK.
const ImWchar DEJAVU_RANGES[] = {0x0100, 0x017F, 0x0370, 0x03FF, 0x0400, 0x04FF, 0x2000, 0x206F,
                                 0x20A0, 0x20CF, 0x2190, 0x21FF, 0x2600, 0x26FF, 0};

struct FontState {
    std::unique_ptr<ImFontAtlas> atlas;
    ImFont* fonts[2][SIZE_COUNT] = {};
    std::set<uint32_t> extra;  // code points beyond the base ranges that texts asked for
    std::vector<ImWchar> latinRanges, cjkRanges;
    bool pixelsReleased = false;
    bool cacheWritten = false;  // the data folder's copy holds the atlas this run started with
    bool dirty = true;
    bool failed = false;
    uint64_t generation = 0;
};
FontState& S() {
    static FontState s;
    return s;
}

// A font file mapped read-only once for the whole run; every size baked from it reads that one copy
// (the atlas would otherwise hold a copy of the file per size, megabytes each). Null when it cannot be read.
struct FontFile {
    void* data = nullptr;
    int size = 0;
};
FontFile Mapped(const char* path) {
    static std::map<std::string, FontFile> files;
    auto it = files.find(path);
    if (it != files.end()) return it->second;
    FontFile file;
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size < (1 << 30)) {
        void* data = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (data != MAP_FAILED) file = {data, static_cast<int>(st.st_size)};
    }
    if (fd >= 0) ::close(fd);
    if (file.data) files[path] = file;
    return file;
}

ImFont* AddFont(ImFontAtlas& atlas, const char* path, float size, ImFontConfig cfg, const ImWchar* ranges) {
    FontFile file = Mapped(path);
    if (!file.data) {
        Log::Error(std::string("UI fonts: cannot read ") + path);
        return nullptr;
    }
    // Given as the atlas's own, the atlas keeps the pointer instead of copying the file; marked as not
    // its own right after, it never frees the mapping either.
    cfg.FontDataOwnedByAtlas = true;
    int configs = atlas.ConfigData.Size;
    ImFont* font = atlas.AddFontFromMemoryTTF(file.data, file.size, size, &cfg, ranges);
    for (int i = configs; i < atlas.ConfigData.Size; ++i) atlas.ConfigData[i].FontDataOwnedByAtlas = false;
    return font;
}

bool InRanges(const ImWchar* ranges, uint32_t cp) {
    for (size_t i = 0; ranges[i]; i += 2)
        if (cp >= ranges[i] && cp <= ranges[i + 1]) return true;
    return false;
}

// What the atlas is baked from: the font files as they are on disk, the sizes, ranges and settings.
std::string CacheKey(bool haveBold, bool haveCjk) {
    auto& s = S();
    std::string key;
    auto file = [&](const char* path) {
        std::error_code ec;
        auto size = std::filesystem::file_size(path, ec);
        auto time = std::filesystem::last_write_time(path, ec).time_since_epoch().count();
        key += std::string(path) + " " + std::to_string(size) + " " + std::to_string(time) + "|";
    };
    file(REGULAR);
    if (haveBold) file(BOLD);
    if (haveCjk) file(CJK);
    for (float size : SIZES) key += std::to_string(size) + " ";
    key += "|oversample 2 1, cjk " + std::to_string(CJK_SIZE_RATIO) + "|";
    for (ImWchar c : s.latinRanges) key += std::to_string(c) + " ";
    key += "|";
    for (ImWchar c : s.cjkRanges) key += std::to_string(c) + " ";
    return key;
}

// `keepPixels`: for a texture, even without a window.
void Build(bool keepPixels = false) {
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
    s.latinRanges.assign(BASE_RANGES, BASE_RANGES + 2);
    s.cjkRanges.clear();
    for (uint32_t cp : s.extra) {
        auto& ranges = InRanges(DEJAVU_RANGES, cp) ? s.latinRanges : s.cjkRanges;
        ranges.push_back(static_cast<ImWchar>(cp));
        ranges.push_back(static_cast<ImWchar>(cp));
    }
    s.latinRanges.push_back(0);
    s.cjkRanges.push_back(0);
    bool haveBold = std::filesystem::exists(BOLD);
    bool haveCjk = std::filesystem::exists(CJK) && s.cjkRanges.size() > 1;

    // A start-up like the last one reads the atlas from the data folder instead of baking it.
    std::string key = CacheKey(haveBold, haveCjk);
    std::filesystem::path cache;
    if (!Application::persistentDataPath().empty()) cache = Application::persistentDataPath() / UIFontCache::FILE_NAME;
    bool withPixels = keepPixels || !Application::isHeadless();
    ImFont* flat[2 * SIZE_COUNT] = {};
    if (!cache.empty() && UIFontCache::Load(*s.atlas, flat, std::size(flat), key, cache, withPixels)) {
        for (size_t i = 0; i < std::size(flat); ++i) s.fonts[i / SIZE_COUNT][i % SIZE_COUNT] = flat[i];
        s.pixelsReleased = !withPixels;
        s.cacheWritten = true;
        return;
    }
    s.atlas->Clear();
    s.atlas->TexID = tex;
    for (int b = 0; b < 2; ++b)
        for (size_t i = 0; i < SIZE_COUNT; ++i) {
            ImFontConfig cfg;
            cfg.OversampleH = 2;
            cfg.OversampleV = 1;
            cfg.PixelSnapH = false;
            const char* file = b == 1 && haveBold ? BOLD : REGULAR;
            ImFont* f = AddFont(*s.atlas, file, SIZES[i], cfg, s.latinRanges.data());
            if (haveCjk) {
                ImFontConfig merge;
                merge.MergeMode = true;
                merge.OversampleH = 1;
                merge.OversampleV = 1;
                // Font sizes are ascent-to-descent heights; Noto CJK's is about 1.45 em against DejaVu's 1.16,
                // so it is baked larger to match the Latin letters.
                AddFont(*s.atlas, CJK, SIZES[i] * CJK_SIZE_RATIO, merge, s.cjkRanges.data());
            }
            s.fonts[b][i] = f;
        }
    if (!s.atlas->Build()) {
        Log::Error("UI fonts: the font atlas could not be built");
        s.failed = true;
        for (auto& row : s.fonts)
            for (auto& f : row) f = nullptr;
    }
    s.pixelsReleased = false;
    if (!s.failed && !s.cacheWritten && !cache.empty()) {
        for (size_t i = 0; i < std::size(flat); ++i) flat[i] = s.fonts[i / SIZE_COUNT][i % SIZE_COUNT];
        UIFontCache::Save(*s.atlas, flat, std::size(flat), key, cache);
        s.cacheWritten = true;
    }
    // Without a window the glyphs' places and sizes are all that is used.
    if (Application::isHeadless() && !keepPixels) ReleasePixels();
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
        if (cp < 0x80 || cp > 0xFFFF || InRanges(BASE_RANGES, cp)) continue;
        if (s.extra.insert(cp).second) s.dirty = true;
    }
}

bool AlphaPixels(unsigned char*& pixels, int& width, int& height) {
    auto& s = S();
    if (s.pixelsReleased || s.dirty) Build(true);
    pixels = nullptr;
    width = height = 0;
    if (s.failed || !s.atlas || s.pixelsReleased) return false;
    s.atlas->GetTexDataAsAlpha8(&pixels, &width, &height);
    return pixels != nullptr;
}

void ReleasePixels() {
    auto& s = S();
    if (!s.atlas || s.pixelsReleased) return;
    s.atlas->ClearTexData();
    s.pixelsReleased = true;
}

void Reset() {
    uint64_t generation = S().generation;
    S() = FontState{};
    S().generation = generation;  // texts still compare against it
}

uint64_t generation() {
    auto& s = S();
    if (s.dirty) Build();
    return s.generation;
}

}  // namespace engine::UIFonts
