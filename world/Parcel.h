#pragma once
// One cell of the island's parcel grid (6 x 6 units, centred on (6 gx + 3, 0, 6 gz + 3)) and what it
// carries: at most one producer (field, tree, animal, barn, merchant, dock). A locked parcel shows a lock
// marker with its price and is bought by standing on it: every frame of contact pays a little of the
// island's money into its wallet, more the longer the farmer stays.
//
// Sources: Parcel.cpp (grid, neighbours, visibility, path-finding links, movement guard, gains),
// ParcelUnlock.cpp (prices, lock display, donation, unlock sequence), ParcelParts.cpp (ParcelDrop,
// TriggerReceiver, StuffMover).

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/math/Vector2Int.h"
#include "engine/math/Vector3.h"
#include "engine/tween/Tween.h"
#include "framework/HugeNumber.h"
#include "world/CoinDrop.h"
#include "world/IDetectable.h"
#include "world/PathFinding.h"

namespace engine {
class Collider;
class Image;
class Sprite;
class Text;
}  // namespace engine

namespace farm {

class AnimalController;
class Barn;
class CropData;
class Dock;
class Field;
class FishemanPNJ;
class Merchand;
class ParcelWallet;
class SpecialPNJ;
class Tree;
class World;
class WorldSection;

// The coin-like icon a parcel throws when it unlocks; it flies to the HUD's parcel counter.
class ParcelDrop : public CoinDrop {
public:
    ENGINE_COMPONENT(ParcelDrop)
    void Collect(HugeNumber value, float delay) override;

    // The template the icon was made from: a landed icon waits, hidden, to be thrown again by a parcel of
    // that template instead of a new one being made.
    engine::Ref<engine::GameObject> MadeFrom;
};

class Parcel : public engine::Component, public IDetectable {
public:
    ENGINE_COMPONENT(Parcel)
    Parcel() = default;
    Parcel(const Parcel& other);

    enum Neighbor { UP = 0, RIGHT = 1, DOWN = 2, LEFT = 3 };
    enum class RoadType { I = 0, L = 1, T = 2, X = 3, End = 4 };

    // Authored.
    bool ShowSectionIndex = false;
    bool ShowCropPrices = true;
    int SectionIndex = 0;
    std::vector<engine::Ref<Parcel>> ParcelDependencies;
    std::vector<engine::Ref<Parcel>> ParcelDepedents;
    bool IsLocked = true;
    bool IsBridge = false;
    bool IsDock = false;
    bool IsPNJ = false;
    bool IsPier = false;
    bool AddPointWhenUnlock = true;
    engine::Ref<engine::GameObject> ParcelDropTemplate;
    engine::Ref<engine::GameObject> VisualRoot;
    engine::Ref<engine::Transform> GroundRoot;
    engine::Ref<engine::Transform> AssetRooot;
    engine::Ref<engine::GameObject> LockedSprite;
    engine::Ref<engine::GameObject> Bound;
    // UP, RIGHT, DOWN, LEFT; filled from the grid when the island is set up (an authored entry is kept).
    std::vector<engine::Ref<Parcel>> Neighbors;
    engine::Ref<engine::Text> AmountToUnlockText;
    engine::Ref<engine::Image> Picto;
    std::shared_ptr<engine::Sprite> CoinSprite;
    std::shared_ptr<engine::Sprite> LandSprite;
    HugeNumber UnlockPrice{30};
    double OverrideCost = -1;
    int LandUnlockPrice = 0;
    int OverrideLandUnlockPrice = -1;
    engine::Ref<farm::Field> Field;
    engine::Ref<AnimalController> Animal;
    engine::Ref<farm::Tree> Tree;
    engine::Ref<farm::Barn> Barn;
    engine::Ref<Merchand> Merchant;
    engine::Ref<farm::Dock> Dock;
    engine::Ref<farm::SpecialPNJ> SpecialPNJ;
    engine::Ref<FishemanPNJ> Fisheman;
    engine::Ref<engine::GameObject> MiniMapCell;
    float BoxCastExtend = 0.1f;
    std::vector<float> Padding{2.5f, 2.5f, 2.5f, 2.5f};
    std::string TrackingID;
    engine::Ref<engine::GameObject> MinimapPOI;
    int pathfindingWeight = 0;

    bool IsInUnlockAnim = false;
    float PathFindingDistanceScratch = 0;

