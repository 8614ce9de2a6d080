#pragma once
// The farm's single hub: the game's GameManager<FarmSave>. One class whose source is split by concern:
//   GameController.cpp           creation, remote defaults, the start-up sequence, load (with the one-time
//                                "save2.json" migration), save, pause and quit, restart and reset
//   GameControllerEconomy.cpp    island load hook, section gain and cost modifiers, money, hard currency,
//                                inventory, crop prices, skins, parcel unlocks and their debug commands
//   GameControllerSelling.cpp    selling at merchants, drop hops, hard-currency packs and gems
//   GameControllerOffers.cpp     the offers' timers (the free chest)
//   GameControllerShop.cpp       the piggy bank, the offer prompts and their clearance, the price texts,
//                                the trial pack and the store's hard-currency packs
//   GameControllerAnimals.cpp    every animal at once: collect-all and the ready time
//   GameControllerAds.cpp        ad events at breaks of play, passing animals, the rewarded-ad offer
//                                screen and the adaptive monetization
//   GameControllerRain.cpp       the rain event and the growth of the farmer's section
//   GameControllerPets.cpp       pets in their slots, pet and bike trials and rentals, their ends
//   GameControllerOwl.cpp        the unlockable parcels, the cheapest one and the owl guide
//   GameControllerMiniGames.cpp  the running mini-game: its start and end, the close button, debug commands
//   GameControllerFishing.cpp    the island's one fishing school and the spot that shows it
//   GameControllerWiring.cpp     the popups' rewarded-ad hooks and the recap's opening, set at start-up
// The super-farmer boost's manager is its own object (SuperFarmer.h), made at start-up.
// Its tuning fields are registered by name (GameControllerRegistration.cpp) so that the scene prefab and
// the remote configuration's patches can set them.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "characters/CameraRig.h"
#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/time/DateTime.h"
#include "engine/tween/Tween.h"
#include "framework/GameManager.h"
#include "framework/HugeNumber.h"
#include "framework/Pool.h"
#include "farm/CropData.h"
#include "farm/FarmSave.h"
#include "platform/Store.h"
#include "farm/SuperFarmer.h"

namespace engine {
class Camera;
class GameObject;
class ParticleSystem;
class Material;
class Transform;
}  // namespace engine

namespace farm {

class FlyingPet;
class KaeporaGaebora;
class FishingSpot;
class Merchand;
class Parcel;
class PetController;
class MiniGame;
class PlayerController;
class PoppingTextGain;
class SpriteDrop;
class World;
class IDetectable;
class PopUpAd;
class PopupRain;

// The kinds of vibration the game asks for.
enum class HapticFeedbackType { SelectionChange = 0, ImpactLight = 1, ImpactMedium = 2, ImpactHeavy = 3, Success = 4,
                                Warning = 5, Failure = 6, None = 7 };

class GameController : public GameManager<FarmSave> {
public:
    ENGINE_COMPONENT(GameController)
    GameController();
    GameController(const GameController& other);
    ~GameController() override;

    // The scene's controller; none before its creation hook.
    static GameController* Instance() { return _instance; }
    // The farm is up: the start-up sequence has run and the island is loaded. Console lines given on
    // the command line wait for it.
    static bool IsSessionReady() { return _instance && _instance->_sessionReady; }

    // The value of one sale, handed back to the merchant after the crop icon's flight.
    using SellDelegate = std::function<void(const HugeNumber&)>;

    // ---- Statics (survive a scene reload) ----
    static inline double GainsMultiplier = 1;
    static inline double ParcelCostMultiplier = 1;
    static inline float BonusDropMultiplier = 1;
    static inline std::vector<int> HCPackValue{100, 250, 700, 1750, 4500, 10000};
    static inline bool _creaMode = false;
    static inline bool MiniGamesEnabled = true;

