// The shop's skins tab and its random skin, the unlock scene, the settings popup and the welcome-back
// popup, in a farm session with the game's HUD.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include <nlohmann/json.hpp>

#include "characters/PetController.h"
#include "engine/services/Files.h"
#include "characters/HumanController.h"
#include "characters/HumanSkin.h"
#include "characters/PlayerController.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/services/Application.h"
#include "framework/FarmSoundManager.h"
#include "platform/Vibrator.h"
#include "tests/ui/HudFixture.h"
#include "ui/CustomButton.h"
#include "ui/GachaRoot.h"
#include "ui/PopUpNewSkin.h"
#include "ui/PopUpRecap.h"
#include "ui/PopUpSettings.h"
#include "ui/SkinHolder.h"
#include "monetization/Shop.h"
#include "ui/SkinSelector.h"
#include "world/Barn.h"
#include "world/World.h"
#include "world/Producers.h"

namespace {

using namespace engine;
using namespace farm;

// A worker as the barn knows it: a walking human on wheat that stands still.
class StandInWorker : public HumanController, public IBarnWorker {
public:
    ENGINE_COMPONENT(StandInWorker)
    float GetRunningSpeed() override { return 0; }
    // Zero joystick input together with the zero running speed keeps the worker where it was
    // created, so a test that waits several seconds doesn't depend on where it has walked.
    Vector2 UpdateJoystick() override { return Vector2::zero(); }
    CropData* WorkerCrop() const override { return CropData::Load("Wheat"); }
    float GetFillPerMinute() const override { return 20; }
};

// The two base skins must stay in front: the random-skin test skips them with begin() + 2 when it
// checks that the prize is one of the others.
const std::vector<std::string> SKINS{"BasePlayer", "BaseWorker", "Cowboy", "Chef", "Pirate", "Astronaut"};

// ---- the carousel's rules ----

TEST(CarouselRulesTest, FrictionDragAndSlots) {
    // The second and third arguments are multiplied and the product is taken off the size of the
    // speed: 0.5 - 1 * 0.1 = 0.4.
    EXPECT_FLOAT_EQ(SkinSelector::Friction(0.5f, 1, 0.1f), 0.4f);
    // A negative speed moves towards zero as well: -0.5 + 0.9 * 0.1 = -0.41.
    EXPECT_FLOAT_EQ(SkinSelector::Friction(-0.5f, 0.9f, 0.1f), -0.41f);
    // Friction stops the motion but doesn't reverse it: 0.05 - 0.1 would be negative, so the
    // result is 0.
    EXPECT_FLOAT_EQ(SkinSelector::Friction(0.05f, 1, 0.1f), 0);
    struct Drag {
        float atDown, moved, expected;
    };
    // With a length of 4 the carousel's normal range runs from 0 down to -4, and a drag may pass
    // either end by at most 3.
    const float L = 4;
    // Inside the range the drag is followed exactly: -1 moved by -1 gives -2. Past an end it is
    // softened and capped: 2 beyond 0 gives 1.996, while 10 beyond stops at 3. The other end
    // mirrors this, with -4 - 2 giving -5.996 and -4 - 10 giving -7.
    for (const Drag& d :
         {Drag{0, 2, 1.996f}, Drag{0, 10, 3}, Drag{-4, -2, -5.996f}, Drag{-4, -10, -7}, Drag{-1, -1, -2}})
        EXPECT_NEAR(SkinSelector::DragTarget(d.atDown, d.moved, L), d.expected, 1e-4f) << d.atDown << " " << d.moved;
    struct Centre {
        float x;
        int slot;
    };
    // Slot i sits in the centre when x is -i times the spacing. Halves round to the even slot, so
    // -2.5 and -1.5 both give 2 and -3.5 gives 4. Positions off the ends are clamped to the first
    // or last slot: 1 gives 0, and -10 gives 4.
    for (const Centre& c : {Centre{-2.5f, 2}, Centre{-3.5f, 4}, Centre{-1.5f, 2}, Centre{1, 0}, Centre{-10, 4}})
        EXPECT_EQ(SkinSelector::CentredSlot(c.x, 1, 5), c.slot) << c.x;
    // Three distances from the centre: 7.5 is far enough out for the slot to be switched off, 0 is
    // the enlarged front place, and 2.5 is a neighbour, which is smaller and further back.
    SkinSelector::SlotLook far = SkinSelector::LookAt(7.5f), centre = SkinSelector::LookAt(0),
                           side = SkinSelector::LookAt(2.5f);
    EXPECT_FALSE(far.active);
    EXPECT_TRUE(centre.active);
    EXPECT_FLOAT_EQ(centre.scale, 1.5f);
    EXPECT_FLOAT_EQ(centre.y, -1);
    EXPECT_FLOAT_EQ(centre.z, 10);
    EXPECT_FLOAT_EQ(side.scale, 0.7f);
    EXPECT_FLOAT_EQ(side.z, 15);
}

// A slow release between two slots moves halfway to the nearer one each frame, to the even one at half way.
TEST(CarouselRulesTest, ASlowReleaseSnapsToTheNearerSlot) {
    struct Case {
        float x;
        float settles;
    };
    // With a spacing of 1, -1.4 is nearest to -1, and -2.6 is nearer to -3 than to -2, yet the
    // expected rest there is -2; the starting speed of 0.1 is part of the case and moves the
    // carousel towards 0.
    for (const Case& c : {Case{-1.4f, -1}, Case{-2.6f, -2}, Case{-1.6f, -2}, Case{-0.5f, 0}}) {
        SkinSelector::Glide g{c.x, 0.1f};
        g = SkinSelector::ReleasedStep(g, 1, 5, 1 / 60.0f);
        // The first step already drops the slow speed to exactly zero; from then on the halving
        // alone moves the carousel, and 60 more steps leave it within 0.001 of the slot.
        EXPECT_EQ(g.speed, 0) << c.x;
        for (int i = 0; i < 60; ++i) g = SkinSelector::ReleasedStep(g, 1, 5, 1 / 60.0f);
        EXPECT_NEAR(g.x, c.settles, 1e-3f) << c.x;
    }
}

// A fling past the last slot never leaves the limits and springs back onto the last slot.
TEST(CarouselRulesTest, AFlingPastTheEndSpringsBack) {
    // The speed is negative because later slots lie at lower x. It has to be large enough to run
    // past the last slot at -4, or the spring back would not be exercised.
    SkinSelector::Glide g{0, -1.2f};
    float lowest = 0;
    for (int i = 0; i < 600; ++i) {
        g = SkinSelector::ReleasedStep(g, 1, 5, 1 / 60.0f);
        lowest = std::min(lowest, g.x);
        // The limits are the ends of the range, -4 and 0, widened by 3 on both sides. They are
        // checked after every step, since a breach in the middle of the motion would not show in
        // the final position.
        ASSERT_GE(g.x, -7.0f);
        ASSERT_LE(g.x, 3.0f);
    }
    // Confirms that the fling did overshoot by more than half a slot; without this the test could
    // pass on a glide that simply stopped at -4.
    EXPECT_LT(lowest, -4.5f);
    EXPECT_NEAR(g.x, -4, 1e-3f);
    EXPECT_EQ(g.speed, 0);
}

// ---- the farm session ----

class PopupsSession : public farm::testing::HudSession {
protected:
    void SetUp() override {
        HudSession::SetUp();
        vibrator.sdkInt = 26;
        // The platform layer is given a pointer to a member of this fixture, so TearDown has to
        // take it back before the fixture is destroyed.
        platform::SetVibrator(&vibrator);
    }
    void TearDown() override {
        if (Barn* b = tplBarn.get()) b->Workers.clear();  // when the template is still held
        platform::SetVibrator(nullptr);
        // The link test installs a lambda that refers to a local vector of its body; leaving it
        // installed would keep a reference to a vector that no longer exists.
        Application::SetUrlOpener(nullptr);
        HudSession::TearDown();
    }
    void StartFarm() {
        // The sound manager and the farmer are put in the scene before Start, so they are there
        // when the session starts. A prefab that doesn't load is skipped here, and the tests that
        // need it assert on it themselves.
        for (const char* prefab : {"Prefabs/SoundManager", "Prefabs/Player"})
            if (GameObject* tpl = engine::Resources::Load<GameObject>(prefab)) GameObject::Instantiate(tpl);
        Start();
        // The skin list, prices and links are set after Start, so these known values replace
        // whatever the controller holds by then. Tests that compare prices or opened links rely on
        // them.
        gc->HumanSkinsNames = SKINS;
        gc->SkinStartPrice = 100;
        gc->SkinPriceMultiplier = 50;
        gc->SkinMaxPrice = 1000;
        gc->PrivacyURL = "https://farm.example.com/privacy";
        gc->SubscriptionTermsURL = "https://farm.example.com/terms";
        if (GameObject* tpl = engine::Resources::Load<GameObject>("Prefabs/GachaRoot"))
            gc->GachaDiorama = GameObject::Instantiate(tpl);
        // This pointer belongs to the running session. It is fetched again on every StartFarm,
        // which is what lets the restart test go on using it after the scene was shut down.
        save = GameController::GameSave();
    }
    // The first section bought, its barn with one hired worker on wheat.
    void StartFarmWithBarn() {
        // The order matters: the worker goes into the island's template and the save file is
        // written before StartFarm, because the world is built and the save is read during the
        // start.
        WorldDescription d;
        d.ID = "Island0";
        World* tpl = d.Template();
        ASSERT_NE(tpl, nullptr);
        tplBarn = tpl->SectionsInGameplayOrder[0]->SectionBarn();
        tplBarn->Workers.clear();
        tplBarn->Workers.emplace_back(
            GameObject::Create("Worker", tplBarn->transform())->AddComponent<StandInWorker>());
        // Builds the list of unlocked parcels, 3 columns by 5 rows, 15 in all, with a comma before
        // each entry except the first. The grid's z is stored under the key "y".
        std::string parcels;
        for (int x = 0; x < 3; ++x)
            for (int z = -4; z <= 0; ++z)
                parcels += std::string(parcels.empty() ? "" : ",") + "{\"x\":" + std::to_string(x) +
                           ",\"y\":" + std::to_string(z) + "}";
        // Index 0 marks the first worker as hired and -1 leaves the other two places empty. This
        // overwrites any earlier save in the data folder.
        std::ofstream(dataDir() / "save.json")
            << R"({"GameSave":{"TutoFinished":true,"WorldSaves":[{"UnlockedParcels":[)" + parcels +
                   R"(],"Barns":[{"ID":"Barn_0_0","WorkersUpgradesIndexes":[0,-1,-1]}]}]}})";
        StartFarm();
        barn = wc->Sections[0]->SectionBarn();
        ASSERT_TRUE(barn && barn->IsInitialized());
    }
    SkinSelector* Skins() const { return ui->SkinScreen.get(); }
    GachaRoot* Gacha() const { return gc->GachaDiorama->GetComponent<GachaRoot>(); }
    // Centres the slot showing `id` and lets the carousel settle on it.
    void Centre(const std::string& id) {
        SkinSelector* skins = Skins();
        // The root moves opposite to the slot: with a spacing of 1, the character at index 3 is
        // centred when the root is at x = -3. The frames that follow let the selector notice the
        // new position.
        skins->SkinRoot->SetLocalPosition({-skins->SpaceBetweenCharacters * skins->GetCharIndex(id), 0, 0});
        Step(5);
    }
    nlohmann::json SavedFile() const {
        // Reads the file back from disk, so a test sees what was really written and not just the
        // values held in memory.
        return nlohmann::json::parse(engine::ReadFile(dataDir() / "save.json").value_or(""));
    }

