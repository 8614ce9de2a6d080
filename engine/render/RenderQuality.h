// What the window's drawing costs: multisampling, the shadow map's size and its filtering. The defaults
// follow the GL renderer the window finds when it opens: a software renderer fills every pixel on the CPU,
// so it draws without multisampling, with a smaller shadow map read once a pixel and with the light worked
// out per vertex; any other renderer draws at full quality. The player's choices ("RenderMsaa" and
// "RenderShadowMapSize" in prefs.json, set from the console with SetMsaa and SetShadowMapSize) take the
// defaults' place.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct RenderQuality {
    // Samples per pixel of the off-screen frame; 0 draws without multisampling.
    int msaaSamples = 4;
    // Texels along each side of the shadow map.
    int shadowMapSize = 1024;
    // Shadow edges filtered over four taps of the shadow map; one tap reads a quarter as many texels and
    // leaves the edges a texel soft.
    bool softShadows = true;
    // The sun's light worked out at each vertex rather than at each pixel: the same look on flat faces,
    // slightly softer on round ones, with only the shadow left to each pixel.
    bool perVertexLighting = false;
    bool operator==(const RenderQuality&) const = default;
};

namespace RenderQualityRules {

inline constexpr const char* MSAA_KEY = "RenderMsaa";
inline constexpr const char* SHADOW_MAP_KEY = "RenderShadowMapSize";
inline constexpr RenderQuality FULL{4, 1024};
inline constexpr RenderQuality SOFTWARE{0, 512, false, true};

// Mesa's llvmpipe, softpipe and swrast, and other drivers that name themselves "Software Rasterizer".
bool IsSoftwareRenderer(std::string_view glRenderer);
// The quality a renderer of that GL_RENDERER name draws at unless the player chose otherwise.
RenderQuality Defaults(std::string_view glRenderer);
// Why a sample count cannot be used (0, 2, 4 or 8 can); empty when it can.
std::string CheckMsaa(int samples);
// Why a shadow map size cannot be used (a power of two from 256 to 4096); empty when it can.
std::string CheckShadowMapSize(int size);
// `defaults` with the saved choices that are valid in their place.
RenderQuality WithChoices(RenderQuality defaults, std::optional<int> msaa, std::optional<int> shadowMapSize);

}  // namespace RenderQualityRules

}  // namespace engine
