#pragma once
// The HUD's floating gain label: the element of the controller's gain pool (a copy of the HUD's
// MarchandGainPrefab under its SpritesRoot).

#include "engine/core/Component.h"

namespace farm {

class PoppingTextGain : public engine::Component {
public:
    ENGINE_COMPONENT(PoppingTextGain)
};

}  // namespace farm
