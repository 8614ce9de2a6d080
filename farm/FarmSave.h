#pragma once
// The farm's own part of the save document ("GameSave"): what belongs to the player (hard currency,
// piggy bank, tutorial flags, skins, pets, timed trials, boosts, sign-in identity, play statistics) and
// one WorldSave per island reached (money, inventory, producers' records, parcels bought and paid into).
//
// Contents:
//   ParcelPosition, ParcelWallet          parcel cells and the money paid into locked parcels
//   CropSave ... SuperFarmerSave          the small records the islands and the player hold
//   WorldSave                             one island
//   LoggingType                           sign-in platforms
//   FarmSave                              the player's record
//
// Every record is registered with the type registry (FarmSave.cpp): the JSON keys are the member names in
// declaration order, the read-only keys ("IsEarlyGame", "LandBalance") come last and are ignored on
// reading, and the top-level island keys of saves made before islands existed are read into island 0.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/time/DateTime.h"
#include "framework/GenericSaveBase.h"
#include "framework/HugeNumber.h"

namespace farm {

// A parcel's cell on the parcel grid.
class ParcelPosition {
public:
    int x = 0;
    int y = 0;

    ParcelPosition() = default;
    ParcelPosition(int x_, int y_) : x(x_), y(y_) {}

    bool operator==(const ParcelPosition& o) const { return x == o.x && y == o.y; }
    bool operator!=(const ParcelPosition& o) const { return !(*this == o); }
    // y + x * 10000: (0, 10000) and (1, 0) share a hash without being equal.
    int GetHashCode() const { return y + x * 10000; }
};

// Money already paid into a parcel that is still locked; compares by its position only.
class ParcelWallet : public ParcelPosition {
public:
    HugeNumber Wallet;

    ParcelWallet() = default;
    ParcelWallet(int x_, int y_, HugeNumber wallet) : ParcelPosition(x_, y_), Wallet(wallet) {}
};

class CropSave {
public:
    std::string Name;  // the product's cropName
    int Amount = 0;

    CropSave() = default;
    CropSave(std::string id, int am) : Name(std::move(id)), Amount(am) {}
};

class TreeSave {
public:
    std::string Name;
    engine::DateTime LastCheckinTime;  // local
    float LastCheckinRatio = 0;

    TreeSave() = default;
    TreeSave(std::string name, float lastCheckinRatio, engine::DateTime lastCheckinTime)
        : Name(std::move(name)), LastCheckinTime(lastCheckinTime), LastCheckinRatio(lastCheckinRatio) {}
};

class AnimalSave {
public:
    std::string Name;
    engine::DateTime LastCollectTime;  // local; the smallest date until first collected

    AnimalSave() = default;
    AnimalSave(std::string name, engine::DateTime lastCollectTime)
        : Name(std::move(name)), LastCollectTime(lastCollectTime) {}
};

class FieldSave {
public:
    std::string Name;
    int State = 0;  // the Field.State number

    FieldSave() = default;
    FieldSave(std::string name, int state) : Name(std::move(name)), State(state) {}
};

// A barn's workers, stock and capacity level. The three slots are fixed: a shorter array in a file is
// padded with the defaults, a longer one cut.
class BarnSave {
public:
    static constexpr size_t SLOTS = 3;

    std::string ID;
    std::array<int, SLOTS> WorkersUpgradesIndexes{-1, -1, -1};  // -1: slot not hired
    std::array<int, SLOTS> Crops{0, 0, 0};
    std::array<std::string, SLOTS> SkinIDs{"BaseWorker", "BaseWorker", "BaseWorker"};
    int BarnUpgrade = 0;
    std::array<bool, SLOTS> UpgradeIsAd{false, false, false};

    BarnSave() = default;
    // The third slot is bought with a rewarded ad while the controller's UseAdOnThirdWorker is on.
    explicit BarnSave(std::string id);
};

class AnimalTrialSave {
public:
    std::string AnimalTrialID;            // "Cat", "Dog"...; empty once run out
    engine::DateTime AnimalTrialCheckin;  // local
    double AnimalTrialRemainingSeconds = 0;

