// The farm's save records: their operations and their registration.
//
// Contents:
//   records        BarnSave, AnimalTrialSave, WorldSave look-ups
//   FarmSave       skins, piggy bank, islands, trial clocks, pets, starter pack, early game
//   registration   the JSON layout: keys in written order, read-only keys last, legacy keys read only

#include "farm/FarmSave.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "engine/reflect/Builder.h"
#include "engine/services/Log.h"
#include "engine/time/Clock.h"
#include "farm/GameController.h"

namespace farm {

using engine::Clock;
using engine::DateTime;

namespace {

// Seconds between a check-in and now, whichever comes first: a clock set back uses time up too.
double SecondsSince(DateTime& checkin) {
    // The clock is read once, so the moment measured to is also the moment stored. Two readings
    // would lose the time between them.
    DateTime now = Clock::Now();
    // With a check-in at 12:00, a clock showing 12:10 and one showing 11:50 both give 600 seconds.
    double elapsed = std::fabs((now - checkin).TotalSeconds());
    // Moving the check-in is part of the result: the caller must subtract the returned seconds
    // from its remaining time, since the next call no longer counts them.
    checkin = now;
    return elapsed;
}

}  // namespace

// ---- Records ----

BarnSave::BarnSave(std::string id) : ID(std::move(id)) {
    // Index 2 is the third slot. Without a controller the flags keep their default of false. The
    // choice is stored with the barn, so changing the setting later does not alter barns that
    // already have a record.
    if (GameController* gc = GameController::Instance(); gc && gc->UseAdOnThirdWorker) UpgradeIsAd[2] = true;
}

// The countdown starts at construction because the check-in is stamped now. The activity flag
// stays false until IsAnimalTrialActive has seen the trial running.
AnimalTrialSave::AnimalTrialSave(std::string ID, double remainingSecs)
    : AnimalTrialID(std::move(ID)), AnimalTrialCheckin(Clock::Now()), AnimalTrialRemainingSeconds(remainingSecs) {}

// Each call takes off the time since the previous one, so calling it often or rarely gives the
// same total while the clock runs forward.
void AnimalTrialSave::RefreshAnimalTrial() {
    AnimalTrialRemainingSeconds -= SecondsSince(AnimalTrialCheckin);
    // Exactly 0 also returns here and keeps the identifier, though IsAnimalTrialActive already
    // answers false for it. Only a value below 0 goes on to the clean-up.
    if (AnimalTrialRemainingSeconds >= 0) return;
    AnimalTrialRemainingSeconds = 0;
    // The identifier is copied before it is cleared, because the controller must still be told
    // which trial ended.
    std::string previous = AnimalTrialID;
    AnimalTrialID.clear();
    // A trial not seen running since it was loaded ends without a report, because the flag is not
    // stored.
    if (!_isAnimalTrialActive) return;
    // Cleared before the controller is called, so a refresh made from inside that call cannot
    // report the same end again.
    _isAnimalTrialActive = false;
    if (GameController* gc = GameController::Instance()) gc->OnAnimalTrialEnded(previous);
}

// Refreshes first, then records the answer for the next refresh. With 10 seconds left, a call
// after 4 returns true and sets the flag; a call 7 seconds later falls to -1, is set to 0, reports
// the end and returns false.
bool AnimalTrialSave::IsAnimalTrialActive() {
    RefreshAnimalTrial();
    _isAnimalTrialActive = AnimalTrialRemainingSeconds > 0;
    return _isAnimalTrialActive;
}

// LastExitTime copies LastSavedTime, so both hold the same instant. This relies on LastSavedTime
// being declared first in the class, since members are initialized in declaration order.
WorldSave::WorldSave() : LastSavedTime(Clock::Now()), LastExitTime(LastSavedTime) {}

bool WorldSave::IsParcelUnlocked(const ParcelPosition& parcelIndex) const {
    return std::find(UnlockedParcels.begin(), UnlockedParcels.end(), parcelIndex) != UnlockedParcels.end();
}

// The loop runs to the end on purpose, so the last duplicate wins, the same rule
// KeepOneRecordPerId applies. The pointer goes into the Barns vector and must not be kept across
// an insertion or removal there.
BarnSave* WorldSave::GetBarnSave(const std::string& id, bool create) {
    BarnSave* found = nullptr;
    for (BarnSave& b : Barns)
        if (b.ID == id) found = &b;
    if (found || !create) return found;
    // Uses the constructor that takes an identifier, so a barn created here gets its third-slot ad
    // flag from the controller.
    return &Barns.emplace_back(id);
}

// Works like GetBarnSave: the last match wins, and null means no wallet and create not set. A new
// wallet starts at 0, and the pointer is valid only until ParcelWallets changes size.
ParcelWallet* WorldSave::GetWalletForParcel(const ParcelPosition& index, bool create) {
    ParcelWallet* found = nullptr;
    // The cast to the base makes the comparison use the cell alone; the money in the wallet plays
    // no part.
    for (ParcelWallet& w : ParcelWallets)
        if (static_cast<const ParcelPosition&>(w) == index) found = &w;
    if (found || !create) return found;
    return &ParcelWallets.emplace_back(index.x, index.y, HugeNumber(0));
}

void WorldSave::RemoveWalletForParcel(const ParcelPosition& index) {
    // Removes every wallet of that cell, not just the last one. Otherwise an earlier duplicate
    // would be found by the next GetWalletForParcel.
    std::erase_if(ParcelWallets, [&](const ParcelWallet& w) { return static_cast<const ParcelPosition&>(w) == index; });
}

// ---- FarmSave ----

void FarmSave::UnlockSkin(const std::string& skinID) {
    // Returning here keeps the list free of duplicates and also leaves PlayerSkinID alone: only a
    // newly unlocked skin is put on at once.
    if (IsSkinUnlocked(skinID)) return;
    UnlockedSkins.push_back(skinID);
    PlayerSkinID = skinID;
}

bool FarmSave::IsSkinUnlocked(const std::string& skinID) const {
    return std::find(UnlockedSkins.begin(), UnlockedSkins.end(), skinID) != UnlockedSkins.end();
}

// Taking more than the balance empties it: 30 minus 50 gives 0, and the caller is not told of the
// shortfall.
void FarmSave::RemoveToPiggyBank(int amount) { PiggyBankBalance = std::max(0, PiggyBankBalance - amount); }

// With one island stored, index 3 and autoExtend set, islands 1, 2 and 3 are all created, so the
// vector has no gaps. Growing it can move the records, which invalidates WorldSave pointers
// obtained earlier.
WorldSave* FarmSave::GetWorldSave(int idx, bool autoExtend) {
    // Negative indexes must be dealt with before the casts to size_t below, which would turn them
    // into huge values and make the growth loop unnecessary or endless in meaning; they give null
    // even with autoExtend.
    if (idx < 0) return nullptr;
    if (static_cast<size_t>(idx) < WorldSaves.size()) return &WorldSaves[idx];
    if (!autoExtend) return nullptr;
    while (WorldSaves.size() <= static_cast<size_t>(idx)) WorldSaves.emplace_back();
    return &WorldSaves[idx];
}

void FarmSave::RefreshTrial() {
    // Stops at 0, unlike the bike trial, which marks its end with -1. With 100 seconds left and
    // 250 elapsed the result is 0, and no end is reported to the controller.
    TrialPackRemainingSeconds = std::max(0.0, TrialPackRemainingSeconds - SecondsSince(TrialPackCheckin));
}

bool FarmSave::IsTrialActive() {
    RefreshTrial();
    return TrialPackRemainingSeconds > 0;
}

// Asking is also what cleans up: a trial found to be over is taken out of both pet slots and
// erased from the list. References into AnimalTrials are therefore not valid after a false answer
// for a listed trial.
bool FarmSave::IsAnimalTrialActive(const std::string& ID) {
    auto it = std::find_if(AnimalTrials.begin(), AnimalTrials.end(),
                           [&](const AnimalTrialSave& t) { return t.AnimalTrialID == ID; });
    if (it == AnimalTrials.end()) return false;
    if (it->IsAnimalTrialActive()) return true;
    // Compared with the argument and not with the record, whose identifier may just have been
    // cleared by the refresh.
    if (Pet1 == ID) Pet1 = "n/a";
    if (Pet2 == ID) Pet2 = "n/a";
    AnimalTrials.erase(it);
    return false;
}

void FarmSave::AddAnimalTrial(const std::string& ID, double remainingSecs) {
    AnimalTrials.emplace_back(ID, remainingSecs);
}

// Only looks the record up, without refreshing it, so a trial whose time has passed is still
// returned until something else counts it down and drops it.
AnimalTrialSave* FarmSave::GetAnimalTrial(const std::string& ID) {
    for (AnimalTrialSave& t : AnimalTrials)
        if (t.AnimalTrialID == ID) return &t;
    return nullptr;
}

// Below 0 the remaining time is set to -1, so later calls stay in this branch. The flag makes the
// end be reported once and only for a trial that was seen running.
void FarmSave::RefreshBikeTrial() {
    BikeTrialRemainingSeconds -= SecondsSince(BikeTrialCheckin);
    if (BikeTrialRemainingSeconds < 0) {
        BikeTrialRemainingSeconds = -1;
        if (_isBikeTrialActive) {
            _isBikeTrialActive = false;
            if (GameController* gc = GameController::Instance()) gc->OnBikeTrialEnded();
        }
    }
}

bool FarmSave::IsBikeTrialActive() {
    // Set from the stored time before the refresh, so a trial that ran out since the last session
    // is still reported. With 5 seconds stored and 8 elapsed, the flag is true, the refresh ends
    // the trial and reports it, and the answer is false.
    _isBikeTrialActive = BikeTrialRemainingSeconds > 0;
    RefreshBikeTrial();
    // Taken again because the refresh may have used up the time.
    _isBikeTrialActive = BikeTrialRemainingSeconds > 0;
    return _isBikeTrialActive;
}

// A bought bike answers at once, and the trial's clock is then not advanced by this call.
bool FarmSave::HasBike() { return HasBikeIAP || IsBikeTrialActive(); }

// Not const, because asking about the trial pack moves its check-in and remaining time.
bool FarmSave::IsUnlimitedPowerActive() { return UnlimitedPower || IsTrialActive(); }

bool FarmSave::IsFreeRainActive() { return FreeRain || IsTrialActive() || VIPSubscription; }

int FarmSave::GetGIPlacementTriggers(const std::string& placement) const {
    // Looked up with find because operator[] would add an entry, which a const method cannot do. A
    // placement not yet counted gives 0.
    auto it = GIPlacementTriggered.find(placement);
    return it == GIPlacementTriggered.end() ? 0 : it->second;
}

void FarmSave::IncreaseGIPlacementTriggers(const std::string& placement) {
    // operator[] creates a missing placement with 0, so its first call stores 1.
    int& count = GIPlacementTriggered[placement];
    count = SaturatedSum(count, 1);
}

void FarmSave::UnlockPet(const std::string& ID) {
    if (std::find(UnlockedPets.begin(), UnlockedPets.end(), ID) == UnlockedPets.end()) UnlockedPets.push_back(ID);
}

bool FarmSave::HasPet(const std::string& ID) {
    // A pet on trial counts as owned as long as its record is in the list. GetAnimalTrial does not
    // advance the clock, so call IsAnimalTrialActive first where the exact end matters.
    return std::find(UnlockedPets.begin(), UnlockedPets.end(), ID) != UnlockedPets.end() || GetAnimalTrial(ID);
}

bool FarmSave::IsStarterPackAvailable() const {
    if (BoughtStarterPack) return false;
    GameController* gc = GameController::Instance();
    // The installation time belongs to the surrounding save document, which is reached through the
    // controller. Without a controller or a document the pack is not offered.
    GenericSaveBase* document = gc ? gc->GetSave() : nullptr;
    if (!document) return false;
    double hours = (Clock::UtcNow() - document->InstallTime).TotalHours();
    // The limit itself is excluded: with 24 hours configured, 23.9 hours after installation still
    // qualifies and 24.0 does not.
    return hours < gc->StarterPackAvailabilityHours;
}

bool FarmSave::IsEarlyGame() const {
    // All five conditions must hold, and 2700 seconds are 45 minutes of play. The size test must
    // stay ahead of WorldSaves[0], which it guards; it also means a save without any island does
    // not count as early.
    return PlayTime < 2700 && UnlockedSkins.size() <= 2 && WorldSaves.size() == 1 &&
           WorldSaves[0].UnlockedParcels.size() <= 25 && HCBalance < 51;
}

namespace {

// Keeps the last record of each key, in the order of those last records; the number dropped.
template <class T, class KeyOf> size_t KeepLastPerKey(std::vector<T>& list, KeyOf keyOf) {
    using Key = std::decay_t<decltype(keyOf(list.front()))>;
    // The first pass overwrites the index for each key, leaving the position of its last record.
    // Key is a decayed type, so the map owns copies that stay valid while the records are moved.
    std::unordered_map<Key, size_t> last;
    last.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) last[keyOf(list[i])] = i;
    // As many keys as records means there are no duplicates, and the list is left untouched.
    if (last.size() == list.size()) return 0;
    size_t kept = 0;
    // Moves the survivors forward in place. Keys A, B, A, C have last positions A 2, B 1, C 3, so
    // the first A is skipped, the list becomes B, A, C, and 1 is returned. Writes go to positions
    // before i, so records still to be read are intact.
    for (size_t i = 0; i < list.size(); ++i) {
        if (last.find(keyOf(list[i]))->second != i) continue;
        // The test avoids moving a record onto itself, which could empty its strings.
        if (kept != i) list[kept] = std::move(list[i]);
        ++kept;
    }
    size_t dropped = list.size() - kept;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept), list.end());
    return dropped;
}

