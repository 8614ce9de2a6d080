// GameController: what happens at breaks of play (the rating prompt, the rain event, passing animals),
// the rewarded-ad offer screen, and the adaptive monetization (the ad-pacing state and the intensity
// multipliers that follow the rewarded ads watched).
//
// Sections: 1. start-up wiring; 2. breaks of play; 3. passing animals; 4. the offer screen;
// 5. the ad-pacing state; 6. intensity; 7. the ad-completed hook.

#include <algorithm>
#include <cmath>

#include "characters/AnimalController.h"
#include "characters/PlayerController.h"
#include "config/DVR.h"
#include "engine/console/Console.h"
#include "engine/core/Layers.h"
#include "engine/physics/Physics.h"
#include "engine/services/Application.h"
#include "engine/services/Log.h"
#include "engine/services/Random.h"
#include "engine/resources/Resources.h"
#include "engine/time/Clock.h"
#include "engine/tween/Tween.h"
#include "farm/GameController.h"
#include "framework/FarmSoundManager.h"
#include "monetization/AdPopups.h"
#include "monetization/AdsManager.h"
#include "minigames/MiniGameFishing.h"
#include "platform/PublisherSdk.h"
#include "ui/ToolBox.h"
#include "ui/TutoManager.h"
#include "ui/UIController.h"
#include "world/World.h"
#include "world/WorldController.h"

