/*
 * Builds UI meshes on demand and keeps them until something they depend on changes. Setters on a
 * graphic or its effects mostly just mark it dirty; GetMesh then has OnPopulateMesh fill the mesh
 * and passes it through the enabled effects on the same object. Shadow and Outline put their
 * copies at the front of the vertex and index lists, because triangles that come earlier are drawn
 * behind. Each rebuild raises the mesh version, by which a user of the mesh can tell that its own
 * derived data is out of date.
 */
#include "engine/ui/Graphic.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIChanges.h"

namespace engine {

void UIMesh::AddQuad(Vector2 mn, Vector2 mx, Vector2 uvMin, Vector2 uvMax, Color32 c) {
    // Taken before the vertices are added, so the quad can join a mesh that already has some:
    // after four vertices its triangles are 4, 5, 6 and 6, 7, 4.
    auto base = static_cast<uint32_t>(vertices.size());
    AddVertex(mn, uvMin, c);
    AddVertex({mn.x, mx.y}, {uvMin.x, uvMax.y}, c);
    AddVertex(mx, uvMax, c);
    AddVertex({mx.x, mn.y}, {uvMax.x, uvMin.y}, c);
    AddTriangle(base, base + 1, base + 2);
    AddTriangle(base + 2, base + 3, base);
}

float UIMesh::Area() const {
    double sum = 0.0;
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        Vector2 a = vertices[indices[i]].position, b = vertices[indices[i + 1]].position,
                c = vertices[indices[i + 2]].position;
        // The absolute value makes winding irrelevant. Overlaps count repeatedly: a 10 by 4 quad
        // gives 20 + 20 = 40, and 80 once a shadow has doubled it.
        sum += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5;
    }
    return static_cast<float>(sum);
}

// Copies the settings only. The mesh, its version and the draw cache start from their defaults,
// with the dirty flag set, so the copy builds its own mesh on first use.
Graphic::Graphic(const Graphic& o) : Component(o), raycastTarget(o.raycastTarget), _color(o._color), _tint(o._tint) {}

void Graphic::SetColor(const Color& c) {
    // The colour is baked into the vertices, so a change costs a rebuild; an equal colour keeps
    // the cached mesh.
    if (c == _color) return;
    _color = c;
    _dirty = true;
}
void Graphic::SetAlpha(float a) {
    Color c = _color;
    c.a = a;
    SetColor(c);
}
// Does not mark the mesh dirty, because VertexColor leaves the tint out of the vertices.
void Graphic::SetTint(const Color& c) { _tint = c; }

void Graphic::OnEnable() { UIChanges::GraphicToggled(this); }
void Graphic::OnDisable() { UIChanges::GraphicToggled(this); }
void Graphic::SetLayoutInputDirty() { UIChanges::LayoutInput(this); }

Canvas* Graphic::canvas() const {
    for (GameObject* go = gameObject(); go; go = go->parentObject())
        if (auto* c = go->GetComponent<Canvas>()) return c->sortingCanvas();
    return nullptr;
}

void Graphic::OnPopulateMesh(UIMesh& mesh) {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    Rect r = rt->rect();
    mesh.AddQuad(r.min(), r.max(), {0, 0}, {1, 1}, VertexColor());
}

const UIMesh& Graphic::GetMesh() {
    RectTransform* rt = rectTransform();
    Rect r = rt ? rt->rect() : Rect();
    // Comparing rectangles catches a resize that set no dirty flag. NeedsRebuild is asked only
    // when the first two tests fail, so an override cannot count on being called every time.
    if (_dirty || r != _meshRect || NeedsRebuild()) {
        _mesh.Clear();
        // Clear empties only the vertices and indices; without these two resets a rebuild could
        // keep the texture or font flag of the previous one.
        _mesh.texture = nullptr;
        _mesh.fontAtlas = false;
        OnPopulateMesh(_mesh);
        // Effects run in component order, each on the result of those before. A four-vertex quad
        // with an Outline and then a Shadow grows to 20 and then 40 vertices, as the shadow copies
        // the outline too.
        if (GameObject* go = gameObject())
            for (auto& comp : go->components())
                if (auto* fx = dynamic_cast<BaseMeshEffect*>(comp.get()); fx && fx->enabled()) fx->ModifyMesh(_mesh);
        _meshRect = r;
        _dirty = false;
        ++_meshVersion;
    }
    return _mesh;
}

