// The root component of every skin template ("Skins/" + ID): the model's animator, tools, effects, bike
// parts and attachment points that the walking humans drive.
#pragma once

#include <string>
#include <vector>

#include "characters/CharacterTypes.h"
#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"

namespace farm {

class FXTrigger;
class AnimatorCallingMethods;

class HumanSkin : public engine::Component {
public:
    ENGINE_COMPONENT(HumanSkin)
    HumanSkin() = default;
    HumanSkin(const HumanSkin&) = default;

    std::string ID;
    engine::Ref<engine::Animator> Animator;
    engine::Ref<engine::GameObject> Bike;
    std::vector<engine::Ref<engine::Transform>> BikeWheels;
    engine::Ref<engine::GameObject> BikeSpeed;
    engine::Ref<engine::Renderer> SMRenderer;
    // Indexed by tool: 0 seed bag, 1 watering can, 2 scythe.
    std::vector<ToolObjects> Tools;
    engine::Ref<SmoothFXActivation> FX_Water, FX_Seed;
    std::vector<engine::Ref<engine::GameObject>> FX_Slash;
    engine::Ref<engine::Transform> WateringCanRoot;
    engine::Ref<engine::ParticleSystem> FX_SuperFarmer;
    engine::Ref<engine::Transform> RodTip;
    engine::Ref<engine::GameObject> FishingRod;
    engine::Ref<engine::Transform> LeftHand;
    engine::Color NormalColor = engine::Color::white();
    FarmerModePatcher NormalFarmerModer, SuperFarmerMode;
    engine::Ref<farm::FXTrigger> FXTrigger;
    engine::Ref<farm::AnimatorCallingMethods> AnimatorCallingMethods;
    bool UseSuperFarmerColor = false;
    engine::Ref<engine::Transform> SyntheWaypointIdle, SyntheWaypointBase;
    engine::Ref<engine::GameObject> WorkerBag;

    // The tool's objects; none for Null or a tool the skin lacks.
    const ToolObjects* Tool(ToolState tool) const;
    // Hides every object of every tool.
    void HideAllTools();
    // Shows the slash effect's objects or hides them.
    void SetSlashVisible(bool visible);
};

}  // namespace farm
