// The farm controller's creation, remote defaults, start-up sequence, save hooks, pause and quit.
//
// Contents:
//   creation       the singleton, debug commands, the camera's field of view
//   defaults       remote variables onto the settings
//   start-up       OnInitialized, in order; the one-time compensation of older players
//   load and save  the "save2.json" migration, the stamped save, one write at a time
//   pause, quit    session events, restart and reset (also of the super-farmer boost), vibrations

#include "farm/GameController.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "characters/CameraRig.h"
#include "characters/PlayerController.h"
#include "config/DVR.h"
#include "engine/console/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/services/Application.h"
#include "engine/services/Log.h"
#include "engine/time/Clock.h"
#include "engine/time/Time.h"
#include "framework/AndroidTriggerHaptics.h"
#include "framework/FarmSoundManager.h"
#include "framework/LocalizationManager.h"
#include "framework/NotificationManager.h"
#include "monetization/AdsManager.h"
#include "online/AnalyticsManager.h"
#include "ui/GachaRoot.h"
#include "ui/PoppingTextGain.h"
#include "ui/TutoManager.h"
#include "ui/UIController.h"
#include "world/Drop.h"
#include "world/WorldController.h"

namespace farm {

using engine::Clock;
using engine::Console;
using engine::DateTime;
using engine::GameObject;
using engine::Log;

// Brings the farm scene's controller up, ties its session to the save and writes that save back.
// Awake publishes the singleton and the console commands; OnInitialized then rebuilds the session
// from the save in a fixed order, and sets _sessionReady only near its end, which opens the
// per-frame work in Update. Play changes the FarmSave in memory, and it reaches the file through
// SaveGame, called at the end of start-up, on pause, on quit and on reset. LoadSave runs the old
// file's migration ahead of the base load, so the rest of the code deals with one format.
GameController* GameController::_instance = nullptr;

GameController::GameController() : _nextPigSpawn(Clock::Now()) {}

GameController::GameController(const GameController& other) = default;

GameController::~GameController() {
    // On a scene reload the next controller may already have published itself in Awake, so only
    // the controller that still holds the slot clears it.
    if (_instance == this) _instance = nullptr;
}

// ---- Creation ----

void GameController::Awake() {
    GameManagerBase::SetInstance(this);
    _instance = this;
    RegisterCommands();
    PlugOwlIntoFinalSections();
    if (GameObject* minimap = Minimap.get()) minimap->SetActive(true);
    // When CameraPresets is set, its framings replace the ones held in the controller's own
    // fields; without it those fields stay as they are.
    if (const GameCameraPresets* p = CameraPresets.get()) {
        GamePreset = p->GamePreset;
        MiniGamePreset = p->MiniGamePreset;
        MiniGameCowPreset = p->MiniGameCowPreset;
        MiniGameTreePreset = p->MiniGameTreePreset;
        RainAnglePreset = p->RainAnglePreset;
        FishingPreset = p->FishingPreset;
        TrialPetPreset = p->TrialPetPreset;
        BikeTrialPreset = p->BikeTrialPreset;
        FinalSectionPreset = p->FinalSectionPreset;
    }
    // Does nothing while GameCamera is unset; FindSceneReferences repeats the call once it has
    // found the camera.
    ComputeFOV();
    if (GameObject* diorama = Diorama.get()) diorama->SetActive(false);
    if (GameObject* gacha = GachaDiorama.get()) gacha->SetActive(false);
}

void GameController::OnDisable() {
    // The commands registered in Awake and the refresh handler added during start-up both call
    // into this object, so both are withdrawn here before it can go away.
    Console::UnregisterAll(this);
    if (NotificationManager* notifications = NotificationManager::Instance()) notifications->RemoveRefreshHandler(this);
}

// Counts how far height / width exceeds 16:9, in units of 0.38888896, and adds 13.125 degrees per
// unit. 1080 x 1920 gives t = 0 and 60 degrees; 1080 x 2340 has a ratio of 2.1667, so t = 1 and
// 73.125 degrees. Flatter screens are held at 60 by the max, nothing caps longer ones, and a width
// of 0 or less returns 60 before the division.
float GameController::FieldOfViewFor(float screenWidth, float screenHeight) {
    if (screenWidth <= 0) return 60;
    float t = std::max(0.0f, (screenHeight / screenWidth - 1.7777778f) / 0.38888896f);
    return 60 + 13.125f * t;
}

// Fills only the references that are still empty, so whatever the prefab names wins over what is
// found in the scene.
void GameController::FindSceneReferences() {
    if (!Player.get())
        if (PlayerController* player = GameObject::FindObjectOfType<PlayerController>(true))
            Player = engine::Ref<PlayerController>(player);
    if (!GameCamera.get())
        if (CameraRig* rig = CameraRig::Instance(); rig && rig->Camera.get()) {
            GameCamera = rig->Camera;
            // The call in Awake had no camera to act on in this case, so the field of view is set
            // now.
            ComputeFOV();
        }
    if (!GachaDiorama.get())
        if (GachaRoot* gacha = GameObject::FindObjectOfType<GachaRoot>(true)) GachaDiorama = gacha->gameObject();
}

void GameController::ComputeFOV() {
    if (engine::Camera* camera = GameCamera.get())
        camera->fieldOfView =
            FieldOfViewFor(static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height()));
}