    // ---- Tuning values (scene prefab and configuration patches) ----
    int CatRentalPrice = 50, DogRentalPrice = 50, BikeRentalPrice = 50;
    int CatRentalHours = 5, DogRentalHours = 5, BikeRentalHours = 5;
    int SkinStartPrice = 0;
    float SkinPriceMultiplier = 0;
    float SkinMaxPrice = 0;
    int MiniGameCooldownSec = 5;
    engine::Vector3 SeedBoundingBox{1.2f, 2, 1.2f};
    engine::Vector3 WaterBoundingBox{0.8f, 1.5f, 1.5f};
    engine::Vector3 HarvestBoundingBox{0.5f, 1.5f, 0.5f};
    int MinFruitNumberToHarvest = 4;
    bool Use3DDrops = false;
    bool RandomRotEachStateOfPlant = true;
    int IVHCGainAmount = 0;
    int RVHCGainAmount = 0;
    int UnlockHCGainAmount = 0;
    int WorkersNbUpgrades = 20;
    int BarnNbUpgrades = 100;
    int BarnMinCapacity = 100, BarnMaxCapacity = 10000;
    float WorkerSpeedMin = 1, WorkerSpeedMax = 1.5f;
    float WorkerFillSpeedMin = 20, WorkerFillSpeedMax = 50;
    float RareDropIntervalMinutes = 1;
    int FirstThreshold = 0, SecondThreshold = 0;
    float PiggyBankEvolutionMultiplier = 0;
    int PiggyBankShowPopUpCooldownSecs = 600;
    int UnlockSkinTutoCooldownSecs = 3000;
    bool UseAdOnThirdWorker = false;
    int AdGatesFrequency = 4;
    float TrialPackDurationHours = 8;
    float AnimalTrialDurationHours = 3, BikeTrialDurationHours = 3;
    int FreeTrialVIPDays = 3;
    bool UseBikeIAP = false;
    int UnlimitedPowerIAPChoice = 2;
    float UnicornGainMinutesMin = 1, UnicornGainMinutesMax = 2;
    float UnicornProbability = 0.15f;
    float MinPigSpawnInterval = 30, MaxPigSpawnInterval = 90;
    bool UseGoldInteractions = true;
    int FieldGoldInteractionThreshold = 0;
    bool HideWorkers = false, HideMarchands = false;
    int SecondsBetweenTreeGoldAction = 60;
    std::vector<int> SuperFarmerDurations{30, 90, 180, 300};
    float CatCoinMultiplier = 1.25f;
    float DogBarnMultiplier = 1.3f;
    float ParrotMultiplier = 1.5f;
    bool ShowButtonInTuto = false;
    bool ShowVIPPopUpAtStart = true;
    bool UseStarterPack = false;
    int StarterPackAnimalLootMultiplier = 3;
    int StarterPackAvailabilityHours = 48;
    float StarterPackPlaytimeInSecondsBeforePrompt = 900;
    float MinutesBetweenStarterPackPrompts = 90;
    int HoursBetweenFreeChestClaims = 4;
    int MaxAuthorizedLevel = 2147483647;
    int CompensationPlayTimeNeeded = 60;
    int CompensationHCPerMinute = 2;
    int ShowVIPPopUpCooldownMinutes = 30;
    float SecondsBetweenRecapPopup = 1800;
    int FishingCooldown = 60;
    int SecondsBetweenChangingSpots = 20;
    float FishingCooldownFrequency = 1, AnimalSpawnCooldownFrequency = 1, UnicornMultiplier = 1,
          DropBonusMultiplier = 1, GoldenToolMultiplier = 1;
    std::string _beforeTrialNotif =
        "\xF0\x9F\x94\xA5"
        "1 hour left!\xE2\x8F\xB2\xEF\xB8\x8F|Still time to enjoy your Super Bundle.\xF0\x9F\x92\xAA";
    int SecondsBeforeRequestingNotif = 300;
    float FieldLevelMutliplier = 1;
    float PigGainMinutesMin = 0.2f, PigGainMinutesMax = 0.5f;
    float WaterY = -1;
    float EstimatedRVeCPM = 0.02f;
    engine::DateTime LastTreeGolded;
    int ShopLayoutIndex = 0, ShopHCLayoutIndex = 0, ShopSCLayoutIndex = 0;

