// Sections: start, flight, ground and axes, UI tests, touch, mouse, pan and zoom, registration.
#include "engine/input/Input.h"
#include "engine/math/Mathf.h"
#include "engine/math/Ray.h"
#include "engine/reflect/Builder.h"
#include "engine/time/Time.h"
#include "engine/ui/EventSystem.h"
#include "tools/creative/CreativeCamera.h"

namespace CreativeCamera {

using namespace engine;

// ---- start ----

void CreativeCameraScript::Start() {
    // The camera may sit on this object or below it, active or not.
    cam = gameObject()->GetComponentInChildren<Camera>(true);
    if (CreativeCameraManager* manager = CreativeCameraManager::Instance())
        _settings = manager->CreativeCameraSettings;
}

// ---- flight ----

void CreativeCameraScript::Update() {
    CreativeCameraManager* manager = CreativeCameraManager::Instance();
    // _settings stays null if no manager existed when Start ran; the camera is then left alone, as
    // it is while the mode is off.
    if (!CreativeCameraManager::IsEnabled || !cam || !manager || !manager->VirtualThumbstick || !_settings) return;
    const ::CreativeCamera::VirtualThumbstick& stick = *manager->VirtualThumbstick;
    Transform* t = cam->transform();
    float dt = Time::deltaTime();

    Vector2 v = stick.Value();
    // The stick moves along the world axes, its y going to world z, so neither the camera's
    // heading nor its height plays a part. A nearly centred stick counts as at rest.
    if (v.sqrMagnitude() >= 9.99999944e-11f) t->Translate(Vector3(v.x, 0, v.y), Space::World);

    // Speeds are read from the settings tab's parameters, so an edit there works from the next
    // frame. At 45 degrees per second and a frame of 0.02 s the step is 0.9 degrees.
    float yaw = dt * _settings->YawSensitivity.Value;
    if (stick.LeftYawButtonIsDown)
        t->RotateAround(ProjectOnGround(), Vector3::up(), yaw);
    else if (stick.RightYawButtonIsDown)
        t->RotateAround(ProjectOnGround(), Vector3::up(), -yaw);

    // Pivot and axis are computed afresh here because the yaw above may have moved and turned the
    // camera. Orbiting the ground point ahead keeps the filmed spot in the middle of the picture.
    float pitch = dt * _settings->PitchSensitivity.Value;
    if (stick.UpPitchButtonIsDown)
        t->RotateAround(ProjectOnGround(), GetPitchAxis(), pitch);
    else if (stick.DownPitchButtonIsDown)
        t->RotateAround(ProjectOnGround(), GetPitchAxis(), -pitch);

    // Taken after both rotations, so the move follows the direction the camera has now.
    Vector3 forward = t->forward() * (dt * _settings->ForwardBackwardSensitivity.Value);
    if (stick.ForwardButtonIsDown)
        t->Translate(forward, Space::World);
    else if (stick.BackwardButtonIsDown)
        t->Translate(-forward, Space::World);

    Vector3 up = t->up() * (dt * _settings->UpDownSensitivity.Value);
    if (stick.MoveUpButtonIsDown)
        t->Translate(up, Space::World);
    else if (stick.MoveDownButtonIsDown)
        t->Translate(-up, Space::World);

    // The mouse handler is called even over the UI, since it has to notice the button's release
    // there; it makes its own UI tests.
    if (!Input::touchSupported())
        HandleMouse();
    else if (!IsPointerOverUIObject())
        HandleTouch();
}

// ---- ground and axes ----

Vector3 CreativeCameraScript::ProjectOnGround(Vector3 p, Vector3 f) {
    // Solves p.y + f.y * t = 0. From (0, 10, 0) along (0, -0.6, 0.8), t is about 16.7 and the
    // point about (0, 0, 13.3).
    float t = f.y == 0 ? 5.0f : -p.y / f.y;
    return p + f * t;
}

Vector3 CreativeCameraScript::GetPitchAxis(Vector3 f) {
    // Divided by the length of the whole vector, not of its horizontal part, so the axis gets
    // shorter as the camera tilts: (0, -0.6, 0.8) gives (-0.8, 0, 0).
    float m = f.magnitude();
    if (m == 0) return Vector3::right();
    return Vector3(-f.z / m, 0, f.x / m);
}

Vector3 CreativeCameraScript::ProjectOnGround() const {
    return ProjectOnGround(cam->transform()->position(), cam->transform()->forward());
}

Vector3 CreativeCameraScript::GetPitchAxis() const { return GetPitchAxis(cam->transform()->forward()); }

Vector3 CreativeCameraScript::GetWorldPosition(Vector2 screen) const {
    Ray ray = cam->ScreenPointToRay(Vector3(screen.x, screen.y, 0));
    float distance = ray.direction.y == 0 ? 0.0f : -ray.origin.y / ray.direction.y;
    return ray.origin + ray.direction * distance;
}

// ---- UI tests ----

bool CreativeCameraScript::IsPointerOverUIObject() const {
    std::vector<RaycastResult> hits;
    EventSystem::RaycastAll(PointerPosition(), hits);
    return !hits.empty();
}

bool CreativeCameraScript::IsNotIntercepted() const { return !EventSystem::IsPointerOverUI(PointerPosition()); }

// ---- touch ----

void CreativeCameraScript::HandleTouch() {
    int count = Input::touchCount();
    if (count == 2) {
        Vector2 p0 = Input::GetTouch(0).position, p1 = Input::GetTouch(1).position;
        if (!IsNotIntercepted()) return;
        // The first frame of a pinch only stores the two positions, as there is no earlier
        // distance to compare with. Later frames pass on the change in distance: fingers 40 pixels
        // further apart narrow the view by 10 degrees at a speed of 0.25.
        if (wasZoomingLastFrame)
            ZoomCamera((p0 - p1).magnitude() - (lastZoomPositions[0] - lastZoomPositions[1]).magnitude(),
                       ZoomSpeedTouch);
        else
            wasZoomingLastFrame = true;
        lastZoomPositions[0] = p0;
        lastZoomPositions[1] = p1;
        return;
    }
    // Any other number of fingers ends the pinch, so the next one starts by storing its positions
    // again.
    wasZoomingLastFrame = false;
    if (count != 1) return;
    ::engine::Touch touch = Input::GetTouch(0);
    if (touch.phase == TouchPhase::Began) {
        if (IsNotIntercepted()) {
            lastPanPosition = GetWorldPosition(touch.position);
            // The finger that began the pan is remembered; moves of a finger with another id are
            // ignored.
            panFingerId = touch.fingerId;
        }
    } else if (touch.fingerId == panFingerId && touch.phase == TouchPhase::Moved && IsNotIntercepted()) {
        PanCamera(touch.position);
    }
}

// ---- mouse ----

void CreativeCameraScript::HandleMouse() {
    Vector3 mouse = Input::mousePosition();
    Vector2 screen(mouse.x, mouse.y);
    // A pan starts only with a press outside the UI, so dragging on from a button does not move
    // the camera.
    if (Input::GetMouseButtonDown(0)) {
        if (IsNotIntercepted()) {
            lastPanPosition = GetWorldPosition(screen);
            wasPanningLastFrame = true;
        }
    } else if (Input::GetMouseButton(0) && wasPanningLastFrame) {
        // Over the UI the pan merely pauses: the flag stays set and the drag goes on once the
        // pointer has left it.
        if (IsNotIntercepted()) PanCamera(screen);
    } else {
        wasPanningLastFrame = false;
    }
    if (IsNotIntercepted()) ZoomCamera(Input::mouseScrollDelta().y, ZoomSpeedMouse);
}

// ---- pan and zoom ----

void CreativeCameraScript::PanCamera(Vector2 screen) {
    Vector3 w = GetWorldPosition(screen);
    // lastPanPosition stays the point grabbed at the press, because this shift brings that point
    // back under the pointer. Grabbed at (2, 0, 5) with the pointer now on (3, 0, 5), the camera
    // moves by (-1, 0, 0).
    cam->transform()->SetPosition(cam->transform()->position() + (lastPanPosition - w));
}

void CreativeCameraScript::ZoomCamera(float offset, float speed) {
    if (offset == 0) return;
    // A positive offset zooms in: one unit of wheel at speed 10 takes a field of view of 60 to 50.
    cam->fieldOfView = Mathf::Clamp(cam->fieldOfView - offset * speed, MIN_FIELD_OF_VIEW, MAX_FIELD_OF_VIEW);
}

// ---- registration ----

namespace {
const auto SCRIPT = reflect::Class<CreativeCameraScript>("CreativeCamera.CreativeCameraScript")
                        .Base<Component>()
                        .Field("cam", &CreativeCameraScript::cam);
}  // namespace

}  // namespace CreativeCamera