    platform::RecordingVibrator vibrator;
    FarmSave* save = nullptr;
    // A reference to the barn in the island's template, not the one in play; it has to be dropped
    // when the scene that holds the template is shut down.
    engine::Ref<Barn> tplBarn;
    // The barn of the running world, set by StartFarmWithBarn and null in sessions started without
    // it.
    Barn* barn = nullptr;
};

TEST_F(PopupsSession, TheSkinsTabCountsOwnedSkinsAndHidesItsButtonOnceAllAreOwned) {
    StartFarm();
    PlayerController* farmer = gc->Player.get();
    ASSERT_TRUE(Skins() && farmer);
    ui->OpenShop();
    ui->OpenSkinScreen(farmer);
    // SKINS has six names, but the worker's base skin isn't offered to the farmer, which leaves
    // five.
    ASSERT_EQ(Skins()->holders().size(), 5u);  // the farmer's base skin and the four others
    EXPECT_EQ(TextOf(Skins()->SkinCounter), "1/5");
    EXPECT_EQ(Skins()->UnockHCprice, gc->GetSkinPrice(0));
    EXPECT_TRUE(Skins()->UnlockButton->gameObject()->activeSelf());
    EXPECT_FALSE(Skins()->holders()[1]->Locked() && Skins()->holders()[0]->Locked());
    EXPECT_TRUE(Skins()->holders()[1]->Locked());
    // The tab is closed before the skins are unlocked and opened again afterwards, so the counter
    // and button are checked as a fresh opening shows them.
    ui->CloseShop();
    gc->UnlockAllSkins();
    ui->OpenShop();
    ui->OpenSkinScreen(farmer);
    EXPECT_EQ(TextOf(Skins()->SkinCounter), "5/5");
    EXPECT_FALSE(Skins()->UnlockButton->gameObject()->activeSelf());
}

// A drag to the left brings the next characters to the centre; let go, the carousel settles on a slot.
TEST_F(PopupsSession, DraggingTheTabScrollsTheCarousel) {
    StartFarm();
    Input::Reset();
    EventSystem::Reset();
    ui->OpenShop();
    ui->OpenSkinScreen(gc->Player.get());
    Step();
    Vector3 corners[4];
    // Corners 0 and 2 are diagonal opposites, so their average is the middle of the tab and their
    // difference gives its width.
    RectTransform::Of(Skins()->transform())->GetWorldCorners(corners);
    Vector2 centre((corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2);
    float width = corners[2].x - corners[0].x;
    Input::Inject::MouseMove(centre);
    // The press gets a frame of its own before the pointer moves, so that the drag starts from the
    // centre.
    Input::Inject::MouseButton(0, true);
    Step();
    // Ten moves of 5 % of the width add up to half a width to the left, one per frame, as a finger
    // would move.
    for (int i = 1; i <= 10; ++i) {
        Input::Inject::MouseMove({centre.x - width * 0.05f * i, centre.y});
        Step();
    }
    EXPECT_LT(Skins()->SkinRoot->localPosition().x, -1.0f);
    Input::Inject::MouseButton(0, false);
    // Leaves time for both the remaining glide and the snap; checking right after the release
    // would catch the carousel between slots.
    StepSeconds(2);
    float x = Skins()->SkinRoot->localPosition().x;
    int slot = Skins()->selectedSkinIndex();
    EXPECT_GT(slot, 0);
    EXPECT_NEAR(x, -Skins()->SpaceBetweenCharacters * slot, 1e-3f);
    EXPECT_TRUE(Skins()->holders()[slot]->IsCurrent());
    // Input and event state outlive the fixture's objects, so they are reset here as at the start,
    // keeping a half-finished pointer gesture out of the next test.
    Input::Reset();
    EventSystem::Reset();
}

// The random skin costs the price, gives a skin not owned, plays the unlock scene and reopens the tab on it.
TEST_F(PopupsSession, ARandomSkinIsPaidForAndPlaysTheUnlockScene) {
    StartFarm();
    save->HCBalance = 500;
    PlayerController* farmer = gc->Player.get();
    ui->OpenShop();
    ui->OpenSkinScreen(farmer);
    int price = Skins()->UnockHCprice;
    // A copy, since the purchase appends to the saved list; the prize is then the last entry and
    // can be checked against the skins owned before.
    std::vector<std::string> before = save->UnlockedSkins;
    Skins()->UnlockRandom();
    EXPECT_EQ(save->HCBalance, 500 - price);
    ASSERT_EQ(save->UnlockedSkins.size(), before.size() + 1);
    std::string won = save->UnlockedSkins.back();
    EXPECT_EQ(std::count(before.begin(), before.end(), won), 0);
    EXPECT_NE(std::find(SKINS.begin() + 2, SKINS.end(), won), SKINS.end());
    EXPECT_EQ(save->PlayerSkinID, won);
    EXPECT_TRUE(Skins()->unlocking());
    GachaRoot* gacha = Gacha();
    EXPECT_TRUE(gacha->IsRunning());
    ASSERT_TRUE(gacha->skin());
    EXPECT_EQ(gacha->skin()->ID, won);
    EXPECT_EQ(gacha->PopUpNewSkin->SkipRoot->activeSelf(), false);
    StepSeconds(1.3);
    EXPECT_FALSE(ui->IsShopOpened());  // the scene took the screen
    // At this moment the scene may either have reached its popup or still be offering the skip
    // button, so both states are accepted.
    EXPECT_TRUE(gacha->PopUpNewSkin->IsOpened() || gacha->PopUpNewSkin->SkipRoot->activeSelf());
    // Skipping brings the popup up at once if it wasn't open yet, which makes the following click
    // valid whichever state the scene was in.
    gacha->PopUpNewSkin->OnAnimationSkipped();
    EXPECT_TRUE(gacha->PopUpNewSkin->IsOpened());
    gacha->PopUpNewSkin->OnButtonClicked();
    StepSeconds(1.0);
    EXPECT_FALSE(gacha->IsRunning());
    EXPECT_FALSE(gc->GachaDiorama->activeSelf());
    EXPECT_FALSE(Skins()->unlocking());
    EXPECT_TRUE(ui->IsShopOpened());
    EXPECT_TRUE(Skins()->opened());
    EXPECT_EQ(Skins()->holders()[Skins()->GetCharIndex(won)]->Locked(), false);
    EXPECT_EQ(farmer->SkinInstance->ID, won);
}

// A balance of 10 is below the start price of 100, so the purchase is refused before anything
// changes: balance, owned skins and unlock scene stay as they were.
TEST_F(PopupsSession, WithoutTheHardCurrencyNothingIsBoughtAndTheShopOpens) {
    StartFarm();
    save->HCBalance = 10;
    ui->OpenSkinScreen(gc->Player.get());
    size_t owned = save->UnlockedSkins.size();
    Skins()->UnlockRandom();
    EXPECT_EQ(save->HCBalance, 10);
    EXPECT_EQ(save->UnlockedSkins.size(), owned);
    EXPECT_FALSE(Skins()->unlocking());
    EXPECT_TRUE(ui->IsShopOpened());
    EXPECT_FALSE(Gacha()->IsRunning());
    ShopPanel* shop = ShopPanel::Instance();
    ASSERT_TRUE(shop);
    EXPECT_EQ(shop->LoadedPanel(), 1) << "on the hard-currency packs";
    // The shop last showed the packs: it is not opened on them again.
    ui->CloseShop();
    ui->OpenSkinScreen(gc->Player.get());
    Skins()->UnlockRandom();
    EXPECT_FALSE(ui->IsShopOpened());
    EXPECT_EQ(save->HCBalance, 10);
}

// The farmer's and a worker's chosen skins come back after a restart.
TEST_F(PopupsSession, SkinChoicesSurviveARestart) {
    StartFarmWithBarn();
    save->UnlockedSkins.push_back("Pirate");
    save->UnlockedSkins.push_back("Chef");
    ui->OpenShop();
    ui->OpenSkinScreen(gc->Player.get());
    Centre("Pirate");
    ui->CloseShop();
    EXPECT_EQ(save->PlayerSkinID, "Pirate");

    // The barn stores its workers through the interface, so a cast is needed to reach the
    // character and its skin.
    auto* worker = dynamic_cast<StandInWorker*>(barn->Workers.at(0).get());
    ASSERT_TRUE(worker);
    ui->OpenShop();
    ui->OpenSkinScreen(worker);
    EXPECT_EQ(TextOf(Skins()->CharacterText), "Worker");
    Centre("Chef");
    ui->CloseShop();
    EXPECT_EQ(barn->GetSkinIDForWorker(worker), "Chef");
    EXPECT_EQ(worker->SkinInstance->ID, "Chef");
    // A locked skin centred at closing is not worn.
    ui->OpenShop();
    ui->OpenSkinScreen(gc->Player.get());
    // This skin was never added to the unlocked list, so closing the shop keeps the earlier
    // choice.
    Centre("Astronaut");
    ui->CloseShop();
    EXPECT_EQ(save->PlayerSkinID, "Pirate");
    gc->SaveGame();

    engine::SceneManager::Shutdown();
    tplBarn = nullptr;  // the island's template goes with the scene
    // StartFarm is used here and not StartFarmWithBarn, because the latter would write a new save
    // file over the one this test has just saved. The barn member isn't refreshed by this, so the
    // worker's skin is read from the save.
    StartFarm();
    EXPECT_EQ(save->PlayerSkinID, "Pirate");
    ASSERT_TRUE(gc->Player && gc->Player->SkinInstance);
    EXPECT_EQ(gc->Player->SkinInstance->ID, "Pirate");
    ASSERT_FALSE(save->WorldSaves.empty());
    const auto& barns = save->WorldSaves[0].Barns;
    ASSERT_FALSE(barns.empty());
    EXPECT_EQ(barns[0].SkinIDs[0], "Chef");
}

// Runs the scene with the pets switched off and then on, to show that hiding them for the scene is
// separate from the player's own setting and that the setting comes back unchanged.
TEST_F(PopupsSession, TheUnlockSceneSkipsOnceAndRestoresThePets) {
    StartFarm();
    GachaRoot* gacha = Gacha();
    // A character left from an earlier scene goes.
    GameObject* left = GameObject::Create("Left", gacha->CharacterRoot.get());
    for (bool pets : {false, true}) {
        gc->SetSeePets(pets);
        bool done = false;
        gc->ShowSkinDiorama("Cowboy", [&] { done = true; });
        EXPECT_TRUE(gc->PetsHidden());
        EXPECT_EQ(gc->SeePets(), pets) << "the scene hides the pets, never the player's switch";
        // A count of one means that the leftover was removed and the new character added; on the
        // second pass it also shows that the first pass left nothing behind.
        EXPECT_EQ(gacha->CharacterRoot->childCount(), 1);
        // The pointer is only compared, never followed, because its object is gone by now.
        EXPECT_NE(gacha->CharacterRoot->GetChild(0)->gameObject(), left);
        EXPECT_TRUE(gc->Player->IsFreeze);
        StepSeconds(1.0);
        gacha->SkipAnimation();
        EXPECT_TRUE(gacha->animationSkipped());
        EXPECT_TRUE(gacha->PopUpNewSkin->IsOpened());
        gacha->PopUpNewSkin->OnButtonClicked();
        EXPECT_FALSE(gacha->PopUpNewSkin->IsOpened());
        gacha->SkipAnimation();  // a second skip does nothing
        EXPECT_FALSE(gacha->PopUpNewSkin->IsOpened());
        StepSeconds(1.0);
        EXPECT_TRUE(done);
        EXPECT_EQ(gc->SeePets(), pets);
        EXPECT_FALSE(gc->PetsHidden());
        EXPECT_FALSE(gc->Player->IsFreeze);
        EXPECT_EQ(gacha->CharacterRoot->childCount(), 0);
    }
    // Without a callback the scene still ends.
    gc->ShowSkinDiorama("Chef", nullptr);
    StepSeconds(0.6);
    // Ends the scene directly, without a skip or a click on the popup, so the closing path has to
    // cope with the empty callback by itself.
    gc->CloseSkinDiorama();
    StepSeconds(1.0);
    EXPECT_FALSE(gacha->IsRunning());
}

// ---- the controller's switches ----

TEST_F(PopupsSession, NormalPlayAndTheHudAndSceneSwitches) {
    StartFarm();
    EXPECT_TRUE(GameController::IsInNormalGameplay());
    gc->Player->FreezePlayer();
    EXPECT_FALSE(GameController::IsInNormalGameplay());
    // The freeze is lifted before the mini-game flag is set, so each condition is shown to end
    // normal play on its own.
    gc->Player->UnFreeze();
    gc->IsInMiniGame = true;
    EXPECT_FALSE(GameController::IsInNormalGameplay());
    gc->IsInMiniGame = false;

    gc->HideUI(true);
    EXPECT_EQ(ui->CanvasGroup->GetAlpha(), 0);
    gc->HideUI(false);
    EXPECT_EQ(ui->CanvasGroup->GetAlpha(), 1);
    gc->ToggleSigns(false);
    EXPECT_FALSE(ui->SignRoot->gameObject()->activeSelf());
    gc->ToggleSigns(true);
    EXPECT_TRUE(ui->SignRoot->gameObject()->activeSelf());

    // The farmer's straw hat is the scene's "Hat".
    GameObject* hatObject = GameObject::Find("Hat");
    ASSERT_TRUE(hatObject);
    auto* hat = hatObject->GetComponent<MeshRenderer>();
    ASSERT_TRUE(hat);
    gc->SetHatVisible(false);
    EXPECT_FALSE(hat->enabled());
    gc->SetHatVisible(true);
    EXPECT_TRUE(hat->enabled());
}

// ---- settings ----

TEST_F(PopupsSession, SettingsSwitchTheMixersHapticsAndPetsAtOnceAndSaveThem) {
    StartFarm();
    GameObject* cat = engine::Resources::Load<GameObject>("Prefabs/Pets/Cat");
    ASSERT_NE(cat, nullptr);
    // The controller creates pets from this list, so the cat's prefab has to be in it before
    // SetPet is called by ID.
    gc->PetsPrefab = {Ref<PetController>(cat->GetComponent<PetController>())};
    gc->SetPet("Cat");
    ASSERT_TRUE(gc->Pet1);
    ui->OpenPopUpSettings();
    Step();
    auto* settings = ui->PopUpSettings->GetComponent<PopUpSettings>();
    ASSERT_TRUE(settings);
    std::shared_ptr<AudioMixer> mixer = FarmSoundManager::Instance()->Mixer;
    float sfx = 0, music = 0;
    // One click mutes the effects and leaves the music alone, which shows that both start switched
    // on and act on separate mixer parameters.
    settings->SoundButton->OnClick();
    mixer->GetFloat("SFXVolume", sfx);
    mixer->GetFloat("MusicVolume", music);
    EXPECT_FLOAT_EQ(sfx, FarmSoundManager::MUTED_DB);
    EXPECT_FLOAT_EQ(music, FarmSoundManager::UNMUTED_DB);
    settings->MusicButton->OnClick();
    mixer->GetFloat("MusicVolume", music);
    EXPECT_FLOAT_EQ(music, FarmSoundManager::MUTED_DB);
    EXPECT_EQ(settings->SoundButton->ButtonImage->color(), settings->UnactiveColor);

    settings->HapticsButton->OnClick();
    // Drops whatever was recorded up to and including the click, so that the empty list below
    // speaks for the Success feedback alone.
    vibrator.calls.clear();
    GameController::TriggerHaptics(HapticFeedbackType::Success);
    EXPECT_TRUE(vibrator.calls.empty());

    EXPECT_TRUE(settings->PetsButton->gameObject()->activeSelf());
    settings->PetsButton->OnClick();
    EXPECT_FALSE(gc->SeePets());
    EXPECT_FALSE(gc->Pet1) << "the cat goes at once";
    EXPECT_TRUE(settings->PassiveBonusText->gameObject()->activeSelf());

    // SaveGame isn't called in this test, so the values in the file show that the switches save by
    // themselves. Sound and music lie at the top level, haptics and pets inside the game's own
    // save.
    nlohmann::json file = SavedFile();
    EXPECT_EQ(file["SoundActive"], false);
    EXPECT_EQ(file["MusicActive"], false);
    EXPECT_EQ(file["GameSave"]["HapticsActive"], false);
    EXPECT_EQ(file["GameSave"]["SeePets"], false);
    settings->PetsButton->OnClick();
    ASSERT_TRUE(gc->Pet1) << "and comes back at once";
    EXPECT_EQ(gc->Pet1->ID, "Cat");
}

TEST_F(PopupsSession, WithoutPetsThereIsNoPetsSwitch) {
    StartFarm();
    // The list is emptied before the popup opens, so the opening sees no pets and hides the
    // switch.
    save->UnlockedPets.clear();
    ui->OpenPopUpSettings();
    Step();
    EXPECT_FALSE(ui->PopUpSettings->GetComponent<PopUpSettings>()->PetsButton->gameObject()->activeSelf());
}

TEST_F(PopupsSession, LinksOpenAsHttpsAndNothingElse) {
    StartFarm();
    std::vector<std::string> opened;
    // Records the addresses in place of opening them and reports success, so the test can compare
    // exactly what was passed on and in which order.
    Application::SetUrlOpener([&](std::string_view url) {
        opened.emplace_back(url);
        return true;
    });
    ui->OpenPopUpSettings();
    Step();
    auto* settings = ui->PopUpSettings->GetComponent<PopUpSettings>();
    settings->PrivacyButton->OnClick();
    settings->TermsButton->OnClick();
    gc->PrivacyURL = "file:///etc/passwd";
    settings->GoToPrivacyPolicyURL();
    // An https start isn't enough: this address also holds spaces and a semicolon, and it must not
    // reach the opener either.
    gc->PrivacyURL = "https://farm.example.com/a b;rm -rf ~";
    settings->GoToPrivacyPolicyURL();
    EXPECT_EQ(opened, (std::vector<std::string>{"https://farm.example.com/privacy", "https://farm.example.com/terms"}));
}

TEST_F(PopupsSession, SignInButtonsFollowTheAccount) {
    StartFarm();
    ui->OpenPopUpSettings();
    Step();
    auto* settings = ui->PopUpSettings->GetComponent<PopUpSettings>();
    struct Case {
        bool signedIn;
        LoggingType platform;
        const char* id;
        bool apple, facebook, google, logOut;
    };
    // Signed in, only the log-out button shows. Signed out with a remembered id, only that
    // platform's button shows, so the player returns to the same account. Signed out without an
    // id, all three are offered, even if a platform is still stored.
    const Case cases[] = {
        {false, LoggingType::None, "", true, true, true, false},
        {true, LoggingType::Google, "g-1", false, false, false, true},
        {false, LoggingType::Google, "g-1", false, false, true, false},
        {false, LoggingType::Google, "", true, true, true, false},
        {false, LoggingType::Apple, "a-1", true, false, false, false},
    };
    for (const Case& c : cases) {
        save->IsPlayerLoggedIn = c.signedIn;
        save->LoginPlatform = c.platform;
        save->LoginUserID = c.id[0] ? std::optional<std::string>(c.id) : std::nullopt;
        settings->RefreshLoginButtons();
        EXPECT_EQ(settings->AppleLoginButton->activeSelf(), c.apple) << c.id;
        EXPECT_EQ(settings->FacebookLoginButton->activeSelf(), c.facebook) << c.id;
        EXPECT_EQ(settings->GoogleLoginButton->activeSelf(), c.google) << c.id;
        EXPECT_EQ(settings->LogOutButton->activeSelf(), c.logOut) << c.id;
    }
    // Copying without an account id does nothing.
    save->LoginUserID.reset();
    // A known text is placed on the clipboard first, so an unwanted copy would show as a change.
    Application::SetClipboard("before");
    settings->CopyIDToClipBoard();
    Step(20);
    EXPECT_EQ(Application::clipboard(), "before");
    EXPECT_EQ(settings->CopiedToClipBoardText->color().a, 0);
}

// ---- welcome back ----

TEST(RecapRuleTest, DueAfterTheAbsenceWithSomethingToCollect) {
    // A fixed time keeps the test independent of the clock; the absences are counted back from it.
    DateTime now(2024, 3, 5, 12, 0, 0, DateTimeKind::Local);
    struct Case {
        double minutesAway;
        PopUpRecap::Shares shares;
        bool due;
    };
    // The limit of 1800 seconds is 30 minutes, so 31 minutes away is enough and 29 isn't, even
    // with everything full. One share above 0.25 suffices: 0.26 alone is due, while three times
    // exactly 0.25 is not, so the shares aren't added up.
    const Case cases[] = {
        {31, {0.3f, 0, 0}, true},  {29, {1, 1, 1}, false},    {31, {0.25f, 0.25f, 0.25f}, false},
        {31, {0, 0, 0.26f}, true}, {600, {0, 0.9f, 0}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PopUpRecap::IsDue(now.AddMinutes(-c.minutesAway), now, 1800, c.shares), c.due) << c.minutesAway;
}

TEST_F(PopupsSession, TheRecapShowsTheSharesAndCollectsWhatTheAdsEarnedOnClosing) {
    StartFarmWithBarn();
    gc->SetBarnsFull(1);
    ASSERT_TRUE(gc->AreBarnsCollectible());
    PopUpRecap* recap = ui->PopUpRecap.get();
    ASSERT_TRUE(recap);
    PopUpRecap::Shares shares = PopUpRecap::CurrentShares(wc);
    EXPECT_FLOAT_EQ(shares.barns, 1);
    // The barns' share is the measured one; the other two are fixed to test the text, where 0.256
    // is rounded to 26% while the bar keeps the unrounded value.
    recap->Init(shares.barns, 0.256f, 0);
    EXPECT_TRUE(recap->IsOpened());
    // The bars and numbers grow after the opening, so the final figures are read only once the
    // animation has had time to end.
    StepSeconds(0.6);
    EXPECT_EQ(TextOf(recap->BarnsPercentageText), "100%");
    EXPECT_EQ(TextOf(recap->TreesPercentageText), "26%");
    EXPECT_EQ(TextOf(recap->AnimalsPercentageText), "0%");
    EXPECT_NEAR(recap->TreesFillImage->fillAmount(), 0.256f, 1e-4f);
    // No special character on the island: every kind has its inert button.
    EXPECT_TRUE(recap->BarnFAKEButton->activeSelf());
    EXPECT_FALSE(recap->BarnButton->gameObject()->activeSelf());
    // With false nothing is queued; with true, below, one action is stored and waits for the popup
    // to close.
    recap->OnAnimalCollectButtonClicked(false);
    EXPECT_TRUE(recap->_onCloseAction.empty());
    recap->OnBarnCollectButtonClicked(true);
    EXPECT_EQ(recap->_onCloseAction.size(), 1u);
    EXPECT_TRUE(gc->AreBarnsCollectible());  // nothing before closing
    recap->OnCloseButtonClicked();
    EXPECT_FALSE(recap->IsOpened());
    // Collecting takes time after the closing, so the barns are checked only after a generous
    // wait.
    StepSeconds(12);
    EXPECT_FALSE(gc->AreBarnsCollectible());
    // The next opening starts afresh.
    recap->Init(0.5f, 0.5f, 0.5f);
    EXPECT_TRUE(recap->_onCloseAction.empty());
    // Read without a frame in between: the text starts at zero although the share is 0.5, so no
    // figure from the earlier opening is left.
    EXPECT_EQ(TextOf(recap->BarnsPercentageText), "0%");
}

}  // namespace