    AnimalTrialSave() = default;
    // Checked in now (local clock).
    AnimalTrialSave(std::string ID, double remainingSecs);

    // Counts the time since the check-in down; a trial that runs out while it was seen running reports
    // its end to the controller.
    void RefreshAnimalTrial();
    bool IsAnimalTrialActive();

private:
    bool _isAnimalTrialActive = false;  // not stored: false after loading
};

// The super-farmer boost: running from its start for its length. The clock rules are defined with the
// boost's manager (SuperFarmer.cpp) and read the wall clock's universal time, so a change of time zone
// neither shortens nor lengthens a boost.
class SuperFarmerSave {
public:
    engine::DateTime SuperFarmerStartTime;  // UTC; the smallest date when no boost ever ran
    float SuperFarmerDuration = 0;          // minutes

    // The minutes since the start are at most the length.
    bool IsSuperFarmerModeOn() const;
    // Zero once over; the whole length while the loaded save's unlimited power is active; else end - now.
    engine::TimeSpan RemainingSuperFarmerTime() const;
    engine::TimeSpan RemainingSuperFarmerTime(bool unlimitedPower) const;
    // Lengthens the running boost, or starts one of that length now. Minutes that are negative or not a
    // number are refused with an error.
    void AddSuperFarmerTime(float minutes);
};

// One island.
class WorldSave {
public:
    HugeNumber Balance{7};
    std::vector<CropSave> Crops;
    std::vector<TreeSave> Trees;
    std::vector<AnimalSave> Animals;
    std::vector<FieldSave> Fields;
    std::vector<BarnSave> Barns;
    std::vector<ParcelPosition> UnlockedParcels;  // in the order bought
    std::vector<ParcelWallet> ParcelWallets;
    bool FishermanUnlock = false;
    engine::DateTime LastSavedTime;  // local; stamped at every save
    engine::DateTime LastExitTime;   // local; set at creation

    // Both date-times at the local now.
    WorldSave();

    bool IsParcelUnlocked(const ParcelPosition& parcelIndex) const;
    int LandBalance() const { return static_cast<int>(UnlockedParcels.size()); }
    // The last record with that identifier; a new one appended when there is none and create is set.
    BarnSave* GetBarnSave(const std::string& id, bool create);
    ParcelWallet* GetWalletForParcel(const ParcelPosition& index, bool create);
    void RemoveWalletForParcel(const ParcelPosition& index);
};

// Sign-in platforms.
enum class LoggingType { None = 0, Facebook = 1, Google = 2, Apple = 3 };

class FarmSave : public GameSpecificSave {
public:
    engine::DateTime LastFishingDT;
    engine::DateTime LastPiggyBankOpenDT;
    engine::DateTime LastUnlockSkinTutoShown;
    std::optional<std::string> InboxStamp;
    bool TutoFinished = false;
    bool TutoFieldPassed = false;
    bool TutoButtonPassed = false;
    bool TutoMerchandPassed = false;
    bool HasEverPurchased = false;
    int HCBalance = 30;
    int PiggyBankBalance = 0;
    int PiggyBankLevel = 0;
    float PbNextRatioTracking = 0.1f;
    bool NeverCompensated = true;
    std::string PlayerSkinID = "BasePlayer";
    std::vector<std::string> UnlockedSkins;
    engine::DateTime LastCloudSavedTime;
    bool SynchedToCloud = false;
    std::vector<WorldSave> WorldSaves;
    bool EverTraveled = false;
    int SessionsPlayed = 0;
    engine::DateTime LastSessionEndDT;
    bool HapticsActive = true;
    int BridgesUnlocked = 0;
    bool UnlockedWorker = false;
    bool NeverSeenRV = true;
    bool TrackedMonetizerPlayerAfterD1 = false;
    bool NotSeenRVThisSession = true;
    int LevelIdx = 0;
    std::vector<int> LandsCompleted;
    farm::SuperFarmerSave SuperFarmerSave;
    std::map<std::string, int, std::less<>> GIPlacementTriggered;
    int GIFieldEncounter = 0;
    bool ShowBanner = true;
    bool FreeRain = false;
    bool UnlimitedPower = false;
    bool ShopOpened = false;
    bool BoughtStarterPack = false;
    engine::DateTime TrialPackCheckin;
    double TrialPackRemainingSeconds = 0;
    // Seconds played; kept in double precision so that long play keeps counting.
    double PlayTime = 0;
    bool EverTriedAnimalTrial = false;
    std::vector<AnimalTrialSave> AnimalTrials;
    bool EverTriedBike = false;
    engine::DateTime BikeTrialCheckin;
    double BikeTrialRemainingSeconds = 0;  // -1 once it ran out
    int LastTutoStep = -1;
    bool SeePets = true;
    std::vector<std::string> UnlockedPets;
    std::string Pet1 = "n/a";
    std::string Pet2 = "n/a";
    std::string FlyingPet = "n/a";
    bool VIPSubscription = false;
    int AnimalLootMultiplier = 1;
    bool HasBikeIAP = false;
    engine::DateTime LastStarterPackPopupPrompt;
    engine::DateTime LastFreeChestClaim;
    // The store's transactions whose goods this save holds: a purchase reported again is not granted twice.
    std::vector<std::string> GrantedPurchases;
    bool BridgeRVTracked = false;
    LoggingType LoginPlatform = LoggingType::None;
    std::optional<std::string> LoginDisplayName;
    std::optional<std::string> LoginUserID;
    bool IsPlayerLoggedIn = false;
    // Every gift inbox stamp granted to this save (the newest last, at most MAX_INBOX_STAMPS): an
    // earlier batch sent again grants nothing.
    std::vector<std::string> InboxStampsGranted;
    static constexpr size_t MAX_INBOX_STAMPS = 100;