    // ---- Scene references and designer data ----
    engine::Ref<engine::Camera> GameCamera;
    // The game's framings; taken from CameraPresets (the packaged framings) when that is set.
    CameraRig::CameraPreset GamePreset, MiniGamePreset, MiniGameCowPreset, MiniGameTreePreset, RainAnglePreset,
        FishingPreset, TrialPetPreset, BikeTrialPreset, FinalSectionPreset;
    std::shared_ptr<GameCameraPresets> CameraPresets;
    // The farmer; the scene's one when the prefab names none.
    engine::Ref<PlayerController> Player;
    engine::Ref<engine::GameObject> Minimap;
    engine::Ref<engine::GameObject> Diorama;
    engine::Ref<engine::GameObject> GachaDiorama;
    engine::Ref<engine::GameObject> SrpiteDropPrefab;
    engine::Ref<engine::GameObject> HCDrop;
    // Laid over every bought bridge parcel: keeps the animals off the bridge.
    engine::Ref<engine::GameObject> AnimalBoundsPrefab;
    // Every skin of the farmer and the workers, in shop order.
    std::vector<std::string> HumanSkinsNames;
    std::vector<std::shared_ptr<engine::Material>> Mats;
    engine::Color ClearColorUnderWater{0, 0, 0, 1}, ClearColorAboveWater{0, 0, 0, 1};
    float FoamLineAboveWater = 0, DeapthEndAboveWater = 0, FoamLineUnderWater = 0, DeapthEndUnderWater = 0;
    RVIntensityData FishRVIntensityData, AnimalDropRVIntensityData, UnicornRVIntensityData, DropBonusRVIntensityData,
        GoldenToolRVIntensityData;
    std::string PrivacyURL, SubscriptionTermsURL;

    // ---- Run-time state ----
    std::map<CropData*, int> Inventory;  // products carried on the loaded island
    // The boost's stages, made at start-up from SuperFarmerDurations; none before.
    std::shared_ptr<farm::SuperFarmerManager> SuperFarmerManager;
    std::shared_ptr<Pool<SpriteDrop*>> SpriteDropsPool;
    std::shared_ptr<Pool<PoppingTextGain*>> GainPool;
    bool TweenCameraWhenLoaded = false;
    engine::DateTime LastTimeVIPPopUpClosed;
    bool IsInMiniGame = false;
    bool WaitingToTryToPromptCloudSave = false;

    // ---- Start-up, saving, pausing (GameController.cpp) ----
    void Awake() override;
    void OnDisable() override;
    // Each frame: the play time grows by the frame's game time (none while an ad holds the time scale at 0).
    void Update() override;
    void ComputeFOV();
    void ApplyDefaultSettings() override;
    void OnInitialized() override;
    void LoadSave() override;
    using GameManager<FarmSave>::LoadSave;
    bool SaveGame() override;
    void CheckSettingsValue();
    void OnApplicationPause(bool pause) override;
    void OnApplicationQuit() override;
    void TestOnPause(bool pause) { OnApplicationPause(pause); }
    void Restart();
    void ResetSave();
    // Ends the super-farmer boost at once (its start goes back to the smallest date).
    void ResetSuperFarmer();
    void CompensateHCForOldPlayers();
    // The piggy bank's capacity at its level.
    int PiggyBankSecondThreshold() const;
    // The field of view for a screen of that shape: 60 up to 16:9, wider for longer portrait screens.
    static float FieldOfViewFor(float screenWidth, float screenHeight);
    // Trial ends seen by the save's clocks (the pets and the bike go away).
    void OnBikeTrialEnded();
    void OnAnimalTrialEnded(const std::string& animalTrialID);
    // One vibration of that kind; nothing without a controller or a save, or with haptics off in the save.
    static void TriggerHaptics(HapticFeedbackType kind);

    // ---- Island load and economy modifiers (GameControllerEconomy.cpp) ----
    void OnWorldLoaded(World* world);
    void SetEconomyGainModifierValues(std::vector<int> gains, std::vector<int> costs);
    void SetEconomyGainModifierValues(const std::string& gains, const std::string& costs);
    // The whole numbers of a text separated by ",", ";" or blanks; none for an empty text or a part that
    // is not a whole number.
    static std::optional<std::vector<int>> stringToInArray(const std::string& str);
    // The factor of section i: its percentage when the list has exactly seven entries, else 1.
    static float SectionFactor(const std::vector<int>& percentages, int i);
    void RefreshParcelCount();
    const std::vector<int>& EconomyGainModifierValues() const { return _economyGainModifierValues; }
    const std::vector<int>& EconomyCostModifierValues() const { return _economyCostModifierValues; }

