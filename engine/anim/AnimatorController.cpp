/*
 * Turns a JSON description into an animator controller and finds its parameters and states by name
 * hash. FromJson checks the root, then reads the parameters and after them the layers, because
 * states and transitions look parameters up as they are read. Within a layer the states come
 * before the transitions for the same reason. Names used as references become list indices on the
 * way, so the finished controller links parameters, states and target paths by number. The parser
 * fills the controller in place and the first error abandons it, so a caller gets either a
 * complete controller or null with a message.
 */
#include "engine/anim/AnimatorController.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace engine {

// Standard CRC-32 in its reflected form, reinterpreted as signed. "123456789" gives 0xCBF43926,
// which is returned as -873187034, so negative hashes are normal and must not be taken for an
// error value. An empty name gives 0. The hash is case-sensitive.
int32_t AnimatorStringToHash(std::string_view name) {
    // Built on the first call and kept; initialisation of a function-local static runs once even
    // when several threads arrive together.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            // One step per bit of the index: shift right, and fold in the polynomial when the bit
            // shifted out was 1.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    // The low byte of the running value, mixed with the next character, picks the table entry that
    // stands for eight single-bit steps.
    for (unsigned char ch : name) crc = table[(crc ^ ch) & 0xFF] ^ (crc >> 8);
    return static_cast<int32_t>(crc ^ 0xFFFFFFFFu);
}

// Linear search that returns the position in the parameter list, or -1. Parsed conditions, speed
// parameters and blend parameters store this position, so reordering the list after parsing would
// redirect them.
int AnimatorController::FindParameter(int32_t nameHash) const {
    for (size_t i = 0; i < _parameters.size(); ++i)
        if (_parameters[i].nameHash == nameHash) return static_cast<int>(i);
    return -1;
}

// Accepts the hash of either the short name or "<layer>.<state>", so "Run" and "Base Layer.Run"
// find the same state. A layer out of range gives -1 just as an unknown state does, and the first
// match in list order wins.
int AnimatorController::FindState(int layer, int32_t hash) const {
    if (layer < 0 || layer >= static_cast<int>(_layers.size())) return -1;
    const auto& states = _layers[static_cast<size_t>(layer)].states;
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].shortNameHash == hash || states[i].fullPathHash == hash) return static_cast<int>(i);
    return -1;
}

namespace {

// Joins the place and the problem into one message, for example "/layers/0/states/2/name:
// missing". FromJson catches this type and hands the text to its caller.
struct ParseError : std::runtime_error {
    ParseError(const std::string& pointer, const std::string& what) : std::runtime_error(pointer + ": " + what) {}
};

using Json = nlohmann::json;

// Escapes a key for use in a JSON pointer, where "/" separates the parts and "~" starts an escape:
// "a/b~c" becomes "a~1b~0c". Working character by character in one pass keeps the "~" of an
// inserted "~1" from being escaped again.
std::string Escape(std::string_view key) {
    std::string out;
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

}  // namespace

// Reads the description into a controller; every failure throws a ParseError naming the JSON pointer.
struct ControllerParser {
    // Must outlive the parser. After a throw it may be partly filled and is of no use.
    AnimatorController& c;

    // An empty base stands for the root, so At("", "layers") gives "/layers".
    static std::string At(const std::string& base, std::string_view key) { return base + "/" + Escape(key); }
    // Array positions count from 0 and consist of digits alone, so they need no escaping.
    static std::string At(const std::string& base, size_t index) { return base + "/" + std::to_string(index); }

