/*
 * Turns linear progress into eased progress for each named curve, and converts between curves and
 * their names. EvaluateEase clamps its input and switches on the curve; the elastic, bounce and
 * flash families go to helpers, while the others are short formulas in the switch. The name
 * functions and the list of all curves work from one table that is indexed by the enum's numeric
 * value.
 */
#include "engine/tween/Ease.h"

#include <array>
#include <cmath>

namespace engine {

namespace {
constexpr float PI = 3.14159265358979f;
constexpr float HALF_PI = PI * 0.5f;

// Four parabola pieces that meet at value 1, at t = 1/d, 2/d and 2.5/d. In each later piece t is
// measured from the low point of that arc, where the value is 0.75, 0.9375 or 0.984375.
float OutBounce(float t) {
    const float n = 7.5625f, d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// The ends are pinned because the decaying term does not reach zero by itself. A period of 0
// stands for the default 0.3.
float Elastic(float t, float amplitude, float period, bool in) {
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    if (period == 0.0f) period = 0.3f;
    float s;
    // asin(1 / amplitude) needs an amplitude of at least 1. The shift s makes the sine start at -1
    // / amplitude, so the out curve begins at amplitude * (-1 / amplitude) + 1 = 0.
    if (amplitude < 1.0f) {
        amplitude = 1.0f;
        s = period / 4.0f;
    } else {
        s = period / (2.0f * PI) * std::asin(1.0f / amplitude);
    }
    if (in) {
        float u = t - 1.0f;
        return -(amplitude * std::pow(2.0f, 10.0f * u) * std::sin((u - s) * (2.0f * PI) / period));
    }
    return amplitude * std::pow(2.0f, -10.0f * t) * std::sin((t - s) * (2.0f * PI) / period) + 1.0f;
}

// A flash goes 0 -> 1 -> 0 ... `count` times and always ends on 1. The weight fades (>0) or grows (<0)
// the swings towards the end value.
float FlashCurve(float t, float count, float weight, int variant) {
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    // The count is rounded to whole flashes, at least one: the default overshoot of 1.70158 gives
    // 2.
    int flashes = count < 1.0f ? 1 : static_cast<int>(std::lround(count));
    float phase = t * static_cast<float>(flashes);
    float step = std::floor(phase);
    float local = phase - step;
    // Each flash rises then falls back; odd counts finish on a rise so the curve ends at 1.
    float tri = local < 0.5f ? local * 2.0f : (1.0f - local) * 2.0f;
    // The last flash rises and then holds at 1. With 2 flashes the curve is 1 at t = 0.25, 0 at
    // 0.5, 1 at 0.75 and stays there.
    if (static_cast<int>(step) == flashes - 1) tri = local < 0.5f ? local * 2.0f : 1.0f;
    float shaped = tri;
    switch (variant) {
        case 1: shaped = tri * tri; break;                           // in: slow rises
        case 2: shaped = 1.0f - (1.0f - tri) * (1.0f - tri); break;  // out: fast rises
        case 3: shaped = tri < 0.5f ? 2.0f * tri * tri : 1.0f - 2.0f * (1.0f - tri) * (1.0f - tri); break;
        default: break;
    }
    // A positive weight lifts the dips as t grows: with weight 1, a dip to 0 at t = 0.5 becomes
    // 0.5. A negative one shrinks early peaks: with weight -1, a peak of 1 at t = 0.25 becomes
    // 0.25.
    if (weight > 0.0f) shaped = shaped + (1.0f - shaped) * std::min(1.0f, weight) * t;
    if (weight < 0.0f) shaped = shaped * (1.0f - std::min(1.0f, -weight) * (1.0f - t));
    return shaped;
}

// Must keep the order and length of the Ease enum, since the index is cast to and from it. A curve
// added in only one of the two places shifts the names of those after it.
constexpr std::array<std::string_view, 38> NAMES = {
    "Unset",      "Linear",        "InSine",         "OutSine",     "InOutSine",    "InQuad",    "OutQuad",
    "InOutQuad",  "InCubic",       "OutCubic",       "InOutCubic",  "InQuart",      "OutQuart",  "InOutQuart",
    "InQuint",    "OutQuint",      "InOutQuint",     "InExpo",      "OutExpo",      "InOutExpo", "InCirc",
    "OutCirc",    "InOutCirc",     "InElastic",      "OutElastic",  "InOutElastic", "InBack",    "OutBack",
    "InOutBack",  "InBounce",      "OutBounce",      "InOutBounce", "Flash",        "InFlash",   "OutFlash",
    "InOutFlash", "INTERNAL_Zero", "INTERNAL_Custom"};
}  // namespace

float EvaluateEase(Ease ease, float t, float o, float period) {
    // The clamp also keeps the circular curves from taking the square root of a negative number.
    if (t <= 0.0f) t = 0.0f;
    if (t >= 1.0f) t = 1.0f;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1.0f - std::cos(t * HALF_PI);
        case Ease::OutSine: return std::sin(t * HALF_PI);
        case Ease::InOutSine: return -0.5f * (std::cos(PI * t) - 1.0f);
        case Ease::InQuad: return t * t;
        // An unset ease behaves as OutQuad: t = 0.5 gives 0.75.
        case Ease::Unset:
        case Ease::OutQuad: return -t * (t - 2.0f);
        case Ease::InOutQuad: return t < 0.5f ? 2.0f * t * t : -1.0f + (4.0f - 2.0f * t) * t;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: {
            float u = t - 1.0f;
            return u * u * u + 1.0f;
        }
        case Ease::InOutCubic: {
            if (t < 0.5f) return 4.0f * t * t * t;
            // In the second half u runs from -1 to 0, so both halves give 0.5 at t = 0.5 and the
            // curve has no jump.
            float u = 2.0f * t - 2.0f;
            return 0.5f * u * u * u + 1.0f;
        }
        case Ease::InQuart: return t * t * t * t;
        case Ease::OutQuart: {
            float u = t - 1.0f;
            return 1.0f - u * u * u * u;
        }
        case Ease::InOutQuart: {
            if (t < 0.5f) return 8.0f * t * t * t * t;
            float u = t - 1.0f;
            return 1.0f - 8.0f * u * u * u * u;
        }
        case Ease::InQuint: return t * t * t * t * t;
        case Ease::OutQuint: {
            float u = t - 1.0f;
            return u * u * u * u * u + 1.0f;
        }
        case Ease::InOutQuint: {
            if (t < 0.5f) return 16.0f * t * t * t * t * t;
            float u = 2.0f * t - 2.0f;
            return 0.5f * u * u * u * u * u + 1.0f;
        }
        // The power is still about 0.001 at t = 0, so the end value is returned directly. The
        // other two exponential curves pin their ends for the same reason.
        case Ease::InExpo: return t == 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (t - 1.0f));
        case Ease::OutExpo: return t == 1.0f ? 1.0f : 1.0f - std::pow(2.0f, -10.0f * t);
        case Ease::InOutExpo:
            if (t == 0.0f || t == 1.0f) return t;
            return t < 0.5f ? 0.5f * std::pow(2.0f, 20.0f * t - 10.0f)
                            : 1.0f - 0.5f * std::pow(2.0f, -20.0f * t + 10.0f);
        case Ease::InCirc: return 1.0f - std::sqrt(1.0f - t * t);
        case Ease::OutCirc: {
            float u = t - 1.0f;
            return std::sqrt(1.0f - u * u);
        }
        case Ease::InOutCirc:
            if (t < 0.5f) return 0.5f * (1.0f - std::sqrt(1.0f - 4.0f * t * t));
            return 0.5f * (std::sqrt(1.0f - (2.0f * t - 2.0f) * (2.0f * t - 2.0f)) + 1.0f);
        case Ease::InElastic: return Elastic(t, o, period, true);
        case Ease::OutElastic: return Elastic(t, o, period, false);
        case Ease::InOutElastic:
            // Each half runs a whole elastic curve at half size. The default period is chosen
            // here, as Elastic would otherwise put in its own 0.3.
            if (t < 0.5f) return 0.5f * Elastic(2.0f * t, o, period == 0.0f ? 0.45f : period, true);
            return 0.5f + 0.5f * Elastic(2.0f * t - 1.0f, o, period == 0.0f ? 0.45f : period, false);
        // Negative while t < o / (o + 1), which is about 0.63 for the default overshoot; this is
        // the pull back before the move.
        case Ease::InBack: return t * t * ((o + 1.0f) * t - o);
        case Ease::OutBack: {
            float u = t - 1.0f;
            return u * u * ((o + 1.0f) * u + o) + 1.0f;
        }
        case Ease::InOutBack: {
            // Each half is drawn at half height, which would also halve the swing, so the
            // overshoot is raised first: 1.70158 becomes about 2.59.
            float s = o * 1.525f;
            if (t < 0.5f) {
                float u = 2.0f * t;
                return 0.5f * (u * u * ((s + 1.0f) * u - s));
            }
            float u = 2.0f * t - 2.0f;
            return 0.5f * (u * u * ((s + 1.0f) * u + s) + 2.0f);
        }
        // The in curve is the out curve mirrored in both time and value.
        case Ease::InBounce: return 1.0f - OutBounce(1.0f - t);
        case Ease::OutBounce: return OutBounce(t);
        case Ease::InOutBounce:
            return t < 0.5f ? 0.5f * (1.0f - OutBounce(1.0f - 2.0f * t)) : 0.5f * OutBounce(2.0f * t - 1.0f) + 0.5f;
        case Ease::Flash: return FlashCurve(t, o, period, 0);
        case Ease::InFlash: return FlashCurve(t, o, period, 1);
        case Ease::OutFlash: return FlashCurve(t, o, period, 2);
        case Ease::InOutFlash: return FlashCurve(t, o, period, 3);
        // Jumps to the end value at once, whatever t is.
        case Ease::INTERNAL_Zero: return 1.0f;
        case Ease::INTERNAL_Custom: return t;
    }
    return t;
}

std::string_view EaseName(Ease ease) {
    auto i = static_cast<size_t>(ease);
    // A value outside the enum gives an empty view; a negative one turns into a huge index and
    // fails the same test.
    return i < NAMES.size() ? NAMES[i] : std::string_view{};
}

// Exact, case-sensitive match. "Unset" and the internal names are accepted too, so a caller that
// must not take them has to check the result.
std::optional<Ease> ParseEase(std::string_view name) {
    for (size_t i = 0; i < NAMES.size(); ++i)
        if (NAMES[i] == name) return static_cast<Ease>(i);
    return std::nullopt;
}

const std::vector<Ease>& AllEases() {
    // Built on the first call and kept, so the returned reference stays usable afterwards.
    static const std::vector<Ease> all = [] {
        std::vector<Ease> v;
        for (size_t i = 0; i < NAMES.size(); ++i) v.push_back(static_cast<Ease>(i));
        return v;
    }();
    return all;
}

}  // namespace engine