    // ---- Money ----
    const HugeNumber& CurrencyAmount() const { return _currencyAmount; }
    void AddMoney(const HugeNumber& amount);
    // What was actually spent: all the money when it is short, 0 when there is none.
    HugeNumber SpendMoney(const HugeNumber& amount);
    void SetCurrency(int amount, uint32_t exponent);

    // ---- Hard currency ----
    void AddHC(int amount);
    bool TryToRemoveHC(int amount);

    // ---- Inventory ----
    void AddToInventory(CropData* type, int amount, bool hideZEroItems);
    void UpdateCropsSave();
    int GetInventoryTotalCount() const;
    HugeNumber GetInventoryValue() const;
    static CropData* GetCropDataByName(const std::string& name);
    void GetCrop(const std::string& crop, int amount);
    static std::vector<std::string> AllCrops();

    // ---- Prices ----
    // Rounded((dropValue + levelExtraValue × level) × gains): the rule behind every price.
    static HugeNumber CropPriceRule(int dropValue, float levelExtraValue, int levelZeroBased, double gainsMultiplier);
    static HugeNumber GetCropPriceAtLevel(CropData* crop, int levelZeroBased, World* world);
    static HugeNumber GetCropPrice(CropData* crop, const std::map<CropData*, int>* cropLevels, World* world);
    static HugeNumber GetCropPriceWithInflation(CropData* crop, const std::map<CropData*, int>* cropLevels,
                                                World* world);

    // ---- Skins ----
    int GetSkinPrice(int skinUnlockedNb) const;
    // Source rounded to the nearest multiple of modulus, a tie going to the even multiple.
    static int Round(float source, float modulus);
    static std::vector<std::string> AllSkins();
    void UnlockAllSkins();

    // ---- Collecting every tree at once, and when the trees are full (GameControllerTrees.cpp) ----
    // Some tree on an unlocked parcel has fruit.
    bool AreTreesReady() const;
    // Strips every tree that has fruit and throws the fruit from `fromTransform` (the farmer when none) as
    // drops into the inventory, 0.05 s apart; the seconds the throws take.
    float CollectAllTrees(engine::Transform* fromTransform);
    // The latest moment at which a tree on an unlocked parcel will be full; none without such a tree.
    std::optional<engine::DateTime> GetTreesETA() const;

    // ---- Every barn at once, and when the barns are full (GameControllerBarns.cpp) ----
    // Some section barn holds stock.
    bool AreBarnsCollectible() const;
    // Empties every stocked barn on a bought parcel into the inventory, one a second, the drops starting
    // at `tranformFrom` (each barn when none); the seconds that takes.
    float CollectAllBarns(engine::Transform* tranformFrom);
    void ApplyBigBarns(bool bigBarns);
    // Debug: every bought barn's crops at `ratio` (0..1) of its capacity; every level at its highest.
    void SetBarnsFull(float ratio);
    void MaxAllBarns();
    // Debug command: every bound worker of every section barn wears the skin.
    void SetAllWorkersSkin(const std::string& skinID);
    // The latest moment at which a barn on a bought parcel will be full; none without a hired worker.
    std::optional<engine::DateTime> GetBarnsETA() const;

    // ---- Every animal at once, and when they are all ready (GameControllerAnimals.cpp) ----
    // Some animal on an unlocked parcel is ready.
    bool AreAnimalsReady() const;
    // Every ready animal on an unlocked parcel throws the most its produce gives from `tranformFrom` (the
    // animal itself when none), 0.2 s after the one before.
    void CollectAllAnimals(engine::Transform* tranformFrom);
    // The latest moment at which an animal on an unlocked parcel will be ready; none without animals.
    std::optional<engine::DateTime> GetAnimalsETA() const;
    // Debug command: logs when every animal will be ready.
    void ComputeStuffETA();

    // ---- Parcels ----
    void UnlockParcel(const ParcelPosition& index);