void GameController::RegisterCommands() {
    Console::Register(this, "TestOnPause", &GameController::TestOnPause).Params({"pause"});
    Console::Register(this, "ResetSave", &GameController::ResetSave);
    Console::Register(this, "ResetSuperFarmer", &GameController::ResetSuperFarmer);
    Console::Register(this, "SetCurrency", &GameController::SetCurrency).Params({"amount", "exponent"});
    Console::Register(this, "AddHC", &GameController::AddHC).Params({"amount"});
    // Products are typed by their asset name ("WheatData").
    Console::SetParser(engine::reflect::TypeOf<CropData>(), [](std::string_view word) {
        std::string name(word);
        // "WheatData" is looked up as "Wheat", while "Wheat" typed alone goes through unchanged.
        // The length test keeps the bare word "Data" from shrinking to an empty name.
        if (name.size() > 4 && name.ends_with("Data")) name.resize(name.size() - 4);
        CropData* crop = GetCropDataByName(name);
        // An unknown word ends in an error here, so a null crop never reaches the command.
        if (!crop) throw engine::reflect::Error("\"" + std::string(word) + "\" is no product");
        return engine::reflect::Value::From(crop);
    });
    Console::Register(this, "AddToInventory", &GameController::AddToInventory)
        .Params({"type", "amount", "hideZEroItems"})
        .Defaults(false)
        .Choices(0, [] { return AllCrops(); });
    Console::Register(this, "GetCrop", &GameController::GetCrop).Params({"crop", "amount"}).Choices(0, [] {
        return AllCrops();
    });
    Console::Register(this, "UnlockAllSkins", &GameController::UnlockAllSkins);
    Console::Register(this, "TestSpawnDiamond", &GameController::TestSpawnDiamond).Params({"amount", "toPiggyBank"});
    Console::Register(this, "SetBarnsFull", &GameController::SetBarnsFull).Params({"ratio"});
    Console::Register(this, "MaxAllBarns", &GameController::MaxAllBarns);
    Console::Register(this, "SetAllWorkersSkin", &GameController::SetAllWorkersSkin).Params({"skinID"}).Choices(0, [] {
        return AllSkins();
    });
    Console::Register(this, "ComputeStuffETA", &GameController::ComputeStuffETA);
    RegisterShopCommands();
    Console::Register(this, "SetPet", &GameController::SetPet).Params({"ID"}).Choices(0, [] { return AllPetsID(); });
    Console::Register(this, "ResetAnimalTrial", &GameController::ResetAnimalTrial);
    Console::Register(this, "RefreshCheapestParcel", &GameController::RefreshCheapestParcel);
    RegisterHookCommands();
    RegisterMiniGameCommands();
}

// ---- Remote defaults ----

