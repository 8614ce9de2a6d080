// What the farmer asks of the farm session: the saved skin, the super-farmer boost, the game's framing.
#include "characters/PlayerController.h"

#include "engine/core/GameObject.h"
#include "world/IDetectable.h"

namespace farm {

bool PlayerController::InMiniGame() const { return false; }

engine::Vector3 PlayerController::SeedBox() const { return {1.2f, 2, 1.2f}; }
engine::Vector3 PlayerController::WaterBox() const { return {0.8f, 1.5f, 1.5f}; }
engine::Vector3 PlayerController::HarvestBox() const { return {0.5f, 1.5f, 0.5f}; }

void PlayerController::CheckAdEvents() {}

// Working a field cell slows the farmer to 0.4; anything else does not.
float PlayerController::SpeedMultiplierFor(IDetectable* detectable) {
    auto* c = dynamic_cast<engine::Component*>(detectable);
    return c && std::string_view(c->TypeName()) == "FieldCell" ? 0.4f : 1.0f;
}


bool PlayerController::SuperFarmerWanted() const { return IsSuperFarmer; }

std::string PlayerController::SavedSkinID() const { return BASE_SKIN; }

void PlayerController::RememberSkin(const std::string&) {}

void PlayerController::AfterSuperFarmerAnim() {}

}  // namespace farm
