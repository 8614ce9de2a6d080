// Every tree of the island at once: whether any has fruit, stripping them all into thrown drops, and when
// they will all be full.
#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/services/Random.h"
#include "engine/tween/Tween.h"
#include "farm/CropData.h"
#include "farm/GameController.h"
#include "framework/FarmSoundManager.h"
#include "world/Drop.h"
#include "world/Parcel.h"
#include "world/Tree.h"
#include "world/WorldController.h"

namespace farm {

using namespace engine;

namespace {

// The trees on the island's unlocked parcels, section by section.
template <class F> void ForEachUnlockedTree(F&& f) {
    WorldController* wc = WorldController::Instance();
    if (!wc) return;
    for (WorldSection* s : wc->Sections)
        for (Parcel* p : s->UnlockedParcels())
            if (Tree* t = p->Tree.get()) f(t);
}

}  // namespace

bool GameController::AreTreesReady() const {
    bool ready = false;
    ForEachUnlockedTree([&](Tree* t) { ready = ready || t->TheoricalNbFruits() > 0; });
    return ready;
}

float GameController::CollectAllTrees(Transform* fromTransform) {
    // Fruit counts by kind, in the order the kinds are first met.
    std::vector<std::pair<CropData*, int>> harvest;
    ForEachUnlockedTree([&](Tree* t) {
        if (t->TheoricalNbFruits() <= 0 || !t->Data) return;
        int n = t->DropAllFruits();
        if (n <= 0) return;
        auto it = std::find_if(harvest.begin(), harvest.end(), [t](const auto& h) { return h.first == t->Data; });
        if (it == harvest.end())
            harvest.emplace_back(t->Data, n);
        else
            it->second += n;
    });
    Vector3 origin = fromTransform ? fromTransform->position() : PlayerPosition();
    float t = 0;
    for (auto [crop, n] : harvest) {
        // Up to 20 drops sharing the total, and what does not divide as drops worth 1.
        const int main = n < 20 ? n : 20, value = n < 20 ? 1 : n / 20, rest = n < 20 ? 0 : n % 20;
        auto throwOne = [this, crop, origin](float at, int worth, bool plop) {
            Tweens::DelayedCall(at, [this, crop, origin, worth, plop] {
                Drop* drop = MakeCropDrop(crop);
                if (!drop) return;
                drop->Init(crop, false);
                drop->transform()->SetPosition(origin);
                if (dynamic_cast<SpriteDrop*>(drop))
                    drop->transform()->SetLocalScale(Vector3::one() * crop->DropSpriteScale);
                Ref<Drop> ref(drop);
                SpawnDrop(
                    drop->transform(),
                    [ref, worth] {
                        if (ref) ref->Collect(0.2f, worth);
                    },
                    origin);
                if (plop)
                    if (FarmSoundManager* s = FarmSoundManager::Instance())
                        s->PlayOnce("CropPlop", true, 0.6f, Random::Range(0.8f, 1.2f), 0.1f);
            }).SetLink(gameObject());
        };
        for (int k = 0; k < main; ++k) throwOne(t + 0.05f * static_cast<float>(k), value, true);
        for (int k = 0; k < rest; ++k) throwOne(t + 0.05f * static_cast<float>(k), 1, false);
        // A kind of a single drop would take the next one back in time.
        t = std::max(0.0f, t + static_cast<float>(main + rest - 2) * 0.05f);
    }
    return t;
}

std::optional<DateTime> GameController::GetTreesETA() const {
    std::optional<DateTime> latest;
    ForEachUnlockedTree([&](Tree* t) {
        if (std::optional<DateTime> eta = t->GetETA(); eta && (!latest || *eta > *latest)) latest = eta;
    });
    return latest;
}

}  // namespace farm