void GameController::ApplyDefaultSettings() {
    // Several of the targets, such as GainsMultiplier and ParcelCostMultiplier, are static and
    // outlive a scene reload, so applying the defaults again overwrites what an earlier scene left
    // in them.
    const DVR& dvr = DVR::Get();
    SecondsBetweenInterstitials = static_cast<float>(dvr.SECONDS_BETWEEN_IVS);
    SecondsBeforeFirstInterstitial = static_cast<float>(dvr.SECONDS_BEFORE_FIRST_IV);
    GainsMultiplier = dvr.GAINS_MULTIPLIER;
    ParcelCostMultiplier = dvr.PARCEL_COST_MULTIPLIER;
    SetEconomyGainModifierValues(dvr.GAINS_HARMONISATION, dvr.COSTS_HARMONISATION);
    AdGatesFrequency = static_cast<int>(static_cast<uint32_t>(dvr.WORKER_ADGATES_FREQUENCY));
    UseAdOnThirdWorker = dvr.THIRD_WORKER_UNLOCK_RV;
    // The two flags are opposites: the remote one says the bike is a subscription, this one that
    // it is a one-off purchase.
    UseBikeIAP = !dvr.IS_BIKE_SUBSCRIPTION;
    UnlimitedPowerIAPChoice = static_cast<int>(static_cast<uint32_t>(dvr.UNLIMITEDPOWER_IAP_CHOICE));
}

// ---- Start-up ----

void GameController::RunStartupStep(int step, const char* what, const std::function<void()>& body) {
    // A step that throws a std::exception is logged and the sequence goes on, so one broken
    // feature does not keep the farm from starting. Work done outside such a step has no such
    // guard: an exception there leaves OnInitialized before _sessionReady is set.
    try {
        body();
    } catch (const std::exception& e) {
        Log::Error("GameController> start-up step " + std::to_string(step) + " (" + what + ") failed: " + e.what());
    }
}

