// The owl guide's rules (who comes when, the cheapest-parcel order, where it lands and leaves to) as
// tables, and island 0 in a farm session with the real farmer on a settable clock: the owl summoned by a
// wrong purchase with its 10 s guard and sent away when the farmer walks off; pet and bike trials and
// rentals that start, count down and end with the pet gone or the bike taken off, across restarts.
#include <gtest/gtest.h>

#include "characters/PetController.h"
#include "characters/PlayerController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/Rigidbody.h"
#include "engine/resources/Resources.h"
#include "engine/tween/Tween.h"
#include "farm/GameController.h"
#include "tests/support/EngineFixture.h"
#include "world/KaeporaGaebora.h"
#include "world/Parcel.h"
#include "world/TrialSpot.h"
#include "world/WorldController.h"

namespace farm {
namespace {

using namespace engine;

// ---- rules ----

TEST(OwlRules, TheOwlComesOnlyForAFarAwayMuchCheaperParcelThePlayerCannotPayYet) {
    struct Case {
        const char* what;
        GameController::WrongParcelCase c;
        bool comes;
    };
    const HugeNumber little(10), need(490);
    const GameController::WrongParcelCase base{true, little, need, false, -1, HugeNumber(500), HugeNumber(100), 40};
    auto with = [&](auto change) {
        GameController::WrongParcelCase c = base;
        change(c);
        return c;
    };
    for (const Case& k : std::vector<Case>{
             {"500 against 100, 40 away", base, true},
             {"ratio exactly 3.2", with([](auto& c) { c.currentPrice = HugeNumber(320); }), false},
             {"ratio just above 3.2", with([](auto& c) { c.currentPrice = HugeNumber(321); }), true},
             {"cheapest below 100", with([](auto& c) { c.cheapestPrice = HugeNumber(99); c.currentPrice = HugeNumber(1000); }), false},
             {"money covers what is left", with([](auto& c) { c.money = HugeNumber(491); }), false},
             {"money exactly what is left", with([&](auto& c) { c.money = need; }), true},
             {"in the tutorial", with([](auto& c) { c.tutoFinished = false; }), false},
             {"an owl already stands at it", with([](auto& c) { c.owlAtCurrent = true; }), false},
             {"an owl at a parcel 30 away", with([](auto& c) { c.otherOwlDistance = 30; }), false},
             {"an owl at a parcel 36 away", with([](auto& c) { c.otherOwlDistance = 36; }), true},
             {"the cheapest only 30 away", with([](auto& c) { c.distance = 30; }), false},
             {"the cheapest exactly 36 away", with([](auto& c) { c.distance = 36; }), true},
         })
        EXPECT_EQ(GameController::ShouldSummonOwl(k.c), k.comes) << k.what;
}

TEST(OwlRules, ParcelsThePointsCanPayComeFirstThenTheSmallerPrice) {
    // (land price, money price) pairs with 3 parcel points.
    struct Case {
        int landA;
        double priceA;
        int landB;
        double priceB;
        bool aFirst;
    };
    for (const Case& c : std::vector<Case>{{0, 200, 0, 100, false},
                                           {0, 100, 0, 200, true},
                                           {2, 900, 5, 10, true},    // payable beats cheap
                                           {5, 10, 3, 900, false},   // 3 points pay a price of 3
                                           {6, 10, 5, 20, true}})    // both unpayable: by money
        EXPECT_EQ(GameController::CheaperParcel(c.landA, HugeNumber(c.priceA), c.landB, HugeNumber(c.priceB), 3),
                  c.aFirst)
            << c.landA << "/" << c.priceA << " against " << c.landB << "/" << c.priceB;
}

TEST(OwlRules, TheOwlLandsBesideTheParcelOnTheFirstFreeSpotAndLeavesAwayFromTheFarmer) {
    const Vector3 target(30, 0, 30);
    auto anywhere = [](const Vector3&) { return true; };
    auto nowhere = [](const Vector3&) { return false; };
    // Straight in front on the -z side: just before the parcel.
    EXPECT_EQ(GameController::OwlLandingPos(target, {30, 0, 10}, std::nullopt, Vector3::right(), anywhere),
              Vector3(30, 0, 31.5f));
    // A bridge under the farmer: on the bridge, along its axis and up.
    EXPECT_EQ(GameController::OwlLandingPos(target, {50, 0, 30}, Vector3(48, 0, 30), Vector3::forward(), anywhere),
              Vector3(48, 1.2f, 31.8f));
    // Otherwise 6 toward the farmer and 6 along +z, else the target itself when nothing is free.
    EXPECT_EQ(GameController::OwlLandingPos(target, {50, 0, 30}, std::nullopt, Vector3::right(), anywhere),
              Vector3(36, 0, 36));
    EXPECT_EQ(GameController::OwlLandingPos(target, {50, 0, 30}, std::nullopt, Vector3::right(), nowhere), target);
    // The first free point of the line across, 8 toward the farmer.
    Vector3 got = GameController::OwlLandingPos(target, {50, 0, 30}, std::nullopt, Vector3::right(),
                                                [](const Vector3& p) { return p.z < 30; });
    EXPECT_EQ(got, Vector3(38, 0, 24));

    const Vector3 parcel(10, 0, 10), own(3, 4, 5);
    EXPECT_EQ(KaeporaGaebora::FleePos(&parcel, own, 5), Vector3(25, 10, 10));   // farmer left: off to the right
    EXPECT_EQ(KaeporaGaebora::FleePos(&parcel, own, 15), Vector3(-5, 10, 10));  // farmer right: off to the left
    EXPECT_EQ(KaeporaGaebora::FleePos(nullptr, own, 0), Vector3(-12, 14, 5));   // no parcel: from itself, left
}

// ---- island 0 in a session ----

class PetsAndOwl : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        SceneManager::RegisterScene("PetsAndOwl", [](Scene&) {
            for (const char* prefab :
                 {"Prefabs/CameraRig", "Prefabs/Player", "Prefabs/WorldController", "Prefabs/GameController"})
                if (GameObject* p = Resources::Load<GameObject>(prefab)) GameObject::Instantiate(p)->SetName(p->name());
        });
        StartScene();
    }
    void StartScene() {
        ASSERT_TRUE(SceneManager::LoadSceneImmediate("PetsAndOwl"));
        Step(3);
        ASSERT_TRUE(GameController::IsSessionReady());
        gc = GameController::Instance();
        wc = WorldController::Instance();
        player = GameObject::FindObjectOfType<PlayerController>();
        ASSERT_TRUE(gc && wc && player);
        save = GameController::GameSave();
    }
    void Restart() {
        ASSERT_TRUE(gc->SaveGame());
        StartScene();
    }
    // Where the farmer stands (its body too, which the physics step follows).
    void Place(const Vector3& at) {
        if (player->Rigidbody) player->Rigidbody->SetPosition(at);
        player->transform()->SetPosition(at);
    }
    PetController* Template(const char* id) { return gc->GetPetPrefabByID(id); }
    int LivePets(const char* id) {
        int n = 0;
        for (PetController* p : GameObject::FindObjectsOfType<PetController>())
            if (p->ID == id && p->initialized()) ++n;
        return n;
    }

