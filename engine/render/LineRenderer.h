// A line through a list of points, drawn as a flat ribbon turned towards the camera (fishing line,
// paths), with widths and colours interpolated from start to end.
#pragma once

#include <vector>

#include "engine/render/Renderer.h"

namespace engine {

class LineRenderer : public Renderer {
public:
    ENGINE_COMPONENT(LineRenderer)
    LineRenderer();
    LineRenderer(const LineRenderer& other);

    int positionCount() const { return static_cast<int>(_positions.size()); }
    // New points start at the origin; fewer points drop the last ones. Negative counts as 0.
    void SetPositionCount(int count);
    // An index outside 0..positionCount()-1 is ignored (reads give the origin).
    void SetPosition(int index, const Vector3& position);
    Vector3 GetPosition(int index) const;
    void SetPositions(std::vector<Vector3> positions) { _positions = std::move(positions); }
    const std::vector<Vector3>& positions() const { return _positions; }

    float startWidth = 0.1f;
    float endWidth = 0.1f;
    float widthMultiplier = 1.0f;
    Color startColor = Color::white();
    Color endColor = Color::white();
    // Joins the last point back to the first.
    bool loop = false;
    // Points are world positions; otherwise they are local to the transform.
    bool useWorldSpace = true;

    Bounds bounds() const override;
    void CollectDraws(const Camera& camera, std::vector<DrawItem>& out) const override;

private:
    std::vector<Vector3> WorldPoints() const;

    std::vector<Vector3> _positions;
    mutable std::shared_ptr<Mesh> _ribbon;
};

}  // namespace engine