// The order matters: the save is settled first, the island is loaded from it, and the pools, pets,
// HUD and ads follow. The steps run at once, inside RunStartupStep, which is why their bodies may
// capture local variables by reference.
void GameController::OnInitialized() {
    GameManager<FarmSave>::OnInitialized();
    engine::Application::targetFrameRate = 60;
    // The farm starts from the save as the file holds it, without reading the file a second time.
    RevertToSavedFile();
    FarmSave* save = GameSave();
    // Without a save the session never becomes ready, and Update then leaves play time, trials and
    // fishing alone.
    if (!save) return;
    FindSceneReferences();
    SuperFarmerManager = std::make_shared<farm::SuperFarmerManager>(SuperFarmerDurations);

    RunStartupStep(5, "LoadWorld", [&] {
        // Picks the last island on record, limited by MaxAuthorizedLevel. Three records give last
        // = 2, and a limit of 1 then loads island 1; an empty list gives 0 instead of -1.
        int last = std::max(0, static_cast<int>(save->WorldSaves.size()) - 1);
        int index = std::min(last, MaxAuthorizedLevel);
        if (WorldController* wc = WorldController::Instance())
            wc->LoadWorld(index);
        else
            Log::Warning("GameController> No world controller in the scene");
    });
    // The island load may have replaced nothing of the record, but it may have made island 0.
    save = GameSave();
    RunStartupStep(7, "tutorial", [&] {
        TutoManager* tuto = TutoManager::Instance();
        if (!tuto) return;
        if (!save->TutoFinished) tuto->Init();
        tuto->ShowTutoHand(TutoManager::TutoState::Infinity);
    });

    RunStartupStep(9, "session event", [&] {
        if (AnalyticsManager* analytics = AnalyticsManager::Instance()) {
            // Has to run before LastSessionEndDT and SessionsPlayed are updated below: the event's
            // value is the seconds since the stored date, and a count of 0 marks a save that has
            // not been through start-up yet.
            if (save->SessionsPlayed != 0)
                analytics->TrackDesignEvent("Session:" + std::to_string(save->SessionsPlayed) + ":Started",
                                            static_cast<float>((Clock::Now() - save->LastSessionEndDT).TotalSeconds()));
            else
                analytics->TrackDesignEvent("GameLaunched", 0);
        }
    });
    if (save->UnlockedSkins.empty()) {
        save->UnlockedSkins.push_back("BasePlayer");
        save->UnlockedSkins.push_back("BaseWorker");
    }
    // The flag is cleared whether or not anything was given, so a player whose play time is still
    // too short now does not get the compensation at a later start. The comparison is strict: with
    // the default of 60, exactly 60 seconds does not qualify.
    if (save->NeverCompensated && save->PlayTime > CompensationPlayTimeNeeded) CompensateHCForOldPlayers();
    save->NeverCompensated = false;
    // From here until quit this field holds the start of the running session, and
    // OnApplicationQuit subtracts it to get the time played. If the game ends without a quit, the
    // next start measures its gap from this moment.
    save->LastSessionEndDT = Clock::Now();
    // The saturating sum stops the counter at its limit instead of letting it overflow.
    save->SessionsPlayed = SaturatedSum(save->SessionsPlayed, 1);

    RunStartupStep(14, "sprite drop pool", [&] {
        // The pool keeps these callbacks after the step has returned, so they capture this and no
        // locals. Without a prefab the factory returns null and the count passed is 0 instead of
        // 50; the other two callbacks skip null for the same reason.
        SpriteDropsPool = std::make_shared<Pool<SpriteDrop*>>(
            [this]() -> SpriteDrop* {
                GameObject* prefab = SrpiteDropPrefab.get();
                if (!prefab) return nullptr;
                GameObject* go = GameObject::Instantiate(prefab, transform());
                go->SetActive(false);
                return go->GetComponent<SpriteDrop>();
            },
            [](SpriteDrop* drop) {
                if (!drop) return;
                drop->gameObject()->SetActive(true);
                // A reused drop could still carry the scale its last flight left on it.
                drop->transform()->SetLocalScale({1, 1, 1});
            },
            [](SpriteDrop* drop) {
                if (drop) drop->gameObject()->SetActive(false);
            },
            SrpiteDropPrefab.get() ? 50 : 0, "SpriteDrop");
    });
    RunStartupStep(15, "gain pool", [&] {
        UIController* ui = UIController::Instance();
        GameObject* prefab = ui ? ui->MarchandGainPrefab.get() : nullptr;
        engine::Transform* root = ui ? ui->SpritesRoot.get() : nullptr;
        // The prefab and its root are captured by value because the factory outlives this step.
        // Both are looked up once, so a HUD that appears later does not change what this pool
        // makes.
        GainPool = std::make_shared<Pool<PoppingTextGain*>>(
            [prefab, root]() -> PoppingTextGain* {
                if (!prefab) return nullptr;
                GameObject* go = GameObject::Instantiate(prefab, root);
                go->SetActive(false);
                PoppingTextGain* gain = go->GetComponent<PoppingTextGain>();
                // Adds the component when the prefab lacks it, so callers get null only when there
                // is no prefab at all.
                return gain ? gain : go->AddComponent<PoppingTextGain>();
            },
            [](PoppingTextGain* gain) {
                if (gain) gain->gameObject()->SetActive(true);
            },
            [](PoppingTextGain* gain) {
                if (gain) gain->gameObject()->SetActive(false);
            },
            prefab ? 10 : 0, "GainPoppingText");
    });
    RunStartupStep(16, "farmer", [&] {
        if (PlayerController* player = Player.get()) player->Init();
    });
    // Pets on an active trial are placed with force set, whatever SeePets says; the saved pets
    // follow in the next step without force, and only when SeePets is on.
    RunStartupStep(17, "pet trials", [&] {
        if (save->IsAnimalTrialActive("Cat")) SetPet1(GetPetPrefabByID("Cat"), true);
        if (save->IsAnimalTrialActive("Dog")) SetPet2(GetPetPrefabByID("Dog"), true);
    });
    RunStartupStep(18, "pets", [&] {
        if (!save->SeePets) return;
        SetPet1(GetPetPrefabByID(save->Pet1), false);
        SetPet2(GetPetPrefabByID(save->Pet2), false);
        SetFlyingPet(save->FlyingPet);
    });
    RunStartupStep(20, "banner", [&] {
        UseBanners = save->ShowBanner;
        if (AdsManager* ads = AdsManager::Instance()) ads->RefreshBannerDisplay();
    });
    CheckSettingsValue();
    RunStartupStep(22, "sounds", [] {
        if (FarmSoundManager* sounds = FarmSoundManager::Instance()) sounds->Init();
    });
    RunStartupStep(23, "tutorial buttons", [&] {
        // With ShowButtonInTuto set, the HUD is told that the tutorial is over even if the save
        // says it is still running.
        if (UIController* ui = UIController::Instance(); ui && ShowButtonInTuto) ui->OnTutoEnded();
    });
    RunStartupStep(24, "water look", [&] {
        for (const std::shared_ptr<engine::Material>& m : Mats) {
            if (!m) continue;
            m->SetColor("_ClearColor", ClearColorAboveWater);
            m->SetFloat("_FoamLine", FoamLineAboveWater);
            m->SetFloat("_FoamEnd", DeapthEndAboveWater);
        }
    });
    RunStartupStep(25, "HUD", [] {
        if (UIController* ui = UIController::Instance()) ui->OnInitialized();
    });
    CompileISRegex();
    RunStartupStep(27, "notification message", [&] {
        if (LocalizationManager* loc = LocalizationManager::Instance())
            NotificationAskMessage = loc->Localize("NotifMsg");
    });
    RunStartupStep(28, "old notifications", [this] {
        if (NotificationManager* notifications = NotificationManager::Instance()) {
            // Removing first keeps a single handler for this controller if start-up runs again on
            // the same object.
            notifications->RemoveRefreshHandler(this);
            notifications->AddRefreshHandler(this, [this] { Instance_OnRefreshPushNotification(); });
        }
        NotificationManager::CleanOldNotifications();
    });
    RunStartupStep(29, "ads and adaptive monetization", [&] { InitAds(); });
    // Set only after the island, pools and ads have had their turn, because IsSessionReady tells
    // other code that all of them have been through start-up.
    _sessionReady = true;
    // The session's count, the base skins and the first island reach the file now, not only at quit.
    SaveGame();
}

