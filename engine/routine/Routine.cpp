/*
 * Runs coroutines as cooperative routines tied to an owning component. Start hands the coroutine
 * frame to a shared RoutineState through Launch, which runs it to its first wait; each co_await
 * leaves a RoutineWait in the promise, and Tick, called in two phases of the frame, resumes the
 * routines whose wait is over. Awaiting another routine launches it with the same owner and makes
 * the parent wait for the child's `done` flag. Finish destroys the frame of an ended routine, and
 * its state stays in the running list until a Tick sweeps it out.
 */
#include "engine/routine/Routine.h"

#include <algorithm>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/services/Guarded.h"
#include "engine/services/Log.h"
#include "engine/time/Time.h"

namespace engine {

struct RoutineState {
    Routine::Handle handle;
    Ref<Component> owner;
    bool done = false;
    std::weak_ptr<RoutineState> parent;
    ~RoutineState() {
        if (handle) handle.destroy();
    }
};

namespace {
struct Scheduler {
    std::vector<std::shared_ptr<RoutineState>> running;
    bool installed = false;
};
Scheduler& S() {
    static Scheduler s;
    return s;
}

bool OwnerUsable(const RoutineState& s) {
    Component* c = s.owner.get();
    return c && c->gameObject() && c->gameObject()->activeInHierarchy();
}

void Finish(RoutineState& s) {
    // Set before the frame is destroyed: locals of the coroutine run their destructors then, and a
    // Stop from one of them must find the routine already ended.
    s.done = true;
    if (s.handle) {
        s.handle.destroy();
        s.handle = {};
    }
}

// Runs one step; a routine that returns or throws is finished.
void Resume(const std::shared_ptr<RoutineState>& s) {
    if (s->done || !s->handle) return;
    // Back to the default NextFrame, which also lets go of the old condition or finished child.
    s->handle.promise().wait = RoutineWait{};
    s->handle.resume();
    if (s->handle && s->handle.done()) Finish(*s);
}

bool Ready(RoutineState& s, bool endOfFrame) {
    RoutineWait& w = s.handle.promise().wait;
    switch (w.kind) {
        case RoutineWait::Kind::NextFrame: return !endOfFrame;
        case RoutineWait::Kind::EndOfFrame: return endOfFrame;
        case RoutineWait::Kind::Seconds: return !endOfFrame && Time::timeAsDouble() >= w.until;
        case RoutineWait::Kind::RealSeconds: return !endOfFrame && Time::unscaledTimeAsDouble() >= w.until;
        case RoutineWait::Kind::Until: {
            if (endOfFrame) return false;
            if (!w.condition) return true;
            bool ready = false;
            if (CallGuarded("routine wait condition", [&] { ready = w.condition(); })) return ready;
            Finish(s);  // a condition that throws ends its routine
            return false;
        }
        // A child that was stopped or threw counts as done too. When the child ends in its own
        // step of a pass, the parent, earlier in the list, resumes in the next pass.
        case RoutineWait::Kind::Child: return !w.child || w.child->done;
    }
    return true;
}

void Tick(bool endOfFrame) {
    auto& sched = S();
    // Routines started during the pass wait for the next one.
    size_t n = sched.running.size();
    for (size_t i = 0; i < n; ++i) {
        // A copy of the pointer, since resuming may start routines and so reallocate `running`.
        std::shared_ptr<RoutineState> s = sched.running[i];
        if (s->done) continue;
        if (!OwnerUsable(*s)) {
            Finish(*s);
            continue;
        }
        if (Ready(*s, endOfFrame)) Resume(s);
    }
    std::erase_if(sched.running, [](const std::shared_ptr<RoutineState>& s) { return s->done; });
}

std::shared_ptr<RoutineState> Launch(Component* owner, Routine::Handle h, std::weak_ptr<RoutineState> parent) {
    auto s = std::make_shared<RoutineState>();
    s->handle = h;
    s->owner = Ref<Component>(owner);
    s->parent = std::move(parent);
    h.promise().state = s;
    Routines::EnsureInstalled();
    S().running.push_back(s);
    if (!OwnerUsable(*s)) {
        Log::Warning("A routine cannot start on an inactive or destroyed object");
        Finish(*s);
        return s;
    }
    Resume(s);
    return s;
}
}  // namespace

// The coroutine has caught what its body threw; the routine ends after this.
void Routine::promise_type::unhandled_exception() { LogCurrentException("routine"); }

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (_h) _h.destroy();
        _h = o._h;
        o._h = {};
    }
    return *this;
}

