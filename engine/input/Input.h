// Keyboard, mouse, wheel, touches and typed text as the game reads them during a frame, and the farmer's
// stick from the arrow keys and WASD.
//
// Every event, from the window's SDL pump or from a test, goes through Input::Inject into one queue. The
// input layer's PollInput handler (order INPUT_POLL_ORDER, after the window's pump at -200) starts the new
// frame's state and applies the queue (key events stamped later than the frame wait for theirs), so a test
// does `Inject...; Step();` and reads the result during that frame. "Down" and "Up" hold for the frame of
// the change only. Keys also keep how long they were held since the last frame, from the times of their
// events (the window's come from SDL's timestamps), so that a tap between two frames still steers.
#pragma once

#include <string>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

enum class KeyCode {
    None,
    Escape,
    Space,
    Return,
    Backspace,
    Tab,
    LeftArrow,
    RightArrow,
    UpArrow,
    DownArrow,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
    BackQuote,
    Delete,
    Insert,
    Home,
    End,
    PageUp,
    PageDown,
    Minus,
    Equals,
    LeftBracket,
    RightBracket,
    Semicolon,
    Quote,
    Comma,
    Period,
    Slash,
    Backslash,
    KeypadEnter,
    COUNT
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;       // pixels, origin bottom-left
    Vector2 deltaPosition;  // since the last frame
    float deltaTime = 0;    // seconds since the touch last changed
    int tapCount = 1;
    TouchPhase phase = TouchPhase::Began;
};

class Input {
public:
    static constexpr int INPUT_POLL_ORDER = -100;

    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    // Buttons 0 (left), 1 (right), 2 (middle); any other number reads false.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    // Pixels, origin bottom-left, y up; z is 0.
    static Vector3 mousePosition();
    // Where the button last went down (a press and a move in one frame keep the press's place).
    static Vector2 mouseDownPosition(int button);
    static Vector2 mouseScrollDelta();
    static bool mousePresent() { return true; }

    // Touches of this frame, in the order the fingers went down. Ended and cancelled touches are reported
    // for one frame, then dropped.
    static int touchCount();
    // An index outside 0..touchCount()-1 gives a default touch (finger -1, phase Canceled).
    static ::engine::Touch GetTouch(int index);
    // True once a touch screen has sent a touch.
    static bool touchSupported();

    // Any key or mouse button held.
    static bool anyKey();
    static bool anyKeyDown();
    // Text typed this frame (UTF-8).
    static std::string inputString();
    // Seconds the key was held between the last frame's input and this frame's (a tap that went down and up
    // in between counts, though the key is not held in this frame).
    static float GetKeyHeldTime(KeyCode key);
    // Arrow keys and WASD as a vector in -1..1 on each axis, normalised on diagonals: the keys held, and
    // those tapped since the last frame.
    static Vector2 stick();
    // The part (0..1) of the time since the last frame's input during which the keys of the stick were held.
    static float stickHeldFraction();

    struct Inject {
        // Without a time the key changes at the start of the next frame; `time` is on the unscaled clock
        // (Time::unscaledTimeAsDouble): a change stamped later than the next frame waits for the frame it
        // falls in (it and the events queued after it).
        static void KeyDown(KeyCode key);
        static void KeyUp(KeyCode key);
        static void KeyDown(KeyCode key, double time);
        static void KeyUp(KeyCode key, double time);
        // Pixels, origin bottom-left.
        static void MouseMove(Vector2 position);
        static void MouseButton(int button, bool down);
        static void Scroll(Vector2 delta);
        static void Touch(int fingerId, TouchPhase phase, Vector2 position);
        static void Text(std::string text);
    };

    // Applies the queued events as the next frame's input (the PollInput handler calls it).
    static void BeginFrame();
    // Forgets every key, button, touch and queued event (between tests; on focus loss).
    static void Reset();
};

}  // namespace engine