// Capacity grows by the same amount per level and does not compound. With SecondThreshold 500, a
// multiplier of 1.5 and level 2 it is 500 + 0.5 x 2 x 500 = 1000. Level 0, or no save, gives
// SecondThreshold itself.
int GameController::PiggyBankSecondThreshold() const {
    FarmSave* save = GameSave();
    int level = save ? save->PiggyBankLevel : 0;
    return static_cast<int>(std::floor(SecondThreshold + (PiggyBankEvolutionMultiplier - 1) * level * SecondThreshold));
}

void GameController::CompensateHCForOldPlayers() {
    FarmSave* save = GameSave();
    if (!save) return;
    int parcels = 0;
    for (const WorldSave& w : save->WorldSaves) parcels += static_cast<int>(w.UnlockedParcels.size());
    // Multiplied in 64 bits so that a large product cannot overflow before it is clamped. At 50
    // per parcel, 30 parcels give 1500, while 50 parcels would give 2500 and are cut to 2000.
    int64_t wanted = static_cast<int64_t>(parcels) * UnlockHCGainAmount;
    int amount = static_cast<int>(std::clamp<int64_t>(wanted, INT32_MIN, 2000));
    Log::Message("Give player " + std::to_string(amount) + " in compensation");
    save->HCBalance += amount;
    OnHCChange();
    if (AnalyticsManager* analytics = AnalyticsManager::Instance())
        analytics->TrackResourceEvent(ResourceFlowType::Source, ResourceEventType::Compensation,
                                      static_cast<float>(amount), "Compensation");
    // Used as a divisor below, so 0 or a negative setting becomes 1.
    int perMinute = CompensationHCPerMinute > 0 ? CompensationHCPerMinute : 1;
    // The setting works as minutes per unit, not units per minute: at 2, a play time of 7200
    // seconds is 120 minutes and gives 60. The result is limited to the bank's capacity at its
    // present level.
    int piggy = std::min(PiggyBankSecondThreshold(), static_cast<int>(std::floor(save->PlayTime / 60.0 / perMinute)));
    Log::Message("Give player " + std::to_string(piggy) + " for Pigy Bank in compensation");
    save->AddToPiggyBank(piggy);
}