// Puts x in the upper 32 bits and y in the lower 32, so different cells have different keys. The
// cast of y to uint32_t prevents sign extension: (1, -1) gives 8589934591, whereas a plain -1
// would set all the upper bits and hide x.
int64_t CellKey(const ParcelPosition& p) { return int64_t(p.x) << 32 | uint32_t(p.y); }

}  // namespace

size_t FarmSave::KeepOneRecordPerId() {
    size_t dropped = 0;
    // The explicit reference return type avoids copying the name at every key look-up.
    auto name = [](const auto& r) -> const std::string& { return r.Name; };
    for (WorldSave& w : WorldSaves) {
        dropped += KeepLastPerKey(w.Crops, name);
        dropped += KeepLastPerKey(w.Trees, name);
        dropped += KeepLastPerKey(w.Animals, name);
        dropped += KeepLastPerKey(w.Fields, name);
        dropped += KeepLastPerKey(w.Barns, [](const BarnSave& b) -> const std::string& { return b.ID; });
        dropped += KeepLastPerKey(w.UnlockedParcels, CellKey);
        dropped += KeepLastPerKey(w.ParcelWallets, [](const ParcelWallet& p) { return CellKey(p); });
    }
    size_t trials = AnimalTrials.size();
    // Has to come before the trials are reduced by identifier. Otherwise the run-out ones would
    // share the empty key, and the last of them would be kept.
    std::erase_if(AnimalTrials, [](const AnimalTrialSave& t) { return t.AnimalTrialID.empty(); });
    dropped += trials - AnimalTrials.size();
    dropped +=
        KeepLastPerKey(AnimalTrials, [](const AnimalTrialSave& t) -> const std::string& { return t.AnimalTrialID; });
    auto same = [](const std::string& s) -> const std::string& { return s; };
    dropped += KeepLastPerKey(UnlockedSkins, same);
    dropped += KeepLastPerKey(UnlockedPets, same);
    if (dropped > 0)
        engine::Log::Warning(
            "FarmSave> " + std::to_string(dropped) +
            " repeated records (or trials run out) were dropped from the save; the last of each is kept");
    return dropped;
}

