// The tutorial debug overlay: while active it writes the farmer's parcel and position and the state of the
// tutorial's guidance arrow into eight texts every frame. Shown with the console command "ShowDebugTuto",
// with circles on the ground at the farmer and at the arrow's target.
#pragma once

#include <string>

#include "characters/PlayerController.h"
#include "engine/core/Component.h"
#include "engine/math/Vector3.h"
#include "engine/ui/Text.h"

namespace farm {

class DebugTuto : public engine::Component {
public:
    ENGINE_COMPONENT(DebugTuto)

    engine::Ref<engine::Text> PlayerParcelText;
    engine::Ref<engine::Text> PlayerPosText;
    engine::Ref<engine::Text> TutoParcelText;
    engine::Ref<engine::Text> ArrowVisibleText;
    engine::Ref<engine::Text> TutoTargetPos;
    engine::Ref<engine::Text> ArrowPosText;
    engine::Ref<engine::Text> ArrowRootPosText;
    engine::Ref<engine::Text> InCooldowText;

    PlayerController* Player() const;
    void Update() override;

    // "(x, y, z)" with one decimal each and a point whatever the culture: (12.0, 0.5, -3.2).
    static std::string PositionText(const engine::Vector3& p);
};

// Circles in the debug lines at the farmer (solid) and at the tutorial arrow's target (dashed).
class DebugTutoGizmos : public engine::Component {
public:
    ENGINE_COMPONENT(DebugTutoGizmos)
    void Update() override;
};

// The overlay on its own screen canvas, hidden, with the console command that shows and hides it.
DebugTuto* BuildDebugTutoOverlay();

}  // namespace farm
