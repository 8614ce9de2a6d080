/*
 * Turns a sprite into one draw item: a four-corner quad in local space, cached and rebuilt from
 * CollectDraws only when the sprite or a flip differs from what it was built for. Position,
 * rotation and scale are read from the transform on every call, so moving the object never touches
 * the mesh.
 */
#include "engine/render/SpriteRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"

namespace engine {

namespace {
// Sprites draw with the sprite shader unless given a material of their own.
const std::shared_ptr<Material>& SpriteMaterial() {
    static std::shared_ptr<Material> m = [] {
        auto mat = Material::Create(ShaderKind::Sprite, Color::white());
        mat->SetName("Sprites-Default");
        return mat;
    }();
    return m;
}
}  // namespace

// The cached quad is left out, so a copy starts without one and builds its own; a shared mesh
// would be rewritten whenever either renderer changed its sprite or flips.
SpriteRenderer::SpriteRenderer(const SpriteRenderer& other)
    : Renderer(other),
      color(other.color),
      flipX(other.flipX),
      flipY(other.flipY),
      billboard(other.billboard),
      _sprite(other._sprite) {}

void SpriteRenderer::RebuildQuad() const {
    if (!_quad) _quad = std::make_shared<Mesh>("Sprite");
    Vector2 size = _sprite->size();
    Vector2 pivot = _sprite->pivot();
    // The pivot lands on the local origin: a 2 x 1 sprite with pivot (0.5, 0) spans x -1 to 1 and
    // y 0 to 1.
    float x0 = -pivot.x * size.x, x1 = x0 + size.x;
    float y0 = -pivot.y * size.y, y1 = y0 + size.y;
    Rect uv = _sprite->uvRect();
    float u0 = uv.x, u1 = uv.x + uv.width, v0 = uv.y, v1 = uv.y + uv.height;
    // Flips swap texture coordinates, not corners, so the winding, the normal and the extents that
    // bounds() computes stay the same.
    if (flipX) std::swap(u0, u1);
    if (flipY) std::swap(v0, v1);
    _quad->SetVertices({{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}});
    _quad->SetNormals({Vector3::back(), Vector3::back(), Vector3::back(), Vector3::back()});
    _quad->SetUVs({{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}});
    _quad->SetTriangles({0, 1, 2, 0, 2, 3});
    _builtFor = _sprite.get();
    _builtFlipX = flipX;
    _builtFlipY = flipY;
}

Bounds SpriteRenderer::bounds() const {
    Bounds local;
    if (_sprite) {
        Vector2 size = _sprite->size();
        Vector2 pivot = _sprite->pivot();
        local.SetMinMax({-pivot.x * size.x, -pivot.y * size.y, 0}, {(1 - pivot.x) * size.x, (1 - pivot.y) * size.y, 0});
    }
    if (billboard) {
        // Facing any camera: the sphere around the quad, as a box.
        Vector3 scale = transform()->lossyScale();
        // Half the diagonal plus the pivot's distance from the centre reaches the farthest corner
        // in any rotation; for that 2 x 1 sprite at scale 1, about 1.118 + 0.5 = 1.618.
        float r = (local.extents.magnitude() + local.center.magnitude()) *
                  std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
        Bounds b;
        b.center = transform()->position();
        b.extents = {r, r, r};
        return b;
    }
    return TransformBounds(transform()->localToWorldMatrix(), local);
}

void SpriteRenderer::CollectDraws(const Camera& camera, std::vector<DrawItem>& out) const {
    if (!_sprite) return;
    if (!_quad || _builtFor != _sprite.get() || _builtFlipX != flipX || _builtFlipY != flipY) RebuildQuad();
    DrawItem item;
    item.mesh = _quad.get();
    if (billboard)
        item.model = Matrix4x4::TRS(transform()->position(), camera.transform()->rotation(), transform()->lossyScale());
    else
        item.model = transform()->localToWorldMatrix();
    FillMaterial(item, SpriteMaterial().get());
    if (!sharedMaterial()) item.shader = ShaderKind::Sprite;
    // Multiplies what FillMaterial left in the item, so it has to come after that call.
    item.color = item.color * color;
    item.texture = _sprite->texture().get();
    item.transparent = true;
    item.castShadows = false;
    out.push_back(item);
}

}  // namespace engine
