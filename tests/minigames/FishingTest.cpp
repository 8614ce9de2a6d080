// Fishing on island 0's bridge: the one school following the farmer between the spots under its
// cool-down, a catch thrown out as drops, and a whole game played headless from the fishing button to
// the catch in the inventory, with a pointer tapping the duel and the close button ending it.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Screen.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/time/Clock.h"
#include "engine/time/Time.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "farm/CropData.h"
#include "minigames/Fish.h"
#include "minigames/FishingSpot.h"
#include "minigames/MiniGameFishing.h"
#include "tests/minigames/MiniGameFixture.h"
#include "tests/support/VIPOffer.h"
#include "ui/CustomButton.h"
#include "ui/ToolBox.h"
#include "ui/TutoManager.h"
#include "world/Parcel.h"

namespace farm {
namespace {

using namespace engine;
using testing::MiniGameSession;

class FishingSession : public MiniGameSession {
protected:
    void SetUp() override {
        MiniGameSession::SetUp();
        if (HasFatalFailure()) return;
        GameController::GameSave()->TutoFinished = true;
        Input::Reset();
        EventSystem::Reset();
    }
    void TearDown() override {
        EventSystem::Reset();
        MiniGameSession::TearDown();
    }
    // Buys the bridge (its fishing spots stand on (21, 1), (21, 3) and (21, 5)) and, unless told, the
    // fisherman, and loads the island again as a save that holds them would.
    void BuyBridge(bool fisherman = true) {
        WorldSave* ws = GameController::GameSave()->GetWorldSave(0, true);
        for (int z = 0; z <= 7; ++z) ws->UnlockedParcels.emplace_back(21, z);
        if (fisherman) ws->UnlockedParcels.emplace_back(19, 0);
        wc->LoadWorld(0);
        testing::CloseVIPOffer();
        Step();
    }
    FishingSpot* SpotAt(int x, int z) {
        Parcel* p = wc->GetParcelAtIndex(x, z);
        return p ? p->GetComponentInChildren<FishingSpot>(true) : nullptr;
    }
    void StandAt(int x, int z, float dx = 0) {
        Vector3 at(6.0f * x + 3 + dx, 0, 6.0f * z + 3);
        if (farmer->Rigidbody)
            farmer->Rigidbody->SetPosition(at);
        else
            farmer->transform()->SetPosition(at);
        Step();
    }
    // Game time in frames of 0.1 s.
    void Play(double seconds) { Step(static_cast<int>(std::ceil(seconds / 0.1)), 0.1); }
    std::vector<FishingSpot*> ReadySpots() {
        std::vector<FishingSpot*> out;
        for (int z : {1, 3, 5})
            if (FishingSpot* s = SpotAt(21, z); s && s->IsReady) out.push_back(s);
        return out;
    }
    int Carried(const char* crop) {
        auto it = gc->Inventory.find(CropData::Load(crop));
        return it == gc->Inventory.end() ? 0 : it->second;
    }
    void Tap(Component* widget) {
        Vector3 c[4];
        static_cast<RectTransform*>(widget->transform())->GetWorldCorners(c);
        Press(Vector2((c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2));
        Step();
        Release();
        Step();
    }
};

TEST_F(FishingSession, TheSchoolFollowsTheFarmerFromSpotToSpotOnceTheCoolDownHasPassed) {
    BuyBridge(false);
    for (int z : {1, 3, 5}) ASSERT_TRUE(SpotAt(21, z)) << z;
    StandAt(21, 1);
    Play(25);
    EXPECT_TRUE(ReadySpots().empty()) << "no school without the island's fisherman";

    BuyBridge(true);
    StandAt(21, 1);
    Play(0.2);
    ASSERT_EQ(ReadySpots(), std::vector<FishingSpot*>{SpotAt(21, 1)});
    FishingSpot* first = SpotAt(21, 1);
    ASSERT_TRUE(first->School());
    // The school sits on the bank anchor that holds it, turned a quarter, 2 units in toward the spot.
    Transform* anchor = first->School()->transform()->parent();
    EXPECT_TRUE(anchor == first->Spots[0].get() || anchor == first->Spots[1].get());
    Vector3 school = first->School()->transform()->position(), at = anchor->position();
    EXPECT_NEAR(school.y - at.y, 1, 1e-4f);
    EXPECT_NEAR(std::hypot(school.x - at.x, school.z - at.z), 2, 1e-4f);

    // Walking to the far spot: the school moves there within 20 s, the old one shrinks and goes.
    StandAt(21, 5);
    Play(5);
    EXPECT_EQ(ReadySpots(), std::vector<FishingSpot*>{first}) << "a spot change waits 20 s after the last";
    Play(16);
    ASSERT_EQ(ReadySpots(), std::vector<FishingSpot*>{SpotAt(21, 5)});
    EXPECT_FALSE(first->School());
    EXPECT_TRUE(SpotAt(21, 5)->School());
    Play(1.2);
    EXPECT_EQ(first->Spots[0]->childCount() + first->Spots[1]->childCount(), 0) << "the old school is gone";

    // A fishing's end: the cool-down (60 s on the clock) holds the next school back.
    FishingSpot* last = SpotAt(21, 5);
    last->OnMiniGameCompleted();
    gc->CleanLastFishingSpot();
    GameController::GameSave()->LastFishingDT = Clock::Now();
    Play(25);
    EXPECT_TRUE(ReadySpots().empty());
    AdvanceClock(TimeSpan::FromSeconds(61));
    Play(0.2);
    EXPECT_EQ(ReadySpots(), std::vector<FishingSpot*>{last}) << "the nearest spot, even the same, gets a fresh school";

    // Twice the frequency: back after 30 s.
    last->OnMiniGameCompleted();
    gc->CleanLastFishingSpot();
    gc->FishingCooldownFrequency = 2;
    GameController::GameSave()->LastFishingDT = Clock::Now();
    AdvanceClock(TimeSpan::FromSeconds(29));
    Play(21);
    EXPECT_TRUE(ReadySpots().empty());
    AdvanceClock(TimeSpan::FromSeconds(2));
    Play(0.2);
    EXPECT_EQ(ReadySpots().size(), 1u);
}

TEST_F(FishingSession, ASpotNeedsBothItsEndsBoughtAndTurnsItsAxisWithItsYaw) {
    WorldSave* ws = GameController::GameSave()->GetWorldSave(0, true);
    for (int z : {0, 1, 3, 4}) ws->UnlockedParcels.emplace_back(21, z);
    ws->UnlockedParcels.emplace_back(19, 0);
    wc->LoadWorld(0);
    Step();
    FishingSpot* spot = SpotAt(21, 3);
    ASSERT_TRUE(spot);
    EXPECT_FALSE(spot->Horizontal());
    EXPECT_FALSE(spot->BothEndsUnlocked()) << "(21, 2) is still for sale";
    EXPECT_EQ(spot->EndParcel(0), wc->GetParcelAtIndex(21, 4));
    EXPECT_EQ(spot->EndParcel(1), wc->GetParcelAtIndex(21, 2));
    StandAt(21, 3);
    Play(21);
    EXPECT_TRUE(ReadySpots().empty()) << "no usable spot: (21, 1) and (21, 3) each miss an end";

    ws->UnlockedParcels.emplace_back(21, 2);
    wc->LoadWorld(0);
    Step();
    spot = SpotAt(21, 3);
    EXPECT_TRUE(spot->BothEndsUnlocked());
    // Turned a quarter, its ends lie along x: water on both sides of the bridge.
    spot->transform()->SetEulerAngles({0, 90, 0});
    EXPECT_TRUE(spot->Horizontal());
    EXPECT_FALSE(spot->BothEndsUnlocked());
    spot->transform()->SetEulerAngles({0, 0.05f, 0});
    EXPECT_FALSE(spot->Horizontal());
    EXPECT_TRUE(spot->BothEndsUnlocked());
}

TEST_F(FishingSession, ACatchIsThrownFromTheFarmerAndLandsInTheInventory) {
    BuyBridge();
    StandAt(21, 1);
    FishingSpot* spot = SpotAt(21, 1);
    ASSERT_TRUE(spot);
    spot->TestSpawnFish();
    // Before the first throw the inventory already shows a cell for each kind.
    Step();
    EXPECT_TRUE(gc->Inventory.count(CropData::Load("SmallFish")));
    EXPECT_TRUE(gc->Inventory.count(CropData::Load("RareFish")));
    EXPECT_EQ(Carried("SmallFish"), 0);
    Play(6);
    CropData* small = CropData::Load("SmallFish");
    CropData* medium = CropData::Load("MediumFish");
    EXPECT_GE(Carried("SmallFish"), 3 * small->DropAmount.Min);
    EXPECT_LE(Carried("SmallFish"), 3 * small->DropAmount.Max);
    EXPECT_GE(Carried("MediumFish"), 2 * medium->DropAmount.Min);
    EXPECT_LE(Carried("MediumFish"), 2 * medium->DropAmount.Max);
    EXPECT_EQ(Carried("RareFish"), 1);
}

// The whole game from the button to the drops, a finger tapping the duel five times a second.
TEST_F(FishingSession, AGamePlaysFromTheButtonThroughTheDuelToTheCatchInTheInventory) {
    BuyBridge();
    StandAt(21, 1, 0.6f);
    Play(21);
    FishingSpot* spot = SpotAt(21, 1);
    ASSERT_TRUE(spot->IsReady);
    // The school idles at the surface: its fish bob and wag under the school's animator.
    ASSERT_TRUE(spot->School());
    auto* schoolAnim = spot->School()->GetComponent<Animator>();
    ASSERT_TRUE(schoolAnim && schoolAnim->isActiveAndEnabled());
    Transform* fish0 = spot->School()->transform()->GetChild(0);
    Vector3 restPos = fish0->localPosition();
    Vector3 rootPos = spot->School()->transform()->position();
    Play(0.4);
    EXPECT_GT((fish0->localPosition() - restPos).magnitude(), 1e-3f);
    EXPECT_LT((fish0->localPosition() - restPos).magnitude(), 0.1f);
    EXPECT_LT((spot->School()->transform()->position() - rootPos).magnitude(), 1e-5f) << "the school stays put";
    ToolBox* tools = ui->ToolBox.get();
    ASSERT_TRUE(tools && tools->Plain());
    ASSERT_TRUE(tools->IsShowing(tools->Plain())) << "the fishing button shows at a ready spot";
    std::vector<std::string> ads;
    tools->ShowRewarded = [&ads](const std::string& placement, std::function<void(bool)> done) {
        ads.push_back(placement);
        done(true);
    };
    Tap(tools->Plain());
    auto* game = dynamic_cast<MiniGameFishing*>(spot->MiniGameInstance());
    ASSERT_TRUE(game);
    EXPECT_TRUE(gc->IsInMiniGame);
    EXPECT_TRUE(spot->GetMiniGameOngoing());
    EXPECT_EQ(Events("MiniGame:Start:"), std::vector<std::string>{"MiniGame:Start:Fishing"});
    EXPECT_FALSE(ui->MiniGameScreen->activeSelf()) << "the screen waits for the first throw";

    // The farmer reaches the stand, the view turns underwater with six fish, and the hook bites after
    // the cast (1 s + 4 s) and the sinking (4 s).
    Play(3);
    EXPECT_TRUE(game->IsReadyAtStand());
    EXPECT_TRUE(ui->MiniGameScreen->activeSelf());
    EXPECT_EQ(game->FishLeft(), 6);
    ASSERT_FALSE(gc->Mats.empty());
    Color underwater = gc->Mats[0]->GetColor("_ClearColor");
    EXPECT_LT(gc->Mats[0]->color().a, 1) << "from the bank the sea is seen through";
    // Under water the caustic light plays its frames at 30 a second, tiling over the seabed.
    ASSERT_TRUE(game->CausticLight && game->CausticLight->isActiveAndEnabled());
    ASSERT_EQ(game->CausticSprites.size(), 16u);
    std::set<const Texture2D*> shown;
    for (int f = 0; f < 12; ++f) {
        Step(1, 1 / 60.0);
        ASSERT_TRUE(game->CausticLight->cookie);
        EXPECT_EQ(game->CausticLight->cookie->wrapMode, TextureWrapMode::Repeat);
        shown.insert(game->CausticLight->cookie.get());
    }
    EXPECT_GE(shown.size(), 5u);
    Play(9.5);
    ASSERT_TRUE(game->CaughtFish()) << "a fish bites once the hook has sunk";
    EXPECT_FALSE(game->CaughtFish()->IsRare()) << "the first fish is never the rare one";
    EXPECT_FALSE(ui->CloseMiniGameButton->gameObject()->activeSelf()) << "no way out during the duel";

    // Five taps a second (a down and an up each pull) haul the fish out.
    Vector2 at(Screen::width() / 2.0f, Screen::height() / 3.0f);
    int frames = 0;
    while (game->CaughtFish() && frames < 1800) {
        if (frames % 12 == 0) Press(at);
        if (frames % 12 == 3) Release();
        Step(1, 1 / 60.0);
        ++frames;
    }
    Release();
    ASSERT_FALSE(game->CaughtFish()) << "not landed after " << frames / 60.0 << " s of tapping";
    EXPECT_LT(frames / 60.0, 20.0);
    EXPECT_EQ(game->NbTries(), 1);
    ASSERT_EQ(game->CurrentCatch().size(), 1u);
    EXPECT_EQ(game->CurrentCatch()[0].second, 1);
    EXPECT_EQ(Events("Fishing:Catch:").size(), 1u);

    // The jump, then the offer: another throw for an ad, beside the close button.
    Play(3);
    ASSERT_TRUE(ui->MiniGameInteractionRVButton);
    EXPECT_TRUE(ui->MiniGameButtonsRoot->activeSelf());
    EXPECT_TRUE(ui->CloseMiniGameButton->gameObject()->activeSelf());
    Tap(ui->MiniGameInteractionRVButton.get());
    EXPECT_EQ(ads, std::vector<std::string>{"InterBut_Fishing"});
    EXPECT_FALSE(ui->CloseMiniGameButton->gameObject()->activeSelf());
    Play(10);
    ASSERT_TRUE(game->CaughtFish()) << "the second throw bites";
    EXPECT_EQ(game->FishLeft(), 5);

    // The second fish is hauled too, by a finger's touches; at the next offer the player closes the game.
    frames = 0;
    while (game->CaughtFish() && frames < 1800) {
        if (frames % 12 == 0) Input::Inject::Touch(0, TouchPhase::Began, at);
        if (frames % 12 == 3) Input::Inject::Touch(0, TouchPhase::Ended, at);
        Step(1, 1 / 60.0);
        ++frames;
    }
    Release();
    ASSERT_FALSE(game->CaughtFish());
    Play(3);
    ASSERT_TRUE(ui->CloseMiniGameButton->gameObject()->activeSelf());
    int carriedBefore = Carried("SmallFish") + Carried("MediumFish") + Carried("RareFish");
    Tap(ui->CloseMiniGameButton.get());
    EXPECT_FALSE(gc->IsInMiniGame);
    EXPECT_FALSE(spot->GetMiniGameOngoing());
    EXPECT_FALSE(spot->IsReady);
    EXPECT_EQ(Events("MiniGame:Completed:"), std::vector<std::string>{"MiniGame:Completed:Fishing"});
    EXPECT_EQ(Events("Fishing:NbTries").size(), 1u);
    for (const auto& [name, value] : sdk.designEvents) {
        if (name == "Fishing:NbTries") EXPECT_EQ(value, 2);
    }
    // The catch is booked and saved at once with the cool-down; the drops that fly in only show it.
    int booked = Carried("SmallFish") + Carried("MediumFish") + Carried("RareFish");
    EXPECT_GE(booked - carriedBefore, 2);
    EXPECT_LT((Clock::Now() - GameController::GameSave()->LastFishingDT).TotalSeconds(), 1);
    Play(6);
    EXPECT_EQ(gc->Mats[0]->color().a, 1) << "the sea is back as it was";
    EXPECT_NE(gc->Mats[0]->GetColor("_ClearColor"), underwater);
    EXPECT_EQ(Carried("SmallFish") + Carried("MediumFish") + Carried("RareFish"), booked);
    EXPECT_FALSE(spot->MiniGameInstance()) << "the game's object is gone";
    EXPECT_TRUE(ReadySpots().empty()) << "the cool-down holds the next school back";
}

}  // namespace
}  // namespace farm
