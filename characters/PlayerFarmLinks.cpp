// What the farmer asks of the farm session: the saved skin, the super-farmer boost, the game's framing.
#include "characters/PlayerController.h"

namespace farm {

bool HumanController::IsWorking() const { return false; }

bool PlayerController::SuperFarmerWanted() const { return IsSuperFarmer; }

std::string PlayerController::SavedSkinID() const { return BASE_SKIN; }

void PlayerController::RememberSkin(const std::string&) {}

void PlayerController::AfterSuperFarmerAnim() {}

}  // namespace farm