namespace farm {

using engine::Clock;
using engine::GameObject;
using engine::Log;
using engine::Random;
using engine::TimeSpan;
using engine::Vector3;

namespace {
// llround gives the nearest whole percent where a plain cast would cut it down: 0.29 * 100 lands
// just under 29 and would print as 28, while 1.25 gives "125".
std::string Percent(double multiplier) { return std::to_string(static_cast<long long>(std::llround(multiplier * 100))); }
}  // namespace

// ------------------------------------------------------------------------------- 1. start-up wiring

// The HUD's golden offers and the passing animals ask the ads facade through these hooks.
void GameController::InitAds() {
    if (ToolBox* tools = ToolBox::Instance()) {
        // The hooks look up the controller, the save and the ads facade each time they run and
        // capture nothing, so they don't hold on to a controller that has since gone. With no
        // controller or no SuperFarmerManager the answer is no; with no save, only the manager's
        // own answer counts.
        tools->CanBuySuperFarmer = [] {
            GameController* gc = Instance();
            FarmSave* save = GameSave();
            // Unlimited power is a boost that never ends: the golden tool is not offered then.
            return gc && gc->SuperFarmerManager && gc->SuperFarmerManager->CanBuySuperFarmer() &&
                   !(save && save->IsUnlimitedPowerActive());
        };
        tools->ShowRewarded = [](const std::string& placement, std::function<void(bool)> done) {
            AdsManager* ads = AdsManager::Instance();
            // The caller still gets its answer when there is no ads facade: done(false) runs at
            // once, so an offer waiting on it ends as not watched.
            if (!ads) {
                if (done) done(false);
                return;
            }
            ads->ShowRewarded(placement, std::move(done));
        };
    }
    AnimalController::ShowAdUX = [](const std::string& text, const std::string& placement,
                                    std::function<void(bool)> done) {
        GameController* gc = Instance();
        if (!gc) {
            if (done) done(false);
            return;
        }
        gc->ShowAdUX(true, text, placement, std::move(done));
    };
    InitMoneyWiring();
    RegisterAdCommands();
    // The value refresh may move the pacing state up a step, and it applies the state's
    // multipliers to the running game; the intensity refresh then works from the saved counts of
    // watched ads. Both do nothing without a save.
    RefreshAdptativeMonetizationValue();
    RefreshAdptativeMonetizationIntensity();
}

void GameController::RegisterAdCommands() {
    engine::Console::Register(this, "StartRain", &GameController::StartRain);
    engine::Console::Register(this, "GrowSection", &GameController::GrowSection).Params({"allTogether"});
    engine::Console::Register(this, "CleanSection", &GameController::CleanSection);
    engine::Console::Register(this, "SpawnSpecialAnimal", &GameController::SpawnSpecialAnimal).Params({"rare"});
}

// ------------------------------------------------------------------------------- 2. breaks of play

bool GameController::ShouldMonetize() const {
    // A missing tutorial manager counts as no tutorial, so only a running tutorial holds
    // everything back.
    TutoManager* tuto = TutoManager::Instance();
    return !(tuto && tuto->IsInTutorial());
}

// Makes at most one offer per call, in a fixed order: rating, starter pack, rain. Each one that
// goes ahead returns, so no two of them stack up and no animal spawns in that call. The animal
// check at the end stands outside the clear test, so animals can still appear while a popup is
// open or it is raining.
void GameController::CheckAdEvents() {
    if (!ShouldMonetize()) return;
    FarmSave* save = GameSave();
    UIController* ui = UIController::Instance();
    PlayerController* farmer = Player.get();
    // A UI, player or minimap that doesn't exist counts as not in the way. The _raining test keeps
    // a second rain from starting on top of the first.
    bool clear = !IsInMiniGame && !(ui && ui->IsPopupOpened()) && !(farmer && farmer->IsFreeze) &&
                 !(Minimap && Minimap->activeSelf()) && !WaitingToTryToPromptCloudSave && !_raining;
    if (clear && save) {
        if (TryShowingRating(false)) return;
        if (TryShowStarterPackPopup()) return;
        bool freeRain = save->IsFreeRainActive();
        AdsManager* ads = AdsManager::Instance();
        WorldController* world = WorldController::Instance();
        bool online = engine::Application::internetReachability() !=
                      engine::Application::NetworkReachability::NotReachable;
        // Free rain is passed into the cooldown check and also lifts the need for a network:
        // offline, rain starts only while free rain is active. Fields that can't grow block it in
        // both cases.
        if (ads && ads->IsInterstitialCooldownElapsed("Rain", freeRain) && world && world->CanFieldsGrow() &&
            (online || freeRain)) {
            StartRain();
            return;
        }
    }
    // The count is tested before the spawn, so with three animals about a fourth may still come,
    // and with four none does.
    if (Clock::Now() > _nextPigSpawn && AnimalController::PassingByAnimalCount() <= 3) {
        float r = Random::value();
        // The multiplier scales the unicorn's chance: a probability of 0.1 with a multiplier of 2
        // makes draws below 0.2 a unicorn. The timer moves on only after a successful spawn, so a
        // failed search for a spot is tried again on the next call.
        if (SpawnSpecialAnimal(r < UnicornProbability * UnicornMultiplier)) UpdateNextPigSpawn();
    }
}

void GameController::UpdateNextPigSpawn() {
    // The frequency divides the wait, so a higher value means more animals: an interval of 60 to
    // 120 seconds becomes 30 to 60 at a frequency of 2. Zero or a negative value falls back to 1,
    // which avoids dividing by zero or setting a time in the past.
    float frequency = AnimalSpawnCooldownFrequency > 0 ? AnimalSpawnCooldownFrequency : 1;
    float seconds = Random::Range(MinPigSpawnInterval / frequency, MaxPigSpawnInterval / frequency);
    _nextPigSpawn = Clock::Now() + TimeSpan::FromSeconds(seconds);
}

// ------------------------------------------------------------------------------- 3. passing animals

bool GameController::IsPassingAnimalSpot(const Vector3& c) { return std::sqrt(c.x * c.x + c.z * c.z) > 4; }

// The templates: the prefab's, else the island's pig made a passing one (the unicorn: a white pig).
GameObject* GameController::PassingAnimalTemplate(bool rare) {
    // A reference, because the template built below is stored back into this field; later calls
    // then return it without building another.
    engine::Ref<GameObject>& slot = rare ? UnicornPrefab : PigPrefab;
    if (slot) return slot.get();
    GameObject* pig = engine::Resources::Load<GameObject>("Prefabs/Island/Pig");
    if (!pig) return nullptr;
    GameObject* made = GameObject::Instantiate(pig, transform());
    // The template lives in the scene under the controller, so it is switched off to stay out of
    // play. SpawnSpecialAnimal switches each copy on.
    made->SetActive(false);
    made->SetName(rare ? "Unicorn" : "PassingPig");
    if (auto* animal = made->GetComponent<AnimalController>()) {
        animal->IsPassingByAnimal = true;
        animal->Loot = nullptr;
        animal->RVTrackingID = rare ? "Unicorn" : "Pig";
    }
    // The tint goes on a copy of each material, so whatever else uses the pig's own material keeps
    // its colour. The true argument takes in inactive children, which matters because the template
    // has just been switched off.
    if (rare)
        for (engine::Renderer* r : made->GetComponentsInChildren<engine::Renderer>(true))
            if (auto material = r->material()) {
                auto white = std::make_shared<engine::Material>(*material);
                white->SetColor("_Color", engine::Color(0.97f, 0.95f, 1.0f, 1));
                r->SetMaterial(white);
            }
    slot = engine::Ref<GameObject>(made);
    return made;
}

// Looks for a free spot around the player, places a copy of the template there and sets its
// reward. Returns false, with nothing spawned, if there is no player, no spot after ten tries or
// no template; CheckAdEvents relies on that result to decide whether to restart the timer.
bool GameController::SpawnSpecialAnimal(bool rare) {
    PlayerController* farmer = Player.get();
    if (!farmer) return false;
    const Vector3 p = farmer->transform()->position();
    const uint32_t ground = engine::LayerMask::GetMask({"Ground"});
    std::optional<Vector3> spot;
    for (int attempt = 0; attempt < 10 && !spot; ++attempt) {
        Vector3 u = Random::insideUnitSphere();
        // Only x and z of the random point are used, so the spot lies within 12 units of the
        // player on the ground plane, with y set to 0.
        Vector3 c(p.x + 12 * u.x, 0, p.z + 12 * u.z);
        // Distance here is from the world origin, not from the player: (3, 2) is about 3.6 away
        // and is refused, (3, 4) is 5 away and passes.
        if (!IsPassingAnimalSpot(c)) continue;
        engine::RaycastHit hit;
        Vector3 top(c.x, 100, c.z);
        // Two casts from a height of 100. The first needs ground below the point. The second takes
        // no layer mask and sweeps a ball of radius 0.5, so it also meets things standing on the
        // ground; its hit replaces the first one, and a contact at 0.6 or higher means the spot is
        // taken.
        if (!engine::Physics::Raycast(top, Vector3::down(), hit, 1000, ground)) continue;
        if (!engine::Physics::SphereCast(top, 0.5f, Vector3::down(), hit, 1000)) continue;
        if (hit.point.y < 0.6f) spot = c;
    }
    if (!spot) return false;
    GameObject* tpl = PassingAnimalTemplate(rare);
    if (!tpl) return false;
    WorldController* world = WorldController::Instance();
    WorldSection* section = world ? world->GetSectionForX(spot->x) : nullptr;
    // The animal becomes a child of the section its x falls in, or has no parent when there is no
    // world or no section there.
    GameObject* made = GameObject::Instantiate(tpl, *spot, engine::Quaternion::Euler(0, Random::Range(0.f, 360.f), 0),
                                               section ? section->transform() : nullptr);
    made->SetActive(true);
    AnimalController* animal = made->GetComponent<AnimalController>();
    if (animal) {
        // The reward is a number of minutes of the farm's current income: 3 minutes at 200 per
        // minute pays 600. It is fixed at spawn, so income gained later doesn't raise it, and
        // without a world it is 0.
        float m = rare ? Random::Range(UnicornGainMinutesMin, UnicornGainMinutesMax)
                       : Random::Range(PigGainMinutesMin, PigGainMinutesMax);
        HugeNumber perMinute = world ? world->GetUnlockedGainPerMinute() : HugeNumber(0);
        animal->CashBonus = (HugeNumber(m) * perMinute).Rounded();
    }
    if (FarmSoundManager* sounds = FarmSoundManager::Instance()) sounds->Play("Plop", false, 1, 1);
    // The sound name is copied now, because the animal may be gone when the delayed call runs a
    // quarter of a second later.
    std::string scream = animal ? animal->AnimalScream : std::string();
    engine::Tweens::DelayedCall(
        0.25f,
        [scream] {
            if (FarmSoundManager* sounds = FarmSoundManager::Instance(); sounds && !scream.empty())
                sounds->PlayOnce(scream, false, 0.2f, 1, 4);
        },
        true);
    return true;
}

// ---------------------------------------------------------------------------------- 4. the offer screen

void GameController::ShowAdUX(bool coinVersion, const std::string& message, const std::string& placement,
                              AdCompleteCallback onComplete) {
    UIController* ui = UIController::Instance();
    PopUpAd* popup = PopUpAd::Instance();
    // Checked before the game screen is hidden; otherwise a missing popup would leave the player
    // with no screen and no callback to bring it back.
    if (!popup) {
        Log::Warning("[Ads] no rewarded-ad offer screen; the offer " + placement + " is not made");
        if (onComplete) onComplete(false);
        return;
    }
    if (ui && ui->GameScreen) ui->GameScreen->SetActive(false);
    // The callback undoes the hiding above: popup away, game screen back, and only then the
    // caller's result, so a caller that opens something of its own does so over a restored screen.
    // Both objects are looked up again, as either may have changed while the offer was open.
    popup->Init(coinVersion, message, placement, [onComplete](bool success) {
        if (PopUpAd* p = PopUpAd::Instance()) p->Hide();
        if (UIController* u = UIController::Instance(); u && u->GameScreen) u->GameScreen->SetActive(true);
        if (onComplete) onComplete(success);
    });
}

// --------------------------------------------------------------------------------- 5. the ad-pacing state

const char* GameController::RVStateName(RVStates state) {
    // These names become part of the tracked event names in SetRVState, so changing one starts a
    // new event.
    switch (state) {
        case RVStates::Default: return "Default";
        case RVStates::SoftRVPush: return "SoftRVPush";
        case RVStates::HardRVPush: return "HardRVPush";
        case RVStates::ALotMoreIV: return "ALotMoreIV";
    }
    return "Default";
}

GameController::RVStates GameController::RVState() const {
    const GenericSaveBase* doc = const_cast<GameController*>(this)->GetSave();
    // The saved number is clamped before the cast, so a damaged save still gives a real state: 7
    // reads as ALotMoreIV and -1 as Default. Without a save the state is Default.
    return static_cast<RVStates>(doc ? std::clamp(doc->RVState, 0, 3) : 0);
}

void GameController::SetRVState(RVStates value) {
    GenericSaveBase* doc = GetSave();
    if (!doc) return;
    // The counter restarts on every call, even when the state stays the same, so each state needs
    // its full threshold again before the next step.
    doc->IVnoRV = 0;
    // Four states: a fifth would name no state (the state code's letters are "ABCD").
    doc->RVState = std::clamp(static_cast<int>(value), 0, 3);
    SaveGame();
    auto& seen = doc->RVStatesTriggeres;
    // The list in the save holds the states already reached, so the event is skipped for a state
    // found there.
    if (std::find(seen.begin(), seen.end(), doc->RVState) == seen.end()) {
        platform::PublisherSdk().TrackDesignEvent(
            std::string("Design:Adaptation:Value:First_") + RVStateName(static_cast<RVStates>(doc->RVState)), 0);
        seen.push_back(doc->RVState);
    }
}

// Moves the state up by at most one step per call, once IVnoRV reaches the threshold of the
// current state, then applies the multipliers whether or not it moved.
void GameController::RefreshAdptativeMonetizationValue() {
    GenericSaveBase* doc = GetSave();
    if (!doc) return;
    const int n = doc->IVnoRV;
    // A player with a rewarded ad in the counted buckets is moved up sooner. In Default with a
    // counter of 3 such a player goes to SoftRVPush, while one without stays until the counter is
    // 7.
    const bool seen = doc->RVCountForXBuckets(4) > 0;
    int threshold = -1;
    switch (RVState()) {
        case RVStates::Default: threshold = seen ? 3 : 7; break;
        case RVStates::SoftRVPush: threshold = seen ? 3 : 5; break;
        case RVStates::HardRVPush: threshold = 5; break;
        // The last state keeps the threshold at -1, which the test below reads as no further step.
        case RVStates::ALotMoreIV: break;
    }
    if (threshold >= 0 && n >= threshold) SetRVState(static_cast<RVStates>(static_cast<int>(RVState()) + 1));
    ApplyAdaptativeMonetizationValue();
}

void GameController::ApplyAdaptativeMonetizationValue() {
    const DVR& dvr = DVR::Get();
    // With the setting off the multipliers keep their present values, though the state itself may
    // already have moved and been saved.
    if (!dvr.ACTIVATE_ADAPTIVE_MONETIZATION_VALUE) {
        Log::Message("AMV not applied");
        return;
    }
    auto dropLine = [] { Log::Message("AMV change, Drop Bonus Multiplier set to " + Percent(BonusDropMultiplier) + "%"); };
    switch (RVState()) {
        case RVStates::Default:
            // Going by the log texts below, a 0 in this list stands for a rare fish: one here, two
            // in SoftRVPush, three in HardRVPush and ALotMoreIV.
            MiniGameFishing::FishIndex = {2, 2, 2, 1, 1, 0};
            BonusDropMultiplier = 1;
            Log::Message("AMV change, Drop Bonus Multiplier set to 100%");
            break;
        case RVStates::SoftRVPush:
            MiniGameFishing::FishIndex = {2, 2, 1, 1, 0, 0};
            BonusDropMultiplier = static_cast<float>(dvr.SOFT_PUSH_GOLD_RV_MULTIPLIER);
            Log::Message("AMV change, Now there are two rare fishes by fishing spot");
            dropLine();
            break;
        case RVStates::HardRVPush:
            MiniGameFishing::FishIndex = {2, 1, 1, 0, 0, 0};
            BonusDropMultiplier = static_cast<float>(dvr.HARD_PUSH_GOLD_RV_MULTIPLIER);
            InterstitalTimingMultiplier = static_cast<float>(dvr.FIRST_IV_MULTIPLIER);
            Log::Message("AMV change, Now there are three rare fishes by fishing spot");
            dropLine();
            break;
        case RVStates::ALotMoreIV:
            // Fish and drop bonus are the same as in HardRVPush; the step to this state changes
            // only the interstitial timing.
            MiniGameFishing::FishIndex = {2, 1, 1, 0, 0, 0};
            BonusDropMultiplier = static_cast<float>(dvr.HARD_PUSH_GOLD_RV_MULTIPLIER);
            InterstitalTimingMultiplier = static_cast<float>(dvr.SECOND_IV_MULTIPLIER);
            Log::Message("AMV change, Interstital cooldown reduce by " + Percent(InterstitalTimingMultiplier) + "%");
            break;
    }
}

// ---------------------------------------------------------------------------------------- 6. intensity

int GameController::ReturnIntensityIndex(int count) { return count < 3 ? 0 : count < 5 ? 1 : 2; }

void GameController::RefreshAdptativeMonetizationIntensity() {
    GenericSaveBase* doc = GetSave();
    if (!doc) return;
    int fish = 0, animal = 0, unicorn = 0, drop = 0, golden = 0;
    // A placement that was never recorded in a bucket counts as 0. find is used because operator[]
    // can't be called on a const map and would add entries.
    auto count = [](const GenericSaveBase::Bucket& b, const char* key) {
        auto it = b.RVPlacement.find(key);
        return it == b.RVPlacement.end() ? 0 : it->second;
    };
    for (const GenericSaveBase::Bucket& b : doc->Buckets) {
        fish = SaturatedSum(fish, count(b, "InterBut_Fishing"));
        // Unicorn ads count twice, here with the pigs and again on their own below. Two Pig and
        // three Unicorn ads give animal 5 and unicorn 3, so the animal table is read at index 2
        // and the unicorn table at index 1.
        animal = SaturatedSum(animal, SaturatedSum(count(b, "Pig"), count(b, "Unicorn")));
        unicorn = SaturatedSum(unicorn, count(b, "Unicorn"));
        // The keys must match the recorded placement names character for character, "(Clone)"
        // included; one that differs simply adds 0.
        for (const char* k : {"BI_Clover(Clone)", "BI_Horseshoe(Clone)", "BI_Ingot(Clone)", "BI_Diamond(Clone)"})
            drop = SaturatedSum(drop, count(b, k));
        for (const char* k : {"Bl_Watercan(Clone)", "Bl_Scynthe(Clone)"}) golden = SaturatedSum(golden, count(b, k));
    }
    Log::Message("During the last 48h, the player watched:");
    Log::Message(std::to_string(fish) + " Fishing Ads");
    Log::Message(std::to_string(animal) + " Animal Ads");
    Log::Message(std::to_string(unicorn) + " Unicorn Ads");
    Log::Message(std::to_string(drop) + " Drop Bonus Ads");
    Log::Message(std::to_string(golden) + " Golden Tools Bonus Ads");
    ApplyAdptativeMonetizationIntensity(fish, animal, unicorn, drop, golden);
}

void GameController::ApplyAdptativeMonetizationIntensity(int fishCount, int animalBonusCount, int unicornBonusCount,
                                                         int dropBonusCount, int goldenToolCount) {
    if (!DVR::Get().ACTIVATE_ADAPTIVE_MONETIZATION_INTENSITY) {
        Log::Message("AMV not applied");
        return;
    }
    // Picks one of three table values by count: 0 to 2 ads take the first, 3 or 4 the second, 5 or
    // more the third. The field is overwritten, not multiplied, so running this again with the
    // same counts changes nothing.
    auto apply = [](float& field, const RVIntensityData& table, int count, const char* text) {
        size_t i = static_cast<size_t>(ReturnIntensityIndex(count));
        if (i >= table.Values.size()) return;  // a table with fewer than three values keeps the field
        field = table.Values[i];
        Log::Message(text + Percent(field) + "%");
    };
    apply(FishingCooldownFrequency, FishRVIntensityData, fishCount, "AMI change, Fish Cooldown set to ");
    // This field is the divisor in UpdateNextPigSpawn, so a new value takes effect when the next
    // wait is drawn; a wait already running keeps its length.
    apply(AnimalSpawnCooldownFrequency, AnimalDropRVIntensityData, animalBonusCount,
          "AMI change, Special Animal Cooldown set to ");
    apply(UnicornMultiplier, UnicornRVIntensityData, unicornBonusCount, "AMI change,  Unicorn chances set to ");
    apply(DropBonusMultiplier, DropBonusRVIntensityData, dropBonusCount, "AMI change, Drop Tool Bonus set to ");
    apply(GoldenToolMultiplier, GoldenToolRVIntensityData, goldenToolCount, "AMI change, Golden Tool Bonus set to ");
}

// ------------------------------------------------------------------------------ 7. the ad-completed hook

void GameController::OnAdCompleted(const std::string& adUnitID) {
    if (adUnitID == "rewarded") {
        RVStates s = RVState();
        // A watched rewarded ad eases the pacing: ALotMoreIV goes to HardRVPush, HardRVPush
        // straight to Default, SoftRVPush to Default. max keeps Default where it is instead of
        // giving -1.
        SetRVState(s == RVStates::HardRVPush ? RVStates::Default
                                             : static_cast<RVStates>(std::max(0, static_cast<int>(s) - 1)));
    }
    // Runs for every ad unit. After a rewarded ad SetRVState has just zeroed the counter, so with
    // a save this can't step the state back up and only applies the new values; after other ads it
    // is where a reached threshold takes effect.
    RefreshAdptativeMonetizationValue();
    RefreshAdptativeMonetizationIntensity();
}

}  // namespace farm
