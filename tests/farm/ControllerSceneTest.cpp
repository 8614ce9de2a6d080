// The farm controller as the game scene makes it: its prefab's scene values, its tuning values reachable by
// name, and the gems of a hard-currency pack.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/reflect/Builder.h"
#include "engine/resources/Resources.h"
#include "farm/GameController.h"
#include "tests/support/EngineFixture.h"
#include "world/CoinDrop.h"

using namespace farm;
using engine::GameObject;

namespace {

class ControllerSceneTest : public engine::testing::EngineFixture {
protected:
    // Returns a fresh copy, so a test can change it without touching the loaded prefab. A missing
    // prefab gives null, which the callers turn into a clean failure with ASSERT_TRUE.
    GameController* FromPrefab() {
        GameObject* prefab = engine::Resources::Load<GameObject>("Prefabs/GameController");
        if (!prefab) return nullptr;
        return GameObject::Instantiate(prefab)->GetComponent<GameController>();
    }
};

}  // namespace

TEST_F(ControllerSceneTest, ThePrefabHoldsTheControllersSceneValues) {
    GameController* gc = FromPrefab();
    ASSERT_TRUE(gc);
    EXPECT_EQ(gc->SkinStartPrice, 100);
    // Skin 1 costs 150 against a start price of 100, so the price grows with the index and is half
    // as much again after one step.
    EXPECT_EQ(gc->GetSkinPrice(1), 150);
    EXPECT_TRUE(gc->HCDrop.get());
    EXPECT_EQ(gc->HumanSkinsNames.at(0), "BasePlayer");
    EXPECT_EQ(gc->HumanSkinsNames.at(1), "BaseWorker");
    EXPECT_FLOAT_EQ(gc->GamePreset.VerticalRotation.Value, 50);  // from the packaged framings
    // These two checks look values up by intensity instead of reading a field, so they fail if the
    // tables arrive from the prefab empty or with other steps.
    EXPECT_FLOAT_EQ(gc->FishRVIntensityData.ValueFor(5), 0.6f);
    EXPECT_FLOAT_EQ(gc->AnimalDropRVIntensityData.ValueFor(3), 1.25f);
    EXPECT_EQ(gc->SecondThreshold, 300);
}

// Configuration patches set the tuning values by name.
TEST_F(ControllerSceneTest, EveryTuningValueIsSettableByName) {
    const engine::reflect::Type* type = engine::reflect::TypeOf<GameController>();
    // The names are text, so the compiler cannot notice when a field is renamed. A patch that
    // still used the old name would then find nothing to set; this list makes such a rename fail
    // here instead.
    for (const char* name : {"CatRentalPrice",
                             "DogRentalPrice",
                             "BikeRentalPrice",
                             "CatRentalHours",
                             "DogRentalHours",
                             "BikeRentalHours",
                             "SkinStartPrice",
                             "SkinPriceMultiplier",
                             "SkinMaxPrice",
                             "MiniGameCooldownSec",
                             "SeedBoundingBox",
                             "WaterBoundingBox",
                             "HarvestBoundingBox",
                             "MinFruitNumberToHarvest",
                             "Use3DDrops",
                             "RandomRotEachStateOfPlant",
                             "IVHCGainAmount",
                             "RVHCGainAmount",
                             "UnlockHCGainAmount",
                             "WorkersNbUpgrades",
                             "BarnNbUpgrades",
                             "BarnMinCapacity",
                             "BarnMaxCapacity",
                             "WorkerSpeedMin",
                             "WorkerSpeedMax",
                             "WorkerFillSpeedMin",
                             "WorkerFillSpeedMax",
                             "RareDropIntervalMinutes",
                             "FirstThreshold",
                             "SecondThreshold",
                             "PiggyBankEvolutionMultiplier",
                             "PiggyBankShowPopUpCooldownSecs",
                             "UnlockSkinTutoCooldownSecs",
                             "UseAdOnThirdWorker",
                             "AdGatesFrequency",
                             "TrialPackDurationHours",
                             "AnimalTrialDurationHours",
                             "BikeTrialDurationHours",
                             "FreeTrialVIPDays",
                             "UseBikeIAP",
                             "UnlimitedPowerIAPChoice",
                             "UnicornGainMinutesMin",
                             "UnicornGainMinutesMax",
                             "UnicornProbability",
                             "MinPigSpawnInterval",
                             "MaxPigSpawnInterval",
                             "UseGoldInteractions",
                             "FieldGoldInteractionThreshold",
                             "HideWorkers",
                             "HideMarchands",
                             "SecondsBetweenTreeGoldAction",
                             "SuperFarmerDurations",
                             "CatCoinMultiplier",
                             "DogBarnMultiplier",
                             "ParrotMultiplier",
                             "ShowButtonInTuto",
                             "ShowVIPPopUpAtStart",
                             "UseStarterPack",
                             "StarterPackAnimalLootMultiplier",
                             "StarterPackAvailabilityHours",
                             "StarterPackPlaytimeInSecondsBeforePrompt",
                             "MinutesBetweenStarterPackPrompts",
                             "HoursBetweenFreeChestClaims",
                             "MaxAuthorizedLevel",
                             "CompensationPlayTimeNeeded",
                             "CompensationHCPerMinute",
                             "ShowVIPPopUpCooldownMinutes",
                             "SecondsBetweenRecapPopup",
                             "FishingCooldown",
                             "SecondsBetweenChangingSpots",
                             "FishingCooldownFrequency",
                             "AnimalSpawnCooldownFrequency",
                             "UnicornMultiplier",
                             "DropBonusMultiplier",
                             "GoldenToolMultiplier",
                             "_beforeTrialNotif",
                             "GainsMultiplier",
                             "ParcelCostMultiplier",
                             "BonusDropMultiplier",
                             "HCPackValue",
                             "MiniGamesEnabled"}) {
        const engine::reflect::Field* f = type->FindField(name);
        // A missing field has to stop the test, because the next line reads through the pointer. A
        // field that exists but has the wrong access is only reported, and the loop goes on to the
        // remaining names.
        ASSERT_TRUE(f) << name;
        EXPECT_TRUE(f->canWrite() && f->scriptable) << name;
    }
    // The field is known to reflection but not open to patches, so being listed there does not by
    // itself make a value settable.
    EXPECT_FALSE(type->FindField("PrivacyURL")->scriptable);

    // A bare controller with no game object or running session is enough, since only its fields
    // are written and read.
    GameController gc;
    // Wraps a pointer to the controller, so SetValue() writes into `gc` itself and the checks
    // below can read the ordinary members.
    engine::reflect::Value target = engine::reflect::Value::From(&gc);
    // Patch values come in wide types: a double here goes into a float field, and the 64-bit
    // integer below goes into an int. Both must be converted and not rejected.
    type->FindField("CatCoinMultiplier")->SetValue(target, engine::reflect::Value(1.5));
    type->FindField("MaxAuthorizedLevel")->SetValue(target, engine::reflect::Value(int64_t{2}));
    type->FindField("UseStarterPack")->SetValue(target, engine::reflect::Value(true));
    EXPECT_FLOAT_EQ(gc.CatCoinMultiplier, 1.5f);
    EXPECT_EQ(gc.MaxAuthorizedLevel, 2);
    EXPECT_TRUE(gc.UseStarterPack);
}