    GameController* gc = nullptr;
    WorldController* wc = nullptr;
    PlayerController* player = nullptr;
    FarmSave* save = nullptr;
};

TEST_F(PetsAndOwl, AWrongPurchaseBringsOneOwlThatLandsAndLeavesWhenTheFarmerWalksOff) {
    save->TutoFinished = true;
    Parcel* cheapest = wc->GetParcelAtIndex(0, -2);
    Parcel* dear = wc->GetParcelAtIndex(9, -4);
    ASSERT_TRUE(cheapest && dear);
    cheapest->UnlockPrice = HugeNumber(100);
    dear->UnlockPrice = HugeNumber(500);
    save->CurrentWorld()->Balance = HugeNumber(5);
    // The farmer stands before the dear parcel, as one paying into it does (held there: its controller
    // would walk it back onto the island's ground, and off the ground it would fall).
    player->SetEnabled(false);
    if (player->Rigidbody) player->Rigidbody->SetIsKinematic(true);
    Place(dear->transform()->position() + Vector3(0, 0, -5));

    gc->PlayerIsBuyingWrongParcel(dear, cheapest);
    KaeporaGaebora* owl = gc->CurrentOwl();
    ASSERT_NE(owl, nullptr);
    EXPECT_EQ(owl->Parcel.get(), dear);
    EXPECT_EQ(owl->message(), "OwlMsgWest");  // the cheapest lies at a smaller grid x
    EXPECT_TRUE(owl->IsJoiningPlayer());

    // A second wrong purchase, elsewhere, within 10 s: the same owl.
    Parcel* other = wc->GetParcelAtIndex(15, -4);
    ASSERT_NE(other, nullptr);
    other->UnlockPrice = HugeNumber(5000);
    AdvanceClock(TimeSpan::FromSeconds(5));
    gc->PlayerIsBuyingWrongParcel(other, cheapest);
    EXPECT_EQ(gc->CurrentOwl(), owl);

    // It lands after its 3 s flight just before the parcel and stays while the farmer is within 12 units.
    Vector3 farmer = player->transform()->position();
    StepSeconds(3.2);
    ASSERT_EQ(gc->CurrentOwl(), owl);
    EXPECT_TRUE(owl->landed());
    Vector3 at = owl->transform()->position();
    EXPECT_LT(Vector3::Distance(at, dear->transform()->position() + Vector3(0, 0, 1.5f)), 0.01f);
    Place(at + Vector3(11.9f, 0, 0));
    Step();
    EXPECT_EQ(gc->CurrentOwl(), owl);
    Place(at + Vector3(12.1f, 0, 0));
    Step();
    EXPECT_EQ(gc->CurrentOwl(), nullptr) << "revoked in the frame the farmer went past 12 units";
    StepSeconds(2.7);
    EXPECT_EQ(GameObject::FindObjectOfType<KaeporaGaebora>(), nullptr) << "gone once flown away";
    Place(farmer);

    // Past the guard a new summons comes; unlocking any parcel sends it away.
    AdvanceClock(TimeSpan::FromSeconds(11));
    gc->PlayerIsBuyingWrongParcel(other, cheapest);
    ASSERT_NE(gc->CurrentOwl(), nullptr);
    EXPECT_EQ(gc->CurrentOwl()->message(), "OwlMsgWest");
    cheapest->Unlock(false);
    EXPECT_EQ(gc->CurrentOwl(), nullptr);
}

