// What the farmer asks of the farm session: whether a mini-game runs, the detection boxes, the work
// slowdown, the saved skin, the super-farmer boost and the game's framing.
#include "characters/PlayerController.h"
#include "farm/FarmSave.h"
#include "farm/GameController.h"
#include "online/AnalyticsManager.h"
#include "world/IDetectable.h"

namespace farm {

namespace {
GameController* Controller() { return GameController::Instance(); }
FarmSave* Save() { return GameController::GameSave(); }
}  // namespace

bool PlayerController::InMiniGame() const { return Controller() && Controller()->IsInMiniGame; }

engine::Vector3 PlayerController::SeedBox() const {
    return Controller() ? Controller()->SeedBoundingBox : engine::Vector3(1.2f, 2, 1.2f);
}
engine::Vector3 PlayerController::WaterBox() const {
    return Controller() ? Controller()->WaterBoundingBox : engine::Vector3(0.8f, 1.5f, 1.5f);
}
engine::Vector3 PlayerController::HarvestBox() const {
    return Controller() ? Controller()->HarvestBoundingBox : engine::Vector3(0.5f, 1.5f, 0.5f);
}

// The farm's offers and ads at breaks of play are the controller's.
void PlayerController::CheckAdEvents() {
    if (GameController* gc = Controller()) gc->CheckAdEvents();
}

float PlayerController::SpeedMultiplierFor(IDetectable* detectable) {
    return GameController::GetSpeedMultiplierForDetectableType(detectable);
}

bool PlayerController::SuperFarmerWanted() const {
    FarmSave* save = Save();
    GameController* gc = Controller();
    const SuperFarmerSave* boost = gc && gc->SuperFarmerManager ? gc->SuperFarmerManager->Save() : nullptr;
    // Without a farm session (a test, a preview) the farmer keeps its mode.
    if (!save || !boost) return IsSuperFarmer;
    return boost->IsSuperFarmerModeOn() || save->IsUnlimitedPowerActive();
}

std::string PlayerController::SavedSkinID() const {
    FarmSave* save = Save();
    return save ? save->PlayerSkinID : std::string(BASE_SKIN);
}

void PlayerController::RememberSkin(const std::string& skinID) {
    FarmSave* save = Save();
    if (!save) return;
    if (skinID != save->PlayerSkinID)
        if (AnalyticsManager* analytics = AnalyticsManager::Instance())
            analytics->TrackDesignEvent("SelectSkin:Player:" + skinID, 0);
    save->PlayerSkinID = skinID;
}

void PlayerController::AfterSuperFarmerAnim() {
    CameraRig* rig = CameraRig::Instance();
    if (rig && Controller()) rig->SetCameraPreset(Controller()->GamePreset, 0.5f, engine::Ease::InOutQuad, true);
}

}  // namespace farm
