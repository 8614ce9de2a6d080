// What the farmer asks of the HUD: the tool bar's proposals beside the farmer, the tutorial's gesture
// hand and the mini-map's pointer test. The HUD implements it and installs itself when it is created;
// without a HUD the farmer proposes nothing.
#pragma once

#include "characters/CharacterTypes.h"

namespace engine {
class Component;
}

namespace farm {

class IDetectable;

class IFarmerHud {
public:
    virtual ~IFarmerHud() = default;
    // Offers the tool `tool` for `target` (a field's first cell, or a tree with Null: its shake); the bar
    // ignores the call while it already shows.
    virtual void ProposeTool(engine::Component* target, ToolState tool) = 0;
    virtual void Hidetool() = 0;
    virtual void ProposeHydravion(engine::Component* seaplane) {}
    virtual void TryProposePNJButton(engine::Component* character) {}
    virtual void TryProposeFishing(engine::Component* spot) {}
    // The tool bar holds a special character's button.
    virtual bool WasContainingPNJ() const { return false; }
    virtual void HideTutoHand() {}
    virtual bool IsPointerOverMiniMap() const { return false; }

    static IFarmerHud* Current() { return _current; }
    // The HUD installs itself (and removes itself with null when it goes).
    static void Install(IFarmerHud* hud) { _current = hud; }

private:
    static inline IFarmerHud* _current = nullptr;
};

}  // namespace farm
