// What makes an object visible: the Renderer base (material, bounds, visibility, property block),
// MeshFilter + MeshRenderer for meshes, and CreatePrimitive for a ready-made coloured shape.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

class Camera;
class GameObject;
class Renderer;
class Texture2D;

// One mesh to draw, as the renderers hand it to the window for one camera.
struct DrawItem {
    const Mesh* mesh = nullptr;
    Matrix4x4 model = Matrix4x4::identity();
    ShaderKind shader = ShaderKind::Lit;
    Color color = Color::white();
    Color emission = Color::black();
    const Texture2D* texture = nullptr;  // null: untextured
    bool transparent = false;
    bool castShadows = true;
    int sortingOrder = 0;
    const Renderer* renderer = nullptr;
};

class Renderer : public Component {
public:
    ~Renderer() override;

    bool castShadows = true;
    bool receiveShadows = true;
    // Among blended items, a higher order draws later (on top).
    int sortingOrder = 0;

    // World-space box around what is drawn.
    virtual Bounds bounds() const = 0;
    // Seen by a camera in the last drawn frame. Headless: inside the main camera's view volume (and its
    // culling mask) right now.
    bool isVisible() const;

    // The material every user of it shares; changing it changes them all.
    const std::shared_ptr<Material>& sharedMaterial() const { return _material; }
    void SetSharedMaterial(std::shared_ptr<Material> material);
    // This renderer's own copy, made from the shared one on first use.
    const std::shared_ptr<Material>& material();
    void SetMaterial(std::shared_ptr<Material> material);

    void SetPropertyBlock(const MaterialPropertyBlock& block) { _block = block; }
    void GetPropertyBlock(MaterialPropertyBlock& out) const { out = _block; }
    bool HasPropertyBlock() const { return !_block.isEmpty(); }

    // Adds what to draw for `camera` (called by the window only).
    virtual void CollectDraws(const Camera& camera, std::vector<DrawItem>& out) const = 0;
    // Enabled renderers on active objects, in enabling order.
    static const std::vector<Renderer*>& enabledRenderers();
    void MarkDrawn(int frame) const { _drawnFrame = frame; }

    void OnEnable() override;
    void OnDisable() override;

protected:
    Renderer() = default;
    Renderer(const Renderer& other);
    // Colour and emission after the property block, for a draw item.
    void FillMaterial(DrawItem& item, const Material* fallback) const;

private:
    std::shared_ptr<Material> _material;
    bool _ownsMaterial = false;
    MaterialPropertyBlock _block;
    mutable int _drawnFrame = -1;
    int _enabledSlot = -1;  // place in the enabled list, -1 when not in it
    void Unlist();
    static void CloseHoles();
};

class MeshFilter : public Component {
public:
    ENGINE_COMPONENT(MeshFilter)
    MeshFilter() = default;
    explicit MeshFilter(std::shared_ptr<Mesh> mesh) : _mesh(std::move(mesh)) {}
    MeshFilter(const MeshFilter& other);

    const std::shared_ptr<Mesh>& sharedMesh() const { return _mesh; }
    void SetSharedMesh(std::shared_ptr<Mesh> mesh);
    // This object's own copy of the mesh, made on first use, safe to change.
    const std::shared_ptr<Mesh>& mesh();
    void SetMesh(std::shared_ptr<Mesh> mesh);

private:
    std::shared_ptr<Mesh> _mesh;
    bool _ownsMesh = false;
};

class MeshRenderer : public Renderer {
public:
    ENGINE_COMPONENT(MeshRenderer)
    MeshRenderer() = default;
    MeshRenderer(const MeshRenderer&) = default;

    Bounds bounds() const override;
    void CollectDraws(const Camera& camera, std::vector<DrawItem>& out) const override;
};

// The lit white material primitives start with (shared by all of them, like any shared material).
const std::shared_ptr<Material>& DefaultMaterial();

// A new object named `name` (the shape's name when empty) with the primitive mesh and a mesh renderer
// using the default material.
GameObject* CreatePrimitive(PrimitiveType type, std::string name = {}, Transform* parent = nullptr);

// The world box around a local box seen through `m`.
Bounds TransformBounds(const Matrix4x4& m, const Bounds& local);

}  // namespace engine
