// A sprite (or a plain colour) in a UI rectangle: simple, nine-sliced, or filled horizontally, vertically or
// radially by a fill amount.
#pragma once

#include <memory>

#include "engine/math/Rect.h"
#include "engine/math/Vector4.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Sprite;
class Texture2D;

// What the UI draws of a sprite: its texture, the part of it (0..1 texture coordinates), its size in
// pixels, its border (left, bottom, right, top pixels) and its pixels per unit.
struct SpriteView {
    std::shared_ptr<Texture2D> texture;
    Rect uv{0, 0, 1, 1};
    Vector2 size;
    Vector4 border;
    float pixelsPerUnit = 100.0f;
};

class Image : public Graphic {
public:
    ENGINE_COMPONENT(Image)
    enum class Type { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
    // Fill origins: Horizontal 0 left / 1 right; Vertical 0 bottom / 1 top; Radial90 0 bottom-left,
    // 1 top-left, 2 top-right, 3 bottom-right; Radial180 0 bottom, 1 left, 2 top, 3 right; Radial360
    // 0 bottom, 1 right, 2 top, 3 left.
    static constexpr int ORIGIN_LEFT = 0, ORIGIN_RIGHT = 1, ORIGIN_BOTTOM = 0, ORIGIN_TOP = 1;
    static constexpr int ORIGIN360_BOTTOM = 0, ORIGIN360_RIGHT = 1, ORIGIN360_TOP = 2, ORIGIN360_LEFT = 3;

    Image() = default;
    Image(const Image&) = default;

    const std::shared_ptr<Sprite>& sprite() const { return _sprite; }
    void SetSprite(std::shared_ptr<Sprite> sprite);
    // A sprite given directly as a view of a texture (made at run time).
    void SetSpriteView(const SpriteView& view);
    bool hasSprite() const { return _hasView; }
    const SpriteView& spriteView() const { return _view; }

    Type type() const { return _type; }
    void SetType(Type t) {
        _type = t;
        SetVerticesDirty();
    }
    FillMethod fillMethod() const { return _fillMethod; }
    void SetFillMethod(FillMethod m) {
        _fillMethod = m;
        SetVerticesDirty();
    }
    int fillOrigin() const { return _fillOrigin; }
    void SetFillOrigin(int o) {
        _fillOrigin = o;
        SetVerticesDirty();
    }
    bool fillClockwise() const { return _fillClockwise; }
    void SetFillClockwise(bool cw) {
        _fillClockwise = cw;
        SetVerticesDirty();
    }
    float fillAmount() const { return _fillAmount; }
    // Clamped to 0..1.
    void SetFillAmount(float v);
    // Horizontal and vertical fills of a sprite with a border draw the filled part nine-sliced, so a bar
    // keeps its rounded ends at every length.
    bool fillSliced() const { return _fillSliced; }
    void SetFillSliced(bool v) {
        _fillSliced = v;
        SetVerticesDirty();
    }
    bool fillCenter() const { return _fillCenter; }
    void SetFillCenter(bool v) {
        _fillCenter = v;
        SetVerticesDirty();
    }
    bool preserveAspect() const { return _preserveAspect; }
    void SetPreserveAspect(bool v) {
        _preserveAspect = v;
        SetVerticesDirty();
    }
    float pixelsPerUnitMultiplier() const { return _ppuMultiplier; }
    void SetPixelsPerUnitMultiplier(float v) {
        _ppuMultiplier = v > 0.01f ? v : 0.01f;
        SetVerticesDirty();
    }

    // Sizes the rectangle to the sprite's size.
    void SetNativeSize();
    float preferredWidth() override;
    float preferredHeight() override;

protected:
    void OnPopulateMesh(UIMesh& mesh) override;

private:
    float UnitsPerPixel() const;
    void AddSliced(UIMesh& mesh, Rect r, Color32 c) const;
    void AddRadial(UIMesh& mesh, Rect r, Color32 c) const;

    std::shared_ptr<Sprite> _sprite;
    SpriteView _view;
    bool _hasView = false;
    Type _type = Type::Simple;
    FillMethod _fillMethod = FillMethod::Radial360;
    int _fillOrigin = 0;
    bool _fillClockwise = true;
    float _fillAmount = 1.0f;
    bool _fillSliced = true;
    bool _fillCenter = true;
    bool _preserveAspect = false;
    float _ppuMultiplier = 1.0f;
};

}  // namespace engine
