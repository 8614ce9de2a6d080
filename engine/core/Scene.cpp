/*
 * Runs the life of game objects and components: who is enabled, started, updated and destroyed,
 * and which scene is active. An enabled component waits in _pendingStart until RunStarts calls
 * Start and registers it in the update lists, which RunList walks. The component keeps its index
 * in each list, so removal only nulls an entry and Compact closes the gaps later. Hooks may
 * destroy or disable objects, so Ref handles are held across them and state is checked again
 * afterwards. SceneManager owns the active and template scenes and holds a requested load until
 * ProcessPendingLoad.
 */
#include "engine/core/Scene.h"

#include "engine/services/BackgroundWriter.h"

#include <algorithm>
#include <exception>
#include <unordered_map>

#include "engine/core/Engine.h"
#include "engine/services/Guarded.h"
#include "engine/services/Log.h"
#include "engine/time/Time.h"

namespace engine {

Scene::Scene(std::string name, bool isTemplate) : _name(std::move(name)), _isTemplate(isTemplate) {}
// Clearing here runs the destroy hooks while the scene's lists still exist; letting _roots destroy
// itself would skip them.
Scene::~Scene() { Clear(); }

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    out.reserve(_roots.size());
    for (auto& r : _roots) out.push_back(r.get());
    return out;
}

void Scene::Visit(bool includeInactive, const std::function<bool(const GameObject&)>& visit) const {
    for (size_t i = 0; i < _roots.size(); ++i)
        if (!_roots[i]->VisitSubtree(includeInactive, visit)) return;
}

// Leading slashes are dropped, so "/A/B" and "A/B" find the same object. Roots sharing a name are
// tried in turn until one contains the rest of the path.
GameObject* Scene::FindByPath(std::string_view path) const {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (auto& r : _roots) {
        if (r->name() != first) continue;
        if (slash == std::string_view::npos) return r.get();
        if (Transform* t = r->transform()->Find(path.substr(slash + 1))) return t->gameObject();
    }
    return nullptr;
}

// A negative index, or one at or past the end, appends.
void Scene::AddRoot(std::unique_ptr<GameObject> go, int index) {
    go->_parent = nullptr;
    if (index < 0 || index >= static_cast<int>(_roots.size()))
        _roots.push_back(std::move(go));
    else
        _roots.insert(_roots.begin() + index, std::move(go));
}

// Ownership passes to the caller; the result is null when the object is not a root of this scene.
std::unique_ptr<GameObject> Scene::TakeRoot(GameObject* go) {
    auto it = std::find_if(_roots.begin(), _roots.end(), [&](auto& p) { return p.get() == go; });
    if (it == _roots.end()) return nullptr;
    auto mine = std::move(*it);
    _roots.erase(it);
    return mine;
}

int Scene::RootIndex(const GameObject* go) const {
    for (size_t i = 0; i < _roots.size(); ++i)
        if (_roots[i].get() == go) return static_cast<int>(i);
    return -1;
}

// Names a component for the log: "Type on Object".
static std::string Describe(const Component* c) {
    return std::string(c->TypeName()) + " on " + (c->gameObject() ? c->gameObject()->name() : "?");
}

// Compares addresses only and does not read through c, so it can be asked about a component that
// may already be destroyed.
bool Scene::HasComponent(const Component* c) const {
    bool found = false;
    Visit(true, [&](const GameObject& go) {
        for (auto& own : go.components())
            if (own.get() == c) found = true;
        return !found;
    });
    return found;
}

void Scene::CallHook(Component* c, void (Component::*hook)()) {
    // A failing hook may have destroyed its own object: only a component still in the scene is asked for
    // its names (the search costs only when something was thrown).
    CallGuarded([&] { return HasComponent(c) ? Describe(c) : std::string("a component destroyed by its own hook"); },
                [&] { (c->*hook)(); });
}

void Scene::OnComponentEnabled(Component* c) {
    if (c->_enabledCalled) return;
    // Set before the hook runs, so that enabling again from inside OnEnable returns at once
    // instead of calling it twice.
    c->_enabledCalled = true;
    Ref<Component> ref(c);
    CallHook(c, &Component::OnEnable);
    // OnEnable may have destroyed or disabled the component; it must then be neither queued nor
    // registered.
    if (!ref || !c->_enabledCalled) return;
    if (!c->_started) {
        // The flag stays set when a queued component is disabled, so switching it off and on
        // before RunStarts does not queue it twice.
        if (!c->_startQueued) {
            c->_startQueued = true;
            _pendingStart.push_back(ref);
        }
    } else {
        Register(c);
    }
}

