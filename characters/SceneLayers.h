// The game's named physics layers and the masks the characters' queries use. `SceneLayers::Setup()` runs
// once when the game scene starts (and in tests): it names the layers that the engine does not name on
// its own and sets the few layer-collision rules the island needs.
#pragma once

#include <cstdint>

namespace farm {

class SceneLayers {
public:
    // Layer numbers. The engine names 0 "Default", 8 "Ground", 9 "MiniMap", 10 "Interaction",
    // 11 "Animal", 12 "LockedParcel", 13 "CropMove", 14 "Character", 15 "GroundProp", 16 "MiniGame" and
    // 17 "Detection"; the rest are named here.
    static constexpr int DEFAULT = 0;
    static constexpr int GROUND = 8;
    static constexpr int MINIMAP = 9;
    static constexpr int INTERACTION = 10;
    static constexpr int ANIMAL = 11;
    static constexpr int LOCKED_PARCEL = 12;
    static constexpr int CROP_MOVE = 13;
    static constexpr int SKIN = 14;  // every object of a skin instance (farmer, workers, unlock scene)
    static constexpr int GROUND_PROP = 15;
    static constexpr int MINIGAME = 16;
    static constexpr int DETECTION = 17;
    static constexpr int BOUND = 18;
    static constexpr int ANIMAL_BOUND = 19;
    static constexpr int FIELD_ZONE = 20;
    static constexpr int SKIN_PREVIEW_UNLOCKED = 25;
    static constexpr int SKIN_PREVIEW_LOCKED = 26;

    // The tag of the farmer's body colliders (the island's triggers tell the farmer by it).
    static constexpr const char* LEADER_TAG = "Leader";

    // Names every layer of the table above; idempotent.
    static void Setup();

    // Masks, from the names.
    static uint32_t MovementMask();   // "Default" | "GroundProp": what blocks walking
    static uint32_t ContactMask();    // "Interaction" | "Animal" | "LockedParcel": the farmer's touch
    static uint32_t DetectionMask();  // "Detection": tool volumes, proposals, harvest
    static uint32_t GroundMask();     // "Ground"
};

}  // namespace farm
