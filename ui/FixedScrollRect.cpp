/*
 * Forwards pointer events to a single scroll view, looked up in Awake and kept in MainScroll. Each
 * handler tests that reference first, so an event is dropped when no scroll view was found or it
 * has since gone.
 */
#include "ui/FixedScrollRect.h"

#include "engine/core/GameObject.h"
#include "engine/reflect/Builder.h"

namespace farm {

using namespace engine;

void FixedScrollRect::Awake() {
    // From the parent up: a scroll view on this object itself is the one being passed over.
    GameObject* parent = gameObject()->parentObject();
    // The result replaces any value the scene gave the field, and an element moved under another
    // parent later keeps its old scroll view.
    MainScroll = parent ? parent->GetComponentInParent<ScrollRect>(true) : nullptr;
}

void FixedScrollRect::OnBeginDrag(PointerEventData& data) {
    if (ScrollRect* scroll = MainScroll.get()) scroll->OnBeginDrag(data);
}
void FixedScrollRect::OnDrag(PointerEventData& data) {
    if (ScrollRect* scroll = MainScroll.get()) scroll->OnDrag(data);
}
void FixedScrollRect::OnEndDrag(PointerEventData& data) {
    if (ScrollRect* scroll = MainScroll.get()) scroll->OnEndDrag(data);
}
void FixedScrollRect::OnScroll(PointerEventData& data) {
    if (ScrollRect* scroll = MainScroll.get()) scroll->OnScroll(data);
}

namespace {
const auto FIXED_SCROLL_RECT = reflect::Class<FixedScrollRect>("FixedScrollRect")
                                   .Base<Component>()
                                   .Field("MainScroll", &FixedScrollRect::MainScroll);
}  // namespace

}  // namespace farm