    // ---- The running mini-game (GameControllerMiniGames.cpp) ----
    // Called by every mini-game's start: the farm is in a mini-game and the farmer gets off the bike.
    void OnMiniGameStarted(MiniGame* minigame);
    // Called by every mini-game's end: the camera follows the farmer again with the game's framing.
    void OnMiniGameEnded();
    // Ends the running mini-game (the close button); nothing when none runs.
    void CloseMiniGame();
    // The farmer shows again, lets go of the stick and gets back on the bike it rode.
    void VisualResetPlayerAfterMinigame();
    void ResetBike();
    MiniGame* CurrentMinigame() const;
    // Debug commands: the animals' mini-games on or off; every animal and tree of the island ready at once.
    void EnableMiniGames(bool enabled);
    void ResetMiniGamesCountdown();

    // ---- Selling and pickups (GameControllerSelling.cpp) ----
    HugeNumber Sell(Merchand* merchand, SellDelegate callback, engine::Transform* fromTransform, float speedMultiplier);
    // How many of `carried` one call sells at that speed.
    static int SellBatchSize(int carried, float speedMultiplier);
    static float GetSpeedMultiplierForDetectableType(IDetectable* detectable);
    void SpawnDrop(engine::Transform* drop, std::function<void()> OnComplete, const engine::Vector3& origin);
    void GiveHCPack(int amount);
    // The gem value of a pack: 100 from 4500, 25 below 700, else 50.
    static int HCPackGemValue(int amount);
    void SpawnHCDrop(int amount, const engine::Vector3& startPos, bool toPiggyBank, int dropValue);
    void TestSpawnDiamond(int amount, bool toPiggyBank);

    // ---- Pets, trials and rentals (GameControllerPets.cpp) ----
    // One template per pet; its ID is "Cat", "Dog" or "Parrot".
    std::vector<engine::Ref<PetController>> PetsPrefab;
    engine::Ref<PetController> Pet1;  // the cat's slot
    engine::Ref<PetController> Pet2;  // the dog's slot
    engine::Ref<farm::FlyingPet> FlyingPet;
    void SetPet1(PetController* pet, bool force);
    void SetPet2(PetController* pet, bool force);
    void SetFlyingPet(farm::FlyingPet* pet);
    void SetPet1(const std::string& ID, bool force);
    void SetPet2(const std::string& ID, bool force);
    void SetFlyingPet(const std::string& ID);
    PetController* GetPetPrefabByID(const std::string& ID) const;
    PetController* GetPet(const std::string& ID) const;
    bool TryGetPet(const std::string& ID, PetController*& pet) const;
    void UnlockPet(const std::string& ID);
    // Debug: unlocks the pet and puts it in its slot.
    void SetPet(const std::string& ID);
    static std::vector<std::string> AllPetsID();
    bool SeePets() const;
    void SetSeePets(bool value);
    // Takes the pets out of the scene for a while (a flight, a mini-game, the skin scene) and brings
    // them back as the player's setting has them; the setting itself is never touched.
    void HidePets(bool hidden);
    bool PetsHidden() const { return _petsHidden; }
    // The live pets next to the farmer, roaming.
    void TPPets();
    void StartTrialAnimal(PetController* pet);
    void StartRentAnimal(PetController* pet);
    void StartBikeTrial();
    void StartBikeRental();
    void ResetAnimalTrial();
    // Asks the save's clocks whether a trial or rental ran out (the end handlers run from there); the
    // controller does it once a second.
    void RefreshTrials();

