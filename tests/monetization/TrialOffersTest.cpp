// The pet shop's and the bike stand's offers in a farm session with the HUD and the store: the first
// free trial on the shop's own cards, then the pets and the bike on sale through the store, rentals paid
// with the hard-currency button, the VIP offer or the bike's own offer on its card, the thanks closing the offer, and
// the camera's speed limit given back after the popup.
#include <gtest/gtest.h>

#include "characters/CameraRig.h"
#include "characters/PetController.h"
#include "characters/PlayerController.h"
#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/resources/Resources.h"
#include "engine/time/Time.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "framework/LocalizationManager.h"
#include "tests/monetization/ShopFixture.h"
#include "world/TrialSpot.h"

namespace farm::testing {
namespace {

using namespace engine;

class TrialOffers : public ShopSession {
protected:
    // The camera rig and the farmer go in before the session starts. The spots come after it, when
    // the controller and its pet prefabs are ready, and the last Step gives them a frame before a
    // test uses them.
    void StartWithSpots() {
        GameObject::Instantiate(Resources::Load<GameObject>("Prefabs/CameraRig"));
        GameObject::Instantiate(Resources::Load<GameObject>("Prefabs/Player"));
        StartShop();
        ASSERT_TRUE(gc->Player);
        for (const char* pet : {"Cat", "Dog", "Parrot"})
            gc->PetsPrefab.emplace_back(
                Resources::Load<GameObject>(std::string("Prefabs/Pets/") + pet)->GetComponent<PetController>());
        pets = GameObject::Instantiate(Resources::Load<GameObject>("Prefabs/Island/PetsSpot"))->GetComponent<PetsSpot>();
        bike = GameObject::Instantiate(Resources::Load<GameObject>("Prefabs/Island/BikeSpot"))->GetComponent<BikeSpot>();
        ASSERT_TRUE(pets && bike);
        Step();
    }
    // The farmer arriving on the spot (after at least two frames away).
    template <class P> P* Arrive(TrialSpot* spot) {
        Step(3);
        spot->Interact(gc->Player.get());
        // The cast gives null both when no popup opened and when it is of another kind, so callers
        // assert on the result before using it.
        return dynamic_cast<P*>(spot->popup());
    }
    static Button* Price(TrialSpotPopup* popup, size_t idx) {
        return popup->Buttons.at(idx)->PriceButton->GetComponent<Button>();
    }
    static std::string PriceLabel(TrialSpotPopup* popup, size_t idx) {
        return popup->Buttons.at(idx)->PriceText->text();
    }
    // A price button breathes while its Animator is enabled, so the flag is read and no animation
    // frame is compared.
    static bool Breathing(TrialSpotPopup* popup, size_t idx) {
        return popup->Buttons.at(idx)->PriceButton->GetComponent<Animator>()->enabled();
    }
    static std::string Localized(const char* key) { return LocalizationManager::Instance()->Localize(key); }

    PetsSpot* pets = nullptr;
    BikeSpot* bike = nullptr;
};

TEST_F(TrialOffers, ThePetShopsFreeTrialThenItsCardsSellThePetsAndTheThanksClosesTheOffer) {
    StartWithSpots();
    auto* popup = Arrive<PopupPetsSpot>(pets);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->transform()->GetSiblingIndex(), 0) << "behind the HUD's panels, the thanks among them";
    // The first visit: both cards offer the free trial, breathing, labelled "PickMe"; nothing closes it.
    for (size_t i : {0u, 1u}) {
        EXPECT_EQ(PriceLabel(popup, i), Localized("PickMe"));
        EXPECT_TRUE(Breathing(popup, i));
    }
    EXPECT_FALSE(popup->RentButtons->activeSelf());
    EXPECT_FALSE(popup->BackButton->activeSelf());
    // On the first visit the spot must refuse to close, so the same popup is expected to be there
    // afterwards.
    pets->ClosePopup();
    ASSERT_EQ(pets->popup(), popup);

    // The dog's card: a free trial, never a purchase.
    platform::Store::Instance().ScriptedOutcomes = {platform::PurchaseOutcome::Bought};
    // The outcome scripted just before is a success, so a press that wrongly went to the store
    // would open the thanks. The trial has to start without it.
    Price(popup, 1)->Press();
    Step();
    EXPECT_EQ(pets->popup(), nullptr);
    EXPECT_TRUE(save()->IsAnimalTrialActive("Dog"));
    ASSERT_TRUE(gc->Pet2);
    EXPECT_EQ(gc->Pet2->ID, "Dog");
    EXPECT_FALSE(Part<PopUpPurchase>()->IsOpened()) << "the store was not asked";

