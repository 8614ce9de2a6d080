/*
 * Queues input events as they arrive and turns them, once per frame, into the state that the
 * getters return. The Inject functions validate and append; BeginFrame clears what belonged to the
 * previous frame, takes the due events off the queue and visits them in order with Apply, which
 * writes to the single State behind S(). The getters only read that State, so their answers hold
 * until the next BeginFrame or Reset. Apply indexes the key and button arrays without checks, so
 * events must enter through Inject.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <variant>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/Screen.h"
#include "engine/time/Time.h"

namespace engine {

namespace {

// COUNT is the last enumerator, so arrays of this size are indexed by the key's own value. Slot 0
// belongs to None and never becomes held, because ValidKey rejects it.
constexpr int KEY_COUNT = static_cast<int>(KeyCode::COUNT);
constexpr int BUTTON_COUNT = 3;
// A tap this soon after the last one and this close to it (in inches) counts as a double tap.
constexpr float MULTI_TAP_SECONDS = 0.5f;
constexpr float MULTI_TAP_INCHES = 0.25f;

struct KeyEvent {
    KeyCode key;
    bool down;
    double time;  // NaN: at the start of the frame
};
struct MoveEvent {
    Vector2 position;
};
struct ButtonEvent {
    int button;
    bool down;
};
struct ScrollEvent {
    Vector2 delta;
};
struct TouchEvent {
    int fingerId;
    TouchPhase phase;
    Vector2 position;
};
struct TextEvent {
    std::string text;
};
using Event = std::variant<KeyEvent, MoveEvent, ButtonEvent, ScrollEvent, TouchEvent, TextEvent>;

// A press and a release within one frame leave both down and up set while held is false, so a
// quick tap is still seen. The two flags are only raised here; BeginFrame lowers them.
struct Pressable {
    bool held = false, down = false, up = false;
    // Moved up to the start of the span on each frame the hold lasts, so that heldTime takes in
    // nothing from earlier frames.
    double since = 0;      // when the present hold started
    double heldTime = 0;  // seconds held during the last frame's span
    // Acts only on a change: a repeated press while held does not raise down again, and a release
    // of something not held does not raise up.
    void Set(bool press) {
        if (press && !held) held = down = true;
        if (!press && held) {
            held = false;
            up = true;
        }
    }
};

struct State {
    std::vector<Event> queue;
    std::array<Pressable, KEY_COUNT> keys{};
    std::array<Pressable, BUTTON_COUNT> buttons{};
    std::array<Vector2, BUTTON_COUNT> pressedAt{};
    Vector2 mouse;
    Vector2 scroll;
    std::string text;
    std::vector<Touch> touches;
    bool touchSeen = false;
    // NaN until the first poll, which then covers a span of zero length instead of one reaching
    // back to time 0.
    double lastPoll = std::numeric_limits<double>::quiet_NaN();
    double pollStart = 0, pollEnd = 0;  // the span of time this frame's input covers
    double lastTapTime = -1e9;
    Vector2 lastTapPosition;
    int lastTapCount = 0;
};

// Built on first use, so code running during static initialisation can reach it whatever the order
// of the source files.
State& S() {
    static State s;
    return s;
}

bool ValidKey(KeyCode k) { return static_cast<int>(k) > 0 && static_cast<int>(k) < KEY_COUNT; }
bool ValidButton(int b) { return b >= 0 && b < BUTTON_COUNT; }

// The pointer is good only until touches gains or loses an element.
Touch* FindTouch(int fingerId) {
    for (auto& t : S().touches)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

void ApplyTouch(const TouchEvent& e) {
    State& s = S();
    s.touchSeen = true;
    Touch* t = FindTouch(e.fingerId);
    // Touch events carry no time of their own, so taps are timed by the frame that applies them.
    double now = Time::unscaledTimeAsDouble();
    float frameDelta = Time::unscaledDeltaTime();
    switch (e.phase) {
        case TouchPhase::Began: {
            Touch fresh;
            fresh.fingerId = e.fingerId;
            fresh.position = e.position;
            fresh.phase = TouchPhase::Began;
            fresh.deltaTime = frameDelta;
            // A distance in inches feels the same on any density; at 96 dpi it comes to 24 pixels.
            float near = MULTI_TAP_INCHES * Screen::dpi();
            // Time and distance run from the end of the last tap to the start of this touch. Each
            // further tap in reach adds one, so a third quick tap reads 3.
            bool again =
                now - s.lastTapTime <= MULTI_TAP_SECONDS && Vector2::Distance(e.position, s.lastTapPosition) <= near;
            fresh.tapCount = again ? s.lastTapCount + 1 : 1;
            if (t)
                *t = fresh;  // the same finger again without an end: start over
            else
                s.touches.push_back(fresh);
            break;
        }
        case TouchPhase::Moved:
            // A finger whose start was not recorded, for example because Reset came in between, is
            // ignored until it begins again.
            if (!t) return;
            // Several moves can arrive in one frame, so the steps add up: x going 10, 14, 20 gives
            // 4 + 6 = 10.
            t->deltaPosition += e.position - t->position;
            t->position = e.position;
            // A touch that began this frame keeps Began even when it also moved, or readers would
            // miss its start.
            if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
            t->deltaTime = frameDelta;
            break;
        case TouchPhase::Stationary: break;
        case TouchPhase::Ended:
        case TouchPhase::Canceled:
            if (!t) return;
            t->deltaPosition += e.position - t->position;
            t->position = e.position;
            t->phase = e.phase;
            t->deltaTime = frameDelta;
            // A cancelled touch is no tap, so it leaves the double-tap record alone.
            if (e.phase == TouchPhase::Ended) {
                s.lastTapTime = now;
                s.lastTapPosition = e.position;
                s.lastTapCount = t->tapCount;
            }
            break;
    }
}

struct Apply {
    void operator()(const KeyEvent& e) const {
        State& s = S();
        Pressable& k = s.keys[static_cast<int>(e.key)];
        // A stamp from before the span counts from its start, so time already past is not added to
        // this frame. The clamp needs pollStart <= pollEnd, which BeginFrame ensures.
        double t = std::isnan(e.time) ? s.pollStart : std::clamp(e.time, s.pollStart, s.pollEnd);
        if (e.down && !k.held) k.since = t;
        // Adds rather than assigns, so two short taps in one frame sum up. With a span of 10.00 to
        // 10.02, down at 10.005 and up at 10.015 give 0.01 seconds.
        if (!e.down && k.held) k.heldTime += std::max(0.0, t - k.since);
        k.Set(e.down);
    }
    void operator()(const MoveEvent& e) const { S().mouse = e.position; }
    void operator()(const ButtonEvent& e) const {
        // Must run before Set, which would make held true. The mouse position is the one reached
        // so far in the queue, so moves queued after the press do not count.
        if (e.down && !S().buttons[e.button].held) S().pressedAt[e.button] = S().mouse;
        S().buttons[e.button].Set(e.down);
    }
    void operator()(const ScrollEvent& e) const { S().scroll += e.delta; }
    void operator()(const TouchEvent& e) const { ApplyTouch(e); }
    void operator()(const TextEvent& e) const { S().text += e.text; }
};

// The initialiser is there for its side effect: it registers the handler before the engine runs
// its frames.
[[maybe_unused]] const int g_pollHandler = Engine::AddPhaseHandler(
    FramePhase::PollInput, [] { Input::BeginFrame(); }, Input::INPUT_POLL_ORDER);

}  // namespace

void Input::BeginFrame() {
    State& s = S();
    s.pollEnd = Time::unscaledTimeAsDouble();
    // The first poll, or a clock that has gone backwards, gives an empty span instead of a
    // negative one.
    s.pollStart = std::isnan(s.lastPoll) || s.lastPoll > s.pollEnd ? s.pollEnd : s.lastPoll;
    s.lastPoll = s.pollEnd;
    // Flags and held times are cleared before the new events are applied; clearing them afterwards
    // would wipe out this frame's changes.
    for (auto& k : s.keys) {
        k.down = k.up = false;
        k.heldTime = 0;
        if (k.held) k.since = s.pollStart;
    }
    for (auto& b : s.buttons) b.down = b.up = false;
    s.scroll = Vector2::zero();
    s.text.clear();
    // These touches were reported as finished during the previous frame. They go before new events
    // come in, so a reused finger id starts a fresh entry.
    std::erase_if(s.touches,
                  [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    for (auto& t : s.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vector2::zero();
        // Grows while the finger rests; the next move or end sets it back to one frame's time.
        t.deltaTime += Time::unscaledDeltaTime();
    }
    // Events stamped later than this frame (a test's scripted tap) wait for the frame they fall in.
    std::vector<Event> events;
    events.swap(s.queue);
    // Stops at the first key event from the future and keeps everything behind it queued too,
    // which preserves the order of events. A NaN stamp compares false and is therefore due at
    // once.
    size_t due = 0;
    for (; due < events.size(); ++due) {
        const auto* key = std::get_if<KeyEvent>(&events[due]);
        if (key && key->time > s.pollEnd) break;
    }
    s.queue.assign(events.begin() + static_cast<std::ptrdiff_t>(due), events.end());
    events.resize(due);
    for (const Event& e : events) std::visit(Apply{}, e);
    // Releases have already added their part; this adds the rest of the span for keys still down
    // at its end.
    for (auto& k : s.keys)
        if (k.held) k.heldTime += std::max(0.0, s.pollEnd - k.since);
}

// Held keys simply vanish without an up flag. The poll time is forgotten as well, so the next
// frame's span is empty.
void Input::Reset() {
    State& s = S();
    s = State{};
}

namespace {
const int g_reset = Engine::AddReset([] {
    Input::Reset();
    Screen::SetSize(Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT);
    Screen::SetDpi(Screen::DEFAULT_DPI);
    Screen::sleepTimeout = Screen::NEVER_SLEEP;
});
}  // namespace

bool Input::GetKey(KeyCode key) { return ValidKey(key) && S().keys[static_cast<int>(key)].held; }
bool Input::GetKeyDown(KeyCode key) { return ValidKey(key) && S().keys[static_cast<int>(key)].down; }
bool Input::GetKeyUp(KeyCode key) { return ValidKey(key) && S().keys[static_cast<int>(key)].up; }
bool Input::GetMouseButton(int b) { return ValidButton(b) && S().buttons[b].held; }
bool Input::GetMouseButtonDown(int b) { return ValidButton(b) && S().buttons[b].down; }
bool Input::GetMouseButtonUp(int b) { return ValidButton(b) && S().buttons[b].up; }
Vector3 Input::mousePosition() { return {S().mouse.x, S().mouse.y, 0.0f}; }
Vector2 Input::mouseDownPosition(int b) { return ValidButton(b) ? S().pressedAt[b] : Vector2::zero(); }
Vector2 Input::mouseScrollDelta() { return S().scroll; }
int Input::touchCount() { return static_cast<int>(S().touches.size()); }

Touch Input::GetTouch(int index) {
    if (index < 0 || index >= touchCount()) {
        Touch none;
        none.fingerId = -1;
        none.phase = TouchPhase::Canceled;
        none.tapCount = 0;
        return none;
    }
    return S().touches[index];
}

bool Input::touchSupported() { return S().touchSeen; }

bool Input::anyKey() {
    for (auto& k : S().keys)
        if (k.held) return true;
    for (auto& b : S().buttons)
        if (b.held) return true;
    return false;
}

bool Input::anyKeyDown() {
    for (auto& k : S().keys)
        if (k.down) return true;
    for (auto& b : S().buttons)
        if (b.down) return true;
    return false;
}

std::string Input::inputString() { return S().text; }

float Input::GetKeyHeldTime(KeyCode key) {
    return ValidKey(key) ? static_cast<float>(S().keys[static_cast<int>(key)].heldTime) : 0.0f;
}

namespace {
// These must stay the same eight keys that stick() reads, or direction and held fraction would
// disagree.
constexpr KeyCode STICK_KEYS[] = {KeyCode::RightArrow, KeyCode::D, KeyCode::LeftArrow, KeyCode::A,
                                  KeyCode::UpArrow,    KeyCode::W, KeyCode::DownArrow, KeyCode::S};
}  // namespace

// Opposite keys cancel to 0 on their axis. A key already released still counts if its held time is
// above 0.
Vector2 Input::stick() {
    auto held = [](KeyCode a, KeyCode b) {
        return GetKey(a) || GetKey(b) || GetKeyHeldTime(a) > 0 || GetKeyHeldTime(b) > 0;
    };
    Vector2 v(static_cast<float>(held(KeyCode::RightArrow, KeyCode::D)) -
                  static_cast<float>(held(KeyCode::LeftArrow, KeyCode::A)),
              static_cast<float>(held(KeyCode::UpArrow, KeyCode::W)) -
                  static_cast<float>(held(KeyCode::DownArrow, KeyCode::S)));
    // Right and up give (1, 1) with length 1.414, scaled to about (0.707, 0.707), so diagonals are
    // no faster than straight lines.
    float len = v.magnitude();
    return len > 1.0f ? v / len : v;
}

// Takes the longest-held single key, not the sum: over a 20 ms span, D for 4 ms and W for 10 ms
// give 0.5.
float Input::stickHeldFraction() {
    const State& s = S();
    double span = s.pollEnd - s.pollStart;
    double longest = 0;
    bool held = false;
    for (KeyCode k : STICK_KEYS) {
        const Pressable& p = s.keys[static_cast<int>(k)];
        longest = std::max(longest, p.heldTime);
        held = held || p.held;
    }
    // An empty span has nothing to divide by, so a held key counts as held throughout.
    if (span <= 0) return held || longest > 0 ? 1.0f : 0.0f;
    return static_cast<float>(std::clamp(longest / span, 0.0, 1.0));
}

void Input::Inject::KeyDown(KeyCode key) { KeyDown(key, std::numeric_limits<double>::quiet_NaN()); }
void Input::Inject::KeyUp(KeyCode key) { KeyUp(key, std::numeric_limits<double>::quiet_NaN()); }
void Input::Inject::KeyDown(KeyCode key, double time) {
    if (ValidKey(key)) S().queue.emplace_back(KeyEvent{key, true, time});
}
void Input::Inject::KeyUp(KeyCode key, double time) {
    if (ValidKey(key)) S().queue.emplace_back(KeyEvent{key, false, time});
}
// One NaN or infinite coordinate would spoil the stored position, so such events are dropped
// before they are queued.
void Input::Inject::MouseMove(Vector2 position) {
    if (std::isfinite(position.x) && std::isfinite(position.y)) S().queue.emplace_back(MoveEvent{position});
}
void Input::Inject::MouseButton(int button, bool down) {
    if (ValidButton(button)) S().queue.emplace_back(ButtonEvent{button, down});
}
void Input::Inject::Scroll(Vector2 delta) {
    if (std::isfinite(delta.x) && std::isfinite(delta.y)) S().queue.emplace_back(ScrollEvent{delta});
}
void Input::Inject::Touch(int fingerId, TouchPhase phase, Vector2 position) {
    if (std::isfinite(position.x) && std::isfinite(position.y))
        S().queue.emplace_back(TouchEvent{fingerId, phase, position});
}
void Input::Inject::Text(std::string text) {
    if (!text.empty()) S().queue.emplace_back(TextEvent{std::move(text)});
}

}  // namespace engine