void BaseMeshEffect::MarkGraphicDirty() {
    if (auto* g = GetComponent<Graphic>()) g->SetVerticesDirty();
}

void Shadow::SetEffectColor(const Color& c) {
    if (c == _effectColor) return;
    _effectColor = c;
    MarkGraphicDirty();
}
void Shadow::SetEffectDistance(Vector2 d) {
    _effectDistance = d;
    MarkGraphicDirty();
}

// Puts a recoloured, offset copy of the first `count` vertices' triangles before the mesh itself, so the
// copy is drawn behind.
void Shadow::AddCopy(UIMesh& mesh, size_t count, Vector2 offset) const {
    std::vector<UIVertex> verts;
    verts.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        UIVertex v = mesh.vertices[i];
        v.position += offset;
        // With an effect alpha of 0.5 and a vertex alpha of 128, the copy gets about 0.25, so a
        // fading graphic fades its shadow with it.
        float a = _effectColor.a * (useGraphicAlpha ? v.color.a / 255.0f : 1.0f);
        v.color = Color32(Color(_effectColor.r, _effectColor.g, _effectColor.b, a));
        verts.push_back(v);
    }
    size_t idxCount = 0;
    for (uint32_t idx : mesh.indices)
        if (idx < count) ++idxCount;
    // Collected before the existing indices are shifted. The copy's vertices land at the front, so
    // its indices stay as they are: for a quad the copy uses 0 to 3 and the original moves to 4 to
    // 7. No triangle may mix vertices from both sides of `count`, or it would be copied in part.
    std::vector<uint32_t> indices;
    indices.reserve(idxCount);
    for (uint32_t idx : mesh.indices)
        if (idx < count) indices.push_back(idx);
    // Existing vertices move up by `count`.
    for (auto& idx : mesh.indices) idx += static_cast<uint32_t>(count);
    mesh.vertices.insert(mesh.vertices.begin(), verts.begin(), verts.end());
    mesh.indices.insert(mesh.indices.begin(), indices.begin(), indices.end());
}

void Shadow::ModifyMesh(UIMesh& mesh) { AddCopy(mesh, mesh.vertices.size(), _effectDistance); }

void Outline::ModifyMesh(UIMesh& mesh) {
    size_t n = mesh.vertices.size();
    Vector2 d = _effectDistance;
    // Each copy is of the original vertices, which sit at the end after every insertion; insert the
    // copies from the original block.
    UIMesh original = mesh;
    mesh = original;
    // Each copy goes in front of the earlier ones, so the last offset is drawn furthest back. A
    // four-vertex quad ends up with 20 vertices.
    for (Vector2 off : {Vector2(d.x, d.y), Vector2(d.x, -d.y), Vector2(-d.x, d.y), Vector2(-d.x, -d.y)}) {
        // Starting each pass from the original keeps earlier copies from being copied again.
        UIMesh pass = original;
        AddCopy(pass, n, off);
        // Keep only the copy part of the pass and put it in front.
        std::vector<UIVertex> cv(pass.vertices.begin(), pass.vertices.begin() + static_cast<long>(n));
        // The pass holds the copy's indices followed by the original's, so the difference is the
        // copy's share: 12 - 6 = 6 for a quad.
        size_t copyIdx = pass.indices.size() - original.indices.size();
        std::vector<uint32_t> ci(pass.indices.begin(), pass.indices.begin() + static_cast<long>(copyIdx));
        for (auto& idx : mesh.indices) idx += static_cast<uint32_t>(n);
        mesh.vertices.insert(mesh.vertices.begin(), cv.begin(), cv.end());
        mesh.indices.insert(mesh.indices.begin(), ci.begin(), ci.end());
    }
}

}  // namespace engine
