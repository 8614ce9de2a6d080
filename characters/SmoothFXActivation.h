// Fades a skin's water or seed particle effects in and out by tweening their particle budget.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/ParticleSystem.h"
#include "engine/tween/Tween.h"

namespace farm {

class SmoothFXActivation : public engine::Component {
public:
    ENGINE_COMPONENT(SmoothFXActivation)
    SmoothFXActivation() = default;
    SmoothFXActivation(const SmoothFXActivation& other);

    using SmoothFXEvent = std::function<void()>;

    std::vector<engine::Ref<engine::ParticleSystem>> Systems;
    // The animation drives the effect; the calls below then do nothing.
    bool ControlledByAnim = false;
    float _switchDuration = 0.4f;

    std::vector<SmoothFXEvent> OnActivated, OnDeactivated;

    void Active();
    // `instant` has no effect: the fade always takes the switch duration.
    void Desactive(bool instant = false);
    void SetEmission(int start, int end, bool instant = false);

    bool isDisabling() const { return _isDisabling; }

private:
    bool _isDisabling = false;
    std::vector<engine::Tween> _tweens;  // one per system
};

}  // namespace farm
