// Script events, hooks, and the interpreter's own types as scripts see them: ScriptEvent, ScriptHook,
// Console and Math.
#include "script/runtime/ScriptEvent.h"

#include "script/runtime/Decimal.h"
#include "script/runtime/HostMembers.h"
#include "script/runtime/ScriptContext.h"
#include "script/runtime/ScriptError.h"
#include "script/runtime/TypeConversions.h"

#include "engine/reflect/Builder.h"
#include "engine/services/Log.h"

#include <cmath>
#include <functional>
#include <iostream>
#include <map>

namespace script {

// ---- ScriptEvent --------------------------------------------------------------------------------------

namespace {
// Keeps lists of script functions and fires them, attaches such lists to scene objects as
// components, and registers these types with reflection next to console output and arithmetic. A
// script reaches the code through the registered lambdas, which turn a reflected callable into a
// script value; the static hook functions then find or add the component for an event name and
// hand the value to its event. In the other direction an engine callback enters CallEvent, which
// passes the scene object to the event, and the event runs its callbacks in the global context.
// Values that are not functions are refused with a script error before they are stored. The
// registrations are namespace-scope constants, so they take effect while the program initialises
// its statics.
Ptr<HeapObj> CallbackOf(const Value& v) {
    if (v.tag() != Value::Tag::Function)
        throw ScriptError("Cannot convert " + TypeName(TypeConversions::GetType(v)) + " to " +
                          TypeName(ICallableType()));
    return Ptr<HeapObj>(v.Heap());
}
}  // namespace

void ScriptEvent::SetCallback(const Value& callback) {
    // Checked before the list is touched: a value that is not a function throws here and the old
    // callbacks stay in place.
    auto cb = CallbackOf(callback);
    // On an optional that already holds a list, emplace destroys it and starts an empty one, so
    // Count is 1 after the push.
    _callbacks.emplace();
    _callbacks->push_back(cb);
}

// Duplicates are kept: a function added twice counts twice and runs twice per Call.
void ScriptEvent::AddCallback(const Value& callback) {
    auto cb = CallbackOf(callback);
    if (!_callbacks) _callbacks.emplace();
    _callbacks->push_back(cb);
}

// Matches by identity of the heap object, not by content, and takes out the first match only:
// removing f from [f, g, f] leaves [g, f]. Unlike adding, a value that is not a function is
// ignored without an error.
void ScriptEvent::RemoveCallback(const Value& callback) {
    if (!_callbacks || callback.tag() != Value::Tag::Function) return;
    for (auto it = _callbacks->begin(); it != _callbacks->end(); ++it)
        if (it->get() == callback.Heap()) {
            // The erase invalidates the iterator, so the loop must end here.
            _callbacks->erase(it);
            return;
        }
}

void ScriptEvent::Call(std::span<const Value> parametters) {
    if (!_callbacks) return;
    // A callback may set, add or remove callbacks on this same event, which would invalidate
    // iterators into the live list. After this copy the loop reads no member of the event.
    std::vector<Ptr<HeapObj>> snapshot = *_callbacks;
    for (auto& cb : snapshot) {
        try {
            // One scope per callback: when the game fires the event, each callback starts its own
            // step count, so a long first one uses up nothing of the second one's budget. Being
            // inside the try block, the scope has ended before a handler logs.
            RunScope run;
            cb->AsCallable()->Call(ScriptContext::GlobalContext(), parametters);
        } catch (const ScriptError& e) {
            // ScriptError is caught ahead of its base class because what() holds only the outer
            // message, while FullMessage adds those of the inner errors.
            engine::Log::Exception(std::runtime_error(e.FullMessage()), "ScriptEvent");
        } catch (const std::exception& e) {
            engine::Log::Exception(e, "ScriptEvent");
        }
    }
}

// ---- ScriptHook ---------------------------------------------------------------------------------------

namespace {

// The name must equal what TypeName() reports for the component that the factory makes. If they
// differed, GetHook would not recognise an existing hook and would add another one on each call.
struct HookType {
    std::function<std::unique_ptr<ScriptHook>()> make;
    const char* className;
};

// Built on the first call, so it does not depend on the order in which statics are initialised.
// Keys are case-sensitive: "update" is not found.
const std::map<std::string, HookType>& HookTypes() {
    static const std::map<std::string, HookType> types = {
        {"Update", {[] { return std::make_unique<ScriptHookUpdate>(); }, "ScriptHookUpdate"}},
        {"FixedUpdate", {[] { return std::make_unique<ScriptHookFixedUpdate>(); }, "ScriptHookFixedUpdate"}},
        {"OnEnable", {[] { return std::make_unique<ScriptHookOnEnable>(); }, "ScriptHookOnEnable"}},
        {"OnDisable", {[] { return std::make_unique<ScriptHookOnDisable>(); }, "ScriptHookOnDisable"}},
        {"OnDestroy", {[] { return std::make_unique<ScriptHookOnDestroy>(); }, "ScriptHookOnDestroy"}}};
    return types;
}

}  // namespace

// The event name is checked before the target, so a wrong name is reported even when the target is
// null. A component is added only if none of that kind is present, so repeated calls for one name
// share a hook. The result is null only when `create` is false.
ScriptHook* ScriptHook::GetHook(engine::GameObject* target, const std::string& eventName, bool create) {
    auto it = HookTypes().find(eventName);
    if (it == HookTypes().end()) throw ScriptError("Invalid Hook eventName " + eventName);
    if (!target) ThrowNull("hook target");
    // The downcast rests on the name comparison alone, so each name in the table must belong to a
    // class derived from ScriptHook.
    for (auto& c : target->components())
        if (std::string_view(c->TypeName()) == it->second.className) return static_cast<ScriptHook*>(c.get());
    if (!create) return nullptr;
    return static_cast<ScriptHook*>(target->AddComponent(it->second.make()));
}

// Replaces the callbacks of this event name only; other names on the same object have components,
// and so lists, of their own.
void ScriptHook::SetHook(engine::GameObject* target, const std::string& eventName, const Value& callback) {
    GetHook(target, eventName, true)->_event.SetCallback(callback);
}

void ScriptHook::AddHook(engine::GameObject* target, const std::string& eventName, const Value& callback) {
    GetHook(target, eventName, true)->_event.AddCallback(callback);
}

// Looks up without creating, so removing from an object that has no such hook adds nothing to it.
// The component stays after its last callback is gone; ClearHook takes it off.
void ScriptHook::RemoveHook(engine::GameObject* target, const std::string& eventName, const Value& callback) {
    if (ScriptHook* h = GetHook(target, eventName, false)) h->_event.RemoveCallback(callback);
}

void ScriptHook::ClearHook(engine::GameObject* target, const std::string& eventName) {
    if (ScriptHook* h = GetHook(target, eventName, false)) engine::Object::DestroyImmediate(h);
}

void ScriptHook::ClearHooks(engine::GameObject* target, bool recursive) {
    if (!target) ThrowNull("hook target");
    // Hooks are gathered first and destroyed afterwards, because destroying a component while
    // walking the component list would change the list under the loop.
    std::vector<engine::Ref<engine::Component>> hooks;
    auto collect = [&](const engine::GameObject& go) {
        // The cast accepts every kind of hook, whatever its event name, and passes over other
        // components.
        for (auto& c : go.components())
            if (dynamic_cast<ScriptHook*>(c.get())) hooks.emplace_back(c.get());
        return true;
    };
    if (recursive)
        target->VisitSubtree(false, collect);
    else
        collect(*target);
    // Each reference is tested when its turn comes, so one that has become empty in the meantime
    // is skipped.
    for (auto& h : hooks)
        if (h) engine::Object::DestroyImmediate(h.get());
}

// Event::Call already logs what its callbacks throw. This handler takes standard exceptions raised
// outside that loop, such as while the argument is built, and keeps them from reaching the engine
// callback.
void ScriptHook::CallEvent() {
    try {
        Value self = Value::FromReflect(reflect::Value::From(gameObject()));
        _event.Call(std::span<const Value>(&self, 1));
    } catch (const std::exception& e) {
        engine::Log::Exception(e, "ScriptHook");
    }
}

// ---- Console ------------------------------------------------------------------------------------------

namespace {
// Null selects standard output. The stream is not owned: whoever sets it must keep it alive until
// another one, or null, is set.
std::ostream* consoleOutput = nullptr;
}

std::ostream& ScriptConsole::Output() { return consoleOutput ? *consoleOutput : std::cout; }
void ScriptConsole::SetOutput(std::ostream* out) { consoleOutput = out; }

// ---- Registration -------------------------------------------------------------------------------------

namespace {

using reflect::Class;
using RV = reflect::Value;

// Empty types that give reflection something to register under, since Console and Math have static
// members only.
struct ConsoleTag {};
struct MathTag {};
// Registered below by address, so these must be objects that last as long as the registration.
const double MATH_PI = 3.14159265358979323846;
const double MATH_E = 2.7182818284590452354;

std::string TextOf(const RV& v) { return TypeConversions::ToText(Value::FromReflect(v)); }
Value Fn(const std::shared_ptr<reflect::Callable>& cb) { return Value::FromReflect(RV(cb)); }

const auto SCRIPT_EVENT =
    Class<ScriptEvent>("QuorScript.ScriptEvent")
        .Scriptable()
        .Constructor<>()
        .Method("SetCallback",
                [](ScriptEvent& e, const std::shared_ptr<reflect::Callable>& cb) { e.SetCallback(Fn(cb)); })
        .Method("AddCallback",
                [](ScriptEvent& e, const std::shared_ptr<reflect::Callable>& cb) { e.AddCallback(Fn(cb)); })
        .Method("RemoveCallback",
                [](ScriptEvent& e, const std::shared_ptr<reflect::Callable>& cb) { e.RemoveCallback(Fn(cb)); })
        .Method("Call", [](ScriptEvent& e) { e.Call({}); })
        .Method("Call",
                [](ScriptEvent& e, const RV& a) {
                    Value v = Value::FromReflect(a);
                    // An array of objects holds the arguments; any other value is the one argument.
                    const Type* t = v.GetType();
                    // Several arguments travel as one array: Call([1, 2]) passes two arguments and
                    // Call(5) passes one. IsHeap is tested before Box is used on the value.
                    if (t && t->kind() == reflect::Kind::Array && v.IsHeap()) {
                        std::vector<Value> args;
                        if (auto* l = v.Box().TryGet<std::shared_ptr<reflect::ValueList>>())
                            for (auto& item : (*l)->Items()) args.push_back(Value::FromReflect(item));
                        e.Call(args);
                    } else {
                        // The span points at the local value, which is enough because Call returns
                        // only after the callbacks have run.
                        e.Call(std::span<const Value>(&v, 1));
                    }
                })
        .Property("Count", [](const ScriptEvent& e) { return static_cast<int32_t>(e.Count()); });

// No constructor is registered here; a script gets a hook on an object by naming the object and
// the event in SetHook or AddHook.
const auto SCRIPT_HOOK =
    Class<ScriptHook>("QuorScript.ScriptHook")
        .Base<engine::Component>()
        .Scriptable()
        .StaticMethod("SetHook",
                      [](engine::GameObject* t, const std::string& n, const std::shared_ptr<reflect::Callable>& cb) {
                          ScriptHook::SetHook(t, n, Fn(cb));
                      })
        .StaticMethod("AddHook",
                      [](engine::GameObject* t, const std::string& n, const std::shared_ptr<reflect::Callable>& cb) {
                          ScriptHook::AddHook(t, n, Fn(cb));
                      })
        .StaticMethod("RemoveHook",
                      [](engine::GameObject* t, const std::string& n, const std::shared_ptr<reflect::Callable>& cb) {
                          ScriptHook::RemoveHook(t, n, Fn(cb));
                      })
        .StaticMethod("ClearHook", [](engine::GameObject* t, const std::string& n) { ScriptHook::ClearHook(t, n); })
        .StaticMethod("ClearHooks",
                      [](engine::GameObject* t, bool recursive) { ScriptHook::ClearHooks(t, recursive); });

// The stream is looked up on each write, so SetOutput affects the next one. Lines end in a plain
// newline, without a forced flush.
const auto CONSOLE = Class<ConsoleTag>("QuorScript.Console")
                         .Scriptable()
                         .StaticMethod("WriteLine", [] { ScriptConsole::Output() << '\n'; })
                         .StaticMethod("WriteLine", [](const RV& v) { ScriptConsole::Output() << TextOf(v) << '\n'; })
                         .StaticMethod("Write", [](const RV& v) { ScriptConsole::Output() << TextOf(v); });
// Must stay below CONSOLE: constants in one source file initialise from top to bottom, and this
// adds to the type registered there. The comma expression exists to run the call during
// initialisation.
const bool CONSOLE_FORMATS = (HostMembers::AddConsoleFormats(const_cast<Type&>(*reflect::TypeOf<ConsoleTag>())), true);

// Overloads per number type let a result keep its type, so Abs of an integer is an integer. Max
// and Min on floating-point values return the other operand when one is NaN, and Sign of NaN is 0.
// Clamp tests the lower bound first, so Clamp(5, 8, 3) gives 8.
const auto MATH =
    Class<MathTag>("QuorScript.Math")
        .Scriptable()
        .Field("PI", &MATH_PI)
        .Field("E", &MATH_E)
        .StaticMethod(
            "Abs",
            [](int64_t v) {
                // The minimum has no positive counterpart in 64 bits and negating it would
                // overflow, so it raises a script error.
                return v == INT64_MIN
                           ? throw ScriptError("Negating the minimum value of a twos complement number is invalid.")
                       : v < 0 ? -v
                               : v;
            })
        .StaticMethod("Abs", [](double v) { return std::fabs(v); })
        .StaticMethod("Abs", [](float v) { return std::fabs(v); })
        .StaticMethod("Abs",
                      [](Decimal v) {
                          // The sign is a separate flag, so clearing it cannot overflow; the
                          // parameter is a copy, so the caller's value is unchanged.
                          v.negative = false;
                          return v;
                      })
        .StaticMethod("Max", [](int64_t a, int64_t b) { return a > b ? a : b; })
        .StaticMethod("Max", [](double a, double b) { return std::fmax(a, b); })
        .StaticMethod("Max", [](float a, float b) { return std::fmax(a, b); })
        .StaticMethod("Max", [](Decimal a, Decimal b) { return DecimalMath::Compare(a, b) >= 0 ? a : b; })
        .StaticMethod("Min", [](int64_t a, int64_t b) { return a < b ? a : b; })
        .StaticMethod("Min", [](double a, double b) { return std::fmin(a, b); })
        .StaticMethod("Min", [](float a, float b) { return std::fmin(a, b); })
        .StaticMethod("Min", [](Decimal a, Decimal b) { return DecimalMath::Compare(a, b) <= 0 ? a : b; })
        .StaticMethod("Pow", [](double a, double b) { return std::pow(a, b); })
        .StaticMethod("Sqrt", [](double a) { return std::sqrt(a); })
        .StaticMethod("Floor", [](double a) { return std::floor(a); })
        .StaticMethod("Ceiling", [](double a) { return std::ceil(a); })
        .StaticMethod("Round", [](double a) { return std::nearbyint(a); })
        .StaticMethod("Round",
                      [](double a, int32_t digits) {
                          // Shifts the wanted digits in front of the point, rounds and shifts
                          // back. Under the default rounding mode ties go to the even neighbour,
                          // as in the Decimal overloads: Round(1.25, 1) scales to 12.5, rounds to
                          // 12 and gives 1.2.
                          double p = std::pow(10.0, digits);
                          return std::nearbyint(a * p) / p;
                      })
        .StaticMethod("Truncate", [](double a) { return std::trunc(a); })
        .StaticMethod("Round", [](Decimal a) { return DecimalMath::Round(a, 0, DecimalRounding::HalfToEven); })
        .StaticMethod(
            "Round",
            [](Decimal a, int32_t digits) { return DecimalMath::Round(a, digits, DecimalRounding::HalfToEven); })
        .StaticMethod("Floor", [](Decimal a) { return DecimalMath::Round(a, 0, DecimalRounding::Floor); })
        .StaticMethod("Ceiling", [](Decimal a) { return DecimalMath::Round(a, 0, DecimalRounding::Ceiling); })
        .StaticMethod("Truncate", [](Decimal a) { return DecimalMath::Round(a, 0, DecimalRounding::Truncate); })
        .StaticMethod("Sign", [](double a) { return static_cast<int32_t>(a > 0   ? 1
                                                                         : a < 0 ? -1
                                                                                 : 0); })
        .StaticMethod("Sin", [](double a) { return std::sin(a); })
        .StaticMethod("Cos", [](double a) { return std::cos(a); })
        .StaticMethod("Tan", [](double a) { return std::tan(a); })
        .StaticMethod("Atan2", [](double y, double x) { return std::atan2(y, x); })
        .StaticMethod("Exp", [](double a) { return std::exp(a); })
        .StaticMethod("Log", [](double a) { return std::log(a); })
        .StaticMethod("Log10", [](double a) { return std::log10(a); })
        .StaticMethod("Clamp", [](double v, double lo, double hi) { return v < lo   ? lo
                                                                           : v > hi ? hi
                                                                                    : v; });

}  // namespace

}  // namespace script
