// Parcel as a grid cell: its index, visibility, path-finding links, the movement guard and the gains.

#include "world/Parcel.h"

#include <algorithm>
#include <limits>

#include "characters/AnimalController.h"
#include "engine/core/GameObject.h"
#include "farm/CropData.h"
#include "farm/GameController.h"
#include "world/Field.h"
#include "world/Producers.h"
#include "world/World.h"
#include "world/WorldController.h"

namespace farm {

using namespace engine;

// Copies the authored fields only. The cached index, the setup flag, the path node, the section
// and the unlocking state start from their defaults, so a copy works out its own cell and goes
// through AwakeInit() itself. ParcelDepedents is left out too, since the AwakeInit() of the
// dependent parcels fills it.
Parcel::Parcel(const Parcel& other)
    : Component(other),
      ShowSectionIndex(other.ShowSectionIndex),
      ShowCropPrices(other.ShowCropPrices),
      SectionIndex(other.SectionIndex),
      ParcelDependencies(other.ParcelDependencies),
      IsLocked(other.IsLocked),
      IsBridge(other.IsBridge),
      IsDock(other.IsDock),
      IsPNJ(other.IsPNJ),
      IsPier(other.IsPier),
      AddPointWhenUnlock(other.AddPointWhenUnlock),
      ParcelDropTemplate(other.ParcelDropTemplate),
      VisualRoot(other.VisualRoot),
      GroundRoot(other.GroundRoot),
      AssetRooot(other.AssetRooot),
      LockedSprite(other.LockedSprite),
      Bound(other.Bound),
      Neighbors(other.Neighbors),
      AmountToUnlockText(other.AmountToUnlockText),
      Picto(other.Picto),
      CoinSprite(other.CoinSprite),
      LandSprite(other.LandSprite),
      UnlockPrice(other.UnlockPrice),
      OverrideCost(other.OverrideCost),
      LandUnlockPrice(other.LandUnlockPrice),
      OverrideLandUnlockPrice(other.OverrideLandUnlockPrice),
      Field(other.Field),
      Animal(other.Animal),
      Tree(other.Tree),
      Barn(other.Barn),
      Merchant(other.Merchant),
      Dock(other.Dock),
      SpecialPNJ(other.SpecialPNJ),
      Fisheman(other.Fisheman),
      MiniMapCell(other.MiniMapCell),
      BoxCastExtend(other.BoxCastExtend),
      Padding(other.Padding),
      TrackingID(other.TrackingID),
      MinimapPOI(other.MinimapPOI),
      pathfindingWeight(other.pathfindingWeight) {}

// Worked out from the position once and then cached, so a parcel that moves must call
// ForgetIndex(). The grid's y is the world's z: a parcel centred on x = 15, z = 3 is cell (2, 0).
Vector2Int Parcel::Index() {
    if (!_hasIndex) {
        Vector3 p = transform()->position();
        _index = Vector2Int(WorldController::GetIndexComponent(p.x), WorldController::GetIndexComponent(p.z));
        _hasIndex = true;
    }
    return _index;
}

std::string Parcel::TrackingIndex() {
    auto i = Index();
    return std::to_string(i.x) + "_" + std::to_string(i.y);
}

// Takes effect once; a second run would add this parcel to its dependencies' ParcelDepedents
// again. The weight goes into the path node before InitPathFinding() registers the parcel with its
// section.
void Parcel::AwakeInit() {
    if (_hasBeenAwakeInitied) return;
    _pathNode.pathfindingWeight = pathfindingWeight;
    // Neighbours come from the grid where the template leaves them out.
    if (WorldController* wc = WorldController::Instance()) {
        auto i = Index();
        Neighbors.resize(4);
        // The offsets follow the order of the Neighbor enum: s = 1 is RIGHT and adds (1, 0).
        const int dx[4] = {0, 1, 0, -1}, dz[4] = {1, 0, -1, 0};
        for (int s = 0; s < 4; ++s)
            if (!Neighbors[s]) Neighbors[s] = wc->GetParcelAtIndex(i.x + dx[s], i.y + dz[s]);
    }
    if (!IsLocked) InitPathFinding();
    // Refresh() below switches the marker on for a locked parcel, but at zero scale it cannot be
    // seen until something scales it up.
    if (GameObject* lock = LockedSprite.get()) lock->transform()->SetLocalScale(Vector3::zero());
    if (GameObject* poi = MinimapPOI.get()) poi->SetActive(false);
    if (GameObject* b = Bound.get()) b->SetActive(true);
    Refresh();
    if (Transform* g = GroundRoot.get()) g->gameObject()->SetActive(!IsBridge && !IsDock);
    // Builds the reverse links that RefreshDependentsParcels() walks.
    for (auto& dep : ParcelDependencies)
        if (Parcel* d = dep.get()) d->ParcelDepedents.push_back(this);
    _hasBeenAwakeInitied = true;
}

void Parcel::Refresh() {
    if (GameObject* v = VisualRoot.get()) v->SetActive(!IsLocked);
    if (GameObject* l = LockedSprite.get()) l->SetActive(IsLocked);
    if (GameObject* b = Bound.get()) b->SetActive(IsLocked);
}

// An empty list, or an entry that refers to nothing, does not hold the parcel back.
bool Parcel::DependenciesAreUnlocked() const {
    for (auto& d : ParcelDependencies)
        if (d && d->IsLocked) return false;
    return true;
}

// A parcel is to be shown when at least one of its four side neighbours is unlocked and its
// dependencies are too; diagonal cells do not count. Without a WorldController it is not shown.
void Parcel::RefreshSouldShowParcel() {
    WorldController* wc = WorldController::Instance();
    if (!wc) {
        _shouldShowParcel = false;
        return;
    }
    auto i = Index();
    const Parcel* around[4] = {wc->GetParcelAtIndex(i.x, i.y + 1), wc->GetParcelAtIndex(i.x + 1, i.y),
                               wc->GetParcelAtIndex(i.x, i.y - 1), wc->GetParcelAtIndex(i.x - 1, i.y)};
    bool nextToUnlocked = false;
    for (const Parcel* n : around)
        if (n && !n->IsLocked) nextToUnlocked = true;
    _shouldShowParcel = nextToUnlocked && DependenciesAreUnlocked();
    // An unlocked parcel can get the flag as well, but only a locked one is marked on the minimap
    // and offered as unlockable.
    if (_shouldShowParcel && IsLocked) {
        if (GameObject* poi = MinimapPOI.get()) poi->SetActive(true);
        if (GameController* gc = GameController::Instance()) gc->SubscribeParcelToUnlockableParcels(this);
    }
}

// Refreshes the four side neighbours, except ignoreParcel; null leaves none out.
void Parcel::RefreshParcelAround(Parcel* ignoreParcel) {
    WorldController* wc = WorldController::Instance();
    if (!wc) return;
    auto i = Index();
    Parcel* around[4] = {wc->GetParcelAtIndex(i.x, i.y + 1), wc->GetParcelAtIndex(i.x + 1, i.y),
                         wc->GetParcelAtIndex(i.x, i.y - 1), wc->GetParcelAtIndex(i.x - 1, i.y)};
    for (Parcel* n : around)
        if (n && n != ignoreParcel) n->RefreshSouldShowParcel();
}

void Parcel::RefreshDependentsParcels() {
    for (auto& d : ParcelDepedents)
        if (d) d->RefreshSouldShowParcel();
}

// A missing or locked neighbour blocks the whole side. Otherwise the crossing is limited by the
// neighbour's padding, measured along the shared edge from this parcel's centre, and a limit falls
// away where the neighbour is itself open on that flank. Going UP with the neighbour's LEFT closed
// at padding 2.5 and its RIGHT open, an offset of -3 is blocked and +3 passes.
bool Parcel::IsSideBlocked(Neighbor side, const Vector3& fromPos) const {
    if (static_cast<size_t>(side) >= Neighbors.size()) return true;
    Parcel* n = Neighbors[side].get();
    if (!n || n->IsLocked) return true;
    auto open = [n](Neighbor s) {
        if (static_cast<size_t>(s) >= n->Neighbors.size()) return false;
        Parcel* m = n->Neighbors[s].get();
        return m && !m->IsLocked;
    };
    constexpr float UNBOUNDED = std::numeric_limits<float>::max();
    Vector3 c = transform()->position();
    float d, lower, upper;
    if (side == UP || side == DOWN) {
        d = fromPos.x - c.x;
        lower = open(LEFT) ? UNBOUNDED : n->Padding[LEFT];
        upper = open(RIGHT) ? UNBOUNDED : n->Padding[RIGHT];
    } else {
        d = fromPos.z - c.z;
        lower = open(DOWN) ? UNBOUNDED : n->Padding[DOWN];
        upper = open(UP) ? UNBOUNDED : n->Padding[UP];
    }
    return d < -lower || d > upper;
}

// A non-negative id means already registered. Without a controller or a section the id stays
// unset, so a later call can try again. The section and the id must be set before the links are
// made, since the linking compares sections. Of two neighbours the one registered later makes the
// link, because the earlier one finds the other without an id.
void Parcel::InitPathFinding() {
    if (_pathNode.PathFindingId >= 0) return;
    WorldController* wc = WorldController::Instance();
    if (!wc) return;
    _section = wc->GetSectionForX(transform()->position().x);
    if (!_section) return;
    _pathNode.PathFindingId = _section->AddToPathFinding(this);
    // A barn links only to the cell below it, and of the other parcels only the one below may link
    // to a barn. Paths thus reach a barn from that one side, whichever of the two is registered
    // first.
    if (!Barn) {
        ConnectNeighboringParcel(1, 0, false);
        ConnectNeighboringParcel(-1, 0, false);
        ConnectNeighboringParcel(0, 1, true);
    }
    ConnectNeighboringParcel(0, -1, false);
}

void Parcel::ConnectNeighboringParcel(int offsetX, int offsetY, bool connectToBarn) {
    WorldController* wc = WorldController::Instance();
    if (!wc) return;
    auto i = Index();
    Parcel* n = wc->GetParcelAtIndex(i.x + offsetX, i.y + offsetY);
    // Links stay within one section, between parcels that are unlocked and already registered.
    if (!n || n->_section != _section || n->IsLocked || n->_pathNode.PathFindingId < 0) return;
    if (!connectToBarn && n->Barn) return;
    Dijkstra::PathNode::Link(_pathNode, n->_pathNode);
}

// A node's PathFindingId serves as its index in the section's UnlockedParcels(), so that list must
// keep its order.
std::vector<Parcel*> Parcel::ConnectedParcels() const {
    std::vector<Parcel*> out;
    if (!_section) return out;
    for (Dijkstra::PathNode* n : _pathNode.links) out.push_back(_section->UnlockedParcels()[n->PathFindingId]);
    return out;
}

std::optional<std::vector<Parcel*>> Parcel::FindPathTo(Parcel* to) {
    if (!to || !_section || to->_section != _section) return std::nullopt;
    return _section->FindPathTo(this, to);
}

// With several producers the last check wins: the animal before the tree, the tree before the
// field. GetUnlockOrder() uses the same order, so that both answer for the same producer; it gives
// -1 where this gives null.
CropData* Parcel::GetCrop() const {
    CropData* crop = nullptr;
    if (auto* f = Field.get()) crop = f->Crop;
    if (auto* t = Tree.get()) crop = t->Data;
    if (auto* a = Animal.get()) crop = a->Loot;
    return crop;
}

int Parcel::GetUnlockOrder() const {
    int order = -1;
    if (auto* f = Field.get()) order = f->UnlockOrder;
    if (auto* t = Tree.get()) order = t->UnlockOrder;
    if (auto* a = Animal.get()) order = a->UnlockOrder;
    return order;
}

// A tree's rate is its number of fruits over the drop period in minutes: 4 fruits every 30 seconds
// make 4 / 0.5 = 8 a minute. A field counts as a flat 20. The rate is then multiplied by the
// crop's price, and without a tree or field that has a crop the gain is 0.
HugeNumber Parcel::GetAverageGainPerMinute(const std::map<CropData*, int>* cropLevels, World* world) const {
    if (!world)
        if (WorldController* wc = WorldController::Instance()) world = wc->CurrentWorld();
    float rate = 0;
    CropData* crop = nullptr;
    if (auto* t = Tree.get()) {
        float period = world && t->Data ? world->GetCropDropGenericTime(t->Data) : 1;
        rate = static_cast<float>(t->Fruits.size()) / (period / 60.0f);
        crop = t->Data;
    } else if (auto* f = Field.get()) {
        rate = 20;
        crop = f->Crop;
    }
    if (!crop) return HugeNumber(0);
    return GameController::GetCropPrice(crop, cropLevels, world) * HugeNumber(rate);
}

HugeNumber Parcel::GetAverageGainPerMinuteWithInflation(const std::map<CropData*, int>* cropLevels,
                                                        World* world) const {
    // The inflation comes from the WorldController even when another world is passed in; without a
    // controller the factor is 1.
    WorldController* wc = WorldController::Instance();
    return GetAverageGainPerMinute(cropLevels, world) * HugeNumber(wc ? wc->EconomyInflation() : 1);
}

}  // namespace farm
