#pragma once
// The island's producers beyond fields, merchants, fruit trees (world/Tree.h) and barns (world/Barn.h), as
// far as the island itself needs them: what a barn needs of its workers, a dock, and the final bridge
// section. Their play (travel) builds on these.

#include <map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include <string>

#include "world/Barn.h"
#include "world/Tree.h"

namespace farm {

class Barn;
class CropData;
class Parcel;

// What a barn needs of one of its workers (the barn worker implements it; the barn holds its workers as
// components in slot order and finds this interface on them).
class IBarnWorker {
public:
    virtual ~IBarnWorker() = default;
    // The crop the worker farms; none before it has fields.
    virtual CropData* WorkerCrop() const = 0;
    // Crops a minute the worker adds to the barn: the catch-up of a sleeping section and the ready time.
    virtual float GetFillPerMinute() const = 0;
    // The worker's upgrade level from the barn's record (-1 while not hired) and its speed factor.
    virtual void SetLevel(int level) { (void)level; }
    virtual void SetBaseSpeed(float speed) { (void)speed; }
    // Binds a hired worker to its barn with its saved skin (the worker acts on the first call only).
    virtual void InitForBarn(Barn* barn, const std::string& skinID) {
        (void)barn;
        (void)skinID;
    }
    // The worker waits because the barn's stock of its crop is full; ContinueWorking resumes it.
    virtual bool IsWaitingForBarn() const { return false; }
    virtual void ContinueWorking() {}
};

class Dock : public engine::Component {
public:
    ENGINE_COMPONENT(Dock)
    bool Initialized = false;
};

// The island's final section: the bridge parcels in unlock order, laid along +Z.
class SectionFinal : public engine::Component {
public:
    ENGINE_COMPONENT(SectionFinal)
    std::vector<engine::Ref<Parcel>> LockedParcels;
    // How many bridge parcels are unlocked; the travel and the owl read it.
    int UnlockedBridges = 0;
    void RefreshEndSection();
};

}  // namespace farm