    // The returned reference points into the document, so it stays valid only while that JSON is
    // alive and unchanged.
    static const Json& Require(const Json& obj, const std::string& where, const char* key) {
        auto it = obj.find(key);
        if (it == obj.end()) throw ParseError(At(where, key), "missing");
        return *it;
    }
    // Only a missing key gives the fallback. A key that is present with null or a string throws,
    // so a wrong type is not quietly replaced by the default. Bool, String and Vec treat their
    // keys the same way.
    static float Number(const Json& obj, const std::string& where, const char* key, float fallback) {
        auto it = obj.find(key);
        if (it == obj.end()) return fallback;
        if (!it->is_number() || !std::isfinite(it->get<double>()))
            throw ParseError(At(where, key), "a number is expected");
        return it->get<float>();
    }
    static bool Bool(const Json& obj, const std::string& where, const char* key, bool fallback) {
        auto it = obj.find(key);
        if (it == obj.end()) return fallback;
        if (!it->is_boolean()) throw ParseError(At(where, key), "true or false is expected");
        return it->get<bool>();
    }
    // `required` concerns only a missing key. An empty string passes even when required, which is
    // why callers that need a real name test for empty themselves.
    static std::string String(const Json& obj, const std::string& where, const char* key, bool required,
                              std::string fallback = {}) {
        auto it = obj.find(key);
        if (it == obj.end()) {
            if (required) throw ParseError(At(where, key), "missing");
            return fallback;
        }
        if (!it->is_string()) throw ParseError(At(where, key), "a string is expected");
        return it->get<std::string>();
    }
    static Vector3 Vec(const Json& obj, const std::string& where, const char* key, Vector3 fallback) {
        auto it = obj.find(key);
        if (it == obj.end()) return fallback;
        // The size is tested before the elements are read, so the indexing below stays inside the
        // array.
        if (!it->is_array() || it->size() != 3 ||
            !std::all_of(it->begin(), it->end(), [](const Json& v) { return v.is_number(); }))
            throw ParseError(At(where, key), "an array of three numbers is expected");
        return Vector3((*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>());
    }
    static void Object(const Json& j, const std::string& where) {
        // The root has an empty pointer, so "/" is shown to keep the message from starting with a
        // bare colon.
        if (!j.is_object()) throw ParseError(where.empty() ? "/" : where, "an object is expected");
    }

    // The list is optional: without it the controller has no parameters, and any later reference
    // to one throws.
    void Parameters(const Json& root) {
        auto it = root.find("parameters");
        if (it == root.end()) return;
        if (!it->is_array()) throw ParseError("/parameters", "an array is expected");
        for (size_t i = 0; i < it->size(); ++i) {
            const Json& p = (*it)[i];
            std::string where = At("/parameters", i);
            Object(p, where);
            AnimatorControllerParameter param;
            param.name = String(p, where, "name", true);
            if (param.name.empty()) throw ParseError(At(where, "name"), "a parameter needs a name");
            param.nameHash = AnimatorStringToHash(param.name);
            // Compares hashes, not text, because lookups have nothing but the hash to go by. Two
            // different names with the same hash are therefore refused too, and a hash identifies
            // at most one parameter.
            if (c.FindParameter(param.nameHash) >= 0)
                throw ParseError(At(where, "name"), "\"" + param.name + "\" is used twice");
            std::string type = String(p, where, "type", false, "float");
            if (type == "float") {
                param.type = AnimatorControllerParameterType::Float;
                param.defaultFloat = Number(p, where, "default", 0.0f);
            } else if (type == "int") {
                param.type = AnimatorControllerParameterType::Int;
                auto d = p.find("default");
                // The JSON number must be written as an integer: 2 passes, while 2.0 is stored as
                // floating point and throws.
                if (d != p.end() && !d->is_number_integer())
                    throw ParseError(At(where, "default"), "an integer is expected");
                param.defaultInt = d == p.end() ? 0 : d->get<int32_t>();
            } else if (type == "bool") {
                param.type = AnimatorControllerParameterType::Bool;
                param.defaultBool = Bool(p, where, "default", false);
            } else if (type == "trigger") {
                // No "default" is read for a trigger; one given in the JSON is ignored.
                param.type = AnimatorControllerParameterType::Trigger;
            } else {
                throw ParseError(At(where, "type"), "float, int, bool or trigger is expected");
            }
            c._parameters.push_back(std::move(param));
        }
    }

    // Resolves the parameter named under `key` to its index, which is never negative because an
    // unknown name throws. `floatOnly` is set for speed and blend parameters; conditions take any
    // type and check the mode against it afterwards.
    int ParameterIndex(const Json& obj, const std::string& where, const char* key, bool floatOnly) {
        std::string name = String(obj, where, key, true);
        int index = c.FindParameter(AnimatorStringToHash(name));
        if (index < 0) throw ParseError(At(where, key), "no parameter \"" + name + "\"");
        if (floatOnly && c._parameters[static_cast<size_t>(index)].type != AnimatorControllerParameterType::Float)
            throw ParseError(At(where, key), "\"" + name + "\" is not a float parameter");
        return index;
    }

    // Gives each distinct path one index, shared by all layers and states of the controller. The
    // paths "Body", "Arm", "Body" yield 0, 1, 0. Paths are compared as exact text, and new ones go
    // at the end so that indices already stored in channels stay right.
    int Target(const std::string& path) {
        auto& paths = c._targetPaths;
        auto it = std::find(paths.begin(), paths.end(), path);
        if (it != paths.end()) return static_cast<int>(it - paths.begin());
        paths.push_back(path);
        return static_cast<int>(paths.size() - 1);
    }

    void Channels(const Json& motion, const std::string& where, const char* key, MotionChannel::Kind kind,
                  Motion& out) {
        auto it = motion.find(key);
        if (it == motion.end()) return;
        // Holds pointers into the JSON, not copies, each with its own location. A lone object and
        // an array thus go through the same loop, and errors read "/bob/axis" or "/bob/1/axis" at
        // the end of the pointer to match how the file was written.
        std::vector<std::pair<const Json*, std::string>> items;
        if (it->is_array()) {
            for (size_t i = 0; i < it->size(); ++i) items.emplace_back(&(*it)[i], At(At(where, key), i));
        } else {
            items.emplace_back(&*it, At(where, key));
        }
        for (auto& [j, at] : items) {
            Object(*j, at);
            MotionChannel ch;
            ch.kind = kind;
            // Without "path" the target is the empty path, which takes an entry in the shared list
            // like any other.
            ch.target = Target(String(*j, at, "path", false));
            ch.frequency = Number(*j, at, "frequency", 1.0f);
            ch.phase = Number(*j, at, "phase", 0.0f);
            // Each kind reads only its own keys, and the other fields of the channel keep their
            // initial values. Swing stores its "angle" in `amplitude`, so the unit of that field
            // depends on the kind.
            switch (kind) {
                case MotionChannel::Kind::Bob:
                    ch.axis = Vec(*j, at, "axis", Vector3::up());
                    ch.amplitude = Number(*j, at, "amplitude", 0.05f);
                    ch.bounce = Bool(*j, at, "bounce", false);
                    break;
                case MotionChannel::Kind::Swing:
                    ch.axis = Vec(*j, at, "axis", Vector3::right());
                    ch.amplitude = Number(*j, at, "angle", 20.0f);
                    break;
                case MotionChannel::Kind::Turn:
                    ch.axis = Vec(*j, at, "axis", Vector3::up());
                    ch.degreesPerSecond = Number(*j, at, "degreesPerSecond", 90.0f);
                    break;
                case MotionChannel::Kind::ScalePulse:
                    ch.amplitude = Number(*j, at, "amplitude", 0.1f);
                    // The limit applies to the size, not the sign: -0.9 is accepted, while 1 and
                    // -1 are refused.
                    if (std::fabs(ch.amplitude) >= 1.0f)
                        throw ParseError(At(at, "amplitude"), "a fraction below 1 is expected");
                    break;
                case MotionChannel::Kind::Pose:
                    ch.position = Vec(*j, at, "position", Vector3::zero());
                    // The Euler angles are converted once here, so the channel carries only the
                    // quaternion.
                    ch.rotation = Quaternion::Euler(Vec(*j, at, "euler", Vector3::zero()));
                    ch.scale = Vec(*j, at, "scale", Vector3::one());
                    break;
            }
            // ScalePulse and Pose read no axis, so they must skip this check. For the others the
            // axis gives direction only: (0, 3, 0) becomes (0, 1, 0), and its length does not
            // enlarge the motion. A length below about 0.000001 has no usable direction and
            // throws.
            if (kind != MotionChannel::Kind::ScalePulse && kind != MotionChannel::Kind::Pose) {
                if (ch.axis.sqrMagnitude() < 1e-12f) throw ParseError(At(at, "axis"), "the axis is zero");
                ch.axis = ch.axis.normalized();
            }
            out.channels.push_back(ch);
        }
    }

    Motion ParseMotion(const Json& j, const std::string& where) {
        Object(j, where);
        // Checked before any channel is read, so a misspelt kind such as "swings" fails the load
        // instead of leaving a part still. An empty object passes and gives a motion without
        // channels.
        static const std::vector<std::string> KNOWN = {"bob", "swing", "turn", "scalePulse", "pose"};
        for (auto& [key, value] : j.items())
            if (std::find(KNOWN.begin(), KNOWN.end(), key) == KNOWN.end())
                throw ParseError(At(where, key), "bob, swing, turn, scalePulse or pose is expected");
        Motion m;
        // Channels are appended kind by kind in this fixed order, whatever the order of the keys
        // in the JSON; within a kind they keep their array order.
        Channels(j, where, "bob", MotionChannel::Kind::Bob, m);
        Channels(j, where, "swing", MotionChannel::Kind::Swing, m);
        Channels(j, where, "turn", MotionChannel::Kind::Turn, m);
        Channels(j, where, "scalePulse", MotionChannel::Kind::ScalePulse, m);
        Channels(j, where, "pose", MotionChannel::Kind::Pose, m);
        return m;
    }

    // Builds one state without adding it to the layer; Layers does that after testing for a
    // duplicate name. Parameters must be read by then, since the speed and blend parameters are
    // resolved here.
    AnimatorStateDescription State(const Json& s, const std::string& where, const std::string& layerName) {
        Object(s, where);
        AnimatorStateDescription st;
        st.name = String(s, where, "name", true);
        if (st.name.empty()) throw ParseError(At(where, "name"), "a state needs a name");
        st.shortNameHash = AnimatorStringToHash(st.name);
        st.fullPathHash = AnimatorStringToHash(layerName + "." + st.name);
        st.length = Number(s, where, "length", 1.0f);
        if (!(st.length > 0.0f)) throw ParseError(At(where, "length"), "a length above 0 seconds is expected");
        st.loop = Bool(s, where, "loop", true);
        st.speed = Number(s, where, "speed", 1.0f);
        if (s.contains("speedParameter")) st.speedParameter = ParameterIndex(s, where, "speedParameter", true);
        // Both are optional. With neither, the state has no motion entries, so code that reads the
        // entries must allow for an empty list.
        if (s.contains("motion") && s.contains("blend"))
            throw ParseError(At(where, "blend"), "a state has a motion or a blend, not both");
        // A plain motion is stored as a blend with a single entry at threshold 0, so both forms
        // share one layout.
        if (s.contains("motion")) st.motion.entries.push_back({0.0f, ParseMotion(s["motion"], At(where, "motion"))});
        if (s.contains("blend")) {
            const Json& b = s["blend"];
            std::string bw = At(where, "blend");
            Object(b, bw);
            st.motion.blendParameter = ParameterIndex(b, bw, "parameter", true);
            const Json& motions = Require(b, bw, "motions");
            if (!motions.is_array() || motions.empty())
                throw ParseError(At(bw, "motions"), "a non-empty array is expected");
            for (size_t i = 0; i < motions.size(); ++i) {
                std::string mw = At(At(bw, "motions"), i);
                Object(motions[i], mw);
                float threshold = Number(motions[i], mw, "threshold", 0.0f);
                // Strictly rising, so equal values throw as well: 0, 0.5, 0.5 fails at the third
                // entry. The first may be anything, even negative. A missing threshold counts as
                // 0, so leaving it out of the first two entries fails at the second.
                if (!st.motion.entries.empty() && threshold <= st.motion.entries.back().threshold)
                    throw ParseError(At(mw, "threshold"), "thresholds must rise");
                st.motion.entries.push_back(
                    {threshold, ParseMotion(Require(motions[i], mw, "motion"), At(mw, "motion"))});
            }
        }
        if (auto ev = s.find("events"); ev != s.end()) {
            if (!ev->is_array()) throw ParseError(At(where, "events"), "an array is expected");
            for (size_t i = 0; i < ev->size(); ++i) {
                std::string ew = At(At(where, "events"), i);
                const Json& e = (*ev)[i];
                Object(e, ew);
                AnimationEventDescription d;
                d.time = Number(e, ew, "time", 0.0f);
                // Both ends are allowed, so an event may sit exactly at the start or the end of a
                // loop.
                if (d.time < 0.0f || d.time > 1.0f)
                    throw ParseError(At(ew, "time"), "a normalised time in 0..1 is expected");
                d.functionName = String(e, ew, "function", true);
                if (d.functionName.empty()) throw ParseError(At(ew, "function"), "an event needs a function name");
                d.stringParameter = String(e, ew, "string", false);
                d.floatParameter = Number(e, ew, "float", 0.0f);
                if (auto in = e.find("int"); in != e.end()) {
                    if (!in->is_number_integer()) throw ParseError(At(ew, "int"), "an integer is expected");
                    d.intParameter = in->get<int32_t>();
                }
                st.events.push_back(std::move(d));
            }
            // Events may be listed in any order. The stable sort keeps file order among equal
            // times: a at 0.5, b at 0.2, c at 0.5 become b, a, c.
            std::stable_sort(st.events.begin(), st.events.end(),
                             [](const auto& a, const auto& b) { return a.time < b.time; });
        }
        return st;
    }

    int StateIndex(const AnimatorControllerLayerDescription& layer, const Json& obj, const std::string& where,
                   const char* key) {
        std::string name = String(obj, where, key, true);
        // The layer's index is its distance from the start of the list, so `layer` has to be an
        // element of c._layers itself; a copy would give a meaningless index. Only states already
        // added to that layer can be found.
        int index = c.FindState(static_cast<int>(&layer - c._layers.data()), AnimatorStringToHash(name));
        if (index < 0) throw ParseError(At(where, key), "no state \"" + name + "\" in this layer");
        return index;
    }

    void Transitions(AnimatorControllerLayerDescription& layer, const Json& l, const std::string& where) {
        auto it = l.find("transitions");
        if (it == l.end()) return;
        if (!it->is_array()) throw ParseError(At(where, "transitions"), "an array is expected");
        // Two lists, so that transitions from any state end up ahead of those from a named state.
        // File order A to B, any to C, B to A is stored as any to C, A to B, B to A; within each
        // group the order is kept.
        std::vector<AnimatorTransitionDescription> any, others;
        for (size_t i = 0; i < it->size(); ++i) {
            std::string tw = At(At(where, "transitions"), i);
            const Json& t = (*it)[i];
            Object(t, tw);
            AnimatorTransitionDescription d;
            std::string from = String(t, tw, "from", false, "any");
            // -1 marks a transition from any state, and a missing "from" means the same. Because
            // "any" is reserved here, a state with that name can be a source only through its full
            // path, such as "Base Layer.any".
            d.from = from == "any" ? -1 : StateIndex(layer, t, tw, "from");
            d.to = StateIndex(layer, t, tw, "to");
            d.hasExitTime = Bool(t, tw, "hasExitTime", false);
            d.exitTime = Number(t, tw, "exitTime", 1.0f);
            // There is no upper limit, so 2.5 is accepted: normalised time counts completed loops
            // in its whole part.
            if (d.exitTime < 0.0f) throw ParseError(At(tw, "exitTime"), "a time of 0 or more is expected");
            d.duration = Number(t, tw, "duration", 0.25f);
            if (d.duration < 0.0f) throw ParseError(At(tw, "duration"), "a duration of 0 or more is expected");
            d.fixedDuration = Bool(t, tw, "fixedDuration", true);
            d.offset = Number(t, tw, "offset", 0.0f);
            d.canTransitionToSelf = Bool(t, tw, "canTransitionToSelf", true);
            if (auto conds = t.find("conditions"); conds != t.end()) {
                if (!conds->is_array()) throw ParseError(At(tw, "conditions"), "an array is expected");
                for (size_t k = 0; k < conds->size(); ++k) {
                    std::string cw = At(At(tw, "conditions"), k);
                    const Json& cj = (*conds)[k];
                    Object(cj, cw);
                    AnimatorCondition cond;
                    cond.parameter = ParameterIndex(cj, cw, "parameter", false);
                    auto type = c._parameters[static_cast<size_t>(cond.parameter)].type;
                    // The default "if" suits only bools and triggers, so a condition on a float or
                    // int has to name its mode.
                    std::string mode = String(cj, cw, "mode", false, "if");
                    bool numeric =
                        type == AnimatorControllerParameterType::Float || type == AnimatorControllerParameterType::Int;
                    if (mode == "if")
                        cond.mode = AnimatorConditionMode::If;
                    else if (mode == "ifNot")
                        cond.mode = AnimatorConditionMode::IfNot;
                    else if (mode == "greater")
                        cond.mode = AnimatorConditionMode::Greater;
                    else if (mode == "less")
                        cond.mode = AnimatorConditionMode::Less;
                    else if (mode == "equals")
                        cond.mode = AnimatorConditionMode::Equals;
                    else if (mode == "notEqual")
                        cond.mode = AnimatorConditionMode::NotEqual;
                    else
                        throw ParseError(At(cw, "mode"), "if, ifNot, greater, less, equals or notEqual is expected");
                    bool isTest = cond.mode == AnimatorConditionMode::If || cond.mode == AnimatorConditionMode::IfNot;
                    // Bools and triggers take if and ifNot, ints take all four comparisons, and
                    // floats take only greater and less, since an exact match on a float is
                    // unreliable. "equals" therefore passes for an int and throws for a float.
                    bool fits = isTest ? !numeric
                                       : numeric && (type == AnimatorControllerParameterType::Int ||
                                                     (cond.mode != AnimatorConditionMode::Equals &&
                                                      cond.mode != AnimatorConditionMode::NotEqual));
                    if (!fits) throw ParseError(At(cw, "mode"), "\"" + mode + "\" does not fit the parameter's type");
                    // Read for every mode, so even an "if" condition fails when its threshold is
                    // present but not a number.
                    cond.threshold = Number(cj, cw, "threshold", 0.0f);
                    d.conditions.push_back(cond);
                }
            }
            if (!d.hasExitTime && d.conditions.empty())
                throw ParseError(tw, "a transition needs conditions or an exit time");
            (d.from < 0 ? any : others).push_back(std::move(d));
        }
        // `others` is copied in, as the iterators are not move iterators; both lists end with this
        // call.
        layer.transitions = std::move(any);
        layer.transitions.insert(layer.transitions.end(), others.begin(), others.end());
    }

    void Layers(const Json& root) {
        const Json& layers = Require(root, "", "layers");
        if (!layers.is_array() || layers.empty()) throw ParseError("/layers", "at least one layer is expected");
        c._layers.reserve(layers.size());
        for (size_t i = 0; i < layers.size(); ++i) {
            std::string where = At("/layers", i);
            const Json& l = layers[i];
            Object(l, where);
            // Added before its contents are read, because FindState and StateIndex search
            // c._layers. The reference is used only until the next layer is added.
            auto& layer = c._layers.emplace_back();
            // Unnamed layers become "Base Layer", "Layer 1", "Layer 2" by position. These count as
            // names in the duplicate check, so calling the first layer "Layer 1" clashes with an
            // unnamed second one.
            layer.name = String(l, where, "name", false, i == 0 ? "Base Layer" : "Layer " + std::to_string(i));
            for (size_t k = 0; k < i; ++k)
                if (c._layers[k].name == layer.name)
                    throw ParseError(At(where, "name"), "\"" + layer.name + "\" is used twice");
            // Out-of-range weights are clamped, not refused: 1.5 becomes 1 and -2 becomes 0.
            layer.defaultWeight = std::clamp(Number(l, where, "weight", 1.0f), 0.0f, 1.0f);
            const Json& states = Require(l, where, "states");
            // An empty array is accepted, so a layer can have no states at all.
            if (!states.is_array()) throw ParseError(At(where, "states"), "an array is expected");
            for (size_t k = 0; k < states.size(); ++k) {
                auto st = State(states[k], At(At(where, "states"), k), layer.name);
                // Tested before the state is added, or it would find itself. The search covers
                // this layer only, so different layers may each have a state called "Idle"; their
                // full paths still differ.
                if (c.FindState(static_cast<int>(i), st.shortNameHash) >= 0)
                    throw ParseError(At(At(At(where, "states"), k), "name"), "\"" + st.name + "\" is used twice");
                layer.states.push_back(std::move(st));
            }
            // Resolved once all states are in, so the default may be listed anywhere. Without the
            // key the field keeps its initial value.
            if (l.contains("defaultState")) layer.defaultState = StateIndex(layer, l, where, "defaultState");
            Transitions(layer, l, where);
        }
    }
};

// On failure returns null and puts the reason in `error`; on success `error` is left as it was, so
// test the pointer and not the text.
std::shared_ptr<AnimatorController> AnimatorController::FromJson(const nlohmann::json& json, std::string& error) {
    auto controller = std::make_shared<AnimatorController>();
    try {
        ControllerParser::Object(json, "");
        controller->_name = ControllerParser::String(json, "", "name", false, "Controller");
        ControllerParser p{*controller};
        p.Parameters(json);
        p.Layers(json);
    } catch (const ParseError& e) {
        error = e.what();
        return nullptr;
    } catch (const nlohmann::json::exception& e) {
        // Errors raised by the JSON library itself carry no location from the parser, so the
        // message points at the root.
        error = std::string("/: ") + e.what();
        return nullptr;
    }
    return controller;
}

}  // namespace engine
