// Runs an animator controller on a scene object: parameters, per-layer state machines with play,
// cross-fades and transitions, animation events, and the states' motion applied to the model's parts
// (child transforms by path), blended across cross-fades and layers. Updated once per frame after the
// components' Update, on scaled time (or real time in the unscaled mode).
//
// The animator owns the channels (position, rotation, scale) that its controller moves on each part:
// it writes them from the part's pose at bind time every frame, as a clip would. Put motions on child
// parts that game code does not move itself.
#pragma once

#include <limits>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace engine {

struct AnimatorStateInfo {
    int32_t fullPathHash = 0;
    int32_t shortNameHash = 0;
    float normalizedTime = 0.0f;   // whole part: loops completed
    float length = 0.0f;           // seconds of one loop at speed 1
    float speed = 0.0f;            // the state's speed
    float speedMultiplier = 1.0f;  // its speed parameter's value (1 without one)
    bool loop = false;

    // True for the state's short name or "<layer>.<state>".
    bool IsName(std::string_view name) const;
};

enum class AnimatorUpdateMode { Normal, UnscaledTime };

class Animator : public Component {
public:
    ENGINE_COMPONENT(Animator)
    Animator() = default;
    // Copies the controller and settings; the copy starts from the controller's defaults, moving the
    // copy's parts from the original's bind pose.
    Animator(const Animator& other);
    ~Animator() override;

    static int32_t StringToHash(std::string_view name) { return AnimatorStringToHash(name); }

    const std::shared_ptr<const AnimatorController>& runtimeAnimatorController() const { return _controller; }
    // Puts the model back in its bind pose, then starts the new controller from its defaults.
    void SetRuntimeAnimatorController(std::shared_ptr<const AnimatorController> controller);

    float speed() const { return _speed; }
    void SetSpeed(float speed);
    AnimatorUpdateMode updateMode() const { return _updateMode; }
    void SetUpdateMode(AnimatorUpdateMode mode) { _updateMode = mode; }
    // When false (the default), the animator starts again from its defaults each time it is enabled.
    bool keepAnimatorStateOnDisable = false;

    // Parameters. An unknown name or a parameter of another type is logged once and ignored; getters
    // then return 0 / false.
    void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value, name); }
    void SetFloat(int32_t id, float value) { SetFloat(id, value, {}); }
    void SetInteger(std::string_view name, int32_t value) { SetInteger(StringToHash(name), value, name); }
    void SetInteger(int32_t id, int32_t value) { SetInteger(id, value, {}); }
    void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value, name); }
    void SetBool(int32_t id, bool value) { SetBool(id, value, {}); }
    // A trigger stays set until a transition uses it or it is reset.
    void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name), name); }
    void SetTrigger(int32_t id) { SetTrigger(id, {}); }
    void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name), name); }
    void ResetTrigger(int32_t id) { ResetTrigger(id, {}); }
    float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name), name); }
    float GetFloat(int32_t id) const { return GetFloat(id, {}); }
    int32_t GetInteger(std::string_view name) const { return GetInteger(StringToHash(name), name); }
    int32_t GetInteger(int32_t id) const { return GetInteger(id, {}); }
    bool GetBool(std::string_view name) const { return GetBool(StringToHash(name), name); }
    bool GetBool(int32_t id) const { return GetBool(id, {}); }
    bool HasParameter(std::string_view name) const;

    static constexpr float KEEP_TIME = -std::numeric_limits<float>::infinity();

    // Jumps to a state. layer -1: the first layer that has it. normalizedTime KEEP_TIME: the state goes
    // on where it is when it is already the current one, else starts at 0. An unknown state is logged.
    void Play(std::string_view stateName, int layer = -1, float normalizedTime = KEEP_TIME) {
        Play(StringToHash(stateName), layer, normalizedTime, stateName);
    }
    void Play(int32_t stateHash, int layer = -1, float normalizedTime = KEEP_TIME) {
        Play(stateHash, layer, normalizedTime, {});
    }
    // Blends into a state over a fraction of the current state's length...
    void CrossFade(std::string_view stateName, float normalizedTransitionDuration, int layer = -1,
                   float normalizedTimeOffset = KEEP_TIME) {
        CrossFade(StringToHash(stateName), normalizedTransitionDuration, false, layer, normalizedTimeOffset, stateName);
    }
    void CrossFade(int32_t stateHash, float normalizedTransitionDuration, int layer = -1,
                   float normalizedTimeOffset = KEEP_TIME) {
        CrossFade(stateHash, normalizedTransitionDuration, false, layer, normalizedTimeOffset, {});
    }
    // ...or over seconds; the offset is in seconds too.
    void CrossFadeInFixedTime(std::string_view stateName, float seconds, int layer = -1, float fixedTimeOffset = 0.0f) {
        CrossFade(StringToHash(stateName), seconds, true, layer, fixedTimeOffset, stateName);
    }
    void CrossFadeInFixedTime(int32_t stateHash, float seconds, int layer = -1, float fixedTimeOffset = 0.0f) {
        CrossFade(stateHash, seconds, true, layer, fixedTimeOffset, {});
    }
    bool HasState(int layer, int32_t stateHash) const;

    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    // The state being blended into; all zero when not in a transition.
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;

    int layerCount() const { return static_cast<int>(_layers.size()); }
    std::string GetLayerName(int layer) const;
    int GetLayerIndex(std::string_view name) const;
    // The base layer's weight is always 1.
    float GetLayerWeight(int layer) const;
    void SetLayerWeight(int layer, float weight);

    // Back to the bind pose and the controller's defaults (parameters, states, weights); finds the
    // parts again.
    void Rebind();
    // Advances by `deltaTime` seconds now (the frame loop calls this; tests may too).
    void Advance(float deltaTime);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    // Leaves the layer with no state: its motion stops and the parts it moved go back to the bind pose.
    void StopLayer(int layer);

