// Handlers per pointer event kind on one object. It takes only the kinds it has handlers for, so an
// object with only a pointer-down entry lets drags reach the scroll view above it.
#pragma once

#include <map>

#include "engine/ui/Event.h"
#include "engine/ui/EventSystem.h"

namespace engine {

// The numeric values index the BITS table in EventTrigger::HandledEvents, so a kind added or moved
// here needs the same change there. The order is not that of UIEventKind: Scroll is 6 here but bit
// 9 there, so shifting by the value would give the wrong bit.
enum class EventTriggerType {
    PointerEnter,
    PointerExit,
    PointerDown,
    PointerUp,
    PointerClick,
    Drag,
    Scroll,
    Select,
    Deselect,
    InitializePotentialDrag,
    BeginDrag,
    EndDrag
};

class EventTrigger : public Component, public IEventHandler {
public:
    ENGINE_COMPONENT(EventTrigger)
    using Entry = Event<PointerEventData&>;

    // The entry of a kind, made on first use.
    Entry& Get(EventTriggerType type) { return _entries[type]; }
    // The returned id belongs to the entry of this kind, so RemoveListener needs the same kind
    // along with it.
    int AddListener(EventTriggerType type, Entry::Handler handler) { return Get(type).AddListener(std::move(handler)); }
    void RemoveListener(EventTriggerType type, int id) { Get(type).RemoveListener(id); }
    // Destroys the entries themselves, so a reference obtained from Get must not be used
    // afterwards.
    void Clear() { _entries.clear(); }

    uint32_t HandledEvents() const override;
    void OnPointerEnter(PointerEventData& d) override { Fire(EventTriggerType::PointerEnter, d); }
    void OnPointerExit(PointerEventData& d) override { Fire(EventTriggerType::PointerExit, d); }
    void OnPointerDown(PointerEventData& d) override { Fire(EventTriggerType::PointerDown, d); }
    void OnPointerUp(PointerEventData& d) override { Fire(EventTriggerType::PointerUp, d); }
    void OnPointerClick(PointerEventData& d) override { Fire(EventTriggerType::PointerClick, d); }
    void OnInitializePotentialDrag(PointerEventData& d) override { Fire(EventTriggerType::InitializePotentialDrag, d); }
    void OnBeginDrag(PointerEventData& d) override { Fire(EventTriggerType::BeginDrag, d); }
    void OnDrag(PointerEventData& d) override { Fire(EventTriggerType::Drag, d); }
    void OnEndDrag(PointerEventData& d) override { Fire(EventTriggerType::EndDrag, d); }
    void OnScroll(PointerEventData& d) override { Fire(EventTriggerType::Scroll, d); }
    void OnSelect(PointerEventData& d) override { Fire(EventTriggerType::Select, d); }
    void OnDeselect(PointerEventData& d) override { Fire(EventTriggerType::Deselect, d); }

private:
    // Looks the entry up with find rather than Get, so sending a kind without handlers adds no
    // empty entry.
    void Fire(EventTriggerType type, PointerEventData& d) {
        auto it = _entries.find(type);
        if (it != _entries.end()) it->second.Invoke(d);
    }
    // Map nodes stay in place as other kinds are added, so a reference from Get holds until Clear.
    std::map<EventTriggerType, Entry> _entries;
};

// Worked out anew on each call, so a listener added or removed counts from the next query. Entries
// left without listeners add nothing: listeners for PointerDown and Scroll alone give 4 + 512 =
// 516.
inline uint32_t EventTrigger::HandledEvents() const {
    static constexpr uint32_t BITS[] = {
        EVT_POINTER_ENTER, EVT_POINTER_EXIT, EVT_POINTER_DOWN, EVT_POINTER_UP,      EVT_POINTER_CLICK, EVT_DRAG,
        EVT_SCROLL,        EVT_SELECT,       EVT_DESELECT,     EVT_INITIALIZE_DRAG, EVT_BEGIN_DRAG,    EVT_END_DRAG};
    uint32_t mask = 0;
    for (auto& [type, entry] : _entries)
        if (entry.listenerCount() > 0) mask |= BITS[static_cast<int>(type)];
    return mask;
}

}  // namespace engine
