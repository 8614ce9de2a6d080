/*
 * Holds triangle data on the CPU and generates the primitive shapes. A shape function appends
 * vertices and indices to a Builder, whose Build hands them to a new Mesh through the public
 * setters, and Primitive caches the result. Vertices have to be set before triangles, because the
 * indices are checked against the current vertex count. Changes to the geometry lists go through
 * methods that raise the version.
 */
#include "engine/render/Mesh.h"

#include <array>
#include <cmath>
#include <map>
#include <stdexcept>

#include "engine/math/Mathf.h"
#include "engine/render/GpuResources.h"

namespace engine {

Mesh::Mesh() : _id(gpu::NextResourceId()) {}
Mesh::Mesh(std::string name) : _name(std::move(name)), _id(gpu::NextResourceId()) {}

// The base is default-constructed, so the copy does not share the source's ownership link. The
// version is not copied either: it starts at 1 again, which is unambiguous because the id is new.
Mesh::Mesh(const Mesh& other)
    : std::enable_shared_from_this<Mesh>(),
      _name(other._name),
      _vertices(other._vertices),
      _normals(other._normals),
      _colors(other._colors),
      _uv(other._uv),
      _triangles(other._triangles),
      _bounds(other._bounds),
      _id(gpu::NextResourceId()) {}

Mesh::~Mesh() { gpu::ReleaseMesh(_id); }

void Mesh::SetVertices(std::vector<Vector3> vertices) {
    _vertices = std::move(vertices);
    RecalculateBounds();
    Touch();
}

void Mesh::SetNormals(std::vector<Vector3> normals) {
    _normals = std::move(normals);
    Touch();
}

void Mesh::SetColors(std::vector<Color> colors) {
    _colors = std::move(colors);
    Touch();
}

void Mesh::SetUVs(std::vector<Vector2> uv) {
    _uv = std::move(uv);
    Touch();
}

// Both checks run before the move, so a throw leaves the old triangles and version untouched. With
// 4 vertices the accepted indices are 0 to 3, and an empty list is valid.
void Mesh::SetTriangles(std::vector<int> triangles) {
    if (triangles.size() % 3 != 0)
        throw std::invalid_argument("mesh triangles: the index count " + std::to_string(triangles.size()) +
                                    " is not a multiple of 3");
    for (int i : triangles)
        if (i < 0 || i >= vertexCount())
            throw std::invalid_argument("mesh triangles: index " + std::to_string(i) + " is outside the " +
                                        std::to_string(vertexCount()) + " vertices");
    _triangles = std::move(triangles);
    Touch();
}

void Mesh::Clear() {
    _vertices.clear();
    _normals.clear();
    _colors.clear();
    _uv.clear();
    _triangles.clear();
    _bounds = Bounds();
    Touch();
}

// Adds each triangle's unnormalized cross product to its three corners; its length is twice the
// triangle's area, which gives the weighting. Vertices are matched by index, not by position, so
// corners duplicated for a hard edge stay hard.
void Mesh::RecalculateNormals() {
    std::vector<Vector3> n(_vertices.size(), Vector3::zero());
    for (size_t t = 0; t + 2 < _triangles.size(); t += 3) {
        int a = _triangles[t], b = _triangles[t + 1], c = _triangles[t + 2];
        // Clockwise front faces (seen from outside): the cross product order gives the outward normal.
        Vector3 face = Vector3::Cross(_vertices[b] - _vertices[a], _vertices[c] - _vertices[a]);
        n[a] += face, n[b] += face, n[c] += face;
    }
    // A vertex used by no triangle, or whose face normals cancel out, has no direction to
    // normalize and gets up instead.
    for (auto& v : n) v = v.sqrMagnitude() > 0 ? v.normalized() : Vector3::up();
    _normals = std::move(n);
    Touch();
}

void Mesh::RecalculateBounds() {
    if (_vertices.empty()) {
        _bounds = Bounds();
        return;
    }
    // Starting from the first vertex rather than zero keeps the origin out of the box of a mesh
    // that lies away from it.
    Vector3 mn = _vertices[0], mx = _vertices[0];
    for (const auto& v : _vertices) mn = Vector3::Min(mn, v), mx = Vector3::Max(mx, v);
    _bounds.SetMinMax(mn, mx);
}

namespace {

// Around-the-axis divisions of the round shapes: smooth enough to read as round, few enough to keep the
// low-poly look and thousands of them cheap.
constexpr int SEGMENTS = 16;

// Builders append to these lists; triangles wind clockwise seen from the front, like the rest of the
// engine (left-handed, +Z forward).
struct Builder {
    std::vector<Vector3> v, n;
    std::vector<Vector2> uv;
    std::vector<int> t;

