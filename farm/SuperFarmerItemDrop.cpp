/*
 * Turns a collected world item into a rewarded-ad offer and applies the answer. TriggerBonus opens
 * the offer and passes a callback that leads to OnAdAnswered, which adds the time, saves, brings
 * the view back and destroys the item. ExtraTime is in seconds while the save record and the texts
 * take minutes, so it is divided by 60 on both paths.
 */
#include "farm/SuperFarmerItemDrop.h"

#include <sstream>

#include "characters/CameraRig.h"
#include "characters/PlayerController.h"
#include "engine/reflect/Builder.h"
#include "engine/services/Log.h"
#include "engine/tween/Tween.h"
#include "farm/GameController.h"
#include "framework/FarmSoundManager.h"
#include "framework/LocalizationManager.h"
#include "ui/MiniMap.h"
#include "ui/UIController.h"

namespace farm {

using namespace engine;

namespace {
// Default stream formatting drops trailing zeros: 120 seconds gives 2 and 90 seconds gives 1.5,
// where std::to_string would give 2.000000.
std::string Number(float v) {
    std::ostringstream out;
    out << v;
    return out.str();
}
}  // namespace

std::string SuperFarmerItemDrop::OfferText(float extraSeconds, const std::string& minuteShort) {
    return "+" + Number(extraSeconds / 60) + "<size=55>" + minuteShort + "</size>";
}

void SuperFarmerItemDrop::TriggerBonus() {
    if (auto* s = FarmSoundManager::Instance()) s->Play("BonusItem", false, 1, 1);
    _isCollectible = false;
    GameController* gc = GameController::Instance();
    LocalizationManager* loc = LocalizationManager::Instance();
    std::string text = OfferText(ExtraTime, loc ? loc->Localize("MinuteShort") : "min");
    // The answer can come after the item is gone, so the callback holds a Ref and does nothing
    // once it is empty.
    Ref<SuperFarmerItemDrop> self(this);
    if (!gc) {
        Shrink();
        return;
    }
    gc->ShowAdUX(false, text, gameObject()->name(), [self](bool success) {
        if (SuperFarmerItemDrop* item = self.get())
            item->OnAdAnswered(success);
    });
}

void SuperFarmerItemDrop::OnAdAnswered(bool success) {
    GameController* gc = GameController::Instance();
    PlayerController* farmer = gc ? gc->Player.get() : nullptr;
    bool restoreView = !success;
    if (success) {
        Log::Message("Sucess");
        const float minutes = ExtraTime / 60;
        // Position and minutes are copied now, because the item is destroyed after the same 0.2 s
        // delay and the text must not read it.
        Vector3 at = transform()->position() + Vector3::up();
        Tweens::DelayedCall(0.2f, [minutes, at] {
            if (UIController* ui = UIController::Instance()) ui->SpawnPoppingText("+" + Number(minutes), at);
        }, true);
        if (FarmSave* save = GameController::GameSave()) {
            save->SuperFarmerSave.AddSuperFarmerTime(minutes);
            save->IncreaseGIPlacementTriggers("Field");
        }
        // When the transformation starts here, the camera preset and UnFreeze below are skipped; a
        // farmer already transformed, or none, takes the same restore path as a failed ad.
        if (farmer && !farmer->IsSuperFarmer)
            farmer->EnableSuperFarmer(true, true);
        else
            restoreView = true;
        // The boost is written at once: quitting right after the ad keeps it.
        if (gc) gc->SaveGame();
    } else {
        Log::Message("Fail");
    }
    if (restoreView) {
        if (CameraRig* rig = CameraRig::Instance(); rig && gc) rig->SetCameraPreset(gc->GamePreset, 0.5f, Ease::OutQuad, true);
        if (farmer) farmer->UnFreeze();
    }
    if (CameraRig* rig = CameraRig::Instance(); rig && farmer) rig->Target = Ref<Transform>(farmer->transform());
    if (UIController* ui = UIController::Instance(); ui && ui->GameScreen) ui->GameScreen->SetActive(true);
    if (MiniMapController* map = MiniMapController::Instance()) map->CloseInstant();
    Ref<GameObject> go(gameObject());
    Tweens::DelayedCall(0.2f, [go] {
        if (go) Object::Destroy(go.get());
    }, true);
}

namespace {
const auto SUPER_FARMER_ITEM_DROP = reflect::Class<SuperFarmerItemDrop>("SuperFarmerItemDrop")
                                        .Base<BonusItemDrop>()
                                        .Field("ExtraTime", &SuperFarmerItemDrop::ExtraTime);
}  // namespace

}  // namespace farm