// Nulls the entry instead of erasing it: a pass may be walking the list by index, and the other
// components' slots must stay right.
static void Unslot(std::vector<Component*>& list, int32_t& slot, bool& dirty) {
    if (slot < 0) return;
    list[static_cast<size_t>(slot)] = nullptr;
    slot = -1;
    dirty = true;
}

void Scene::OnComponentDisabled(Component* c) {
    if (!c->_enabledCalled) return;
    c->_enabledCalled = false;
    // The component leaves the lists before OnDisable runs, so even a failing hook cannot leave it
    // being updated.
    Unslot(_update, c->_updateSlot, _updateDirty);
    Unslot(_lateUpdate, c->_lateSlot, _lateDirty);
    Unslot(_fixedUpdate, c->_fixedSlot, _fixedDirty);
    CallHook(c, &Component::OnDisable);
}

// A slot of -1 means not listed, which makes a second call harmless. The slot is the list size
// before the push, so the first component gets 0.
void Scene::Register(Component* c) {
    if (!(c->_flags & Component::NO_UPDATE) && c->_updateSlot < 0) {
        c->_updateSlot = static_cast<int32_t>(_update.size());
        _update.push_back(c);
    }
    if (!(c->_flags & Component::NO_LATE_UPDATE) && c->_lateSlot < 0) {
        c->_lateSlot = static_cast<int32_t>(_lateUpdate.size());
        _lateUpdate.push_back(c);
    }
    if (!(c->_flags & Component::NO_FIXED_UPDATE) && c->_fixedSlot < 0) {
        c->_fixedSlot = static_cast<int32_t>(_fixedUpdate.size());
        _fixedUpdate.push_back(c);
    }
}

void Scene::RunStarts() {
    // Starting may enable further components; they start in this same pass.
    for (size_t i = 0; i < _pendingStart.size(); ++i) {
        Component* c = _pendingStart[i].get();
        if (!c) continue;
        // Cleared before the checks below, so a component skipped because it is disabled can be
        // queued again when it is next enabled.
        c->_startQueued = false;
        if (c->_started || !c->_enabledCalled) continue;
        // Marked before the hook, so Start runs once even if it throws or causes the component to
        // be enabled again.
        c->_started = true;
        Ref<Component> ref(c);
        CallHook(c, &Component::Start);
        if (ref && c->_enabledCalled) Register(c);
    }
    _pendingStart.clear();
}

void Scene::RunList(std::vector<Component*>& list, int32_t Component::*slot, uint8_t flag, void (Component::*hook)()) {
    // Entries appended during the pass run in the same pass; removed ones are null until compaction.
    bool& dirty = &list == &_update ? _updateDirty : &list == &_lateUpdate ? _lateDirty : _fixedDirty;
    // Walks by index and reads the size each turn, because a hook may append and make the vector
    // reallocate.
    for (size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i];
        if (!c) continue;
        CallHook(c, hook);
        // The base hook marks components that have nothing to do there.
        if (list[i] == c && (c->_flags & flag)) {
            list[i] = nullptr;
            c->*slot = -1;
            dirty = true;
        }
    }
    // Gaps are closed only after the walk; compacting earlier would shift entries under the index
    // and skip some.
    if (dirty) {
        Compact(list, slot);
        dirty = false;
    }
}

// Keeps the order and rewrites the slots: [A, null, C] becomes [A, C], and the slot of C goes from
// 2 to 1. Since out never passes i, no unread entry is overwritten.
void Scene::Compact(std::vector<Component*>& list, int32_t Component::*slot) {
    size_t out = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i]) continue;
        list[out] = list[i];
        list[out]->*slot = static_cast<int32_t>(out);
        ++out;
    }
    list.resize(out);
}

// The list, slot field, flag and hook given to RunList must belong to the same stage, because it
// clears and rewrites that slot for that list.
void Scene::RunFixedUpdate() {
    RunList(_fixedUpdate, &Component::_fixedSlot, Component::NO_FIXED_UPDATE, &Component::FixedUpdate);
}
void Scene::RunUpdate() { RunList(_update, &Component::_updateSlot, Component::NO_UPDATE, &Component::Update); }
void Scene::RunLateUpdate() {
    RunList(_lateUpdate, &Component::_lateSlot, Component::NO_LATE_UPDATE, &Component::LateUpdate);
}

// Requests are kept as handles, so an object that is gone before its turn reads as null and is
// skipped. A delayed request does not set _destroyRequested, so an immediate one can still
// overtake it.
void Scene::QueueDestroy(Object* obj, float delay) {
    if (delay > 0.0f) {
        _delayedDestroy.emplace(Time::timeAsDouble() + delay, RefBase(obj->handle()));
        return;
    }
    if (obj->_destroyRequested) return;
    obj->_destroyRequested = true;
    _destroyQueue.emplace_back(obj->handle());
}