// A pack of 700 comes as 14 gems of 50, whose landing books them.
TEST_F(ControllerSceneTest, APackIsGivenAsGemsThatBookTheirValueWhenTheyLand) {
    GameController* gc = FromPrefab();
    ASSERT_TRUE(gc);
    // Gives the controller time to start and load its save, which the balance read below depends
    // on.
    Step(2);
    ASSERT_TRUE(GameController::GameSave());
    int before = GameController::GameSave()->HCBalance;
    gc->GiveHCPack(700);
    // Counted in the same frame: 700 / 50 = 14 gems exist as soon as the call returns. The balance
    // must not have moved yet, or the pack would be booked a second time on landing.
    EXPECT_EQ(GameObject::FindObjectsOfType<HCDrop>().size(), 14u);
    EXPECT_EQ(GameController::GameSave()->HCBalance, before);
    // Long enough for the last gem to land. The balance is then up by exactly 700 and no gem is
    // left in the scene, so none can book its value again.
    StepSeconds(1.5);
    EXPECT_EQ(GameController::GameSave()->HCBalance, before + 700);
    EXPECT_TRUE(GameObject::FindObjectsOfType<HCDrop>().empty());
}

// A drop hops out of a point and lands around it, then its completion runs.
TEST_F(ControllerSceneTest, ADropLandsAroundItsOrigin) {
    GameController* gc = GameObject::Create("Game")->AddComponent<GameController>();
    // The landing spot varies from drop to drop, so several are tried. They share the origin and
    // differ only in where they come down.
    for (int i = 0; i < 8; ++i) {
        GameObject* drop = GameObject::Create("Drop");
        // The completion holds a reference to this flag, which lives for one pass of the loop, so
        // the drop has to land within the pass. The assertion after 1.3 s checks that it did.
        bool landed = false;
        engine::Vector3 origin(10, 1, -4);
        gc->SpawnDrop(
            drop->transform(), [&] { landed = true; }, origin);
        // Brackets the flight: still in the air at 0.9 s and landed by 1.3 s.
        StepSeconds(0.9);
        EXPECT_FALSE(landed);  // still in the air
        StepSeconds(0.4);
        ASSERT_TRUE(landed);
        engine::Vector3 p = drop->transform()->position();
        // Measured on the ground plane only, since the height is checked separately.
        float distance = std::hypot(p.x - origin.x, p.z - origin.z);
        // The drop comes down in a ring, at least 1.75 and at most 3.25 from the origin, so it
        // neither falls back on the spot nor flies out of reach. The small margin allows for float
        // rounding.
        EXPECT_GE(distance, 1.75f - 1e-3f);
        EXPECT_LE(distance, 3.25f + 1e-3f);
        // The drop rests a quarter of a unit above the height it was given, here 1 + 0.25 = 1.25,
        // wherever in the ring it lands.
        EXPECT_NEAR(p.y, origin.y + 0.25f, 1e-3f);
    }
}
