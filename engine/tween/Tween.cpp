/*
 * Runs tweens and sequences. A shared manager owns the started cores, and handlers in the engine's
 * frame phases call Tweens::Update once per clock, which advances each core through its Update and
 * GoTo. GoTo turns a position into a loop and a time within it, applies the value through
 * ApplyCycle and fires callbacks. A sequence is itself a core whose ApplyCycle drives the tweens
 * placed in it. Callbacks may start or kill tweens at any moment, so Kill only marks a core and
 * the list is swept after a pass.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/services/Guarded.h"
#include "engine/services/Log.h"
#include "engine/time/Time.h"

namespace engine {

namespace {
// Calling an empty std::function throws, so callbacks that were not set are skipped here.
void Fire(const std::function<void()>& f) {
    if (f) CallGuarded("tween callback", f);
}

// `active` shares ownership of the cores, while `byTarget` holds bare pointers. A core must
// therefore be unfiled before it leaves `active`.
struct Manager {
    std::vector<std::shared_ptr<TweenCore>> active;
    // The tweens of `active` that have a target, by the target they were given: the lookups by target
    // cost what that object's own tweens cost, however many tweens run.
    std::unordered_map<const Object*, std::vector<TweenCore*>> byTarget;
    uint64_t started = 0;
    bool installed = false;
    // Set when a core is killed or nested, so that the sweep runs only when there is something to
    // remove.
    bool dirty = false;

    // Called from both Add and SetTarget, as either can come first; it does nothing until the core
    // is managed and has a live target.
    void File(TweenCore* t) {
        if (!t->managed || !t->hasTarget || !t->target.object()) return;
        t->filedUnder = t->target.object();
        byTarget[t->filedUnder].push_back(t);
    }
    // Uses the stored key instead of asking the target, which may no longer lead to its object by
    // now.
    void Unfile(TweenCore* t) {
        if (!t->filedUnder) return;
        auto it = byTarget.find(t->filedUnder);
        t->filedUnder = nullptr;
        if (it == byTarget.end()) return;
        std::erase(it->second, t);
        if (it->second.empty()) byTarget.erase(it);
    }
    void Add(const std::shared_ptr<TweenCore>& t) {
        t->managed = true;
        t->serial = ++started;
        active.push_back(t);
        File(t.get());
    }
    // The live tweens of `target`, in the order they were started (copies: callbacks may start or end
    // tweens while the caller works through them).
    std::vector<std::shared_ptr<TweenCore>> Of(const Object* target) {
        std::vector<std::shared_ptr<TweenCore>> out;
        auto it = byTarget.find(target);
        if (it == byTarget.end()) return out;
        for (TweenCore* t : it->second)
            if (!t->killed && t->hasTarget && t->target.object() == target) out.push_back(t->shared_from_this());
        // SetTarget files a core at the end of its new list, so list order can differ from start
        // order; the serial restores it.
        std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a->serial < b->serial; });
        return out;
    }
};
// Never destroyed: scenes torn down at exit still ask it for their objects' tweens.
Manager& M() {
    static Manager* m = new Manager;
    return *m;
}
}  // namespace

// ---- TweenCore ----

bool TweenCore::TargetsAlive() const { return (!hasTarget || target.alive()) && (!hasLink || link.alive()); }

float TweenCore::CycleProgress(float cycleTime, int loopIndex) const {
    // A zero duration counts as finished. Odd yoyo loops reverse time before easing: with duration
    // 2, 0.5 seconds into loop 1 gives 0.75 instead of 0.25.
    float t = duration > 0.0f ? cycleTime / duration : 1.0f;
    if (loopType == LoopType::Yoyo && (loopIndex & 1)) t = 1.0f - t;
    return Eased(t);
}

void TweenCore::Update(float dt) {
    if (killed || !playing || complete) return;
    if (delayElapsed < delay) {
        delayElapsed += dt;
        if (delayElapsed < delay) return;
        // Time left over after the delay is passed on: with delay 1, 0.9 elapsed and a step of
        // 0.3, the tween moves 0.2.
        dt = delayElapsed - delay;
        delayElapsed = delay;
    }
    GoTo(position + dt);
}

// The one place where a tween's position changes, used by normal updates, jumps, completion and
// sequences. Each callback may kill the tween, so `killed` is tested again after them.
void TweenCore::GoTo(float pos) {
    if (killed) return;
    // A tween never writes into an object that is gone.
    if (!TargetsAlive()) {
        Kill(false);
        return;
    }
    // Startup waits for the first step, so settings made after Tweens::Start, such as SetRelative,
    // are in place by then.
    if (!started) {
        started = true;
        Startup();
        Fire(onStart);
        if (killed) return;
    }
    float full = FullDuration();
    pos = std::clamp(pos, 0.0f, full);
    bool atEnd = pos >= full;
    int loopIndex = 0;
    float cycle = pos;
    // There is no length to divide by. A finite tween ends at once on its last loop, which matters
    // for yoyo: two loops end on the start value. An endless one never completes.
    if (duration <= 0.0f) {
        loopIndex = loops < 0 ? 0 : std::max(0, loops - 1);
        cycle = 0.0f;
        atEnd = loops >= 0;
    } else if (atEnd) {
        // Dividing would give one loop too many. With duration 2 and 3 loops, position 6 must be
        // loop 2 at time 2, not loop 3 at time 0.
        loopIndex = loops - 1;
        cycle = duration;
    } else {
        loopIndex = static_cast<int>(std::floor(pos / duration));
        cycle = pos - static_cast<float>(loopIndex) * duration;
    }
    if (pos < position) {  // rewound (a sequence restarting): completion can happen again
        complete = false;
        completedLoops = std::min(completedLoops, loopIndex);
    }
    position = pos;
    ApplyCycle(cycle, loopIndex);
    int finishedLoops = atEnd ? std::max(loops, 1) : loopIndex;
    // One large step can finish several loops, and each gets its own call: going from 0.5 to 2.5
    // with duration 1 fires twice.
    while (completedLoops < finishedLoops && !killed) {
        ++completedLoops;
        Fire(onStepComplete);
    }
    Fire(onUpdate);
    if (atEnd && !complete && !killed) {
        // Set before the callback, so a tween held or moved to its end again does not fire
        // onComplete twice.
        complete = true;
        Fire(onComplete);
        // A nested tween stays alive, because its sequence may loop or be rewound and need it
        // again.
        if (autoKill && !nested) Kill(false);
    }
}

// With completeFirst the tween first jumps to its end and fires the callbacks on the way. Endless
// tweens have no end and are just killed.
void TweenCore::Kill(bool completeFirst) {
    if (killed) return;
    if (completeFirst && !complete && loops >= 0 && TargetsAlive()) GoTo(FullDuration());
    // The jump may already have killed the tween through autoKill or a callback; without this test
    // onKill would fire twice.
    if (killed) return;
    // Marked before onKill fires, so a Kill from inside that callback returns at once.
    killed = true;
    M().dirty = true;
    Fire(onKill);
}

// ---- Sequence ----

class SequenceCore : public TweenCore {
public:
    struct Item {
        float at;
        std::shared_ptr<TweenCore> tween;  // null for a callback
        std::function<void()> callback;
    };
    // In the order they were added, not by time; ApplyCycle goes through the whole list at each
    // step.
    std::vector<Item> items;
    // Start of the tween placed last, which is where Join puts the next one.
    float lastStart = 0.0f;
    // Timeline time of the previous step. Together with lastLoop it tells which callbacks were
    // passed since then.
    float lastCycle = 0.0f;
    int lastLoop = 0;

    // Takes a tween over from the manager. One of length 1 with delay 0.5, placed at 2, starts at
    // 2.5 and makes the sequence at least 3.5 long.
    void Place(float at, const std::shared_ptr<TweenCore>& t) {
        t->nested = true;
        t->autoKill = false;
        M().dirty = true;  // the manager stops driving it
        // The delay of a nested tween becomes part of its place on the timeline.
        at += t->delay;
        t->delay = 0.0f;
        items.push_back({at, t, nullptr});
        lastStart = at;
        duration = std::max(duration, at + (t->loops < 0 ? 0.0f : t->FullDuration()));
    }
    void Shift(float by) {
        for (auto& i : items) i.at += by;
        duration += by;
    }

protected:
    void ApplyCycle(float cycleTime, int loopIndex) override {
        bool yoyoBack = loopType == LoopType::Yoyo && (loopIndex & 1);
        // Odd yoyo loops walk the timeline backwards: with duration 4, 1 second into such a loop
        // is time 3.
        float t = yoyoBack ? duration - cycleTime : cycleTime;
        float prev = lastCycle;
        // In a new loop the walk starts from the edge it enters by, not from where the last loop
        // stopped.
        if (loopIndex != lastLoop) prev = yoyoBack ? duration : 0.0f;
        for (auto& item : items) {
            if (item.tween) {
                float local = t - item.at;
                // A tween whose turn has not come stays unstarted, so its Startup runs only after
                // earlier items have done their work. Once started, it is held at 0 when the
                // timeline moves back before it.
                if (local < 0.0f && !item.tween->started) continue;
                if (item.tween->killed) continue;
                item.tween->GoTo(std::max(0.0f, local));
            } else if (item.callback) {
                // Forward, a callback fires when it lies after prev and up to t, so one at exactly
                // t fires now and not again next step. The test for 0 lets a callback at the very
                // start fire, as nothing comes before it.
                bool crossed = prev <= t ? (item.at > prev || (prev == 0.0f && item.at == 0.0f)) && item.at <= t
                                         : item.at < prev && item.at >= t;
                if (crossed) Fire(item.callback);
            }
            // An item may have killed the sequence.
            if (killed) return;
        }
        lastCycle = t;
        lastLoop = loopIndex;
    }
};

// Null for an empty handle or a plain tween, which turns the building calls below into no-ops.
static SequenceCore* AsSequence(const std::shared_ptr<TweenCore>& c) { return dynamic_cast<SequenceCore*>(c.get()); }

static bool Nestable(const Tween& t) {
    // An empty tween, such as one built for a null transform, is left out without a warning.
    if (!t.core()) return false;
    if (t.core()->nested || t.core()->started) {
        Log::Warning("Sequence: a tween can be placed only once, before it has started");
        return false;
    }
    if (t.core()->loops < 0) {
        Log::Warning("Sequence: a tween that loops forever cannot be placed in a sequence");
        return false;
    }
    return true;
}

Sequence& Sequence::Append(const Tween& t) {
    if (auto* s = AsSequence(_core); s && Nestable(t)) s->Place(s->duration, t.core());
    return *this;
}
// Starts with the tween placed last, counting that one's delay: after a tween at 2 with delay 0.5,
// the joined one begins at 2.5 plus its own delay.
Sequence& Sequence::Join(const Tween& t) {
    if (auto* s = AsSequence(_core); s && Nestable(t)) s->Place(s->lastStart, t.core());
    return *this;
}
Sequence& Sequence::Insert(float at, const Tween& t) {
    if (auto* s = AsSequence(_core); s && Nestable(t)) {
        // Insert leaves the join point alone, so a later Join still pairs with the tween appended
        // before.
        float keepLast = s->lastStart;
        s->Place(at, t.core());
        s->lastStart = keepLast;
    }
    return *this;
}
Sequence& Sequence::Prepend(const Tween& t) {
    if (auto* s = AsSequence(_core); s && Nestable(t)) {
        // Measured before Place, which sets the delay to 0.
        float d = t.core()->delay + t.core()->FullDuration();
        s->Shift(d);
        s->Place(0.0f, t.core());
    }
    return *this;
}
Sequence& Sequence::AppendInterval(float seconds) {
    // An interval is only extra length at the end; negative seconds count as 0.
    if (auto* s = AsSequence(_core)) s->duration += std::max(0.0f, seconds);
    return *this;
}
Sequence& Sequence::PrependInterval(float seconds) {
    if (auto* s = AsSequence(_core)) s->Shift(std::max(0.0f, seconds));
    return *this;
}
// Sits at the current end, adds no length and does not move the join point.
Sequence& Sequence::AppendCallback(std::function<void()> f) {
    if (auto* s = AsSequence(_core)) s->items.push_back({s->duration, nullptr, std::move(f)});
    return *this;
}
Sequence& Sequence::InsertCallback(float at, std::function<void()> f) {
    if (auto* s = AsSequence(_core)) {
        s->items.push_back({at, nullptr, std::move(f)});
        s->duration = std::max(s->duration, at);
    }
    return *this;
}

// ---- Tween handle ----

#define TWEEN_SET(body)            \
    if (_core && !_core->killed) { \
        body;                      \
    }                              \
    return *this

// A named ease drops a custom curve given earlier. Like the other setters, it does nothing on an
// empty or killed tween.
Tween& Tween::SetEase(Ease e, float o, float p) {
    TWEEN_SET(_core->ease = e; _core->overshoot = o; _core->period = p; _core->customEase = nullptr);
}
Tween& Tween::SetEase(std::function<float(float)> curve) { TWEEN_SET(_core->customEase = std::move(curve)); }
Tween& Tween::SetDelay(float s) { TWEEN_SET(_core->delay = std::max(0.0f, s)); }
// Any negative count means endless and is stored as -1; 0 becomes 1.
Tween& Tween::SetLoops(int loops, LoopType type) {
    TWEEN_SET(_core->loops = loops < 0 ? -1 : std::max(1, loops); _core->loopType = type);
}
Tween& Tween::SetUpdate(bool ignoreTimeScale) {
    TWEEN_SET(_core->clock = ignoreTimeScale ? TweenClock::Unscaled : TweenClock::Scaled);
}
Tween& Tween::SetClock(TweenClock c) { TWEEN_SET(_core->clock = c); }
// The link is a second object whose end also stops the tween, beside the target. Unlike the
// target, it is not filed for lookups.
Tween& Tween::SetLink(GameObject* owner) {
    TWEEN_SET(_core->link = RefBase(owner ? owner->handle() : nullptr); _core->hasLink = owner != nullptr);
}
// The core is unfiled under the old target before the change and filed under the new one after it;
// otherwise lookups would search the wrong list.
Tween& Tween::SetTarget(Object* t) {
    TWEEN_SET(M().Unfile(_core.get()); _core->target = RefBase(t ? t->handle() : nullptr);
              _core->hasTarget = t != nullptr; M().File(_core.get()));
}
Tween& Tween::SetRelative(bool r) { TWEEN_SET(_core->relative = r); }
Tween& Tween::SetAutoKill(bool a) { TWEEN_SET(_core->autoKill = a); }
Tween& Tween::SetId(std::string id) { TWEEN_SET(_core->id = std::move(id)); }
Tween& Tween::From() { TWEEN_SET(_core->from = true); }
Tween& Tween::OnStart(std::function<void()> f) { TWEEN_SET(_core->onStart = std::move(f)); }
Tween& Tween::OnUpdate(std::function<void()> f) { TWEEN_SET(_core->onUpdate = std::move(f)); }
Tween& Tween::OnStepComplete(std::function<void()> f) { TWEEN_SET(_core->onStepComplete = std::move(f)); }
Tween& Tween::OnComplete(std::function<void()> f) { TWEEN_SET(_core->onComplete = std::move(f)); }
Tween& Tween::OnKill(std::function<void()> f) { TWEEN_SET(_core->onKill = std::move(f)); }
#undef TWEEN_SET

void Tween::Kill(bool complete) {
    if (_core) _core->Kill(complete);
}
// Skips any delay left and jumps to the end, firing callbacks on the way. An endless tween has no
// end, so nothing happens.
void Tween::Complete() {
    if (!_core || _core->killed || _core->loops < 0) return;
    _core->delayElapsed = _core->delay;
    _core->GoTo(_core->FullDuration());
}
void Tween::Pause() {
    if (_core) _core->playing = false;
}
void Tween::Play() {
    if (_core) _core->playing = true;
}
// A killed tween cannot come back, so one that should restart after completing needs auto-kill
// off.
void Tween::Restart() {
    if (!_core || _core->killed) return;
    _core->delayElapsed = 0.0f;
    if (_core->started) _core->GoTo(0.0f);
    _core->completedLoops = 0;
    _core->complete = false;
    _core->playing = true;
}
void Tween::Goto(float seconds, bool andPlay) {
    if (!_core || _core->killed) return;
    _core->delayElapsed = _core->delay;
    _core->GoTo(seconds);
    _core->playing = andPlay;
}
float Tween::Duration(bool includeLoops) const {
    if (!_core) return 0.0f;
    return includeLoops ? _core->FullDuration() : _core->duration;
}
// Without loops this is the time within the current one: position 5 with duration 2 gives 1, and
// position 4 gives 0.
float Tween::Elapsed(bool includeLoops) const {
    if (!_core) return 0.0f;
    if (includeLoops || _core->duration <= 0.0f) return _core->position;
    return std::fmod(_core->position, _core->duration);
}

// ---- Manager ----

namespace {
// Every tween ends, without its callbacks: they belong to the run that is over.
const int g_reset = Engine::AddReset([] {
    Manager& m = M();
    // Handles may keep these cores alive after the lists are cleared, so each is marked killed and
    // later setters on them do nothing.
    for (auto& t : m.active) t->killed = true, t->managed = false, t->filedUnder = nullptr;
    m.active.clear();
    m.byTarget.clear();
    m.dirty = false;
});
}  // namespace

namespace Tweens {

void EnsureInstalled() {
    auto& m = M();
    // Registering the handlers twice would advance every tween twice per frame.
    if (m.installed) return;
    m.installed = true;
    Engine::AddPhaseHandler(FramePhase::Tweens, [] {
        Update(TweenClock::Scaled, Time::deltaTime());
        Update(TweenClock::Unscaled, Time::unscaledDeltaTime());
    });
    Engine::AddPhaseHandler(FramePhase::Physics, [] { Update(TweenClock::Fixed, Time::fixedDeltaTime()); });
}

Tween Start(std::shared_ptr<TweenCore> core) {
    EnsureInstalled();
    // A core already in the list is not added again, or it would be updated twice in each pass.
    if (!core->managed) M().Add(core);
    return Tween(std::move(core));
}

// A tween with no value to move: the wait is its duration and the callback its onComplete. Killing
// it without completing cancels the call.
Tween DelayedCall(float delay, std::function<void()> callback, bool ignoreTimeScale) {
    auto core = std::make_shared<TweenCore>();
    core->duration = std::max(0.0f, delay);
    core->ease = Ease::Linear;
    core->onComplete = std::move(callback);
    core->clock = ignoreTimeScale ? TweenClock::Unscaled : TweenClock::Scaled;
    return Start(core);
}

// The sequence runs from the next pass on. If it is still empty then, its duration is 0 and GoTo
// treats it as finished.
Sequence NewSequence() {
    auto core = std::make_shared<SequenceCore>();
    core->ease = Ease::Linear;
    EnsureInstalled();
    M().Add(core);
    return Sequence(core);
}

void Update(TweenClock clock, float dt) {
    auto& m = M();
    // Tweens started during this pass wait for the next one.
    size_t n = m.active.size();
    // Goes by index because callbacks may start tweens and so reallocate the list.
    for (size_t i = 0; i < n; ++i) {
        TweenCore* t = m.active[i].get();
        // Nested tweens are moved by their sequence; updating them here as well would drive them
        // twice.
        if (t->clock != clock || t->nested) continue;
        // A getter, setter or ease that throws would throw again every frame: its tween ends.
        if (!CallGuarded("tween", [&] { t->Update(dt); })) t->Kill(false);
    }
    if (m.dirty) {
        m.dirty = false;
        std::erase_if(m.active, [&m](const std::shared_ptr<TweenCore>& t) {
            if (!t->killed && !t->nested) return false;
            // A nested core lives on in its sequence but leaves the target lookup, so killing by
            // target no longer finds it.
            t->managed = false;
            m.Unfile(t.get());
            return true;
        });
    }
}

// Collects first and kills after, since callbacks may add to the list while it is being read.
template <class Pred> static int KillWhere(Pred pred, bool complete) {
    std::vector<std::shared_ptr<TweenCore>> hits;
    for (auto& t : M().active)
        if (!t->killed && pred(*t)) hits.push_back(t);
    for (auto& t : hits) t->Kill(complete);
    return static_cast<int>(hits.size());
}

int Kill(const Object* target, bool complete) {
    if (!target) return 0;
    std::vector<std::shared_ptr<TweenCore>> hits = M().Of(target);
    for (auto& t : hits) t->Kill(complete);
    return static_cast<int>(hits.size());
}
int KillById(const std::string& id, bool complete) {
    return KillWhere([&](const TweenCore& t) { return t.id == id; }, complete);
}
int Complete(const Object* target) {
    if (!target) return 0;
    int n = 0;
    // Completing one tween may kill another in this copied list, so `killed` is tested again for
    // each.
    for (auto& t : M().Of(target))
        if (!t->killed && t->loops >= 0) {
            Tween(t).Complete();
            ++n;
        }
    return n;
}
// A finished tween that was kept alive does not count; a paused one counts only with alsoPaused.
bool IsTweening(const Object* target, bool alsoPaused) {
    if (!target) return false;
    auto it = M().byTarget.find(target);
    if (it == M().byTarget.end()) return false;
    for (TweenCore* t : it->second)
        if (!t->killed && !t->complete && t->hasTarget && t->target.object() == target && (alsoPaused || t->playing))
            return true;
    return false;
}
int KillAll(bool complete) {
    return KillWhere([](const TweenCore&) { return true; }, complete);
}
// Killed tweens can stay in the list until the next sweep, so the list's size would be too high.
int ActiveCount() {
    int n = 0;
    for (auto& t : M().active)
        if (!t->killed) ++n;
    return n;
}

}  // namespace Tweens
}  // namespace engine
