// A scene object: a name, a tag, a layer, an active flag, a transform, components and child objects.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

class Scene;

class GameObject final : public Object {
public:
    // Creates an active object under `parent`, or as a root of `scene` (the active scene by default).
    static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr, Scene* scene = nullptr);
    ~GameObject() override;

    Transform* transform() const { return _transform; }
    Scene* scene() const { return _scene; }
    GameObject* parentObject() const { return _parent; }

    bool activeSelf() const { return _activeSelf; }
    bool activeInHierarchy() const { return _activeInHierarchy; }
    void SetActive(bool value);

    const std::string& tag() const { return _tag; }
    void SetTag(std::string tag) { _tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return _tag == tag; }
    int layer() const { return _layer; }
    void SetLayer(int layer);
    void SetLayerRecursively(int layer);

    template <class T, class... Args> T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    // Adds an already built component (the prefab loader builds them by type name).
    Component* AddComponent(std::unique_ptr<Component> component) {
        Component* raw = component.get();
        Attach(std::move(component));
        return raw;
    }
    // Replaces the transform by a derived one (the UI's rectangle transform), keeping the hierarchy.
    Transform* ReplaceTransform(std::unique_ptr<Transform> transform);

    template <class T> T* GetComponent() const {
        for (auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T> bool TryGetComponent(T*& out) const { return (out = GetComponent<T>()) != nullptr; }
    template <class T> std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // Self first, then descendants depth-first in sibling order.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        VisitSubtree(includeInactive, [&](const GameObject& go) {
            found = go.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        VisitSubtree(includeInactive, [&](const GameObject& go) {
            for (auto& c : go._components)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
            return true;
        });
        return out;
    }
    // Self first, then the ancestors.
    template <class T> T* GetComponentInParent(bool includeInactive = false) const {
        for (const GameObject* go = this; go; go = go->_parent)
            if (includeInactive || go->_activeInHierarchy)
                if (auto* t = go->GetComponent<T>()) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponentsInParent(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const GameObject* go = this; go; go = go->_parent)
            if (includeInactive || go->_activeInHierarchy)
                for (auto& c : go->_components)
                    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    Component* GetComponentByTypeName(std::string_view typeName) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return _components; }

    // Children in sibling order.
    const std::vector<std::unique_ptr<GameObject>>& children() const { return _children; }
    // Visits self and descendants depth-first, parent before children, in sibling order; the visitor
    // returns false to stop. Inactive objects (and their subtrees) are skipped unless asked for.
    bool VisitSubtree(bool includeInactive, const std::function<bool(const GameObject&)>& visit) const;
    std::string path() const;

    // Scene-wide lookups, in hierarchy order.
    // A name finds the first active object with that name; a path "A/B/C" starts at a root object.
    static GameObject* Find(std::string_view nameOrPath);
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);
    template <class T> static T* FindObjectOfType(bool includeInactive = false);
    template <class T> static std::vector<T*> FindObjectsOfType(bool includeInactive = false);
    static Component* FindObjectOfTypeName(std::string_view typeName, bool includeInactive = false);

    // Copies `original` with its subtree and components; handles inside the copy are pointed at the copy.
    // The copy is named like the original plus "(Clone)".
    static GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr,
                                   bool worldPositionStays = false);
    static GameObject* Instantiate(const GameObject* original, const Vector3& position, const Quaternion& rotation,
                                   Transform* parent = nullptr);
    template <class T> static T* Instantiate(const T* original, Transform* parent = nullptr) {
        static_assert(std::is_base_of_v<Component, T>);
        CloneResult r = CloneTree(original->gameObject(), parent, false, nullptr, nullptr, original);
        return static_cast<T*>(r.component);
    }
    // Moves a root of the template scene, with its subtree, under `parent` (or to the root of the active
    // scene) and activates it as Instantiate activates a copy: for an original used once, so that it is
    // not copied and then destroyed. The caller owns what it took (nothing else may still use it as a
    // template); null, with an error, for an object that is not a template root.
    static GameObject* TakeFromTemplate(GameObject* templateRoot, Transform* parent = nullptr);

private:
    friend class Scene;
    friend class Component;
    friend class Transform;
    friend class Object;

    GameObject(std::string name, Scene* scene);

    struct CloneResult {
        GameObject* root = nullptr;
        Component* component = nullptr;
    };
    static CloneResult CloneTree(const GameObject* original, Transform* parent, bool worldPositionStays,
                                 const Vector3* position, const Quaternion* rotation, const Component* wanted);
    std::unique_ptr<GameObject> CopyShell(Scene* scene) const;

    void Attach(std::unique_ptr<Component> c);
    void SetParentObject(GameObject* newParent, bool worldPositionStays);
    std::unique_ptr<GameObject> DetachFromOwner();
    void UpdateActiveInHierarchy(bool parentActive);
    void Activate();    // runs Awake and OnEnable for this subtree
    void Deactivate();  // runs OnDisable for this subtree

    Scene* _scene = nullptr;
    GameObject* _parent = nullptr;
    Transform* _transform = nullptr;
    std::vector<std::unique_ptr<Component>> _components;
    std::vector<std::unique_ptr<GameObject>> _children;
    std::string _tag = "Untagged";
    int _layer = 0;
    bool _activeSelf = true;
    bool _activeInHierarchy = false;
};

template <class T> T* Component::GetComponent() const { return _gameObject ? _gameObject->GetComponent<T>() : nullptr; }
template <class T> T* Component::GetComponentInChildren(bool inc) const {
    return _gameObject ? _gameObject->GetComponentInChildren<T>(inc) : nullptr;
}
template <class T> T* Component::GetComponentInParent(bool inc) const {
    return _gameObject ? _gameObject->GetComponentInParent<T>(inc) : nullptr;
}
template <class T> std::vector<T*> Component::GetComponents() const {
    return _gameObject ? _gameObject->GetComponents<T>() : std::vector<T*>{};
}
template <class T> std::vector<T*> Component::GetComponentsInChildren(bool inc) const {
    return _gameObject ? _gameObject->GetComponentsInChildren<T>(inc) : std::vector<T*>{};
}

}  // namespace engine