    // Grid.
    engine::Vector2Int Index();
    // Reads the grid cell again from the position at the next Index() (once the parcel has moved).
    void ForgetIndex() { _hasIndex = false; }
    // The grid x, "_" and the grid y.
    std::string TrackingIndex();
    void AwakeInit();
    void Refresh();
    void RefreshSouldShowParcel();
    bool DependenciesAreUnlocked() const;
    void RefreshParcelAround(Parcel* ignoreParcel);
    void RefreshDependentsParcels();
    bool IsSideBlocked(Neighbor side, const engine::Vector3& fromPos) const;
    bool ShouldShowParcel() const { return _shouldShowParcel; }
    bool IsLockVisible() const { return _visible; }

    // Path finding.
    void InitPathFinding();
    void ConnectNeighboringParcel(int offsetX, int offsetY, bool connectToBarn);
    std::vector<Parcel*> ConnectedParcels() const;
    int PathFindingId() const { return _pathNode.PathFindingId; }
    int PathFindingDistance() const { return _pathNode.PathFindingDistance; }
    void SetPathFindingDistance(int d) { _pathNode.PathFindingDistance = d; }
    Dijkstra::PathNode& PathNode() { return _pathNode; }
    WorldSection* Section() const { return _section; }
    // The parcels to walk through to reach `to`: none across sections or when `to` cannot be reached.
    std::optional<std::vector<Parcel*>> FindPathTo(Parcel* to);

    // Production.
    CropData* GetCrop() const;
    int GetUnlockOrder() const;
    HugeNumber GetAverageGainPerMinute(const std::map<CropData*, int>* cropLevels = nullptr,
                                       World* world = nullptr) const;
    HugeNumber GetAverageGainPerMinuteWithInflation(const std::map<CropData*, int>* cropLevels = nullptr,
                                                    World* world = nullptr) const;

    // Unlocking.
    void Init(bool fromInit);
    void Interact(engine::Component* sender) override;
    void Unlock(bool fromInit);
    void CheckUnlock(bool fromInit);
    void RefreshUI(bool round);
    bool IsPlayerNear() const;
    void TrackUnlockParcel();
    void UpgradeProduceLevel(CropData* Crop, float delay);
    void SpawnParcelIcon();
    void POIBlink();
    void POIStopBlink();
    HugeNumber UnlockPriceWithInflation() const;
    HugeNumber WalletAmount() const;
    void SetWalletAmount(const HugeNumber& amount);
    static HugeNumber Min(const HugeNumber& h1, const HugeNumber& h2) { return h2 < h1 ? h2 : h1; }
    // The pop-in of world assets: a squash, a hop and an elastic settle.
    static void PopTween(engine::Transform* asset, std::function<void()> onComplete, float jumpyness);

    // The money step of the current frame (tests and the HUD read it).
    const HugeNumber& AmountToGive() const { return _amountToGive; }

    // The lock display runs after the farmer's detection of the frame.
    void LateUpdate() override;
    void OnDestroy() override;

private:
    bool InInteraction() const;

    engine::Vector2Int _index;
    bool _hasIndex = false;
    bool _hasBeenAwakeInitied = false;
    bool _visible = false;
    bool _shouldShowParcel = false;
    int _lastFrameDonated = -10;
    bool _consecutiveUnlocking = false;
    float _timeToIncreaseDonation = 2.0f;
    float _timerToIncreaseDonation = 0;
    HugeNumber _amountToGive{1};
    bool _isGivingMoney = false;
    ParcelWallet* _thisParcelWalletSave = nullptr;
    Dijkstra::PathNode _pathNode;
    WorldSection* _section = nullptr;
    engine::Tween _blinkTween;
    // The bridge's exit handler on its TriggerReceiver (0 before it is subscribed).
    int _bridgeExitHandler = 0;
    engine::Ref<engine::GameObject> _animalBounds;
};

// Raises its exit event when a collider leaves its trigger (the bridges' exits).
class TriggerReceiver : public engine::Component {
public:
    ENGINE_COMPONENT(TriggerReceiver)
    using ReceiverEvent = std::function<void(engine::Collider* other)>;
    int AddExitHandler(ReceiverEvent handler);
    void RemoveExitHandler(int id);
    void Start() override;
    void OnTriggerExit(engine::Collider* other) override;

private:
    std::vector<std::pair<int, ReceiverEvent>> _handlers;
    int _nextId = 1;
};

// Makes a decoration bend when something walks through it.
class StuffMover : public engine::Component {
public:
    ENGINE_COMPONENT(StuffMover)
    float mult = 50;
    engine::GameObject* Init();
};

}  // namespace farm
