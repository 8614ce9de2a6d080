// A scene: its root objects and the bookkeeping of the frame loop (who starts, updates, is destroyed).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"

namespace engine {

class Scene {
public:
    // A template scene holds prefabs and other originals: its objects never receive lifecycle hooks.
    explicit Scene(std::string name, bool isTemplate = false);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return _name; }
    bool isTemplate() const { return _isTemplate; }
    const std::vector<std::unique_ptr<GameObject>>& rootObjects() const { return _roots; }
    std::vector<GameObject*> GetRootGameObjects() const;

    // Visits every object depth-first in hierarchy order; the visitor returns false to stop.
    void Visit(bool includeInactive, const std::function<bool(const GameObject&)>& visit) const;
    GameObject* FindByPath(std::string_view path) const;

    // Destroys every object now, running their hooks.
    void Clear();

    // Frame loop stages (the engine's frame driver calls these in order).
    void RunStarts();
    void RunFixedUpdate();
    void RunUpdate();
    void RunLateUpdate();
    void ProcessDestroyQueue();
    void BroadcastApplicationPause(bool paused);
    void BroadcastApplicationFocus(bool focused);
    void BroadcastApplicationQuit();

    size_t updateCount() const { return _update.size(); }

private:
    friend class GameObject;
    friend class Component;
    friend class Object;
    friend class Transform;

    void AddRoot(std::unique_ptr<GameObject> go, int index = -1);
    std::unique_ptr<GameObject> TakeRoot(GameObject* go);
    int RootIndex(const GameObject* go) const;

    // Calls a hook; an exception thrown by game code is logged and does not cross the frame.
    void CallHook(Component* c, void (Component::*hook)());
    bool HasComponent(const Component* c) const;
    void OnComponentEnabled(Component* c);
    void OnComponentDisabled(Component* c);
    void Register(Component* c);
    void RunList(std::vector<Component*>& list, int32_t Component::*slot, uint8_t flag, void (Component::*hook)());
    void Compact(std::vector<Component*>& list, int32_t Component::*slot);
    void QueueDestroy(Object* obj, float delay);
    void DestroyNow(Object* obj);
    void DestroyObjectNow(GameObject* go);
    void DestroyComponentNow(Component* c);

    std::string _name;
    bool _isTemplate;
    std::vector<std::unique_ptr<GameObject>> _roots;
    std::vector<Ref<Component>> _pendingStart;
    std::vector<Component*> _update, _lateUpdate, _fixedUpdate;
    bool _updateDirty = false, _lateDirty = false, _fixedDirty = false;
    std::vector<RefBase> _destroyQueue;
    std::multimap<double, RefBase> _delayedDestroy;  // by scaled time
};

// The active scene, scene loading by name, and the template scene that holds prefabs.
class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;

    static Scene& GetActiveScene();
    static Scene& TemplateScene();
    // A scene is built by its builder (code, or a loader of a scene file).
    static void RegisterScene(const std::string& name, Builder builder);
    static bool HasScene(const std::string& name);
    // Destroys the active scene's objects and builds the named scene at the end of this frame.
    static void LoadScene(const std::string& name);
    // The same, at once (tests and start-up).
    static bool LoadSceneImmediate(const std::string& name);
    static void ProcessPendingLoad();
    // Called after a scene is built, with its name.
    static std::vector<std::function<void(Scene&)>>& sceneLoaded();
    // Drops every scene (end of the program or of a test).
    static void Shutdown();
};

template <class T> T* GameObject::FindObjectOfType(bool includeInactive) {
    T* found = nullptr;
    SceneManager::GetActiveScene().Visit(includeInactive, [&](const GameObject& go) {
        found = go.GetComponent<T>();
        return found == nullptr;
    });
    return found;
}
template <class T> std::vector<T*> GameObject::FindObjectsOfType(bool includeInactive) {
    std::vector<T*> out;
    SceneManager::GetActiveScene().Visit(includeInactive, [&](const GameObject& go) {
        for (auto& c : go._components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return true;
    });
    return out;
}

}  // namespace engine
