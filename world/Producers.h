#pragma once
// The island's producers beyond fields, merchants, fruit trees (world/Tree.h) and barns (world/Barn.h), as
// far as the island itself needs them: what a barn needs of its workers, a dock, and the final bridge
// section. Their play (travel) builds on these.

#include <functional>
#include <map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/time/DateTime.h"
#include <string>

#include "world/Barn.h"
#include "world/Tree.h"

namespace engine {
class Collider;
class SphereCollider;
}  // namespace engine

namespace farm {

class Barn;
class Hydravion;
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

// A dock's planks: the farmer walking onto a bought dock opens the map (see ui/MiniMap.h), leaving closes it.
class Dock : public engine::Component {
public:
    ENGINE_COMPONENT(Dock)
    bool Initialized = false;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;
};

// The island's final section: the bridge parcels in unlock order, laid along +Z, ending at the seaplane.
// It counts the bridge's progress, frames the bridge while the farmer is on it and calls the owl when he
// is stuck at the next bridge parcel.
class SectionFinal : public engine::Component {
public:
    ENGINE_COMPONENT(SectionFinal)
    std::vector<engine::Ref<Parcel>> LockedParcels;
    engine::Ref<engine::SphereCollider> CameraTrigger;
    engine::Ref<Hydravion> Plane;
    engine::Ref<engine::GameObject> MiniMapArrow;

    // Where the owl guide plugs in: whether an owl is present, and the call with its message and target.
    static inline std::function<bool()> IsOwlPresent;
    static inline std::function<void(const std::string& message, Parcel* target)> SummonOwl;
    static constexpr double OWL_COOLDOWN_SECONDS = 6;

    bool IsInFinalSection() const { return _isInFinalSection; }
    bool BridgeCompleted() const { return _unlockedParcelCount >= static_cast<int>(LockedParcels.size()); }
    int UnlockedParcelCount() const { return _unlockedParcelCount; }
    // The next bridge parcel to buy; none once the bridge is complete.
    Parcel* NextBridgeParcel() const;
    // Recounts the leading unlocked bridge parcels (counting stops at the first locked one).
    void RefreshEndSection();
    void ApplyCameraPreset();

    // The owl's rule for a farmer stuck at the next bridge parcel, in the order it is tested.
    struct OwlCheck {
        bool inSection = false, alreadyCalled = false, nextLocked = false;
        int landBalance = 0, landPrice = 0;
        bool moneyShort = false;  // the parcel's own price (without inflation) is above the island's money
        bool owlPresent = false;
        float farmerZ = 0, triggerZ = 0;
        double secondsSinceLastCall = 0;
    };
    static bool ShouldCallOwl(const OwlCheck& c);

    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;
    void Update() override;

    int _unlockedParcelCount = 0;
    bool _isInFinalSection = false;
    bool _triggerOwl = false;
    float _triggerZPos = 0;
    engine::DateTime _lastOwlTime = engine::DateTime::MinValue();

private:
    void SetInSection(bool inside);
};

}  // namespace farm
