// Plain types shared by the walking humans: the animation states, the tool in hand, a tool's objects and
// the tool sets of the farmer's two modes.
#pragma once

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"

namespace farm {

class SmoothFXActivation;

// The tool in hand, valued as the field state it works: seed bag, watering can, scythe, none.
enum class ToolState : int { Null = -1, Seed = 0, Water = 1, Harvest = 2 };

// A human's animation state (the animator states each one plays are in HumanController::SetAnimState).
enum class AnimState : int {
    Idle = 0,
    WorkerIdle = 1,
    Seeding = 2,
    Watering = 3,
    Harvesting = 4,
    Tree = 5,
    Strong = 6,
    Fishing = 7,
    Biking = 8,
    Looking = 9,
};
const char* AnimStateName(AnimState state);

// One tool's visual objects: all shown while the tool is in hand, else hidden.
struct ToolObjects {
    std::vector<engine::Ref<engine::GameObject>> Objs;
};

// The tool objects a skin brings for one farmer mode.
struct FarmerModePatcher {
    engine::Ref<engine::GameObject> Sycthe, SeedBag, WaterCan;
    engine::Ref<SmoothFXActivation> WaterFX, SeedFX;
};

// A tool set of the farmer: colour, tool objects, effect, the super-farmer volumes and the scythe speed.
struct FarmerMode {
    engine::Color FarmerColor = engine::Color::white();
    engine::Ref<engine::GameObject> Sycthe, SeedBag, WaterCan;
    engine::Ref<SmoothFXActivation> WaterFX, SeedFX;
    engine::Vector3 BoundWater{1.5f, 1.5f, 1.5f};
    engine::Vector3 BoundSeed{2.0f, 2.0f, 2.0f};
    float SlashingSpeed = 1.0f;

    // Takes the skin's five references; colour, bounds and slashing speed stay.
    void Patch(const FarmerModePatcher& patcher) {
        Sycthe = patcher.Sycthe;
        SeedBag = patcher.SeedBag;
        WaterCan = patcher.WaterCan;
        WaterFX = patcher.WaterFX;
        SeedFX = patcher.SeedFX;
    }
};

}  // namespace farm
