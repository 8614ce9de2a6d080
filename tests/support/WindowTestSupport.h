// Real windows for the window tests (label "window", run under a private Xvfb display): open one in a
// fixture's SetUp (the test is skipped when no display can be had) and close it in TearDown, leaving the
// screen size and the render settings as the next test expects them.
#pragma once

#include "engine/input/Screen.h"
#include "engine/render/Light.h"
#include "engine/render/Window.h"
#include "engine/services/Application.h"

namespace engine::testing {

inline bool OpenTestWindow(int width, int height, const char* title) {
    Application::SetHeadless(false);
    WindowOptions o;
    o.width = width, o.height = height, o.vsync = false, o.title = title;
    return Window::Open(o);
}

inline void CloseTestWindow() {
    Window::Close();
    Screen::SetSize(Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT);
    RenderSettings::Reset();
}

}  // namespace engine::testing
