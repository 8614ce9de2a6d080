/*
 * Keeps the list of enabled renderers and turns an object's mesh, transform and material into draw
 * items. Enabling appends to one process-wide list; disabling or destroying empties the slot, and
 * enabledRenderers closes the gaps before the list is walked. For each camera the scene renderer
 * culls by bounds(), then calls CollectDraws, which takes the shading part from FillMaterial. The
 * list has no lock, so changing and reading it must not overlap across threads.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/render/Camera.h"
#include "engine/render/Window.h"

namespace engine {

namespace {
// Enabled renderers in enabling order. A renderer that leaves empties its slot (no search, no shift); the
// holes are closed, in order, when the list is next read.
struct EnabledList {
    std::vector<Renderer*> slots;
    // Must equal the number of null slots: at zero a reader skips the compaction.
    size_t holes = 0;
};

EnabledList& Enabled() {
    // Never destroyed: components may still leave it while statics are torn down at exit.
    static auto* list = new EnabledList();
    return *list;
}
}  // namespace

// Compacts in place: the write position never passes the read position, so no unread entry is
// lost. {A, null, B} becomes {A, B}, and B's slot goes from 2 to 1.
void Renderer::CloseHoles() {
    EnabledList& list = Enabled();
    size_t kept = 0;
    for (Renderer* r : list.slots)
        if (r) {
            r->_enabledSlot = int(kept);
            list.slots[kept++] = r;
        }
    list.slots.resize(kept);
    list.holes = 0;
}

void Renderer::Unlist() {
    if (_enabledSlot < 0) return;
    EnabledList& list = Enabled();
    list.slots[size_t(_enabledSlot)] = nullptr;
    ++list.holes;
    // Turns a second call into a no-op, so the destructor after OnDisable does not count the hole
    // twice.
    _enabledSlot = -1;
}

// The list slot keeps its default of -1, so a copy enters the list only through its own OnEnable.
Renderer::Renderer(const Renderer& other)
    : Component(other),
      castShadows(other.castShadows),
      receiveShadows(other.receiveShadows),
      sortingOrder(other.sortingOrder),
      _material(other._material),
      _block(other._block) {
    // A copy of an object with its own material gets its own copy again on first use.
    _ownsMaterial = false;
}

Renderer::~Renderer() { Unlist(); }

// This is the live list: enabling a renderer during a walk may reallocate it, and disabling one
// leaves a null in it.
const std::vector<Renderer*>& Renderer::enabledRenderers() {
    if (Enabled().holes) CloseHoles();
    return Enabled().slots;
}

void Renderer::OnEnable() {
    if (_enabledSlot >= 0) return;
    EnabledList& list = Enabled();
    // Without a window nobody reads the list: renderers switched on and off must not grow it for ever.
    if (list.holes > 64 && list.holes * 2 > list.slots.size()) CloseHoles();
    // Taken after the possible compaction, which changes the size. 65 holes trigger it among 129
    // slots (130 > 129) but not among 130.
    _enabledSlot = int(list.slots.size());
    list.slots.push_back(this);
}

void Renderer::OnDisable() { Unlist(); }

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    _material = std::move(material);
    _ownsMaterial = false;
}

const std::shared_ptr<Material>& Renderer::material() {
    if (!_ownsMaterial) {
        auto copy = std::make_shared<Material>(_material ? *_material : *DefaultMaterial());
        copy->SetName(copy->name() + " (Instance)");
        _material = std::move(copy);
        _ownsMaterial = true;
    }
    return _material;
}

void Renderer::SetMaterial(std::shared_ptr<Material> material) {
    _material = std::move(material);
    // Null is not owned, so the next material() copies the default instead of returning null.
    _ownsMaterial = _material != nullptr;
}

bool Renderer::isVisible() const {
    if (!isActiveAndEnabled()) return false;
    // A renderer never marked holds -1 and stays invisible whatever the count.
    if (Window::IsOpen()) return _drawnFrame >= 0 && _drawnFrame == Window::drawnFrameCount();
    Camera* cam = Camera::main();
    if (!cam || !LayerMask::Contains(cam->cullingMask, gameObject()->layer())) return false;
    return cam->IsVisible(bounds());
}

// Leaves mesh and model to the caller. The fallback must not be null when the renderer has no
// material.
void Renderer::FillMaterial(DrawItem& item, const Material* fallback) const {
    const Material* m = _material ? _material.get() : fallback;
    item.shader = m->shader();
    item.color = _block.HasColor("_Color") ? _block.GetColor("_Color") : m->color();
    if (_block.HasColor("_EmissionColor"))
        item.emission = _block.GetColor("_EmissionColor");
    else if (m->HasProperty("_EmissionColor"))
        item.emission = m->GetColor("_EmissionColor");
    item.texture = m->mainTexture().get();
    // Uses the colour after the property block: a block alpha of 0.5 makes an opaque material's
    // item blended, and so without a shadow.
    item.transparent = m->isTransparent() || item.color.a < 0.999f;
    item.castShadows = castShadows && !item.transparent;
    item.sortingOrder = sortingOrder;
    item.renderer = this;
}

MeshFilter::MeshFilter(const MeshFilter& other) : Component(other), _mesh(other._mesh) {
    // The copy shares the mesh until it asks for its own, so the original's instance stays its own.
    _ownsMesh = false;
}

void MeshFilter::SetSharedMesh(std::shared_ptr<Mesh> mesh) {
    _mesh = std::move(mesh);
    _ownsMesh = false;
}

const std::shared_ptr<Mesh>& MeshFilter::mesh() {
    if (!_ownsMesh) {
        auto copy = _mesh ? std::make_shared<Mesh>(*_mesh) : std::make_shared<Mesh>();
        copy->SetName(copy->name() + " Instance");
        _mesh = std::move(copy);
        _ownsMesh = true;
    }
    return _mesh;
}

void MeshFilter::SetMesh(std::shared_ptr<Mesh> mesh) {
    _mesh = std::move(mesh);
    _ownsMesh = _mesh != nullptr;
}

Bounds TransformBounds(const Matrix4x4& m, const Bounds& local) {
    Vector3 c = m.MultiplyPoint3x4(local.center);
    Vector3 e = local.extents;
    // Absolute values add up each axis's furthest reach. A quarter turn about z takes extents (2,
    // 1, 0.5) to (1, 2, 0.5); signed terms could cancel or go negative.
    Vector3 ext(std::fabs(m(0, 0)) * e.x + std::fabs(m(0, 1)) * e.y + std::fabs(m(0, 2)) * e.z,
                std::fabs(m(1, 0)) * e.x + std::fabs(m(1, 1)) * e.y + std::fabs(m(1, 2)) * e.z,
                std::fabs(m(2, 0)) * e.x + std::fabs(m(2, 1)) * e.y + std::fabs(m(2, 2)) * e.z);
    Bounds b;
    b.center = c;
    b.extents = ext;
    return b;
}

Bounds MeshRenderer::bounds() const {
    auto* filter = GetComponent<MeshFilter>();
    if (!filter || !filter->sharedMesh()) {
        Bounds b;
        b.center = transform()->position();
        return b;
    }
    return TransformBounds(transform()->localToWorldMatrix(), filter->sharedMesh()->bounds());
}

void MeshRenderer::CollectDraws(const Camera&, std::vector<DrawItem>& out) const {
    auto* filter = GetComponent<MeshFilter>();
    if (!filter || !filter->sharedMesh() || filter->sharedMesh()->triangles().empty()) return;
    DrawItem item;
    // A raw pointer: the filter's mesh must outlive the item.
    item.mesh = filter->sharedMesh().get();
    item.model = transform()->localToWorldMatrix();
    FillMaterial(item, DefaultMaterial().get());
    out.push_back(item);
}

const std::shared_ptr<Material>& DefaultMaterial() {
    static std::shared_ptr<Material> m = [] {
        auto mat = Material::Create(ShaderKind::Lit, Color::white());
        mat->SetName("Default-Material");
        return mat;
    }();
    return m;
}

GameObject* CreatePrimitive(PrimitiveType type, std::string name, Transform* parent) {
    // Indexed by the enum's value, so the order must match PrimitiveType.
    static const char* NAMES[] = {"Sphere", "Capsule", "Cylinder", "Cube", "Plane", "Quad"};
    if (name.empty()) name = NAMES[static_cast<int>(type)];
    GameObject* go = GameObject::Create(std::move(name), parent);
    go->AddComponent<MeshFilter>(Mesh::Primitive(type));
    go->AddComponent<MeshRenderer>()->SetSharedMaterial(DefaultMaterial());
    return go;
}

}  // namespace engine
