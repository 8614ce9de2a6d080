// Base of everything that lives in a scene (objects and components), and the handles that point at them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

namespace engine {

class Object;

// Shared by every handle to one object; `object` goes null when the object is destroyed.
struct ObjectHandle {
    Object* object = nullptr;
};

class RefBase;

// Active while Instantiate copies a tree: every handle copied meanwhile is recorded so that handles into
// the original tree can be pointed at the copy afterwards.
class CloneContext {
public:
    static CloneContext* Current() { return _current; }
    void Map(const Object* original, const Object* copy);
    void Track(RefBase* ref) { _refs.insert(ref); }
    void Untrack(RefBase* ref) { _refs.erase(ref); }
    void RemapAll();
    Object* Lookup(const Object* original) const;

    CloneContext();
    ~CloneContext();
    CloneContext(const CloneContext&) = delete;
    CloneContext& operator=(const CloneContext&) = delete;

private:
    static thread_local CloneContext* _current;
    CloneContext* _previous = nullptr;
    std::unordered_map<const ObjectHandle*, std::shared_ptr<ObjectHandle>> _map;
    std::unordered_map<const Object*, Object*> _objects;
    std::unordered_set<RefBase*> _refs;
};

class RefBase {
public:
    RefBase() = default;
    explicit RefBase(std::shared_ptr<ObjectHandle> h) : _h(std::move(h)) {}
    RefBase(const RefBase& o) : _h(o._h) { TrackIfCloning(); }
    RefBase(RefBase&& o) noexcept : _h(std::move(o._h)) { MoveTracking(o); }
    RefBase& operator=(const RefBase& o) {
        _h = o._h;
        TrackIfCloning();
        return *this;
    }
    RefBase& operator=(RefBase&& o) noexcept {
        _h = std::move(o._h);
        MoveTracking(o);
        return *this;
    }
    ~RefBase() {
        if (auto* c = CloneContext::Current()) c->Untrack(this);
    }

    Object* object() const { return _h ? _h->object : nullptr; }
    bool alive() const { return object() != nullptr; }
    void Reset() { _h.reset(); }
    const std::shared_ptr<ObjectHandle>& handle() const { return _h; }

protected:
    friend class CloneContext;
    std::shared_ptr<ObjectHandle> _h;

private:
    void TrackIfCloning() {
        if (auto* c = CloneContext::Current(); c && _h) c->Track(this);
    }
    void MoveTracking(RefBase& from) {
        if (auto* c = CloneContext::Current()) {
            c->Untrack(&from);
            if (_h) c->Track(this);
        }
    }
};

class Object {
public:
    virtual ~Object();

    const std::string& name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    int32_t GetInstanceID() const { return _instanceId; }
    const std::shared_ptr<ObjectHandle>& handle() const { return _handle; }
    // True once Destroy has been asked for (the object stays usable until the end of the frame).
    bool IsDestroyRequested() const { return _destroyRequested; }

    // Destroys at the end of the frame, or after `delay` seconds of scaled time.
    static void Destroy(Object* obj, float delay = 0.0f);
    // Destroys now, running the disable and destroy hooks at once.
    static void DestroyImmediate(Object* obj);

    // The game's own controllers mark themselves so: a script cannot destroy them (nor an object that
    // holds one), whatever it is given.
    void KeepFromScripts() { _keptFromScripts = true; }
    bool IsKeptFromScripts() const { return _keptFromScripts; }
    // Destroy and DestroyImmediate as scripts reach them: both wait for the end of the frame (or
    // `delay`), so that nothing the game holds in the call under way goes; refused, with a warning, for an
    // object that is, or holds, one kept from scripts.
    static void DestroyFromScript(Object* obj, float delay = 0.0f);

protected:
    Object();
    explicit Object(std::string name);
    Object(const Object& other);  // a copy is a new object: new id, new handle, same name
    Object& operator=(const Object&) = delete;

    // Invalidates every handle; called by the scene when the object really goes away.
    void Invalidate() { _handle->object = nullptr; }

    std::string _name;
    bool _destroyRequested = false;
    bool _keptFromScripts = false;

private:
    friend class Scene;
    friend class GameObject;
    std::shared_ptr<ObjectHandle> _handle;
    int32_t _instanceId;
};

// A handle to an object or component that reads as null once its target is destroyed.
template <class T> class Ref : public RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : RefBase(p ? HandleOf(p) : nullptr) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>> Ref(const Ref<U>& o) : RefBase(o) {}

    T* get() const {
        Object* o = object();
        if (!o) return nullptr;
        // A handle only ever holds a T (or a copy of one made by Instantiate), so no check is needed.
        if constexpr (std::is_base_of_v<Object, T>)
            return static_cast<T*>(o);
        else
            return dynamic_cast<T*>(o);
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    operator T*() const { return get(); }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

private:
    template <class U> static std::shared_ptr<ObjectHandle> HandleOf(U* p) {
        if constexpr (std::is_base_of_v<Object, U>)
            return p->handle();
        else
            return dynamic_cast<Object*>(p)->handle();
    }
};

}  // namespace engine
