// A list of handlers called together: button clicks, value changes, event-trigger entries.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "engine/services/Guarded.h"

namespace engine {

template <class... Args> class Event {
public:
    using Handler = std::function<void(Args...)>;

    // Returns an id for RemoveListener. A handler added while the event runs is first called next time.
    int AddListener(Handler handler) {
        int id = ++_nextId;
        _handlers.push_back({id, std::move(handler)});
        return id;
    }
    void RemoveListener(int id) {
        for (auto& h : _handlers)
            if (h.id == id) h.removed = true;
        if (_depth == 0) Compact();
    }
    void RemoveAllListeners() {
        for (auto& h : _handlers) h.removed = true;
        if (_depth == 0) Compact();
    }
    int listenerCount() const {
        int n = 0;
        for (auto& h : _handlers) n += h.removed ? 0 : 1;
        return n;
    }

    // Calls the handlers in the order they were added. A handler removed meanwhile is not called.
    void Invoke(Args... args) {
        size_t n = _handlers.size();
        ++_depth;
        for (size_t i = 0; i < n; ++i) {
            if (_handlers[i].removed) continue;
            // Copied, so that a handler that adds or removes listeners cannot pull the callable away.
            Handler h = _handlers[i].fn;
            CallGuarded("UI event handler", [&] { h(args...); });
        }
        if (--_depth == 0) Compact();
    }

    // A copy (Instantiate's) starts with no handlers: handlers are bound by code to particular objects,
    // and a copy of a prefab's button must not call into the prefab's own objects.
    Event() = default;
    Event(const Event&) {}
    Event& operator=(const Event&) { return *this; }

private:
    struct Entry {
        int id;
        Handler fn;
        bool removed = false;
    };
    void Compact() {
        std::erase_if(_handlers, [](const Entry& e) { return e.removed; });
    }
    std::vector<Entry> _handlers;
    int _nextId = 0;
    int _depth = 0;
};

}  // namespace engine