    // Later: the dog's card counts its trial down, the cat's is the shop's offer at the store's price.
    popup = Arrive<PopupPetsSpot>(pets);
    ASSERT_NE(popup, nullptr);
    // Index 0 is the cat's card and 1 the dog's. The pet on trial loses its rent button and shows
    // its timer, while the other can still be rented.
    ShopCard* dogCard = popup->Buttons[1].get();
    EXPECT_TRUE(dogCard->CheckedButton->activeSelf());
    EXPECT_TRUE(dogCard->TimerText->gameObject()->activeSelf());
    EXPECT_FALSE(popup->DogRentButton->gameObject()->activeSelf());
    EXPECT_TRUE(popup->CatRentButton->gameObject()->activeSelf());
    EXPECT_FALSE(Breathing(popup, 0));
    // The price itself is not pinned: a label that is neither the free trial's word nor "n/a" is
    // taken as the store's.
    EXPECT_NE(PriceLabel(popup, 0), Localized("PickMe"));
    EXPECT_NE(PriceLabel(popup, 0), "n/a");
    EXPECT_TRUE(popup->BackButton->activeSelf());

    Price(popup, 0)->Press();
    auto* thanks = Part<PopUpPurchase>();
    ASSERT_TRUE(thanks->IsOpened());
    // Closing the thanks is what ends the offer, and the popup is gone a frame later. The display
    // cat then leaves the spot, as its owner now has one.
    thanks->OnButtonClick();
    Step();
    EXPECT_EQ(pets->popup(), nullptr) << "the thanks closes the pet shop";
    EXPECT_TRUE(save()->HasPet("Cat"));
    ASSERT_TRUE(gc->Pet1);
    EXPECT_EQ(gc->Pet1->ID, "Cat");
    EXPECT_FALSE(pets->Choices[0]->gameObject()->activeSelf()) << "the display cat goes";
}

TEST_F(TrialOffers, ThePetShopsRentIsPaidInHardCurrencyAndRefusedWithoutIt) {
    StartWithSpots();
    // Marking the trial as used skips the free first visit, so the rent buttons are there on
    // arrival.
    save()->EverTriedAnimalTrial = true;
    auto* popup = Arrive<PopupPetsSpot>(pets);
    ASSERT_NE(popup, nullptr);
    Button* rent = popup->CatRentButton->GetComponent<Button>();
    // The balances are built from the price, so the test holds for whatever it is. One gem short
    // changes nothing, and price + 10 must leave exactly 10.
    save()->HCBalance = gc->CatRentalPrice - 1;
    rent->Press();
    EXPECT_FALSE(gc->Pet1);
    EXPECT_EQ(save()->HCBalance, gc->CatRentalPrice - 1);
    save()->HCBalance = gc->CatRentalPrice + 10;
    rent->Press();
    EXPECT_EQ(save()->HCBalance, 10);
    ASSERT_TRUE(gc->Pet1);
    EXPECT_EQ(gc->Pet1->ID, "Cat");
    // The rental is kept in seconds, so its hours are multiplied by 3600. A second of tolerance
    // allows for a countdown that has already begun.
    EXPECT_NEAR(save()->GetAnimalTrial("Cat")->AnimalTrialRemainingSeconds, gc->CatRentalHours * 3600.0, 1);
    Step();
    EXPECT_FALSE(popup->CatRentButton->gameObject()->activeSelf());
    EXPECT_TRUE(popup->Buttons[0]->TimerText->gameObject()->activeSelf());
}

TEST_F(TrialOffers, TheBikesFreeRideThenTheVIPOfferFromItsCardAndARentalForHardCurrency) {
    StartWithSpots();
    // With the bike not sold on its own, the card of a bike already tried leads to the VIP offer
    // instead of to a purchase.
    gc->UseBikeIAP = false;
    auto* popup = Arrive<BikeTrialPopup>(bike);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(PriceLabel(popup, 0), Localized("PickMe"));
    EXPECT_TRUE(Breathing(popup, 0));
    EXPECT_FALSE(popup->BikeRentButton->gameObject()->activeSelf());
    Price(popup, 0)->Press();
    Step();
    EXPECT_EQ(bike->popup(), nullptr);
    EXPECT_TRUE(save()->IsBikeTrialActive());
    EXPECT_TRUE(gc->Player->IsOnbike());

    // The ride over: the card leads to the VIP offer, and the offer stays while the VIP popup shows.
    save()->BikeTrialRemainingSeconds = 0;
    // The end of the ride is made by hand: no seconds left and the farmer off the bike.
    gc->Player->SetBikeState(false);
    popup = Arrive<BikeTrialPopup>(bike);
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->Buttons[0]->PriceButton->activeSelf());
    EXPECT_TRUE(popup->BikeRentButton->gameObject()->activeSelf());
    // The price button is hidden in this state, so the press goes to the card's own button.
    popup->Buttons[0]->Button->Press();
    auto* vip = Part<VIPPopUp>();
    ASSERT_TRUE(vip->IsOpened());
    EXPECT_TRUE(popup->VIPPopupOpened());
    EXPECT_FALSE(popup->gameObject()->activeSelf());
    // While the VIP popup is up, the bike's offer is hidden but still owned by the spot, and
    // ClosePopup must not drop it. Closing the VIP popup is what lets it go, one frame later.
    bike->ClosePopup();
    EXPECT_EQ(bike->popup(), popup);
    vip->OnCloseButtonClicked();
    Step();
    EXPECT_EQ(bike->popup(), nullptr);
    // Interact is called directly, without the three frames Arrive waits, so to the spot the
    // farmer has never left. The Arrive that follows does open the offer again.
    bike->Interact(gc->Player.get());
    EXPECT_EQ(bike->popup(), nullptr) << "the farmer still standing there does not reopen it at once";

