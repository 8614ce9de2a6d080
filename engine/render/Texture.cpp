/*
 * Holds image pixels lazily. A texture is either an encoded image, blank, or decoded into _pixels,
 * and the accessors call DecodePixels before touching _pixels in the first two states. Loading
 * reads only the header and keeps a copy of the bytes; DecodeTogether does the postponed work for
 * many textures on several threads. Decoding changes mutable members without a lock, so one
 * texture must not be first read from two threads at once.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

#include <stb_image.h>

#include "engine/render/GpuResources.h"
#include "engine/services/Files.h"
#include "engine/services/Log.h"

namespace engine {

// Only the size is stored here; _pixels stays empty until something reads or writes a pixel. The
// minimum of 1 also keeps the clamping in GetPixel32 within a valid range.
Texture2D::Texture2D(int width, int height)
    : _width(std::max(1, width)),
      _height(std::max(1, height)),
      _blank(true),
      _id(gpu::NextResourceId()) {}

// The copy takes a fresh id, so destroying one texture does not release the other's GPU resource.
// Encoded bytes are shared since they are const, while decoded pixels are duplicated; the version
// starts again at 1.
Texture2D::Texture2D(const Texture2D& other)
    : std::enable_shared_from_this<Texture2D>(),
      filterMode(other.filterMode),
      wrapMode(other.wrapMode),
      _name(other._name),
      _width(other._width),
      _height(other._height),
      _pixels(other._pixels),
      _png(other._png),
      _blank(other._blank),
      _id(gpu::NextResourceId()) {}

Texture2D::Texture2D(Encoded, int width, int height, std::shared_ptr<const std::string> png)
    : _width(width), _height(height), _png(std::move(png)), _id(gpu::NextResourceId()) {}

Texture2D::~Texture2D() { gpu::ReleaseTexture(_id); }

namespace {

// Fully transparent pixels often carry black; filtering and mipmaps would blend that into the edges of a
// sprite as a dark fringe. Their colour is grown outward from the visible pixels instead (alpha stays 0).
void BleedTransparentColour(std::vector<Color32>& px, int w, int h) {
    // Each pass grows the colour by one pixel, diagonals included, so it reaches 4 pixels from the
    // visible ones; whatever lies beyond gets their mean colour.
    constexpr int PASSES = 4;
    std::vector<uint8_t> known(px.size());
    uint64_t sum[3] = {0, 0, 0};
    uint64_t count = 0;
    for (size_t i = 0; i < px.size(); ++i) {
        known[i] = px[i].a > 0;
        if (known[i]) sum[0] += px[i].r, sum[1] += px[i].g, sum[2] += px[i].b, ++count;
    }
    // Nothing to fill from, or nothing to fill. Leaving here also keeps the mean below from
    // dividing by zero.
    if (count == 0 || count == px.size()) return;
    std::vector<size_t> grown;
    for (int pass = 0; pass < PASSES; ++pass) {
        grown.clear();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                size_t i = static_cast<size_t>(y) * w + x;
                if (known[i]) continue;
                int r = 0, g = 0, b = 0, n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                        size_t j = static_cast<size_t>(ny) * w + nx;
                        if (!known[j]) continue;
                        r += px[j].r, g += px[j].g, b += px[j].b, ++n;
                    }
                if (n == 0) continue;
                // The plain average of the known neighbours, rounded down: reds of 100 and 201
                // give 301 / 2 = 150.
                px[i] =
                    Color32(static_cast<uint8_t>(r / n), static_cast<uint8_t>(g / n), static_cast<uint8_t>(b / n), 0);
                grown.push_back(i);
            }
        if (grown.empty()) break;
        // Marked only after the whole pass, so pixels filled in this pass do not feed each other
        // and the result does not depend on the scan order.
        for (size_t i : grown) known[i] = 1;
    }
    Color32 mean(static_cast<uint8_t>(sum[0] / count), static_cast<uint8_t>(sum[1] / count),
                 static_cast<uint8_t>(sum[2] / count), 0);
    for (size_t i = 0; i < px.size(); ++i)
        if (!known[i]) px[i] = mean;
}

}  // namespace

std::shared_ptr<Texture2D> Texture2D::DecodePng(const void* data, size_t size, const std::string& name,
                                                std::string& error) {
    // stb_image takes the length as an int, so a larger size would not survive the casts below.
    if (size > static_cast<size_t>(INT32_MAX)) {
        error = "too large to read";
        return nullptr;
    }
    int w = 0, h = 0, channels = 0;
    // Tested before the general check so that an oversized image with a readable header gets a
    // message giving its dimensions.
    if (stbi_info_from_memory(static_cast<const unsigned char*>(data), static_cast<int>(size), &w, &h, &channels) &&
        (w > MAX_TEXTURE_SIZE || h > MAX_TEXTURE_SIZE)) {
        error = std::to_string(w) + " x " + std::to_string(h) + " pixels is too large: a texture is at most " +
                std::to_string(MAX_TEXTURE_SIZE) + " pixels on a side";
        return nullptr;
    }
    if (!stbi_info_from_memory(static_cast<const unsigned char*>(data), static_cast<int>(size), &w, &h, &channels) ||
        w < 1 || h < 1) {
        error =
            std::string("not a readable image (") + (stbi_failure_reason() ? stbi_failure_reason() : "unknown") + ")";
        return nullptr;
    }
    // Copies the bytes, because decoding may happen long after the caller's buffer is gone.
    auto png = std::make_shared<const std::string>(static_cast<const char*>(data), size);
    std::shared_ptr<Texture2D> tex(new Texture2D(Encoded{}, w, h, std::move(png)));
    tex->_name = name;
    return tex;
}

void Texture2D::DecodePixels() const {
    // Leaves the encoded state before decoding, and the pixels are filled with transparent black
    // first: a failure below then keeps that result and is logged once, not on every read.
    auto png = std::move(_png);
    _png.reset();
    _pixels.assign(static_cast<size_t>(_width) * _height, Color32(0, 0, 0, 0));
    // A blank texture has no bytes to decode, so the fill above is already its final content.
    if (std::exchange(_blank, false)) return;
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(png->data()),
                                                  static_cast<int>(png->size()), &w, &h, &channels, 4);
    if (!pixels || w != _width || h != _height) {
        Log::Error("Texture: " + _name + ": not a readable image (" +
                   (stbi_failure_reason() ? stbi_failure_reason() : "unknown") + ")");
        stbi_image_free(pixels);
        return;
    }
    // Images are stored from the top row; textures count rows from the bottom.
    for (int y = 0; y < h; ++y)
        std::memcpy(&_pixels[static_cast<size_t>(y) * w], pixels + static_cast<size_t>(h - 1 - y) * w * 4,
                    static_cast<size_t>(w) * 4);
    stbi_image_free(pixels);
    BleedTransparentColour(_pixels, w, h);
}

void Texture2D::DecodeTogether(std::vector<const Texture2D*> textures) {
    std::erase_if(textures, [](const Texture2D* t) { return !t || !t->_png; });
    std::sort(textures.begin(), textures.end());
    // Sorting brings repeated pointers together for unique to drop; a texture listed twice could
    // otherwise be decoded by two threads at the same time.
    textures.erase(std::unique(textures.begin(), textures.end()), textures.end());
    std::atomic<size_t> next{0};
    auto decode = [&] {
        // The atomic increment hands each index to exactly one thread, so a thread that drew small
        // images simply takes more of them.
        for (size_t i; (i = next++) < textures.size();) textures[i]->DecodePixels();
    };
    constexpr size_t MAX_HELPERS = 3;
    std::vector<std::thread> helpers;
    // Starts at 1 because the calling thread decodes too: one texture needs no helper, two get
    // one, and ten get three.
    for (size_t k = 1; k < textures.size() && helpers.size() < MAX_HELPERS; ++k) {
        try {
            helpers.emplace_back(decode);
        } catch (const std::system_error&) {
            break;  // the calling thread decodes the rest
        }
    }
    decode();
    // The helpers use `next` and `textures` by reference, so they must finish before this function
    // returns.
    for (std::thread& h : helpers) h.join();
}

std::shared_ptr<Texture2D> Texture2D::LoadPngFromMemory(const void* data, size_t size, const std::string& name) {
    std::string error;
    auto tex = DecodePng(data, size, name, error);
    if (!tex) Log::Error("Texture: " + name + ": " + error);
    return tex;
}

std::shared_ptr<Texture2D> Texture2D::LoadPng(const std::filesystem::path& path) {
    auto bytes = ReadFile(path);
    if (!bytes) {
        Log::Error("Texture: cannot open " + path.string());
        return nullptr;
    }
    // The name is the file name without folder or extension: "crops/wheat.png" becomes "wheat".
    return LoadPngFromMemory(bytes->data(), bytes->size(), path.stem().string());
}

const std::shared_ptr<Texture2D>& Texture2D::whiteTexture() {
    static std::shared_ptr<Texture2D> white = [] {
        auto t = std::make_shared<Texture2D>(1, 1);
        t->SetPixel(0, 0, Color::white());
        t->SetName("white");
        return t;
    }();
    return white;
}

Color32 Texture2D::GetPixel32(int x, int y) const {
    if (_png || _blank) DecodePixels();
    x = std::clamp(x, 0, _width - 1);
    y = std::clamp(y, 0, _height - 1);
    return _pixels[static_cast<size_t>(y) * _width + x];
}

Color Texture2D::GetPixel(int x, int y) const { return GetPixel32(x, y).ToColor(); }

void Texture2D::SetPixel(int x, int y, Color c) {
    // Checked before decoding, so an ignored write does not cost a decode.
    if (x < 0 || y < 0 || x >= _width || y >= _height) return;
    // The existing pixels must be in place first: _pixels may still be empty, and a later decode
    // would overwrite this write. The version is untouched, so Apply has to follow for the GPU to
    // see the change.
    if (_png || _blank) DecodePixels();
    _pixels[static_cast<size_t>(y) * _width + x] = Color32(c);
}

void Texture2D::SetPixels32(std::vector<Color32> pixels) {
    size_t count = static_cast<size_t>(_width) * _height;
    if (pixels.size() != count) {
        Log::Warning("Texture: SetPixels32 needs " + std::to_string(count) + " pixels, got " +
                     std::to_string(pixels.size()));
        return;
    }
    // Both pending states are dropped without decoding, since every pixel is replaced; were either
    // kept, the next read would overwrite the new pixels.
    _png.reset();
    _blank = false;
    _pixels = std::move(pixels);
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                       float pixelsPerUnit, Vector4 border) {
    auto s = std::make_shared<Sprite>();
    if (!texture) texture = Texture2D::whiteTexture();
    // Read before the move below, which leaves `texture` null.
    s->_name = texture->name();
    s->_texture = std::move(texture);
    s->_rect = rect;
    s->_pivot = pivot;
    // Zero or a negative scale falls back to 100, which keeps the division in size() valid.
    s->_pixelsPerUnit = pixelsPerUnit > 0 ? pixelsPerUnit : 100.0f;
    s->_border = border;
    return s;
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, float pixelsPerUnit) {
    if (!texture) texture = Texture2D::whiteTexture();
    Rect r(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height()));
    return Create(std::move(texture), r, {0.5f, 0.5f}, pixelsPerUnit);
}

Rect Sprite::uvRect() const {
    float w = static_cast<float>(_texture->width()), h = static_cast<float>(_texture->height());
    // In a 256 x 128 texture, the rect (64, 32, 64, 64) becomes (0.25, 0.25, 0.25, 0.5).
    return {_rect.x / w, _rect.y / h, _rect.width / w, _rect.height / h};
}

}  // namespace engine