TEST_F(PetsAndOwl, TheCheapestOfferedParcelBlinksAndAParcelBoughtLeavesTheList) {
    const auto& offered = gc->UnlockableParcels();
    ASSERT_FALSE(offered.empty());
    Parcel* first = gc->CheapestParce();
    ASSERT_EQ(first, offered.front().get());
    for (const Ref<Parcel>& p : offered) {
        EXPECT_TRUE(p->IsLocked);
        EXPECT_FALSE(first->UnlockPrice > p->UnlockPrice) << p->gameObject()->name();
    }
    first->Unlock(false);
    for (const Ref<Parcel>& p : gc->UnlockableParcels()) EXPECT_NE(p.get(), first);
    EXPECT_NE(gc->CheapestParce(), first);
}

TEST_F(PetsAndOwl, APetTrialFollowsTheFarmerAcrossARestartAndEndsWithThePetGone) {
    gc->StartTrialAnimal(Template("Cat"));
    gc->SetPet1("Cat", true);
    ASSERT_TRUE(gc->Pet1);
    EXPECT_EQ(save->Pet1, "Cat");
    EXPECT_TRUE(save->EverTriedAnimalTrial);
    ASSERT_NE(save->GetAnimalTrial("Cat"), nullptr);
    EXPECT_DOUBLE_EQ(save->GetAnimalTrial("Cat")->AnimalTrialRemainingSeconds, 3 * 3600.0);

    // Two hours on, after a restart: the trial's cat is back beside the farmer, an hour left.
    AdvanceClock(TimeSpan::FromHours(2));
    Restart();
    ASSERT_TRUE(gc->Pet1);
    EXPECT_EQ(LivePets("Cat"), 1);
    EXPECT_LT(Vector3::Distance(gc->Pet1->transform()->position(), player->transform()->position()), 2.0f);
    EXPECT_TRUE(save->IsAnimalTrialActive("Cat"));
    EXPECT_NEAR(save->GetAnimalTrial("Cat")->AnimalTrialRemainingSeconds, 3600, 1);

    // The hour runs out while playing: the cat shrinks away and its slot empties.
    AdvanceClock(TimeSpan::FromMinutes(61));
    StepSeconds(1.5);
    EXPECT_FALSE(gc->Pet1);
    EXPECT_EQ(save->Pet1, "n/a");
    EXPECT_EQ(LivePets("Cat"), 0);
    EXPECT_FALSE(save->HasPet("Cat"));
    Restart();
    EXPECT_FALSE(gc->Pet1);
    EXPECT_EQ(LivePets("Cat"), 0);
}

