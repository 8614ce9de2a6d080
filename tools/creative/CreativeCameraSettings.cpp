// Sections: camera parameters, settings tab, ease drop-down, registration.
#include <cmath>

#include "engine/reflect/Builder.h"
#include "engine/services/Culture.h"
#include "tools/creative/CreativeCamera.h"

namespace CreativeCamera {

using namespace engine;

// ---- camera parameters ----

void CameraParameter::Start(float value) {
    Value = value;
    if (Field) {
        // Set without notifying, so the formatted text is not read back into Value.
        Field->SetTextWithoutNotify(FormatGeneral(Value, CultureInfo::Current(), 7));
        // Drops the listener of an earlier Start, so an edit is handled once. The new one captures
        // this, so the parameter must stay at its address while the field can fire.
        Field->onValueChanged.RemoveListener(_listener);
        _listener = Field->onValueChanged.AddListener([this](const std::string& text) { OnFieldChanged(text); });
    }
    if (TitleText) TitleText->SetText(Title);
}

void CameraParameter::OnFieldChanged(const std::string& text) {
    std::optional<double> parsed = ParseDouble(text, CultureInfo::Current());
    // Tested after narrowing to float: 1e39 is finite as a double but infinite as a float, and is
    // refused. Zero and negative numbers pass; a negative one reverses its buttons.
    if (!parsed || !std::isfinite(static_cast<float>(*parsed))) return;
    Value = static_cast<float>(*parsed);
}

// ---- settings tab ----

void CreativeCameraSettings::Init() {
    CreativeCameraManager* manager = CreativeCameraManager::Instance();
    if (!manager || !manager->CameraSettings) return;
    // Shared with the manager and the recorder. Only the ease is written back to it; edited
    // sensitivities stay in the parameters.
    _camSettings = manager->CameraSettings;
    ForwardBackwardSensitivity.Start(_camSettings->ForwardBackwardSensitivity);
    UpDownSensitivity.Start(_camSettings->UpDownSensitivity);
    YawSensitivity.Start(_camSettings->YawSensitivity);
    PitchSensitivity.Start(_camSettings->PitchSensitivity);
    InitEaseDropDown();
}

void CreativeCameraSettings::OnResetCameraButtonClicked() {
    if (CreativeCameraManager* manager = CreativeCameraManager::Instance()) manager->ResetCreativeCamera();
}

// ---- ease drop-down ----

std::vector<std::string> CreativeCameraSettings::EaseOptions() {
    // InOutQuad goes first to match the curve InitEaseDropDown sets, and is skipped in the loop so
    // that it is not listed twice.
    std::vector<std::string> names{std::string(EaseName(Ease::InOutQuad))};
    for (Ease e : AllEases()) {
        std::string name(EaseName(e));
        if (e == Ease::InOutQuad || name.find("INTERNAL") != std::string::npos ||
            name.find("Unset") != std::string::npos)
            continue;
        names.push_back(std::move(name));
    }
    return names;
}

void CreativeCameraSettings::InitEaseDropDown() {
    // Replaces the default of CameraSettings, so the curve in use agrees with option 0, even when
    // there is no drop-down.
    _camSettings->Ease = Ease::InOutQuad;
    if (!EasingDropDown) return;
    EasingDropDown->AddOptions(EaseOptions());
    EasingDropDown->onValueChanged.AddListener([this](int i) {
        if (!EasingDropDown || !_camSettings || i < 0 || i >= static_cast<int>(EasingDropDown->options().size()))
            return;
        // The choice is read back from the option's name, because the list's order differs from
        // that of the enum and its indices cannot be cast.
        if (std::optional<Ease> ease = ParseEase(EasingDropDown->options()[i].text)) _camSettings->Ease = *ease;
    });
}

// ---- registration ----

namespace {
const auto SETTINGS = reflect::Class<CreativeCameraSettings>("CreativeCamera.CreativeCameraSettings")
                          .Base<Component>()
                          .Method("OnResetCameraButtonClicked", &CreativeCameraSettings::OnResetCameraButtonClicked);
}  // namespace

}  // namespace CreativeCamera
