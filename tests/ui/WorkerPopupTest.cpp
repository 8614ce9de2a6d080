// The worker popup in the game's scene (the farmer, the HUD, island 0 with its first section bought and its
// real workers): the lines of a fresh barn, hiring and upgrading with money, the capacity line, the ad
// gates (paid, watched, without a connection), closing with the cross, and the tutorial's first hire.
#include <gtest/gtest.h>

#include <fstream>

#include "characters/HumanSkin.h"
#include "characters/PlayerController.h"
#include "characters/WorkerController.h"
#include "engine/core/GameObject.h"
#include "engine/resources/Resources.h"
#include "engine/services/Application.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "farm/FarmSave.h"
#include "farm/GameController.h"
#include "tests/ui/HudFixture.h"
#include "tests/support/VIPOffer.h"
#include "ui/MiniMap.h"
#include "ui/PopupWorker.h"
#include "ui/SkinSelector.h"
#include "ui/TutoManager.h"
#include "ui/UIController.h"
#include "world/Barn.h"
#include "world/WorldController.h"

namespace farm {
namespace {

using namespace engine;
using testing::HudSession;
using Type = BarnUpgradeLine::BehaviourType;

// Each test calls StartFarm first: it writes a save file, starts the game from it, and only then
// fills in barn and popup. The tests then press the popup's lines directly and check three things
// against each other: the texts and buttons shown, the barn's saved record, and the money. The ad
// service and the internet state are static and shared with later tests, so TearDown puts them
// back.
class WorkerPopupSession : public HudSession {
protected:
    // The ad test installs lambdas that hold references to its own local variables, so they must
    // not outlive it. Both resets come before the base class takes the session down.
    void TearDown() override {
        RewardedAdsSeam::Current() = {};
        Application::SetInternetReachability(Application::NetworkReachability::ReachableViaLocalAreaNetwork);
        HudSession::TearDown();
    }
    // The record is raw JSON for one barn, pasted into the save's Barns list, so a test chooses
    // the hired workers and ad flags there. tutoFinished also sets UnlockedWorker and decides
    // whether the last parcel is owned.
    void StartFarm(const std::string& record, bool tutoFinished = true) {
        // The loops give 3 x 5 = 15 parcels, or 14 while the tutorial still has one to buy. The
        // comma goes in front of each entry but the first, which keeps the JSON list valid.
        std::string parcels;
        for (int x = 0; x < 3; ++x)
            for (int z = -4; z <= 0; ++z)
                // The tutorial's last step is still to buy (2, -4).
                if (tutoFinished || x != 2 || z != -4)
                    parcels += std::string(parcels.empty() ? "" : ",") + "{\"x\":" + std::to_string(x) + ",\"y\":" +
                               std::to_string(z) + "}";
        // The stream is a temporary that closes at the end of this statement, so the whole save is
        // on disk before the session starts.
        std::ofstream(dataDir() / "save.json")
            << R"({"GameSave":{"TutoFinished":)" + std::string(tutoFinished ? "true" : "false") +
                   R"(,"UnlockedWorker":)" + std::string(tutoFinished ? "true" : "false") + R"(,"LastTutoStep":3)" +
                   R"(,"WorldSaves":[{"UnlockedParcels":[)" +
                   parcels + R"(],"Barns":[)" + record + "]}]}}";
        for (const char* prefab : {"Prefabs/CameraRig", "Prefabs/Player"})
            GameObject::Instantiate(Resources::Load<GameObject>(prefab));
        Start();
        EXPECT_EQ(testing::CloseVIPOffer(), tutoFinished) << "the VIP is offered once the tutorial is over";
        barn = wc->Sections[0]->SectionBarn();
        ASSERT_TRUE(barn && barn->IsInitialized());
        popup = ui->PopupWorker.get();
        ASSERT_NE(popup, nullptr);
        ASSERT_EQ(popup->Lines.size(), 4u);
    }
    BarnUpgradeLine* Line(int i) { return popup->Lines[i].get(); }
    BarnSave* Record() { return barn->Save(); }
    // The window grows with its lines: 580 with the three workers, 840 once the capacity line
    // joins them.
    float Height() { return popup->Window->sizeDelta().y; }