TEST_F(PetsAndOwl, ATrialThatRanOutWhileTheGameWasClosedLeavesNoPetAtTheNextStart) {
    gc->StartRentAnimal(Template("Dog"));
    gc->SetPet2("Dog", true);
    EXPECT_DOUBLE_EQ(save->GetAnimalTrial("Dog")->AnimalTrialRemainingSeconds, gc->DogRentalHours * 3600.0);
    AdvanceClock(TimeSpan::FromHours(gc->DogRentalHours) + TimeSpan::FromSeconds(1));
    Restart();
    EXPECT_FALSE(gc->Pet2);
    EXPECT_EQ(LivePets("Dog"), 0);
    EXPECT_EQ(save->Pet2, "n/a");
    EXPECT_TRUE(save->AnimalTrials.empty());
}

TEST_F(PetsAndOwl, RentalsLastTheirPetsHoursAnyIdButTheCatsTakesTheDogs) {
    gc->CatRentalHours = 2;
    gc->DogRentalHours = 7;
    PetController* parrot = Template("Parrot");
    ASSERT_NE(parrot, nullptr);
    gc->StartRentAnimal(Template("Cat"));
    gc->StartRentAnimal(parrot);
    EXPECT_DOUBLE_EQ(save->GetAnimalTrial("Cat")->AnimalTrialRemainingSeconds, 2 * 3600.0);
    EXPECT_DOUBLE_EQ(save->GetAnimalTrial("Parrot")->AnimalTrialRemainingSeconds, 7 * 3600.0);
    EXPECT_FALSE(save->EverTriedAnimalTrial) << "a rental is no free trial";
}

TEST_F(PetsAndOwl, TheBikeTrialEndsWithTheFarmerOffTheBikeUnlessVIP) {
    for (bool vip : {false, true}) {
        save->VIPSubscription = vip;
        gc->StartBikeTrial();
        player->SetBikeState(true);
        EXPECT_TRUE(save->EverTriedBike);
        EXPECT_TRUE(save->HasBike());
        StepSeconds(1.2);
        EXPECT_TRUE(player->IsOnbike());
        AdvanceClock(TimeSpan::FromHours(gc->BikeTrialDurationHours) + TimeSpan::FromSeconds(1));
        StepSeconds(1.2);
        EXPECT_FALSE(save->HasBike()) << vip;
        EXPECT_EQ(player->IsOnbike(), vip) << "VIP keeps the farmer riding";
    }
    // A rental survives a restart and counts on from its check-in.
    save->VIPSubscription = false;
    gc->StartBikeRental();
    AdvanceClock(TimeSpan::FromHours(1));
    Restart();
    EXPECT_TRUE(save->IsBikeTrialActive());
    EXPECT_NEAR(save->BikeTrialRemainingSeconds, (gc->BikeRentalHours - 1) * 3600.0, 1);
    // Ridden after the restart, it is taken off when the rental runs out.
    player->SetBikeState(true);
    StepSeconds(1.2);
    AdvanceClock(TimeSpan::FromHours(gc->BikeRentalHours));
    StepSeconds(1.2);
    EXPECT_FALSE(player->IsOnbike());
    EXPECT_FALSE(save->HasBike());
}

