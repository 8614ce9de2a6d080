/*
 * Plays a controller's state machine on the parts below an object. Enabled animators sit in one
 * shared list, which a frame handler walks to call Advance on each. Advance moves the layers'
 * state times, takes transitions and gathers crossed events; ApplyMotion then turns times and
 * parameters into offsets from the bind pose, and the events go out last. Play, CrossFade and the
 * parameter setters change the layer and value tables the next Advance reads, after
 * EnsureInitialised has built them. BindParts takes the current pose as the rest, so moved parts
 * must go through RestorePose before they are bound again.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/anim/AnimationEvent.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/services/Log.h"
#include "engine/time/Time.h"

namespace engine {

namespace {

// Bits of a channel mask, combined with |, so one byte tells what a motion moves: 5 is position
// and scale.
constexpr uint8_t POSITION = 1, ROTATION = 2, SCALE = 4;
// A frame that jumps over many loops (a long hitch on a short state) fires each event at most this
// many times, instead of flooding the receivers.
constexpr int MAX_EVENT_LOOPS_PER_UPDATE = 16;

// Enabled animators on active objects, in the order they were enabled.
std::vector<Animator*>& Running() {
    // Built on the first call, so the list is ready whatever order the static objects of different
    // files are initialised in.
    static std::vector<Animator*> running;
    return running;
}

// Walks a snapshot of handles, because an event receiver may enable, disable or destroy animators
// and so change the list during the loop.
void UpdateAll() {
    std::vector<Ref<Animator>> animators(Running().begin(), Running().end());
    for (auto& ref : animators) {
        Animator* a = ref.get();
        // Skips an animator that an earlier one's events destroyed or disabled this frame. One
        // enabled meanwhile is not in the snapshot and starts next frame.
        if (!a || !a->isActiveAndEnabled()) continue;
        a->Advance(a->updateMode() == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
    }
}

void AddRunning(Animator* a) {
    // After the components' Update and the routines, as the game's state for the frame is settled.
    static const int handler = Engine::AddPhaseHandler(FramePhase::AfterUpdate, UpdateAll, 100);
    (void)handler;
    auto& v = Running();
    // A second entry for the same animator would advance it twice per frame.
    if (std::find(v.begin(), v.end(), a) == v.end()) v.push_back(a);
}

// Does nothing when the animator is not listed, so OnDisable, OnDestroy and the destructor can all
// call it.
void RemoveRunning(Animator* a) {
    auto& v = Running();
    v.erase(std::remove(v.begin(), v.end(), a), v.end());
}

// t is not clamped: 0 gives a, 1 gives b and 1.5 goes past b.
Vector3 LerpV(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }

}  // namespace

// Accepts either the state's short name or its full path, by comparing hashes.
bool AnimatorStateInfo::IsName(std::string_view name) const {
    int32_t h = AnimatorStringToHash(name);
    return h == shortNameHash || h == fullPathHash;
}

// Layer states, parameter values and the record of warnings are not copied: the copy starts from
// the controller's defaults when it is first used.
Animator::Animator(const Animator& other)
    : Component(other),
      keepAnimatorStateOnDisable(other.keepAnimatorStateOnDisable),
      _controller(other._controller),
      _speed(other._speed),
      _updateMode(other._updateMode),
      // The parts' handles are pointed at the copy's own parts by Instantiate; their bind pose comes
      // along, so a copy made mid-motion does not take the moved pose for its rest.
      _parts(other._parts) {
    // EnsureInitialised skips BindParts when parts are already there, so the buffers that
    // BindParts would have sized are sized here.
    if (!_parts.empty()) ResizeBuffers();
}

// The list holds plain pointers, so an entry left behind would be followed after the object is
// gone.
Animator::~Animator() { RemoveRunning(this); }

// The old pose is restored while the old parts are still known; once they are cleared, their rest
// values are lost and the next BindParts would take a moved pose for the rest. Setting the
// controller already in use changes nothing, so its states keep running.
void Animator::SetRuntimeAnimatorController(std::shared_ptr<const AnimatorController> controller) {
    if (controller == _controller) return;
    RestorePose();
    _controller = std::move(controller);
    _parts.clear();  // found again for the new controller's paths
    _layers.clear();
    _values.clear();
    _warned.clear();
    _initialised = false;
    // On an inactive object the set-up waits for OnEnable or for the first call that needs it.
    if (isActiveAndEnabled()) EnsureInitialised();
}

void Animator::SetSpeed(float speed) {
    // A NaN or infinite speed would spread into the state times. Zero freezes the animator and a
    // negative speed runs it backwards.
    if (std::isfinite(speed)) _speed = speed;
}

// Logs once per key until the controller changes, so a call repeated every frame does not fill the
// log. The key names the problem and the text describes it.
void Animator::Warn(std::string_view key, const std::string& text) const {
    if (!_warned.emplace(key).second) return;
    Log::Warning("Animator on '" + (gameObject() ? gameObject()->name() : std::string("?")) + "': " + text);
}

// ---- parameters ----

int Animator::Parameter(int32_t id, AnimatorControllerParameterType type, std::string_view name,
                        bool triggerOrBool) const {
    // Turns a parameter's hash into its index in _values, or -1 after a warning when the
    // controller, the parameter or the right type is missing. The name serves only the message;
    // without one the hash is shown.
    std::string label = name.empty() ? std::to_string(id) : std::string(name);
    if (!_controller) {
        Warn("no controller", "no controller is set");
        return -1;
    }
    int index = _controller->FindParameter(id);
    if (index < 0) {
        Warn("parameter " + label, "parameter '" + label + "' does not exist");
        return -1;
    }
    auto actual = _controller->parameters()[static_cast<size_t>(index)].type;
    // The looser match is asked for by GetBool alone: a trigger can be read as a bool, but SetBool
    // on a trigger is refused.
    bool fits = actual == type || (triggerOrBool && (actual == AnimatorControllerParameterType::Bool ||
                                                     actual == AnimatorControllerParameterType::Trigger));
    if (!fits) {
        Warn("type " + label, "parameter '" + label + "' is of another type");
        return -1;
    }
    // The values must exist before the caller uses the index, even if the animator has not been
    // enabled yet. The cast lets the const getters set up on demand too.
    const_cast<Animator*>(this)->EnsureInitialised();
    return index;
}

// Asks without a warning, for callers that want to test before they set.
bool Animator::HasParameter(std::string_view name) const {
    return _controller && _controller->FindParameter(StringToHash(name)) >= 0;
}

void Animator::SetFloat(int32_t id, float value, std::string_view name) {
    int i = Parameter(id, AnimatorControllerParameterType::Float, name);
    // NaN is dropped because comparisons with it fail, which would upset conditions and blends.
    // The earlier value stays.
    if (i >= 0 && !std::isnan(value)) _values[static_cast<size_t>(i)] = value;
}
void Animator::SetInteger(int32_t id, int32_t value, std::string_view name) {
    int i = Parameter(id, AnimatorControllerParameterType::Int, name);
    // Values of all types share one table of doubles, which hold every 32-bit integer exactly.
    if (i >= 0) _values[static_cast<size_t>(i)] = value;
}
void Animator::SetBool(int32_t id, bool value, std::string_view name) {
    int i = Parameter(id, AnimatorControllerParameterType::Bool, name);
    if (i >= 0) _values[static_cast<size_t>(i)] = value ? 1.0 : 0.0;
}
void Animator::SetTrigger(int32_t id, std::string_view name) {
    int i = Parameter(id, AnimatorControllerParameterType::Trigger, name);
    // Stays raised until a transition that tests it is taken, ResetTrigger lowers it or the state
    // is reset.
    if (i >= 0) _values[static_cast<size_t>(i)] = 1.0;
}
void Animator::ResetTrigger(int32_t id, std::string_view name) {
    int i = Parameter(id, AnimatorControllerParameterType::Trigger, name);
    if (i >= 0) _values[static_cast<size_t>(i)] = 0.0;
}
float Animator::GetFloat(int32_t id, std::string_view name) const {
    int i = Parameter(id, AnimatorControllerParameterType::Float, name);
    return i >= 0 ? static_cast<float>(_values[static_cast<size_t>(i)]) : 0.0f;
}
int32_t Animator::GetInteger(int32_t id, std::string_view name) const {
    int i = Parameter(id, AnimatorControllerParameterType::Int, name);
    return i >= 0 ? static_cast<int32_t>(_values[static_cast<size_t>(i)]) : 0;
}
bool Animator::GetBool(int32_t id, std::string_view name) const {
    int i = Parameter(id, AnimatorControllerParameterType::Bool, name, true);
    return i >= 0 && _values[static_cast<size_t>(i)] != 0.0;
}

// ---- set-up ----

void Animator::EnsureInitialised() {
    // Cheap to repeat, so public calls run it first instead of relying on OnEnable having come
    // before.
    if (_initialised || !_controller) return;
    ResetState();
    // Parts that came along with a copy keep the rest pose they brought; binding again would
    // measure the pose the copy was made in.
    if (_parts.empty()) BindParts();
    _initialised = true;
}

// Values are pushed in the order of the controller's parameters, because a parameter's index there
// is also its index in _values.
void Animator::ResetState() {
    _values.clear();
    for (auto& p : _controller->parameters()) {
        switch (p.type) {
            case AnimatorControllerParameterType::Float: _values.push_back(p.defaultFloat); break;
            case AnimatorControllerParameterType::Int: _values.push_back(p.defaultInt); break;
            case AnimatorControllerParameterType::Bool: _values.push_back(p.defaultBool ? 1.0 : 0.0); break;
            case AnimatorControllerParameterType::Trigger: _values.push_back(0.0); break;
        }
    }
    _layers.clear();
    for (size_t i = 0; i < _controller->layers().size(); ++i) {
        const auto& desc = _controller->layers()[i];
        LayerState ls;
        // State -1 marks a layer with nothing to play; the update and the motion skip it.
        ls.current.state = desc.states.empty() ? -1 : desc.defaultState;
        // The base layer weighs 1 whatever its description says.
        ls.weight = i == 0 ? 1.0f : desc.defaultWeight;
        _layers.push_back(ls);
    }
}

// Finds each target path below this object and records its local pose as the rest that offsets are
// added to. Call it only while the parts are at rest.
void Animator::BindParts() {
    _parts.clear();
    Transform* root = transform();
    const auto& paths = _controller->targetPaths();
    _parts.resize(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        Transform* t = root ? root->Find(paths[i]) : nullptr;
        // A missing part keeps its slot with no transform, since channels refer to parts by index.
        // The remaining parts still move.
        if (!t) {
            Warn("part " + paths[i], "no part '" + paths[i] + "' to move");
            continue;
        }
        Part& p = _parts[i];
        p.transform = t;
        p.restPosition = t->localPosition();
        p.restRotation = t->localRotation();
        p.restScale = t->localScale();
    }
    // Gathers over all states, not just the playing one, which channels of each part the
    // controller ever moves. ApplyMotion and RestorePose write only those, so other code can keep
    // control of the rest.
    for (const auto& layer : _controller->layers())
        for (const auto& state : layer.states)
            for (const auto& entry : state.motion.entries)
                for (const auto& ch : entry.motion.channels) {
                    uint8_t bits = 0;
                    switch (ch.kind) {
                        case MotionChannel::Kind::Bob: bits = POSITION; break;
                        case MotionChannel::Kind::Swing:
                        case MotionChannel::Kind::Turn: bits = ROTATION; break;
                        case MotionChannel::Kind::ScalePulse: bits = SCALE; break;
                        case MotionChannel::Kind::Pose:
                            // A pose claims only what it changes: one with a shifted position, no
                            // rotation and unit scale gives POSITION alone.
                            bits = static_cast<uint8_t>((ch.position != Vector3::zero() ? POSITION : 0) |
                                                        (ch.rotation != Quaternion::identity() ? ROTATION : 0) |
                                                        (ch.scale != Vector3::one() ? SCALE : 0));
                            break;
                    }
                    _parts[static_cast<size_t>(ch.target)].channels |= bits;
                }
    ResizeBuffers();
}

// The poses and masks run parallel to _parts and are indexed by the same target number. They are
// kept as members so that an update does not allocate them again.
void Animator::ResizeBuffers() {
    size_t n = _parts.size();
    _pose.assign(n, {});
    _layerPose.assign(n, {});
    _nextPose.assign(n, {});
    _entryPose.assign(n, {});
    _mask.assign(n, 0);
    _layerMask.assign(n, 0);
    _nextMask.assign(n, 0);
    _entryMask.assign(n, 0);
}

// Puts back only the channels the controller moves, and skips parts that are missing or destroyed.
void Animator::RestorePose() {
    for (auto& p : _parts) {
        Transform* t = p.transform.get();
        if (!t) continue;
        if (p.channels & POSITION) t->SetLocalPosition(p.restPosition);
        if (p.channels & ROTATION) t->SetLocalRotation(p.restRotation);
        if (p.channels & SCALE) t->SetLocalScale(p.restScale);
    }
}

// The order matters: the parts return to rest before BindParts measures them again. States and
// parameters go back to their defaults on the way.
void Animator::Rebind() {
    if (!_controller) return;
    RestorePose();
    ResetState();
    BindParts();
    _initialised = true;
}

void Animator::OnEnable() {
    // Coming back after a disable starts afresh unless the state is to be kept. The first enable
    // skips this, so values set before it survive.
    if (_disabledSinceInit && !keepAnimatorStateOnDisable) Rebind();
    _disabledSinceInit = false;
    EnsureInitialised();
    AddRunning(this);
}

void Animator::OnDisable() {
    RemoveRunning(this);
    // An animator that was never set up has nothing to reset on its return.
    if (_initialised) _disabledSinceInit = true;
}

void Animator::OnDestroy() { RemoveRunning(this); }

// ---- states ----

bool Animator::HasState(int layer, int32_t stateHash) const {
    return _controller && _controller->FindState(layer, stateHash) >= 0;
}

// Finds the state for Play and CrossFade, writing its layer and index to the reference arguments.
// On failure it warns, returns false and leaves both as they were.
bool Animator::ResolveState(int32_t hash, int& layer, int& state, std::string_view name, const char* what) {
    std::string label = name.empty() ? std::to_string(hash) : std::string(name);
    if (!_controller) {
        Warn("no controller", "no controller is set");
        return false;
    }
    EnsureInitialised();
    int count = static_cast<int>(_controller->layers().size());
    if (layer >= count || layer < -1) {
        Warn("layer " + std::to_string(layer), std::string(what) + ": no layer " + std::to_string(layer));
        return false;
    }
    // Layer -1 searches all layers and the first match wins; another number searches just that
    // one. With three layers, -1 covers 0, 1 and 2, while 1 covers only 1.
    for (int l = layer < 0 ? 0 : layer; l < (layer < 0 ? count : layer + 1); ++l) {
        int s = _controller->FindState(l, hash);
        if (s >= 0) {
            layer = l;
            state = s;
            return true;
        }
    }
    Warn("state " + label, std::string(what) + ": state '" + label + "' could not be found");
    return false;
}

void Animator::Play(int32_t stateHash, int layer, float normalizedTime, std::string_view name) {
    int state = -1;
    if (!ResolveState(stateHash, layer, state, name, "Play")) return;
    LayerState& ls = _layers[static_cast<size_t>(layer)];
    // The same state counts as already playing only when no blend is leading away from it.
    bool same = ls.current.state == state && ls.next.state < 0;
    ls.next = StateTime{};
    ls.transitionElapsed = ls.transitionDuration = 0.0;
    // With no time asked for, a state already playing runs on instead of restarting. Any running
    // blend has been dropped by now.
    if (normalizedTime == KEEP_TIME && same) return;
    // The last field marks the state as fresh, so an event exactly at its starting time still
    // fires.
    ls.current = StateTime{state, std::isfinite(normalizedTime) ? normalizedTime : 0.0, true};
}

void Animator::CrossFade(int32_t stateHash, float duration, bool fixed, int layer, float offset,
                         std::string_view name) {
    int state = -1;
    if (!ResolveState(stateHash, layer, state, name, fixed ? "CrossFadeInFixedTime" : "CrossFade")) return;
    LayerState& ls = _layers[static_cast<size_t>(layer)];
    const auto& states = _controller->layers()[static_cast<size_t>(layer)].states;
    // Already on its way there, or there with nothing asked of its time: the running blend goes on.
    if (ls.next.state == state) return;
    if (ls.next.state < 0 && ls.current.state == state && offset == KEEP_TIME) return;
    double length = states[static_cast<size_t>(state)].length;
    // A fixed-time offset is in seconds and becomes normalised: 0.5 s into a state of 2 s starts
    // at 0.25.
    double start = std::isfinite(offset) ? (fixed ? offset / length : offset) : 0.0;
    double seconds = std::max(0.0f, std::isfinite(duration) ? duration : 0.0f);
    // Otherwise the duration is a share of the state being left: 0.25 of a 2 s state blends for
    // 0.5 s.
    if (!fixed && ls.current.state >= 0) seconds *= states[static_cast<size_t>(ls.current.state)].length;
    StartTransition(layer, state, seconds, start);
}

void Animator::StartTransition(int layer, int state, double duration, double offset) {
    LayerState& ls = _layers[static_cast<size_t>(layer)];
    // For example, 0.6 s into a 1 s blend the incoming state becomes the one to blend from; at 0.4
    // s the outgoing one stays.
    if (ls.next.state >= 0 && ls.transitionDuration > 0.0 && ls.transitionElapsed / ls.transitionDuration >= 0.5)
        ls.current = ls.next;  // an interrupted blend continues from the side it mostly shows
    // With no duration, or nothing to blend from, the change is immediate. So a next state exists
    // only with a duration above zero, which the divisions by transitionDuration rely on.
    if (duration <= 0.0 || ls.current.state < 0) {
        ls.current = StateTime{state, offset, true};
        ls.next = StateTime{};
        ls.transitionElapsed = ls.transitionDuration = 0.0;
        return;
    }
    ls.next = StateTime{state, offset, true};
    ls.transitionElapsed = 0.0;
    ls.transitionDuration = duration;
}

void Animator::StopLayer(int layer) {
    EnsureInitialised();
    if (layer < 0 || layer >= layerCount()) return;
    LayerState& ls = _layers[static_cast<size_t>(layer)];
    ls.current = StateTime{};
    ls.next = StateTime{};
    ls.transitionElapsed = ls.transitionDuration = 0.0;
    // Moves the parts at once, so the layer's motion is gone without waiting for the next frame.
    ApplyMotion();
}

AnimatorStateInfo Animator::Info(int layer, const StateTime& st) const {
    AnimatorStateInfo info;
    // With no state the default info goes back; its zero name hash is how Animation::isPlaying
    // recognises a stopped layer.
    if (!_controller || st.state < 0) return info;
    const auto& s = _controller->layers()[static_cast<size_t>(layer)].states[static_cast<size_t>(st.state)];
    info.fullPathHash = s.fullPathHash;
    info.shortNameHash = s.shortNameHash;
    info.normalizedTime = static_cast<float>(st.normalizedTime);
    info.length = s.length;
    info.speed = s.speed;
    // A state without a speed parameter reports a multiplier of 1, matching what StateSpeed uses.
    info.speedMultiplier =
        s.speedParameter >= 0 ? static_cast<float>(_values[static_cast<size_t>(s.speedParameter)]) : 1.0f;
    info.loop = s.loop;
    return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    const_cast<Animator*>(this)->EnsureInitialised();
    if (layer < 0 || layer >= layerCount()) return {};
    return Info(layer, _layers[static_cast<size_t>(layer)].current);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    const_cast<Animator*>(this)->EnsureInitialised();
    if (layer < 0 || layer >= layerCount()) return {};
    return Info(layer, _layers[static_cast<size_t>(layer)].next);
}

bool Animator::IsInTransition(int layer) const {
    const_cast<Animator*>(this)->EnsureInitialised();
    return layer >= 0 && layer < layerCount() && _layers[static_cast<size_t>(layer)].next.state >= 0;
}

std::string Animator::GetLayerName(int layer) const {
    if (!_controller || layer < 0 || layer >= static_cast<int>(_controller->layers().size())) return {};
    return _controller->layers()[static_cast<size_t>(layer)].name;
}

int Animator::GetLayerIndex(std::string_view name) const {
    if (!_controller) return -1;
    // When layers share a name, the first one is returned.
    for (size_t i = 0; i < _controller->layers().size(); ++i)
        if (_controller->layers()[i].name == name) return static_cast<int>(i);
    return -1;
}

float Animator::GetLayerWeight(int layer) const {
    const_cast<Animator*>(this)->EnsureInitialised();
    if (layer < 0 || layer >= layerCount()) return 0.0f;
    return _layers[static_cast<size_t>(layer)].weight;
}

void Animator::SetLayerWeight(int layer, float weight) {
    EnsureInitialised();
    // The base layer cannot be weighted, and NaN is refused because clamp would let it through.
    if (layer <= 0 || layer >= layerCount() || std::isnan(weight)) return;
    _layers[static_cast<size_t>(layer)].weight = std::clamp(weight, 0.0f, 1.0f);
}

// ---- the update ----

double Animator::StateSpeed(int layer, int state) const {
    // Combines the state's own speed with its parameter, if it has one. A negative product runs
    // the state backwards; the animator's overall speed is applied separately, in Advance.
    const auto& s = _controller->layers()[static_cast<size_t>(layer)].states[static_cast<size_t>(state)];
    double multiplier = s.speedParameter >= 0 ? _values[static_cast<size_t>(s.speedParameter)] : 1.0;
    return s.speed * multiplier;
}

bool Animator::Crossed(double from, double to, double at, bool inclusive) {
    // Works for either direction of time. The lower end is left out unless inclusive, so a point
    // on the border of two frames counts once: 0.2 to 0.5 includes 0.5, and 0.5 to 0.8 does not.
    double lo = std::min(from, to), hi = std::max(from, to);
    return (inclusive ? at >= lo : at > lo) && at <= hi;
}

// All conditions must hold; a transition without any passes at once.
bool Animator::ConditionsHold(const AnimatorTransitionDescription& t) const {
    for (const auto& c : t.conditions) {
        double v = _values[static_cast<size_t>(c.parameter)];
        bool ok = false;
        switch (c.mode) {
            case AnimatorConditionMode::If: ok = v != 0.0; break;
            case AnimatorConditionMode::IfNot: ok = v == 0.0; break;
            case AnimatorConditionMode::Greater: ok = v > c.threshold; break;
            case AnimatorConditionMode::Less: ok = v < c.threshold; break;
            // Thresholds are floats, so they are rounded before the exact comparison: 1.9999
            // matches the integer 2.
            case AnimatorConditionMode::Equals: ok = v == std::round(c.threshold); break;
            case AnimatorConditionMode::NotEqual: ok = v != std::round(c.threshold); break;
        }
        if (!ok) return false;
    }
    return true;
}

// Takes the first transition in the list that qualifies and ignores those after it, so their order
// is their priority.
void Animator::EvaluateTransitions(int layer, double previousTime) {
    LayerState& ls = _layers[static_cast<size_t>(layer)];
    const auto& desc = _controller->layers()[static_cast<size_t>(layer)];
    double now = ls.current.normalizedTime;
    for (const auto& t : desc.transitions) {
        // A negative source means any state. The next check keeps such a transition from
        // restarting its own target each frame unless that is allowed.
        if (t.from >= 0 && t.from != ls.current.state) continue;
        if (t.from < 0 && t.to == ls.current.state && !t.canTransitionToSelf) continue;
        if (t.hasExitTime) {
            // Below 1 the exit time comes back every loop; from 1 on it is reached once.
            bool reached = false;
            if (t.exitTime < 1.0f) {
                // Finds the latest loop whose exit point has been passed. Going from 1.6 to 1.8
                // with exit time 0.75, floor(1.05) gives n = 1, and the point 1.75 lies in the
                // step, so it is reached.
                double n = std::floor(std::max(now, previousTime) - t.exitTime);
                reached = n >= 0.0 && Crossed(previousTime, now, n + t.exitTime, false);
            } else {
                reached = Crossed(previousTime, now, t.exitTime, false);
            }
            if (!reached) continue;
        }
        if (!ConditionsHold(t)) continue;
        // Triggers are lowered only once the transition is certain, so one waiting for its exit
        // time keeps its trigger. Layers evaluated later in the same update find it already
        // lowered.
        for (const auto& c : t.conditions)
            if (_controller->parameters()[static_cast<size_t>(c.parameter)].type ==
                AnimatorControllerParameterType::Trigger)
                _values[static_cast<size_t>(c.parameter)] = 0.0;
        const auto& states = desc.states;
        // A relative duration is measured by the state being left, so this is worked out before
        // StartTransition can replace it.
        double seconds =
            t.fixedDuration ? t.duration : t.duration * states[static_cast<size_t>(ls.current.state)].length;
        StartTransition(layer, t.to, seconds, t.offset);
        return;
    }
}

void Animator::CollectEvents(int layer, const StateTime& st, double from, double to,
                             std::vector<PendingEvent>& out) const {
    const auto& s = _controller->layers()[static_cast<size_t>(layer)].states[static_cast<size_t>(st.state)];
    double lo = std::min(from, to), hi = std::max(from, to);
    for (size_t e = 0; e < s.events.size(); ++e) {
        double at = s.events[e].time;
        // Loop n holds the event at n + at; a state that does not loop has only loop 0.
        double first = st.fresh ? std::ceil(lo - at) : std::floor(lo - at) + 1.0;
        // Going from 0.9 to 2.3 with an event at 0.25, first is floor(0.65) + 1 = 1 and last is
        // floor(2.05) = 2, so it fires twice, at 1.25 and 2.25. A fresh state uses ceil instead,
        // which includes an event exactly at the start.
        double last = std::floor(hi - at);
        if (!s.loop) first = std::max(first, 0.0), last = std::min(last, 0.0);
        // The count is zero or less when no event point was crossed, and then the loop below adds
        // nothing.
        double count = std::min(last - first + 1.0, static_cast<double>(MAX_EVENT_LOOPS_PER_UPDATE));
        for (int i = 0; i < static_cast<int>(count); ++i) out.push_back({layer, st.state, static_cast<int>(e)});
    }
}

// Moves every layer by one time step, then the parts, then raises the events. Nothing calls out to
// receivers while layer references are in use.
void Animator::Advance(float deltaTime) {
    EnsureInitialised();
    if (!_controller || !std::isfinite(deltaTime)) return;
    double dt = static_cast<double>(deltaTime) * _speed;
    std::vector<PendingEvent> events;
    const auto& layers = _controller->layers();
    for (size_t l = 0; l < _layers.size(); ++l) {
        LayerState& ls = _layers[l];
        if (ls.current.state < 0) continue;
        int li = static_cast<int>(l);
        bool heard = l == 0 || ls.weight > 0.0f;  // layers weighing nothing raise no events
        auto step = [&](StateTime& st) {
            const auto& s = layers[l].states[static_cast<size_t>(st.state)];
            double before = st.normalizedTime;
            // Normalised time counts loops: 0.5 s at speed 1 in a state of 2 s adds 0.25. Whole
            // loops stay in the number, which the event and exit-time checks need.
            st.normalizedTime += dt * StateSpeed(li, st.state) / s.length;
            // Running backwards stops at the start. There is no upper stop, so a state that does
            // not loop can still reach an exit time beyond 1.
            if (!s.loop) st.normalizedTime = std::max(st.normalizedTime, 0.0);
            if (heard) CollectEvents(li, st, before, st.normalizedTime, events);
            // The starting point has now been counted, so the next step leaves its lower end out.
            st.fresh = false;
            return before;
        };
        double before = step(ls.current);
        if (ls.next.state >= 0) {
            step(ls.next);
            // The absolute value lets a blend finish even when the animator runs backwards.
            ls.transitionElapsed += std::fabs(dt);
            if (ls.transitionElapsed >= ls.transitionDuration) {
                // The incoming state carries its own time over, so motion continues without a
                // jump.
                ls.current = ls.next;
                ls.next = StateTime{};
                ls.transitionElapsed = ls.transitionDuration = 0.0;
            }
        } else {
            // Transitions are looked at only when no blend was running, so the controller does not
            // interrupt its own blends; Play and CrossFade can.
            EvaluateTransitions(li, before);
        }
    }
    // The parts move before the events go out, so receivers see this frame's pose.
    ApplyMotion();

    if (events.empty()) return;
    GameObject* go = gameObject();
    if (!go) return;
    // Receivers may destroy this animator or its object, so both are held by handles and checked
    // before each event.
    Ref<Animator> self(this);
    auto controller = _controller;  // events may change or drop the controller; keep the one they came from
    Ref<GameObject> target(go);
    for (const auto& p : events) {
        if (!self || !target) return;
        const auto& s = controller->layers()[static_cast<size_t>(p.layer)].states[static_cast<size_t>(p.state)];
        const auto& d = s.events[static_cast<size_t>(p.event)];
        AnimationEvent e{d.functionName, d.stringParameter, d.floatParameter, d.intParameter, d.time, this, s.name,
                         p.layer};
        // Warns once per function name when no component took the event. The second check is
        // needed because Warn uses this object, which a receiver may have removed.
        if (AnimationEvents::Dispatch(*target, e) == 0 && self)
            Warn("event " + d.functionName,
                 "animation event '" + d.functionName + "' of state '" + s.name + "' has no receiver");
    }
}

// ---- motion ----

void Animator::EvaluateMotion(int layer, int state, double normalizedTime, std::vector<Offset>& pose,
                              std::vector<uint8_t>& mask) const {
    // Adds the state's offsets to a pose the caller has cleared, and marks the channels it touched
    // in the mask.
    const auto& s = _controller->layers()[static_cast<size_t>(layer)].states[static_cast<size_t>(state)];
    const auto& entries = s.motion.entries;
    if (entries.empty()) return;
    // A state that does not loop holds its last pose once its time passes 1, although the time
    // itself keeps counting.
    double nt = s.loop ? normalizedTime : std::clamp(normalizedTime, 0.0, 1.0);
    double t = nt * s.length;

    auto evaluate = [&](const Motion& m, std::vector<Offset>& out, std::vector<uint8_t>& bits) {
        for (const auto& ch : m.channels) {
            Offset& o = out[static_cast<size_t>(ch.target)];
            uint8_t& b = bits[static_cast<size_t>(ch.target)];
            // Frequency is in cycles per second and phase in degrees: at t = 0 a phase of 90
            // starts the wave at its peak, 1.
            double wave = std::sin(2.0 * std::numbers::pi * ch.frequency * t + ch.phase * std::numbers::pi / 180.0);
            switch (ch.kind) {
                case MotionChannel::Kind::Bob:
                    // With bounce the wave's negative half is folded up, so the part moves to one
                    // side of its rest only.
                    o.position += ch.axis * static_cast<float>(ch.amplitude * (ch.bounce ? std::fabs(wave) : wave));
                    b |= POSITION;
                    break;
                case MotionChannel::Kind::Swing:
                    o.rotation = o.rotation * Quaternion::AngleAxis(static_cast<float>(ch.amplitude * wave), ch.axis);
                    b |= ROTATION;
                    break;
                case MotionChannel::Kind::Turn:
                    // The angle is reduced in double before it becomes a float, so precision holds
                    // over long runs: 90 degrees per second after 5 s is 450, which becomes 90.
                    o.rotation =
                        o.rotation *
                        Quaternion::AngleAxis(static_cast<float>(std::fmod(ch.degreesPerSecond * t, 360.0)), ch.axis);
                    b |= ROTATION;
                    break;
                case MotionChannel::Kind::ScalePulse:
                    // Pulses multiply: an amplitude of 0.1 swings the scale between 0.9 and 1.1 of
                    // what it was.
                    o.scale = o.scale * static_cast<float>(1.0 + ch.amplitude * wave);
                    b |= SCALE;
                    break;
                case MotionChannel::Kind::Pose:
                    o.position += ch.position;
                    o.rotation = o.rotation * ch.rotation;
                    o.scale = Vector3::Scale(o.scale, ch.scale);
                    // A pose marks all three channels, even neutral ones, so on a higher layer it
                    // also pulls the lower layers' motion back toward rest.
                    b |= POSITION | ROTATION | SCALE;
                    break;
            }
        }
    };

    // The one or two motions the blend parameter falls between.
    size_t a = 0, b = 0;
    float w = 0.0f;
    // Without a blend parameter, or at or below the first threshold, only the first entry plays,
    // as a and b both stay 0.
    if (s.motion.blendParameter >= 0 && entries.size() > 1) {
        double v = _values[static_cast<size_t>(s.motion.blendParameter)];
        if (v >= entries.back().threshold) {
            a = b = entries.size() - 1;
        } else if (v > entries.front().threshold) {
            while (b + 1 < entries.size() && entries[b].threshold <= v) a = b++;
            // With thresholds 0, 1 and 2 and a value of 1.5, the loop stops at a = 1 and b = 2,
            // and w is 0.5.
            w = static_cast<float>((v - entries[a].threshold) / (entries[b].threshold - entries[a].threshold));
        }
    }
    evaluate(entries[a].motion, pose, mask);
    if (a == b || w <= 0.0f) return;
    // The second motion needs its own cleared buffer. Callers pass _layerPose or _nextPose, so it
    // does not overlap with theirs.
    std::fill(_entryPose.begin(), _entryPose.end(), Offset{});
    std::fill(_entryMask.begin(), _entryMask.end(), uint8_t{0});
    evaluate(entries[b].motion, _entryPose, _entryMask);
    for (size_t i = 0; i < pose.size(); ++i) {
        // A part moved by just one of the motions is still blended, toward no offset, so it eases
        // out instead of jumping.
        if (!(mask[i] | _entryMask[i])) continue;
        pose[i].position = LerpV(pose[i].position, _entryPose[i].position, w);
        pose[i].rotation = Quaternion::Slerp(pose[i].rotation, _entryPose[i].rotation, w);
        pose[i].scale = LerpV(pose[i].scale, _entryPose[i].scale, w);
        mask[i] |= _entryMask[i];
    }
}

// Computes the whole pose anew from state times and parameters on each call, so no error builds up
// from frame to frame and calling it twice gives the same result.
void Animator::ApplyMotion() {
    if (_parts.empty()) return;
    size_t n = _parts.size();
    std::fill(_pose.begin(), _pose.end(), Offset{});
    std::fill(_mask.begin(), _mask.end(), uint8_t{0});
    for (size_t l = 0; l < _layers.size(); ++l) {
        const LayerState& ls = _layers[l];
        float weight = l == 0 ? 1.0f : ls.weight;
        if (ls.current.state < 0 || weight <= 0.0f) continue;
        int li = static_cast<int>(l);
        std::fill(_layerPose.begin(), _layerPose.end(), Offset{});
        std::fill(_layerMask.begin(), _layerMask.end(), uint8_t{0});
        EvaluateMotion(li, ls.current.state, ls.current.normalizedTime, _layerPose, _layerMask);
        if (ls.next.state >= 0) {
            std::fill(_nextPose.begin(), _nextPose.end(), Offset{});
            std::fill(_nextMask.begin(), _nextMask.end(), uint8_t{0});
            EvaluateMotion(li, ls.next.state, ls.next.normalizedTime, _nextPose, _nextMask);
            // The duration is above zero here, because StartTransition sets a next state only with
            // one.
            float w = static_cast<float>(std::clamp(ls.transitionElapsed / ls.transitionDuration, 0.0, 1.0));
            for (size_t i = 0; i < n; ++i) {
                if (!(_layerMask[i] | _nextMask[i])) continue;
                _layerPose[i].position = LerpV(_layerPose[i].position, _nextPose[i].position, w);
                _layerPose[i].rotation = Quaternion::Slerp(_layerPose[i].rotation, _nextPose[i].rotation, w);
                _layerPose[i].scale = LerpV(_layerPose[i].scale, _nextPose[i].scale, w);
                _layerMask[i] |= _nextMask[i];
            }
        }
        // A higher layer overrides, by its weight, the parts and channels it moves.
        for (size_t i = 0; i < n; ++i) {
            uint8_t bits = _layerMask[i];
            if (!bits) continue;
            // With an offset of 2 from the layers below and 4 from this one at weight 0.25, the
            // result is 2.5.
            if (bits & POSITION) _pose[i].position = LerpV(_pose[i].position, _layerPose[i].position, weight);
            if (bits & ROTATION)
                _pose[i].rotation = Quaternion::Slerp(_pose[i].rotation, _layerPose[i].rotation, weight);
            if (bits & SCALE) _pose[i].scale = LerpV(_pose[i].scale, _layerPose[i].scale, weight);
            _mask[i] |= bits;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        Part& p = _parts[i];
        Transform* t = p.transform.get();
        // Missing or destroyed parts are passed over, as are parts whose channels the controller
        // leaves alone.
        if (!t || !p.channels) continue;
        // Channels no playing state moves go back to the bind pose.
        if (p.channels & POSITION) {
            Vector3 v = p.restPosition + _pose[i].position;
            // Writes only a real change, so a part that stands still does not have its transform
            // set every frame.
            if (v != t->localPosition()) t->SetLocalPosition(v);
        }
        if (p.channels & ROTATION) {
            // The offset multiplies from the right, so it turns the part about its own resting
            // axes rather than its parent's.
            Quaternion q = p.restRotation * _pose[i].rotation;
            if (q != t->localRotation()) t->SetLocalRotation(q);
        }
        if (p.channels & SCALE) {
            // Scale offsets are factors of the resting scale, so a part resting at 2 with a factor
            // of 1.1 ends at 2.2.
            Vector3 v = Vector3::Scale(p.restScale, _pose[i].scale);
            if (v != t->localScale()) t->SetLocalScale(v);
        }
    }
}

}  // namespace engine