    // Both pointers are borrowed from the running scene and stay null until StartFarm has run.
    Barn* barn = nullptr;
    PopupWorker* popup = nullptr;
};

TEST_F(WorkerPopupSession, AFreshBarnOffersThreeHiresAndMoneyHiresAndUpgrades) {
    // The record names only the barn, so its workers take the default index -1, which means not
    // hired.
    StartFarm(R"({"ID":"Barn_0_0"})");
    EXPECT_FALSE(ui->IsWorkerPopupOpen());
    // The farmer at an empty barn opens it.
    barn->Interact(gc->Player.get());
    ASSERT_TRUE(ui->IsWorkerPopupOpen());
    EXPECT_EQ(popup->ShownBarn(), barn);
    EXPECT_FALSE(ui->ButtonRoot->activeSelf()) << "the side buttons make room";
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(TextOf(Line(i)->Title), "Worker " + std::to_string(i + 1));
        EXPECT_EQ(TextOf(Line(i)->ButtonText), "Buy");
        EXPECT_EQ(TextOf(Line(i)->LevelText), "");
        EXPECT_EQ(Line(i)->Type(), Type::Regular);
        EXPECT_TRUE(Line(i)->UpgradeButton->gameObject()->activeSelf()) << "every worker reaches its field";
    }
    EXPECT_FALSE(Line(3)->gameObject()->activeSelf()) << "no capacity line before a hire";
    EXPECT_EQ(Height(), 580);
    EXPECT_EQ(Line(0)->Cost, HugeNumber(60)) << "the tutorial's barn hires its first worker for 60";

    // Too little money: nothing happens.
    Line(0)->OnButtonClicked();
    EXPECT_EQ(Record()->WorkersUpgradesIndexes[0], -1);

    gc->AddMoney(HugeNumber(100000));
    // Taken after the money is added, so the difference checked below is exactly the price of the
    // hire.
    const HugeNumber before = gc->CurrencyAmount();
    Line(0)->OnButtonClicked();
    // Indexes count from 0 while the popup counts from 1: index 0 is a hired worker shown as "Lvl
    // 1".
    EXPECT_EQ(Record()->WorkersUpgradesIndexes[0], 0);
    EXPECT_EQ(gc->CurrencyAmount(), before - HugeNumber(60));
    EXPECT_TRUE(barn->Workers[0]->gameObject()->activeSelf()) << "the hired worker is in the game";
    EXPECT_NE(dynamic_cast<WorkerController*>(barn->Workers[0].get())->SkinInstance.get(), nullptr);
    EXPECT_EQ(TextOf(Line(0)->LevelText), "Lvl 1");
    EXPECT_EQ(TextOf(Line(0)->ButtonText), "Upgrade");
    EXPECT_EQ(TextOf(Line(0)->CropUpgradeText[0]), "Speed 100.0%<color=#279C4C>(+2.5%)</color>");
    // The line now quotes the next step: the worker is at index 0, so the price is the one at
    // index 1.
    EXPECT_EQ(Line(0)->Cost, barn->Worker1Prices[1]);
    EXPECT_TRUE(Line(3)->gameObject()->activeSelf());
    EXPECT_EQ(Height(), 840);
    // The present capacity comes first and the gain in green after it; buying it gives 100 + 99 =
    // 199 below.
    EXPECT_EQ(TextOf(Line(3)->CropUpgradeText[0]), "100<color=#279C4C>(+99)</color>");

    // The capacity.
    Line(3)->OnButtonClicked();
    EXPECT_EQ(Record()->BarnUpgrade, 1);
    EXPECT_EQ(barn->Capacity(), 199);
    EXPECT_EQ(TextOf(Line(3)->LevelText), "Lvl 2");

