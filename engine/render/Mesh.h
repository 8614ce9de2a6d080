// Triangle meshes: the primitive shapes (cube, sphere, cylinder, capsule, plane, quad) and meshes built at
// run time with positions, normals, vertex colours, texture coordinates and triangle indices. Vertices stay
// readable on the CPU; the window uploads a mesh again whenever its version changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

enum class PrimitiveType { Sphere, Capsule, Cylinder, Cube, Plane, Quad };

class Mesh : public std::enable_shared_from_this<Mesh> {
public:
    Mesh();
    explicit Mesh(std::string name);
    // A copy is a new mesh (new id) with the same data.
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh&) = delete;
    ~Mesh();

    // The shared mesh of a primitive shape, made once. Sizes follow the usual unit shapes: cube 1, sphere
    // diameter 1, cylinder and capsule 1 wide and 2 tall, plane 10 x 10 facing up, quad 1 x 1 facing -Z.
    // Callers that want to change it copy it first (MeshFilter::mesh() does).
    static std::shared_ptr<Mesh> Primitive(PrimitiveType type);

    const std::string& name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }

    const std::vector<Vector3>& vertices() const { return _vertices; }
    const std::vector<Vector3>& normals() const { return _normals; }
    const std::vector<Color>& colors() const { return _colors; }
    const std::vector<Vector2>& uv() const { return _uv; }
    const std::vector<int>& triangles() const { return _triangles; }
    int vertexCount() const { return static_cast<int>(_vertices.size()); }

    // Setting the vertices recomputes the bounds. Normals, colours and uvs whose count differs from the
    // vertex count are kept but not drawn (colours then read white).
    void SetVertices(std::vector<Vector3> vertices);
    void SetNormals(std::vector<Vector3> normals);
    void SetColors(std::vector<Color> colors);
    void SetUVs(std::vector<Vector2> uv);
    // Three indices per triangle, each naming an existing vertex; anything else throws
    // std::invalid_argument and leaves the mesh as it was.
    void SetTriangles(std::vector<int> triangles);
    void Clear();

    // Smooth normals from the triangles (area weighted).
    void RecalculateNormals();
    void RecalculateBounds();
    // Local-space box around the vertices (empty at the origin for no vertices).
    const Bounds& bounds() const { return _bounds; }

    // Unique per mesh, and a counter of changes, for the window's GPU copies.
    uint64_t id() const { return _id; }
    uint64_t version() const { return _version; }

private:
    void Touch() { ++_version; }

    std::string _name;
    std::vector<Vector3> _vertices, _normals;
    std::vector<Color> _colors;
    std::vector<Vector2> _uv;
    std::vector<int> _triangles;
    Bounds _bounds;
    uint64_t _id;
    uint64_t _version = 1;
};

}  // namespace engine
