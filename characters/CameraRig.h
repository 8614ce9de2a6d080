// The game camera's rig: follows a target with a speed limit on real time, and frames the scene (yaw,
// pitch, pivot height, distance, offset) through presets whose entries each tween over their duration.
// Nesting: rig root (follows) > Offset (local position = framing offset) > YRotation (yaw; local y =
// pivot height) > xRotation (pitch) > Camera (local z = minus the distance).
#pragma once

#include "characters/ICameraTweakable.h"
#include "engine/core/Component.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tween.h"

namespace farm {

class CameraRig : public engine::Component, public CreativeCamera::ICameraTweakable {
public:
    ENGINE_COMPONENT(CameraRig)
    CameraRig() = default;
    CameraRig(const CameraRig& o);
    ~CameraRig() override;

    struct CameraMovementFloat {
        float Value = 0;
        float Duration = 1;
        CameraMovementFloat() = default;
        CameraMovementFloat(float value, float duration) : Value(value), Duration(duration) {}
    };
    struct CameraMovementVector3 {
        engine::Vector3 Value;
        float Duration = 1;
    };
    struct CameraPreset {
        CameraMovementFloat HorrizontalRotation, VerticalRotation, CameraHeight, CameraDistance;
        CameraMovementVector3 Offset;
    };

    static CameraRig* Instance() { return _instance; }

    engine::Ref<engine::Transform> Target;
    engine::Ref<engine::Transform> Offset;
    engine::Ref<engine::Transform> YRotation;
    engine::Ref<engine::Transform> xRotation;
    engine::Ref<engine::Camera> Camera;
    float SpeedLimit = 20;

    void Init(engine::Transform* target);
    void SetCameraPreset(const CameraPreset& preset, float durationMultiplier = 1,
                         engine::Ease ease = engine::Ease::InOutQuad, bool ignoreTimeScale = false);
    void SetXRotation(float angle, float duration, engine::Ease ease = engine::Ease::InOutQuad,
                      bool ignoreTimeScale = false);
    void SetYRotation(float angle, float duration, engine::Ease ease = engine::Ease::InOutQuad,
                      bool ignoreTimeScale = false);
    void SetHeight(float height, float duration, engine::Ease ease = engine::Ease::InOutQuad,
                   bool ignoreTimeScale = false);
    void SetDistance(float distance, float duration, engine::Ease ease = engine::Ease::InOutQuad,
                     bool ignoreTimeScale = false);
    void SetOffset(const engine::Vector3& offset, float duration, engine::Ease ease = engine::Ease::InOutQuad,
                   bool ignoreTimeScale = false);
    void SetFreeze(bool state) { _isFreeze = state; }
    bool isFreeze() const { return _isFreeze; }
    void MoveXRotation(float angle, float angularSpeed, bool relative);
    void MoveYRotation(float angle, float angularSpeed, bool relative);
    // Puts the camera back on the framing the rig last gave it (pose under the pitch pivot and field of
    // view): leaving the creative camera hands the view back to the game this way.
    void ResetCamera() override;

    // The creative camera owns the view while set: the rig neither follows nor takes presets.
    static bool CreativeCameraEnabled;

    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    engine::Tween Prepare(engine::Tween& slot, engine::Tween tween, engine::Ease ease, bool ignoreTimeScale);
    void MoveRotation(engine::Transform* pivot, engine::Tween& tween, int axis, float angle, float angularSpeed,
                      bool relative);

    static CameraRig* _instance;
    bool _isFreeze = false;
    // The camera's framing as the rig last had it outside the creative camera.
    engine::Vector3 _framedPosition;
    engine::Quaternion _framedRotation;
    float _framedFieldOfView = 0;
    void RememberFraming();
    engine::Tween _xrotTween, _yrotTween, _heightTween, _distTween, _offsetTween;
};

// The framings of the game, as packaged in "Prefabs/CameraPresets" for the farm controller's presets.
struct GameCameraPresets {
    CameraRig::CameraPreset GamePreset, MiniGamePreset, MiniGameCowPreset, MiniGameTreePreset, RainAnglePreset,
        FishingPreset, TrialPetPreset, BikeTrialPreset, FinalSectionPreset;
};

// Turns a flat sprite to look along the camera's view.
class CameraFacing : public engine::Component {
public:
    ENGINE_COMPONENT(CameraFacing)
    void Reset();
};

// Makes the camera on its object render a depth texture.
class CameraInit : public engine::Component {
public:
    ENGINE_COMPONENT(CameraInit)
    void Start() override;
};

}  // namespace farm
