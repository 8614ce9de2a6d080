// The window's OpenGL drawing of the scene: GPU copies of meshes and textures, the shadow map, and the
// off-screen frame that screenshots read. Used only by Window, only while a GL context exists.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/render/RenderQuality.h"

namespace engine {
class Texture2D;
}

namespace engine::detail {

// A GL program of one vertex and one fragment shader, compiled and linked; 0 (with the error logged) when
// either does not compile or they do not link.
unsigned LinkProgram(const char* vertexSource, const char* fragmentSource);

class SceneRenderer {
public:
    // Compiles now the programs the first frame at that quality draws with.
    static bool Init(const RenderQuality& quality = RenderQualityRules::FULL);
    static void Shutdown();
    // Makes the frame's targets at width x height and draws once, out of sight, with the programs and the
    // state the first frame draws with, the frame to the window included; `drawOver` draws with the frame's
    // target bound, as the UI does. A driver that builds its pixel code at a program's first draw in a
    // given state (a software renderer) builds it here, not in the first frame. Draws nothing more once
    // `stop` is set (the first frame then builds what is left).
    using DrawOver = void (*)(int width, int height, const std::atomic<bool>& stop);
    static void WarmUp(int width, int height, DrawOver drawOver, const std::atomic<bool>& stop);
    // Binds the frame's off-screen target (width x height pixels), clears it and draws the scene through
    // every enabled camera by depth. ImGui then draws into the same target.
    static void BeginFrame(int width, int height, int frame);
    // Resolves the frame into the capture buffer and shows it in the window's framebuffer.
    static void EndFrame();
    // Multisampling and the shadow map's size from the next frame on.
    static void SetQuality(const RenderQuality& quality);
    static RenderQuality quality();
    // The GL texture holding `texture` (uploaded or refreshed when its pixels changed); 0 without a context.
    static unsigned TextureName(const Texture2D& texture);
    // The last ended frame, RGBA rows from the top. False when no frame has been drawn.
    static bool ReadLastFrame(std::vector<uint8_t>& rgba, int& width, int& height);
};

}  // namespace engine::detail
