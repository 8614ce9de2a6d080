// Tweens, sequences and delayed calls, advanced once per frame on a scaled, unscaled or fixed clock.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "engine/tween/Ease.h"

namespace engine {

class GameObject;

enum class LoopType { Restart, Yoyo, Incremental };
enum class TweenClock { Scaled, Unscaled, Fixed };

// The state every tween kind shares; value tweens, sequences and delayed calls derive from it.
class TweenCore : public std::enable_shared_from_this<TweenCore> {
public:
    virtual ~TweenCore() = default;

    float duration = 0.0f;
    float delay = 0.0f;
    int loops = 1;  // -1 loops forever
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::OutQuad;
    float overshoot = DEFAULT_OVERSHOOT;
    float period = 0.0f;
    std::function<float(float)> customEase;
    TweenClock clock = TweenClock::Scaled;
    bool autoKill = true;
    bool relative = false;
    bool from = false;
    std::string id;

    RefBase target;  // killed with its target; also the key of kill-by-target
    bool hasTarget = false;
    RefBase link;  // killed with this object
    bool hasLink = false;

    std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onKill;

    // Runtime state.
    float delayElapsed = 0.0f;
    float position = 0.0f;  // time since the end of the delay, over all loops
    int completedLoops = 0;
    bool started = false;
    bool playing = true;
    bool complete = false;
    bool killed = false;
    bool nested = false;  // driven by a sequence, not by the manager
    // The manager's bookkeeping: whether it holds this tween, the order it was started in, and the object
    // it is filed under for the lookups by target.
    bool managed = false;
    uint64_t serial = 0;
    const Object* filedUnder = nullptr;

    float FullDuration() const {
        return loops < 0 ? std::numeric_limits<float>::infinity() : duration * static_cast<float>(loops);
    }
    float Eased(float t) const { return customEase ? customEase(t) : EvaluateEase(ease, t, overshoot, period); }

    // Advances by `dt` seconds of this tween's clock (delay first).
    void Update(float dt);
    // Moves to `pos` seconds after the delay, applying values and firing callbacks that are crossed.
    void GoTo(float pos);
    void Kill(bool completeFirst);
    bool TargetsAlive() const;

protected:
    // Captures start values; runs once when the tween first starts.
    virtual void Startup() {}
    // Applies the state at `cycleTime` seconds into the cycle `loopIndex`.
    virtual void ApplyCycle(float cycleTime, int loopIndex) {}
    // Eased progress of a cycle, mirrored on the way back of a yoyo.
    float CycleProgress(float cycleTime, int loopIndex) const;
    friend class SequenceCore;
};

// A handle to a running tween. Copies share the tween; an empty or dead handle ignores every call.
class Tween {
public:
    Tween() = default;
    explicit Tween(std::shared_ptr<TweenCore> core) : _core(std::move(core)) {}

    Tween& SetEase(Ease ease, float overshoot = DEFAULT_OVERSHOOT, float period = 0.0f);
    Tween& SetEase(std::function<float(float)> curve);
    Tween& SetDelay(float seconds);
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    // true: runs on real time, ignoring the time scale.
    Tween& SetUpdate(bool ignoreTimeScale);
    Tween& SetClock(TweenClock clock);
    Tween& SetLink(GameObject* owner);
    Tween& SetTarget(Object* target);
    Tween& SetRelative(bool relative = true);
    Tween& SetAutoKill(bool autoKill);
    Tween& SetId(std::string id);
    Tween& From();
    Tween& OnStart(std::function<void()> f);
    Tween& OnUpdate(std::function<void()> f);
    Tween& OnStepComplete(std::function<void()> f);
    Tween& OnComplete(std::function<void()> f);
    Tween& OnKill(std::function<void()> f);

    void Kill(bool complete = false);
    void Complete();
    void Pause();
    void Play();
    void Restart();
    void Goto(float seconds, bool andPlay = false);