    // ---- Owl guide and the cheapest parcel (GameControllerOwl.cpp) ----
    engine::Ref<engine::GameObject> OwlPrefab;
    void SubscribeParcelToUnlockableParcels(Parcel* p);
    void UnsubscribeParcelToUnlockableParcels(Parcel* p);
    void ClearUnlocakbleParcelList();
    void RefreshCheapestParcel();
    Parcel* CheapestParce() const;
    const std::vector<engine::Ref<Parcel>>& UnlockableParcels() const { return _unlockableParcels; }
    void PlayerIsBuyingWrongParcel(Parcel* current, Parcel* cheapest);
    void SummonKaeporaGaebora(const std::string& message, Parcel* toParcel, std::function<void()> callbackOnLand);
    void RevokeKaeporaGaebora(bool instant);
    // Lets the islands' final sections call the owl (and ask whether one is about).
    static void PlugOwlIntoFinalSections();
    KaeporaGaebora* CurrentOwl() const;
    static float GetManahattanDistance(const engine::Vector3& a, const engine::Vector3& b);
    // The order of the cheapest-parcel list: a parcel the parcel points can pay before one they cannot,
    // then the smaller money price.
    static bool CheaperParcel(int landPriceA, const HugeNumber& priceA, int landPriceB, const HugeNumber& priceB,
                              int landBalance);
    // The summons test of a wrong purchase, without the scene: money the world has, what the current parcel
    // still needs, whether an owl stands at it, the distance to the parcel of an owl elsewhere (negative
    // without one), both money prices and the distance between the two parcels.
    struct WrongParcelCase {
        bool tutoFinished;
        HugeNumber money, stillNeeded;
        bool owlAtCurrent;
        float otherOwlDistance;
        HugeNumber currentPrice, cheapestPrice;
        float distance;
    };
    static bool ShouldSummonOwl(const WrongParcelCase& c);
    // The landing candidates' line (step 3 of the summons): where the owl lands, given the target parcel's
    // position, the farmer's, the bridge under the farmer (none when null) and the landing test.
    static engine::Vector3 OwlLandingPos(const engine::Vector3& target, const engine::Vector3& farmer,
                                         const std::optional<engine::Vector3>& bridgePos,
                                         const engine::Vector3& bridgeAxis,
                                         const std::function<bool(const engine::Vector3&)>& isLandingSpot);

    // ---- The fishing school (GameControllerFishing.cpp) ----
    // Once the island's fisherman is unlocked and the cool-down since the last fishing has passed, the
    // school goes to the usable spot nearest the farmer, moving at most once every SecondsBetweenChangingSpots.
    void UpdateFishingSchool();
    void SpawnNextFishingSpawn();
    // Forgets the spot that shows the school (the fishing game's end).
    void CleanLastFishingSpot();
    FishingSpot* LastFishingSpot() const;

    // ---- Offers (GameControllerOffers.cpp) ----
    // The free chest can be claimed: the last claim plus HoursBetweenFreeChestClaims hours is before now
    // (local time; a save that never claimed can claim at once).
    bool IsFreeChestClaimable() const;

    // ---- Ad events, passing animals, adaptive monetization (GameControllerAds.cpp) ----
    enum class RVStates { Default = 0, SoftRVPush = 1, HardRVPush = 2, ALotMoreIV = 3 };
    using AdCompleteCallback = std::function<void(bool success)>;
    // The passing animals' templates; made from the island's pig when the prefab names none.
    engine::Ref<engine::GameObject> PigPrefab, UnicornPrefab;
    // Ads, offers and ad-gated tools wait for the end of the tutorial.
    bool ShouldMonetize() const;
    bool UseAdGates() const { return AdGatesFrequency > 0; }
    // At a break of play: the rating prompt or the rain event when their moment has come, else perhaps
    // a passing animal.
    void CheckAdEvents();
    void UpdateNextPigSpawn();
    const engine::DateTime& NextPigSpawn() const { return _nextPigSpawn; }
    // A pig (or a unicorn) near the farmer; false when no free ground was found.
    bool SpawnSpecialAnimal(bool rare);
    // Whether a candidate spot may take a passing animal: more than 4 units from the world's origin.
    static bool IsPassingAnimalSpot(const engine::Vector3& candidate);
    // The rewarded-ad offer screen (coin or super-farmer picture); onComplete gets the ad's result and
    // the screen is gone by then.
    void ShowAdUX(bool coinVersion, const std::string& message, const std::string& placement,
                  AdCompleteCallback onComplete);
    RVStates RVState() const;
    // Moves the ad-pacing state (0..3), zeroes the interstitials counted without a rewarded ad, saves,
    // and reports the first entry into each state once per save.
    void SetRVState(RVStates value);
    void RefreshAdptativeMonetizationValue();
    void ApplyAdaptativeMonetizationValue();
    void RefreshAdptativeMonetizationIntensity();
    void ApplyAdptativeMonetizationIntensity(int fishCount, int animalBonusCount, int unicornBonusCount,
                                             int dropBonusCount, int goldenToolCount);
    static int ReturnIntensityIndex(int count);
    void OnAdCompleted(const std::string& adUnitID) override;
    static const char* RVStateName(RVStates state);

