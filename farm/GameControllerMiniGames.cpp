// The running mini-game as the farm sees it: its start and end (the farmer's bike, the camera and the
// shadows), the close button, and the debug commands that switch the animals' games and make everything
// ready at once.
#include <memory>

#include "characters/AnimalController.h"
#include "characters/CameraRig.h"
#include "characters/PlayerController.h"
#include "engine/console/Console.h"
#include "engine/render/RenderTweens.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"
#include "farm/GameController.h"
#include "minigames/MiniGame.h"
#include "world/Parcel.h"
#include "world/Tree.h"
#include "world/WorldController.h"

namespace farm {

using namespace engine;

// Brackets a mini-game: the start raises IsInMiniGame, keeps the game and takes the farmer off the
// bike, while the end clears both fields and hands the camera back. The bike returns separately
// through ResetBike, which reads the state saved at the start; that save must come before
// SetBikeState(false), or the riding state would be lost. CloseMiniGame only asks the current game
// to end and clears nothing itself.
void GameController::OnMiniGameStarted(MiniGame* minigame) {
    IsInMiniGame = true;
    _currentMinigame = Ref<Component>(minigame);
    if (PlayerController* farmer = Player.get()) {
        farmer->SaveBikeState();
        farmer->SetBikeState(false);
    }
}

// Farmer and camera rig are each optional: a missing one skips its own steps, and the shadow
// distance is tweened in any case.
void GameController::OnMiniGameEnded() {
    _currentMinigame = nullptr;
    IsInMiniGame = false;
    PlayerController* farmer = Player.get();
    if (farmer) farmer->LastMiniGameCompleted = Time::time();
    if (CameraRig* rig = CameraRig::Instance()) {
        // The camera eases back to the farmer: its speed limit grows from 0 to 25 over 2 s.
        Ref<CameraRig> ref(rig);
        rig->SpeedLimit = 0;
        // The getter and the setter share this value on the heap because the tween runs on after
        // this method has returned.
        auto limit = std::make_shared<float>(0.0f);
        Tweens::To<float>([limit] { return *limit; },
                          [ref, limit](const float& v) {
                              *limit = v;
                              if (ref) ref->SpeedLimit = v;
                          },
                          25.0f, 2.0f)
            .SetLink(rig->gameObject());
        if (farmer) rig->Target = Ref<Transform>(farmer->transform());
        rig->SetFreeze(false);
        rig->SetCameraPreset(GamePreset, 1, Ease::InOutQuad, true);
    }
    DOShadowDistance(50, 0.5f);
}

void GameController::CloseMiniGame() {
    if (MiniGame* game = CurrentMinigame()) game->EndMiniGame();
}

void GameController::VisualResetPlayerAfterMinigame() {
    PlayerController* farmer = Player.get();
    if (!farmer) return;
    if (Transform* visual = farmer->VisualRoot.get()) visual->gameObject()->SetActive(true);
    farmer->ReleaseStick();
    ResetBike();
}

void GameController::ResetBike() {
    if (PlayerController* farmer = Player.get()) farmer->SetBikeState(farmer->GetBikePreviousState());
}

// The cast is unchecked, so _currentMinigame must hold a MiniGame or nothing; null passes through
// as null.
MiniGame* GameController::CurrentMinigame() const { return static_cast<MiniGame*>(_currentMinigame.get()); }

// Sets the flag alone; a game already running is not ended here.
void GameController::EnableMiniGames(bool enabled) { MiniGamesEnabled = enabled; }

void GameController::ResetMiniGamesCountdown() {
    WorldController* wc = WorldController::Instance();
    if (!wc) return;
    for (WorldSection* section : wc->Sections)
        for (Parcel* parcel : section->UnlockedParcels()) {
            // The earliest possible date makes the time since the last collection outlast an
            // ordinary wait.
            if (AnimalController* animal = parcel->Animal.get()) animal->LastCollected = DateTime::MinValue();
            if (Tree* tree = parcel->Tree.get()) tree->ResetCountDown();
        }
}

void GameController::RegisterMiniGameCommands() {
    Console::Register(this, "EnableMiniGames", &GameController::EnableMiniGames).Params({"enabled"});
    Console::Register(this, "ResetMiniGamesCountdown", &GameController::ResetMiniGamesCountdown);
}

}  // namespace farm