    FarmSave() = default;

    // Skins.
    void UnlockSkin(const std::string& skinID);
    bool IsSkinUnlocked(const std::string& skinID) const;

    // Hard currency and piggy bank (raw changes; the controller refreshes and saves).
    void AddHC(int amount) { HCBalance = SaturatedSum(HCBalance, amount); }
    void AddToPiggyBank(int amount) { PiggyBankBalance = SaturatedSum(PiggyBankBalance, amount); }
    void RemoveToPiggyBank(int amount);

    // Islands.
    WorldSave* GetWorldSave(int idx, bool autoExtend);
    // The loaded island's record (WorldController's current index), none before the first island record.
    WorldSave* CurrentWorld();

    // Timed trial pack, bike and pets, counted on the local clock when asked.
    void RefreshTrial();
    bool IsTrialActive();
    bool IsAnimalTrialActive(const std::string& ID);
    void AddAnimalTrial(const std::string& ID, double remainingSecs);
    AnimalTrialSave* GetAnimalTrial(const std::string& ID);
    void RefreshBikeTrial();
    bool IsBikeTrialActive();
    bool HasBike();
    void SetHasBike(bool value) { HasBikeIAP = value; }
    bool IsUnlimitedPowerActive();
    bool IsFreeRainActive();

    // Gold-interaction counters.
    int GetGIPlacementTriggers(const std::string& placement) const;
    void IncreaseGIPlacementTriggers(const std::string& placement);

    // Pets owned (or on trial).
    void UnlockPet(const std::string& ID);
    bool HasPet(const std::string& ID);

    // The starter pack is offered for StarterPackAvailabilityHours after installation (UTC).
    bool IsStarterPackAvailable() const;

    // After reading: a record that can exist only once per identifier (a crop, tree, animal, field or
    // barn of an island, a parcel bought or its wallet, a pet trial, a skin or pet owned) is kept once, the
    // last of each winning as the look-ups' own rule has it, and trials run out (no identifier) are
    // dropped. Linear in the number of records; the number dropped.
    size_t KeepOneRecordPerId();
    // A young save (the cloud arbitration prefers the other copy over it).
    bool IsEarlyGame() const;

private:
    // Island 0, made when the save has none: where the legacy top-level keys go.
    WorldSave& LegacyWorld();
    friend struct FarmSaveRegistration;

    bool _isBikeTrialActive = false;  // not stored
};

}  // namespace farm
