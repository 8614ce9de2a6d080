#pragma once
// The island's producers beyond fields, merchants and fruit trees (world/Tree.h), as far as the island
// itself needs them: a barn whose workers fill its stock (credited arithmetically while its section
// sleeps), a dock, and the final bridge section. Their play (barn upgrades, travel) builds on these.

#include <map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "world/Tree.h"

namespace farm {

class CropData;
class Parcel;

// What a barn needs of one of its workers.
class IBarnWorker {
public:
    virtual ~IBarnWorker() = default;
    virtual CropData* WorkerCrop() const = 0;
    virtual float GetFillPerMinute() const = 0;
};

class Barn : public engine::Component {
public:
    ENGINE_COMPONENT(Barn)
    // Components implementing IBarnWorker.
    std::vector<engine::Ref<engine::Component>> Workers;
    // The crops whose worker is hired.
    std::vector<CropData*> UnlockedCrops;

    std::vector<IBarnWorker*> WorkerList() const;
    bool IsWorkerOfCropTypeUnlocked(const CropData* crop) const;
    void AddToBarn(CropData* crop, int amount);
    int Stock(const CropData* crop) const;
    const std::map<CropData*, int>& PurseDico() const { return _stock; }
    float GetActualFullnessRatio() const { return -1; }
    void Init(bool fromInit);

private:
    std::map<CropData*, int> _stock;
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