    // Returns the new vertex's index for use in Quad and Tri. Pushing to all three lists together
    // keeps normals and uvs as long as the positions.
    int Add(Vector3 p, Vector3 normal, Vector2 tex) {
        v.push_back(p), n.push_back(normal), uv.push_back(tex);
        return static_cast<int>(v.size()) - 1;
    }
    // Quad a-b-c-d clockwise seen from the front.
    void Quad(int a, int b, int c, int d) { t.insert(t.end(), {a, b, c, a, c, d}); }
    void Tri(int a, int b, int c) { t.insert(t.end(), {a, b, c}); }

    // Moves the lists out, so a Builder is good for one mesh. SetTriangles must stay after
    // SetVertices, or the indices would be checked against an empty mesh and throw.
    std::shared_ptr<Mesh> Build(const char* name) {
        auto m = std::make_shared<Mesh>(name);
        m->SetVertices(std::move(v));
        m->SetNormals(std::move(n));
        m->SetUVs(std::move(uv));
        m->SetTriangles(std::move(t));
        return m;
    }
};

void Face(Builder& b, Vector3 normal, Vector3 up, float half) {
    // With this right, the quad winds clockwise seen from outside, as RecalculateNormals expects.
    Vector3 right = Vector3::Cross(normal, up);
    // The centre of the face. For normal +Z and up +Y, right is -X, so with half 0.5 the first
    // corner is (0.5, -0.5, 0.5): the lower left as seen from outside.
    Vector3 c = normal * half;
    int i0 = b.Add(c - right * half - up * half, normal, {0, 0});
    int i1 = b.Add(c - right * half + up * half, normal, {0, 1});
    int i2 = b.Add(c + right * half + up * half, normal, {1, 1});
    int i3 = b.Add(c + right * half - up * half, normal, {1, 0});
    b.Quad(i0, i1, i2, i3);
}

std::shared_ptr<Mesh> MakeCube() {
    Builder b;
    Face(b, Vector3::forward(), Vector3::up(), 0.5f);
    Face(b, Vector3::back(), Vector3::up(), 0.5f);
    Face(b, Vector3::right(), Vector3::up(), 0.5f);
    Face(b, Vector3::left(), Vector3::up(), 0.5f);
    // The top and bottom faces need another up vector: one parallel to the normal would make the
    // cross product zero and collapse the face.
    Face(b, Vector3::up(), Vector3::back(), 0.5f);
    Face(b, Vector3::down(), Vector3::forward(), 0.5f);
    return b.Build("Cube");
}

// A ring-and-segment sphere-like surface of revolution: `profile` gives (radius, y) from bottom to top.
void Revolve(Builder& b, const std::vector<std::pair<float, float>>& profile, int segments) {
    int rings = static_cast<int>(profile.size());
    int base = static_cast<int>(b.v.size());
    for (int r = 0; r < rings; ++r) {
        auto [radius, y] = profile[r];
        // Normal from the profile's slope, so spheres and capsules shade smoothly.
        float dr, dy;
        // The end rings have one neighbour and use a one-sided difference; inner rings use the
        // points on both sides. The profile therefore needs at least two points, as does the
        // division by rings - 1 below.
        if (r == 0)
            dr = profile[1].first - radius, dy = profile[1].second - y;
        else if (r == rings - 1)
            dr = radius - profile[r - 1].first, dy = y - profile[r - 1].second;
        else
            dr = profile[r + 1].first - profile[r - 1].first, dy = profile[r + 1].second - profile[r - 1].second;
        // Runs one past the last segment, so the seam has two vertices at the same place with u =
        // 0 and u = 1. Without the extra one, the last strip would run the texture backwards. 16
        // segments give 17 vertices per ring.
        for (int s = 0; s <= segments; ++s) {
            float a = Mathf::PI * 2.0f * s / segments;
            Vector3 dir(std::cos(a), 0, std::sin(a));
            // The profile's direction (dr, dy) turned a quarter outwards. On a vertical wall dr is
            // 0 and the normal is dir; near the bottom pole dr dominates and it points down.
            Vector3 normal = (dir * dy - Vector3::up() * dr).normalized();
            b.Add(Vector3(dir.x * radius, y, dir.z * radius), normal,
                  {static_cast<float>(s) / segments, static_cast<float>(r) / (rings - 1)});
        }
    }
    int stride = segments + 1;
    for (int r = 0; r + 1 < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // a lies on the lower ring and c directly above it. With 16 segments, r = 1 and s = 2
            // give a = base + 19 and c = base + 36. At a pole the ring shrinks to a point, so one
            // triangle of each quad has practically no area.
            int a = base + r * stride + s, c = base + (r + 1) * stride + s;
            b.Quad(a, c, c + 1, a + 1);
        }
}

std::shared_ptr<Mesh> MakeSphere() {
    Builder b;
    const int rings = 10;
    std::vector<std::pair<float, float>> profile;
    for (int r = 0; r <= rings; ++r) {
        // Sweeps from -90 to 90 degrees in steps of 18, giving 11 profile points; r = 5 is the
        // equator, with radius 0.5 at y = 0.
        float phi = -Mathf::PI / 2 + Mathf::PI * r / rings;
        profile.emplace_back(0.5f * std::cos(phi), 0.5f * std::sin(phi));
    }
    Revolve(b, profile, SEGMENTS);
    return b.Build("Sphere");
}

std::shared_ptr<Mesh> MakeCapsule() {
    Builder b;
    const int cap = 5;
    std::vector<std::pair<float, float>> profile;
    // The lower half circle is centred at y = -0.5 and the upper one at 0.5. The first ends at
    // (0.5, -0.5) and the second starts at (0.5, 0.5), so Revolve joins them into the straight
    // wall.
    for (int r = 0; r <= cap; ++r) {
        float phi = -Mathf::PI / 2 + Mathf::PI / 2 * r / cap;
        profile.emplace_back(0.5f * std::cos(phi), -0.5f + 0.5f * std::sin(phi));
    }
    for (int r = 0; r <= cap; ++r) {
        float phi = Mathf::PI / 2 * r / cap;
        profile.emplace_back(0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi));
    }
    Revolve(b, profile, SEGMENTS);
    return b.Build("Capsule");
}

// A fan of triangles around a centre vertex. The rim has its own vertices with the flat normal, so
// a cylinder's edge stays sharp instead of blending with the wall.
void Disc(Builder& b, float y, Vector3 normal, int segments) {
    int centre = b.Add({0, y, 0}, normal, {0.5f, 0.5f});
    int first = static_cast<int>(b.v.size());
    for (int s = 0; s <= segments; ++s) {
        float a = Mathf::PI * 2.0f * s / segments;
        b.Add({0.5f * std::cos(a), y, 0.5f * std::sin(a)}, normal,
              {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    for (int s = 0; s < segments; ++s) {
        // The angle grows from +X towards +Z, which is anticlockwise seen from above. The upward
        // disc therefore swaps the two rim vertices, and the downward one keeps their order.
        if (normal.y > 0)
            b.Tri(centre, first + s + 1, first + s);
        else
            b.Tri(centre, first + s, first + s + 1);
    }
}

std::shared_ptr<Mesh> MakeCylinder() {
    Builder b;
    const int segments = SEGMENTS;
    int base = static_cast<int>(b.v.size());
    for (int r = 0; r < 2; ++r)
        for (int s = 0; s <= segments; ++s) {
            float a = Mathf::PI * 2.0f * s / segments;
            Vector3 dir(std::cos(a), 0, std::sin(a));
            b.Add(Vector3(dir.x * 0.5f, r == 0 ? -1.0f : 1.0f, dir.z * 0.5f), dir,
                  {static_cast<float>(s) / segments, static_cast<float>(r)});
        }
    for (int s = 0; s < segments; ++s) {
        int a = base + s, c = base + segments + 1 + s;
        b.Quad(a, c, c + 1, a + 1);
    }
    Disc(b, 1.0f, Vector3::up(), segments);
    Disc(b, -1.0f, Vector3::down(), segments);
    return b.Build("Cylinder");
}

std::shared_ptr<Mesh> MakePlane() {
    Builder b;
    const int cells = 10;
    // 10 cells need 11 vertices a side, one unit apart from -5 to 5. In the index loop, the cell
    // at x = 2, z = 1 has a = 13 and c = 24.
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x)
            b.Add({-5.0f + x, 0, -5.0f + z}, Vector3::up(),
                  {static_cast<float>(x) / cells, static_cast<float>(z) / cells});
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
            int a = z * (cells + 1) + x, c = a + cells + 1;
            b.Quad(a, c, c + 1, a + 1);
        }
    return b.Build("Plane");
}

std::shared_ptr<Mesh> MakeQuad() {
    Builder b;
    Vector3 n = Vector3::back();
    int i0 = b.Add({-0.5f, -0.5f, 0}, n, {0, 0});
    int i1 = b.Add({-0.5f, 0.5f, 0}, n, {0, 1});
    int i2 = b.Add({0.5f, 0.5f, 0}, n, {1, 1});
    int i3 = b.Add({0.5f, -0.5f, 0}, n, {1, 0});
    b.Quad(i0, i1, i2, i3);
    return b.Build("Quad");
}

}  // namespace

// m refers to the map's own entry, so assigning it fills the cache. The static map keeps a share
// of each mesh, so a shape keeps its id when all its users are gone.
std::shared_ptr<Mesh> Mesh::Primitive(PrimitiveType type) {
    static std::map<PrimitiveType, std::shared_ptr<Mesh>> cache;
    auto& m = cache[type];
    if (!m) {
        switch (type) {
            case PrimitiveType::Cube: m = MakeCube(); break;
            case PrimitiveType::Sphere: m = MakeSphere(); break;
            case PrimitiveType::Capsule: m = MakeCapsule(); break;
            case PrimitiveType::Cylinder: m = MakeCylinder(); break;
            case PrimitiveType::Plane: m = MakePlane(); break;
            case PrimitiveType::Quad: m = MakeQuad(); break;
        }
    }
    return m;
}

}  // namespace engine
