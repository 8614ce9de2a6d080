#include "engine/ui/UIFontCache.h"

#include <imgui.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/services/Files.h"

namespace engine::UIFontCache {

namespace {

constexpr char MAGIC[8] = {'F', 'A', 'R', 'M', 'F', 'N', 'T', '1'};

// The file's header names what it was baked from; any difference (fonts, sizes, ranges, this ImGui and
// its glyph layout) makes it unusable.
std::string FullKey(const std::string& key) {
    return key + "|imgui " IMGUI_VERSION "|glyph " + std::to_string(sizeof(ImFontGlyph));
}

struct FontHeader {
    float fontSize, ascent, descent;
    uint32_t fallbackChar, ellipsisChar, dotChar;
    uint32_t glyphCount;
};

struct AtlasHeader {
    int32_t width, height;
    float uvScaleX, uvScaleY, whiteU, whiteV;
};

template <class T> void Put(std::string& out, const T& value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

class Reader {
public:
    explicit Reader(std::string_view data) : _data(data) {}
    template <class T> bool Get(T& value) { return Bytes(&value, sizeof value); }
    bool Bytes(void* to, size_t n) {
        if (_data.size() - _at < n) return false;
        std::memcpy(to, _data.data() + _at, n);
        _at += n;
        return true;
    }
    size_t left() const { return _data.size() - _at; }
    const char* here() const { return _data.data() + _at; }

private:
    std::string_view _data;
    size_t _at = 0;
};

// The file mapped read-only: a run without a window reads only the glyph tables, not the pixels after them.
// Empty when the file cannot be opened or mapped.
class Mapped {
public:
    explicit Mapped(const std::filesystem::path& file) {
        // Not blocking: a FIFO or device in the file's place is not waited on (only a regular file is mapped).
        int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            void* p = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (p != MAP_FAILED) _data = std::string_view(static_cast<const char*>(p), static_cast<size_t>(st.st_size));
        }
        ::close(fd);
    }
    ~Mapped() {
        if (!_data.empty()) ::munmap(const_cast<char*>(_data.data()), _data.size());
    }
    Mapped(const Mapped&) = delete;
    Mapped& operator=(const Mapped&) = delete;
    std::string_view data() const { return _data; }

private:
    std::string_view _data;
};

}  // namespace

bool Save(ImFontAtlas& atlas, ImFont* const* fonts, size_t count, const std::string& key,
          const std::filesystem::path& file) {
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    if (!atlas.TexPixelsAlpha8 || atlas.TexWidth <= 0 || atlas.TexHeight <= 0) return false;
    atlas.GetTexDataAsAlpha8(&pixels, &w, &h);
    std::string out(MAGIC, sizeof MAGIC);
    std::string full = FullKey(key);
    Put(out, static_cast<uint32_t>(full.size()));
    out += full;
    Put(out, static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i) {
        const ImFont* f = fonts[i];
        if (!f) return false;
        FontHeader fh{f->FontSize,
                      f->Ascent,
                      f->Descent,
                      f->FallbackChar,
                      f->EllipsisChar,
                      f->DotChar,
                      static_cast<uint32_t>(f->Glyphs.Size)};
        Put(out, fh);
        out.append(reinterpret_cast<const char*>(f->Glyphs.Data), sizeof(ImFontGlyph) * f->Glyphs.Size);
    }
    AtlasHeader ah{w, h, atlas.TexUvScale.x, atlas.TexUvScale.y, atlas.TexUvWhitePixel.x, atlas.TexUvWhitePixel.y};
    Put(out, ah);
    out.append(reinterpret_cast<const char*>(pixels), static_cast<size_t>(w) * h);

    // Written whole under another name first, so that a run stopped halfway leaves no cut file behind.
    return WriteFileAtomic(file, out);
}

bool Load(ImFontAtlas& atlas, ImFont** fonts, size_t count, const std::string& key, const std::filesystem::path& file,
          bool withPixels) {
    // The cache is only ever replaced whole (written under another name, then renamed), so the mapping
    // cannot shrink under the reader.
    Mapped mapped(file);
    if (mapped.data().empty()) return false;
    Reader r(mapped.data());
    char magic[sizeof MAGIC];
    uint32_t keySize = 0, fontCount = 0;
    std::string full = FullKey(key);
    if (!r.Bytes(magic, sizeof magic) || std::memcmp(magic, MAGIC, sizeof MAGIC) != 0 || !r.Get(keySize) ||
        keySize != full.size())
        return false;
    std::string stored(keySize, '\0');
    if (!r.Bytes(stored.data(), keySize) || stored != full || !r.Get(fontCount) || fontCount != count) return false;

    std::vector<FontHeader> headers(count);
    std::vector<std::vector<ImFontGlyph>> glyphs(count);
    for (size_t i = 0; i < count; ++i) {
        if (!r.Get(headers[i]) || headers[i].glyphCount == 0 || headers[i].glyphCount > 0x10000) return false;
        glyphs[i].resize(headers[i].glyphCount);
        if (!r.Bytes(glyphs[i].data(), sizeof(ImFontGlyph) * glyphs[i].size())) return false;
    }
    AtlasHeader ah{};
    if (!r.Get(ah) || ah.width <= 0 || ah.height <= 0 || ah.width > 16384 || ah.height > 16384) return false;
    size_t pixelCount = static_cast<size_t>(ah.width) * ah.height;
    // The pixels must all be there, and nothing after them, even when they are not read.
    if (r.left() != pixelCount) return false;
    unsigned char* pixels = nullptr;
    if (withPixels) {
        pixels = static_cast<unsigned char*>(IM_ALLOC(pixelCount));
        std::memcpy(pixels, r.here(), pixelCount);
    }

    atlas.TexWidth = ah.width;
    atlas.TexHeight = ah.height;
    atlas.TexUvScale = ImVec2(ah.uvScaleX, ah.uvScaleY);
    atlas.TexUvWhitePixel = ImVec2(ah.whiteU, ah.whiteV);
    atlas.TexPixelsAlpha8 = pixels;
    atlas.TexReady = true;
    for (size_t i = 0; i < count; ++i) {
        ImFont* f = IM_NEW(ImFont);
        f->ContainerAtlas = &atlas;
        f->FontSize = headers[i].fontSize;
        f->Ascent = headers[i].ascent;
        f->Descent = headers[i].descent;
        f->FallbackChar = static_cast<ImWchar>(headers[i].fallbackChar);
        f->EllipsisChar = static_cast<ImWchar>(headers[i].ellipsisChar);
        f->DotChar = static_cast<ImWchar>(headers[i].dotChar);
        f->Glyphs.resize(static_cast<int>(glyphs[i].size()));
        std::memcpy(f->Glyphs.Data, glyphs[i].data(), sizeof(ImFontGlyph) * glyphs[i].size());
        f->BuildLookupTable();
        atlas.Fonts.push_back(f);
        fonts[i] = f;
    }
    return true;
}

}  // namespace engine::UIFontCache