// Each legacy setter goes through here, so the first key read creates island 0 and the following
// ones fill the same record.
WorldSave& FarmSave::LegacyWorld() {
    if (WorldSaves.empty()) WorldSaves.emplace_back();
    return WorldSaves[0];
}

// ---- Registration ----

// The legacy top-level island keys: read into island 0, never written.
struct FarmSaveRegistration {
    // Adds a field to FarmSave whose setter writes into a member of island 0. No getter is set, as
    // the value belongs to the island. The FarmSave type must already be registered when this
    // runs.
    template <class M> static void Legacy(const char* key, M WorldSave::*member) {
        namespace r = engine::reflect;
        auto f = std::make_unique<r::Field>();
        f->name = key;
        f->declaringType = r::TypeOf<FarmSave>();
        f->type = r::TypeOf<M>();
        // The lambda captures the member pointer by value, because it is called long after Legacy
        // has returned. The target must be a FarmSave, as the cast from void* does not check it.
        f->set = [member](void* target, const r::Value& v) {
            static_cast<FarmSave*>(target)->LegacyWorld().*member = v.To<M>();
        };
        r::Type::Setup{const_cast<r::Type&>(*r::TypeOf<FarmSave>())}.AddField(std::move(f));
    }

    // Small records are registered before the records that hold them, ending with FarmSave and its
    // legacy keys. A new record type should be placed ahead of its holder.
    static bool Register() {
        using namespace engine::reflect;
        Struct<ParcelPosition>("ParcelPosition")
            .Scriptable()
            .Field("x", &ParcelPosition::x)
            .Field("y", &ParcelPosition::y)
            .Constructor<>()
            .Constructor<int, int>();
        // Written Wallet, x, y.
        Class<ParcelWallet>("ParcelWallet")
            .Scriptable()
            .Field("Wallet", &ParcelWallet::Wallet)
            .Field("x", &ParcelWallet::x)
            .Field("y", &ParcelWallet::y)
            .Constructor<>();
        Class<CropSave>("CropSave")
            .Scriptable()
            .Field("Name", &CropSave::Name)
            .Field("Amount", &CropSave::Amount)
            .Constructor<>();
        Class<TreeSave>("TreeSave")
            .Scriptable()
            .Field("Name", &TreeSave::Name)
            .Field("LastCheckinTime", &TreeSave::LastCheckinTime)
            .Field("LastCheckinRatio", &TreeSave::LastCheckinRatio)
            .Constructor<>();
        Class<AnimalSave>("AnimalSave")
            .Scriptable()
            .Field("Name", &AnimalSave::Name)
            .Field("LastCollectTime", &AnimalSave::LastCollectTime)
            .Constructor<>();
        Class<FieldSave>("FieldSave")
            .Scriptable()
            .Field("Name", &FieldSave::Name)
            .Field("State", &FieldSave::State)
            .Constructor<>();
        // Registered with the default constructor only, so a barn being read does not ask the
        // controller; its UpgradeIsAd flags come from the save.
        Class<BarnSave>("BarnSave")
            .Scriptable()
            .Field("ID", &BarnSave::ID)
            .Field("WorkersUpgradesIndexes", &BarnSave::WorkersUpgradesIndexes)
            .Field("Crops", &BarnSave::Crops)
            .Field("SkinIDs", &BarnSave::SkinIDs)
            .Field("BarnUpgrade", &BarnSave::BarnUpgrade)
            .Field("UpgradeIsAd", &BarnSave::UpgradeIsAd)
            .Constructor<>();
        // IsAnimalTrialActive is kept out of the stored data. Its getter runs the countdown and
        // can report an end to the controller, so evaluating it has side effects.
        Class<AnimalTrialSave>("AnimalTrialSave")
            .Scriptable()
            .Field("AnimalTrialID", &AnimalTrialSave::AnimalTrialID)
            .Field("AnimalTrialCheckin", &AnimalTrialSave::AnimalTrialCheckin)
            .Field("AnimalTrialRemainingSeconds", &AnimalTrialSave::AnimalTrialRemainingSeconds)
            .Property("IsAnimalTrialActive", &AnimalTrialSave::IsAnimalTrialActive)
            .NotSerialized()
            .Constructor<>();
        Class<SuperFarmerSave>("SuperFarmerSave")
            .Scriptable()
            .Field("SuperFarmerStartTime", &SuperFarmerSave::SuperFarmerStartTime)
            .Field("SuperFarmerDuration", &SuperFarmerSave::SuperFarmerDuration)
            .Constructor<>();
        // LandBalance is computed from the number of unlocked parcels, so it has no stored value
        // that could disagree with the list.
        Class<WorldSave>("WorldSave")
            .Scriptable()
            .Field("Balance", &WorldSave::Balance)
            .Field("Crops", &WorldSave::Crops)
            .Field("Trees", &WorldSave::Trees)
            .Field("Animals", &WorldSave::Animals)
            .Field("Fields", &WorldSave::Fields)
            .Field("Barns", &WorldSave::Barns)
            .Field("UnlockedParcels", &WorldSave::UnlockedParcels)
            .Field("ParcelWallets", &WorldSave::ParcelWallets)
            .Field("FishermanUnlock", &WorldSave::FishermanUnlock)
            .Field("LastSavedTime", &WorldSave::LastSavedTime)
            .Field("LastExitTime", &WorldSave::LastExitTime)
            .Property("LandBalance", &WorldSave::LandBalance)
            .Constructor<>();
        Enum<LoggingType>("LoggingType")
            .Value("None", LoggingType::None)
            .Value("Facebook", LoggingType::Facebook)
            .Value("Google", LoggingType::Google)
            .Value("Apple", LoggingType::Apple);
        // The strings are the keys of existing saves, so renaming one leaves the old value unread.
        // Once a save has been read, AfterRead calls KeepOneRecordPerId, so the look-ups start
        // from lists without duplicates.
        Class<FarmSave>("FarmSave")
            .Scriptable()
            .Field("LastFishingDT", &FarmSave::LastFishingDT)
            .Field("LastPiggyBankOpenDT", &FarmSave::LastPiggyBankOpenDT)
            .Field("LastUnlockSkinTutoShown", &FarmSave::LastUnlockSkinTutoShown)
            .Field("InboxStamp", &FarmSave::InboxStamp)
            .Field("TutoFinished", &FarmSave::TutoFinished)
            .Field("TutoFieldPassed", &FarmSave::TutoFieldPassed)
            .Field("TutoButtonPassed", &FarmSave::TutoButtonPassed)
            .Field("TutoMerchandPassed", &FarmSave::TutoMerchandPassed)
            .Field("HasEverPurchased", &FarmSave::HasEverPurchased)
            .Field("HCBalance", &FarmSave::HCBalance)
            .Field("PiggyBankBalance", &FarmSave::PiggyBankBalance)
            .Field("PiggyBankLevel", &FarmSave::PiggyBankLevel)
            .Field("PbNextRatioTracking", &FarmSave::PbNextRatioTracking)
            .Field("NeverCompensated", &FarmSave::NeverCompensated)
            .Field("PlayerSkinID", &FarmSave::PlayerSkinID)
            .Field("UnlockedSkins", &FarmSave::UnlockedSkins)
            .Field("LastCloudSavedTime", &FarmSave::LastCloudSavedTime)
            .Field("SynchedToCloud", &FarmSave::SynchedToCloud)
            .Field("WorldSaves", &FarmSave::WorldSaves)
            .Field("EverTraveled", &FarmSave::EverTraveled)
            .Field("SessionsPlayed", &FarmSave::SessionsPlayed)
            .Field("LastSessionEndDT", &FarmSave::LastSessionEndDT)
            .Field("HapticsActive", &FarmSave::HapticsActive)
            .Field("BridgesUnlocked", &FarmSave::BridgesUnlocked)
            .Field("UnlockedWorker", &FarmSave::UnlockedWorker)
            .Field("NeverSeenRV", &FarmSave::NeverSeenRV)
            .Field("TrackedMonetizerPlayerAfterD1", &FarmSave::TrackedMonetizerPlayerAfterD1)
            .Field("NotSeenRVThisSession", &FarmSave::NotSeenRVThisSession)
            .Field("LevelIdx", &FarmSave::LevelIdx)
            .Field("LandsCompleted", &FarmSave::LandsCompleted)
            .Field("SuperFarmerSave", &FarmSave::SuperFarmerSave)
            .Field("GIPlacementTriggered", &FarmSave::GIPlacementTriggered)
            .Field("GIFieldEncounter", &FarmSave::GIFieldEncounter)
            .Field("ShowBanner", &FarmSave::ShowBanner)
            .Field("FreeRain", &FarmSave::FreeRain)
            .Field("UnlimitedPower", &FarmSave::UnlimitedPower)
            .Field("ShopOpened", &FarmSave::ShopOpened)
            .Field("BoughtStarterPack", &FarmSave::BoughtStarterPack)
            .Field("TrialPackCheckin", &FarmSave::TrialPackCheckin)
            .Field("TrialPackRemainingSeconds", &FarmSave::TrialPackRemainingSeconds)
            .Field("PlayTime", &FarmSave::PlayTime)
            .Field("EverTriedAnimalTrial", &FarmSave::EverTriedAnimalTrial)
            .Field("AnimalTrials", &FarmSave::AnimalTrials)
            .Field("EverTriedBike", &FarmSave::EverTriedBike)
            .Field("BikeTrialCheckin", &FarmSave::BikeTrialCheckin)
            .Field("BikeTrialRemainingSeconds", &FarmSave::BikeTrialRemainingSeconds)
            .Field("LastTutoStep", &FarmSave::LastTutoStep)
            .Field("SeePets", &FarmSave::SeePets)
            .Field("UnlockedPets", &FarmSave::UnlockedPets)
            .Field("Pet1", &FarmSave::Pet1)
            .Field("Pet2", &FarmSave::Pet2)
            .Field("FlyingPet", &FarmSave::FlyingPet)
            .Field("VIPSubscription", &FarmSave::VIPSubscription)
            .Field("AnimalLootMultiplier", &FarmSave::AnimalLootMultiplier)
            .Field("HasBikeIAP", &FarmSave::HasBikeIAP)
            .Field("LastStarterPackPopupPrompt", &FarmSave::LastStarterPackPopupPrompt)
            .Field("LastFreeChestClaim", &FarmSave::LastFreeChestClaim)
            .Field("GrantedPurchases", &FarmSave::GrantedPurchases)
            .Field("BridgeRVTracked", &FarmSave::BridgeRVTracked)
            .Field("LoginPlatform", &FarmSave::LoginPlatform)
            .Field("LoginDisplayName", &FarmSave::LoginDisplayName)
            .Field("LoginUserID", &FarmSave::LoginUserID)
            .Field("IsPlayerLoggedIn", &FarmSave::IsPlayerLoggedIn)
            .Field("InboxStampsGranted", &FarmSave::InboxStampsGranted)
            .Property("IsEarlyGame", &FarmSave::IsEarlyGame)
            .AfterRead([](FarmSave& save) { save.KeepOneRecordPerId(); })
            .Constructor<>();
        // These calls must follow the FarmSave registration above, since they add to that type.
        // LastExitTime has no legacy key, so an island created by LegacyWorld keeps the time its
        // constructor stamped.
        Legacy("Balance", &WorldSave::Balance);
        Legacy("Crops", &WorldSave::Crops);
        Legacy("Trees", &WorldSave::Trees);
        Legacy("Animals", &WorldSave::Animals);
        Legacy("Fields", &WorldSave::Fields);
        Legacy("Barns", &WorldSave::Barns);
        Legacy("UnlockedParcels", &WorldSave::UnlockedParcels);
        Legacy("ParcelWallets", &WorldSave::ParcelWallets);
        Legacy("FishermanUnlock", &WorldSave::FishermanUnlock);
        Legacy("LastSavedTime", &WorldSave::LastSavedTime);
        return true;
    }
};

namespace {
// The constant exists only to run Register once during static initialization; its value carries no
// information.
const bool REGISTERED = FarmSaveRegistration::Register();
}  // namespace

}  // namespace farm
