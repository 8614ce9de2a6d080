// Vertex painting. Sections: 1. set-up, 2. completion and strokes, 3. whole-mesh fills, 4. registration.
#include "minigames/Paintable.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/reflect/Builder.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"

namespace farm {

using namespace engine;

namespace {

// Caps the top only. Paint and Fill add, so with colours and intensities that are not negative no
// channel can fall below 0.
Color ClampColor(const Color& c) {
    return Color(std::min(c.r, 1.0f), std::min(c.g, 1.0f), std::min(c.b, 1.0f), std::min(c.a, 1.0f));
}

// The counterpart for RemovePaint and Remove, which subtract: it limits the bottom only.
Color FloorColor(const Color& c) {
    return Color(std::max(c.r, 0.0f), std::max(c.g, 0.0f), std::max(c.b, 0.0f), std::max(c.a, 0.0f));
}

}  // namespace

// Copies the look settings and nothing else. The copy starts uninitialised with no mesh and no
// paint, and finds its own components at its own Start or Init; sharing _mesh would make both
// paint the same one.
Paintable::Paintable(const Paintable& other)
    : Component(other), UseLook(other.UseLook), UnpaintedLook(other.UnpaintedLook), PaintedLook(other.PaintedLook) {}

// ---------------------------------------------------------------------------------------------- 1. set-up

void Paintable::Start() { CacheReferences(); }

// Start and Init both come here and the first call does the work, so either may run first. The
// lookup is not repeated, so the mesh must be in place by then.
void Paintable::CacheReferences() {
    if (_initialized) return;
    _meshFilter = Ref<MeshFilter>(GetComponent<MeshFilter>());
    _meshRenderer = Ref<MeshRenderer>(GetComponent<MeshRenderer>());
    if (MeshFilter* filter = _meshFilter.get(); filter && filter->sharedMesh()) _mesh = filter->mesh();
    _initialized = true;
}

void Paintable::Init() {
    CacheReferences();
    _originalMaterial = _meshRenderer ? _meshRenderer->sharedMaterial() : nullptr;
    _verticeList = _mesh ? _mesh->vertices() : std::vector<Vector3>{};
    // One colour per vertex at the same index. Paint and RemovePaint index both lists with one
    // counter, so the sizes must stay equal.
    _colors.assign(_verticeList.size(), Color(0, 0, 0, 0));
    WriteBack();
}

void Paintable::WriteBack() {
    if (!_mesh) return;
    if (!UseLook) {
        _mesh->SetColors(_colors);
        return;
    }
    _shown.resize(_colors.size());
    // Red is doubled because a vertex counts as painted from 0.5: red 0.25 shows halfway between
    // the looks, red 0.5 the painted look. _colors stays untouched, so Completion does not depend
    // on the look.
    for (size_t i = 0; i < _colors.size(); ++i) _shown[i] = Color::Lerp(UnpaintedLook, PaintedLook, _colors[i].r * 2);
    _mesh->SetColors(_shown);
}

// ---------------------------------------------------------------------------------- 2. completion and strokes

float Paintable::Completion() const {
    // Guards the division for a mesh without vertices or a call before Init.
    if (_colors.empty()) return 0;
    size_t unpainted = 0;
    for (const Color& c : _colors) unpainted += c.r < 0.5f ? 1 : 0;
    return static_cast<float>(_colors.size() - unpainted) / static_cast<float>(_colors.size());
}

// With radius 2, a vertex at distance 1 has s = 1 and r2 = 4, so its weight is 0.75; a red of 1 at
// intensity 0.4 then adds 0.3.
float Paintable::Paint(const Vector3& center, float radius, const Color& color, float intensity) {
    Color brush = color * intensity;
    // The vertices are in mesh space, so the world point is brought there once instead of moving
    // each vertex out.
    Vector3 c = transform()->InverseTransformPoint(center);
    float r2 = radius * radius;
    float added = 0;
    for (size_t v = 0; v < _verticeList.size(); ++v) {
        float s = (_verticeList[v] - c).sqrMagnitude();
        // A radius of 0 touches no vertex, so the division by r2 below never sees zero.
        if (!(s < r2)) continue;
        float w = 1 - s / r2;
        Color before = _colors[v];
        Color after = ClampColor(before + brush * w);
        // Measured after the cap: a vertex at 0.9 that is due 0.3 more counts 0.1, and one already
        // full counts nothing.
        added += after.r - before.r;
        _colors[v] = after;
    }
    WriteBack();
    return added;
}

// Same falloff as Paint, but the centre is already in mesh space and must not be transformed
// again.
void Paintable::RemovePaint(const Vector3& localCenter, float radius, const Color& color, float intensity) {
    Color brush = color * intensity;
    float r2 = radius * radius;
    for (size_t v = 0; v < _verticeList.size(); ++v) {
        float s = (_verticeList[v] - localCenter).sqrMagnitude();
        if (!(s < r2)) continue;
        _colors[v] = FloorColor(_colors[v] - brush * (1 - s / r2));
    }
    WriteBack();
}

// ------------------------------------------------------------------------------------- 3. whole-mesh fills

void Paintable::Fill(const Color& color, float intensity) {
    Color add = color * intensity;
    for (Color& c : _colors) c = ClampColor(c + add);
    WriteBack();
}

void Paintable::Remove(const Color& color, float intensity) {
    Color sub = color * intensity;
    for (Color& c : _colors) c = FloorColor(c - sub);
    WriteBack();
}

void Paintable::SmoothFill(const Color& color) { Routines::Start(this, ISmoothFill(color)); }

void Paintable::SmoothRemove(const Color& color) { Routines::Start(this, ISmoothRemove(color)); }

// The colour is taken by value because the routine outlives the call that started it; a reference
// could dangle after the first wait. Ten steps of 0.1 add up to one Fill at intensity 1.
Routine Paintable::ISmoothFill(Color color) {
    for (int i = 0; i < 10; ++i) {
        Fill(color, 0.1f);
        co_await WaitForSecondsRealtime(0.05f);
    }
}

// Each step subtracts from the colours as they are then, so strokes made between the steps are
// kept and reduced along with the rest.
Routine Paintable::ISmoothRemove(Color color) {
    for (int i = 0; i < 10; ++i) {
        Remove(color, 0.1f);
        co_await WaitForSecondsRealtime(0.05f);
    }
}

// ------------------------------------------------------------------------------------------ 4. registration

namespace {
const auto PAINTABLE = reflect::Class<Paintable>("Paintable")
                           .Base<Component>()
                           .Field("UseLook", &Paintable::UseLook)
                           .Field("UnpaintedLook", &Paintable::UnpaintedLook)
                           .Field("PaintedLook", &Paintable::PaintedLook);
}  // namespace

}  // namespace farm