private:
    struct StateTime {
        int state = -1;
        double normalizedTime = 0.0;
        bool fresh = true;  // entered since the last update: events at its start time fire
    };
    struct LayerState {
        StateTime current;
        StateTime next;  // state < 0: no transition
        double transitionElapsed = 0.0;
        double transitionDuration = 0.0;
        float weight = 1.0f;
    };
    struct Offset {
        Vector3 position;
        Quaternion rotation = Quaternion::identity();
        Vector3 scale = Vector3::one();
    };
    struct Part {
        Ref<Transform> transform;
        Vector3 restPosition;
        Quaternion restRotation;
        Vector3 restScale;
        uint8_t channels = 0;  // the channels some state moves: 1 position, 2 rotation, 4 scale
    };

    void SetFloat(int32_t id, float value, std::string_view name);
    void SetInteger(int32_t id, int32_t value, std::string_view name);
    void SetBool(int32_t id, bool value, std::string_view name);
    void SetTrigger(int32_t id, std::string_view name);
    void ResetTrigger(int32_t id, std::string_view name);
    float GetFloat(int32_t id, std::string_view name) const;
    int32_t GetInteger(int32_t id, std::string_view name) const;
    bool GetBool(int32_t id, std::string_view name) const;
    void Play(int32_t stateHash, int layer, float normalizedTime, std::string_view name);
    void CrossFade(int32_t stateHash, float duration, bool fixed, int layer, float offset, std::string_view name);

    int Parameter(int32_t id, AnimatorControllerParameterType type, std::string_view name,
                  bool triggerOrBool = false) const;
    bool ResolveState(int32_t hash, int& layer, int& state, std::string_view name, const char* what);
    void StartTransition(int layer, int state, double duration, double offset);
    void EnsureInitialised();
    void ResetState();
    void BindParts();
    void ResizeBuffers();
    void RestorePose();
    double StateSpeed(int layer, int state) const;
    bool ConditionsHold(const AnimatorTransitionDescription& t) const;
    void EvaluateTransitions(int layer, double previousTime);
    static bool Crossed(double from, double to, double at, bool inclusive);
    struct PendingEvent {
        int layer, state, event;
    };
    void CollectEvents(int layer, const StateTime& st, double from, double to, std::vector<PendingEvent>& out) const;
    // Adds the state's motion at that time to an identity pose.
    void EvaluateMotion(int layer, int state, double normalizedTime, std::vector<Offset>& pose,
                        std::vector<uint8_t>& mask) const;
    void ApplyMotion();
    AnimatorStateInfo Info(int layer, const StateTime& st) const;
    void Warn(std::string_view name, const std::string& text) const;

    std::shared_ptr<const AnimatorController> _controller;
    float _speed = 1.0f;
    AnimatorUpdateMode _updateMode = AnimatorUpdateMode::Normal;

    bool _initialised = false;
    std::vector<double> _values;  // per parameter: the float, int, bool or trigger as a number
    std::vector<LayerState> _layers;
    std::vector<Part> _parts;
    // Per-frame buffers, one entry per part.
    std::vector<Offset> _pose, _layerPose, _nextPose;
    std::vector<uint8_t> _mask, _layerMask, _nextMask;
    mutable std::vector<Offset> _entryPose;
    mutable std::vector<uint8_t> _entryMask;
    bool _disabledSinceInit = false;
    mutable std::set<std::string, std::less<>> _warned;  // each problem is logged once per animator
};

}  // namespace engine