    // ---- Rain (GameControllerRain.cpp) ----
    // The rain over the farmer's section; made at the first shower when the prefab names none.
    engine::Ref<engine::ParticleSystem> RainPS;
    // The rain event: a short free shower with bought free rain, else the rain popup.
    void StartRain();
    // The popup lets the rain end: the section ripens, the view comes back, gems drop.
    void StopRain();
    void StopRainFree();
    bool IsRaining() const { return _raining; }
    // Ripens the farmer's section in 3 quick waves (allTogether) or 10 slow ones.
    void GrowSection(bool allTogether);
    void CleanSection();
    // The waves of a growth: each cell goes to one of `groups` groups, drawn by `pick` (0..groups-1).
    static std::vector<std::vector<int>> GrowthWaves(int cells, int groups, const std::function<int(int)>& pick);
    static float GrowthWaveDelay(int wave, bool allTogether) { return wave * (allTogether ? 0.15f : 0.5f); }

    // ---- Piggy bank, offer prompts, price texts (GameControllerShop.cpp) ----
    int PiggyBankFirstThreshold() const { return FirstThreshold; }
    int GetPiggyBankRemainingHC() const;
    bool PiggyBankIsFull() const { return GetPiggyBankRemainingHC() <= 0; }
    bool PiggyBankIsReady() const;
    float PiggyBankRatio() const;
    // One landed gem (or more) into the bank, up to its capacity; reports the fill milestones.
    void AddToPiggyBank(int amount);
    void RemoveToPiggyBank(int amount);
    // The bought bank poured into the hard currency at once and saved (its level up, milestones over);
    // the hard currency it held.
    int BreakPiggyBank();
    bool TryShowPiggyBankPopUp();
    bool TryShowStarterPackPopup();
    void ShowStarterPackPopup();
    bool TryShowPopUpVIP(bool fromPause);
    void TryShowRecapPopUp();
    // The same, judged from the island's save time as it stood before the load's own saves.
    void TryShowRecapPopUpSince(const engine::DateTime& lastSaved);
    // The recap popup's opening (its owner sets it); the trigger calls it with the barns', trees' and
    // animals' fill ratios.
    std::function<void(float barns, float trees, float animals)> OpenRecapPopUp;
    int RecapRoutinesWaiting() const { return _recapRoutinesWaiting; }
    void WaitForClearanceAndDisplayCloudSave();
    void TryToPromptCloudSave();
    // Uploads the save through the cloud save beside this controller (after the goods of a purchase).
    void CloudSave();
    void WaitForTryShowUnlockSkinTutoCoroutine();
    void StartTrialPack();
    // The price before a rebate of `rebate` percent: ceil(100 / (100 - rebate) x price) - 0.01; a rebate of
    // 100 % or more keeps the price.
    static std::string ComputeRebatePrice(float rebate, float currentPrice, const std::string& localizedPrice,
                                          const std::string& currencyCode);
    static std::string ChangePrice(float newPrice, const std::string& localizedPrice, const std::string& currencyCode);
    std::string GetHCFakePrice(const platform::StoreProduct& product, int value, int theoricalValue) const;
    // A pack bought from the store: its hard currency credited and saved at once (with its resource event);
    // ThrowHCPackGems then shows its gems flying, carrying nothing.
    void GrantHCPack(int amount);
    void ThrowHCPackGems(int amount);
    // No prompt waits and no popup, shop or mini-game is showing: a prompt may open now.
    bool IsClearForPrompt() const;
    // The HUD's bike button (GameControllerWiring.cpp): its picture follows the farmer on or off the bike,
    // its colour whether the player has a bike (bought, VIP, trial or rental).
    static void ShowBikeButtonState(bool onBike);
    static void RefreshBikeButton();

