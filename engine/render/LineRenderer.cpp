/*
 * Turns a list of points into a flat ribbon that faces the camera. WorldPoints gives the points in
 * world space, closed if looping, to both bounds and CollectDraws. The ribbon is rebuilt for the
 * camera on every collection, because its sideways direction depends on the eye.
 */
#include "engine/render/LineRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"

namespace engine {

namespace {
const std::shared_ptr<Material>& LineMaterial() {
    static std::shared_ptr<Material> m = [] {
        auto mat = Material::Create(ShaderKind::Unlit, Color::white());
        mat->SetName("Default-Line");
        return mat;
    }();
    return m;
}
}  // namespace

LineRenderer::LineRenderer() {
    castShadows = false;
    _positions = {Vector3::zero(), Vector3::forward()};
}

// `_ribbon` is not copied: with a shared mesh, each line would overwrite the other's geometry.
LineRenderer::LineRenderer(const LineRenderer& other)
    : Renderer(other),
      startWidth(other.startWidth),
      endWidth(other.endWidth),
      widthMultiplier(other.widthMultiplier),
      startColor(other.startColor),
      endColor(other.endColor),
      loop(other.loop),
      useWorldSpace(other.useWorldSpace),
      _positions(other._positions) {}

void LineRenderer::SetPositionCount(int count) {
    _positions.resize(static_cast<size_t>(std::max(0, count)), Vector3::zero());
}

void LineRenderer::SetPosition(int index, const Vector3& position) {
    if (index >= 0 && index < positionCount()) _positions[index] = position;
}

Vector3 LineRenderer::GetPosition(int index) const {
    return index >= 0 && index < positionCount() ? _positions[index] : Vector3::zero();
}

std::vector<Vector3> LineRenderer::WorldPoints() const {
    std::vector<Vector3> pts = _positions;
    if (!useWorldSpace)
        for (auto& p : pts) p = transform()->TransformPoint(p);
    // Two points are not closed, as the way back would lie on the same segment.
    if (loop && pts.size() > 2) pts.push_back(pts.front());
    return pts;
}

Bounds LineRenderer::bounds() const {
    std::vector<Vector3> pts = WorldPoints();
    Bounds b;
    if (pts.empty()) {
        b.center = transform()->position();
        return b;
    }
    b.SetMinMax(pts[0], pts[0]);
    for (const auto& p : pts) b.Encapsulate(p);
    // The points alone have no thickness, so the box grows by the larger width.
    b.Expand(std::max(startWidth, endWidth) * widthMultiplier);
    return b;
}

void LineRenderer::CollectDraws(const Camera& camera, std::vector<DrawItem>& out) const {
    std::vector<Vector3> pts = WorldPoints();
    if (pts.size() < 2) return;
    if (!_ribbon) _ribbon = std::make_shared<Mesh>("Line");
    Vector3 eye = camera.transform()->position();
    std::vector<Vector3> verts;
    std::vector<Color> colors;
    std::vector<int> tris;
    size_t n = pts.size();
    for (size_t i = 0; i < n; ++i) {
        // At least two points are left here, so n - 1 is not 0. Width and colour follow the index,
        // not the length: the middle of three points gets 0.5 wherever it lies.
        float t = static_cast<float>(i) / static_cast<float>(n - 1);
        // Inner points use the direction between both neighbours, the ends their single segment.
        Vector3 tangent = (pts[std::min(i + 1, n - 1)] - pts[i > 0 ? i - 1 : 0]);
        Vector3 toEye = eye - pts[i];
        Vector3 side = Vector3::Cross(tangent, toEye);
        // The cross product vanishes when the line points at the eye or neighbouring points
        // coincide; the fallbacks keep a direction that can be normalised.
        if (side.sqrMagnitude() < 1e-12f) side = Vector3::Cross(tangent, Vector3::up());
        if (side.sqrMagnitude() < 1e-12f) side = Vector3::right();
        float half = Mathf::Lerp(startWidth, endWidth, t) * widthMultiplier * 0.5f;
        side = side.normalized() * half;
        Color c = Color::Lerp(startColor, endColor, t);
        verts.push_back(pts[i] - side);
        verts.push_back(pts[i] + side);
        colors.push_back(c);
        colors.push_back(c);
        if (i + 1 < n) {
            int a = static_cast<int>(i * 2);
            // Each point owns two vertices, so segment 1 starts at 2 and uses triangles 2, 3, 5
            // and 2, 5, 4.
            tris.insert(tris.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
        }
    }
    _ribbon->SetVertices(std::move(verts));
    _ribbon->SetColors(std::move(colors));
    _ribbon->SetTriangles(std::move(tris));
    DrawItem item;
    // The item only borrows the mesh, which this renderer owns.
    item.mesh = _ribbon.get();
    FillMaterial(item, LineMaterial().get());
    item.castShadows = false;
    // Either end being see-through makes the whole line transparent.
    item.transparent = item.transparent || startColor.a < 0.999f || endColor.a < 0.999f;
    out.push_back(item);
}

}  // namespace engine
