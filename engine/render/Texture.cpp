#include "engine/render/Texture.h"

#include <algorithm>
#include <cstring>

#include <stb_image.h>

#include "engine/render/GpuResources.h"
#include "engine/services/Files.h"
#include "engine/services/Log.h"

namespace engine {

Texture2D::Texture2D(int width, int height)
    : _width(std::max(1, width)), _height(std::max(1, height)), _pixels(static_cast<size_t>(_width) * _height, Color32(0, 0, 0, 0)),
      _id(gpu::NextResourceId()) {}

Texture2D::Texture2D(const Texture2D& other)
    : std::enable_shared_from_this<Texture2D>(), filterMode(other.filterMode), wrapMode(other.wrapMode), _name(other._name), _width(other._width),
      _height(other._height), _pixels(other._pixels), _id(gpu::NextResourceId()) {}

Texture2D::~Texture2D() { gpu::ReleaseTexture(_id); }

std::shared_ptr<Texture2D> Texture2D::DecodePng(const void* data, size_t size, const std::string& name, std::string& error) {
    if (size > static_cast<size_t>(INT32_MAX)) {
        error = "too large to read";
        return nullptr;
    }
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load_from_memory(static_cast<const unsigned char*>(data), static_cast<int>(size), &w, &h, &channels, 4);
    if (!pixels) {
        error = std::string("not a readable image (") + (stbi_failure_reason() ? stbi_failure_reason() : "unknown") + ")";
        return nullptr;
    }
    auto tex = std::make_shared<Texture2D>(w, h);
    tex->_name = name;
    // Images are stored from the top row; textures count rows from the bottom.
    for (int y = 0; y < h; ++y)
        std::memcpy(&tex->_pixels[static_cast<size_t>(y) * w], pixels + static_cast<size_t>(h - 1 - y) * w * 4, static_cast<size_t>(w) * 4);
    stbi_image_free(pixels);
    return tex;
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
    x = std::clamp(x, 0, _width - 1);
    y = std::clamp(y, 0, _height - 1);
    return _pixels[static_cast<size_t>(y) * _width + x];
}

Color Texture2D::GetPixel(int x, int y) const { return GetPixel32(x, y).ToColor(); }

void Texture2D::SetPixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return;
    _pixels[static_cast<size_t>(y) * _width + x] = Color32(c);
}

void Texture2D::SetPixels32(std::vector<Color32> pixels) {
    if (pixels.size() != _pixels.size()) {
        Log::Warning("Texture: SetPixels32 needs " + std::to_string(_pixels.size()) + " pixels, got " + std::to_string(pixels.size()));
        return;
    }
    _pixels = std::move(pixels);
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot, float pixelsPerUnit, Vector4 border) {
    auto s = std::make_shared<Sprite>();
    if (!texture) texture = Texture2D::whiteTexture();
    s->_name = texture->name();
    s->_texture = std::move(texture);
    s->_rect = rect;
    s->_pivot = pivot;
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
    return {_rect.x / w, _rect.y / h, _rect.width / w, _rect.height / h};
}

}  // namespace engine
