// A stack of ready objects of one kind, so that short-lived visuals (drops, floating texts, flying
// sprites) are reused instead of created and destroyed. The owner supplies the callbacks that make an
// object and that run when one leaves (grab) or comes back (drop).
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stack>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace farm {

// T is a pointer-like type (a raw pointer or a handle) whose default value means "no object".
template <class T> class Pool {
public:
    using TConstructor = std::function<T()>;

    // A multicast event: every handler added runs, in the order added.
    class PoolEvent {
    public:
        PoolEvent() = default;
        template <class F, class = std::enable_if_t<std::is_invocable_v<F&, T>>> PoolEvent(F handler) {
            std::function<void(T)> f(std::move(handler));
            if (f) _handlers.push_back(std::move(f));
        }
        PoolEvent& operator+=(std::function<void(T)> handler) {
            if (handler) _handlers.push_back(std::move(handler));
            return *this;
        }
        explicit operator bool() const { return !_handlers.empty(); }
        void operator()(T _t) const {
            for (auto& h : _handlers) h(_t);
        }

    private:
        std::vector<std::function<void(T)>> _handlers;
    };

    static constexpr int32_t DEFAULT_CAPACITY = std::numeric_limits<int32_t>::max();

    explicit Pool(TConstructor constructor, int32_t startSize = 100, std::string name = "default",
                  int32_t maxCapacity = DEFAULT_CAPACITY)
        : _name(std::move(name)), _constructor(std::move(constructor)) {
        MaxCapacity = maxCapacity;
        Fill(startSize);
    }
    Pool(TConstructor constructor, PoolEvent GrabEvent, PoolEvent DropEvent, int32_t startSize = 100,
         std::string name = "default", int32_t maxCapacity = DEFAULT_CAPACITY)
        : _name(std::move(name)),
          _constructor(std::move(constructor)),
          onGrabEvent(std::move(GrabEvent)),
          onDropEvent(std::move(DropEvent)) {
        MaxCapacity = maxCapacity;
        Fill(startSize);
    }

    const std::string& Name() const { return _name; }

    // Makes `size` objects and drops each into the pool. The capacity is not looked at here.
    void Fill(int32_t size) {
        if (size < 1) return;
        for (int32_t i = 0; i < size; ++i) {
            Drop(_constructor());
            ++_objectCount;
        }
    }

    // The most recently dropped object, else a new one while fewer than MaxCapacity were made, else none.
    T Grab() {
        T obj{};
        if (!Stack().empty()) {
            obj = std::move(Stack().top());
            Stack().pop();
        } else {
            if (_objectCount >= MaxCapacity) return T{};
            obj = _constructor();
            ++_objectCount;
        }
        if (obj && onGrabEvent) onGrabEvent(obj);
        return obj;
    }

    bool TryGrab(T& obj) {
        obj = Grab();
        return static_cast<bool>(obj);
    }

    // Puts an object back. The pool trusts its owner: it does not check where the object came from or
    // whether it is already in the pool.
    void Drop(T t) {
        if (!t) return;
        Stack().push(t);
        if (onDropEvent) onDropEvent(t);
    }

    // Idle objects in the pool, and objects made so far.
    size_t IdleCount() const { return _stack ? _stack->size() : 0; }
    int32_t ObjectCount() const { return _objectCount; }

private:
    std::stack<T>& Stack() {
        if (!_stack) _stack = std::make_unique<std::stack<T>>();
        return *_stack;
    }

    std::unique_ptr<std::stack<T>> _stack;
    std::string _name;
    TConstructor _constructor;

public:
    PoolEvent onGrabEvent;
    PoolEvent onDropEvent;
    int32_t MaxCapacity = DEFAULT_CAPACITY;

private:
    int32_t _objectCount = 0;
};

}  // namespace farm
