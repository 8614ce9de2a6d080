// Sections: lifecycle and follow, presets and setters, steering, small camera helpers, registration.
#include "characters/CameraRig.h"

#include "engine/core/GameObject.h"
#include "engine/reflect/Builder.h"
#include "engine/time/Time.h"
#include "engine/tween/TransformTweens.h"

namespace farm {

using namespace engine;

// Points at the rig that woke last; a rig clears it only while it still points at itself, so an
// old rig going away does not unset a newer one.
CameraRig* CameraRig::_instance = nullptr;
// While true, the rig stops following, records no framing and ignores presets. The single setters
// below do not look at it.
bool CameraRig::CreativeCameraEnabled = false;

// Copies the wiring and the speed limit only. Running tweens and the remembered framing stay
// behind, so a copy never kills or drives the tweens of its source.
CameraRig::CameraRig(const CameraRig& o)
    : Component(o),
      Target(o.Target),
      Offset(o.Offset),
      YRotation(o.YRotation),
      xRotation(o.xRotation),
      Camera(o.Camera),
      SpeedLimit(o.SpeedLimit) {}

// Repeats the check in OnDestroy, so a rig deleted without that call leaves no dangling pointer.
CameraRig::~CameraRig() {
    if (_instance == this) _instance = nullptr;
}

// ---- lifecycle and follow ----

void CameraRig::Awake() {
    _instance = this;
    // Recorded right away, so ResetCamera has a framing to return to before the first LateUpdate.
    RememberFraming();
}

void CameraRig::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

// Jumps straight to the target, without the speed limit of LateUpdate. A null target leaves the
// rig where it is and ends the following.
void CameraRig::Init(Transform* target) {
    Target = target;
    if (target) transform()->SetPosition(target->position());
}

void CameraRig::RememberFraming() {
    // Stops recording in creative mode, which keeps the last framing from before it. Outside that
    // mode the record is renewed every LateUpdate.
    if (!Camera || CreativeCameraEnabled) return;
    Transform* t = Camera->transform();
    _framedPosition = t->localPosition();
    _framedRotation = t->localRotation();
    _framedFieldOfView = Camera->fieldOfView;
}

void CameraRig::ResetCamera() {
    // A field of view at or below 0 counts as nothing recorded yet, and the camera is left alone.
    if (!Camera || _framedFieldOfView <= 0) return;
    Camera->transform()->SetLocalPosition(_framedPosition);
    Camera->transform()->SetLocalRotation(_framedRotation);
    Camera->fieldOfView = _framedFieldOfView;
}

void CameraRig::LateUpdate() {
    // Comes before the early return, so the framing is recorded even when there is no target.
    RememberFraming();
    if (CreativeCameraEnabled || !Target) return;
    Vector3 here = transform()->position();
    // Limits the speed without overshooting: at a SpeedLimit of 10 and a frame of 0.02 s the rig
    // moves at most 0.2, and a target 0.15 away is reached exactly. Unscaled time keeps it
    // following while the game's time is stopped.
    Vector3 step = Vector3::ClampMagnitude(Target->position() - here, SpeedLimit * Time::unscaledDeltaTime());
    transform()->SetPosition(here + step);
}

// ---- presets and setters ----

void CameraRig::SetCameraPreset(const CameraPreset& p, float m, Ease ease, bool ignoreTimeScale) {
    // The freeze is tested here and not in the setters, so a direct call such as SetDistance still
    // moves a frozen rig.
    if (CreativeCameraEnabled || _isFreeze) return;
    // m scales all five durations: 0.5 plays the preset in half its time, and 0 makes each part
    // jump at once.
    SetXRotation(p.VerticalRotation.Value, p.VerticalRotation.Duration * m, ease, ignoreTimeScale);
    SetYRotation(p.HorrizontalRotation.Value, p.HorrizontalRotation.Duration * m, ease, ignoreTimeScale);
    SetHeight(p.CameraHeight.Value, p.CameraHeight.Duration * m, ease, ignoreTimeScale);
    SetDistance(p.CameraDistance.Value, p.CameraDistance.Duration * m, ease, ignoreTimeScale);
    SetOffset(p.Offset.Value, p.Offset.Duration * m, ease, ignoreTimeScale);
}

// Finishes a new tween the same way for all setters and stores it in the slot, where the next
// setter or steering call finds it to kill it. It is linked to the camera's object, or to the
// rig's own when there is no camera.
Tween CameraRig::Prepare(Tween& slot, Tween tween, Ease ease, bool ignoreTimeScale) {
    GameObject* owner = Camera ? Camera->gameObject() : gameObject();
    tween.SetEase(ease).SetUpdate(ignoreTimeScale).SetLink(owner);
    slot = tween;
    return tween;
}

void CameraRig::SetXRotation(float angle, float duration, Ease ease, bool ignoreTimeScale) {
    if (!xRotation) return;
    // The old tween is killed even when the new angle is set directly; otherwise it would go on
    // writing over that value. The other setters follow the same order.
    _xrotTween.Kill();
    if (duration > 0)
        Prepare(_xrotTween, DOLocalRotate(xRotation.get(), Vector3(angle, 0, 0), duration), ease, ignoreTimeScale);
    else
        xRotation->SetLocalEulerAngles(Vector3(angle, 0, 0));
}

// Yaw has its own pivot and its own slot, so it can turn while pitch, height, distance and offset
// are still moving.
void CameraRig::SetYRotation(float angle, float duration, Ease ease, bool ignoreTimeScale) {
    if (!YRotation) return;
    _yrotTween.Kill();
    if (duration > 0)
        Prepare(_yrotTween, DOLocalRotate(YRotation.get(), Vector3(0, angle, 0), duration), ease, ignoreTimeScale);
    else
        YRotation->SetLocalEulerAngles(Vector3(0, angle, 0));
}

// Height lifts the yaw pivot. The tween changes y alone, while the direct branch also puts x and z
// at 0.
void CameraRig::SetHeight(float height, float duration, Ease ease, bool ignoreTimeScale) {
    if (!YRotation) return;
    _heightTween.Kill();
    if (duration > 0)
        Prepare(_heightTween, DOLocalMoveY(YRotation.get(), height, duration), ease, ignoreTimeScale);
    else
        YRotation->SetLocalPosition(Vector3(0, height, 0));
}

// The camera sits behind its pivot on the negative z axis, so a distance of 4.4 becomes a local z
// of -4.4.
void CameraRig::SetDistance(float distance, float duration, Ease ease, bool ignoreTimeScale) {
    if (!Camera) return;
    _distTween.Kill();
    Transform* cam = Camera->transform();
    if (duration > 0)
        Prepare(_distTween, DOLocalMoveZ(cam, -distance, duration), ease, ignoreTimeScale);
    else
        cam->SetLocalPosition(Vector3(0, 0, -distance));
}

// Works on a separate transform, so shifting the view leaves the height and distance values
// untouched.
void CameraRig::SetOffset(const Vector3& offset, float duration, Ease ease, bool ignoreTimeScale) {
    if (!Offset) return;
    _offsetTween.Kill();
    if (duration > 0)
        Prepare(_offsetTween, DOLocalMove(Offset.get(), offset, duration), ease, ignoreTimeScale);
    else
        Offset->SetLocalPosition(offset);
}

// ---- steering ----

void CameraRig::MoveRotation(Transform* pivot, Tween& tween, int axis, float angle, float angularSpeed, bool relative) {
    if (!pivot) return;
    // Steering takes over from a running tween on the same axis, which would otherwise pull the
    // angle back.
    tween.Kill();
    // Uses scaled time, so steering stands still when the time scale is 0, even though tweens set
    // to ignore it still run.
    float dt = Time::deltaTime();
    Vector3 euler = pivot->localEulerAngles();
    float current = euler[axis];
    // In relative mode angle is a rate in degrees per second and angularSpeed is not read.
    // Otherwise it turns the short way towards angle: from 350 to 10 the difference is +20, and at
    // 90 degrees per second over 0.1 s the step is cut to 9, giving 359.
    euler[axis] =
        relative ? current + angle * dt
                 : current + Mathf::Clamp(Mathf::DeltaAngle(current, angle), -angularSpeed * dt, angularSpeed * dt);
    pivot->SetLocalEulerAngles(euler);
}

void CameraRig::MoveXRotation(float angle, float angularSpeed, bool relative) {
    MoveRotation(xRotation.get(), _xrotTween, 0, angle, angularSpeed, relative);
}

void CameraRig::MoveYRotation(float angle, float angularSpeed, bool relative) {
    MoveRotation(YRotation.get(), _yrotTween, 1, angle, angularSpeed, relative);
}

// ---- small camera helpers ----

void CameraFacing::Reset() {
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    // Points from the camera to the object, so the object's forward axis faces away from the
    // viewer, along the line of sight.
    Vector3 look = transform()->position() - cam->transform()->position();
    // An object exactly at the camera's position gives a zero vector, which has no direction to
    // turn to, so its rotation is kept.
    if (look.sqrMagnitude() > 0) transform()->SetRotation(Quaternion::LookRotation(look, Vector3::up()));
}

// The renderer keeps a depth buffer for every camera; nothing more to switch on here.
void CameraInit::Start() {}

// ---- registration ----

namespace {
using MF = CameraRig::CameraMovementFloat;
using MV = CameraRig::CameraMovementVector3;
using CP = CameraRig::CameraPreset;
// These constants exist for their initialisers, which do the registering as the program starts.
// They run from top to bottom, so both movement structs are registered before the preset that is
// made of them.
const auto MOVE_FLOAT =
    reflect::Struct<MF>("CameraRig.CameraMovementFloat").Field("Value", &MF::Value).Field("Duration", &MF::Duration);
const auto MOVE_VECTOR =
    reflect::Struct<MV>("CameraRig.CameraMovementVector3").Field("Value", &MV::Value).Field("Duration", &MV::Duration);
// The registered names are plain strings apart from the members, so renaming a member does not
// change its registered name.
const auto PRESET = reflect::Struct<CP>("CameraRig.CameraPreset")
                        .Field("HorrizontalRotation", &CP::HorrizontalRotation)
                        .Field("VerticalRotation", &CP::VerticalRotation)
                        .Field("CameraHeight", &CP::CameraHeight)
                        .Field("CameraDistance", &CP::CameraDistance)
                        .Field("Offset", &CP::Offset);
// Besides the wiring, two methods are registered after Scriptable: SetFreeze, with its parameter
// named, and ResetCamera.
const auto RIG = reflect::Class<CameraRig>("CameraRig")
                     .Base<Component>()
                     .Field("Target", &CameraRig::Target)
                     .Field("Offset", &CameraRig::Offset)
                     .Field("YRotation", &CameraRig::YRotation)
                     .Field("xRotation", &CameraRig::xRotation)
                     .Field("Camera", &CameraRig::Camera)
                     .Field("SpeedLimit", &CameraRig::SpeedLimit)
                     .Scriptable()
                     .Method("SetFreeze", &CameraRig::SetFreeze)
                     .Params({"state"})
                     .Method("ResetCamera", &CameraRig::ResetCamera);
using GP = GameCameraPresets;
// Registered without Component as a base, unlike the rig and the two helpers below.
const auto GAME_PRESETS = reflect::Class<GP>("GameCameraPresets")
                              .Field("GamePreset", &GP::GamePreset)
                              .Field("MiniGamePreset", &GP::MiniGamePreset)
                              .Field("MiniGameCowPreset", &GP::MiniGameCowPreset)
                              .Field("MiniGameTreePreset", &GP::MiniGameTreePreset)
                              .Field("RainAnglePreset", &GP::RainAnglePreset)
                              .Field("FishingPreset", &GP::FishingPreset)
                              .Field("TrialPetPreset", &GP::TrialPetPreset)
                              .Field("BikeTrialPreset", &GP::BikeTrialPreset)
                              .Field("FinalSectionPreset", &GP::FinalSectionPreset);
const auto FACING =
    reflect::Class<CameraFacing>("CameraFacing").Base<Component>().Method("Reset", &CameraFacing::Reset);
const auto CAM_INIT = reflect::Class<CameraInit>("CameraInit").Base<Component>();
}  // namespace

}  // namespace farm
