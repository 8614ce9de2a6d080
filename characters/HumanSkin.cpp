/*
 * Gives the walking humans access to the parts of a skin and makes the skin's data types known to
 * reflection. The methods only read the references held by the skin and switch the objects behind
 * them on or off, so they keep no state of their own, and an empty reference is passed over. The
 * constants at the end do their work while they are constructed, during static initialisation, and
 * nothing has to call them.
 */
#include "characters/HumanSkin.h"

#include "characters/HumanSounds.h"
#include "characters/SmoothFXActivation.h"
#include "engine/reflect/Builder.h"

namespace farm {

using namespace engine;

// The tool's enum value is the index into Tools, so the order of that list must match the enum.
// The check on both ends covers values below zero as well as a skin with fewer tools: with two
// entries, index 2 gives null. The pointer leads into the vector itself and is dangling once Tools
// is resized or the skin is gone, so callers should not store it.
const ToolObjects* HumanSkin::Tool(ToolState tool) const {
    int i = static_cast<int>(tool);
    return i >= 0 && i < static_cast<int>(Tools.size()) ? &Tools[i] : nullptr;
}

// Works on Tools alone; the slash objects, the particle effects, the rod and the bike keep their
// state and have to be switched separately.
void HumanSkin::HideAllTools() {
    for (auto& tool : Tools)
        for (auto& obj : tool.Objs)
            if (obj) obj->SetActive(false);
}

// Switches whole objects on or off and does not start a particle system; playing the slash is the
// job of SlashRotation.
void HumanSkin::SetSlashVisible(bool visible) {
    for (auto& obj : FX_Slash)
        if (obj) obj->SetActive(visible);
}

// The results are string literals, so the pointer stays valid for good and needs no freeing. They
// are the same words as in the ANIM_STATE registration below; a new state needs an entry in both
// places.
const char* AnimStateName(AnimState state) {
    switch (state) {
        case AnimState::Idle: return "Idle";
        case AnimState::WorkerIdle: return "WorkerIdle";
        case AnimState::Seeding: return "Seeding";
        case AnimState::Watering: return "Watering";
        case AnimState::Harvesting: return "Harvesting";
        case AnimState::Tree: return "Tree";
        case AnimState::Strong: return "Strong";
        case AnimState::Fishing: return "Fishing";
        case AnimState::Biking: return "Biking";
        case AnimState::Looking: return "Looking";
    }
    // Reached only by a value that matches no case, such as an integer cast to the enum. Leaving
    // out a default case lets the compiler warn when an enumerator is missing above.
    return "?";
}

namespace {
// Constants in one source file are initialised from top to bottom, so the enums and structs are
// registered before HumanSkin, whose fields use some of them. Keep that order when adding types.
const auto TOOL_STATE = reflect::Enum<ToolState>("Field.State")
                            .Value("Null", ToolState::Null)
                            .Value("Seed", ToolState::Seed)
                            .Value("Water", ToolState::Water)
                            .Value("Harvest", ToolState::Harvest);
const auto ANIM_STATE = reflect::Enum<AnimState>("HumanController.AnimState")
                            .Value("Idle", AnimState::Idle)
                            .Value("WorkerIdle", AnimState::WorkerIdle)
                            .Value("Seeding", AnimState::Seeding)
                            .Value("Watering", AnimState::Watering)
                            .Value("Harvesting", AnimState::Harvesting)
                            .Value("Tree", AnimState::Tree)
                            .Value("Strong", AnimState::Strong)
                            .Value("Fishing", AnimState::Fishing)
                            .Value("Biking", AnimState::Biking)
                            .Value("Looking", AnimState::Looking);
const auto TOOL_OBJECTS = reflect::Struct<ToolObjects>("ToolObjects").Field("Objs", &ToolObjects::Objs);
// These five names occur again in FarmerMode, which adds the colour, the two bounds and the
// slashing speed.
const auto PATCHER = reflect::Struct<FarmerModePatcher>("FarmerModePatcher")
                         .Field("Sycthe", &FarmerModePatcher::Sycthe)
                         .Field("SeedBag", &FarmerModePatcher::SeedBag)
                         .Field("WaterCan", &FarmerModePatcher::WaterCan)
                         .Field("WaterFX", &FarmerModePatcher::WaterFX)
                         .Field("SeedFX", &FarmerModePatcher::SeedFX);
const auto FARMER_MODE = reflect::Struct<FarmerMode>("FarmerMode")
                             .Field("FarmerColor", &FarmerMode::FarmerColor)
                             .Field("Sycthe", &FarmerMode::Sycthe)
                             .Field("SeedBag", &FarmerMode::SeedBag)
                             .Field("WaterCan", &FarmerMode::WaterCan)
                             .Field("WaterFX", &FarmerMode::WaterFX)
                             .Field("SeedFX", &FarmerMode::SeedFX)
                             .Field("BoundWater", &FarmerMode::BoundWater)
                             .Field("BoundSeed", &FarmerMode::BoundSeed)
                             .Field("SlashingSpeed", &FarmerMode::SlashingSpeed);
// The strings are the names under which reflection knows the members, spelling included. Renaming
// a C++ member does not change its string, and changing a string makes it a different name for
// whatever looks it up.
const auto HUMAN_SKIN = reflect::Class<HumanSkin>("HumanSkin")
                            .Base<Component>()
                            .Field("ID", &HumanSkin::ID)
                            .Field("Animator", &HumanSkin::Animator)
                            .Field("Bike", &HumanSkin::Bike)
                            .Field("BikeWheels", &HumanSkin::BikeWheels)
                            .Field("BikeSpeed", &HumanSkin::BikeSpeed)
                            .Field("SMRenderer", &HumanSkin::SMRenderer)
                            .Field("Tools", &HumanSkin::Tools)
                            .Field("FX_Water", &HumanSkin::FX_Water)
                            .Field("FX_Seed", &HumanSkin::FX_Seed)
                            .Field("FX_Slash", &HumanSkin::FX_Slash)
                            .Field("WateringCanRoot", &HumanSkin::WateringCanRoot)
                            .Field("FX_SuperFarmer", &HumanSkin::FX_SuperFarmer)
                            .Field("RodTip", &HumanSkin::RodTip)
                            .Field("FishingRod", &HumanSkin::FishingRod)
                            .Field("LeftHand", &HumanSkin::LeftHand)
                            .Field("NormalColor", &HumanSkin::NormalColor)
                            .Field("NormalFarmerModer", &HumanSkin::NormalFarmerModer)
                            .Field("SuperFarmerMode", &HumanSkin::SuperFarmerMode)
                            .Field("FXTrigger", &HumanSkin::FXTrigger)
                            .Field("AnimatorCallingMethods", &HumanSkin::AnimatorCallingMethods)
                            .Field("UseSuperFarmerColor", &HumanSkin::UseSuperFarmerColor)
                            .Field("SyntheWaypointIdle", &HumanSkin::SyntheWaypointIdle)
                            .Field("SyntheWaypointBase", &HumanSkin::SyntheWaypointBase)
                            .Field("WorkerBag", &HumanSkin::WorkerBag);
}  // namespace

}  // namespace farm
