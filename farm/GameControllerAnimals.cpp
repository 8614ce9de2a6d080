// Every animal of the island at once: whether any is ready, collecting them all, and when they will all
// be ready.
#include <optional>

#include "characters/AnimalController.h"
#include "engine/services/Log.h"
#include "farm/GameController.h"
#include "world/Parcel.h"
#include "world/WorldController.h"

namespace farm {

using namespace engine;

namespace {

// The animals on the island's unlocked parcels, section by section.
template <class F> void ForEachUnlockedAnimal(F&& f) {
    WorldController* wc = WorldController::Instance();
    if (!wc) return;
    for (WorldSection* s : wc->Sections)
        for (Parcel* p : s->UnlockedParcels())
            if (AnimalController* a = p->Animal.get()) f(a);
}

}  // namespace

bool GameController::AreAnimalsReady() const {
    bool ready = false;
    ForEachUnlockedAnimal([&](AnimalController* a) { ready = ready || a->ReadyToCollect(); });
    return ready;
}

void GameController::CollectAllAnimals(Transform* tranformFrom) {
    float delay = 0;
    ForEachUnlockedAnimal([&](AnimalController* a) {
        if (!a->ReadyToCollect()) return;
        a->DropLoot(delay, tranformFrom, true);
        delay += 0.2f;
    });
}

std::optional<DateTime> GameController::GetAnimalsETA() const {
    std::optional<DateTime> latest;
    ForEachUnlockedAnimal([&](AnimalController* a) {
        if (std::optional<DateTime> eta = a->GetETA(); eta && (!latest || *eta > *latest)) latest = eta;
    });
    return latest;
}

void GameController::ComputeStuffETA() {
    std::optional<DateTime> eta = GetAnimalsETA();
    Log::Message("Animals ready ETA : " + (eta ? eta->ToIsoString() : std::string("none")));
}

}  // namespace farm
