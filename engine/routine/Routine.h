// Step routines: C++20 coroutines started by a component that wait for frames, time, conditions or
// other routines, and stop when their owner is destroyed or deactivated.
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>

#include "engine/core/Component.h"

namespace engine {

struct RoutineState;

// What a suspended routine waits for.
struct RoutineWait {
    enum class Kind { NextFrame, Seconds, RealSeconds, Until, EndOfFrame, Child };
    Kind kind = Kind::NextFrame;
    double until = 0.0;
    std::function<bool()> condition;
    std::shared_ptr<RoutineState> child;
};

// The coroutine type: a function returning Routine may use co_await on the waits below.
class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        std::weak_ptr<RoutineState> state;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : _h(h) {}
    Routine(Routine&& o) noexcept : _h(o._h) { o._h = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    Handle release() {
        Handle h = _h;
        _h = {};
        return h;
    }
    bool valid() const { return static_cast<bool>(_h); }

    // Awaiting a routine starts it (with the same owner) and resumes when it has finished.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<promise_type> parent);
    void await_resume() const noexcept {}

private:
    Handle _h;
};

// The waits. Each is used as `co_await WaitForSeconds(1.5f);`.
struct RoutineAwait {
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) { h.promise().wait = wait; }
    void await_resume() const noexcept {}
};
RoutineAwait NextFrame();
RoutineAwait WaitForSeconds(float seconds);          // scaled time
RoutineAwait WaitForSecondsRealtime(float seconds);  // real time
RoutineAwait WaitUntil(std::function<bool()> condition);
RoutineAwait WaitWhile(std::function<bool()> condition);
RoutineAwait WaitForEndOfFrame();

// A handle to a started routine.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::shared_ptr<RoutineState> s) : _s(std::move(s)) {}
    bool IsRunning() const;
    void Stop();

private:
    std::shared_ptr<RoutineState> _s;
};

namespace Routines {
// Runs `routine` at once up to its first wait; later steps run in the frame loop.
RoutineHandle Start(Component* owner, Routine routine);
void Stop(RoutineHandle& handle);
void StopAll(const Component* owner);
int RunningCount();
// Resumes routines whose wait is over (the frame loop calls these; tests may too).
void TickFrame();
void TickEndOfFrame();
void EnsureInstalled();
}  // namespace Routines

}  // namespace engine
