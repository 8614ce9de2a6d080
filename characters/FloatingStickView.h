// The floating stick on screen: a ring where the press started and a knob under the finger, shown
// while the farmer's stick is held. Drawn over the world, under the HUD; it takes no presses itself.
#pragma once

#include "engine/core/Component.h"
#include "engine/ui/Image.h"

namespace farm {

class PlayerController;

class FloatingStickView : public engine::Component {
public:
    ENGINE_COMPONENT(FloatingStickView)
    FloatingStickView() = default;
    FloatingStickView(const FloatingStickView& o) : Component(o), RingRadius(o.RingRadius) {}

    // Pixels: the ring's radius; the knob stays inside it.
    float RingRadius = 70;

    engine::Image* ring() const { return _ring.get(); }
    engine::Image* knob() const { return _knob.get(); }

    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    engine::Ref<PlayerController> _player;
    engine::Ref<engine::GameObject> _canvas;
    engine::Ref<engine::Image> _ring, _knob;
};

}  // namespace farm
