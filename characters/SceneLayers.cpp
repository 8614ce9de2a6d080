/*
 * Ties layer numbers to names, switches off two collision pairs for the characters' layer and
 * builds query masks. The masks are looked up by name at each call and nothing is cached here. A
 * layer renamed in the table must therefore be renamed in the mask that uses it too.
 */
#include "characters/SceneLayers.h"

#include "engine/core/Layers.h"
#include "engine/physics/Physics.h"

namespace farm {

using engine::LayerMask;

void SceneLayers::Setup() {
    static const struct {
        int layer;
        const char* name;
    } NAMES[] = {
        {DEFAULT, "Default"},
        {GROUND, "Ground"},
        {MINIMAP, "MiniMap"},
        {INTERACTION, "Interaction"},
        {ANIMAL, "Animal"},
        {LOCKED_PARCEL, "LockedParcel"},
        {CROP_MOVE, "CropMove"},
        {SKIN, "Character"},
        {GROUND_PROP, "GroundProp"},
        {MINIGAME, "MiniGame"},
        {DETECTION, "Detection"},
        {BOUND, "Bound"},
        {ANIMAL_BOUND, "AnimalBound"},
        {FIELD_ZONE, "FieldZone"},
        {SKIN_PREVIEW_UNLOCKED, "SkinPreview"},
        {SKIN_PREVIEW_LOCKED, "SkinPreviewLocked"},
    };
    // A name is written only where it differs from the present one, so a second run changes
    // nothing.
    for (const auto& n : NAMES)
        if (LayerMask::LayerToName(n.layer) != n.name) LayerMask::SetLayerName(n.layer, n.name);

    // Animal limits and animal keep-out areas stop only animals: humans walk through them.
    engine::Physics::IgnoreLayerCollision(SKIN, ANIMAL_BOUND);
    engine::Physics::IgnoreLayerCollision(SKIN, FIELD_ZONE);
}

uint32_t SceneLayers::MovementMask() { return LayerMask::GetMask({"Default", "GroundProp"}); }
uint32_t SceneLayers::ContactMask() { return LayerMask::GetMask({"Interaction", "Animal", "LockedParcel"}); }
uint32_t SceneLayers::DetectionMask() { return LayerMask::GetMask({"Detection"}); }
uint32_t SceneLayers::GroundMask() { return LayerMask::GetMask({"Ground"}); }

}  // namespace farm
