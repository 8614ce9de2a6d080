// The game window: an SDL2 window with an OpenGL 3.3 core context, Dear ImGui on top, the scene drawn
// through every enabled camera each frame, and PNG screenshots. With no window open (headless runs and
// tests) nothing here touches SDL video or GL.
//
// Frame phases it installs while open: PollInput at order -200 (SDL events to engine/input, quit, pause
// and focus), Draw at -1000 (ImGui frame, clear, scene), Draw at +1000 (ImGui draw data, swap,
// screenshots). UI and the console draw with ImGui in the Draw phase between those (orders 0..100).
#pragma once

#include <filesystem>
#include <string>

#include "engine/render/RenderQuality.h"

struct SDL_Window;

namespace engine {

class Texture2D;

struct WindowOptions {
    int width = 540, height = 960;
    std::string title = "Farm";
    bool vsync = true;
};

class Window {
public:
    static constexpr int EVENT_PUMP_ORDER = -200;
    static constexpr int DRAW_BEGIN_ORDER = -1000;
    static constexpr int DRAW_END_ORDER = 1000;

    // False (with a logged reason) when no display, window or GL 3.3 core context can be had.
    static bool Open(const WindowOptions& options);
    // Open in two halves, so that the game's scene is built while the display, the window and the GL driver
    // are opened on a helper thread: BeginOpen starts that thread; FinishOpen, on the thread that draws,
    // waits for the display and answers false (logged) when there is none. From then on the window counts
    // as open and the frame's phases run; the helper goes on opening the window and its context and draws
    // once out of sight with what the first frame draws with, and the first draw (or any call here that
    // needs the context) takes the window up on the drawing thread. A window that could not be opened is
    // then logged and closed, so IsOpen is false after that frame. Until FinishOpen the window is not open.
    // Close also ends an opening that was begun.
    static bool BeginOpen(const WindowOptions& options);
    static bool FinishOpen();
    static bool IsOpen();
    // Writes a requested screenshot from the last drawn frame first.
    static void Close();
    static SDL_Window* sdlWindow();

    // Written after the next drawn frame, and again from the last drawn frame when the window closes.
    // With no window: logged, nothing written.
    static void RequestScreenshot(std::filesystem::path path);
    // The last drawn frame as a PNG, now. False (logged) when no frame was drawn or the file cannot be written.
    static bool WriteScreenshot(const std::filesystem::path& path);

    // The ImGui texture id of a texture, for drawing it in ImGui draw lists; null with no window. Rows count
    // from the bottom, as in Texture2D: v = 0 is the bottom row, so an upright image uses v from 1 to 0
    // top to bottom.
    static void* TextureId(const Texture2D& texture);

    // Recreates the ImGui font texture after fonts were added to the atlas.
    static void RebuildFonts();

    // Frames drawn since the window opened (renderers' visibility compares against it).
    static int drawnFrameCount();

    // What the drawing costs (RenderQuality.h): chosen at Open from the GL renderer and the preferences;
    // a change takes effect from the next frame. The defaults without a window.
    static RenderQuality quality();
    static void SetQuality(const RenderQuality& quality);
    // The GL_RENDERER name of the open window's context; empty without one.
    static const std::string& glRenderer();
};

}  // namespace engine