void Scene::ProcessDestroyQueue() {
    double now = Time::timeAsDouble();
    // The map is sorted by due time, so the loop stops at the first later entry. A delay of 2
    // asked for at time 10 is due in the first pass at 12 or after.
    while (!_delayedDestroy.empty() && _delayedDestroy.begin()->first <= now) {
        RefBase ref = _delayedDestroy.begin()->second;
        _delayedDestroy.erase(_delayedDestroy.begin());
        if (Object* o = ref.object()) QueueDestroy(o, 0.0f);
    }
    // Destroy hooks may ask for more destruction; that is done in the same pass.
    for (size_t i = 0; i < _destroyQueue.size(); ++i) {
        // Copied, since a destroy hook may add to the queue and move its storage.
        RefBase ref = _destroyQueue[i];
        if (Object* o = ref.object()) DestroyNow(o);
    }
    _destroyQueue.clear();
}

void Scene::DestroyNow(Object* obj) {
    if (auto* go = dynamic_cast<GameObject*>(obj))
        DestroyObjectNow(go);
    else if (auto* c = dynamic_cast<Component*>(obj))
        DestroyComponentNow(c);
}

void Scene::DestroyComponentNow(Component* c) {
    GameObject* go = c->gameObject();
    if (!go) return;
    if (c == go->transform()) {
        Log::Error("Destroy: a transform cannot be removed from its object; destroy the object instead");
        return;
    }
    Ref<Component> ref(c);
    // Disabling comes before OnDestroy. Both hooks may destroy this very component, hence a check
    // of ref after each.
    if (c->_enabledCalled) OnComponentDisabled(c);
    if (!ref) return;
    if (c->_awoken && !_isTemplate) CallHook(c, &Component::OnDestroy);
    if (!ref) return;
    auto& v = go->_components;
    auto it = std::find_if(v.begin(), v.end(), [&](auto& p) { return p.get() == c; });
    if (it == v.end()) return;
    c->Invalidate();
    // Taken out of the vector first, so the destructor runs at the end of the function, when the
    // object no longer lists the component.
    std::unique_ptr<Component> dying = std::move(*it);
    v.erase(it);
}

// Collects a subtree, parents before children.
static void CollectSubtree(GameObject* go, std::vector<GameObject*>& out) {
    out.push_back(go);
    for (auto& child : go->children()) CollectSubtree(child.get(), out);
}

void Scene::DestroyObjectNow(GameObject* go) {
    if (!go || go->_scene != this) return;
    Ref<GameObject> ref(go);
    go->_destroyRequested = true;
    if (go->_activeInHierarchy) go->Deactivate();
    if (!ref) return;
    std::vector<GameObject*> subtree;
    CollectSubtree(go, subtree);
    // Handles are gathered before any OnDestroy runs, because those hooks may change the component
    // lists or destroy later targets.
    std::vector<Ref<Component>> awoken;
    for (GameObject* g : subtree) {
        // Marks the whole subtree, so an immediate destroy request for one of its objects from a
        // hook is ignored by QueueDestroy.
        g->_destroyRequested = true;
        for (auto& c : g->_components)
            if (c->_awoken) awoken.emplace_back(c.get());
    }
    if (!_isTemplate)
        for (auto& c : awoken)
            if (Component* comp = c.get()) CallHook(comp, &Component::OnDestroy);
    if (!ref) return;
    // Handles read null before the memory goes, so that destructors see a consistent world.
    subtree.clear();
    // Collected again because hooks may have added or destroyed children, which would leave the
    // first list's raw pointers stale.
    CollectSubtree(go, subtree);
    for (GameObject* g : subtree) {
        for (auto& c : g->_components) {
            // Returns at once for components already disabled; one still enabled is taken out of
            // the update lists before its memory goes.
            OnComponentDisabled(c.get());
            c->Invalidate();
        }
        g->Invalidate();
    }
    std::unique_ptr<GameObject> dying = go->DetachFromOwner();
}

// Reads the last root afresh each turn, since hooks may add or remove roots. The lists are emptied
// afterwards, dropping whatever those hooks queued.
void Scene::Clear() {
    while (!_roots.empty()) {
        GameObject* last = _roots.back().get();
        DestroyObjectNow(last);
        if (!_roots.empty() && _roots.back().get() == last) _roots.pop_back();  // never loop forever
    }
    _pendingStart.clear();
    _update.clear();
    _lateUpdate.clear();
    _fixedUpdate.clear();
    _destroyQueue.clear();
    _delayedDestroy.clear();
}

