#pragma once
// Script events and hooks. A ScriptEvent is a list of callbacks (script functions or lambdas) that game code
// or a script fires with Call; every callback runs in the global script context, and one that fails is
// logged while the others still run. A ScriptHook is a component that fires its event from one engine
// callback of its scene object ("Update", "FixedUpdate", "OnEnable", "OnDisable", "OnDestroy") with the
// object as the only argument.

#include "script/runtime/Value.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace script {

class ScriptEvent {
public:
    ScriptEvent() = default;

    void SetCallback(const Value& callback);
    void AddCallback(const Value& callback);
    void RemoveCallback(const Value& callback);
    // Calls every callback in list order. The list is taken as it stands when the call begins: callbacks
    // added or removed by a callback change later calls, not this one.
    void Call(std::span<const Value> parametters);
    size_t Count() const { return _callbacks ? _callbacks->size() : 0; }

private:
    std::optional<std::vector<Ptr<HeapObj>>> _callbacks;
};

class ScriptHook : public engine::Component {
public:
    ScriptEvent _event;

    static void SetHook(engine::GameObject* target, const std::string& eventName, const Value& callback);
    static void AddHook(engine::GameObject* target, const std::string& eventName, const Value& callback);
    static void RemoveHook(engine::GameObject* target, const std::string& eventName, const Value& callback);
    static void ClearHook(engine::GameObject* target, const std::string& eventName);
    static void ClearHooks(engine::GameObject* target, bool recursive);

protected:
    void CallEvent();

private:
    static ScriptHook* GetHook(engine::GameObject* target, const std::string& eventName, bool create);
};

class ScriptHookUpdate final : public ScriptHook {
public:
    ENGINE_COMPONENT_NOCOPY(ScriptHookUpdate)
    void Update() override { CallEvent(); }
};
class ScriptHookFixedUpdate final : public ScriptHook {
public:
    ENGINE_COMPONENT_NOCOPY(ScriptHookFixedUpdate)
    void FixedUpdate() override { CallEvent(); }
};
class ScriptHookOnEnable final : public ScriptHook {
public:
    ENGINE_COMPONENT_NOCOPY(ScriptHookOnEnable)
    void OnEnable() override { CallEvent(); }
};
class ScriptHookOnDisable final : public ScriptHook {
public:
    ENGINE_COMPONENT_NOCOPY(ScriptHookOnDisable)
    void OnDisable() override { CallEvent(); }
};
class ScriptHookOnDestroy final : public ScriptHook {
public:
    ENGINE_COMPONENT_NOCOPY(ScriptHookOnDestroy)
    void OnDestroy() override { CallEvent(); }
};

// Where Console writes (standard output unless changed).
struct ScriptConsole {
    static std::ostream& Output();
    static void SetOutput(std::ostream* out);
};

}  // namespace script
