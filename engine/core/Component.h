// Base of every behaviour attached to a scene object, with the lifecycle hooks the frame loop calls.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class GameObject;
class Transform;
class Collider;
struct Collision;

class Component : public Object {
public:
    ~Component() override;

    GameObject* gameObject() const { return _gameObject; }
    Transform* transform() const;
    const std::string& tag() const;
    bool CompareTag(std::string_view tag) const;

    bool enabled() const { return _enabled; }
    void SetEnabled(bool value);
    // Enabled and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const;

    // The type's name as data and scripts know it ("Transform", "Field"...).
    virtual const char* TypeName() const = 0;
    // A member-wise copy for Instantiate; null when the component cannot be copied.
    virtual std::unique_ptr<Component> Clone() const = 0;

    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponents() const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

    // Lifecycle hooks. Overrides of Update, LateUpdate and FixedUpdate must not call the base version:
    // the base marks the component as not needing that call, and the loop stops calling it.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() { _flags |= NO_UPDATE; }
    virtual void LateUpdate() { _flags |= NO_LATE_UPDATE; }
    virtual void FixedUpdate() { _flags |= NO_FIXED_UPDATE; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool paused) {}
    virtual void OnApplicationFocus(bool focused) {}
    virtual void OnApplicationQuit() {}
    virtual void OnTransformParentChanged() {}
    virtual void OnTriggerEnter(Collider* other) {}
    virtual void OnTriggerStay(Collider* other) {}
    virtual void OnTriggerExit(Collider* other) {}
    virtual void OnCollisionEnter(const Collision& collision) {}
    virtual void OnCollisionStay(const Collision& collision) {}
    virtual void OnCollisionExit(const Collision& collision) {}

    bool hasAwoken() const { return _awoken; }
    bool hasStarted() const { return _started; }

protected:
    Component();
    // Copies settings, not the runtime state: the copy is unattached, not awoken and not started.
    Component(const Component& other);

private:
    friend class GameObject;
    friend class Scene;

    static constexpr uint8_t NO_UPDATE = 1, NO_LATE_UPDATE = 2, NO_FIXED_UPDATE = 4;

    GameObject* _gameObject = nullptr;
    bool _enabled = true;
    bool _awoken = false;
    bool _started = false;
    bool _startQueued = false;
    bool _enabledCalled = false;  // OnEnable ran and OnDisable has not yet
    uint8_t _flags = 0;
    int32_t _updateSlot = -1, _lateSlot = -1, _fixedSlot = -1;
};

// Declares the type name and the copy used by Instantiate; put it in the public part of a component.
#define ENGINE_COMPONENT(Type)                              \
    const char* TypeName() const override { return #Type; } \
    std::unique_ptr<::engine::Component> Clone() const override { return std::make_unique<Type>(*this); }

// For components whose state cannot be copied (they own a device resource, say).
#define ENGINE_COMPONENT_NOCOPY(Type)                       \
    const char* TypeName() const override { return #Type; } \
    std::unique_ptr<::engine::Component> Clone() const override { return nullptr; }

}  // namespace engine
