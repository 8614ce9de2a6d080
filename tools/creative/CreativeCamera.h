// The creative camera, a filming mode: while it is on the farmer stands still, the game's camera rig lets
// go of the camera, and the camera flies under an on-screen panel (thumbstick, hold buttons, drags that
// pan over the ground, pinch and wheel zoom), with a settings tab and the two-point path recorder.
// Switched on and off by the console command "EnableCreativeCamera".
#pragma once

#include <memory>
#include <string>

#include "characters/CameraRig.h"
#include "characters/ICameraTweakable.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/render/Camera.h"
#include "engine/tween/Ease.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tools/creative/VirtualThumbstick.h"

namespace CreativeCamera {

class TravellingRecorder;
class CreativeCameraScript;
class CreativeCameraSettings;

// The creative camera's settings: start values of the flight sensitivities, the recorder's curve and the
// type name of the game's camera controller that the reset reaches.
class CameraSettings {
public:
    // Type name of the component beside the flight behaviour that implements ICameraTweakable.
    std::string CameraType = "CameraRig";
    float ForwardBackwardSensitivity = 90;  // world units per second
    float UpDownSensitivity = 45;           // world units per second
    float YawSensitivity = 45;              // degrees per second
    float PitchSensitivity = 45;            // degrees per second
    engine::Ease Ease = engine::Ease::InOutBack;
};

// One editable value of the settings tab, shown and edited in the player's culture.
class CameraParameter {
public:
    std::string Title;
    float Value = 0;
    engine::Ref<engine::InputField> Field;
    engine::Ref<engine::Text> TitleText;

    void Start(float value);
    // What an edit does: a text that reads as a finite number in the player's culture becomes the value;
    // anything else keeps it.
    void OnFieldChanged(const std::string& text);

private:
    int _listener = 0;
};

class CreativeCameraManager : public engine::Component {
public:
    ENGINE_COMPONENT(CreativeCameraManager)
    ~CreativeCameraManager() override;

    static CreativeCameraManager* Instance() { return _instance; }
    // The mode is on. One flag with the camera rig's, which the farmer's controller reads too; it outlives
    // the scene.
    static inline bool& IsEnabled = farm::CameraRig::CreativeCameraEnabled;

    std::shared_ptr<::CreativeCamera::CameraSettings> CameraSettings;
    engine::Ref<::CreativeCamera::TabsManager> TabsManager;
    engine::Ref<::CreativeCamera::VirtualThumbstick> VirtualThumbstick;
    engine::Ref<::CreativeCamera::TravellingRecorder> TravellingRecorder;
    engine::Ref<::CreativeCamera::CreativeCameraScript> CreativeCameraScript;
    engine::Ref<::CreativeCamera::CreativeCameraSettings> CreativeCameraSettings;
    engine::Ref<engine::RectTransform> CreativeRoot;

    void EnableCreativeCamera(bool on);
    void ResetCreativeCamera();

    void Awake() override;
    void OnDestroy() override;

private:
    void OnTabClicked(Tab tabClicked);

    static CreativeCameraManager* _instance;
    int _tabListener = 0;
};

// The flight: sits on the game camera controller's object and drives the camera found there.
class CreativeCameraScript : public engine::Component {
public:
    ENGINE_COMPONENT(CreativeCameraScript)

    engine::Ref<engine::Camera> cam;

    static inline float ZoomSpeedTouch = 0.25f;  // degrees of field of view per pixel of pinch
    static inline float ZoomSpeedMouse = 10;     // degrees of field of view per unit of wheel scroll
    // The field of view the zoom keeps to, so that the projection stays usable.
    static constexpr float MIN_FIELD_OF_VIEW = 1, MAX_FIELD_OF_VIEW = 179;

    void Start() override;
    void Update() override;

    // The ground point ahead of a camera at `p` looking along `f`: on the plane y = 0 (behind the camera
    // when it looks upward), or 5 units ahead when it looks exactly level.
    static engine::Vector3 ProjectOnGround(engine::Vector3 p, engine::Vector3 f);
    // The horizontal axis at right angles to the forward axis's horizontal part; zero when looking
    // straight up or down, the world right axis for a zero forward.
    static engine::Vector3 GetPitchAxis(engine::Vector3 f);

    engine::Vector3 ProjectOnGround() const;
    engine::Vector3 GetPitchAxis() const;
    // The point of the plane y = 0 on the camera's ray through a screen point (behind the ray's origin when
    // the ray points away, the origin when it runs parallel).
    engine::Vector3 GetWorldPosition(engine::Vector2 screen) const;
    bool IsPointerOverUIObject() const;
    bool IsNotIntercepted() const;

private:
    void HandleTouch();
    void HandleMouse();
    void PanCamera(engine::Vector2 screen);
    void ZoomCamera(float offset, float speed);

    engine::Ref<::CreativeCamera::CreativeCameraSettings> _settings;
    bool wasPanningLastFrame = false;
    engine::Vector3 lastPanPosition;
    int panFingerId = 0;
    bool wasZoomingLastFrame = false;
    engine::Vector2 lastZoomPositions[2];
};

// The settings tab: the four flight sensitivities and the recorder's ease curve.
class CreativeCameraSettings : public engine::Component {
public:
    ENGINE_COMPONENT(CreativeCameraSettings)

    CameraParameter ForwardBackwardSensitivity;
    CameraParameter UpDownSensitivity;
    CameraParameter YawSensitivity;
    CameraParameter PitchSensitivity;
    engine::Ref<engine::Dropdown> EasingDropDown;

    void Init();
    void OnResetCameraButtonClicked();

    // The ease names the drop-down offers, InOutQuad first, without the unset and internal values.
    static std::vector<std::string> EaseOptions();

private:
    void InitEaseDropDown();

    std::shared_ptr<CameraSettings> _camSettings;
};

}  // namespace CreativeCamera