    // ---- Haptics, HUD switches, the skin cut-scene, debug hooks (GameControllerHooks.cpp) ----
    // The player can act: the farmer exists and is not frozen, no mini-game runs and the mini-map is closed.
    static bool IsInNormalGameplay();
    static inline bool CreaMode = false;
    void SetVIPDioramaState(bool state);
    // The HUD transparent (and the banner down) or shown again.
    void HideUI(bool hide);
    void ToggleSigns(bool on);
    // The renderer of the scene object named "Hat", when there is one.
    void SetHatVisible(bool visible);
    void TryShowRating();
    // Takes the "Hat" off and, for an HTML colour text, paints the farmer's body with it.
    void SetSimpleCharacter(const std::string& color);
    void ShowSkinDiorama(const std::string& skinID, std::function<void()> callback);
    void CloseSkinDiorama();

    // ---- Notification planning (GameControllerNotifications.cpp) ----
    // Schedules the whole plan; the handler of the notification service's refresh.
    void Instance_OnRefreshPushNotification();
    std::string GetRandomTreeLocNotif() const;
    std::string GetRandomAnimalLocNotif() const;
    std::string GetRandomBarnLocNotif() const;
    std::string GetRandomLocNotif() const;
    // Hide the HUD's buttons and freeze the farmer while the rating prompt shows, and back.
    void OnPopUpRatingOpen() override;
    void OnPopUpRatingClose() override;
    void OnPopUpNotifsOpen() override;
    void OnPopUpNotifsClosed() override;

private:
    void InitAds();
    void RegisterAdCommands();
    // The popups' rewarded-ad and shop hooks, pointed at the ads facade and the HUD.
    void InitMoneyWiring();
    // Ends a rain that is still falling at once (a travel, a reload).
    void CutRain();
    engine::GameObject* PassingAnimalTemplate(bool rare);
    bool _raining = false;
    engine::Tween _rainFade;

    void RegisterCommands();
    void RegisterShopCommands();
    void RegisterHookCommands();
    void RegisterMiniGameCommands();
    void RunStartupStep(int step, const char* what, const std::function<void()>& body);
    void MigrateSave2();
    void OnMoneyChange(const HugeNumber& amount);
    void OnHCChange();
    void TryShowUnlockSkinTuto();
    void ApplyEconomyModifiers(World* world);
    void RefreshInventoryAndBalance();
    // Drops the loaded island's records that name parcels the island does not have.
    void DropUnknownParcels(World* world);
    // The player's position (the farmer's, or the origin without one).
    engine::Vector3 PlayerPosition() const;
    // The farmer and the camera of the scene, when the prefab does not name them.
    void FindSceneReferences();

    static GameController* _instance;

    FishingSpot* FindClosestFishingSpot() const;
    float _lastFishingSpotChangeTime = 0;
    engine::Ref<engine::Component> _lastFishingSpot;  // a FishingSpot

    HugeNumber _currencyAmount;
    engine::Ref<engine::Component> _currentMinigame;  // a MiniGame
    std::vector<int> _economyGainModifierValues;
    std::vector<int> _economyCostModifierValues;
    std::vector<CropData*> _Crops;
    std::vector<std::string> _skinNames;
    engine::DateTime _nextPigSpawn;
    engine::DateTime _nextInvocationTime;
    std::vector<engine::Ref<Parcel>> _unlockableParcels;
    engine::Ref<Parcel> _cheapestParcel;
    engine::Ref<KaeporaGaebora> _currentOwl;
    float _nextTrialRefresh = 0;
    bool IsOwlLandingSpot(const engine::Vector3& landingPos) const;
    engine::Vector3 ComputeOwlSpawnPos(const engine::Vector3& landingPos) const;
    PetController* PlacePet(PetController* pet, const engine::Vector3& offset);
    void ShowSavedPets();
    bool _petsHidden = false;
    bool _vipIsLoading = true;
    int _recapRoutinesWaiting = 0;
    bool _waitingToOpenUnlockSkinTuto = false;
    bool _sessionReady = false;
    // A save asked for while one is being written runs once the write is done.
    bool _saving = false;
    bool _saveAgain = false;
};

}  // namespace farm
