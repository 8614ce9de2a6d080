// Images for drawing: Texture2D (from a PNG, or made at run time pixel by pixel) and Sprite (a rectangle of
// a texture with a pivot, a border for sliced drawing and a pixels-per-unit scale).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector4.h"

namespace engine {

enum class FilterMode { Point, Bilinear };
enum class TextureWrapMode { Clamp, Repeat };

class Texture2D : public std::enable_shared_from_this<Texture2D> {
public:
    // Sizes below 1 are raised to 1. Pixels start transparent black.
    Texture2D(int width, int height);
    Texture2D(const Texture2D& other);
    Texture2D& operator=(const Texture2D&) = delete;
    virtual ~Texture2D();

    // A camera's drawing target (RenderTexture): its pixels live on the GPU only.
    virtual bool isRenderTexture() const { return false; }

    // The largest width or height a GPU of every target takes; a larger image is refused from its header,
    // before its pixels are decoded.
    static constexpr int MAX_TEXTURE_SIZE = 8192;

    // Null (and a logged error naming the file) when the file is missing, not a readable image, or larger
    // than MAX_TEXTURE_SIZE on a side. The header is read at once; the pixels are decoded when first used
    // (drawn or read), so images a run never shows take only their file's bytes. A file whose pixels turn
    // out unreadable then logs the error and reads transparent black.
    static std::shared_ptr<Texture2D> LoadPng(const std::filesystem::path& path);
    static std::shared_ptr<Texture2D> LoadPngFromMemory(const void* data, size_t size, const std::string& name = {});
    // The same without logging: null and the reason in `error`.
    static std::shared_ptr<Texture2D> DecodePng(const void* data, size_t size, const std::string& name,
                                                std::string& error);
    // One white pixel: the texture of untextured sprites.
    static const std::shared_ptr<Texture2D>& whiteTexture();

    const std::string& name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    int width() const { return _width; }
    int height() const { return _height; }

    // (0, 0) is the bottom-left pixel. Reads outside the texture clamp to the edge; writes outside are ignored.
    Color GetPixel(int x, int y) const;
    Color32 GetPixel32(int x, int y) const;
    void SetPixel(int x, int y, Color c);
    void SetPixels32(std::vector<Color32> pixels);  // row by row from the bottom; a wrong count is ignored
    const std::vector<Color32>& pixels32() const {
        if (_png || _blank) DecodePixels();
        return _pixels;
    }
    // Sends pixel changes to the GPU at the next drawn frame.
    void Apply() { ++_version; }
    // Decodes the pixels of those of `textures` still held as image files, several at once on helper
    // threads (a frame that first shows many images); returns once all are decoded. Nothing else may use
    // these textures meanwhile.
    static void DecodeTogether(std::vector<const Texture2D*> textures);

    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Clamp;

    uint64_t id() const { return _id; }
    uint64_t version() const { return _version; }

private:
    struct Encoded {};
    Texture2D(Encoded, int width, int height, std::shared_ptr<const std::string> png);
    void DecodePixels() const;

    std::string _name;
    int _width, _height;
    mutable std::vector<Color32> _pixels;
    mutable std::shared_ptr<const std::string> _png;  // the image file while its pixels are not decoded
    mutable bool _blank = false;  // transparent black not yet stored (a render target never stores it)
    uint64_t _id;
    uint64_t _version = 1;
};

// What a camera with this as its target draws into, shown by the UI like any texture (a diorama, a
// mini-map). Its pixels stay on the GPU: the CPU-side pixels read transparent black.
class RenderTexture : public Texture2D {
public:
    RenderTexture(int width, int height) : Texture2D(width, height) {}
    static std::shared_ptr<RenderTexture> Create(int width, int height) {
        return std::make_shared<RenderTexture>(width, height);
    }
    bool isRenderTexture() const override { return true; }
};

class Sprite : public std::enable_shared_from_this<Sprite> {
public:
    // `rect` in pixels of the texture; `pivot` normalised in the rect (0.5, 0.5 is the centre);
    // `border` in pixels (left, bottom, right, top) for sliced drawing.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot = {0.5f, 0.5f},
                                          float pixelsPerUnit = 100.0f, Vector4 border = {});
    // The whole texture, pivot at the centre.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, float pixelsPerUnit = 100.0f);

    const std::string& name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    const std::shared_ptr<Texture2D>& texture() const { return _texture; }
    const Rect& rect() const { return _rect; }
    Vector2 pivot() const { return _pivot; }
    float pixelsPerUnit() const { return _pixelsPerUnit; }
    const Vector4& border() const { return _border; }
    // Size in world units.
    Vector2 size() const { return {_rect.width / _pixelsPerUnit, _rect.height / _pixelsPerUnit}; }
    // The rect in 0..1 texture coordinates.
    Rect uvRect() const;

private:
    std::string _name;
    std::shared_ptr<Texture2D> _texture;
    Rect _rect;
    Vector2 _pivot;
    float _pixelsPerUnit = 100.0f;
    Vector4 _border;
};

}  // namespace engine
