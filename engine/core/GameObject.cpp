/*
 * Builds, links, activates, searches and copies the objects of a scene tree. A parent owns its
 * children and an object its components, while _parent, _scene and _transform are plain pointers;
 * roots are held by the scene. Reparenting, copying and taking from a template link the object
 * first, then mark its transform dirty and activate last. _activeSelf is what was asked for,
 * _activeInHierarchy what holds once the ancestors are counted, and Awake waits for the latter.
 * Since hooks may destroy or move objects, activation and deactivation walk handles instead of the
 * live lists.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/services/Log.h"

namespace engine {

namespace {
// Handles to a list's items, so that hooks run over it may change the list.
template <class T> std::vector<Ref<T>> RefsOf(const std::vector<std::unique_ptr<T>>& items) {
    std::vector<Ref<T>> out;
    out.reserve(items.size());
    for (auto& i : items) out.emplace_back(i.get());
    return out;
}
}  // namespace

// Leaves the object inactive and without an owner; the caller links it. The transform goes in
// first, so it sits in _components[0], which ReplaceTransform and CopyShell rely on.
GameObject::GameObject(std::string name, Scene* scene) : Object(std::move(name)), _scene(scene) {
    auto t = std::make_unique<Transform>();
    t->_gameObject = this;
    _transform = t.get();
    _components.push_back(std::move(t));
}

GameObject::~GameObject() {
    // Children and components go with their owner; their handles read null from here on.
    _children.clear();
    _components.clear();
}

GameObject* GameObject::Create(std::string name, Transform* parent, Scene* scene) {
    if (!scene)
        scene = parent && parent->gameObject() ? parent->gameObject()->scene() : &SceneManager::GetActiveScene();
    std::unique_ptr<GameObject> go(new GameObject(std::move(name), scene));
    GameObject* raw = go.get();
    if (parent && parent->gameObject()) {
        GameObject* p = parent->gameObject();
        raw->_parent = p;
        p->_children.push_back(std::move(go));
        // Set directly rather than through Activate, so no hooks run for the new transform.
        // Components added later find the flag in Attach and wake at once if it is true.
        raw->_activeInHierarchy = p->_activeInHierarchy && !scene->isTemplate();
    } else {
        scene->AddRoot(std::move(go));
        raw->_activeInHierarchy = !scene->isTemplate();
    }
    return raw;
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->_gameObject = this;
    _components.push_back(std::move(c));
    // On an inactive object or in a template scene nothing runs here; Activate wakes the component
    // later.
    if (_activeInHierarchy && _scene && !_scene->isTemplate()) {
        if (!raw->_awoken) {
            raw->_awoken = true;
            _scene->CallHook(raw, &Component::Awake);
        }
        // Awake may have disabled the component or deactivated the object, so the conditions are
        // read again.
        if (raw->_enabled && raw->_gameObject == this && _activeInHierarchy) _scene->OnComponentEnabled(raw);
    }
}

// Swaps only the component in slot 0; the parent and child links belong to the game objects and
// stay. No hooks run, and t must not be null.
Transform* GameObject::ReplaceTransform(std::unique_ptr<Transform> t) {
    Transform* old = _transform;
    t->_localPosition = old->_localPosition;
    t->_localRotation = old->_localRotation;
    t->_localScale = old->_localScale;
    t->_gameObject = this;
    _transform = t.get();
    // This assignment destroys the old transform, so its values had to be copied first; handles to
    // it read null afterwards.
    _components[0] = std::move(t);
    _transform->MarkDirty();
    return _transform;
}

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::Error("SetLayer: a layer is a number from 0 to 31, not " + std::to_string(layer));
        return;
    }
    _layer = layer;
}

void GameObject::SetLayerRecursively(int layer) {
    SetLayer(layer);
    for (auto& c : _children) c->SetLayerRecursively(layer);
}

void GameObject::SetActive(bool value) {
    if (_activeSelf == value) return;
    _activeSelf = value;
    bool parentActive = _parent ? _parent->_activeInHierarchy : true;
    // Switching on a child under an inactive parent sets _activeSelf, but this stays false, so no
    // hooks run until the parent is activated.
    bool now = parentActive && value && _scene && !_scene->isTemplate();
    if (now == _activeInHierarchy) return;
    if (now)
        Activate();
    else
        Deactivate();
}

// Activation runs hooks that may change the hierarchy; each step re-checks that it still holds.
void GameObject::Activate() {
    if (_activeInHierarchy || !_activeSelf) return;
    if (_parent && !_parent->_activeInHierarchy) return;
    // Set before the hooks, so that a nested Activate returns at once and a component added by a
    // hook is woken by Attach.
    _activeInHierarchy = true;
    Ref<GameObject> self(this);
    auto comps = RefsOf(_components);
    for (auto& ref : comps) {
        Component* c = ref.get();
        // Skips components that an earlier hook destroyed or moved; once a hook deactivates the
        // object, the rest are skipped too.
        if (!c || c->_gameObject != this || !_activeInHierarchy) continue;
        if (!c->_awoken) {
            c->_awoken = true;
            _scene->CallHook(c, &Component::Awake);
            // The hook may have destroyed this object, after which no member may be touched.
            if (!self) return;
        }
        if (c->_enabled && !c->_enabledCalled && _activeInHierarchy) _scene->OnComponentEnabled(c);
        if (!self) return;
    }
    // Listed only now, so children added by the component hooks are included; those already active
    // return at once.
    auto kids = RefsOf(_children);
    for (auto& k : kids)
        if (GameObject* child = k.get(); child && child->_parent == this && _activeInHierarchy) child->Activate();
}

void GameObject::Deactivate() {
    if (!_activeInHierarchy) return;
    // Cleared before the hooks, so they see the object as inactive and a nested Deactivate returns
    // at once.
    _activeInHierarchy = false;
    Ref<GameObject> self(this);
    // If a hook destroys this object, its components go too, so the remaining handles read null
    // and _scene is not touched.
    auto comps = RefsOf(_components);
    for (auto& ref : comps)
        if (Component* c = ref.get(); c && c->_enabledCalled) _scene->OnComponentDisabled(c);
    if (!self) return;
    auto kids = RefsOf(_children);
    for (auto& k : kids)
        if (GameObject* child = k.get(); child && child->_parent == this) child->Deactivate();
}

// Hands ownership to the caller, who must store the result: dropping it destroys the object with
// its subtree. Null when the parent's list does not hold the object.
std::unique_ptr<GameObject> GameObject::DetachFromOwner() {
    if (_parent) {
        auto& v = _parent->_children;
        auto it = std::find_if(v.begin(), v.end(), [&](auto& p) { return p.get() == this; });
        if (it == v.end()) return nullptr;
        // Moved out before the erase, which would otherwise destroy the object with its slot.
        std::unique_ptr<GameObject> mine = std::move(*it);
        v.erase(it);
        _parent = nullptr;
        return mine;
    }
    return _scene ? _scene->TakeRoot(this) : nullptr;
}

void GameObject::SetParentObject(GameObject* newParent, bool worldPositionStays) {
    if (newParent == _parent) return;
    // Climbs from the new parent to its root; meeting this object on the way would mean a loop in
    // the tree.
    for (GameObject* p = newParent; p; p = p->_parent)
        if (p == this) {
            Log::Error("SetParent: an object cannot become a child of its own descendant");
            return;
        }
    if (newParent && newParent->_scene != _scene) {
        Log::Error("SetParent: the parent is in another scene");
        return;
    }
    Vector3 pos = _transform->position();
    Quaternion rot = _transform->rotation();
    Vector3 scale = _transform->lossyScale();
    auto mine = DetachFromOwner();
    if (!mine) return;
    if (newParent) {
        _parent = newParent;
        newParent->_children.push_back(std::move(mine));
    } else {
        _scene->AddRoot(std::move(mine));
    }
    _transform->_worldDirty = false;  // force the mark to reach the subtree
    _transform->MarkDirty();
    if (worldPositionStays) {
        _transform->SetPosition(pos);
        _transform->SetRotation(rot);
        Vector3 parentScale = newParent ? newParent->_transform->lossyScale() : Vector3::one();
        // Divides world scale by the parent's on each axis: 6 under a parent of 2 gives a local 3.
        // Where the parent's scale is zero, the world value is kept as the local one.
        auto safeDiv = [](float a, float b) { return b == 0.0f ? a : a / b; };
        _transform->SetLocalScale(
            {safeDiv(scale.x, parentScale.x), safeDiv(scale.y, parentScale.y), safeDiv(scale.z, parentScale.z)});
    }
    Ref<GameObject> self(this);
    for (auto& c : RefsOf(_components))
        if (Component* comp = c.get()) _scene->CallHook(comp, &Component::OnTransformParentChanged);
    if (!self) return;
    bool parentActive = _parent ? _parent->_activeInHierarchy : !_scene->isTemplate();
    // A move can change the effective state while _activeSelf stays the same: going from an active
    // parent to an inactive one deactivates the subtree here.
    bool shouldBe = parentActive && _activeSelf;
    if (shouldBe && !_activeInHierarchy)
        Activate();
    else if (!shouldBe && _activeInHierarchy)
        Deactivate();
}

Component* GameObject::GetComponentByTypeName(std::string_view typeName) const {
    for (auto& c : _components)
        if (typeName == c->TypeName()) return c.get();
    return nullptr;
}

bool GameObject::VisitSubtree(bool includeInactive, const std::function<bool(const GameObject&)>& visit) const {
    // A skipped subtree returns true, not false, so that the walk goes on with the next sibling.
    if (!includeInactive && !_activeInHierarchy) return true;
    if (!visit(*this)) return false;
    for (size_t i = 0; i < _children.size(); ++i)
        if (!_children[i]->VisitSubtree(includeInactive, visit)) return false;
    return true;
}

std::string GameObject::path() const { return _parent ? _parent->path() + "/" + name() : name(); }

GameObject* GameObject::Find(std::string_view nameOrPath) {
    Scene& scene = SceneManager::GetActiveScene();
    if (nameOrPath.find('/') != std::string_view::npos) {
        GameObject* go = scene.FindByPath(nameOrPath);
        // Activity is checked after the lookup, so a path that leads to an inactive object gives
        // null.
        return go && go->_activeInHierarchy ? go : nullptr;
    }
    const GameObject* found = nullptr;
    scene.Visit(false, [&](const GameObject& go) {
        if (go.name() == nameOrPath) found = &go;
        return found == nullptr;
    });
    return const_cast<GameObject*>(found);
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    const GameObject* found = nullptr;
    SceneManager::GetActiveScene().Visit(false, [&](const GameObject& go) {
        if (go._tag == tag) found = &go;
        return found == nullptr;
    });
    return const_cast<GameObject*>(found);
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    SceneManager::GetActiveScene().Visit(false, [&](const GameObject& go) {
        if (go._tag == tag) out.push_back(const_cast<GameObject*>(&go));
        return true;
    });
    return out;
}

Component* GameObject::FindObjectOfTypeName(std::string_view typeName, bool includeInactive) {
    Component* found = nullptr;
    SceneManager::GetActiveScene().Visit(includeInactive, [&](const GameObject& go) {
        found = go.GetComponentByTypeName(typeName);
        return found == nullptr;
    });
    return found;
}

// Copies names, flags and components; children are copied by CloneTree's recursion.
std::unique_ptr<GameObject> GameObject::CopyShell(Scene* scene) const {
    std::unique_ptr<GameObject> copy(new GameObject(name(), scene));
    copy->_tag = _tag;
    copy->_layer = _layer;
    copy->_activeSelf = _activeSelf;
    // Needs a current CloneContext. The pairs recorded here and for each component let RemapAll
    // redirect handles that point into the original tree.
    CloneContext::Current()->Map(this, copy.get());
    // The copy's own transform takes the original's values.
    copy->_components.clear();
    for (auto& c : _components) {
        std::unique_ptr<Component> cc = c->Clone();
        if (!cc) {
            Log::Error(std::string("Instantiate: a ") + c->TypeName() + " component cannot be copied (on " + name() +
                       ")");
            continue;
        }
        cc->_gameObject = copy.get();
        CloneContext::Current()->Map(c.get(), cc.get());
        copy->_components.push_back(std::move(cc));
    }
    copy->_transform = static_cast<Transform*>(copy->_components.front().get());
    copy->_transform->_worldDirty = true;
    // Recursion copies the whole subtree under the same context and in sibling order. The copies
    // keep _activeInHierarchy false until Activate reaches them.
    for (auto& child : _children) {
        auto cc = child->CopyShell(scene);
        cc->_parent = copy.get();
        copy->_children.push_back(std::move(cc));
    }
    return copy;
}

GameObject::CloneResult GameObject::CloneTree(const GameObject* original, Transform* parent, bool worldPositionStays,
                                              const Vector3* position, const Quaternion* rotation,
                                              const Component* wanted) {
    CloneResult result;
    if (!original) {
        Log::Error("Instantiate: the original is null");
        return result;
    }
    Scene* scene = parent && parent->gameObject() ? parent->gameObject()->scene() : &SceneManager::GetActiveScene();
    std::unique_ptr<GameObject> copy;
    {
        // Lives only for this block, so handles copied later, by hooks for instance, are not
        // tracked.
        CloneContext ctx;
        copy = original->CopyShell(scene);
        // Waits for the full tree, because a handle may point at an object copied after it. With B
        // under A, B's handle to A now leads to A's copy, while a handle to something outside A
        // stays as it was.
        ctx.RemapAll();
        if (wanted) result.component = static_cast<Component*>(ctx.Lookup(wanted));
    }
    GameObject* raw = copy.get();
    raw->SetName(original->name() + "(Clone)");
    Vector3 worldPos = original->_transform->position();
    Quaternion worldRot = original->_transform->rotation();
    if (parent && parent->gameObject()) {
        raw->_parent = parent->gameObject();
        parent->gameObject()->_children.push_back(std::move(copy));
    } else {
        scene->AddRoot(std::move(copy));
    }
    // An explicit position wins over worldPositionStays, and rotation must come with it, as it is
    // dereferenced too. With neither, the copied local values apply under the new parent.
    if (position) {
        raw->_transform->SetPosition(*position);
        raw->_transform->SetRotation(*rotation);
    } else if (worldPositionStays) {
        raw->_transform->SetPosition(worldPos);
        raw->_transform->SetRotation(worldRot);
    }
    raw->_transform->MarkDirty();
    result.root = raw;
    bool parentActive = raw->_parent ? raw->_parent->_activeInHierarchy : !scene->isTemplate();
    if (parentActive && raw->_activeSelf) raw->Activate();
    return result;
}

GameObject* GameObject::TakeFromTemplate(GameObject* root, Transform* parent) {
    if (!root || !root->_scene || !root->_scene->isTemplate() || root->_parent) {
        Log::Error("TakeFromTemplate: the object is not a root of the template scene");
        return nullptr;
    }
    Scene* scene = parent && parent->gameObject() ? parent->gameObject()->scene() : &SceneManager::GetActiveScene();
    if (scene->isTemplate()) {
        Log::Error("TakeFromTemplate: the new parent is in the template scene");
        return nullptr;
    }
    std::unique_ptr<GameObject> mine = root->_scene->TakeRoot(root);
    if (!mine) return nullptr;
    // Every object in the subtree holds its own scene pointer, so all of them are switched before
    // Activate runs hooks through _scene.
    std::vector<GameObject*> pending{root};
    while (!pending.empty()) {
        GameObject* go = pending.back();
        pending.pop_back();
        go->_scene = scene;
        go->_transform->OnTakenFromTemplate();
        for (auto& child : go->_children) pending.push_back(child.get());
    }
    if (parent && parent->gameObject()) {
        root->_parent = parent->gameObject();
        parent->gameObject()->_children.push_back(std::move(mine));
    } else {
        scene->AddRoot(std::move(mine));
    }
    root->_transform->_worldDirty = false;  // force the mark to reach the subtree
    root->_transform->MarkDirty();
    bool parentActive = root->_parent ? root->_parent->_activeInHierarchy : true;
    // Attach does not wake components in a template scene, so their Awake can run here for the
    // first time.
    if (parentActive && root->_activeSelf) root->Activate();
    return root;
}

GameObject* GameObject::Instantiate(const GameObject* original, Transform* parent, bool worldPositionStays) {
    return CloneTree(original, parent, worldPositionStays, nullptr, nullptr, nullptr).root;
}

GameObject* GameObject::Instantiate(const GameObject* original, const Vector3& position, const Quaternion& rotation,
                                    Transform* parent) {
    return CloneTree(original, parent, false, &position, &rotation, nullptr).root;
}

}  // namespace engine
