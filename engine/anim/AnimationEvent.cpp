#include "engine/anim/AnimationEvent.h"

#include <map>
#include <vector>

#include "engine/core/GameObject.h"

namespace engine {

namespace {
std::map<std::string, std::vector<AnimationEvents::Handler>, std::less<>>& Handlers() {
    static std::map<std::string, std::vector<AnimationEvents::Handler>, std::less<>> handlers;
    return handlers;
}
}  // namespace

bool AnimationEvents::Add(std::string name, Handler handler) {
    if (name.empty() || !handler) return false;
    Handlers()[std::move(name)].push_back(std::move(handler));
    return true;
}

bool AnimationEvents::IsRegistered(std::string_view name) { return Handlers().find(name) != Handlers().end(); }

int AnimationEvents::Dispatch(GameObject& target, const AnimationEvent& event) {
    auto it = Handlers().find(event.functionName);
    if (it == Handlers().end()) return 0;
    // A receiver may add or remove components; take the list first and check each is still there.
    std::vector<Ref<Component>> components;
    for (auto& c : target.components()) components.emplace_back(c.get());
    int called = 0;
    for (auto& ref : components) {
        Component* c = ref.get();
        if (!c || !c->enabled()) continue;
        for (auto& handler : it->second)
            if (handler(*c, event)) {
                ++called;
                break;  // one call per component, even when a base and a derived type both registered
            }
    }
    return called;
}

}  // namespace engine