// The sound and music switches sit on the save document itself, beside the GameSave record. Each
// is applied in both directions, so the sound manager's earlier state does not matter.
void GameController::CheckSettingsValue() {
    FarmSoundManager* sounds = FarmSoundManager::Instance();
    if (!Save || !sounds) return;
    if (Save->SoundActive)
        sounds->UnmuteSound();
    else
        sounds->MuteSound();
    if (Save->MusicActive)
        sounds->UnmuteMusic();
    else
        sounds->MuteMusic();
}

// ---- Load and save ----

void GameController::MigrateSave2() {
    std::optional<std::filesystem::path> savePath = JSONUtils::DataPath(SaveFile);
    std::optional<std::filesystem::path> oldPath = JSONUtils::DataPath("save2.json");
    std::error_code ec;
    // Runs only while SaveFile is absent and the old file is present. The old file is left in
    // place, so the first test is what keeps it from being loaded over newer progress at the next
    // start. The error_code overloads report a file system failure without throwing.
    if (!savePath || !oldPath || std::filesystem::exists(*savePath, ec) || !std::filesystem::exists(*oldPath, ec))
        return;
    std::optional<std::string> text = JSONUtils::ReadText("save2.json");
    if (!text) return;
    Document document = *NewDocument();
    try {
        // The old file holds only the game record, not a whole document, so it is read into
        // GameSave and the rest keeps the values of a new document. If reading throws, the method
        // returns before writing, and a half-filled record never becomes the save.
        engine::json::FromJsonInto(*text, document.GameSave);
    } catch (const std::exception& e) {
        Log::Warning(std::string("JSON> save2.json cannot be read; nothing migrated (") + e.what() + ")");
        return;
    }
    if (JSONUtils::SaveJson(document, SaveFile)) Log::Message("JSON> save2.json migrated to " + SaveFile);
}

void GameController::LoadSave() {
    // Must come first: the base load then finds the migrated file under its usual name.
    MigrateSave2();
    GameManager<FarmSave>::LoadSave();
}

bool GameController::SaveGame() {
    // A save asked for while one is being written (from a hook the write runs) is written after it.
    if (_saving) {
        // True here means the request was accepted, not that anything has been written yet. The
        // outer call sees the flag and goes round again.
        _saveAgain = true;
        return true;
    }
    _saving = true;
    bool ok = true;
    // Each pass clears the flag before writing, so a request made during the write is not lost.
    // The result returned is that of the last pass. A hook that asks for a save on every write
    // would keep this loop going.
    do {
        _saveAgain = false;
        // Before an island is up its LastSavedTime is left alone, so an early save does not wipe
        // out the date the player was last there.
        if (Save && WorldController::WorldIsInitialized) {
            if (WorldController* wc = WorldController::Instance())
                for (WorldSection* section : wc->Sections)
                    if (section && !section->IsAwake()) section->FastForwardAwayTime();
            if (WorldSave* world = Save->GameSave.CurrentWorld()) world->LastSavedTime = Clock::Now();
        }
        ok = GameManager<FarmSave>::SaveGame();
    } while (_saveAgain);
    _saving = false;
    return ok;
}

// ---- Pause and quit ----

void GameController::OnApplicationPause(bool pause) {
    GameManagerBase::OnApplicationPause(pause);
    // Android may end a backgrounded game without a quit: what changed since the last save is written now.
    if (pause && IsGameInitialized()) SaveGame();
    // Coming back reschedules the next passing animal and may open the recap; nothing is written
    // on this side.
    if (!pause) {
        UpdateNextPigSpawn();
        TryShowRecapPopUp();
    }
}

