/*
 * Holds the screen's size and density in file-level values shared by the whole program; the
 * setters correct bad input on the way in, so the getters can return them unchecked.
 */
#include "engine/input/Screen.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
int g_width = Screen::DEFAULT_WIDTH;
int g_height = Screen::DEFAULT_HEIGHT;
float g_dpi = Screen::DEFAULT_DPI;
}  // namespace

int Screen::sleepTimeout = Screen::NEVER_SLEEP;

int Screen::width() { return g_width; }
int Screen::height() { return g_height; }
float Screen::dpi() { return g_dpi; }

void Screen::SetSize(int width, int height) {
    g_width = std::max(1, width);
    g_height = std::max(1, height);
}

void Screen::SetDpi(float dpi) { g_dpi = (std::isfinite(dpi) && dpi > 0.0f) ? dpi : DEFAULT_DPI; }

}  // namespace engine
