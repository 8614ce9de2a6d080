// A walking human with a skin: the animation state machine, the tool in hand, the skin in use and the
// tool set of the current farmer mode. The farmer and the barn workers derive from it.
#pragma once

#include <limits>
#include <string>

#include "characters/CharacterTypes.h"
#include "characters/EntityController.h"
#include "world/Field.h"

namespace farm {

class CropData;
class HumanSkin;

class HumanController : public EntityController {
public:
    HumanController() = default;
    HumanController(const HumanController& other);

    ToolState FieldTool = ToolState::Null;
    engine::Ref<HumanSkin> SkinInstance;
    engine::Ref<engine::Transform> SkinRoot;
    engine::Ref<farm::Field> CurrentField;
    // The special character and the fishing spot the farmer stands at.
    engine::Ref<engine::Component> CurrentPNJ, CurrentFishingSpot;
    bool IsFreeze = false;
    bool LogStates = false;

    static constexpr int NO_TASK = -5;

    // The tool in hand is what the current field needs next.
    bool IsWorking() const;

    AnimState CurAnimState() const { return _curAnimState; }
    void SetAnimState(AnimState state, bool force);
    // Takes a tool from the HUD: seed bag and watering can start their animation at once, the scythe
    // waits for a ripe cell.
    void TakeTool(ToolState state);
    virtual void ChangeSkin(const std::string& skinID);

    const FarmerMode& currentFarmerMode() const { return _currentFarmerMode; }
    int taskInt() const { return _taskInt; }

    void Start() override;
    void OnDestroy() override;

protected:
    void PlayAnimationForTask(ToolState state, bool force, bool forceSetAnimState);
    // The farmer leaves the bike when it takes a tool; workers have none.
    virtual void OnToolTaken() {}
    // The skin's water and seed effects fade out.
    void FadeOutToolEffects();

    CropData* _prevCrop = nullptr;
    AnimState _curAnimState = AnimState::Idle;
    int _taskInt = NO_TASK;
    float _lastHarvestTime = std::numeric_limits<float>::lowest();
    FarmerMode _currentFarmerMode;
};

}  // namespace farm
