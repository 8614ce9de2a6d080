// The camera-path recorder of the creative panel: records the creative camera's pose as a start and an end
// point, jumps back to either, and plays the move between them: the panel slides away, the camera moves
// over the chosen seconds with the settings' curve in unscaled time, and the panel slides back.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "tools/creative/CreativeCamera.h"

namespace CreativeCamera {

struct Point {
    engine::Vector3 PointPosition;
    engine::Quaternion PointRotation;
    float PointFOV = 0;
};

class TravellingRecorder : public engine::Component {
public:
    ENGINE_COMPONENT(TravellingRecorder)

    static constexpr float PANEL_HIDDEN_Y = -600, PANEL_SLIDE_SECONDS = 2, MOVE_DELAY_SECONDS = 3;
    static constexpr const char* MISSING_WARNING = "Check if all points are set and that you set a duration";

    engine::Ref<engine::Button> _startSetButton;
    engine::Ref<engine::Text> _startSetText;
    engine::Ref<engine::Button> _startGoToButton;
    engine::Ref<engine::Button> _endSetButton;
    engine::Ref<engine::Text> _endSetText;
    engine::Ref<engine::Button> _endGoToButton;
    engine::Ref<engine::Button> _playButton;
    engine::Ref<engine::InputField> _playInputDuration;

    void Start() override;
    void SetPoint(bool start);
    void GoToPoint(bool start);
    void OnPlayButtonClicked();

    const std::shared_ptr<Point>& StartPoint() const { return _startPoint; }
    const std::shared_ptr<Point>& EndPoint() const { return _endPoint; }
    float Duration() const { return _duration; }

    // A whole number of seconds: decimal digits with an optional sign, blanks around, within 32 bits.
    static std::optional<int> ParseWholeSeconds(std::string_view text);

private:
    engine::Camera* TheCamera() const;
    void PutCameraOn(const Point& p) const;

    std::shared_ptr<CameraSettings> _settings;
    std::shared_ptr<Point> _startPoint;
    std::shared_ptr<Point> _endPoint;
    float _duration = -1;
};

}  // namespace CreativeCamera
