#pragma once
// Paints the vertex colours of one mesh: a round brush adds or removes a colour around a point, weighted
// towards its centre; the whole mesh can be filled or emptied at once or over half a second; and it says
// how much of the mesh is painted (a vertex counts once its red reaches 0.5). The sheep's wool is painted
// this way: the wool starts unpainted and the finger paints it shorn.
//
// The painted state is the colour array. What the mesh shows is that array, or, with a look set, each
// vertex's place between the unpainted and the painted look by its red (fully painted from 0.5 on), so
// that a plain lit material shows shorn and unshorn wool.

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/routine/Routine.h"

namespace engine {
class Material;
class Mesh;
class MeshFilter;
class MeshRenderer;
}  // namespace engine

namespace farm {

class Paintable : public engine::Component {
public:
    ENGINE_COMPONENT(Paintable)
    Paintable() = default;
    Paintable(const Paintable& other);

    // The look the mesh shows (see above); off by default.
    bool UseLook = false;
    engine::Color UnpaintedLook = engine::Color::white(), PaintedLook = engine::Color::white();

    // The renderer's shared material as it was at Init.
    const std::shared_ptr<engine::Material>& OriginalMaterial() const { return _originalMaterial; }

    void Start() override;
    // The wool starts unpainted; calling it again clears the paint.
    void Init();
    // The painted share of the vertices, 0..1 (0 for a mesh without vertices).
    float Completion() const;
    // A brush stroke at a world point: each vertex strictly within `radius` (mesh units) of it gains
    // color x intensity x (1 - d²/r²), each channel capped at 1. Returns the red the stroke added.
    float Paint(const engine::Vector3& center, float radius, const engine::Color& color, float intensity);
    // The opposite stroke at a point of the mesh's own space, each channel floored at 0.
    void RemovePaint(const engine::Vector3& localCenter, float radius, const engine::Color& color, float intensity);
    void Fill(const engine::Color& color, float intensity);
    void Remove(const engine::Color& color, float intensity);
    // Fill or Remove over ten steps of a tenth, 0.05 s of real time apart.
    void SmoothFill(const engine::Color& color);
    void SmoothRemove(const engine::Color& color);

    const std::vector<engine::Color>& Colors() const { return _colors; }
    const std::vector<engine::Vector3>& Vertices() const { return _verticeList; }

private:
    void CacheReferences();
    void WriteBack();
    engine::Routine ISmoothFill(engine::Color color);
    engine::Routine ISmoothRemove(engine::Color color);

    engine::Ref<engine::MeshFilter> _meshFilter;
    engine::Ref<engine::MeshRenderer> _meshRenderer;
    std::shared_ptr<engine::Mesh> _mesh;
    std::vector<engine::Vector3> _verticeList;
    std::vector<engine::Color> _colors;
    std::vector<engine::Color> _shown;
    std::shared_ptr<engine::Material> _originalMaterial;
    bool _initialized = false;
};

}  // namespace farm
