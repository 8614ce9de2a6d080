#pragma once
// A short particle effect that tidies up after itself: once every particle system under its object has
// played out, the object is switched off (ready to be switched on, and so played, again) or destroyed
// (an effect made for one moment).

#include "engine/core/Component.h"

namespace farm {

class OneShotEffect : public engine::Component {
public:
    ENGINE_COMPONENT(OneShotEffect)

    // Destroyed when done, else switched off.
    bool DestroyWhenDone = false;

    void LateUpdate() override;
};

}  // namespace farm
