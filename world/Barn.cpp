// A section's barn. Sections: 1. the rules, 2. the save repair, 3. set-up and the frame, 4. deliveries
// and the bags, 5. tables and prices, 6. contact and the transfer, 7. upgrades, the ready time, the look
// and the skins.
#include "world/Barn.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "characters/PlayerController.h"
#include "engine/core/GameObject.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/services/Log.h"
#include "engine/services/Random.h"
#include "engine/time/Time.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tween.h"
#include "farm/CropData.h"
#include "farm/FarmSave.h"
#include "farm/GameController.h"
#include "framework/FarmSoundManager.h"
#include "ui/BarnHUD.h"
#include "ui/UIController.h"
#include "world/Drop.h"
#include "world/Parcel.h"
#include "world/Producers.h"
#include "world/WorldController.h"

namespace farm {

using namespace engine;

// ------------------------------------------------------------------------------------------ 1. the rules

namespace BarnRules {

// Goes in a straight line from minCapacity at level 0 to maxCapacity at level == levels, rounded
// down: 100 to 10000 over 100 levels gives 5050 at level 50. The max(1, levels) keeps a zero count
// from dividing by zero.
int CapacityAt(int level, int minCapacity, int maxCapacity, int levels) {
    float t = static_cast<float>(level) / static_cast<float>(std::max(1, levels));
    return Mathf::FloorToInt(Mathf::Lerp(static_cast<float>(minCapacity), static_cast<float>(maxCapacity), t));
}

// The same straight line without the rounding: 1.0 to 1.5 over 20 levels gives 1.25 at level 10.
float WorkerSpeedAt(int level, float minSpeed, float maxSpeed, int levels) {
    return Mathf::Lerp(minSpeed, maxSpeed, static_cast<float>(level) / static_cast<float>(std::max(1, levels)));
}

// An index outside the table gives -1, which the callers recognise as "no price" by testing for a
// value below 0. Inflation multiplies the table's entry: 200 at inflation 3 costs 600.
HugeNumber PriceAt(const std::vector<HugeNumber>& prices, int index, int inflation) {
    if (index < 0 || index >= static_cast<int>(prices.size())) return HugeNumber(-1);
    return prices[index] * HugeNumber(inflation);
}

// The fill is measured against all crops at full capacity: 150 units of 2 crops at capacity 100
// fill 0.75, so 6 of 8 bags show. Rounding down keeps the last bag for a full barn. The product is
// taken in floats, so a large capacity cannot overflow an int.
int BagsFor(int total, int crops, int capacity, int bagCount) {
    if (crops <= 0 || capacity <= 0 || bagCount <= 0) return 0;
    float fill = static_cast<float>(total) / (static_cast<float>(crops) * static_cast<float>(capacity));
    return std::clamp(Mathf::FloorToInt(Mathf::Clamp01(fill) * static_cast<float>(bagCount)), 0, bagCount);
}

// ------------------------------------------------------------------------------------- 2. the save repair

std::vector<std::string> RepairSaves(std::vector<BarnSave>& records, const std::set<std::string>& barnNames,
                                     int workerLevels, int barnLevels) {
    // Goes through the records in order, moves the usable ones into a new list that replaces the
    // caller's, and returns one message per change. An empty result means that nothing was dropped
    // or altered.
    std::vector<std::string> messages;
    std::set<std::string> seen;
    std::vector<BarnSave> kept;
    for (BarnSave& r : records) {
        const std::string who = "Barn record \"" + r.ID + "\"";
        if (!barnNames.contains(r.ID)) {
            messages.push_back(who + " names no barn of this island: dropped");
            continue;
        }
        // The first record of a name wins, which matches the lookups in Init and Save: both stop
        // at the first match.
        if (!seen.insert(r.ID).second) {
            messages.push_back(who + " appears again: the later one is dropped");
            continue;
        }
        for (size_t i = 0; i < BarnSave::SLOTS; ++i) {
            int& level = r.WorkersUpgradesIndexes[i];
            // Level -1 is valid and means that the worker is not hired. With 20 levels, 25 becomes
            // 19 and -4 becomes -1; the inner max keeps the clamp's bounds in order even when
            // there are no levels.
            if (level < -1 || level >= workerLevels) {
                int fixed = std::clamp(level, -1, std::max(-1, workerLevels - 1));
                messages.push_back(who + ": worker " + std::to_string(i + 1) + " level " + std::to_string(level) +
                                   " is out of range: " + std::to_string(fixed) + " kept");
                level = fixed;
            }
            // Only the lower bound is checked here; Init cuts a stock that is too large down to
            // the barn's capacity.
            if (r.Crops[i] < 0) {
                messages.push_back(who + ": stock " + std::to_string(r.Crops[i]) + " is below 0: 0 kept");
                r.Crops[i] = 0;
            }
            if (r.SkinIDs[i].empty()) {
                messages.push_back(who + ": worker " + std::to_string(i + 1) + " has no skin: BaseWorker kept");
                r.SkinIDs[i] = "BaseWorker";
            }
        }
        // Unlike a worker, the barn has no "not hired" state, so its lowest level is 0: with 100
        // levels, 120 becomes 99 and -1 becomes 0.
        if (r.BarnUpgrade < 0 || r.BarnUpgrade >= barnLevels) {
            int fixed = std::clamp(r.BarnUpgrade, 0, std::max(0, barnLevels - 1));
            messages.push_back(who + ": capacity level " + std::to_string(r.BarnUpgrade) +
                               " is out of range: " + std::to_string(fixed) + " kept");
            r.BarnUpgrade = fixed;
        }
        // The record is moved from, so every check on it has to come before this line.
        kept.push_back(std::move(r));
    }
    records = std::move(kept);
    return messages;
}

}  // namespace BarnRules

// ------------------------------------------------------------------------------------ 3. set-up and the frame

namespace {

GameController* GC() { return GameController::Instance(); }

// Null when no game save is there, so callers must test the result. Init passes create as true;
// the later lookups pass false, so reading a stock does not ask for a new island record.
WorldSave* CurrentWorldSave(bool create) {
    FarmSave* save = GameController::GameSave();
    WorldController* wc = WorldController::Instance();
    return save ? save->GetWorldSave(wc ? wc->CurrentWorldIndex : 0, create) : nullptr;
}

bool HasPet(const char* id) {
    FarmSave* save = GameController::GameSave();
    return save && save->HasPet(id);
}

}  // namespace

void Barn::Awake() {
    if (!Parcel) Parcel = GetComponentInParent<farm::Parcel>(true);
    // Workers stay hidden until RefreshUpgrades finds their slot hired, and bags until ShowBags is
    // given a stock to show.
    for (auto& w : Workers)
        if (w) w->gameObject()->SetActive(false);
    for (auto& b : Bags)
        if (b) b->SetActive(false);
}

// Null until Init has found or made the record, which is why the methods below do nothing or give
// a neutral answer before that. The record is found by the object's name, so renaming the object
// cuts it off from its stock. The pointer is fetched anew for each use and not stored.
BarnSave* Barn::Save() const {
    if (!_initialized) return nullptr;
    WorldSave* ws = CurrentWorldSave(false);
    if (!ws) return nullptr;
    // The island's load leaves one record per barn; the first is the one kept.
    for (BarnSave& r : ws->Barns)
        if (r.ID == gameObject()->name()) return &r;
    return nullptr;
}

// Null for a slot out of range, an empty slot or a component that is no IBarnWorker, so callers
// can loop up to NB_WORKERS whatever the size of Workers.
IBarnWorker* Barn::WorkerAt(int slot) const {
    if (slot < 0 || slot >= static_cast<int>(Workers.size())) return nullptr;
    return dynamic_cast<IBarnWorker*>(Workers[slot].get());
}

// Empty slots are left out, so a position in this list is not a slot number.
std::vector<IBarnWorker*> Barn::WorkerList() const {
    std::vector<IBarnWorker*> out;
    for (int i = 0; i < static_cast<int>(Workers.size()); ++i)
        if (IBarnWorker* w = WorkerAt(i)) out.push_back(w);
    return out;
}

// Finds or creates this barn's record and brings the object in line with it: levels first, then
// the crop table, the upgrades and last the stock, which needs the capacity. A second call returns
// at once.
void Barn::Init(bool fromInit) {
    if (_initialized) return;
    gameObject()->SetActive(true);
    if (!fromInit) farm::Parcel::PopTween(transform(), nullptr, 1.0f);
    if (UIController* ui = UIController::Instance()) HUD = ui->SpawnHUDForBarn(this);
    WorldSave* ws = CurrentWorldSave(true);
    if (!ws) {
        Log::Error("Barn " + gameObject()->name() + " has no island record to keep its stock in");
        return;
    }
    BarnSave* save = nullptr;
    for (BarnSave& r : ws->Barns)
        if (r.ID == gameObject()->name()) {
            save = &r;
            break;
        }
    if (!save) save = &ws->Barns.emplace_back(gameObject()->name());
    // Has to be set before RefreshUpgrades, because Save() returns null until then and the
    // upgrades would not be applied.
    _initialized = true;
    for (int i = 0; i < NB_WORKERS; ++i)
        if (IBarnWorker* w = WorkerAt(i)) w->SetLevel(save->WorkersUpgradesIndexes[i]);
    _purseDico.clear();
    // One entry per distinct crop, in slot order: three workers on two crops give two entries. The
    // position k in this table also indexes _pendingCredit and the record's Crops, so changing the
    // order of the workers would hand a saved stock to another crop.
    for (IBarnWorker* w : WorkerList()) {
        CropData* crop = w->WorkerCrop();
        if (!crop) continue;
        if (std::none_of(_purseDico.begin(), _purseDico.end(), [crop](const auto& e) { return e.first == crop; }))
            _purseDico.emplace_back(crop, 0);
    }
    _pendingCredit.assign(_purseDico.size(), 0);
    // Also loads _barnLevel, on which the Capacity() call below depends.
    RefreshUpgrades();
    const int capacity = Capacity();
    for (size_t k = 0; k < _purseDico.size() && k < BarnSave::SLOTS; ++k)
        if (save->Crops[k] > 0) {
            // A record from a bigger barn (the VIP's) keeps no more than this one holds.
            _purseDico[k].second = std::min(save->Crops[k], capacity);
            _empty = false;
        }
    if (BarnHUD* hud = HUD.get()) hud->Refresh();
    // The sacks show a stocked barn as it loads, not only after its next delivery.
    RefreshFullness();
}

void Barn::Update() {
    if (!_initialized) return;
    // Interact restarts this countdown at every touch that reaches the popup step, so the popup
    // closes once the player has been away for TIME_TO_CLOSE_POPUP.
    if (_popupOpenedForThisBarn) {
        _closeTimer -= Time::deltaTime();
        if (_closeTimer <= 0) ClosePopupIfOpen();
    }
    BarnHUD* hud = HUD.get();
    if (!hud) return;
    GameController* gc = GC();
    PlayerController* farmer = gc ? gc->Player.get() : nullptr;
    // Compares squared lengths to spare a square root: 100 means within 10 units of the barn.
    bool near = farmer && gameObject()->activeInHierarchy() &&
                (farmer->transform()->position() - transform()->position()).sqrMagnitude() <= 100.0f;
    // The upgrade popup, while open, hides every barn's panel.
    if (UIController* ui = UIController::Instance(); ui && ui->IsWorkerPopupOpen()) near = false;
    if (hud->gameObject()->activeSelf() != near) hud->gameObject()->SetActive(near);
    if (near) hud->UpdatePos();
}

// A disabled component gets no Update, so the panel would stay on screen if it were not hidden
// here.
void Barn::OnDisable() {
    if (BarnHUD* hud = HUD.get()) hud->gameObject()->SetActive(false);
}

// The panel lives under the HUD: it goes with its barn (a world change would leave it behind).
void Barn::OnDestroy() {
    if (BarnHUD* hud = HUD.get()) GameObject::Destroy(hud->gameObject());
}

// ------------------------------------------------------------------------------ 4. deliveries and the bags

int Barn::Stock(const CropData* crop) const {
    // A result of 0 means either an empty stock or a crop that this barn does not keep.
    for (const auto& [c, n] : _purseDico)
        if (c == crop) return n;
    return 0;
}

void Barn::SetPurseDico(std::vector<std::pair<CropData*, int>> dico) {
    _purseDico = std::move(dico);
    // Pending amounts are tied to table positions, which may now stand for other crops, so they
    // are cleared and resized together with the table.
    _pendingCredit.assign(_purseDico.size(), 0);
    _empty = std::all_of(_purseDico.begin(), _purseDico.end(), [](const auto& e) { return e.second <= 0; });
    WriteStocks();
    if (BarnHUD* hud = HUD.get()) hud->Refresh();
}

bool Barn::IsWorkerOfCropTypeUnlocked(const CropData* crop) const {
    BarnSave* save = Save();
    if (!save || !crop) return false;
    // Several slots may grow the same crop; one hired worker among them is enough.
    for (int i = 0; i < NB_WORKERS; ++i)
        if (IBarnWorker* w = WorkerAt(i); w && w->WorkerCrop() == crop && save->WorkersUpgradesIndexes[i] != -1)
            return true;
    return false;
}

bool Barn::AnyWorkerHired() const {
    BarnSave* save = Save();
    return save && std::any_of(save->WorkersUpgradesIndexes.begin(), save->WorkersUpgradesIndexes.end(),
                               [](int level) { return level >= 0; });
}

bool Barn::IsSlotHired(int slot) const {
    BarnSave* save = Save();
    return save && slot >= 0 && slot < NB_WORKERS && save->WorkersUpgradesIndexes[slot] >= 0;
}

// Deliveries are ignored for an amount of 0 or less, for a crop outside the table and for a crop
// whose workers are not hired. What goes beyond the capacity is dropped: 95 in stock plus 20 at
// capacity 100 gives 100.
void Barn::AddToBarn(CropData* data, int amount) {
    if (amount <= 0 || !data) return;
    auto it = std::find_if(_purseDico.begin(), _purseDico.end(), [data](const auto& e) { return e.first == data; });
    if (it == _purseDico.end() || !IsWorkerOfCropTypeUnlocked(data)) return;
    _empty = false;
    // Summed in 64 bits: a huge delivery never wraps past the cap.
    it->second = static_cast<int>(std::min<long long>(static_cast<long long>(it->second) + amount, Capacity()));
    if (BarnHUD* hud = HUD.get()) hud->Refresh();
    RefreshFullness();
    WriteStocks();
}

// The record holds the stock and what a running transfer has not yet credited, so that a save in
// between loses nothing.
void Barn::WriteStocks() {
    BarnSave* save = Save();
    if (!save) return;
    // With 30 in stock and 50 still on the way to the player, 80 is written. Slots beyond the crop
    // table are written as 0, and the sum is capped so that it cannot wrap an int.
    for (size_t k = 0; k < BarnSave::SLOTS; ++k) {
        long long n = 0;
        if (k < _purseDico.size()) n = static_cast<long long>(_purseDico[k].second) + _pendingCredit[k];
        save->Crops[k] = static_cast<int>(std::min<long long>(n, INT32_MAX));
    }
}

// Bags follow the stock of all crops together: with two crops, one full and one empty, half of the
// bags show.
void Barn::RefreshFullness() {
    int total = 0;
    for (const auto& e : _purseDico) total += e.second;
    ShowBags(BarnRules::BagsFor(total, static_cast<int>(_purseDico.size()), Capacity(), static_cast<int>(Bags.size())));
}

// The first _nbVisibleBags bags are the visible ones, and only the difference is switched: going
// from 6 to 4 hides indexes 5 and 4. That is why the count drops before the access on the way down
// and rises after it on the way up.
void Barn::ShowBags(int target) {
    target = std::clamp(target, 0, static_cast<int>(Bags.size()));
    while (_nbVisibleBags > target) {
        --_nbVisibleBags;
        if (GameObject* b = Bags[_nbVisibleBags].get()) b->SetActive(false);
    }
    while (_nbVisibleBags < target) {
        if (GameObject* b = Bags[_nbVisibleBags].get()) b->SetActive(true);
        ++_nbVisibleBags;
    }
}

// The mean fill over the hired workers, not over the crops, so a crop with two hired workers
// counts twice. Fills of 50 and 100 at capacity 100 give 0.75; -1 means there is nothing to
// measure.
float Barn::GetActualFullnessRatio() const {
    if (_purseDico.empty()) return -1;
    BarnSave* save = Save();
    if (!save) return -1;
    const float capacity = static_cast<float>(std::max(1, Capacity()));
    float sum = 0;
    int hired = 0;
    for (int i = 0; i < NB_WORKERS; ++i) {
        IBarnWorker* w = WorkerAt(i);
        if (!w || save->WorkersUpgradesIndexes[i] < 0) continue;
        sum += static_cast<float>(Stock(w->WorkerCrop())) / capacity;
        ++hired;
    }
    return hired ? sum / static_cast<float>(hired) : -1.0f;
}

// ---------------------------------------------------------------------------------- 5. tables and prices

int Barn::GetCapacityAtLevel(int level) {
    // The plain table value, without the subscription's multiplier, which Capacity() adds. The
    // literals stand in while there is no game controller.
    GameController* gc = GC();
    return BarnRules::CapacityAt(level, gc ? gc->BarnMinCapacity : 100, gc ? gc->BarnMaxCapacity : 10000,
                                 gc ? gc->BarnNbUpgrades : 100);
}

// The slot is not used: all workers share one speed curve.
float Barn::GetWorkerSpeedCapacityAtLevel(int level, int) {
    GameController* gc = GC();
    return BarnRules::WorkerSpeedAt(level, gc ? gc->WorkerSpeedMin : 1.0f, gc ? gc->WorkerSpeedMax : 1.5f,
                                    gc ? gc->WorkersNbUpgrades : 20);
}

int Barn::Capacity() const {
    FarmSave* save = GameController::GameSave();
    GameController* gc = GC();
    // The multiplier applies on top of the level's capacity: 2 x 5050 gives 10100. It goes away
    // with the subscription, which is why Init caps a loaded stock.
    float m = save && save->VIPSubscription && gc ? gc->ParrotMultiplier : 1.0f;
    return Mathf::FloorToInt(m * static_cast<float>(GetCapacityAtLevel(_barnLevel)));
}

HugeNumber Barn::GetWorkerPriceAtLevel(int w, int level) const {
    if (w < 0 || w >= NB_WORKERS) {
        Log::Error("Barn " + gameObject()->name() + ": no worker " + std::to_string(w));
        return HugeNumber(-1);
    }
    GameController* gc = GC();
    // The level passed in is the current one and the price is that of the next, at index level +
    // 1: -1, not hired, reads entry 0, the hiring price. Levels past the last are treated as the
    // last.
    level = std::min(level, (gc ? gc->WorkersNbUpgrades : 20) - 1);
    const std::vector<HugeNumber>& list = w == 0 ? Worker1Prices : w == 1 ? Worker2Prices : Worker3Prices;
    WorldController* wc = WorldController::Instance();
    HugeNumber price = BarnRules::PriceAt(list, level + 1, wc ? wc->EconomyInflation() : 1);
    if (price < HugeNumber(0))
        Log::Error("Barn " + gameObject()->name() + ": worker " + std::to_string(w + 1) + " has no price for level " +
                   std::to_string(level + 1));
    return price;
}

// Here the index is the level itself, since a barn starts at level 0 and not at -1: entry 0 is the
// price of the first upgrade.
HugeNumber Barn::GetBarnCapacityPriceAtLevel(int level) const {
    GameController* gc = GC();
    level = std::min(level, (gc ? gc->BarnNbUpgrades : 100) - 1);
    WorldController* wc = WorldController::Instance();
    HugeNumber price = BarnRules::PriceAt(BarnPrices, level, wc ? wc->EconomyInflation() : 1);
    if (price < HugeNumber(0))
        Log::Error("Barn " + gameObject()->name() + ": no capacity price for level " + std::to_string(level));
    return price;
}

// --------------------------------------------------------------------------------- 6. contact and the transfer

bool Barn::CanBeTouched() const {
    // The barn can be reached only from the parcel at y - 1, so it does not react while that one
    // is absent or locked. A running transfer blocks it too, so the same goods are not taken
    // twice.
    const farm::Parcel* p = Parcel.get();
    WorldController* wc = WorldController::Instance();
    if (!p || !wc || _transferingToPlayer) return false;
    auto idx = const_cast<farm::Parcel*>(p)->Index();
    farm::Parcel* front = wc->GetParcelAtIndex(idx.x, idx.y - 1);
    return front && !front->IsLocked;
}

void Barn::Interact(Component* sender) {
    if (!CanBeTouched()) return;
    const int frame = Time::frameCount();
    // Contact counts as unbroken when the last touch was in the frame just before: 100 then 101
    // continues, 100 then 103 starts anew. Touches during a transfer return above without being
    // recorded, so the first one after it counts as new.
    _consecutiveInteraction = frame == _lastFrameInteracted + 1;
    _lastFrameInteracted = frame;
    if (!dynamic_cast<PlayerController*>(sender)) return;
    UIController* ui = UIController::Instance();
    const bool popupOpen = ui && ui->IsWorkerPopupOpen();
    // Stock goes first; the upgrade popup is for an empty barn, or keeps being refreshed when it
    // is already open.
    if (!_empty && !popupOpen) {
        TransferToPlayer(nullptr);
        return;
    }
    // After the cross is used, standing on does not reopen the popup; breaking the contact and
    // coming back clears the flag.
    if (_consecutiveInteraction && PopupHasBeenClosedByCross) return;
    if (!_consecutiveInteraction) PopupHasBeenClosedByCross = false;
    _closeTimer = TIME_TO_CLOSE_POPUP;
    if (!popupOpen && ui && ui->OpenWorkerPopup(this)) {
        // Arms the haptic again for the next transfer, as TransferToPlayer gives it only while
        // this flag is false.
        _triggeredTransferHaptic = false;
        _popupOpenedForThisBarn = true;
    }
}

void Barn::ClosePopupIfOpen() {
    _popupOpenedForThisBarn = false;
    if (UIController* ui = UIController::Instance(); ui && ui->IsWorkerPopupOpen()) ui->CloseWorkerPopup();
}

// Empties the barn at once but credits the player only after TRANSFER_SECONDS, while drops bounce
// and fly to the HUD. Until then the amounts wait in _pendingCredit, which WriteStocks adds to the
// record. A null start means the goods come from the barn itself.
void Barn::TransferToPlayer(Transform* fromTransform) {
    const bool fromBarn = !fromTransform;
    if (!fromTransform) fromTransform = transform();
    _transferingToPlayer = true;
    if (!_triggeredTransferHaptic) {
        GameController::TriggerHaptics(HapticFeedbackType::ImpactMedium);
        _triggeredTransferHaptic = true;
    }
    GameController* gc = GC();
    UIController* ui = UIController::Instance();
    const bool dog = HasPet("Dog");
    const Vector3 P = fromTransform->position();
    // The delayed calls test this reference before touching the barn, which may be destroyed
    // before they run.
    Ref<Barn> self(this);
    bool any = false;
    for (size_t k = 0; k < _purseDico.size(); ++k) {
        CropData* crop = _purseDico[k].first;
        int n = _purseDico[k].second;
        if (n == 0 || !crop) continue;
        any = true;
        // The drops are only for show and do not carry the amount: a stock of 3 shows at most 3,
        // and one of 5000 shows no more than the random pick.
        const int visuals = std::min(Random::Range(8, 15), n);
        // The first unit is there at once, so that its cell exists when the icons arrive.
        if (gc && ui && !ui->HasInventoryCell(crop)) {
            gc->AddToInventory(crop, 1, false);
            // Keeps the total right: of 40 units, 1 is given now and 39 remain for the delayed
            // credit.
            --n;
        }
        // The two thuds go with the two landings of the bounce below, at 0.6 s and 1.0 s plus each
        // drop's own delay; the second is softer.
        Tweens::DelayedCall(0.5f, [] {
            if (FarmSoundManager* s = FarmSoundManager::Instance()) s->Play("GroundThud", false, 0.3f);
        }).SetLink(gameObject());
        Tweens::DelayedCall(0.9f, [] {
            if (FarmSoundManager* s = FarmSoundManager::Instance()) s->Play("GroundThud", false, 0.1f);
        }).SetLink(gameObject());
        for (int v = 0; v < visuals; ++v) {
            Drop* drop = MakeCropDrop(crop);
            if (!drop) continue;
            drop->transform()->SetPosition(P);
            drop->Init(crop, dog && Random::Range(0.0f, 1.0f) >= 0.75f);
            if (dynamic_cast<SpriteDrop*>(drop))
                drop->transform()->SetLocalScale(Vector3::one() * crop->DropSpriteScale);
            // Landing in the half circle on the camera's side (-z) of the start.
            float a = Random::Range(-90.0f, 90.0f) * Mathf::Deg2Rad;
            float d = Random::Range(1.75f, 3.25f);
            // An angle of 0 and a distance of 2 land at P + (0, 0.25, -2). The cosine is not
            // negative between -90 and 90 degrees, so no drop lands behind the start.
            Vector3 L = P + Vector3(-std::sin(a), 0, -std::cos(a)) * d + Vector3(0, 0.25f, 0);
            Transform* t = drop->transform();
            Ref<Drop> ref(drop);
            Sequence s = Tweens::NewSequence();
            s.Append(DOMoveY(t, L.y + 2, 0.3f).SetEase(Ease::OutQuad));
            s.Append(DOMoveY(t, L.y, 0.3f).SetEase(Ease::InQuad));
            s.Append(DOMoveY(t, L.y + 1, 0.2f).SetEase(Ease::OutQuad));
            s.Append(DOMoveY(t, L.y, 0.2f).SetEase(Ease::InQuad));
            // The four hops last 0.3 + 0.3 + 0.2 + 0.2 = 1.0 s, the same as the sideways moves
            // inserted at 0, so the drop stops moving as it lands for the last time.
            s.Insert(0, DOMoveX(t, L.x, 1.0f).SetEase(Ease::Linear));
            s.Insert(0, DOMoveZ(t, L.z, 1.0f).SetEase(Ease::Linear));
            s.SetDelay(Random::Range(0.0f, 0.2f));
            s.SetLink(drop->gameObject());
            s.OnComplete([ref, crop] {
                Tweens::DelayedCall(0.2f, [ref, crop] {
                    if (!ref) return;
                    Transform* c = ref->DropCenter ? ref->DropCenter.get() : ref->transform();
                    if (UIController* u = UIController::Instance())
                        u->FlyCrop(crop, c->position(), 0.6f, 0, true, false, [] {
                            if (FarmSoundManager* fs = FarmSoundManager::Instance())
                                fs->PlayOnce("ItemDropPlop", true, 1, 1, 0.001f);
                        });
                    if (GameController* g = GameController::Instance()) g->UpdateCropsSave();
                    Tweens::DelayedCall(0.1f, [ref] {
                        if (ref) ref->DestroyDrop();
                    }).SetLink(ref->gameObject());
                }).SetLink(ref->gameObject());
            });
        }
        // The dog's bonus goes to the player, not into the record: at a multiplier of 1.3, 39
        // units become 51 for the inventory while 39 stay pending. An interrupted transfer thus
        // leaves the plain amount behind.
        const int taken = n;
        if (dog) n = Mathf::CeilToInt((gc ? gc->DogBarnMultiplier : 1.3f) * static_cast<float>(n));
        _pendingCredit[k] += taken;
        // Tied to the barn: a world change in between keeps the units in the record, not in the next island.
        Tweens::DelayedCall(TRANSFER_SECONDS, [self, k, crop, n, taken] {
            if (!self) return;
            if (GameController* g = GameController::Instance()) {
                // The credit, the cut of the pending amount and the write belong in one callback;
                // a save between them would count the units twice or lose them.
                g->AddToInventory(crop, n, false);
                // A stock table replaced meanwhile (the debug fill) has nothing pending any more.
                if (k < self->_pendingCredit.size())
                    self->_pendingCredit[k] = std::max(0, self->_pendingCredit[k] - taken);
                self->WriteStocks();
                g->UpdateCropsSave();
            }
        }).SetLink(gameObject());
    }
    if (any)
        if (FarmSoundManager* s = FarmSoundManager::Instance()) s->Play("BarnCollect", false, 1, 1);
    const float from = Bags.empty() ? 0.0f : static_cast<float>(_nbVisibleBags) / static_cast<float>(Bags.size());
    // Held by a shared pointer because the getter and setter run long after this method has
    // returned. The tween takes the visible share, such as 6 of 8 or 0.75, down to 0.
    auto fill = std::make_shared<float>(from);
    Tweens::To<float>(
        [fill] { return *fill; },
        [self, fill](const float& v) {
            *fill = v;
            if (self) self->ShowBags(Mathf::FloorToInt(Mathf::Clamp01(v) * static_cast<float>(self->Bags.size())));
        },
        0.0f, 1.0f)
        .SetEase(Ease::OutQuad)
        .SetLink(gameObject());
    // Cleared now and not at the end, so that deliveries during the transfer start from 0 and are
    // kept. The write has to follow the pending amounts set above, or the record would show an
    // empty barn.
    for (auto& e : _purseDico) e.second = 0;
    WriteStocks();
    if (BarnHUD* hud = HUD.get()) hud->Refresh();
    Tweens::DelayedCall(TRANSFER_SECONDS, [self, fromBarn] {
        if (!self) return;
        self->_transferingToPlayer = false;
        // What workers delivered meanwhile stays collectable.
        self->_empty =
            std::all_of(self->_purseDico.begin(), self->_purseDico.end(), [](const auto& e) { return e.second <= 0; });
        // Workers that stopped because the barn could not take their goods go on, now that there
        // is room.
        for (int i = 0; i < NB_WORKERS; ++i)
            if (IBarnWorker* w = self->WorkerAt(i); w && w->IsWaitingForBarn()) w->ContinueWorking();
        (void)fromBarn;  // the dog's celebration comes with the pets
    }).SetLink(gameObject());
}

// ------------------------------------------------------------ 7. upgrades, the ready time, the look, skins

void Barn::RefreshUpgrades() {
    // Brings workers and capacity in line with the record. Slots that are not hired are hidden and
    // get neither skin nor speed.
    BarnSave* save = Save();
    if (!save) return;
    for (int i = 0; i < NB_WORKERS; ++i) {
        const int level = save->WorkersUpgradesIndexes[i];
        IBarnWorker* w = WorkerAt(i);
        if (w && level >= 0) {
            w->InitForBarn(this, save->SkinIDs[i]);
            w->SetBaseSpeed(GetWorkerSpeedCapacityAtLevel(level, i));
        }
        if (i < static_cast<int>(Workers.size()) && Workers[i]) Workers[i]->gameObject()->SetActive(level >= 0);
    }
    // Capacity() reads this copy and not the record, so a change of BarnUpgrade takes effect only
    // after this method has run.
    _barnLevel = save->BarnUpgrade;
    if (BarnHUD* hud = HUD.get()) hud->Refresh();
}

// The caller must have written the new level to the record already; this method only applies and
// celebrates it. An index outside the worker slots skips the worker's step and serves for a
// capacity upgrade.
void Barn::UpgradeBought(int upgradeIdx) {
    BarnSave* save = Save();
    if (!save) return;
    if (upgradeIdx >= 0 && upgradeIdx < NB_WORKERS)
        if (IBarnWorker* w = WorkerAt(upgradeIdx)) w->SetLevel(save->WorkersUpgradesIndexes[upgradeIdx]);
    if (ParticleSystem* fx = BarnFX.get()) fx->Play();
    if (MeshFilter* mesh = RootMesh.get()) {
        Transform* t = mesh->transform();
        // Upgrades bought in quick succession would otherwise start a new stretch from a
        // half-deformed barn.
        Tweens::Kill(t);
        t->SetLocalScale(Vector3::one());
        Sequence s = Tweens::NewSequence();
        s.Append(DOScale(t, Vector3(0.9f, 1.2f, 0.9f), 0.1f).SetEase(Ease::OutQuad));
        s.Append(DOScale(t, Vector3::one(), 1.0f).SetEase(Ease::OutElastic, 1.55f));
        s.SetLink(gameObject());
    }
    RefreshUpgrades();
}

void Barn::MaxOut() {
    BarnSave* save = Save();
    if (!save) return;
    GameController* gc = GC();
    // Levels count from 0, so the highest is the number of upgrades less one: 99 of 100. Each
    // level is written before UpgradeBought, which reads it back.
    save->BarnUpgrade = (gc ? gc->BarnNbUpgrades : 100) - 1;
    UpgradeBought(3);
    for (int i = 0; i < NB_WORKERS; ++i) {
        save->WorkersUpgradesIndexes[i] = (gc ? gc->WorkersNbUpgrades : 20) - 1;
        UpgradeBought(i);
    }
    RefreshUpgrades();
}

// The time when the last hired worker's crop is full, found as the latest of the single times.
// There is no value without a record or a hired worker.
std::optional<DateTime> Barn::GetETA() const {
    BarnSave* save = Save();
    if (!save) return std::nullopt;
    const DateTime now = DateTime::Now();
    std::optional<DateTime> latest;
    for (int i = 0; i < NB_WORKERS; ++i) {
        IBarnWorker* w = WorkerAt(i);
        if (!w || save->WorkersUpgradesIndexes[i] == -1) continue;
        float perMinute = w->GetFillPerMinute();
        double missing = std::max(0, Capacity() - Stock(w->WorkerCrop()));
        // 60 missing units at 12 per minute give 5 minutes from now, and a full crop gives now. A
        // rate that is zero or not finite gets 1e8 minutes, the same ceiling as very slow ones, so
        // the date stays bounded.
        DateTime eta = missing <= 0                                ? now
                       : perMinute > 0 && std::isfinite(perMinute) ? now.AddMinutes(std::min(missing / perMinute, 1e8))
                                                                   : now.AddMinutes(1e8);
        if (!latest || eta > *latest) latest = eta;
    }
    return latest;
}

void Barn::SetBigBarn(bool bigBarn) {
    MeshFilter* mesh = RootMesh.get();
    if (!mesh) return;
    // Without a mesh for the wanted size the present one stays.
    if (const std::shared_ptr<Mesh>& m = bigBarn ? BigBarn : NormalBarn) mesh->SetSharedMesh(m);
}

// Only the record changes here; the worker is handed the skin when RefreshUpgrades next runs. A
// component that is not in the slots is ignored.
void Barn::SaveSkin(const Component* worker, const std::string& skinID) {
    BarnSave* save = Save();
    if (!save || !worker) return;
    for (int i = 0; i < NB_WORKERS && i < static_cast<int>(Workers.size()); ++i)
        if (Workers[i].get() == worker) save->SkinIDs[i] = skinID;
}

// Empty for an unknown worker and before Init.
std::string Barn::GetSkinIDForWorker(const Component* worker) const {
    BarnSave* save = Save();
    if (!save || !worker) return {};
    for (int i = 0; i < NB_WORKERS && i < static_cast<int>(Workers.size()); ++i)
        if (Workers[i].get() == worker) return save->SkinIDs[i];
    return {};
}

void BarnTutoPatcher::Awake() {
    Barn* barn = GetComponent<Barn>();
    if (!barn) {
        Log::Error("BarnTutoPatcher on " + gameObject()->name() + " has no barn beside it");
        return;
    }
    // Entry 0 is the hiring price of the first worker, so the table needs at least one entry
    // before it is overwritten. Inflation is still applied when the price is read.
    if (barn->Worker1Prices.empty()) barn->Worker1Prices.resize(1);
    barn->Worker1Prices[0] = HugeNumber(TUTO_PRICE);
}

}  // namespace farm
