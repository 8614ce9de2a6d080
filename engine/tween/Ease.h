// Easing curves by name, in the order the tools list them.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace engine {

enum class Ease {
    Unset,
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InElastic,
    OutElastic,
    InOutElastic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
    Flash,
    InFlash,
    OutFlash,
    InOutFlash,
    INTERNAL_Zero,
    INTERNAL_Custom
};

constexpr float DEFAULT_OVERSHOOT = 1.70158f;

// Eased progress for t in 0..1. `overshoot` is the back curves' overshoot, the elastic curves' amplitude
// and the flash curves' number of flashes; `period` is the elastic period and the flash curves' weight
// (-1..1: below 0 the flashes grow, above 0 they fade).
float EvaluateEase(Ease ease, float t, float overshoot = DEFAULT_OVERSHOOT, float period = 0.0f);

std::string_view EaseName(Ease ease);
std::optional<Ease> ParseEase(std::string_view name);
// Every ease in declaration order, the unset and internal ones included.
const std::vector<Ease>& AllEases();

}  // namespace engine
