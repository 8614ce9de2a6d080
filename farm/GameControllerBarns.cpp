// Every barn of the island at once: whether any holds stock, emptying them all into the inventory one a
// second, the big-barn look, the debug fills, maxed levels and the workers' skin, and when they will all be
// full.
#include <algorithm>

#include "characters/WorkerController.h"
#include "engine/core/GameObject.h"
#include "engine/tween/Tween.h"
#include "farm/GameController.h"
#include "world/Barn.h"
#include "world/Parcel.h"
#include "world/Producers.h"
#include "world/WorldController.h"

namespace farm {

using namespace engine;

namespace {

// The section barns, section by section; with `unlocked`, only those whose parcel is bought.
template <class F> void ForEachBarn(bool unlocked, F&& f) {
    WorldController* wc = WorldController::Instance();
    if (!wc) return;
    for (WorldSection* s : wc->Sections)
        if (Barn* b = s ? s->SectionBarn() : nullptr; b && (!unlocked || (b->Parcel && !b->Parcel->IsLocked))) f(s, b);
}

}  // namespace

bool GameController::AreBarnsCollectible() const {
    bool any = false;
    ForEachBarn(false, [&](WorldSection*, Barn* b) {
        for (const auto& e : b->PurseDico()) any = any || e.second > 0;
    });
    return any;
}

float GameController::CollectAllBarns(Transform* tranformFrom) {
    if (!tranformFrom) TriggerHaptics(HapticFeedbackType::Success);
    float delay = 0;
    Ref<Transform> from(tranformFrom);
    const bool hadFrom = tranformFrom != nullptr;
    WorldController* wc = WorldController::Instance();
    if (!wc) return 0;
    for (WorldSection* s : wc->Sections) {
        if (!s) continue;
        s->FastForwardAwayTime();
        Barn* b = s->SectionBarn();
        if (!b || !b->Parcel || b->Parcel->IsLocked || b->GetActualFullnessRatio() <= 0) continue;
        Ref<Barn> barn(b);
        Tweens::DelayedCall(delay, [barn, from, hadFrom] {
            // A start point gone meanwhile (a closed popup's button) leaves the barn's own.
            if (barn && !barn->IsTransferring()) barn->TransferToPlayer(hadFrom ? from.get() : nullptr);
        }).SetLink(gameObject());
        delay += 1;
    }
    return delay;
}

void GameController::ApplyBigBarns(bool bigBarns) {
    ForEachBarn(false, [&](WorldSection*, Barn* b) { b->SetBigBarn(bigBarns); });
}

void GameController::SetBarnsFull(float ratio) {
    ForEachBarn(true, [&](WorldSection*, Barn* b) {
        std::vector<std::pair<CropData*, int>> purse;
        const int n = static_cast<int>(std::floor(static_cast<float>(b->Capacity()) * std::clamp(ratio, 0.0f, 1.0f)));
        for (IBarnWorker* w : b->WorkerList())
            if (CropData* crop = w->WorkerCrop();
                crop && std::none_of(purse.begin(), purse.end(), [crop](const auto& e) { return e.first == crop; }))
                purse.emplace_back(crop, n);
        b->SetPurseDico(std::move(purse));
        b->RefreshFullness();
    });
}

void GameController::MaxAllBarns() {
    ForEachBarn(true, [&](WorldSection*, Barn* b) { b->MaxOut(); });
}

void GameController::SetAllWorkersSkin(const std::string& skinID) {
    ForEachBarn(false, [&](WorldSection*, Barn* b) {
        for (auto& w : b->Workers)
            if (auto* worker = dynamic_cast<WorkerController*>(w.get()); worker && worker->AssociatedBarn())
                worker->ChangeSkin(skinID);
    });
}

std::optional<DateTime> GameController::GetBarnsETA() const {
    std::optional<DateTime> latest;
    ForEachBarn(true, [&](WorldSection*, Barn* b) {
        if (std::optional<DateTime> eta = b->GetETA(); eta && (!latest || *eta > *latest)) latest = eta;
    });
    return latest;
}

}  // namespace farm
