/*
 * Chooses drawing defaults by looking for known software rasterizer names inside the GL renderer's
 * name, then lets checked player choices replace single values. Each check answers with its
 * objection as text, and WithChoices takes an empty text as valid. No state is kept between calls.
 */
#include "engine/render/RenderQuality.h"

#include <algorithm>
#include <cctype>

namespace engine::RenderQualityRules {

namespace {

bool ContainsIgnoreCase(std::string_view text, std::string_view word) {
    auto it = std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
    return it != text.end();
}

}  // namespace

bool IsSoftwareRenderer(std::string_view glRenderer) {
    for (std::string_view word : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (ContainsIgnoreCase(glRenderer, word)) return true;
    return false;
}

RenderQuality Defaults(std::string_view glRenderer) { return IsSoftwareRenderer(glRenderer) ? SOFTWARE : FULL; }

std::string CheckMsaa(int samples) {
    if (samples == 0 || samples == 2 || samples == 4 || samples == 8) return {};
    return "multisampling takes 0 (off), 2, 4 or 8 samples, not " + std::to_string(samples);
}

std::string CheckShadowMapSize(int size) {
    // A power of two has one bit set, so size & (size - 1) is 0: 1024 & 1023 gives 0, 1000 & 999
    // gives 992. The lower bound also keeps out 0, which would pass the bit test.
    if (size >= 256 && size <= 4096 && (size & (size - 1)) == 0) return {};
    return "the shadow map's size is a power of two from 256 to 4096, not " + std::to_string(size);
}

RenderQuality WithChoices(RenderQuality defaults, std::optional<int> msaa, std::optional<int> shadowMapSize) {
    // An invalid choice is dropped silently: 3 samples leave the default count in place.
    if (msaa && CheckMsaa(*msaa).empty()) defaults.msaaSamples = *msaa;
    if (shadowMapSize && CheckShadowMapSize(*shadowMapSize).empty()) defaults.shadowMapSize = *shadowMapSize;
    return defaults;
}

}  // namespace engine::RenderQualityRules