    // The cross closes it, and the barn does not reopen it while the farmer stays.
    popup->OnCloseButtonClicked();
    EXPECT_FALSE(ui->IsWorkerPopupOpen());
    EXPECT_TRUE(barn->PopupHasBeenClosedByCross);
    EXPECT_TRUE(ui->ButtonRoot->activeSelf());
    // A frame passes before the second visit, so the mark left by the cross has to last beyond the
    // frame of the press.
    Step();
    barn->Interact(gc->Player.get());
    EXPECT_FALSE(ui->IsWorkerPopupOpen());
}

TEST_F(WorkerPopupSession, AnOpenMapKeepsTheBarnsPopupShut) {
    StartFarm(R"({"ID":"Barn_0_0"})");
    GameObject::Instantiate(Resources::Load<GameObject>("Prefabs/MiniMap"));
    Step();
    MiniMapController* map = MiniMapController::Instance();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(ui->TravelTransitionImage(), map->TravelTransitionImage.get()) << "the game has one fade image";
    map->SetVisible(true, "Button");
    // The same call opens the popup after the map is closed, so the map alone is what holds it
    // back here.
    barn->Interact(gc->Player.get());
    EXPECT_FALSE(ui->IsWorkerPopupOpen());
    EXPECT_TRUE(map->IsActive());
    map->OnClick_Close();
    barn->Interact(gc->Player.get());
    EXPECT_TRUE(ui->IsWorkerPopupOpen());
}

TEST_F(WorkerPopupSession, AdGatesComeEveryFifthLevelAndAWatchedAdUpgradesForFree) {
    // Worker 1 stands at index 3 with a paid step next, worker 2 is not hired and worker 3 is at
    // the top index, 19. Worker 3's ad flag is set on purpose, to show that the top level wins
    // over it.
    StartFarm(R"({"ID":"Barn_0_0","WorkersUpgradesIndexes":[3,-1,19],"UpgradeIsAd":[false,true,true]})");
    // Set before the first purchase, because buying is what decides whether the following step is
    // an ad. With 5, reaching index 4 makes the step to 5 an ad, and the step after that is paid
    // again.
    gc->AdGatesFrequency = 5;
    gc->AddMoney(HugeNumber(1e9));
    ASSERT_TRUE(popup->Open(barn));
    // Worker 2's hire is the third-worker kind of ad; worker 3 at the top level shows its top, no ad.
    EXPECT_EQ(Line(1)->Type(), Type::ThirdWorkerAd);
    EXPECT_EQ(Line(2)->Type(), Type::Regular);
    EXPECT_TRUE(Line(2)->MaxedText->activeSelf());
    EXPECT_FALSE(Line(2)->UpgradeButton->gameObject()->activeSelf());

    // Buying level 4 makes the next purchase an ad.
    Line(0)->OnButtonClicked();
    EXPECT_EQ(Record()->WorkersUpgradesIndexes[0], 4);
    EXPECT_TRUE(Record()->UpgradeIsAd[0]);
    EXPECT_EQ(Line(0)->Type(), Type::AdGate);
    EXPECT_FALSE(Line(0)->AdLoaded()) << "no ad service: no ad is ready";

    // Without a connection the button says so and a press does nothing.
    Application::SetInternetReachability(Application::NetworkReachability::NotReachable);
    // The button's text follows the connection on the next frame, not at the moment it changes.
    Step();
    EXPECT_EQ(TextOf(Line(0)->ButtonText), "No internet");
    Line(0)->OnButtonClicked();
    EXPECT_EQ(Record()->WorkersUpgradesIndexes[0], 4);

    // With one, an ad that is closed early gives nothing; one watched to the end upgrades and pays gems.
    Application::SetInternetReachability(Application::NetworkReachability::ReachableViaLocalAreaNetwork);
    std::vector<std::string> placements;
    // The ad lambda reads this by reference, so setting it to true later turns the next ad into a
    // watched one without installing the lambda again.
    bool watch = false;
    RewardedAdsSeam::Current().IsRewardedAdAvailable = [] { return true; };
    RewardedAdsSeam::Current().ShowRewarded = [&](const std::string& placement, std::function<void(bool)> done) {
        placements.push_back(placement);
        // The result is reported inside the press itself, so the record can be checked straight
        // after it, with no frame between.
        done(watch);
    };
    Step();
    EXPECT_TRUE(Line(0)->AdLoaded());
    EXPECT_EQ(TextOf(Line(0)->ButtonText), "Free");
    EXPECT_EQ(TextOf(Line(0)->HCGainText), "+" + std::to_string(gc->RVHCGainAmount));
    Line(0)->OnButtonClicked();
    EXPECT_EQ(Record()->WorkersUpgradesIndexes[0], 4);
    watch = true;
    const HugeNumber money = gc->CurrencyAmount();
    Line(0)->OnButtonClicked();
    EXPECT_EQ(Record()->WorkersUpgradesIndexes[0], 5);
    EXPECT_EQ(gc->CurrencyAmount(), money) << "the ad paid";
    EXPECT_FALSE(Record()->UpgradeIsAd[0]) << "the next one is paid again";
    EXPECT_EQ(Line(0)->Type(), Type::Regular);
    Line(1)->OnButtonClicked();
    EXPECT_EQ(Record()->WorkersUpgradesIndexes[1], 0);
    // Worker 1 accounts for two entries, the ad closed early and the one watched; worker 2's hire
    // adds the third.
    EXPECT_EQ(placements, (std::vector<std::string>{"AdGate", "AdGate", "ThirdWorkerAd"}));

    // A reward that lands once the popup is closed upgrades nothing.
    popup->ClosePopup();
    RewardedAdsSeam::Current().ShowRewarded = nullptr;
    // Called directly, in place of a late reward, since no button press leads here once the popup
    // is closed.
    popup->OnUpgradeButtonClicked(0);
    EXPECT_EQ(Record()->WorkersUpgradesIndexes[0], 5);
}

TEST_F(WorkerPopupSession, DuringTheTutorialOnlyTheFirstHireIsOfferedAndTheCapacityWaits) {
    // UnlockedWorker is saved as false here, so the check after the hire shows that the hire
    // itself sets it.
    StartFarm(R"({"ID":"Barn_0_0"})", false);
    TutoManager* tuto = TutoManager::Instance();
    ASSERT_TRUE(tuto && tuto->IsInTutorial());
    // With plenty of money, a missing button below can only come from the tutorial and not from
    // the price.
    gc->AddMoney(HugeNumber(100000));
    ASSERT_TRUE(popup->Open(barn));
    EXPECT_TRUE(Line(0)->UpgradeButton->gameObject()->activeSelf());
    for (int i : {1, 2}) {
        EXPECT_FALSE(Line(i)->UpgradeButton->gameObject()->activeSelf()) << i;
        EXPECT_EQ(Line(i)->Background->color(), Line(i)->PopupLockedBackgroundColor) << "the disabled look";
    }
    Line(0)->OnButtonClicked();
    EXPECT_TRUE(GameController::GameSave()->UnlockedWorker);
    // The capacity line appears only after a hire, so the checks below mean nothing unless this
    // one holds.
    ASSERT_EQ(Record()->WorkersUpgradesIndexes[0], 0);
    ASSERT_TRUE(tuto->IsInTutorial()) << "its last parcel is still to buy";
    EXPECT_TRUE(Line(3)->MaxedText->activeSelf()) << "the capacity shows as at its top while the tutorial runs";
    EXPECT_FALSE(Line(3)->UpgradeButton->gameObject()->activeSelf());
    EXPECT_FALSE(Line(0)->UpgradeButton->gameObject()->activeSelf()) << "only the hire is offered";
}


TEST_F(WorkerPopupSession, AWorkersSkinButtonOpensTheShopsSkinsTabForThatWorker) {
    // Worker 1 is already hired at index 0, and the barn still opens its popup for the farmer.
    StartFarm(R"({"ID":"Barn_0_0","WorkersUpgradesIndexes":[0,-1,-1]})");
    barn->Interact(gc->Player.get());
    ASSERT_TRUE(ui->IsWorkerPopupOpen());
    Line(0)->OnSKinButtonClicked();
    EXPECT_TRUE(ui->IsShopOpened());
    ASSERT_TRUE(ui->SkinScreen);
    EXPECT_TRUE(ui->SkinScreen->opened());
    EXPECT_EQ(ui->SkinScreen->skinOwner(), dynamic_cast<HumanController*>(barn->Workers[0].get()));
}

}  // namespace
}  // namespace farm
