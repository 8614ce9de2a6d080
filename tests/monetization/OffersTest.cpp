// The offers around the shop in a farm session on a settable clock: the piggy bank's capacity, milestones,
// popup and purchase; the free chest; and the prompts (starter pack, VIP, recap, sign-in, skin unlock),
// which never cover one another.

#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/resources/Resources.h"
#include "engine/services/Application.h"
#include "engine/ui/Text.h"
#include "platform/PublisherSdk.h"
#include "tests/monetization/ShopFixture.h"
#include "ui/PopUpRecap.h"
#include "ui/TutoManager.h"
#include "world/WorldController.h"

namespace farm {
namespace {

using namespace engine;
using testing::Id;
using testing::ShopSession;

// Runs the shop's offers through the game controller and reads the outcome from the save, the
// popups' state and the recorded events. A case calls StartPlaying, sets the thresholds it relies
// on, then triggers an offer by adding gems, asking for a prompt or clicking a button. Time moves
// in two ways: StepSeconds runs frames for short delays, AdvanceClock jumps the wall clock for
// cooldowns. Purchase outcomes have to be scripted on the shared store before the click that uses
// them. A relaunch keeps what was saved but not the controller's settings or the old popup
// pointers, so these are set and fetched again.
class Offers : public ShopSession {
protected:
    void SetUp() override {
        ShopSession::SetUp();
        platform::SetPublisherSdk(&events);
    }
    void TearDown() override {
        // The recorder is a member of this fixture and dies with it, so the global pointer is
        // cleared here; left set, it would dangle into the next test.
        platform::SetPublisherSdk(nullptr);
        ShopSession::TearDown();
    }
    // Also serves as a second launch after SceneManager::Shutdown, so it must work on a save that
    // already holds progress.
    void StartPlaying() {
        // Prompts wait for normal play: a farmer who is free to walk.
        engine::GameObject::Instantiate(engine::Resources::Load<engine::GameObject>("Prefabs/Player"));
        StartShop();
        save()->TutoFinished = true;
        // The starter pack's 48-hour window counts from the install, so its age starts at zero on
        // the test's clock.
        if (GenericSaveBase* doc = gc->GetSave()) doc->InstallTime = Clock::UtcNow();
    }
    // Makes one call per gem, so each gem passes the controller's checks by itself; a milestone or
    // the popup's trigger is then met at an exact gem.
    void Gems(int n) {
        for (int i = 0; i < n; ++i) gc->AddToPiggyBank(1);
    }
    platform::RecordingPublisherSdk events;
};

TEST_F(Offers, ThePiggyBanksCapacityGrowsWithItsLevel) {
    StartPlaying();
    gc->SecondThreshold = 300;
    gc->PiggyBankEvolutionMultiplier = 1.5f;
    struct Case {
        int level, capacity;
    };
    // Growth is linear, not compound: capacity is 300 * (1 + level * (1.5 - 1)), so level 2 gives
    // 600, where 300 * 1.5 * 1.5 would give 675.
    for (Case c : {Case{0, 300}, Case{1, 450}, Case{2, 600}}) {
        save()->PiggyBankLevel = c.level;
        EXPECT_EQ(gc->PiggyBankSecondThreshold(), c.capacity);
    }
    // 1.2 has no exact float, yet 500 * 1.2 still has to come out as the whole number 600.
    gc->SecondThreshold = 500;
    gc->PiggyBankEvolutionMultiplier = 1.2f;
    save()->PiggyBankLevel = 1;
    EXPECT_EQ(gc->PiggyBankSecondThreshold(), 600);
}

TEST_F(Offers, ThePiggyBankReportsEachTenthOfItsFirstFillAndTakesNothingOnceFull) {
    StartPlaying();
    gc->FirstThreshold = 100;
    gc->SecondThreshold = 300;
    save()->PiggyBankLevel = 0;
    // Holds the next ratio to report. It starts at a tenth and ends at -1 once 100 percent is out,
    // which leaves no further milestone to report.
    save()->PbNextRatioTracking = 0.1f;
    Gems(300);
    EXPECT_EQ(save()->PiggyBankBalance, 300);
    EXPECT_TRUE(gc->PiggyBankIsFull());
    for (int p = 10; p <= 100; p += 10) EXPECT_EQ(events.Count("PiggyBank:Reach:" + std::to_string(p) + "Percent"), 1) << p;
    EXPECT_EQ(save()->PbNextRatioTracking, -1);
    // Taken after the fill, so that any event from the five extra gems shows up as a difference.
    const int adds = events.Count("PiggyBank:Add");
    Gems(5);
    EXPECT_EQ(save()->PiggyBankBalance, 300);
    EXPECT_EQ(events.Count("PiggyBank:Add"), adds) << "a full bank takes nothing";
    PiggyBankButton* button = Part<PiggyBankButton>();
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->FullRoot->activeSelf());
    EXPECT_TRUE(button->IsShining());
    EXPECT_TRUE(button->IsWiggling());
}

TEST_F(Offers, AReadyBankOpensItsPopupOneSecondAfterAGemAtMostOnceInItsCooldown) {
    StartPlaying();
    gc->FirstThreshold = 10;
    gc->SecondThreshold = 300;
    PopUpPiggyBank* popup = Part<PopUpPiggyBank>();
    // Eleven gems carry the balance past the threshold of 10; the popup's delay starts with a
    // later gem, added once the bank is already ready.
    Gems(11);
    StepSeconds(1.5);
    EXPECT_FALSE(popup->IsOpened()) << "the gem that makes it ready does not open it";
    Gems(1);
    // The two steps bracket the one-second delay: closed at 0.5 s, open at 1.2 s.
    StepSeconds(0.5);
    EXPECT_FALSE(popup->IsOpened());
    StepSeconds(0.7);
    ASSERT_TRUE(popup->IsOpened());
    EXPECT_EQ(events.Count("PiggyBank:Opened"), 1);
    popup->Close();
    EXPECT_EQ(events.Count("PiggyBank:Closed"), 1);
    Gems(1);
    StepSeconds(1.2);
    EXPECT_FALSE(popup->IsOpened()) << "within 600 s of the last opening";
    // One second past the 600 s cooldown, so that from here the open shop is the reason left for
    // staying closed.
    AdvanceClock(TimeSpan::FromSeconds(601));
    ui->OpenShop(0);
    Gems(1);
    StepSeconds(1.2);
    EXPECT_FALSE(popup->IsOpened()) << "not over the shop";
    ui->CloseShop();
    // Opens at once after the refusal over the shop, with no clock jump between: a refused try
    // does not restart the cooldown.
    Gems(1);
    StepSeconds(1.2);
    EXPECT_TRUE(popup->IsOpened());
}

TEST_F(Offers, ABoughtBankIsPouredIntoTheBalanceAtOnceAndItsGemsThenFly) {
    StartPlaying();
    gc->FirstThreshold = 50;
    gc->SecondThreshold = 300;
    gc->PiggyBankEvolutionMultiplier = 1.5f;
    Gems(95);
    PopUpPiggyBank* popup = Part<PopUpPiggyBank>();
    popup->Show();
    platform::Store::Instance().ScriptedOutcomes = {platform::PurchaseOutcome::Bought};
    popup->OnIAPButtonClick();
    // The save starts with 30 gems, and the 95 from the bank are added within the click, before
    // any frame runs.
    EXPECT_EQ(save()->HCBalance, 30 + 95);
    EXPECT_EQ(save()->PiggyBankBalance, 0);
    EXPECT_EQ(save()->PiggyBankLevel, 1);
    // The purchase raised the level to 1, so the capacity is now 300 * 1.5 = 450.
    EXPECT_EQ(gc->PiggyBankSecondThreshold(), 450);
    EXPECT_EQ(events.Count("PiggyBank:Bought"), 1);
    // Nothing here calls SaveGame, so finding 125 after the relaunch proves that the purchase
    // itself saved the balance.
    Relaunch();
    EXPECT_EQ(save()->HCBalance, 125) << "saved with the report";

    // Shown again: the thanks first, then the flight, during which the popup cannot be closed.
    save()->TutoFinished = true;
    // The relaunch built a new controller, which does not carry the thresholds set above.
    gc->FirstThreshold = 50;
    gc->SecondThreshold = 300;
    gc->PiggyBankEvolutionMultiplier = 1.5f;
    Gems(60);
    popup = Part<PopUpPiggyBank>();
    popup->Show();
    platform::Store::Instance().ScriptedOutcomes = {platform::PurchaseOutcome::Bought};
    popup->OnIAPButtonClick();
    EXPECT_FALSE(popup->IsCollecting()) << "the thanks first";
    // Dismissing the thanks is what lets the flight begin, on the following frame.
    Part<PopUpPurchase>()->OnButtonClick();
    Step();
    EXPECT_TRUE(popup->IsCollecting());
    // Close is ignored while gems are flying, so the popup is still open on the next line.
    popup->Close();
    EXPECT_TRUE(popup->IsOpened());
    StepSeconds(3);
    EXPECT_FALSE(popup->IsCollecting());
    // 125 from before plus the 60 gems of this bank; the flight adds nothing on top of what the
    // purchase already paid in.
    EXPECT_EQ(save()->HCBalance, 185);
}

TEST_F(Offers, ThePiggyBankIgnoresItsBuyButtonUntilReadyAndWhileAPurchaseIsPending) {
    StartPlaying();
    gc->FirstThreshold = 50;
    gc->SecondThreshold = 300;
    Gems(20);
    PopUpPiggyBank* popup = Part<PopUpPiggyBank>();
    // The popup can be shown with 20 gems of the 50 needed; it is the buy button that refuses.
    popup->Show();
    popup->OnIAPButtonClick();
    EXPECT_EQ(save()->PiggyBankBalance, 20) << "not ready";
    // 20 + 40 = 60 gems, past the threshold of 50.
    Gems(40);
    popup->Show();
    platform::Store::Instance().ScriptedOutcomes = {platform::PurchaseOutcome::PendingThenBought};
    popup->OnIAPButtonClick();
    // The second click falls while the first purchase is pending and must not start another, hence
    // a pending count of one.
    popup->OnIAPButtonClick();
    EXPECT_EQ(platform::Store::Instance().PendingCount(), 1);
    // Scripted after the clicks: the pending purchase keeps its own outcome and still ends as
    // bought, giving 30 + 60 = 90 gems.
    platform::Store::Instance().ScriptedOutcomes = {platform::PurchaseOutcome::Cancelled};
    StepSeconds(2.5);
    EXPECT_EQ(save()->PiggyBankBalance, 0);
    EXPECT_EQ(save()->HCBalance, 90);
}

TEST_F(Offers, TheFreeChestGivesMinutesOfIncomeEveryFewHours) {
    StartPlaying();
    ui->OpenShop(0);
    Step();
    FreeChestButton* chest = Part<FreeChestButton>();
    ASSERT_TRUE(chest);
    EXPECT_TRUE(gc->IsFreeChestClaimable()) << "a new save may claim at once";
    EXPECT_TRUE(chest->ClaimButton->activeSelf());
    // Read before the claim, since the gift is a number of minutes of this income, drawn between
    // the controller's minimum and maximum.
    HugeNumber perMinute = WorldController::Instance()->GetUnlockedGainPerMinute();
    HugeNumber before = gc->CurrencyAmount();
    chest->OnClick();
    HugeNumber gift = gc->CurrencyAmount() - before;
    // The bounds are rounded in the same way as the gift; unrounded ones could exclude a gift that
    // sits exactly on a limit.
    EXPECT_GE(gift, (perMinute * HugeNumber(gc->UnicornGainMinutesMin)).Rounded());
    EXPECT_LE(gift, (perMinute * HugeNumber(gc->UnicornGainMinutesMax)).Rounded());
    EXPECT_FALSE(ui->Pastille->activeSelf());
    EXPECT_EQ(events.Count("FreeChest:Claimed"), 1);
    chest->OnClick();
    EXPECT_EQ(events.Count("FreeChest:Claimed"), 1) << "a click while waiting does nothing";
    Relaunch();
    EXPECT_FALSE(gc->IsFreeChestClaimable()) << "the claim is saved";
    ui->OpenShop(0);
    // Leaves 0.8 s of the four-hour wait. The timer rounds up to 00:00:01, so it does not read
    // zero while the chest is still locked.
    AdvanceClock(TimeSpan::FromHours(4) - TimeSpan::FromSeconds(0.8));
    Step();
    chest = Part<FreeChestButton>();
    EXPECT_EQ(TextOf(chest->TimerText), "00:00:01");
    EXPECT_FALSE(chest->ClaimButton->activeSelf());
    // Passes the end of the wait by 0.2 s; the button appears on the next frame without reopening
    // the shop.
    AdvanceClock(TimeSpan::FromSeconds(1));
    Step();
    EXPECT_TRUE(chest->ClaimButton->activeSelf());
}

TEST_F(Offers, TheStarterPackIsPromptedInItsWindowAfterEnoughPlay) {
    StartPlaying();
    StarterPackPopup* popup = Part<StarterPackPopup>();
    struct Case {
        double playSeconds, hoursSinceInstall, minutesSinceLastPrompt;
        bool shows;
    };
    // The pairs straddle the three limits: more than 900 s of play, less than 48 hours since the
    // install, more than 90 minutes since the last prompt. Each refused case breaks just one of
    // them.
    const Case cases[] = {{899, 1, 1000, false}, {901, 1, 1000, true}, {901, 47.9, 1000, true},
                          {901, 48.1, 1000, false}, {901, 1, 89, false}, {901, 1, 91, true}};
    for (const Case& c : cases) {
        save()->PlayTime = c.playSeconds;
        // The install time is kept in UTC while the last prompt uses local time; mixing the two
        // would shift a limit by the time zone's offset.
        gc->GetSave()->InstallTime = Clock::UtcNow() - TimeSpan::FromHours(c.hoursSinceInstall);
        save()->LastStarterPackPopupPrompt = Clock::Now() - TimeSpan::FromMinutes(c.minutesSinceLastPrompt);
        EXPECT_EQ(gc->TryShowStarterPackPopup(), c.shows) << c.playSeconds << " " << c.hoursSinceInstall;
        EXPECT_EQ(popup->IsOpened(), c.shows);
        if (c.shows) EXPECT_LT((Clock::Now() - save()->LastStarterPackPopupPrompt).TotalSeconds(), 1);
        // Closed after every case, because the next one asserts the popup's state and an open
        // popup would hold back a prompt.
        popup->OnCloseButtonClicked();
        Step();
    }
    save()->BoughtStarterPack = true;
    EXPECT_FALSE(gc->TryShowStarterPackPopup());
    gc->ShowStarterPackPopup();
    EXPECT_TRUE(popup->IsOpened()) << "the debug command shows it whatever holds";
}

TEST_F(Offers, TheStarterPacksCountdownAndItsPurchaseFromThePopup) {
    StartPlaying();
    // 47:59:30 since the install, which leaves 30 s of the 48-hour window for the countdown.
    gc->GetSave()->InstallTime = Clock::UtcNow() - TimeSpan::FromSeconds(47 * 3600 + 59 * 60 + 30);
    gc->ShowStarterPackPopup();
    StarterPackPopup* popup = Part<StarterPackPopup>();
    Step();
    EXPECT_EQ(TextOf(popup->Timer), "00:00:30 left");
    EXPECT_EQ(TextOf(popup->PriceText), "$1.99");
    // 1.99 / (1 - 0.8) = 9.95, which is then brought to the .99 ending.
    EXPECT_EQ(TextOf(popup->OldPrice), "$9.99") << "the price before a rebate of 80 %";
    EXPECT_FALSE(ui->GameScreen->activeSelf());
    platform::Store::Instance().ScriptedOutcomes = {platform::PurchaseOutcome::Bought};
    popup->OnPopupButtonClicked();
    EXPECT_TRUE(save()->BoughtStarterPack);
    EXPECT_FALSE(popup->IsOpened()) << "the thanks closes it";
    EXPECT_EQ(events.attributionEvents.back().first, "BuyIAPStarterPack");
}

TEST_F(Offers, TheVIPPopupRespectsItsSettingsAndCooldown) {
    StartPlaying();
    VIPPopUp* vip = Part<VIPPopUp>();
    gc->UseBikeIAP = true;
    // The argument tells whether the cooldown applies. It is waived here, so the refusal comes
    // from UseBikeIAP.
    EXPECT_FALSE(gc->TryShowPopUpVIP(false));
    gc->UseBikeIAP = false;
    EXPECT_TRUE(gc->TryShowPopUpVIP(false)) << "at start, without its cooldown";
    EXPECT_FALSE(gc->TryShowPopUpVIP(true)) << "already open";
    vip->OnCloseButtonClicked();
    EXPECT_FALSE(gc->TryShowPopUpVIP(true)) << "30 minutes after it closed";
    // The cooldown runs from the closing, so 31 minutes clear it and leave the shop as the
    // obstacle.
    AdvanceClock(TimeSpan::FromMinutes(31));
    ui->OpenShop(0);
    EXPECT_FALSE(gc->TryShowPopUpVIP(true)) << "not over the shop";
    ui->CloseShop();
    EXPECT_TRUE(gc->TryShowPopUpVIP(true));
    // Two showings, one event under each source; the refused calls add none.
    EXPECT_EQ(events.Count("VIPPopUp:Open:FromStart"), 1);
    EXPECT_EQ(events.Count("VIPPopUp:Open:FromButton"), 1);
    // Bought: the VIP goods, and the popup closes.
    platform::Store::Instance().ScriptedOutcomes = {platform::PurchaseOutcome::Bought};
    vip->MonthPBH->StartPurchase();
    EXPECT_TRUE(save()->VIPSubscription);
    EXPECT_FALSE(vip->IsOpened());
    EXPECT_EQ(events.Count("VIPPopUp:ProductPurchased:VIPMonthly"), 1);
}

// The VIP offer at an island load: once per cooldown (the first load of a launch has none to wait for),
// never to a player who holds the VIP, and the welcome back still comes after it.
TEST_F(Offers, AnIslandLoadOffersTheVIPOncePerCooldown) {
    StartPlaying();
    WorldController::Instance()->UnlockAll();
    // Saved before the clock jump, so the next launch finds an unlocked island and a three-hour
    // absence, which is what the welcome back needs.
    gc->SaveGame();
    AdvanceClock(TimeSpan::FromHours(3));
    engine::SceneManager::Shutdown();
    StartPlaying();
    VIPPopUp* vip = Part<VIPPopUp>();
    ASSERT_TRUE(vip->IsOpened()) << "the launch's first island";
    EXPECT_EQ(events.Count("VIPPopUp:Open:FromButton"), 1);
    EXPECT_EQ(gc->RecapRoutinesWaiting(), 1) << "the welcome back waits behind it";
    int recaps = 0;
    // Replaces the real popup by a counter. The lambda holds a reference to the local, so it must
    // not be called after this test returns.
    gc->OpenRecapPopUp = [&](float, float, float) { ++recaps; };
    StepSeconds(0.5);
    EXPECT_EQ(recaps, 0);
    vip->OnCloseButtonClicked();
    StepSeconds(0.5);
    EXPECT_EQ(recaps, 1);

    WorldController* wc = WorldController::Instance();
    // Loading the same island again in one session is no new launch, so the cooldown applies.
    ASSERT_TRUE(wc->LoadWorld(0));
    EXPECT_FALSE(vip->IsOpened()) << "closed less than 30 minutes ago";
    AdvanceClock(TimeSpan::FromMinutes(31));
    ASSERT_TRUE(wc->LoadWorld(0));
    EXPECT_TRUE(vip->IsOpened());
    vip->OnCloseButtonClicked();

    // A new launch has no cooldown to wait for, so the subscription is what keeps the offer closed
    // after the restart.
    save()->VIPSubscription = true;
    gc->SaveGame();
    engine::SceneManager::Shutdown();
    StartPlaying();
    EXPECT_FALSE(Part<VIPPopUp>()->IsOpened()) << "a VIP is not offered the VIP";
}

// The popup's diorama: shown with it, filmed into its picture with the screen's field of view and short
// shadows, and hidden again with the game's shadows back when it closes.
TEST_F(Offers, TheVIPPopupShowsItsBoothFilmedByItsOwnCamera) {
    StartPlaying();
    VIPPopUp* vip = Part<VIPPopUp>();
    ASSERT_TRUE(vip->View);
    // The search includes inactive objects, since the booth stays hidden until the popup opens.
    VIPBooth* booth = engine::GameObject::FindObjectOfType<VIPBooth>(true);
    ASSERT_TRUE(booth && booth->BoothCamera);
    EXPECT_TRUE(booth->BoothCamera->targetTexture) << "it films into the popup's picture";
    EXPECT_TRUE(vip->View->sprite());
    EXPECT_FALSE(booth->gameObject()->activeInHierarchy());
    // A known value different from the popup's 10, so that restoring it on closing can be told
    // apart from leaving it alone.
    engine::RenderSettings::shadowDistance = 50;
    vip->Open(false, "FromButton", nullptr);
    EXPECT_TRUE(booth->gameObject()->activeInHierarchy());
    EXPECT_FLOAT_EQ(booth->BoothCamera->fieldOfView, 60) << "a 1080 x 1920 phone";
    EXPECT_FLOAT_EQ(engine::RenderSettings::shadowDistance, 10);
    vip->OnCloseButtonClicked();
    EXPECT_FALSE(booth->gameObject()->activeInHierarchy());
    EXPECT_FLOAT_EQ(engine::RenderSettings::shadowDistance, 50);
}

TEST(VIPBoothTest, TheFieldOfViewFollowsTheScreensShape) {
    struct Case {
        float width, height;
        bool tablet;
        float fov;
    };
    // The reference is 9:16 at 60 degrees, and a taller phone widens in proportion: 60 * (2340 /
    // 1080) / (1920 / 1080) = 73.125. Tablets stay at 60, and so does a width of zero, which could
    // not be divided by.
    for (Case c : {Case{1080, 1920, false, 60}, Case{1536, 2048, true, 60}, Case{1080, 2340, false, 73.125f},
                   Case{768, 1024, true, 60}, Case{0, 1920, false, 60}})
        EXPECT_NEAR(VIPBooth::FieldOfViewFor(c.width, c.height, c.tablet), c.fov, 1e-3f) << c.width << "x" << c.height;
}

TEST_F(Offers, PromptsNeverCoverOneAnother) {
    StartPlaying();
    // Past the 900 s of play on a fresh install, so the starter pack is due and only the open VIP
    // offer holds it back.
    save()->PlayTime = 1000;
    gc->FirstThreshold = 1;
    gc->SecondThreshold = 300;
    ASSERT_TRUE(gc->TryShowPopUpVIP(false));
    EXPECT_FALSE(gc->TryShowStarterPackPopup()) << "not over the VIP offer";
    // Three gems against a threshold of 1 would open the bank's popup within the 1.2 s that
    // follow.
    Gems(3);
    StepSeconds(1.2);
    EXPECT_FALSE(Part<PopUpPiggyBank>()->IsOpened());
    Part<VIPPopUp>()->Close();
    ASSERT_TRUE(gc->TryShowStarterPackPopup());
    // Clears the VIP offer's 30-minute cooldown, so that it is the starter pack that refuses it.
    AdvanceClock(TimeSpan::FromMinutes(40));
    EXPECT_FALSE(gc->TryShowPopUpVIP(true)) << "not over the starter pack";
    gc->WaitingToTryToPromptCloudSave = true;
    Part<StarterPackPopup>()->OnCloseButtonClicked();
    // Emptied so that the starter pack's own 90-minute cooldown cannot be the reason for the
    // refusal below.
    save()->LastStarterPackPopupPrompt = {};
    EXPECT_FALSE(gc->TryShowStarterPackPopup()) << "not while the sign-in offer waits";
}

TEST_F(Offers, TheSkinPromptWaitsUntilNothingElseShows) {
    StartPlaying();
    save()->UnlockedSkins = {"BasePlayer"};
    gc->UnlockSkinTutoCooldownSecs = 3000;
    ui->OpenShop(1);
    gc->AddHC(500);
    StepSeconds(1);
    // A default DateTime means the prompt has not been shown yet; the time is written when it
    // shows, not when it starts waiting.
    EXPECT_EQ(save()->LastUnlockSkinTutoShown, DateTime()) << "not over the shop";
    EXPECT_FALSE(gc->TryShowStarterPackPopup()) << "and it holds the other prompts back";
    ui->CloseShop();
    StepSeconds(0.6);
    const DateTime shown = save()->LastUnlockSkinTutoShown;
    EXPECT_NE(shown, DateTime());
    // 60 s is well within the 3000 s cooldown, so one more gem must leave the recorded time
    // unchanged.
    AdvanceClock(TimeSpan::FromSeconds(60));
    gc->AddHC(1);
    StepSeconds(0.6);
    EXPECT_EQ(save()->LastUnlockSkinTutoShown, shown) << "once per cooldown";
}

TEST_F(Offers, TheRecapWaitsForAClearMomentAfterLongEnoughAway) {
    StartPlaying();
    int opened = 0;
    gc->OpenRecapPopUp = [&](float, float, float) { ++opened; };
    WorldSave* world = save()->CurrentWorld();
    ASSERT_TRUE(world);
    WorldController* wc = WorldController::Instance();
    wc->UnlockAll();
    AdvanceClock(TimeSpan::FromHours(3));
    StepSeconds(0.5);
    // A precondition: after three hours at least one of barns, trees or animals must be over a
    // quarter full, or the recap would have nothing to tell.
    ASSERT_GT(std::max({wc->GetBarnsFullnessRatio(), wc->GetTreeFulnessRatio(), wc->GetAnimalFulnessRatio()}), 0.25f);
    world->LastSavedTime = Clock::Now() - TimeSpan::FromSeconds(1700);
    gc->TryShowRecapPopUp();
    EXPECT_EQ(gc->RecapRoutinesWaiting(), 0) << "saved less than 1800 s ago";
    Part<VIPPopUp>()->Open(false, "FromButton", nullptr);
    // 1900 s is over the 1800 s limit, so the recap is queued, but its routine keeps waiting while
    // the VIP offer is open.
    world->LastSavedTime = Clock::Now() - TimeSpan::FromSeconds(1900);
    gc->TryShowRecapPopUp();
    EXPECT_EQ(gc->RecapRoutinesWaiting(), 1);
    StepSeconds(0.5);
    EXPECT_EQ(opened, 0) << "the VIP offer is showing";
    Part<VIPPopUp>()->Close();
    // The waiting routine notices the closed popup by itself; no second call is needed, and it
    // ends after opening the recap once.
    StepSeconds(0.3);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(gc->RecapRoutinesWaiting(), 0);
}


TEST_F(Offers, ABreakInPlayPromptsTheStarterPackUnlessTheMiniMapIsOpen) {
    StartPlaying();
    // Every tutorial parcel bought: the tutorial is over and ads and offers may come.
    WorldController::Instance()->UnlockAll();
    if (TutoManager* tuto = TutoManager::Instance()) tuto->ChoseNextTarget();
    ASSERT_TRUE(gc->ShouldMonetize());
    StarterPackPopup* popup = Part<StarterPackPopup>();
    // With the fresh install these two meet all the starter pack's conditions, so the mini-map
    // alone can withhold it.
    save()->PlayTime = 901;
    save()->LastStarterPackPopupPrompt = Clock::Now() - TimeSpan::FromMinutes(1000);
    if (engine::GameObject* map = gc->Minimap.get()) {
        map->SetActive(true);
        EXPECT_FALSE(GameController::IsInNormalGameplay());
        gc->CheckAdEvents();
        EXPECT_FALSE(popup->IsOpened()) << "the mini-map is open";
        map->SetActive(false);
    }
    // The same call as under the mini-map, with no time passed: the refused try did not use up the
    // prompt.
    gc->CheckAdEvents();
    EXPECT_TRUE(popup->IsOpened());
}

TEST_F(Offers, BackFromTheBackgroundAfterLongEnoughAwayTheHudsRecapOpens) {
    StartPlaying();
    WorldController* wc = WorldController::Instance();
    wc->UnlockAll();
    AdvanceClock(TimeSpan::FromHours(3));
    StepSeconds(0.5);
    // Set after the frames have run, to put the absence at 1900 s, just over the 1800 s limit.
    save()->CurrentWorld()->LastSavedTime = Clock::Now() - TimeSpan::FromSeconds(1900);
    ASSERT_TRUE(ui->PopUpRecap);
    EXPECT_FALSE(ui->PopUpRecap->IsOpened());
    // False stands for the return from the background. The callback is left alone here, so the
    // real popup has to open.
    gc->TestOnPause(false);
    StepSeconds(0.3);
    EXPECT_TRUE(ui->PopUpRecap->IsOpened());
}

}  // namespace
}  // namespace farm
