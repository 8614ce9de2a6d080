#pragma once
// The tool bar beside the farmer, as a player uses it: every tool it offers is taken at once.

#include "characters/FarmerHud.h"
#include "characters/PlayerController.h"
#include "engine/core/GameObject.h"

namespace farm::test {

class TappingToolBar : public IFarmerHud {
public:
    void ProposeTool(engine::Component*, ToolState tool) override {
        if (auto* p = engine::GameObject::FindObjectOfType<PlayerController>()) p->TakeTool(tool);
    }
    void Hidetool() override {}
};

}  // namespace farm::test
