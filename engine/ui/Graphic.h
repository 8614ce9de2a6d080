// The drawable UI components' base (colour, raycast target, a cached mesh in local space), the mesh they
// build, the shadow and outline effects that add to it, and the mask that clips a subtree.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/ui/ILayoutElement.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIChanges.h"

namespace engine {

class Canvas;
class Texture2D;

// A vertex as the UI drawing hands it to ImGui: screen position, texture coordinates, packed colour.
struct UIScreenVertex {
    float x, y, u, v;
    uint32_t color;
};

// What the UI drawing made of a graphic's mesh last time, kept while nothing it depends on changes.
struct UIDrawCache {
    std::vector<UIScreenVertex> vertices;
    uint64_t meshVersion = ~uint64_t{0};
    uint64_t transformVersion = ~uint64_t{0};
    Color tint;
    float alpha = -1.0f, screenHeight = -1.0f, scaleX = 0.0f, scaleY = 0.0f;
    float whiteU = -1.0f, whiteV = -1.0f;
    bool untextured = false;
};

struct UIVertex {
    Vector2 position;  // local space of the graphic's rectangle
    Vector2 uv;
    Color32 color;
};

// Triangles with one texture (null: untextured).
struct UIMesh {
    std::vector<UIVertex> vertices;
    std::vector<uint32_t> indices;
    std::shared_ptr<Texture2D> texture;  // null: untextured
    bool fontAtlas = false;              // textured with the UI font atlas (texts)

    void Clear() {
        vertices.clear();
        indices.clear();
    }
    void AddVertex(Vector2 p, Vector2 uv, Color32 c) { vertices.push_back({p, uv, c}); }
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
        indices.push_back(a);
        indices.push_back(b);
        indices.push_back(c);
    }
    // An axis-aligned quad, counter-clockwise from the lower-left corner.
    void AddQuad(Vector2 min, Vector2 max, Vector2 uvMin, Vector2 uvMax, Color32 c);
    // Sum of the triangles' areas: what the fill tests measure.
    float Area() const;
};

class Graphic : public Component, public ILayoutElement {
public:
    Graphic() = default;
    Graphic(const Graphic& o);

    const Color& color() const { return _color; }
    void SetColor(const Color& c);
    float alpha() const { return _color.a; }
    void SetAlpha(float a);
    // Whether hits stop on this graphic (an invisible full-screen image makes an input blocker).
    bool raycastTarget = true;

    // The colour a selectable's transition multiplies in.
    const Color& tint() const { return _tint; }
    void SetTint(const Color& c);

    RectTransform* rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }
    // The canvas it is drawn with, or null.
    Canvas* canvas() const;

    // The mesh in local space, with the object's effects; rebuilt when dirty or when the rectangle changes.
    const UIMesh& GetMesh();
    void SetVerticesDirty() { _dirty = true; }
    // Grows whenever the mesh is rebuilt.
    uint64_t meshVersion() const { return _meshVersion; }
    // Owned by the UI drawing.
    UIDrawCache& drawCache() { return _drawCache; }

    void OnEnable() override;
    void OnDisable() override;

protected:
    // Builds the mesh in local space, colours included.
    virtual void OnPopulateMesh(UIMesh& mesh);
    // Called before a rebuild; a text checks its font there.
    virtual bool NeedsRebuild() { return false; }
    // Called before a change of what layout reads of this graphic (a text, a sprite): the canvases note
    // the sizes layout read of it and lay out again only when they differ after the change.
    void SetLayoutInputDirty();
    Color32 VertexColor() const { return Color32(_color); }

private:
    Color _color = Color::white();
    Color _tint = Color::white();
    UIMesh _mesh;
    Rect _meshRect;
    bool _dirty = true;
    uint64_t _meshVersion = 0;
    UIDrawCache _drawCache;
};

// Adds to the mesh of the graphic on the same object.
class BaseMeshEffect : public Component {
public:
    virtual void ModifyMesh(UIMesh& mesh) = 0;
    void OnEnable() override { MarkGraphicDirty(); }
    void OnDisable() override { MarkGraphicDirty(); }

protected:
    void MarkGraphicDirty();
};

// A copy of the mesh behind it, moved by effectDistance and drawn in effectColor.
class Shadow : public BaseMeshEffect {
public:
    ENGINE_COMPONENT(Shadow)
    const Color& effectColor() const { return _effectColor; }
    void SetEffectColor(const Color& c);
    Vector2 effectDistance() const { return _effectDistance; }
    void SetEffectDistance(Vector2 d);
    // Multiplies the effect's alpha by the graphic's own.
    bool useGraphicAlpha = true;
    void ModifyMesh(UIMesh& mesh) override;

protected:
    void AddCopy(UIMesh& mesh, size_t count, Vector2 offset) const;
    Color _effectColor{0.0f, 0.0f, 0.0f, 0.5f};
    Vector2 _effectDistance{1.0f, -1.0f};
};

// Four shadows around the mesh.
class Outline : public Shadow {
public:
    ENGINE_COMPONENT(Outline)
    void ModifyMesh(UIMesh& mesh) override;
};

// Clips the drawing and the hits of its descendants to its rectangle (its screen bounds).
class Mask : public Component {
public:
    ENGINE_COMPONENT(Mask)
    // Whether the graphic on the mask's own object is drawn.
    bool showMaskGraphic = true;
    RectTransform* rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }
    void OnEnable() override { UIChanges::Layout(); }
    void OnDisable() override { UIChanges::Layout(); }
};

}  // namespace engine
