// World (the island root), WorldSection (one strip along X) and WorldDescription (an island of the list),
// with the checks an island template passes before any of it is built.
//
// Sections: 1. sections  2. island root and lookups  3. crop table  4. template checks  5. descriptions

#include "world/World.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <typeinfo>
#include <unordered_set>
#include <vector>

#include "characters/AnimalController.h"
#include "engine/resources/Resources.h"
#include "engine/services/Log.h"
#include "engine/time/Clock.h"
#include "farm/GameController.h"
#include "world/ColorPickerScript.h"
#include "world/Field.h"
#include "world/Merchand.h"
#include "world/Parcel.h"
#include "world/Producers.h"
#include "world/TemplateCheck.h"
#include "world/WorldController.h"

namespace farm {

using namespace engine;

// ------------------------------------------------------------------------------------------ 1. sections

WorldSection::WorldSection() : _lastAwakeTime(Clock::Now()) {}

// Copies only the strip's layout. The barn lookup, unlocked parcels and cached paths start empty,
// since they point at the source section's objects, so a copy's parcels must join through
// AddToPathFinding again. The away clock starts at the moment of copying.
WorldSection::WorldSection(const WorldSection& other)
    : Component(other),
      LeftMostX(other.LeftMostX),
      MinSectionIndex(other.MinSectionIndex),
      MaxSectionIndex(other.MaxSectionIndex),
      _lastAwakeTime(Clock::Now()) {}

bool WorldSection::IsAwake() const { return gameObject() && gameObject()->activeSelf(); }

void WorldSection::SetIsAwake(bool value) {
    // Leaving early when nothing changes also protects the away clock: a second call to sleep
    // would otherwise move _lastAwakeTime forward and lose the time already slept.
    if (value == IsAwake()) return;
    if (!value) {
        gameObject()->SetActive(false);
        _lastAwakeTime = Clock::Now();
        return;
    }
    // Must come before SetActive(true), because FastForwardAwayTime returns at once for an awake
    // section and the barn would get nothing.
    FastForwardAwayTime();
    gameObject()->SetActive(true);
}

Barn* WorldSection::SectionBarn() {
    // The flag is kept apart from the pointer so that a section without a barn is also searched
    // just once. A barn added after the first call is not noticed.
    if (!_sectionBarnLooked) {
        _sectionBarn = GetComponentInChildren<Barn>(true);
        _sectionBarnLooked = true;
    }
    return _sectionBarn.get();
}

void WorldSection::FastForward(float totalSeconds) {
    // Negative time counts as 0 and the ceiling of 7200 seconds limits one credit to 120 minutes
    // of work.
    float t = std::clamp(totalSeconds, 0.0f, MAX_CATCH_UP_SECONDS);
    Barn* barn = SectionBarn();
    if (!barn) return;
    for (int i = 0; i < Barn::NB_WORKERS; ++i) {
        IBarnWorker* worker = barn->WorkerAt(i);
        // Only hired workers farm: a second worker of a hired crop adds nothing until it is hired itself.
        if (!worker || !barn->IsSlotHired(i)) continue;
        CropData* crop = worker->WorkerCrop();
        // The cast drops the fraction, and no remainder is carried over: 90 seconds at 2.5 per
        // minute is 3.75, which adds 3.
        int amount = static_cast<int>((t / 60.0f) * worker->GetFillPerMinute());
        barn->AddToBarn(crop, amount);
    }
}

// Usable repeatedly during one sleep, because the clock advances by just the minutes it has
// handled. After 3.5 minutes away it credits 3 and leaves half a minute for the next call. After
// 300 minutes FastForward credits 120, yet the clock moves by all 300, so the excess is dropped.
void WorldSection::FastForwardAwayTime() {
    if (IsAwake()) return;
    double minutes = (Clock::Now() - _lastAwakeTime).TotalMinutes();
    int m = static_cast<int>(std::floor(minutes));
    // Returning without touching _lastAwakeTime lets short waits add up to a full minute. A clock
    // that has gone backwards gives a negative count and ends here too.
    if (m < 1) return;
    FastForward(static_cast<float>(m) * 60.0f);
    _lastAwakeTime = _lastAwakeTime + TimeSpan::FromMinutes(m);
}

// The id is the parcel's position in _unlockedParcels, so that list must keep its order. Cached
// searches are dropped because their arrays have the old length and the new parcel may open a
// shorter way.
int WorldSection::AddToPathFinding(Parcel* parcel) {
    _unlockedParcels.push_back(parcel);
    _pathFindingCache.clear();
    return static_cast<int>(_unlockedParcels.size()) - 1;
}

// Runs one Dijkstra search per starting parcel and caches its result under the start's id, so
// later destinations from the same start only need their path resolved. Both parcels must have
// joined this section, as their ids are used as positions in its list; a negative id gives no
// path.
std::optional<std::vector<Parcel*>> WorldSection::FindPathTo(Parcel* from, Parcel* to) {
    if (!from || !to || from->PathFindingId() < 0 || to->PathFindingId() < 0) return std::nullopt;
    auto it = _pathFindingCache.find(from->PathFindingId());
    if (it == _pathFindingCache.end()) {
        std::vector<Dijkstra::PathNode*> nodes;
        nodes.reserve(_unlockedParcels.size());
        // Nodes go in list order, so that one number serves as path-finding id, index into nodes
        // and index into pi.
        for (Parcel* p : _unlockedParcels) nodes.push_back(&p->PathNode());
        std::vector<int> pi(nodes.size(), -1);
        Dijkstra::DijkstraAlgorithm::Dijkstra(pi, nodes, from->PathFindingId());
        it = _pathFindingCache.emplace(from->PathFindingId(), std::move(pi)).first;
    }
    // The destination comes first and the start second, the reverse of this method's own
    // parameters.
    auto ids = Dijkstra::DijkstraAlgorithm::ResolvePath(to->PathFindingId(), from->PathFindingId(), it->second);
    if (!ids) return std::nullopt;
    std::vector<Parcel*> path;
    path.reserve(ids->size());
    for (int id : *ids) path.push_back(_unlockedParcels[id]);
    return path;
}

// ------------------------------------------------------------------------- 2. island root and lookups

void World::Init() {
    // With no colour picker present the preset is skipped, and the crop table and parcel lookup
    // are still built.
    if (auto* colors = ColorPickerScript::Instance()) colors->Apply(ColorPreset);
    OnAfterDeserialize();
    ComputeParcelHash();
}

void World::ComputeParcelHash() {
    // Rebuilt from nothing, so it can be called again after Parcels changes; until then
    // GetParcelAtIndex answers from the old set. The table holds plain pointers and does not keep
    // parcels alive.
    _parcelsByHash.clear();
    _parcelsByHash.reserve(Parcels.size() * 2);
    for (auto& ref : Parcels)
        if (Parcel* p = ref.get()) {
            auto idx = p->Index();
            // If two parcels share a cell, emplace keeps the one listed first. CheckIslandTemplate
            // rejects such an island.
            _parcelsByHash.emplace(GridKey(idx.x, idx.y), p);
        }
}

// Relies on Sections being sorted by LeftMostX. With starts at 0, 50 and 100, x = 60 stops at the
// third section and returns 1, while x = 50 already belongs to index 1. Anything left of the
// second start gives 0, even x = -5, and anything from 100 on gives 2. An empty list gives -1.
int World::GetSectionIndexForX(float x) const {
    const int n = static_cast<int>(Sections.size());
    for (int j = 1; j < n; ++j)
        if (WorldSection* s = Sections[j].get(); s && x < s->LeftMostX) return j - 1;
    return n - 1;
}

WorldSection* World::GetSectionForX(float x) const {
    int i = GetSectionIndexForX(x);
    return i >= 0 ? Sections[i].get() : nullptr;
}

Parcel* World::GetParcelAtIndex(int x, int z) const {
    auto it = _parcelsByHash.find(GridKey(x, z));
    return it == _parcelsByHash.end() ? nullptr : it->second;
}

Parcel* World::GetParcelAtPosition(float x, float z) const {
    // The second grid component, called y in a parcel's Index(), comes from the world's z.
    return GetParcelAtIndex(WorldController::GetIndexComponent(x), WorldController::GetIndexComponent(z));
}

// -------------------------------------------------------------------------------------- 3. crop table

void World::OnAfterDeserialize() {
    CropDataValuesMap.clear();
    for (CropDataValues& v : _cropDataValues) {
        // The product found by name is stored in the list entry, so a later run need not load it
        // again. Entries that still have no product are left out of the map.
        if (!v.Crop && !v.Name.empty()) v.Crop = CropData::Load(v.Name);
        if (!v.Crop) continue;
        // The map is keyed by the product's address, so lookups need the very same CropData
        // object. For a product listed twice the first entry stays.
        CropDataValuesMap.emplace(v.Crop, CropDataValues(v.Crop, v.DropValue, v.LevelExtraValue, v.DropGenericTime));
    }
}

void World::OnBeforeSerialize() {
    // The list is replaced by the map's content, so the map must be built first or the list ends
    // up empty. Entries come out in the map's pointer order, not in their earlier order.
    _cropDataValues.clear();
    for (auto& [crop, v] : CropDataValuesMap)
        _cropDataValues.emplace_back(v.Crop, v.DropValue, v.LevelExtraValue, v.DropGenericTime);
}

CropDataValues* World::GetCropDataValue(const CropData* crop, bool createIfDoesntExists) {
    if (!crop) return nullptr;
    auto it = CropDataValuesMap.find(crop);
    if (it != CropDataValuesMap.end()) return &it->second;
    if (!createIfDoesntExists) return nullptr;
    auto* c = const_cast<CropData*>(crop);
    // The new entry holds zeros and stays in the map, so afterwards GetCropDropValue returns 0
    // instead of -1 and GetCropDropGenericTime returns 0 instead of its fallback of 1. The
    // returned pointer stays valid while other crops are added, as std::map does not move its
    // elements.
    return &CropDataValuesMap.emplace(crop, CropDataValues(c, 0, 0, 0)).first->second;
}

int World::GetCropDropValue(const CropData* crop) {
    if (CropDataValues* v = GetCropDataValue(crop, false)) return v->DropValue;
    Log::Warning("Crop " + (crop ? crop->cropName : std::string("(none)")) + " doesn't exist in CropDataValues");
    // A value of -1 marks an unlisted crop, so callers must tell it apart from a real value before
    // calculating with it.
    return -1;
}

float World::GetCropLevelExtraValue(const CropData* crop) {
    // Every caller asks for the island's own crops; an unlisted one adds nothing per level.
    if (CropDataValues* v = GetCropDataValue(crop, false)) return v->LevelExtraValue;
    return 0;
}

float World::GetCropDropGenericTime(const CropData* crop) {
    if (CropDataValues* v = GetCropDataValue(crop, false)) return v->DropGenericTime;
    Log::Error("No DropGenericTime for crop: " + (crop ? crop->cropName : std::string("(none)")));
    return 1;
}

// ---------------------------------------------------------------------------------- 4. template checks

namespace {

std::string Where(const std::string& file, const GameObject* go) {
    return file + ": " + (go ? go->path() : std::string("(missing object)")) + ": ";
}

// The first parcel under `root`, in hierarchy order, that `listed` lacks. An island holds thousands of
// components of a few dozen kinds: whether a kind is a parcel is asked once per kind.
Parcel* FindUnlistedParcel(GameObject* root, const std::unordered_set<const Parcel*>& listed) {
    // A plain list searched from the start is enough for a few dozen kinds. Kinds are compared by
    // type_info address; if one type had two addresses it would merely be tested twice.
    std::vector<std::pair<const std::type_info*, bool>> kinds;
    auto isParcel = [&](Component* c) {
        const std::type_info* kind = &typeid(*c);
        for (auto& [k, yes] : kinds)
            if (k == kind) return yes;
        kinds.emplace_back(kind, dynamic_cast<Parcel*>(c) != nullptr);
        return kinds.back().second;
    };
    std::vector<GameObject*> pending{root};
    while (!pending.empty()) {
        GameObject* go = pending.back();
        pending.pop_back();
        for (auto& c : go->components())
            if (isParcel(c.get()))
                if (auto* p = dynamic_cast<Parcel*>(c.get()); !listed.count(p)) return p;
        // Children are pushed last to first because the stack pops from the end. With children A
        // and B, A comes off first and its whole subtree is visited before B.
        for (auto it = go->children().rbegin(); it != go->children().rend(); ++it) pending.push_back(it->get());
    }
    return nullptr;
}

}  // namespace

// Returns the text of the first broken rule, or an empty string when all hold. The order matters:
// the parcel checks call GetSectionForX, which needs the non-null, sorted sections proved first,
// and the product checks need the finished crop set. It also leaves the parcel lookup filled.
std::string CheckIslandTemplate(World& w, const std::string& file) {
    GameObject* root = w.gameObject();
    auto fail = [&](const GameObject* go, const std::string& rule) { return Where(file, go) + rule; };

    // Sections, in X order and in play order.
    if (w.Sections.empty()) return fail(root, "an island needs at least one section");
    for (size_t i = 0; i < w.Sections.size(); ++i) {
        if (!w.Sections[i]) return fail(root, "Sections[" + std::to_string(i) + "] names no section");
        if (i > 0 && w.Sections[i]->LeftMostX < w.Sections[i - 1]->LeftMostX)
            return fail(w.Sections[i]->gameObject(), "sections must be listed by increasing LeftMostX");
    }
    constexpr size_t PLAYED = 7;
    if (w.SectionsInGameplayOrder.size() < PLAYED)
        return fail(root, "an island needs seven sections in gameplay order, it has " +
                              std::to_string(w.SectionsInGameplayOrder.size()));
    for (size_t i = 0; i < w.SectionsInGameplayOrder.size(); ++i) {
        WorldSection* s = w.SectionsInGameplayOrder[i].get();
        if (!s) return fail(root, "SectionsInGameplayOrder[" + std::to_string(i) + "] names no section");
        if (std::find(w.Sections.begin(), w.Sections.end(), w.SectionsInGameplayOrder[i]) == w.Sections.end())
            return fail(s->gameObject(), "a section in gameplay order must also be in Sections");
        // Entries beyond the seventh may lack a barn, but they must still name a section that is
        // in Sections.
        if (i < PLAYED && !s->SectionBarn())
            return fail(s->gameObject(), "each of the first seven sections in gameplay order needs a barn");
    }

    // The final bridge.
    SectionFinal* fin = w.SectionFinalRef.get();
    if (!fin) return fail(root, "an island needs its final section (SectionFinal)");
    if (fin->LockedParcels.size() < 7)
        return fail(fin->gameObject(), "the final section needs seven bridge parcels, it has " +
                                           std::to_string(fin->LockedParcels.size()));
    for (auto& b : fin->LockedParcels)
        if (!b || !b->IsBridge) return fail(fin->gameObject(), "every parcel of the final section must be a bridge");

    if (w.ColorPreset.empty()) return fail(root, "an island needs a colour preset");

    // The crop table: each entry names a product, at most once.
    std::set<const CropData*> listed;
    for (size_t i = 0; i < w._cropDataValues.size(); ++i) {
        CropDataValues& v = w._cropDataValues[i];
        // Resolves the product as OnAfterDeserialize does, but without writing it into the entry.
        CropData* crop = v.Crop ? v.Crop : (v.Name.empty() ? nullptr : CropData::Load(v.Name));
        if (!crop) return fail(root, "crop value " + std::to_string(i) + " (\"" + v.Name + "\") names no product");
        // OnAfterDeserialize would silently keep just the first of two entries, so the second
        // one's values would have no effect.
        if (!listed.insert(crop).second) return fail(root, "the crop value table lists " + crop->cropName + " twice");
    }
    // An empty result means the product is present and listed. A missing product is an error here,
    // so callers for which it is optional test for it first.
    auto needs = [&](const CropData* crop, const GameObject* where, const char* what) -> std::string {
        if (!crop) return fail(where, std::string(what) + " has no product");
        if (!listed.count(crop))
            return fail(where, "the crop value table lacks " + crop->cropName + ", which " + what + " uses");
        return {};
    };

    // Parcels: one per cell, under the section whose X range holds them, producers with unique names.
    std::unordered_set<long long> cells;
    std::unordered_set<std::string> producerNames;
    std::unordered_set<const Parcel*> listedParcels;
    bool hasBridge = false;
    for (size_t i = 0; i < w.Parcels.size(); ++i) {
        Parcel* p = w.Parcels[i].get();
        if (!p) return fail(root, "Parcels[" + std::to_string(i) + "] names no parcel");
        listedParcels.insert(p);
        GameObject* go = p->gameObject();
        Vector3 pos = p->transform()->position();
        auto idx = p->Index();
        if (!cells.insert(GridKey(idx.x, idx.y)).second)
            return fail(go,
                        "a second parcel on grid cell (" + std::to_string(idx.x) + ", " + std::to_string(idx.y) + ")");
        WorldSection* under = go->GetComponentInParent<WorldSection>(true);
        if (!under) return fail(go, "a parcel must lie under a section");
        // The hierarchy and the position must agree. A parcel exactly on a section's LeftMostX
        // belongs to that section, not to the one on its left.
        if (under != w.GetSectionForX(pos.x))
            return fail(go, "the parcel's X " + std::to_string(pos.x) + " lies outside the X range of its section " +
                                under->gameObject()->name());
        if (p->IsBridge) hasBridge = true;
        // Fields, trees, barns and animals share one set of names, so a tree may not be called the
        // same as a barn either.
        auto unique = [&](const Component* c) -> std::string {
            if (!c) return {};
            if (!producerNames.insert(c->gameObject()->name()).second)
                return fail(c->gameObject(), "producer names must be unique on the island");
            return {};
        };
        for (const Component* c :
             {static_cast<const Component*>(p->Field.get()), static_cast<const Component*>(p->Tree.get()),
              static_cast<const Component*>(p->Barn.get()), static_cast<const Component*>(p->Animal.get())})
            if (auto e = unique(c); !e.empty()) return e;
        // A field must have a crop, whereas a tree without Data or an animal without Loot passes.
        if (Field* f = p->Field.get())
            if (auto e = needs(f->Crop, f->gameObject(), "this field"); !e.empty()) return e;
        if (Tree* t = p->Tree.get(); t && t->Data)
            if (auto e = needs(t->Data, t->gameObject(), "this tree"); !e.empty()) return e;
        if (AnimalController* a = p->Animal.get(); a && a->Loot)
            if (auto e = needs(a->Loot, a->gameObject(), "this animal"); !e.empty()) return e;
        if (Merchand* m = p->Merchant.get())
            for (CropData* c : m->Crops)
                if (auto e = needs(c, m->gameObject(), "this merchant"); !e.empty()) return e;
        if (Barn* b = p->Barn.get()) {
            // The upgrade prices are read by level up to the tuning's counts.
            GameController* gc = GameController::Instance();
            // Without a GameController the counts fall back to 21 prices per worker and 100 for
            // capacity. The lower limit of 0 keeps a negative setting from turning into a huge
            // size_t.
            const size_t workerPrices = static_cast<size_t>(std::max(0, (gc ? gc->WorkersNbUpgrades : 20) + 1));
            const size_t barnPrices = static_cast<size_t>(std::max(0, gc ? gc->BarnNbUpgrades : 100));
            if (b->BarnPrices.size() < barnPrices)
                return fail(b->gameObject(), "a barn needs " + std::to_string(barnPrices) +
                                                 " capacity prices, it has " + std::to_string(b->BarnPrices.size()));
            for (const auto* list : {&b->Worker1Prices, &b->Worker2Prices, &b->Worker3Prices})
                if (list->size() < workerPrices)
                    return fail(b->gameObject(), "a barn needs " + std::to_string(workerPrices) +
                                                     " prices for each worker, it has " + std::to_string(list->size()));
            // Workers not yet hired are checked as well, since each can be hired later and would
            // then add its product to the barn.
            for (IBarnWorker* worker : b->WorkerList())
                if (auto e = needs(worker->WorkerCrop(), b->gameObject(), "a worker of this barn"); !e.empty())
                    return e;
        }
    }
    // Has to follow the loop, which fills listedParcels. An unlisted parcel would have escaped the
    // checks above and be absent from the grid lookup.
    if (Parcel* unlisted = FindUnlistedParcel(root, listedParcels))
        return fail(unlisted->gameObject(), "every parcel of the island must be listed in Parcels");
    // Covers merchants that no parcel refers to; empty slots in this list are allowed.
    for (auto& m : w.Merchants)
        if (m)
            for (CropData* c : m->Crops)
                if (auto e = needs(c, m->gameObject(), "this merchant"); !e.empty()) return e;
    if (hasBridge) {
        CropData* fish = CropData::Load("SmallFish");
        if (auto e = needs(fish, root, "the bridges' fishing"); !e.empty()) return e;
    }

    // The farmer starts on ground of the start area.
    w.ComputeParcelHash();
    Parcel* start = w.GetParcelAtPosition(w.PlayerStartPos.x, w.PlayerStartPos.z);
    if (!start || start->IsLocked) return fail(root, "PlayerStartPos must lie on a parcel unlocked in the template");
    return {};
}

// ---------------------------------------------------------------------------------------- 5. descriptions

World* WorldDescription::Template() {
    if (World* w = _template.get()) return w;
    // A failed load or check is remembered: later calls return null without reading the file or
    // logging again.
    if (!_error.empty()) return nullptr;
    const std::string path = "Worlds/" + ID;
    const std::string file = path + ".json";
    GameObject* root = nullptr;
    try {
        root = static_cast<GameObject*>(Resources::LoadOrThrow(path, reflect::TypeOf<GameObject>()));
    } catch (const std::exception& e) {
        _error = e.what();
    }
    if (root && _error.empty()) {
        World* w = root->GetComponent<World>();
        if (!w)
            _error = file + ": " + root->name() + ": an island template's root needs a World";
        else
            _error = CheckIslandTemplate(*w, file);
        // Stored only after the check has passed, so a template that breaks a rule is never handed
        // out.
        if (_error.empty()) _template = w;
    }
    if (!_error.empty()) Log::Error(_error);
    return _template.get();
}

World* WorldDescription::TakeTemplate() {
    World* w = Template();
    if (!w) return nullptr;
    // The cache has to let go of the object, because the caller turns it into the live island and
    // a later load must not return that same one.
    Resources::ForgetPrefab("Worlds/" + ID);
    _template = nullptr;
    return w;
}

void WorldDescription::DropTemplate() {
    // After TakeTemplate the reference is null, so an island already handed over is not destroyed
    // here.
    if (World* w = _template.get()) Object::DestroyImmediate(w->gameObject());
    _template = nullptr;
}

}  // namespace farm
