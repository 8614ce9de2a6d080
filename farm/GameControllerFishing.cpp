// The island's one fishing school: which spot shows it, and when it moves.
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/time/Clock.h"
#include "engine/time/Time.h"
#include "farm/GameController.h"
#include "minigames/FishingSpot.h"
#include "world/Parcel.h"
#include "world/WorldController.h"

namespace farm {

using namespace engine;

// Moves the single fishing school to the eligible bridge spot closest to the farmer.
// UpdateFishingSchool holds each move back with two timers: the saved date of the last fishing and
// the play time of the last spot change. SpawnNextFishingSpawn then asks FindClosestFishingSpot
// and swaps the school over, with _lastFishingSpot remembering which spot holds it.
FishingSpot* GameController::LastFishingSpot() const { return static_cast<FishingSpot*>(_lastFishingSpot.get()); }

void GameController::CleanLastFishingSpot() { _lastFishingSpot = nullptr; }

void GameController::UpdateFishingSchool() {
    FarmSave* save = GameSave();
    WorldController* wc = WorldController::Instance();
    if (!save || !wc) return;
    const WorldSave* world = save->GetWorldSave(wc->CurrentWorldIndex, false);
    if (!world || !world->FishermanUnlock) return;
    // The frequency divides the wait in seconds, so 2 halves it; zero or less leaves the wait
    // whole and avoids a division by zero.
    double cooldown = FishingCooldownFrequency > 0 ? FishingCooldown / FishingCooldownFrequency : FishingCooldown;
    if (!((Clock::Now() - save->LastFishingDT).TotalSeconds() > cooldown)) return;
    if (!(Time::time() > _lastFishingSpotChangeTime + SecondsBetweenChangingSpots)) return;
    SpawnNextFishingSpawn();
}

void GameController::SpawnNextFishingSpawn() {
    FishingSpot* spot = FindClosestFishingSpot();
    // Finding no spot leaves the change time alone, so the next update searches again.
    if (!spot) return;
    FishingSpot* last = LastFishingSpot();
    // An unchanged spot keeps its school and only restarts the timer.
    if (spot != last) {
        spot->SpawnSchool();
        if (last) last->DespawnSchool();
    }
    _lastFishingSpotChangeTime = Time::time();
    _lastFishingSpot = spot;
}

FishingSpot* GameController::FindClosestFishingSpot() const {
    WorldController* wc = WorldController::Instance();
    if (!wc) return nullptr;
    Vector3 farmer = PlayerPosition();
    FishingSpot* best = nullptr;
    float bestDistance = 0;
    for (Parcel* parcel : wc->Parcels) {
        if (!parcel || parcel->IsLocked || !parcel->IsBridge) continue;
        auto* spot = parcel->GetComponentInChildren<FishingSpot>(true);
        if (!spot || spot->SpotSides == FishingSpot::SpotSide::none || !spot->BothEndsUnlocked()) continue;
        float d = (spot->transform()->position() - farmer).sqrMagnitude();
        // Squared distances rank the same as real ones, and a tie keeps the earlier parcel.
        if (!best || d < bestDistance) best = spot, bestDistance = d;
    }
    return best;
}

}  // namespace farm
