/*
 * Places an arrow in the world each frame from a target that SetTarget stores. SetTarget mainly
 * records the target, an optional override point and the time of a change; Update then decides
 * whether the arrow shows and picks one of two poses by IsNear. Both poses write the same two
 * transforms, VisualRoot and ArrowRoot, so each has to overwrite what the other left behind.
 */
#include "ui/TutoArrow.h"

#include <cmath>

#include "characters/PlayerController.h"
#include "engine/math/Mathf.h"
#include "engine/reflect/Builder.h"
#include "engine/render/Camera.h"
#include "engine/time/Time.h"
#include "farm/GameController.h"
#include "ui/TutoManager.h"

namespace farm {

using namespace engine;

// Halving dz stretches the range in depth: (0, 9) gives exactly 4.5 and is near, while (5, 0)
// gives 5 and is far.
bool TutoArrow::IsNear(float dx, float dz) { return std::sqrt(dx * dx + dz * 0.5f * dz * 0.5f) <= 4.5f; }

void TutoArrow::SetTarget(Transform* target, float x, float y, float z) {
    // Only a change restarts the cool-down, so passing the same target every frame doesn't keep
    // the arrow hidden.
    if (target != _prevTarget.get()) {
        if (VisualRoot) VisualRoot->gameObject()->SetActive(false);
        _lastTargetSet = Time::time();
        _prevTarget = target;
    }
    _target = target;
    _overridePos = {x, y, z};
    if (target && VisibilityTester)
        VisibilityTester->SetPosition(_overridePos.magnitude() > 0.01f ? _overridePos : target->position());
}

void TutoArrow::Update() {
    _inCoolDown = Time::time() <= _lastTargetSet + 2.0f;
    GameController* gc = GameController::Instance();
    bool inMiniGame = gc && gc->IsInMiniGame;
    Transform* target = _target.get();
    if (VisualRoot) VisualRoot->gameObject()->SetActive(target && !_inCoolDown && !inMiniGame);
    if (!target || !VisualRoot || !ArrowRoot) return;
    if (!_player && gc && gc->Player) _player = gc->Player->transform();
    Vector3 farmer = _player ? _player->position() : Vector3();
    Vector3 to = target->position();
    _visible = IsNear(to.x - farmer.x, to.z - farmer.z);
    // An override shorter than 0.01 counts as none, so a zero vector means the target's own
    // position.
    Vector3 point = _overridePos.magnitude() > 0.01f ? _overridePos : to;
    if (_visible) {
        TutoManager* tuto = TutoManager::Instance();
        float b = tuto && tuto->TargetTreeOrBarn() ? 3.0f : 0.0f;
        // The sine is mapped from -1..1 to 0..1; with the default heights the arrow bobs between
        // 1.5 and 3, or between 4.5 and 6 when b is 3.
        float h = Mathf::Lerp(b + PointingHeightMin, b + PointingHeightMax,
                              (std::sin(Time::time() * AnimationSpeed) + 1) / 2);
        ArrowRoot->SetLocalPosition({0, h, 0});
        VisualRoot->SetPosition(point);
        // Clears the turn that LookAt gave in the far pose, which would otherwise add to the yaw
        // set below.
        VisualRoot->SetLocalRotation(Quaternion::identity());
        Camera* cam = gc && gc->GameCamera ? gc->GameCamera.get() : Camera::main();
        if (cam) {
            Vector3 d = ArrowRoot->position() - cam->transform()->position();
            float yaw = std::atan2(d.x, d.z) * Mathf::Rad2Deg;
            ArrowRoot->SetLocalEulerAngles({0, yaw, 0});
        }
        return;
    }
    Vector3 d = Vector3(to.x - farmer.x, 0, to.z - farmer.z).normalized();
    VisualRoot->SetPosition({farmer.x + d.x * TargetingDistance, 0.5f, farmer.z + d.z * TargetingDistance});
    VisualRoot->LookAt(Vector3(to.x, 0.5f, to.z));
    ArrowRoot->SetLocalPosition({});
    ArrowRoot->SetLocalEulerAngles({-90, 0, 0});
}

namespace {
const auto TUTO_ARROW = reflect::Class<TutoArrow>("TutoArrow")
                            .Base<Component>()
                            .Field("VisualRoot", &TutoArrow::VisualRoot)
                            .Field("ArrowRoot", &TutoArrow::ArrowRoot)
                            .Field("VisibilityTester", &TutoArrow::VisibilityTester)
                            .Field("PointingHeightMin", &TutoArrow::PointingHeightMin)
                            .Field("PointingHeightMax", &TutoArrow::PointingHeightMax)
                            .Field("TargetingDistance", &TutoArrow::TargetingDistance)
                            .Field("TargetingHeight", &TutoArrow::TargetingHeight)
                            .Field("AnimationSpeed", &TutoArrow::AnimationSpeed);
}  // namespace

}  // namespace farm
