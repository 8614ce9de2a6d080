// Sections: start, points, play, registration.
#include "tools/creative/TravellingRecorder.h"

#include <cctype>
#include <charconv>

#include "engine/reflect/Builder.h"
#include "engine/render/RenderTweens.h"
#include "engine/services/Log.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UITweens.h"

namespace CreativeCamera {

using namespace engine;

// ---- start ----

void TravellingRecorder::Start() {
    // The same object the settings tab writes to, so a curve chosen there applies to the next
    // take.
    if (CreativeCameraManager* manager = CreativeCameraManager::Instance()) _settings = manager->CameraSettings;
}

Camera* TravellingRecorder::TheCamera() const {
    // Looked up on every call, because the flight script fills in its cam only in its own Start;
    // until then the result is null.
    CreativeCameraManager* manager = CreativeCameraManager::Instance();
    return manager && manager->CreativeCameraScript ? manager->CreativeCameraScript->cam.get() : nullptr;
}

// ---- points ----

void TravellingRecorder::SetPoint(bool start) {
    // A new point replaces the earlier one, so pressing the button again records the pose anew.
    auto point = std::make_shared<Point>();
    (start ? _startPoint : _endPoint) = point;
    if (Text* label = (start ? _startSetText : _endSetText).get()) {
        label->SetText("Set");
        label->SetColor(Color(0, 1, 0, 1));
    }
    Camera* cam = TheCamera();
    if (!cam) return;
    point->PointPosition = cam->transform()->position();
    point->PointRotation = cam->transform()->rotation();
    point->PointFOV = cam->fieldOfView;
}

void TravellingRecorder::PutCameraOn(const Point& p) const {
    Camera* cam = TheCamera();
    if (!cam) return;
    cam->transform()->SetPosition(p.PointPosition);
    cam->transform()->SetRotation(p.PointRotation);
    cam->fieldOfView = p.PointFOV;
}

void TravellingRecorder::GoToPoint(bool start) {
    // A point that has not been set leaves the camera where it is.
    if (const std::shared_ptr<Point>& p = start ? _startPoint : _endPoint) PutCameraOn(*p);
}

// ---- play ----

std::optional<int> TravellingRecorder::ParseWholeSeconds(std::string_view text) {
    // The cast matters: isspace is undefined for negative char values, which bytes outside ASCII
    // can have.
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // from_chars does not accept a leading plus, so one is removed first: "+5" gives 5, while
    // "++5" and "+-5" are refused below.
    bool plus = !text.empty() && text.front() == '+';
    if (plus) text.remove_prefix(1);
    if (text.empty() || text.front() == '+' || (plus && text.front() == '-')) return std::nullopt;
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fit an int and use up the whole text: "4.5" stops at the point and
    // "3000000000" is out of range, so both give no value.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

void TravellingRecorder::OnPlayButtonClicked() {
    std::optional<int> seconds = ParseWholeSeconds(_playInputDuration ? _playInputDuration->text() : "");
    // An empty or unreadable duration ends here without a warning.
    if (!seconds) return;
    _duration = static_cast<float>(*seconds);
    // A duration of -1 is treated like a missing point. Other negative lengths pass and are raised
    // to 0 below.
    if (!_startPoint || _duration == -1 || !_endPoint) {
        Log::Warning(MISSING_WARNING);
        return;
    }
    Camera* cam = TheCamera();
    if (!cam) return;
    // Done before the tweens are made, so the camera already stands on the first frame of the take
    // while the panel slides away.
    PutCameraOn(*_startPoint);

    CreativeCameraManager* manager = CreativeCameraManager::Instance();
    RectTransform* panel = manager ? manager->CreativeRoot.get() : nullptr;
    if (panel) DOAnchorPosY(panel, PANEL_HIDDEN_Y, PANEL_SLIDE_SECONDS);

    // A negative length would run the move backwards in time: it takes the end pose at once instead.
    float length = std::max(_duration, 0.0f);
    Ease ease = _settings ? _settings->Ease : Ease::InOutQuad;
    GameObject* owner = cam->gameObject();
    // Position, rotation and field of view share one length, curve and delay, so they start and
    // arrive together.
    DOMove(cam->transform(), _endPoint->PointPosition, length)
        .SetEase(ease).SetDelay(MOVE_DELAY_SECONDS).SetUpdate(true).SetLink(owner);
    DORotateQuaternion(cam->transform(), _endPoint->PointRotation, length)
        .SetEase(ease).SetDelay(MOVE_DELAY_SECONDS).SetUpdate(true).SetLink(owner);
    DOFieldOfView(cam, _endPoint->PointFOV, length)
        .SetEase(ease).SetDelay(MOVE_DELAY_SECONDS).SetUpdate(true).SetLink(owner);

    if (!panel) return;
    Ref<RectTransform> slideBack(panel);
    // The move ends after one delay plus its length; the second delay holds the final picture for
    // a moment before the panel returns. The panel is held by a Ref and checked again, as it may
    // be gone by then.
    Tweens::DelayedCall(length + 2 * MOVE_DELAY_SECONDS, [slideBack] {
        if (slideBack) DOAnchorPosY(slideBack.get(), 0, PANEL_SLIDE_SECONDS);
    }, true).SetLink(gameObject());
}

// ---- registration ----

namespace {
const auto RECORDER = reflect::Class<TravellingRecorder>("CreativeCamera.TravellingRecorder")
                          .Base<Component>()
                          .Method("SetPoint", &TravellingRecorder::SetPoint)
                          .Params({"start"})
                          .Method("GoToPoint", &TravellingRecorder::GoToPoint)
                          .Params({"start"})
                          .Method("OnPlayButtonClicked", &TravellingRecorder::OnPlayButtonClicked);
}  // namespace

}  // namespace CreativeCamera