template <class F> static void Broadcast(Scene& scene, const char* hook, F&& f) {
    // Targets are collected before the first call, so hooks are free to change the hierarchy. One
    // destroyed meanwhile is skipped; one merely disabled meanwhile is still called.
    std::vector<Ref<Component>> targets;
    scene.Visit(false, [&](const GameObject& go) {
        for (auto& c : go.components())
            if (c->enabled()) targets.emplace_back(c.get());
        return true;
    });
    for (auto& t : targets)
        if (Component* c = t.get())
            CallGuarded(
                [&] {
                    return std::string(hook) + " of " + (t ? Describe(t.get()) : std::string("a destroyed component"));
                },
                [&] { f(c); });
}

void Scene::BroadcastApplicationPause(bool paused) {
    Broadcast(*this, "OnApplicationPause", [&](Component* c) { c->OnApplicationPause(paused); });
}
void Scene::BroadcastApplicationFocus(bool focused) {
    Broadcast(*this, "OnApplicationFocus", [&](Component* c) { c->OnApplicationFocus(focused); });
}
void Scene::BroadcastApplicationQuit() {
    Broadcast(*this, "OnApplicationQuit", [&](Component* c) { c->OnApplicationQuit(); });
}

// ---- SceneManager ----

namespace {
struct SceneState {
    std::unique_ptr<Scene> active;
    std::unique_ptr<Scene> templates;
    std::unordered_map<std::string, SceneManager::Builder> builders;
    std::string pending;
    bool hasPending = false;
    std::vector<std::function<void(Scene&)>> loaded;
};
SceneState& State() {
    // Built on first use, so registrations made during static initialisation work in whatever
    // order they run.
    static SceneState s;
    return s;
}

// Scenes, and what tests and the game registered to build them, go with a reset.
const int g_reset = Engine::AddReset(
    [] {
        SceneManager::Shutdown();
        SceneState& s = State();
        s.builders.clear();
        s.loaded.clear();
        s.pending.clear();
    },
    Engine::RESET_SCENES);
}  // namespace

Scene& SceneManager::GetActiveScene() {
    auto& s = State();
    if (!s.active) s.active = std::make_unique<Scene>("Untitled");
    return *s.active;
}

// Made on demand and left alone by scene loads, so the originals last until Shutdown.
Scene& SceneManager::TemplateScene() {
    auto& s = State();
    if (!s.templates) s.templates = std::make_unique<Scene>("Templates", true);
    return *s.templates;
}

// Registering a name again replaces its builder.
void SceneManager::RegisterScene(const std::string& name, Builder builder) {
    State().builders[name] = std::move(builder);
}
bool SceneManager::HasScene(const std::string& name) { return State().builders.count(name) != 0; }

// Only notes the name. Of several requests before the load the last wins, and an unknown name
// leaves an earlier request in place.
void SceneManager::LoadScene(const std::string& name) {
    if (!HasScene(name)) {
        Log::Error("LoadScene: no scene named \"" + name + "\"");
        return;
    }
    State().pending = name;
    State().hasPending = true;
}

bool SceneManager::LoadSceneImmediate(const std::string& name) {
    auto& s = State();
    auto it = s.builders.find(name);
    if (it == s.builders.end()) {
        Log::Error("LoadScene: no scene named \"" + name + "\"");
        return false;
    }
    // Cleared while still the active scene, so that hooks calling GetActiveScene get the scene
    // they belong to and not its successor.
    if (s.active) s.active->Clear();
    s.active = std::make_unique<Scene>(name);
    Time::Internal::ResetLevelTime();
    // Copied, because a builder that registers its own scene name again would replace the function
    // while it runs.
    Builder builder = it->second;
    CallGuarded([&] { return "building scene " + name; }, [&] { builder(*s.active); });
    // A callback may change the list while it runs: the callbacks of this load are taken first.
    auto callbacks = s.loaded;
    for (auto& cb : callbacks) CallGuarded([&] { return "sceneLoaded callback for " + name; }, [&] { cb(*s.active); });
    return true;
}

void SceneManager::ProcessPendingLoad() {
    auto& s = State();
    if (!s.hasPending) return;
    // Reset before loading, so a LoadScene made by the builder or a callback survives until the
    // next call.
    s.hasPending = false;
    LoadSceneImmediate(s.pending);
}

std::vector<std::function<void(Scene&)>>& SceneManager::sceneLoaded() { return State().loaded; }

void SceneManager::Shutdown() {
    auto& s = State();
    // Clear comes before reset because reset empties the pointer first: a hook asking for the
    // active scene would then create a new one.
    if (s.active) s.active->Clear();
    s.active.reset();
    if (s.templates) s.templates->Clear();
    s.templates.reset();
    s.hasPending = false;
    // What the scene's objects saved while they went is on disk once it has gone.
    BackgroundWriter::Flush();
}

}  // namespace engine