Routine::~Routine() {
    if (_h) _h.destroy();
}

void Routine::await_suspend(std::coroutine_handle<promise_type> parent) {
    auto parentState = parent.promise().state.lock();
    Component* owner = parentState ? parentState->owner.get() : nullptr;
    // release() passes the frame to the child's state, so this Routine's destructor leaves it
    // alone. The child runs its first step here; even if it ends at once, the parent stays
    // suspended until a Tick.
    auto child = Launch(owner, release(), parentState);
    parent.promise().wait = RoutineWait{RoutineWait::Kind::Child, 0.0, nullptr, child};
}

namespace {
RoutineAwait Await(RoutineWait::Kind kind, double until = 0.0, std::function<bool()> condition = nullptr) {
    return {RoutineWait{kind, until, std::move(condition), nullptr}};
}
}  // namespace

RoutineAwait NextFrame() { return Await(RoutineWait::Kind::NextFrame); }
// The deadline is fixed when the function is called: at time 10.0, waiting 1.5 gives 11.5. Zero or
// less is over at the next TickFrame.
RoutineAwait WaitForSeconds(float s) { return Await(RoutineWait::Kind::Seconds, Time::timeAsDouble() + s); }
RoutineAwait WaitForSecondsRealtime(float s) {
    return Await(RoutineWait::Kind::RealSeconds, Time::unscaledTimeAsDouble() + s);
}
RoutineAwait WaitUntil(std::function<bool()> c) { return Await(RoutineWait::Kind::Until, 0.0, std::move(c)); }
RoutineAwait WaitWhile(std::function<bool()> c) {
    return Await(RoutineWait::Kind::Until, 0.0, [c = std::move(c)] { return !c(); });
}
RoutineAwait WaitForEndOfFrame() { return Await(RoutineWait::Kind::EndOfFrame); }

bool RoutineHandle::IsRunning() const { return _s && !_s->done; }
void RoutineHandle::Stop() {
    if (_s && !_s->done) Finish(*_s);
}

namespace {
// Every routine ends where it waits; handles to them read as stopped.
const int g_reset = Engine::AddReset([] {
    std::vector<std::shared_ptr<RoutineState>> running;
    // Swapped out first, so a routine started by a destructor during the loop joins the new list
    // and not the one being walked.
    running.swap(S().running);
    for (auto& s : running) Finish(*s);
});
}  // namespace

namespace Routines {

RoutineHandle Start(Component* owner, Routine routine) {
    if (!routine.valid()) return RoutineHandle();
    return RoutineHandle(Launch(owner, routine.release(), {}));
}

void Stop(RoutineHandle& handle) { handle.Stop(); }

void StopAll(const Component* owner) {
    for (auto& s : S().running)
        if (!s->done && s->owner.get() == owner) Finish(*s);
}

int RunningCount() {
    int n = 0;
    for (auto& s : S().running)
        if (!s->done) ++n;
    return n;
}

void TickFrame() { Tick(false); }
void TickEndOfFrame() { Tick(true); }

void EnsureInstalled() {
    auto& sched = S();
    // Launch comes here each time; a second registration would tick the routines twice per phase.
    if (sched.installed) return;
    sched.installed = true;
    Engine::AddPhaseHandler(FramePhase::AfterUpdate, [] { TickFrame(); });
    Engine::AddPhaseHandler(FramePhase::EndOfFrame, [] { TickEndOfFrame(); });
}

}  // namespace Routines
}  // namespace engine
