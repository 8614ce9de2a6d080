// The animator's asset: parameters, layers of named states with their length, loop, speed, events and
// the motion they give a primitive model (bob, swing, turn, scale pulse, pose), and the transitions
// between states. Loaded from JSON; shared between animators (std::shared_ptr<const AnimatorController>).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

// The hash the animator knows names by (CRC-32 of the UTF-8 text, as a signed 32-bit number).
int32_t AnimatorStringToHash(std::string_view name);

enum class AnimatorControllerParameterType { Float, Int, Bool, Trigger };

struct AnimatorControllerParameter {
    std::string name;
    int32_t nameHash = 0;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    float defaultFloat = 0.0f;
    int32_t defaultInt = 0;
    bool defaultBool = false;
};

enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    int parameter = -1;  // index into the controller's parameters
    float threshold = 0.0f;
};

// One moving part of a state's motion, on the transform at `target` (an index into the controller's
// target paths). Waves are sin(2 pi frequency t + phase) on the state's time in seconds.
struct MotionChannel {
    enum class Kind { Bob, Swing, Turn, ScalePulse, Pose };
    Kind kind = Kind::Bob;
    int target = 0;
    Vector3 axis = Vector3::up();
    float amplitude = 0.0f;         // bob: units; swing: degrees; scale pulse: fraction of the size
    float frequency = 1.0f;         // waves per second
    float phase = 0.0f;             // degrees
    bool bounce = false;            // bob: |sin|, a step-like hop
    float degreesPerSecond = 0.0f;  // turn
    Vector3 position;               // pose
    Quaternion rotation = Quaternion::identity();
    Vector3 scale = Vector3::one();
};

struct Motion {
    std::vector<MotionChannel> channels;
};

// A state's motion: one, or a 1-D blend of several by a float parameter (walk and run by "Speed").
struct StateMotion {
    struct Entry {
        float threshold = 0.0f;
        Motion motion;
    };
    int blendParameter = -1;  // -1: the first entry only
    std::vector<Entry> entries;
};

struct AnimationEventDescription {
    float time = 0.0f;  // normalised, 0..1 of a loop
    std::string functionName;
    std::string stringParameter;
    float floatParameter = 0.0f;
    int32_t intParameter = 0;
};

struct AnimatorStateDescription {
    std::string name;
    int32_t shortNameHash = 0;
    int32_t fullPathHash = 0;  // hash of "<layer name>.<state name>"
    float length = 1.0f;       // seconds at speed 1
    bool loop = true;
    float speed = 1.0f;
    int speedParameter = -1;  // a float parameter multiplying the speed, or -1
    StateMotion motion;
    std::vector<AnimationEventDescription> events;  // by time
};

struct AnimatorTransitionDescription {
    int from = -1;  // state index; -1: from any state
    int to = 0;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.0f;  // normalised
    float duration = 0.25f;
    bool fixedDuration = true;  // seconds; else a fraction of the source state's length
    float offset = 0.0f;        // normalised start time in the destination
    bool canTransitionToSelf = true;
};

struct AnimatorControllerLayerDescription {
    std::string name;
    float defaultWeight = 1.0f;
    int defaultState = 0;
    std::vector<AnimatorStateDescription> states;
    std::vector<AnimatorTransitionDescription> transitions;  // any-state ones first, then in file order
};

class AnimatorController : public std::enable_shared_from_this<AnimatorController> {
public:
    // The format:
    // {"name": "Human",
    //  "parameters": [{"name": "Speed", "type": "float", "default": 0}, {"name": "Catch", "type": "trigger"}],
    //  "layers": [{"name": "Base Layer", "weight": 1, "defaultState": "Idle",
    //    "states": [{"name": "Idle", "length": 1, "loop": true, "speed": 1, "speedParameter": "SlashingSpeed",
    //                "motion": {"bob": {"path": "Body", "amplitude": 0.05, "frequency": 1}},
    //                "blend": {"parameter": "Speed", "motions": [{"threshold": 0, "motion": {...}}]},
    //                "events": [{"time": 0.5, "function": "FootStep", "string": "", "float": 0, "int": 0}]}],
    //    "transitions": [{"from": "any", "to": "Jump", "conditions": [{"parameter": "Catch", "mode": "if"}],
    //                     "hasExitTime": false, "exitTime": 1, "duration": 0.25, "fixedDuration": true,
    //                     "offset": 0, "canTransitionToSelf": true}]}]}
    // Motion channels ("bob", "swing", "turn", "scalePulse", "pose") are an object or an array of them, each
    // with a "path" from the animator's object ("" is the object itself). Null with `error` set, naming the
    // JSON pointer, when the description is malformed.
    static std::shared_ptr<AnimatorController> FromJson(const nlohmann::json& json, std::string& error);

    const std::string& name() const { return _name; }
    const std::vector<AnimatorControllerParameter>& parameters() const { return _parameters; }
    const std::vector<AnimatorControllerLayerDescription>& layers() const { return _layers; }
    // Child paths the motions move, in first-use order.
    const std::vector<std::string>& targetPaths() const { return _targetPaths; }

    int FindParameter(int32_t nameHash) const;
    // A state of a layer by short name or "<layer>.<state>" hash; -1 when absent.
    int FindState(int layer, int32_t hash) const;

private:
    std::string _name;
    std::vector<AnimatorControllerParameter> _parameters;
    std::vector<AnimatorControllerLayerDescription> _layers;
    std::vector<std::string> _targetPaths;

    friend struct ControllerParser;
};

}  // namespace engine