    // A rental: paid in hard currency, the farmer rides, the card counts down.
    popup = Arrive<BikeTrialPopup>(bike);
    ASSERT_NE(popup, nullptr);
    save()->HCBalance = gc->BikeRentalPrice;
    popup->BikeRentButton->GetComponent<Button>()->Press();
    EXPECT_EQ(save()->HCBalance, 0);
    EXPECT_TRUE(gc->Player->IsOnbike());
    EXPECT_NEAR(save()->BikeTrialRemainingSeconds, gc->BikeRentalHours * 3600.0, 1);
    Step();
    EXPECT_TRUE(popup->Buttons[0]->TimerText->gameObject()->activeSelf());
}

TEST_F(TrialOffers, WithTheBikeSoldOnItsOwnTheTriedBikesCardBuysItAndTheThanksClosesTheStand) {
    StartWithSpots();
    // These two settings together choose the buying card: the bike has its own product, and the
    // free ride is already used up.
    gc->UseBikeIAP = true;
    save()->EverTriedBike = true;
    auto* popup = Arrive<BikeTrialPopup>(bike);
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->Buttons[0]->PriceButton->activeSelf());
    EXPECT_FALSE(Breathing(popup, 0));
    EXPECT_NE(PriceLabel(popup, 0), "n/a");
    platform::Store::Instance().ScriptedOutcomes = {platform::PurchaseOutcome::Bought};
    Price(popup, 0)->Press();
    // No frame has passed since the press, so the bike is owned as soon as the store reports.
    // Mounting the farmer and emptying the stand are checked after the thanks is closed.
    EXPECT_TRUE(save()->HasBikeIAP);
    auto* thanks = Part<PopUpPurchase>();
    ASSERT_TRUE(thanks->IsOpened());
    thanks->OnButtonClick();
    Step();
    EXPECT_EQ(bike->popup(), nullptr);
    EXPECT_TRUE(gc->Player->IsOnbike());
    EXPECT_FALSE(bike->Root->activeSelf()) << "the stand's bike is gone";
}

TEST_F(TrialOffers, TheCamerasSpeedLimitComesBackASecondAfterClosingEvenWhenReopenedMeanwhile) {
    StartWithSpots();
    save()->EverTriedBike = true;
    CameraRig* rig = CameraRig::Instance();
    ASSERT_NE(rig, nullptr);
    // 30 stands for the limit in force before the popup. It differs from the popup's 8, so the
    // checks can tell which of the two was kept.
    rig->SpeedLimit = 30;
    auto* popup = Arrive<BikeTrialPopup>(bike);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(rig->SpeedLimit, 8);
    popup->ClosePopup();
    StepSeconds(0.5);
    EXPECT_EQ(rig->SpeedLimit, 8) << "not yet";
    // Reopening half a second after the close falls inside the one second wait, when the rig still
    // holds 8. Saving the current limit again would make 8 permanent, so the popup has to remember
    // the first 30.
    popup = Arrive<BikeTrialPopup>(bike);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->SavedCamLimit(), 30) << "the limit from before the first opening, not the popup's 8";
    popup->ClosePopup();
    // With the time scale at 0 the game's time stands still, so the limit can come back only if
    // the wait runs on unscaled time. The scale is set back to 1 straight after, as it is shared
    // by the whole engine.
    Time::SetTimeScale(0);
    StepSeconds(1.1);
    Time::SetTimeScale(1);
    EXPECT_EQ(rig->SpeedLimit, 30);
}

}  // namespace
}  // namespace farm::testing