TEST_F(PetsAndOwl, HidingPetsKeepsTheSlotsAndShowingThemBringsTheSamePetsBack) {
    gc->SetPet("Cat");
    gc->SetPet("Parrot");
    ASSERT_TRUE(gc->Pet1 && gc->FlyingPet);
    gc->SetSeePets(false);
    Step();
    EXPECT_FALSE(gc->Pet1);
    EXPECT_FALSE(gc->FlyingPet);
    EXPECT_EQ(save->Pet1, "Cat");
    EXPECT_EQ(save->FlyingPet, "Parrot");
    gc->SetSeePets(true);
    ASSERT_TRUE(gc->Pet1 && gc->FlyingPet);
    EXPECT_EQ(gc->Pet1->ID, "Cat");
    PetController* found = nullptr;
    EXPECT_TRUE(gc->TryGetPet("Parrot", found));
    EXPECT_EQ(found, gc->FlyingPet.get());

    // Hidden for a while (a flight, a mini-game, the skin scene): gone from the scene, the switch kept
    // for a save written meanwhile, and back as the switch has them.
    gc->HidePets(true);
    Step();
    EXPECT_FALSE(gc->Pet1);
    EXPECT_TRUE(save->SeePets);
    gc->HidePets(false);
    ASSERT_TRUE(gc->Pet1);
    gc->SetSeePets(false);
    gc->HidePets(true);
    gc->HidePets(false);
    EXPECT_FALSE(gc->Pet1) << "the player's switch is off";
    EXPECT_FALSE(save->SeePets);
    gc->SetSeePets(true);

    // The cat is no flying pet: asking for it empties the flying slot; an unowned pet is refused.
    gc->SetFlyingPet("Cat");
    EXPECT_FALSE(gc->FlyingPet);
    gc->SetPet2("Dog", false);
    EXPECT_FALSE(gc->Pet2);
    EXPECT_EQ(save->Pet2, "n/a");
}

TEST_F(PetsAndOwl, ThePetShopsFirstFreeTrialGivesAFollowingCopyAndHidesTheDisplayPet) {
    Parcel* shop = wc->GetParcelAtIndex(5, -4);
    ASSERT_NE(shop, nullptr);
    shop->Unlock(true);
    Step();
    PetsSpot* spot = GameObject::FindObjectOfType<PetsSpot>();
    ASSERT_NE(spot, nullptr);
    ASSERT_EQ(spot->Choices.size(), 2u);
    EXPECT_TRUE(spot->Choices[1]->gameObject()->activeSelf());

    spot->PopupButtonClicked(1);
    EXPECT_TRUE(save->EverTriedAnimalTrial);
    ASSERT_TRUE(gc->Pet2);
    EXPECT_EQ(gc->Pet2->ID, "Dog");
    EXPECT_EQ(gc->Pet2->hooman(), player);
    EXPECT_FALSE(spot->Choices[1]->gameObject()->activeSelf()) << "the display dog is hidden";
    EXPECT_TRUE(spot->Choices[0]->gameObject()->activeSelf());
    // A later click gives nothing more: the free trial is once.
    spot->PopupButtonClicked(0);
    EXPECT_FALSE(gc->Pet1);
}

// Every refresh of the shop's display pets starts one more idle cycle beside those running; a cycle
// goes on after playing and ends once its pet is put away.
TEST_F(PetsAndOwl, EachRefreshOfThePetShopAddsAnIdleCycleThatLastsWhileItsPetIsShown) {
    Parcel* shop = wc->GetParcelAtIndex(5, -4);
    ASSERT_NE(shop, nullptr);
    shop->Unlock(true);
    Step();
    PetsSpot* spot = GameObject::FindObjectOfType<PetsSpot>();
    ASSERT_TRUE(spot && spot->Choices.size() == 2u);
    PetController* cat = spot->Choices[0].get();
    PetController* dog = spot->Choices[1].get();
    // The shop's opening refresh started theirs; counted from none here.
    EXPECT_GE(Tweens::Kill(cat), 1);
    EXPECT_GE(Tweens::Kill(dog), 1);
    spot->RefreshPetVisibility();
    spot->RefreshPetVisibility();
    StepSeconds(10.5);  // every cycle has played once and is due again
    ASSERT_TRUE(Tweens::IsTweening(cat) && Tweens::IsTweening(dog));
    // The dog is tried: its display pet is put away; the trial and the click each refresh the cat.
    spot->PopupButtonClicked(1);
    ASSERT_FALSE(dog->gameObject()->activeSelf());
    StepSeconds(10.5);
    EXPECT_FALSE(Tweens::IsTweening(dog)) << "the hidden dog's cycles have ended";
    EXPECT_EQ(Tweens::Kill(cat), 4) << "two refreshes, then the trial's and the click's";
}

}  // namespace
}  // namespace farm