void GameController::OnApplicationQuit() {
    FarmSave* save = GameSave();
    if (!IsGameInitialized() || !save) return;
    // Reported before LastSessionEndDT is overwritten, since that field still holds the session's
    // start. The difference is wall-clock time, so it includes time spent in the background,
    // unlike PlayTime.
    if (AnalyticsManager* analytics = AnalyticsManager::Instance())
        analytics->TrackDesignEvent("Session:" + std::to_string(save->SessionsPlayed) + ":Played",
                                    static_cast<float>((Clock::Now() - save->LastSessionEndDT).TotalSeconds()));
    save->LastSessionEndDT = Clock::Now();
    SaveGame();
}

// Reloads the scene without writing the save or replacing it, in contrast to ResetSave.
void GameController::Restart() {
    _isInitialized = false;
    engine::SceneManager::LoadScene(engine::SceneManager::GetActiveScene().name());
}

void GameController::ResetSave() {
    // Replaces the whole document, so the sound and music switches go back to their defaults along
    // with the progress. It is written before the scene reload so that the next start reads the
    // fresh file.
    Save = std::make_shared<Document>();
    SaveGame();
    engine::SceneManager::LoadScene(engine::SceneManager::GetActiveScene().name());
}

void GameController::ResetSuperFarmer() {
    // Does nothing before start-up has made the manager. The change stays in memory until the next
    // save.
    if (SuperFarmerSave* boost = SuperFarmerManager ? SuperFarmerManager->Save() : nullptr)
        boost->SuperFarmerStartTime = DateTime::MinValue();
}

engine::Vector3 GameController::PlayerPosition() const {
    PlayerController* player = Player.get();
    return player ? player->transform()->position() : engine::Vector3::zero();
}

void GameController::Update() {
    if (FarmSave* save = GameSave(); save && IsSessionReady()) save->PlayTime += engine::Time::deltaTime();
    // Trials and rentals count on the wall clock; a look once a second finds the ones that ran out.
    if (IsSessionReady() && engine::Time::unscaledTime() >= _nextTrialRefresh) {
        // Counted from the present moment, not from the previous due time, so a long frame leads
        // to one refresh and not a burst. Unscaled time keeps the checks going while the time
        // scale is 0.
        _nextTrialRefresh = engine::Time::unscaledTime() + 1;
        RefreshTrials();
    }
    if (IsSessionReady()) UpdateFishingSchool();
}

// Each one-shot takes a length in milliseconds and a strength. The single pulses all last 13 ms
// and differ only in strength, from 20 for a selection to 100 for a warning.
void GameController::TriggerHaptics(HapticFeedbackType kind) {
    FarmSave* save = GameSave();
    if (!_instance || !save || !save->HapticsActive) return;
    switch (kind) {
        case HapticFeedbackType::SelectionChange: AndroidTriggerHaptics::CreateOneShot(13, 20); break;
        case HapticFeedbackType::ImpactLight: AndroidTriggerHaptics::CreateOneShot(13, 30); break;
        case HapticFeedbackType::ImpactMedium: AndroidTriggerHaptics::CreateOneShot(13, 50); break;
        case HapticFeedbackType::ImpactHeavy: AndroidTriggerHaptics::CreateOneShot(13, 80); break;
        case HapticFeedbackType::Warning: AndroidTriggerHaptics::CreateOneShot(13, 100); break;
        case HapticFeedbackType::Success:
            // Three 13 ms pulses with 4 ms gaps, 47 ms in all, rising from 20 to 80; Failure plays
            // the same strengths falling. Timings and strengths pair up by position, so both lists
            // need the same length, and -1 means no repeat.
            AndroidTriggerHaptics::CreateWaveform({13, 4, 13, 4, 13}, {20, 0, 50, 0, 80}, -1);
            break;
        case HapticFeedbackType::Failure:
            AndroidTriggerHaptics::CreateWaveform({13, 4, 13, 4, 13}, {80, 0, 50, 0, 20}, -1);
            break;
        case HapticFeedbackType::None: break;
        default: AndroidTriggerHaptics::CreateOneShot(13); break;
    }
}

}  // namespace farm
