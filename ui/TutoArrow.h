#pragma once
// The tutorial's guidance arrow in the world: over a near target it hovers and bobs; a far target makes it
// lie flat beside the farmer, pointing the way. A new target shows after 2 s.

#include <limits>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/math/Vector3.h"

namespace farm {

class TutoArrow : public engine::Component {
public:
    ENGINE_COMPONENT(TutoArrow)

    engine::Ref<engine::Transform> VisualRoot, ArrowRoot, VisibilityTester;
    float PointingHeightMin = 1.5f, PointingHeightMax = 3;
    float TargetingDistance = 2.5f;
    float TargetingHeight = 0.5f;
    float AnimationSpeed = 2;

    void SetTarget(engine::Transform* target, float x, float y, float z);
    bool Visible() const { return _visible; }
    bool InCoolDown() const { return _inCoolDown; }
    void Update() override;

    // The near test: the horizontal offset (dx, dz) lies in an ellipse 4.5 wide and 9 deep.
    static bool IsNear(float dx, float dz);

private:
    engine::Ref<engine::Transform> _target, _prevTarget, _player;
    engine::Vector3 _overridePos;
    bool _visible = false;
    bool _inCoolDown = false;
    float _lastTargetSet = std::numeric_limits<float>::lowest();
};

}  // namespace farm
