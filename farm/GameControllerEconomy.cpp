// The farm controller's economy: the island load hook, the section gain and cost modifiers, money, hard
// currency, the inventory, crop prices, skins and parcel unlocks.
//
// Contents:
//   island load     OnWorldLoaded, ApplyEconomyModifiers, the inventory and balance of the island
//   modifiers       the percentage lists and their text form
//   money           add, spend, set (debug)
//   hard currency   add, remove, the unlock-skin prompt
//   inventory       add, mirror into the island record, value, products by name
//   prices          the price rule and its island look-ups
//   skins, parcels

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/services/Log.h"
#include "engine/time/Clock.h"
#include "characters/CameraRig.h"
#include "characters/PlayerController.h"
#include "farm/GameController.h"
#include "framework/FarmSoundManager.h"
#include "ui/MiniMap.h"
#include "ui/UIController.h"
#include "world/Barn.h"
#include "world/Merchand.h"
#include "world/Parcel.h"
#include "world/Producers.h"
#include "world/World.h"
#include "world/WorldController.h"

namespace farm {

using engine::Clock;
using engine::GameObject;
using engine::Log;

namespace {

// Null when there is no WorldController or it has no current island, so callers test the result
// before using it.
World* LoadedWorld() {
    WorldController* wc = WorldController::Instance();
    return wc ? wc->CurrentWorld() : nullptr;
}

}  // namespace

// Without a WorldController this falls back to island index 0. The result can be null, and callers
// in this file check for that before touching the record.
WorldSave* FarmSave::CurrentWorld() {
    WorldController* wc = WorldController::Instance();
    return GetWorldSave(wc ? wc->CurrentWorldIndex : 0, false);
}

// ---- Island load ----

void GameController::OnWorldLoaded(World* world) {
    // Comes before the null check, so the rain is cut even when no island was handed in.
    CutRain();
    if (!world) return;
    RevokeKaeporaGaebora(true);
    // The modifiers multiply the island's prices in place, so they may run only once per built
    // island; a second call on the same World would scale everything again. They also come before
    // the inventory is loaded and the parcels on offer are gathered, so those steps see the scaled
    // prices.
    ApplyEconomyModifiers(world);
    if (FarmSave* save = GameSave()) ApplyBigBarns(save->VIPSubscription);
    // AddToInventory adds to a count that already exists. Products left over from the previous
    // island would be summed with the saved amounts, so the map must be empty before
    // RefreshInventoryAndBalance fills it.
    Inventory.clear();
    UIController* ui = UIController::Instance();
    if (ui) ui->ClearInventory();
    // Prunes the record before RefreshParcelCount reads its land balance further down.
    DropUnknownParcels(world);
    RefreshInventoryAndBalance();
    if (ui) {
        // RefreshInventoryAndBalance sets the balance without going through OnMoneyChange, so the
        // coin display has to be brought up to date here.
        ui->RefreshCoin(_currencyAmount);
        ui->RefreshHC();
    }
    RefreshParcelCount();

    FindSceneReferences();
    // Read only after FindSceneReferences, and still possibly null, which is why each later use of
    // the player is guarded.
    PlayerController* player = Player.get();
    if (player) {
        player->transform()->SetPosition(world->PlayerStartPos);
        player->transform()->SetRotation(engine::Quaternion::identity());
        if (GameObject* dot = player->MiniMapDot.get()) dot->SetActive(true);
        TPPets();
    }
    if (FarmSoundManager* sounds = FarmSoundManager::Instance()) sounds->SetSoundBackToNormal();
    CameraRig* rig = CameraRig::Instance();
    if (rig && player) {
        rig->Init(player->transform());
        rig->transform()->SetEulerAngles({0, 0, 0});
        rig->transform()->SetLocalScale({1, 1, 1});
        rig->SetCameraPreset(GamePreset, 0, engine::Ease::OutQuad, true);
    }
    if (player) player->FreezePlayer(false);
    if (TweenCameraWhenLoaded) {
        // Arrival by travel: the camera comes in from afar.
        TweenCameraWhenLoaded = false;
        // The order matters: the distance is first pushed out to 40, and only then does the last
        // call bring the camera back to GamePreset. Swapping the two would leave nothing to come
        // in from.
        if (rig) {
            rig->SetCameraPreset(GamePreset, 0, engine::Ease::OutQuad, true);
            rig->SetDistance(40, 0, engine::Ease::Linear, true);
            rig->SetCameraPreset(GamePreset, 2, engine::Ease::InOutQuad, true);
        }
        FarmSave* save = GameSave();
        if (save && !save->EverTraveled) {
            // The first travel's welcome (the owl and the travel popup) comes with the owl guide.
            save->EverTraveled = true;
            LastTimeVIPPopUpClosed = Clock::Now();
            if (MiniMapController* map = MiniMapController::Instance(); map && map->PopUpTravel)
                map->PopUpTravel->Show(nullptr);
        }
        if (player) player->UnFreeze();
    } else if (player) {
        player->UnFreeze();
    }
    if (player) player->SetBikeState(player->GetBikePreviousState());
    // The owl's targets: the new island's parcels on offer (they offered themselves while it was built).
    ClearUnlocakbleParcelList();
    for (const engine::Ref<Parcel>& p : world->Parcels)
        if (p && p->IsLocked && p->ShouldShowParcel()) _unlockableParcels.push_back(p);
    // Forgets the previous island's choice before a new one is looked for among the parcels just
    // listed.
    _cheapestParcel = {};
    RefreshCheapestParcel();
    // The VIP offer, then the welcome back, which waits until the offer is closed. The offer saves the
    // game; the welcome back is judged from the save time the island came with.
    WorldSave* ws = GameSave() ? GameSave()->CurrentWorld() : nullptr;
    const engine::DateTime lastSaved = ws ? ws->LastSavedTime : engine::DateTime();
    TryShowPopUpVIP(true);
    if (ws) TryShowRecapPopUpSince(lastSaved);
}

// Scales parcel, product, barn and worker prices by the percentage that belongs to each section's
// place in the gameplay order. Results overwrite the island's own values, so nothing here can be
// undone or repeated. The world must not be null.
void GameController::ApplyEconomyModifiers(World* world) {
    // A product sold in several sections is scaled once, by the first section (in gameplay order) that
    // sells it: its price must not depend on how many merchants list it.
    std::set<const CropData*> scaled;
    // SectionFactor knows indices 0 to 6 only, so sections beyond the seventh keep their prices,
    // and an island with fewer sections simply stops earlier.
    size_t sections = std::min<size_t>(7, world->SectionsInGameplayOrder.size());
    // The island's parcels by the sections above them, from its list of parcels (which holds them all)
    // rather than from a search of the whole island.
    std::unordered_map<const WorldSection*, std::vector<Parcel*>> parcelsUnder;
    // Climbs from each parcel through all its parents, so a parcel is filed under every
    // WorldSection above it, at whatever depth it sits.
    for (auto& listed : world->Parcels)
        if (Parcel* parcel = listed.get())
            for (engine::Transform* t = parcel->transform(); t; t = t->parent())
                if (const WorldSection* section = t->gameObject()->GetComponent<WorldSection>())
                    parcelsUnder[section].push_back(parcel);
    for (size_t i = 0; i < sections; ++i) {
        WorldSection* section = world->SectionsInGameplayOrder[i].get();
        if (!section) continue;
        float gain = SectionFactor(_economyGainModifierValues, static_cast<int>(i));
        float cost = SectionFactor(_economyCostModifierValues, static_cast<int>(i));
        // Indexing the map creates an empty list for a section without parcels, and the loop then
        // does nothing.
        for (Parcel* parcel : parcelsUnder[section]) {
            parcel->UnlockPrice *= HugeNumber(cost);
            Merchand* merchand = parcel->Merchant.get();
            if (!merchand) continue;
            for (CropData* crop : merchand->Crops) {
                // The insert does two jobs: it marks the product as handled and reports whether it
                // was new. A product already in the set is skipped, so the gain of an earlier
                // section stands.
                if (!crop || !scaled.insert(crop).second) continue;
                if (CropDataValues* values = world->GetCropDataValue(crop, false)) {
                    // Rounds up, so a positive gain never turns a positive drop value into 0. With
                    // a gain of 150 percent, a drop value of 5 becomes 7.5 and is stored as 8.
                    values->DropValue = static_cast<int>(std::ceil(gain * static_cast<float>(values->DropValue)));
                    values->LevelExtraValue = std::ceil(gain * values->LevelExtraValue);
                }
            }
        }
        if (Barn* barn = section->SectionBarn()) {
            for (HugeNumber& price : barn->BarnPrices) price *= HugeNumber(cost);
            // The first worker's list sets the number of steps, and the size check inside keeps
            // the other two lists from being read past their end when they are shorter.
            for (size_t k = 0; k < barn->Worker1Prices.size(); ++k)
                for (auto* list : {&barn->Worker1Prices, &barn->Worker2Prices, &barn->Worker3Prices})
                    if (k < list->size()) (*list)[k] *= HugeNumber(cost);
        }
        // The final section's locked parcels are matched to sections by position: entry i takes
        // the cost factor of section i. A missing final section or a shorter list is skipped.
        SectionFinal* final = world->SectionFinalRef.get();
        if (final && i < final->LockedParcels.size())
            if (Parcel* locked = final->LockedParcels[i].get()) locked->UnlockPrice *= HugeNumber(cost);
    }
}

// Removes saved parcel positions that the island cannot resolve, so later readers of the record
// meet only parcels that exist. The world must not be null; OnWorldLoaded has checked it.
void GameController::DropUnknownParcels(World* world) {
    FarmSave* save = GameSave();
    WorldSave* record = save ? save->CurrentWorld() : nullptr;
    if (!record) return;
    // Serves as the test for both erase calls below: true means remove, and the warning is written
    // as a side effect of each removal.
    auto unknown = [&](const ParcelPosition& p, const char* what) {
        if (world->GetParcelAtIndex(p.x, p.y)) return false;
        Log::Warning(std::string("GameController> The save names ") + what + " (" + std::to_string(p.x) + ", " +
                     std::to_string(p.y) + ") that this island does not have; dropped");
        return true;
    };
    std::erase_if(record->UnlockedParcels, [&](const ParcelPosition& p) { return unknown(p, "an unlocked parcel"); });
    std::erase_if(record->ParcelWallets, [&](const ParcelWallet& p) { return unknown(p, "a parcel wallet"); });
}

// Loads balance and products from the island record into the live state. It relies on Inventory
// having been emptied, and on the modifiers having been applied if prices are to be shown
// correctly.
void GameController::RefreshInventoryAndBalance() {
    FarmSave* save = GameSave();
    WorldSave* record = save ? save->CurrentWorld() : nullptr;
    if (!record) return;
    _currencyAmount = record->Balance;
    UIController* ui = UIController::Instance();
    // With no saved products the pass below never reaches AddToInventory, so the inventory display
    // is told directly.
    if (record->Crops.empty() && ui) ui->ReorderInventory();
    World* world = LoadedWorld();
    // One pass, however many records the save holds; the first few dropped are named, then counted.
    constexpr size_t NAMED = 5;
    size_t dropped = 0;
    // The predicate does the loading as well as the filtering: a product the island sells is added
    // to Inventory and its record kept, any other record is erased. Nothing called from here may
    // change record->Crops, since it is being walked. A kept record with amount 0 creates no
    // inventory entry.
    std::erase_if(record->Crops, [&](const CropSave& c) {
        CropData* product = CropData::Load(c.Name, true);  // the ones dropped are said below
        if (product && world && world->GetCropDataValue(product, false)) {
            AddToInventory(product, c.Amount, true);
            return false;
        }
        if (++dropped <= NAMED)
            Log::Warning("GameController> The save's product \"" + c.Name + "\" is not sold on this island; dropped");
        return true;
    });
    // With 8 dropped records, the first 5 are named one by one and this line reports the other 3.
    if (dropped > NAMED)
        Log::Warning("GameController> " + std::to_string(dropped - NAMED) +
                     " more products of the save that this island does not sell were dropped");
}

void GameController::RefreshParcelCount() {
    FarmSave* save = GameSave();
    WorldSave* record = save ? save->CurrentWorld() : nullptr;
    if (UIController* ui = UIController::Instance(); ui && record) ui->RefreshParcel(record->LandBalance());
}

// ---- Modifiers ----

void GameController::SetEconomyGainModifierValues(std::vector<int> gains, std::vector<int> costs) {
    // Only stores the lists. Their length is judged later in SectionFactor, and they take effect
    // when ApplyEconomyModifiers next runs, so they must be set before the island loads.
    _economyGainModifierValues = std::move(gains);
    _economyCostModifierValues = std::move(costs);
}

void GameController::SetEconomyGainModifierValues(const std::string& gains, const std::string& costs) {
    // Text that cannot be read becomes an empty list, which SectionFactor turns into a factor of 1
    // for each section. Gains and costs are parsed separately, so a bad one does not disturb the
    // other.
    SetEconomyGainModifierValues(stringToInArray(gains).value_or(std::vector<int>{}),
                                 stringToInArray(costs).value_or(std::vector<int>{}));
}

// Splits on commas, semicolons and spaces, and runs of separators produce no empty entries: "100,
// 150;80" gives 100, 150 and 80. One bad entry rejects the whole text rather than shifting the
// later numbers to the wrong sections.
std::optional<std::vector<int>> GameController::stringToInArray(const std::string& str) {
    if (str.empty()) return std::nullopt;
    std::vector<int> out;
    std::string part;
    auto flush = [&]() -> bool {
        if (part.empty()) return true;
        size_t used = 0;
        try {
            long v = std::stol(part, &used, 10);
            // stol stops quietly at the first character it cannot use, so "1x" would pass as 1
            // without the length comparison. The range test matters where long is wider than int;
            // numbers too large for long throw and are caught below.
            if (used != part.size() || v < INT32_MIN || v > INT32_MAX) return false;
            out.push_back(static_cast<int>(v));
        } catch (const std::exception&) {
            return false;
        }
        part.clear();
        return true;
    };
    for (char c : str) {
        if (c == ',' || c == ';' || c == ' ') {
            if (!flush()) return std::nullopt;
        } else {
            part += c;
        }
    }
    // The last number has no separator after it, so it is still waiting in part when the loop
    // ends.
    if (!flush()) return std::nullopt;
    return out;
}

// Turns a percentage into a multiplier, 150 into 1.5. A list that does not hold exactly 7 entries
// is ignored as a whole and gives 1, meaning unchanged prices.
float GameController::SectionFactor(const std::vector<int>& percentages, int i) {
    if (percentages.size() != 7 || i < 0 || i >= 7) return 1.0f;
    return static_cast<float>(percentages[i]) * 0.01f;
}

// ---- Money ----

void GameController::AddMoney(const HugeNumber& amount) {
    _currencyAmount += amount;
    OnMoneyChange(_currencyAmount);
}

// Spends as much as it can and returns what was really taken. With a balance of 30 and a request
// of 50, the balance drops to 0 and 30 is returned, so callers must count the result, not the
// request.
HugeNumber GameController::SpendMoney(const HugeNumber& amount) {
    if (_currencyAmount <= HugeNumber(0)) return HugeNumber(0);
    if (_currencyAmount >= amount) {
        _currencyAmount -= amount;
        OnMoneyChange(_currencyAmount);
        return amount;
    }
    HugeNumber spent = _currencyAmount;
    _currencyAmount = HugeNumber(0);
    OnMoneyChange(_currencyAmount);
    return spent;
}

void GameController::SetCurrency(int amount, uint32_t exponent) {
    // Replaces the balance rather than adding to it.
    _currencyAmount = HugeNumber(static_cast<double>(amount), exponent);
    OnMoneyChange(_currencyAmount);
}

// Must be called after _currencyAmount has changed: the display gets the argument, while the
// record is written from the member. It updates the record in memory and does not itself call
// SaveGame, unlike OnHCChange.
void GameController::OnMoneyChange(const HugeNumber& amount) {
    if (UIController* ui = UIController::Instance()) ui->RefreshCoin(amount);
    FarmSave* save = GameSave();
    if (WorldSave* record = save ? save->CurrentWorld() : nullptr) record->Balance = _currencyAmount;
}

// ---- Hard currency ----

void GameController::AddHC(int amount) {
    FarmSave* save = GameSave();
    if (!save) return;
    save->AddHC(amount);
    OnHCChange();
    // Comes after the balance has grown, since the new amount may be the first that can pay for a
    // skin.
    TryShowUnlockSkinTuto();
}

// All or nothing, unlike SpendMoney: a balance that is too small is left untouched and false is
// returned. A balance exactly equal to the amount is enough.
bool GameController::TryToRemoveHC(int amount) {
    FarmSave* save = GameSave();
    if (!save || save->HCBalance < amount) return false;
    save->HCBalance -= amount;
    OnHCChange();
    return true;
}

void GameController::OnHCChange() {
    if (UIController* ui = UIController::Instance()) ui->RefreshHC();
    // Each change of hard currency asks for a save at once, whereas money waits for a save made
    // elsewhere.
    SaveGame();
}

void GameController::TryShowUnlockSkinTuto() {
    FarmSave* save = GameSave();
    if (!save || _waitingToOpenUnlockSkinTuto) return;
    // The prompt is meant for players who can pay the first skin price and have at most 2 skins
    // recorded as unlocked.
    if (save->HCBalance < GetSkinPrice(0) || save->UnlockedSkins.size() > 2) return;
    if ((Clock::Now() - save->LastUnlockSkinTutoShown).TotalSeconds() <= UnlockSkinTutoCooldownSecs) return;
    // The prompt waits for a clear moment (GameControllerShop.cpp); it is asked for once.
    WaitForTryShowUnlockSkinTutoCoroutine();
}

// ---- Inventory ----

void GameController::AddToInventory(CropData* type, int amount, bool hideZEroItems) {
    if (!type) return;
    UIController* ui = UIController::Instance();
    // A product already held accepts negative amounts as removals: 3 held and -5 added leaves 0.
    // The entry stays in the map at 0, so UpdateCropsSave still writes that 0 over the old saved
    // amount.
    auto it = Inventory.find(type);
    if (it != Inventory.end()) {
        // Counts never go below 0.
        it->second = std::max(0, SaturatedSum(it->second, amount));
    } else {
        // For a product not held there is nothing to take away, so a negative amount creates no
        // entry. An amount of 0 creates one only when hideZEroItems is false.
        if (amount < 0 || (amount == 0 && hideZEroItems)) {
            if (ui) ui->CloseInventoryGains();
            return;
        }
        it = Inventory.emplace(type, amount).first;
        // Merchant signs are re-evaluated only when a product enters the map for the first time;
        // later count changes skip this walk. It follows the emplace so that the product is
        // already held when the signs are judged.
        if (World* world = LoadedWorld())
            for (const engine::Ref<Merchand>& ref : world->Merchants)
                if (Merchand* m = ref.get(); m && m->gameObject()->activeInHierarchy())
                    m->SetSignIsVisible(m->CanSellToThisMerchand());
    }
    if (ui) {
        // The iterator is valid on both paths here, and the display receives the new total, not
        // the amount added.
        ui->RefreshInventory(type, it->second);
        ui->CloseInventoryGains();
    }
}

// Copies the live counts into the island record, adding records for products it lacks. Records of
// products not in Inventory are left as they are. This changes the record only; saving is up to
// the caller.
void GameController::UpdateCropsSave() {
    FarmSave* save = GameSave();
    WorldSave* record = save ? save->CurrentWorld() : nullptr;
    if (!record) return;
    for (const auto& [product, count] : Inventory) {
        bool found = false;
        for (CropSave& c : record->Crops)
            if (c.Name == product->cropName) {
                // Overwrites instead of adding, because Inventory already holds the full count.
                // The match is on cropName, the same text RefreshInventoryAndBalance later passes
                // to CropData::Load.
                c.Amount = count;
                found = true;
            }
        if (!found) record->Crops.emplace_back(product->cropName, count);
    }
}

int GameController::GetInventoryTotalCount() const {
    int total = 0;
    for (const auto& [product, count] : Inventory) total += count;
    return total;
}

// Values the stock at current crop levels on the loaded island, inflation included. A product
// without a price there contributes 0.
HugeNumber GameController::GetInventoryValue() const {
    HugeNumber total(0);
    for (const auto& [product, count] : Inventory)
        total += HugeNumber(count) * GetCropPriceWithInflation(product, nullptr, nullptr);
    return total;
}

CropData* GameController::GetCropDataByName(const std::string& name) { return CropData::Load(name); }

void GameController::GetCrop(const std::string& crop, int amount) {
    // The list is the console's suggestion list; a command typed without asking for suggestions builds it.
    if (_Crops.empty()) AllCrops();
    // Compares with name, as AllCrops lists it, not with cropName used in the save. A product
    // listed by several merchants appears several times, so the return after the first match keeps
    // it from being added repeatedly.
    for (CropData* product : _Crops)
        if (product && product->name == crop) {
            AddToInventory(product, amount, false);
            UpdateCropsSave();
            return;
        }
    engine::Log::Warning("GetCrop> no merchant of this island buys \"" + crop + "\"");
}

// Besides returning the names it rebuilds _Crops, which GetCrop depends on. Both lists are filled
// together in the same order, with one entry per merchant listing, so repeats are possible.
std::vector<std::string> GameController::AllCrops() {
    std::vector<std::string> names;
    GameController* gc = Instance();
    World* world = LoadedWorld();
    if (!gc) return names;
    // Cleared before the island check, so a call with no island loaded leaves no old product
    // pointers behind.
    gc->_Crops.clear();
    if (!world) return names;
    for (const engine::Ref<Merchand>& ref : world->Merchants)
        if (Merchand* m = ref.get())
            for (CropData* crop : m->Crops)
                if (crop) {
                    gc->_Crops.push_back(crop);
                    names.push_back(crop->name);
                }
    return names;
}

// ---- Prices ----

HugeNumber GameController::CropPriceRule(int dropValue, float levelExtraValue, int levelZeroBased,
                                         double gainsMultiplier) {
    // The level is zero-based, so the first level adds nothing. A drop value of 8 with 1.5 extra
    // per level, at level 2 and a multiplier of 2, gives (8 + 3) * 2 = 22. Rounding happens once,
    // after the multiplier.
    float extra = levelExtraValue * static_cast<float>(levelZeroBased);
    return ((HugeNumber(dropValue) + HugeNumber(extra)) * HugeNumber(gainsMultiplier)).Rounded();
}

// A null world means the loaded one. The price includes GainsMultiplier but no inflation, which
// GetCropPriceWithInflation adds on top.
HugeNumber GameController::GetCropPriceAtLevel(CropData* crop, int levelZeroBased, World* world) {
    if (!world) world = LoadedWorld();
    if (!crop || !world) return HugeNumber(0);
    const CropDataValues* values = world->GetCropDataValue(crop, false);
    // A product the island does not list has no price there.
    if (!values) return HugeNumber(0);
    return CropPriceRule(values->DropValue, values->LevelExtraValue, levelZeroBased, GainsMultiplier);
}

HugeNumber GameController::GetCropPrice(CropData* crop, const std::map<CropData*, int>* cropLevels, World* world) {
    if (!world) world = LoadedWorld();
    int level = 0;
    if (!cropLevels) {
        WorldController* wc = WorldController::Instance();
        // The controller's level counts from 1 while the price rule counts from 0: level 3 becomes
        // 2. The clamp keeps a level of 0, or a missing controller, from yielding -1 and a price
        // below the base.
        level = std::max(0, (wc ? wc->GetCropLevel(crop) : 0) - 1);
    } else if (auto it = cropLevels->find(crop); it != cropLevels->end()) {
        // Levels from a passed map are used as they stand, so they must already be zero-based.
        level = it->second;
    } else {
        level = 1;
    }
    return GetCropPriceAtLevel(crop, level, world);
}

// Multiplies the already rounded price: 22 at an inflation of 3 gives 66. Without a controller the
// inflation counts as 1.
HugeNumber GameController::GetCropPriceWithInflation(CropData* crop, const std::map<CropData*, int>* cropLevels,
                                                     World* world) {
    WorldController* wc = WorldController::Instance();
    int inflation = wc ? wc->EconomyInflation() : 1;
    return GetCropPrice(crop, cropLevels, world) * HugeNumber(inflation);
}

// ---- Skins ----

int GameController::Round(float source, float modulus) {
    // Rounds to the nearest multiple of modulus, with exact halves going to the even multiple. For
    // a modulus of 5, 12 becomes 10, 12.5 (q = 2.5) also becomes 10, and 17.5 (q = 3.5) becomes
    // 20. The modulus must not be 0.
    float q = source / modulus;
    float w = std::trunc(q);
    float f = q - w;
    int whole = static_cast<int>(w);
    if (q >= 0) {
        if (f != 0.5f) return static_cast<int>(std::floor(std::floor(q + 0.5f) * modulus));
        return static_cast<int>((whole % 2 != 0 ? whole + 1 : whole) * modulus);
    }
    // Mirrors the positive branch: -12 becomes -10, and the halfway case -17.5 goes to the even
    // multiple, -20.
    if (f != -0.5f) return static_cast<int>(std::floor(std::ceil(q - 0.5f) * modulus));
    return static_cast<int>((whole % 2 != 0 ? whole - 1 : whole) * modulus);
}

int GameController::GetSkinPrice(int skinUnlockedNb) const {
    // The price grows by a fixed step per unlocked skin until the cap. The cap comes before the
    // rounding, so the result is a multiple of 5 even at the maximum.
    float price = std::min(
        SkinMaxPrice, static_cast<float>(SkinStartPrice) + SkinPriceMultiplier * static_cast<float>(skinUnlockedNb));
    return Round(price, 5);
}

std::vector<std::string> GameController::AllSkins() {
    GameController* gc = Instance();
    if (!gc) return {};
    gc->_skinNames = gc->HumanSkinsNames;
    return gc->_skinNames;
}

void GameController::UnlockAllSkins() {
    FarmSave* save = GameSave();
    if (!save) return;
    for (const std::string& skin : HumanSkinsNames) save->UnlockSkin(skin);
}

// ---- Parcels ----

void GameController::UnlockParcel(const ParcelPosition& index) {
    // Only records the parcel; no money is taken here, so payment belongs to the caller.
    FarmSave* save = GameSave();
    WorldSave* record = save ? save->CurrentWorld() : nullptr;
    if (!record) return;
    // A parcel is recorded once: a repeat would inflate the parcel count, the crop levels and the
    // compensation.
    if (!record->IsParcelUnlocked(index)) record->UnlockedParcels.push_back(index);
    // Runs for a repeated parcel too, so the save is requested whenever an island record exists.
    SaveGame();
}

}  // namespace farm