    bool IsActive() const { return _core && !_core->killed; }
    bool IsPlaying() const { return IsActive() && _core->playing && !_core->complete; }
    bool IsComplete() const { return _core && _core->complete; }
    float Duration(bool includeLoops = true) const;
    float Elapsed(bool includeLoops = true) const;
    explicit operator bool() const { return IsActive(); }
    const std::shared_ptr<TweenCore>& core() const { return _core; }

protected:
    std::shared_ptr<TweenCore> _core;
};

// Tweens placed on one timeline and played as one.
class Sequence : public Tween {
public:
    Sequence() = default;
    explicit Sequence(std::shared_ptr<TweenCore> core) : Tween(std::move(core)) {}
    Sequence& Append(const Tween& t);
    Sequence& Join(const Tween& t);  // at the start of the last appended or joined tween
    Sequence& Insert(float atTime, const Tween& t);
    Sequence& Prepend(const Tween& t);
    Sequence& AppendInterval(float seconds);
    Sequence& PrependInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> f);
    Sequence& InsertCallback(float atTime, std::function<void()> f);
};

// Linear interpolation the value tweens use; a specialisation per value kind.
template <class T> inline T TweenLerp(const T& a, const T& b, float t) { return a + (b - a) * t; }
template <> inline int TweenLerp<int>(const int& a, const int& b, float t) {
    return static_cast<int>(std::lround(static_cast<double>(a) + (static_cast<double>(b) - a) * t));
}
template <> inline double TweenLerp<double>(const double& a, const double& b, float t) { return a + (b - a) * t; }
template <> inline Quaternion TweenLerp<Quaternion>(const Quaternion& a, const Quaternion& b, float t) {
    return Quaternion::Slerp(a, b, t);
}
template <class T> inline T TweenAdd(const T& a, const T& b) { return a + b; }
template <> inline Quaternion TweenAdd<Quaternion>(const Quaternion& a, const Quaternion& b) { return b * a; }
template <class T> inline T TweenDiff(const T& a, const T& b) { return b - a; }
template <> inline Quaternion TweenDiff<Quaternion>(const Quaternion& a, const Quaternion& b) {
    return b * Quaternion::Inverse(a);
}

// A value read at start and written every update, from the start value to the end value.
template <class T> class ValueTween : public TweenCore {
public:
    std::function<T()> getter;
    std::function<void(const T&)> setter;
    T endParam{};
    T start{}, end{};

protected:
    void Startup() override {
        start = getter();
        end = relative ? TweenAdd(start, endParam) : endParam;
        if (from) std::swap(start, end);
    }
    void ApplyCycle(float cycleTime, int loopIndex) override {
        T v = TweenLerp(start, end, CycleProgress(cycleTime, loopIndex));
        if (loopType == LoopType::Incremental && loopIndex > 0) {
            T step = TweenDiff(start, end);
            for (int i = 0; i < loopIndex; ++i) v = TweenAdd(v, step);
        }
        setter(v);
    }
};

// A value that moves around its start value and comes back to it (punches, shakes).
template <class T> class OffsetTween : public TweenCore {
public:
    std::function<T()> getter;
    std::function<void(const T&)> setter;
    std::function<T(float)> offset;  // by linear progress 0..1; should be zero at 1
    T base{};

protected:
    void Startup() override { base = getter(); }
    void ApplyCycle(float cycleTime, int loopIndex) override {
        float t = duration > 0.0f ? cycleTime / duration : 1.0f;
        setter(t >= 1.0f ? base : TweenAdd(base, offset(t)));
    }
};

namespace Tweens {

// The tween of any value with a getter and a setter.
template <class T>
Tween To(std::function<T()> getter, std::function<void(const T&)> setter, const T& endValue, float duration);
// A tween with no value that calls `callback` after `delay` seconds.
Tween DelayedCall(float delay, std::function<void()> callback, bool ignoreTimeScale = true);
Sequence NewSequence();
// Registers a tween made by hand (the value kinds of other libraries use it).
Tween Start(std::shared_ptr<TweenCore> core);

int Kill(const Object* target, bool complete = false);
int KillById(const std::string& id, bool complete = false);
int Complete(const Object* target);
bool IsTweening(const Object* target, bool alsoPaused = false);
int KillAll(bool complete = false);
int ActiveCount();
// Advances every tween on `clock`; the frame loop calls it (tests may call it directly).
void Update(TweenClock clock, float dt);
// Hooks the manager into the frame loop (done on first use).
void EnsureInstalled();

template <class T>
Tween To(std::function<T()> getter, std::function<void(const T&)> setter, const T& endValue, float duration) {
    auto core = std::make_shared<ValueTween<T>>();
    core->getter = std::move(getter);
    core->setter = std::move(setter);
    core->endParam = endValue;
    core->duration = duration;
    return Start(core);
}

}  // namespace Tweens
}  // namespace engine
