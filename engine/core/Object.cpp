/*
 * Gives each object an id and a shared handle through which references learn of its destruction,
 * and passes destroy requests to the scene the object is in. During a copy, a CloneContext gathers
 * pairs of originals and copies along with the references made meanwhile, and RemapAll then
 * redirects those references.
 */
#include "engine/core/Object.h"

#include <atomic>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/services/Log.h"

namespace engine {

namespace {
std::atomic<int32_t> g_nextInstanceId{1};
}

thread_local CloneContext* CloneContext::_current = nullptr;

// Contexts nest per thread: the newest is current, and its destructor restores the one before, so
// they must end in reverse order.
CloneContext::CloneContext() : _previous(_current) { _current = this; }
CloneContext::~CloneContext() { _current = _previous; }

void CloneContext::Map(const Object* original, const Object* copy) {
    // Handles are mapped for RemapAll, object pointers for Lookup.
    _map[original->handle().get()] = copy->handle();
    _objects[original] = const_cast<Object*>(copy);
}

Object* CloneContext::Lookup(const Object* original) const {
    auto it = _objects.find(original);
    return it == _objects.end() ? nullptr : it->second;
}

void CloneContext::RemapAll() {
    for (RefBase* ref : _refs) {
        if (!ref->_h) continue;
        auto it = _map.find(ref->_h.get());
        // A handle whose target was not copied has no entry and keeps pointing at the original.
        if (it != _map.end()) ref->_h = it->second;
    }
    _refs.clear();
}

Object::Object() : Object(std::string{}) {}
Object::Object(std::string name)
    : _name(std::move(name)), _handle(std::make_shared<ObjectHandle>()), _instanceId(g_nextInstanceId++) {
    _handle->object = this;
}
// Only the name is taken over, so the destroy and keep flags start false in a copy.
Object::Object(const Object& other) : Object(other._name) {}
// References share ownership of the handle, so it outlives the object and they read null.
Object::~Object() { _handle->object = nullptr; }

static Scene* SceneOf(Object* obj) {
    if (auto* go = dynamic_cast<GameObject*>(obj)) return go->scene();
    if (auto* c = dynamic_cast<Component*>(obj)) return c->gameObject() ? c->gameObject()->scene() : nullptr;
    return nullptr;
}

void Object::Destroy(Object* obj, float delay) {
    if (!obj) return;
    Scene* scene = SceneOf(obj);
    if (!scene) {
        Log::Warning("Destroy: the object is not in a scene");
        return;
    }
    scene->QueueDestroy(obj, delay);
}

void Object::DestroyImmediate(Object* obj) {
    if (!obj) return;
    Scene* scene = SceneOf(obj);
    if (!scene) {
        Log::Warning("DestroyImmediate: the object is not in a scene");
        return;
    }
    scene->DestroyNow(obj);
}

namespace {
// Whether the object is kept from scripts, or is a game object that holds one (in itself or below).
bool HoldsKeptObject(const Object* obj) {
    if (obj->IsKeptFromScripts()) return true;
    const auto* go = dynamic_cast<const GameObject*>(obj);
    if (!go) return false;
    for (const auto& c : go->components())
        if (c->IsKeptFromScripts()) return true;
    // Inactive children are searched as well, since destroying the object would take them too.
    Transform* t = go->transform();
    for (int i = 0, n = t ? t->childCount() : 0; i < n; ++i)
        if (Transform* child = t->GetChild(i); child && child->gameObject() && HoldsKeptObject(child->gameObject()))
            return true;
    return false;
}
}  // namespace

void Object::DestroyFromScript(Object* obj, float delay) {
    if (!obj) return;
    if (HoldsKeptObject(obj)) {
        auto* component = dynamic_cast<Component*>(obj);
        GameObject* holder = component ? component->gameObject() : nullptr;
        Log::Warning("Destroy: \"" + (holder ? holder->name() : obj->name()) +
                     "\" is one of the game's own controllers (or holds one); scripts cannot destroy it");
        return;
    }
    Destroy(obj, delay);
}

}  // namespace engine
