#pragma once
// A section's barn: its three workers deliver what they harvest (through IBarnWorker, world/Producers.h),
// the barn stocks it per crop up to a capacity set by its capacity level, and the farmer who touches a
// stocked barn takes the whole stock into the inventory in a burst of crop drops. Levels, stock and the
// workers' skins are kept in the island's BarnSave record of the barn's object name.
//
// Sources: Barn.cpp (the rules, the save repair, set-up and the frame, deliveries and the bags, contact
// and the transfer, upgrades, the ready time and the skins).

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "characters/CameraRig.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/time/DateTime.h"
#include "framework/HugeNumber.h"
#include "world/IDetectable.h"

namespace engine {
class Mesh;
class MeshFilter;
class ParticleSystem;
class Transform;
}  // namespace engine

namespace farm {

class BarnHUD;
class BarnSave;
class CropData;
class IBarnWorker;
class Parcel;

// The barn's rules, without a scene.
namespace BarnRules {
// FloorToInt(Lerp(minCapacity, maxCapacity, level / levels)) in single precision; levels below 1 count as 1.
int CapacityAt(int level, int minCapacity, int maxCapacity, int levels);
// Lerp(minSpeed, maxSpeed, level / levels); levels below 1 count as 1.
float WorkerSpeedAt(int level, float minSpeed, float maxSpeed, int levels);
// Entry `index` of `prices` times the inflation; -1 when the list has no such entry.
HugeNumber PriceAt(const std::vector<HugeNumber>& prices, int index, int inflation);
// How many of `bagCount` bags show for `total` units over `crops` crops of `capacity` each.
int BagsFor(int total, int crops, int capacity, int bagCount);
// Puts an island's barn records in order before its barns read them: records naming no barn of the island
// are dropped, a barn with several keeps the first, levels are brought into -1..workerLevels-1 and
// 0..barnLevels-1, stocks below 0 become 0 and empty skin ids the base skin. One message per change.
std::vector<std::string> RepairSaves(std::vector<BarnSave>& records, const std::set<std::string>& barnNames,
                                     int workerLevels, int barnLevels);
}  // namespace BarnRules

class Barn : public engine::Component, public IDetectable {
public:
    ENGINE_COMPONENT(Barn)

    static constexpr int NB_WORKERS = 3;
    static constexpr float TIME_TO_CLOSE_POPUP = 0.5f;
    // Seconds a transfer runs: the inventory is credited and the barn free again at its end.
    static constexpr float TRANSFER_SECONDS = 1.5f;

    // ---- template data ----
    engine::Ref<engine::Transform> DockingSpot;         // where workers deliver
    std::vector<engine::Ref<engine::GameObject>> Bags;  // how full the barn is, filled from the first
    engine::Ref<engine::MeshFilter> RootMesh;
    std::shared_ptr<engine::Mesh> NormalBarn, BigBarn;
    engine::Ref<engine::ParticleSystem> BarnFX;  // played on every upgrade
    engine::Ref<engine::Transform> UIPoint;      // anchor of the HUD panel
    CameraRig::CameraPreset BarnPreset;          // the framing while its worker popup is open
    std::vector<HugeNumber> BarnPrices;          // entry k raises the capacity from level k
    // Entry 0 hires the worker, entry k (k >= 1) raises it to level k.
    std::vector<HugeNumber> Worker1Prices, Worker2Prices, Worker3Prices;
    // The workers in slot order: components implementing IBarnWorker (an empty or other entry is no worker).
    std::vector<engine::Ref<engine::Component>> Workers;
    // The nearest parcel up the hierarchy, found at creation.
    engine::Ref<farm::Parcel> Parcel;

    // ---- state others read or set ----
    engine::Ref<BarnHUD> HUD;
    // The player closed the upgrade popup with its close or back button (set by the popup).
    bool PopupHasBeenClosedByCross = false;

    // ---- set-up and the frame ----
    void Awake() override;
    // Sets the barn up once: true when the island loads, false when its parcel was just bought.
    void Init(bool fromInit);
    bool IsInitialized() const { return _initialized; }
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

    // ---- stock ----
    // The stock in the workers' crop order.
    const std::vector<std::pair<CropData*, int>>& PurseDico() const { return _purseDico; }
    void SetPurseDico(std::vector<std::pair<CropData*, int>> dico);
    int Stock(const CropData* crop) const;
    bool IsEmpty() const { return _empty; }
    // A worker's delivery (or the catch-up of a sleeping section): capped at the capacity.
    void AddToBarn(CropData* data, int amount);
    bool IsWorkerOfCropTypeUnlocked(const CropData* crop) const;
    bool AnyWorkerHired() const;
    bool IsSlotHired(int slot) const;
    std::vector<IBarnWorker*> WorkerList() const;
    IBarnWorker* WorkerAt(int slot) const;

    // ---- tables and prices ----
    int Capacity() const;
    static int GetCapacityAtLevel(int level);
    static float GetWorkerSpeedCapacityAtLevel(int level, int workerIndex);
    HugeNumber GetWorkerPriceAtLevel(int workerIndexZeroBased, int levelZeroBased) const;
    HugeNumber GetBarnCapacityPriceAtLevel(int level) const;
    int BarnLevel() const { return _barnLevel; }

    // ---- contact and the transfer ----
    void Interact(engine::Component* sender) override;
    // Empties the barn into the inventory, the drops starting at fromTransform (the barn when none).
    void TransferToPlayer(engine::Transform* fromTransform);
    bool IsTransferring() const { return _transferingToPlayer; }

    // ---- upgrades, fullness, the ready time, the look, skins ----
    // Applies an upgrade already written into the record: 0..2 a worker, 3 the capacity.
    void UpgradeBought(int upgradeIdx);
    // Mean fill of the hired workers' crops; -1 without a stock table or a hired worker.
    float GetActualFullnessRatio() const;
    void RefreshFullness();
    int VisibleBags() const { return _nbVisibleBags; }
    // When every hired worker's crop will be full; none without a hired worker.
    std::optional<engine::DateTime> GetETA() const;
    void SetBigBarn(bool bigBarn);
    void SaveSkin(const engine::Component* worker, const std::string& skinID);
    std::string GetSkinIDForWorker(const engine::Component* worker) const;
    void MaxOut();
    // The barn's record of the current island; none before set-up.
    BarnSave* Save() const;

private:
    void RefreshUpgrades();
    void WriteStocks();
    void ShowBags(int target);
    void ClosePopupIfOpen();
    bool CanBeTouched() const;

    std::vector<std::pair<CropData*, int>> _purseDico;
    // Units taken by a running transfer and not yet in the inventory: still in the record until then.
    std::vector<int> _pendingCredit;
    int _barnLevel = 0;
    bool _empty = true;
    bool _initialized = false;
    int _nbVisibleBags = 0;
    float _closeTimer = 0;
    bool _popupOpenedForThisBarn = false;
    bool _transferingToPlayer = false;
    bool _consecutiveInteraction = false;
    int _lastFrameInteracted = -1;
    bool _triggeredTransferHaptic = false;
};

// Lowers the hiring price of the first worker of the barn on its object (the tutorial's barn).
class BarnTutoPatcher : public engine::Component {
public:
    ENGINE_COMPONENT(BarnTutoPatcher)
    static constexpr double TUTO_PRICE = 60;  // before the island's inflation
    void Awake() override;
};

}  // namespace farm
