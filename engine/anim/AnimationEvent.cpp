#include "engine/anim/AnimationEvent.h"

#include <algorithm>
#include <map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/reflect/Builder.h"
#include "engine/services/Guarded.h"

namespace engine {

namespace {
std::map<std::string, std::vector<AnimationEvents::Handler>, std::less<>>& Handlers() {
    static std::map<std::string, std::vector<AnimationEvents::Handler>, std::less<>> handlers;
    return handlers;
}
// Method names allowed per registered type name.
std::map<std::string, std::vector<std::string>, std::less<>>& Allowed() {
    static std::map<std::string, std::vector<std::string>, std::less<>> allowed;
    return allowed;
}

bool IsAllowed(const reflect::Type* type, std::string_view method) {
    for (const reflect::Type* t = type; t; t = t->base()) {
        for (const std::string* name : {&t->name(), &t->fullName()}) {
            auto it = Allowed().find(*name);
            if (it != Allowed().end() && std::find(it->second.begin(), it->second.end(), method) != it->second.end())
                return true;
        }
    }
    return false;
}

// Calls the allowed method through the registry; false when the component's type does not allow it
// or has no overload that takes what an event gives.
bool CallThroughRegistry(Component& c, const AnimationEvent& e) {
    if (Allowed().empty()) return false;
    reflect::Value target = reflect::Value::From(&c);
    const reflect::Type* type = target.type();
    if (!type || !IsAllowed(type, e.functionName)) return false;
    for (const reflect::Method* m : type->GetMethods(e.functionName)) {
        std::vector<reflect::Value> args;
        if (m->parameters.size() == 1) {
            const reflect::Type* p = m->parameters[0].type;
            if (!p) continue;
            if (p->kind() == reflect::Kind::String)
                args.emplace_back(e.stringParameter);
            else if (p->kind() == reflect::Kind::Float || p->kind() == reflect::Kind::Double)
                args.emplace_back(e.floatParameter);
            else if (p->IsInteger())
                args.emplace_back(e.intParameter);
            else
                continue;
        } else if (!m->parameters.empty()) {
            continue;
        }
        CallGuarded([&] { return "Animation event " + e.functionName; }, [&] { m->Invoke(target, args); });
        return true;
    }
    return false;
}

}  // namespace

void AnimationEvents::AllowRegistryMethod(std::string typeName, std::string method) {
    auto& list = Allowed()[std::move(typeName)];
    if (std::find(list.begin(), list.end(), method) == list.end()) list.push_back(std::move(method));
}

bool AnimationEvents::Add(std::string name, Handler handler) {
    if (name.empty() || !handler) return false;
    Handlers()[std::move(name)].push_back(std::move(handler));
    return true;
}

bool AnimationEvents::IsRegistered(std::string_view name) {
    if (Handlers().find(name) != Handlers().end()) return true;
    for (auto& [type, methods] : Allowed())
        if (std::find(methods.begin(), methods.end(), name) != methods.end()) return true;
    return false;
}

int AnimationEvents::Dispatch(GameObject& target, const AnimationEvent& event) {
    auto it = Handlers().find(event.functionName);
    const std::vector<Handler>* handlers = it == Handlers().end() ? nullptr : &it->second;
    // A receiver may add or remove components; take the list first and check each is still there.
    std::vector<Ref<Component>> components;
    for (auto& c : target.components()) components.emplace_back(c.get());
    int called = 0;
    for (auto& ref : components) {
        Component* c = ref.get();
        if (!c || !c->enabled()) continue;
        bool done = false;
        if (handlers)
            for (auto& handler : *handlers) {
                // A receiver that throws was still the receiver: the call counts.
                bool matched = true;
                CallGuarded([&] { return "Animation event " + event.functionName; },
                            [&] { matched = handler(*c, event); });
                if (matched) {
                    done = true;
                    break;  // one call per component, even when a base and a derived type both registered
                }
            }
        if (!done && ref.get()) done = CallThroughRegistry(*c, event);
        if (done) ++called;
    }
    return called;
}

}  // namespace engine
