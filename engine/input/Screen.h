// The size and pixel density of the game's screen: the window's drawable size, or a chosen size headless.
#pragma once

namespace engine {

class Screen {
public:
    // Pixels; 540 x 960 until a window or a test says otherwise.
    static int width();
    static int height();
    // Dots per inch; never 0 (96 when the display does not say).
    static float dpi();
    // Sizes below 1 pixel are raised to 1, so aspect ratios and divisions by the size stay finite.
    static void SetSize(int width, int height);
    // A value that is not a positive finite number means "unknown": 96.
    static void SetDpi(float dpi);

    static constexpr float DEFAULT_DPI = 96.0f;
    static constexpr int DEFAULT_WIDTH = 540, DEFAULT_HEIGHT = 960;
    // Seconds before the screen may dim; NEVER_SLEEP keeps it on.
    static constexpr int NEVER_SLEEP = -1;
    static int sleepTimeout;
};

}  // namespace engine
