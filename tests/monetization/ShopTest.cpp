// The shop in a farm session: its panels and layouts, its cards' views and prices, the goods of every
// product granted and saved when the store reports it (also when the game stops before the thanks), and
// the soft-currency cards.

#include <gtest/gtest.h>

#include "characters/PetController.h"
#include "characters/PlayerController.h"
#include "engine/input/Screen.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/monetization/ShopFixture.h"
#include "monetization/AdPopups.h"
#include "monetization/Offers.h"
#include "ui/HudArt.h"
#include "ui/SkinSelector.h"
#include "ui/UIController.h"
#include "world/WorldController.h"

namespace farm {
namespace {

using namespace engine;
using platform::PurchaseOutcome;
using testing::Id;
using testing::ShopSession;

// LayoutLoads counts how often the home layout is loaded. The test watches that count over two
// routes: reopening the shop on the panel it was closed on, and leaving home for another panel and
// coming back.
TEST_F(ShopSession, TheShopOpensOnEachPanelAndLoadsTheHomeLayoutOnlyWhenComingFromAnother) {
    StartShop();
    struct Case {
        int panel;
        bool home, hc, sc, fade;
    };
    // The shop is not closed between the three openings, so OpenShop also has to switch panels on
    // an open shop. Panel 0 comes last on purpose: it leaves home as the loaded panel, which the
    // load count below starts from.
    for (Case c : {Case{1, false, true, false, true}, Case{2, false, false, true, true}, Case{0, true, false, false, true}}) {
        ui->OpenShop(c.panel);
        EXPECT_TRUE(shop->IsOpened);
        EXPECT_EQ(shop->ScrollView_Home->activeSelf(), c.home) << c.panel;
        EXPECT_EQ(shop->ScrollView_HC->activeSelf(), c.hc) << c.panel;
        EXPECT_EQ(shop->ScrollView_SC->activeSelf(), c.sc) << c.panel;
        EXPECT_EQ(shop->BGFade->activeSelf(), c.fade);
        EXPECT_FALSE(shop->ConfirmPurchase->gameObject()->activeSelf());
    }
    int loads = shop->LayoutLoads();
    ui->CloseShop();
    ui->OpenShop(0);
    EXPECT_EQ(shop->LayoutLoads(), loads) << "home after home keeps its layout";
    shop->ChangePanel(1);
    shop->ChangePanel(0);
    EXPECT_EQ(shop->LayoutLoads(), loads + 1);
    // Both cards shown together is the one forbidden state. Neither shown also passes, since this
    // test sets up no offer.
    EXPECT_FALSE(shop->TrialCard->gameObject()->activeSelf() && shop->StarterPackCard->gameObject()->activeSelf());

    // The tab focus waits for the end of the frame of the opening.
    shop->ChangePanel(2);
    // ChangePanel leaves the tab at its old width until the frame ends, so the width is read
    // before and after one Step. Afterwards the chosen tab is 170 wide and an unchosen one 110.
    Image* tab = shop->Buttons.at(2).get();
    EXPECT_NE(RectTransform::Of(tab->transform())->sizeDelta().x, 170);
    Step();
    EXPECT_EQ(RectTransform::Of(tab->transform())->sizeDelta().x, 170);
    EXPECT_EQ(RectTransform::Of(shop->Buttons.at(0)->transform())->sizeDelta().x, 110);
    ui->CloseShop();
    EXPECT_FALSE(shop->IsOpened);
    EXPECT_FALSE(ui->ShopPanel->activeSelf());
}

// Each panel's cards lie inside the shop's window, above its footer, and clear of one another, on phones
// and on tablets (which the HUD tells by the screen's shape and lays out by the height).
TEST_F(ShopSession, ThePanelsCardsFitTheWindowOnPhonesAndTablets) {
    StartShop();
    struct Shape {
        int width, height;
        bool tablet;
    };
    struct Box {
        float x0, y0, x1, y1;
    };
    // Corners 0 and 2 are diagonal opposites, used as the lowest and highest x and y. Since y
    // grows upward, a card above the footer has its y0 at or over the footer's y1.
    auto box = [](Transform* t) {
        Vector3 c[4];
        RectTransform::Of(t)->GetWorldCorners(c);
        return Box{c[0].x, c[0].y, c[2].x, c[2].y};
    };
    // One unit of tolerance takes up rounding in the layout. A card ending at x 300 and a
    // neighbour starting at 299.5 still count as apart, because 300 <= 299.5 + 1.
    constexpr float SLACK = 1;
    Transform* window = ui->ShopPanel->transform()->Find("Window");
    Transform* footer = window ? window->Find("Footer") : nullptr;
    ASSERT_TRUE(window && footer);
    // The phones are 0.56 and 0.46 wide for their height and both tablets 0.75, with sizes that
    // overlap: the 1080 pixel phone is wider than the 768 pixel tablet. A test on width alone
    // would therefore give wrong answers. CheckDevice runs after each new size and before the shop
    // opens, so the panels are laid out for the right device.
    for (Shape shape : {Shape{540, 960, false}, Shape{1080, 2340, false}, Shape{768, 1024, true}, Shape{1536, 2048, true}}) {
        Screen::SetSize(shape.width, shape.height);
        ui->CheckDevice();
        EXPECT_EQ(ui->IsTablet, shape.tablet) << shape.width << "x" << shape.height;
        for (int panel : {0, 1, 2}) {
            ui->OpenShop(panel);
            Step(2);
            const Box w = box(window), f = box(footer);
            EXPECT_GE(w.x0, -SLACK);
            EXPECT_LE(w.x1, shape.width + SLACK);
            std::vector<Box> cards;
            // The three card types are picked out by cast from one walk over the components, so a
            // new kind of card has to be added to this condition or its overlaps go unseen.
            for (Component* card : ui->ShopPanel->GetComponentsInChildren<Component>(false))
                if (dynamic_cast<ShopCard*>(card) || dynamic_cast<HCCard*>(card) || dynamic_cast<FreeChestButton*>(card))
                    cards.push_back(box(card->transform()));
            // Without a card the loops below would check nothing and pass, so an empty panel fails
            // here.
            ASSERT_FALSE(cards.empty()) << "panel " << panel;
            for (size_t i = 0; i < cards.size(); ++i) {
                const Box& c = cards[i];
                SCOPED_TRACE(::testing::Message() << shape.width << "x" << shape.height << " panel " << panel << " card " << i);
                // A card collapsed to nothing would lie inside the window and overlap nobody, so a
                // minimum size is asked first. On the 540x960 phone that is more than 108 wide and
                // 48 high.
                EXPECT_GT(c.x1 - c.x0, shape.width * 0.2f) << "laid out at its size";
                EXPECT_GT(c.y1 - c.y0, shape.height * 0.05f);
                EXPECT_GE(c.x0, w.x0 - SLACK);
                EXPECT_LE(c.x1, w.x1 + SLACK);
                EXPECT_LE(c.y1, w.y1 + SLACK);
                EXPECT_GE(c.y0, f.y1 - SLACK) << "above the footer";
                // Starting j below i compares every pair once and never a card with itself. Two
                // boxes are apart when one ends before the other begins on either axis, so being
                // clear in x or in y is enough.
                for (size_t j = 0; j < i; ++j) {
                    const Box& o = cards[j];
                    bool apart = c.x1 <= o.x0 + SLACK || o.x1 <= c.x0 + SLACK || c.y1 <= o.y0 + SLACK || o.y1 <= c.y0 + SLACK;
                    EXPECT_TRUE(apart) << "overlaps card " << j;
                }
            }
            ui->CloseShop();
        }
    }
    // The size is set through a static call and is not tied to this session's objects, so the
    // default goes back in place of the last tablet shape.
    Screen::SetSize(Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT);
}

TEST_F(ShopSession, CardsShowTheStoresPricesAndTheirOwnedOrLimitedState) {
    StartShop();
    save()->TutoFinished = true;
    ui->OpenShop(1);
    Step();
    ShopCard* pack3 = shop->HardCurrencyCards.at(2).get();
    EXPECT_EQ(TextOf(pack3->PriceText), "$4.99");
    EXPECT_EQ(TextOf(pack3->TitleText), "700");
    EXPECT_TRUE(pack3->FakePriceRoot->activeSelf()) << "a pack that gives more than the base rate";
    // TheoricalValue is what the base rate would give for this price, and the struck price scales
    // the real one by the surplus: 4.99 x 700 / 504 is about 6.93, rounded up to 7, less a cent
    // makes 6.99.
    EXPECT_EQ(pack3->TheoricalValue, 504);
    EXPECT_EQ(TextOf(pack3->FakePriceText), "$6.99") << "ceil(4.99 x 700 / 504) - 0.01";

    gc->UnlimitedPowerIAPChoice = 2;
    ui->OpenShop(0);
    Step();
    EXPECT_EQ(TextOf(shop->UnlimitedPowerCard->PriceText), "$9.99");
    EXPECT_EQ(shop->UnlimitedPowerCard->PBHelper->ProductId(), Id("unlimitedpower2")) << "the remote choice 2";
    // The card has no product for choice 7 and falls back to the plain one. The shop is not
    // reopened here, so the card has to take up a changed choice while it is showing.
    gc->UnlimitedPowerIAPChoice = 7;
    Step();
    EXPECT_EQ(shop->UnlimitedPowerCard->PBHelper->ProductId(), Id("unlimitedpower"));
    EXPECT_EQ(TextOf(shop->CatCard->TitleText), "+25% coins");
    EXPECT_FALSE(shop->BikeCard->gameObject()->activeSelf()) << "bikes are sold with the VIP";

    // The trial card counts a running trial pack down; the starter pack, while offered, replaces it.
    gc->StartTrialPack();
    // The remaining time is written after StartTrialPack, so that the start cannot overwrite it.
    // 2.5 x 3600 is 9000 seconds, which the card shows as 02:30:00.
    save()->TrialPackRemainingSeconds = 2.5 * 3600;
    Step();
    EXPECT_TRUE(shop->TrialCard->CheckedButton->activeSelf());
    EXPECT_EQ(TextOf(shop->TrialCard->TimerText), "02:30:00");
    gc->UseStarterPack = true;
    // Moving the pinned clock by 1.5 seconds takes a 48 hour offer to 47:59:58.5, and the label
    // drops the half second.
    AdvanceClock(TimeSpan::FromSeconds(1.5));
    Step();
    EXPECT_TRUE(shop->StarterPackCard->gameObject()->activeSelf());
    EXPECT_FALSE(shop->TrialCard->gameObject()->activeSelf());
    EXPECT_EQ(TextOf(shop->StarterPackCard->LimitedOfferTimer), "47:59:58 left");

    engine::Application::SetInternetReachability(engine::Application::NetworkReachability::NotReachable);
    Step();
    EXPECT_TRUE(shop->NoInternetRoot->activeSelf());
    // Reachability is set through a static call too, so the connection is given back before the
    // test ends.
    engine::Application::SetInternetReachability(engine::Application::NetworkReachability::ReachableViaLocalAreaNetwork);
}

// Every product, bought, is in the save the moment the store reports it: the game stops right after the
// report (before the thanks is closed) and starts again from its file.
TEST_F(ShopSession, EveryProductsGoodsAreSavedWhenTheStoreReportsTheirPurchase) {
    // The predicate gets the save as loaded after the relaunch, so it judges what reached the file
    // and not what was left in memory.
    struct Case {
        const char* product;
        std::function<bool(FarmSave&)> granted;
    };
    // Balances are written as 30, the gems a new save starts with, plus the pack's own. Some rows
    // also pin what a product must not do: the first gem pack leaves FreeRain off, while the third
    // turns it on.
    const Case cases[] = {
        {"vipweekly", [](FarmSave& s) { return s.VIPSubscription && s.HasPet("Parrot") && !s.ShowBanner; }},
        {"freerain", [](FarmSave& s) { return s.FreeRain && !s.ShowBanner; }},
        {"unlimitedpower2", [](FarmSave& s) { return s.UnlimitedPower && !s.ShowBanner; }},
        {"cat", [](FarmSave& s) { return s.HasPet("Cat") && s.Pet1 == "Cat" && s.SeePets; }},
        {"dog", [](FarmSave& s) { return s.HasPet("Dog") && s.Pet2 == "Dog"; }},
        {"trialpack", [](FarmSave& s) { return s.TrialPackRemainingSeconds == 8 * 3600; }},
        {"starterpack", [](FarmSave& s) { return s.BoughtStarterPack && s.FreeRain && s.AnimalLootMultiplier == 3 && s.Pet2 == "Dog"; }},
        {"bike", [](FarmSave& s) { return s.HasBikeIAP; }},
        {"hcpack1ios", [](FarmSave& s) { return s.HCBalance == 30 + 100 && !s.FreeRain; }},
        {"hcpack3", [](FarmSave& s) { return s.HCBalance == 30 + 700 && s.FreeRain; }},
        {"hcpack6", [](FarmSave& s) { return s.HCBalance == 30 + 10000; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        StartShop();
        // Pets are hidden first, so the cat's row can tell that the purchase itself turned SeePets
        // on.
        save()->SeePets = false;
        std::string id = Id(c.product);
        // The trailing "ios" in the table is a marker and not part of the product bought. For
        // "hcpack1ios" the last three letters are cut, "hcpack1" is bought, and the store is told
        // to add the suffix to the id it reports, which the handler must still match to the pack.
        if (id.ends_with("ios")) {
            platform::Store::Instance().AppendIosToReportedIds = true;
            id.resize(id.size() - 3);
        }
        Buy(id);
        EXPECT_TRUE(Part<PopUpPurchase>()->IsOpened()) << "the thanks shows";
        Relaunch();
        EXPECT_TRUE(c.granted(*save()));
        // Taken after the relaunch, this is the balance a restore must leave alone. For the first
        // gem pack it is 130, and a second grant would make it 230.
        const int hc = save()->HCBalance;
        platform::Store::Instance().RestorePurchases();
        EXPECT_EQ(save()->HCBalance, hc) << "nothing is granted a second time";
        // The session ends before its files are removed, so it cannot write them again. The backup
        // and the store's receipts go with the save, because either could carry one row's goods
        // into the next.
        engine::SceneManager::Shutdown();
        std::filesystem::remove(dataDir() / "save.json");
        std::filesystem::remove(dataDir() / "save.json.bak");
        std::filesystem::remove(dataDir() / platform::Store::RECEIPTS_FILE);
        platform::Store::Instance().Reset();
    }
}

TEST_F(ShopSession, AReportOfAnAlreadyGrantedTransactionGivesNothing) {
    StartShop();
    std::vector<platform::PurchaseReport> reports;
    // This wrapper takes the place of the store's callback, so it must pass the report on or
    // nothing would be granted. It reads the fixture's iap when called, and Relaunch points that
    // at the new handler.
    platform::Store::Instance().OnPurchaseReported = [&](const platform::PurchaseReport& r) {
        reports.push_back(r);
        iap->OnPurchaseReported(r);
    };
    Buy(Id("hcpack2"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(save()->HCBalance, 280);
    // The same report is handed over twice: 30 + 250 is 280, and a repeated grant would show 530.
    // The replay after Relaunch meets a new handler, so what stops it there has to come from the
    // save.
    iap->OnPurchaseReported(reports[0]);
    EXPECT_EQ(save()->HCBalance, 280);
    Relaunch();
    iap->OnPurchaseReported(reports[0]);
    EXPECT_EQ(save()->HCBalance, 280) << "the save holds the transaction";
}

TEST_F(ShopSession, ACancelledOrFailedPurchaseGivesNothingAndLetsTheScreenGo) {
    StartShop();
    ui->OpenShop(1);
    ShopCard* pack = shop->HardCurrencyCards.at(0).get();
    // Both outcomes run in one session through the card's own click, so the first must have let go
    // of the screen before the second starts.
    for (PurchaseOutcome outcome : {PurchaseOutcome::Cancelled, PurchaseOutcome::Failed}) {
        platform::Store::Instance().ScriptedOutcomes = {outcome};
        pack->OnPriceClicked();
        EXPECT_EQ(save()->HCBalance, 30);
        EXPECT_FALSE(ui->AsyncRoot->activeSelf());
        EXPECT_FALSE(Part<PopUpPurchase>()->IsOpened());
    }
    // A purchase that did not go through must leave no transaction behind, since a recorded one
    // counts as already granted.
    EXPECT_TRUE(save()->GrantedPurchases.empty());
}

TEST_F(ShopSession, APendingPurchaseIsGrantedWhenTheStoreFinallyReportsIt) {
    StartShop();
    platform::Store::Instance().PendingSeconds = 1;
    Buy(Id("freerain"), PurchaseOutcome::PendingThenBought);
    EXPECT_FALSE(save()->FreeRain);
    // The store holds the report back for 1 second, so 1.2 seconds of frames carry the session
    // past it. The check before this shows that asking alone grants nothing.
    StepSeconds(1.2);
    EXPECT_TRUE(save()->FreeRain);
}

TEST_F(ShopSession, ClosingTheThanksShowsThePackFlyingAndClosesTheShop) {
    StartShop();
    ui->OpenShop(1);
    Buy(Id("hcpack1"));
    PopUpPurchase* thanks = Part<PopUpPurchase>();
    ASSERT_TRUE(thanks->IsOpened());
    EXPECT_EQ(TextOf(thanks->MessageText), "Thank you for your purchase!");
    EXPECT_EQ(save()->HCBalance, 130);
    // The balance is already 130 here, as the grant came with the report. Closing the thanks
    // starts the flying gems and closes the shop, and must not touch the balance.
    thanks->CloseWithBackButton();
    EXPECT_FALSE(thanks->IsOpened());
    EXPECT_FALSE(shop->IsOpened);
    // Three seconds let the gems land and the follow-up run. The waiting flag is then down and a
    // popup is open, so the prompt was shown and not just dropped.
    StepSeconds(3);
    EXPECT_EQ(save()->HCBalance, 130) << "the gems that fly carry nothing more";
    EXPECT_FALSE(gc->WaitingToTryToPromptCloudSave);
    EXPECT_TRUE(ui->IsPopupOpened()) << "then the sign-in offer";
}

TEST_F(ShopSession, ASoftCurrencyCardSellsMinutesOfIncomeForHardCurrency) {
    StartShop();
    HCCard* card = shop->SoftCurrencyCards.at(0).get();
    // The balances of 59 and 60 below sit on either side of this price, so the test stops here if
    // the price has changed.
    ASSERT_EQ(card->HCValue, 60);
    ui->OpenShop(2);
    Step();
    // The gain is read after the Step that follows the opening, when the card has worked it out:
    // its minutes times the unlocked income per minute, rounded.
    HugeNumber gain = card->_gain;
    EXPECT_EQ(gain, (HugeNumber(card->SCGainMin) * WorldController::Instance()->GetUnlockedGainPerMinute()).Rounded());

    save()->HCBalance = 59;
    card->OnClick();
    EXPECT_EQ(shop->LoadedPanel(), 1) << "short of gems: to the packs";
    EXPECT_FALSE(shop->ConfirmPurchase->gameObject()->activeSelf());

    ui->OpenShop(2);
    // Exactly the price is enough and leaves 0. Declining takes nothing and leaves the card ready
    // to ask again.
    save()->HCBalance = 60;
    card->OnClick();
    ASSERT_TRUE(shop->ConfirmPurchase->gameObject()->activeSelf());
    shop->ConfirmPurchase->Decline();
    EXPECT_EQ(save()->HCBalance, 60);
    card->OnClick();
    // No frame runs between this reading and the one after Accept, so income earned over time
    // cannot blur the difference.
    HugeNumber before = gc->CurrencyAmount();
    shop->ConfirmPurchase->Accept();
    EXPECT_EQ(save()->HCBalance, 0);
    EXPECT_EQ(gc->CurrencyAmount(), before + gain) << "the money comes at once";
    EXPECT_FALSE(shop->IsOpened);
}


// ---- the shop and the rest of the game ----

class ShopWithFarmer : public ShopSession {
protected:
    // The farmer is put in the scene before StartShop starts the session, and the controller is
    // then expected to have found it. Tests that use gc->Player rely on that order.
    void StartWithFarmer() {
        engine::GameObject::Instantiate(engine::Resources::Load<engine::GameObject>("Prefabs/Player"));
        StartShop();
        ASSERT_TRUE(gc->Player);
    }
};

TEST_F(ShopWithFarmer, ABoughtPetWalksBesideTheFarmerAtOnceAndBringsHiddenPetsBack) {
    StartWithFarmer();
    // The controller's list of pet prefabs is filled by hand, so that a bought pet has something
    // to be made from.
    for (const char* pet : {"Cat", "Dog", "Parrot"})
        gc->PetsPrefab.emplace_back(engine::Resources::Load<engine::GameObject>(std::string("Prefabs/Pets/") + pet)
                                        ->GetComponent<PetController>());
    save()->SeePets = false;
    // No Step follows the purchases, so the pet has to appear while the report is being handled.
    // The cat takes Pet1, the dog Pet2, and the VIP's parrot its own FlyingPet place.
    Buy(Id("cat"));
    EXPECT_TRUE(save()->SeePets);
    ASSERT_TRUE(gc->Pet1);
    EXPECT_EQ(gc->Pet1->ID, "Cat");
    Buy(Id("dog"));
    ASSERT_TRUE(gc->Pet2);
    EXPECT_EQ(gc->Pet2->ID, "Dog");
    Buy(Id("vipweekly"));
    ASSERT_TRUE(gc->FlyingPet);
    EXPECT_EQ(gc->FlyingPet->ID, "Parrot");
}

TEST_F(ShopWithFarmer, TheSkinsTabShowsItsOwnersCarouselAndEveryOtherTabOrClosingHidesIt) {
    StartWithFarmer();
    SkinSelector* skins = ui->SkinScreen.get();
    ASSERT_TRUE(skins);
    PlayerController* farmer = gc->Player.get();
    SkinSelector::OpenShop(3, farmer);
    EXPECT_TRUE(ui->IsShopOpened());
    EXPECT_TRUE(skins->opened());
    EXPECT_EQ(skins->skinOwner(), static_cast<HumanController*>(farmer));
    // The order leaves tab 3 towards a lower and a higher history of tabs and enters it twice, so
    // the carousel must come back as well as go away.
    for (int panel : {1, 3, 2, 3, 0}) {
        shop->ChangePanel(panel);
        EXPECT_EQ(skins->opened(), panel == 3) << panel;
    }
    // The loop ended on another tab with the carousel hidden. Going back to 3 shows it again, so
    // it is Close that has to hide it.
    shop->ChangePanel(3);
    shop->Close();
    EXPECT_FALSE(skins->opened());
}

TEST_F(ShopWithFarmer, TheRainPopupSellsFreeRainAtTheStoresPriceOnlyToWhoLacksIt) {
    StartWithFarmer();
    // The ad popups are not part of the shop fixture's start, so they are built here before Part
    // can find the rain popup.
    BuildAdScreens(ui->gameObject(), ui->PopUpRoot->transform());
    PopupRain* rain = Part<PopupRain>();
    ASSERT_TRUE(rain && rain->IAPButtonRoot && rain->PriceText);
    rain->Open();
    ASSERT_TRUE(rain->IAPButtonRoot->activeSelf());
    EXPECT_EQ(rain->PriceText->text(),
              TrelliskExtensionMethods::CorrectPriceString(platform::Store::Instance().GetProduct(Id("freerain"))));
    platform::Store::Instance().ScriptedOutcomes = {PurchaseOutcome::Cancelled};
    // The cancelled try comes first and leaves the offer standing, so the same button can be
    // pressed again. After the real purchase the offer goes from the open popup at once, and
    // reopening checks that ownership is looked up afresh.
    rain->OnBuyButtonClicked();
    EXPECT_FALSE(save()->FreeRain);
    platform::Store::Instance().ScriptedOutcomes = {PurchaseOutcome::Bought};
    rain->OnBuyButtonClicked();
    EXPECT_TRUE(save()->FreeRain);
    EXPECT_FALSE(rain->IAPButtonRoot->activeSelf());
    rain->Dismiss();
    rain->Open();
    EXPECT_FALSE(rain->IAPButtonRoot->activeSelf()) << "bought already";
    rain->Dismiss();
}

TEST_F(ShopWithFarmer, TheBikeButtonShowsWhetherTheFarmerRides) {
    StartWithFarmer();
    ButtonBike* bike = Part<ButtonBike>();
    ASSERT_TRUE(bike && bike->PictoImage);
    for (bool riding : {true, false}) {
        gc->Player->SetBikeState(riding);
        // The picture shows what a press would do and not the present state: the unmount picture
        // while riding, the mount picture on foot.
        EXPECT_EQ(bike->PictoImage->sprite(), riding ? bike->UnMountPicto : bike->MountPicto) << riding;
    }
    EXPECT_EQ(bike->BGImage->sprite(), HudArt::Sliced(bike->RedBG)) << "neither the VIP nor a bike";
    // A VIP's start shows the button green from the first frame.
    save()->VIPSubscription = true;
    // The VIP flag has to be in the file before the session ends, because the next start reads it
    // from there.
    gc->SaveGame();
    engine::SceneManager::Shutdown();
    StartWithFarmer();
    // The earlier pointer belonged to the session that was shut down, so the button is looked up
    // again.
    bike = Part<ButtonBike>();
    EXPECT_EQ(bike->BGImage->sprite(), HudArt::Sliced(bike->GreenBG));
}

}  // namespace
}  // namespace farm
