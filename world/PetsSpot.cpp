// The pet shop: the spot with its display cat and dog, and its popup (the first free trial, then rentals).
// Sections: the spot, the popup, registration.

#include <cmath>

#include "characters/PetController.h"
#include "characters/PlayerController.h"
#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflect/Builder.h"
#include "engine/services/Random.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "farm/GameController.h"
#include "framework/GameButton.h"
#include "monetization/Shop.h"
#include "framework/LocalizationManager.h"
#include "online/AnalyticsManager.h"
#include "world/Parcel.h"
#include "world/TrialSpot.h"

namespace farm {

using namespace engine;

namespace {
// Position 0 is the cat and 1 the dog wherever the popup counts pets: the buttons, the cards, the
// rents array and the numbers given to RentAnimal. The same number then indexes Choices in the
// spot, so Choices has to list the cat first and the dog second, or a rental would hand over the
// other pet than the one paid for.
const char* const PET_IDS[] = {"Cat", "Dog"};

// The event carries the save's play time as its value, 0 when there is no save. Without an
// analytics manager nothing is sent.
void Track(const std::string& event) {
    FarmSave* save = GameController::GameSave();
    if (AnalyticsManager* a = AnalyticsManager::Instance())
        a->TrackDesignEvent(event, save ? static_cast<float>(save->PlayTime) : 0.0f);
}

// Without a localization manager the key itself is shown, so a label is not left blank.
std::string Localized(std::string_view key) {
    LocalizationManager* loc = LocalizationManager::Instance();
    return loc ? loc->Localize(key) : std::string(key);
}

// The fallback keeps the argument visible: key "CatBonusMsg" with "50" gives "CatBonusMsg 50".
std::string Formatted(std::string_view key, const std::string& arg) {
    LocalizationManager* loc = LocalizationManager::Instance();
    return loc ? loc->Format(key, {arg}) : std::string(key) + " " + arg;
}
}  // namespace

// ---- the spot ----

PetsSpot::PetsSpot(const PetsSpot& other) : farm::TrialSpot(other), Choices(other.Choices) {}

void PetsSpot::Start() {
    RefreshPetVisibility();
    // Display pets are kinematic so that forces do not move them from their places. Empty slots in
    // Choices are allowed and skipped here, as in the other loops.
    for (const Ref<PetController>& pet : Choices)
        if (pet && pet->Rigidbody) pet->Rigidbody->SetIsKinematic(true);
}

void PetsSpot::Update() {
    TrialSpot::Update();
    FarmSave* save = GameController::GameSave();
    // The root stays up while at least one of the two pets is missing, and also when there is no
    // save to ask. This runs every frame, hence the test below that calls SetActive only when the
    // state changes.
    bool show = !(save && save->HasPet("Cat") && save->HasPet("Dog"));
    if (GameObject* r = Root.get(); r && r->activeSelf() != show) r->SetActive(show);
}

// Shows the display pets the player does not have and hides the others. It has to be called again
// after anything that changes what HasPet answers, because Update only looks after the root as a
// whole.
void PetsSpot::RefreshPetVisibility() {
    FarmSave* save = GameController::GameSave();
    for (size_t i = 0; i < Choices.size(); ++i) {
        PetController* pet = Choices[i].get();
        if (!pet) continue;
        bool show = !(save && save->HasPet(pet->ID));
        GameObject* go = pet->gameObject();
        // Read before SetActive overwrites it: the pop plays only for a pet that was hidden and
        // comes back, not on each refresh of one already standing there.
        bool wasShown = go->activeSelf();
        go->SetActive(show);
        if (!show) continue;
        if (!wasShown) Parcel::PopTween(pet->transform(), nullptr, 2);
        // Each refresh starts one more idle cycle beside those already running: a pet that has been
        // looked at often fidgets more.
        ScheduleIdle(i);
    }
}

// One call plays one idle, 5 to 10 seconds later, and then schedules the next, so a cycle goes on
// by itself with a new random pause each time. It carries the index, not just the pet, so that the
// bounds and the slot are checked again on every round.
void PetsSpot::ScheduleIdle(size_t idx) {
    PetController* pet = idx < Choices.size() ? Choices[idx].get() : nullptr;
    if (!pet) return;
    Ref<PetsSpot> self(this);
    Ref<PetController> ref(pet);
    // On real time, tied to the pet (its cycles are the tweens whose target is the pet); a cycle that
    // finds its pet put away ends.
    Tweens::DelayedCall(Random::Range(5.0f, 10.0f), [self, ref, idx] {
        // Returning without rescheduling is what ends the cycle. It does not resume by itself when
        // the pet is shown again; RefreshPetVisibility starts a new one.
        if (!self || !ref || !ref->gameObject()->activeInHierarchy()) return;
        static const char* const IDLES[] = {"Idle B", "Idle C", "Clicked"};
        // The 3 is the number of names in IDLES; change both together.
        if (ref->Animator) ref->Animator->CrossFade(IDLES[Random::Range(0, 3)], 0.2f, 0);
        self->ScheduleIdle(idx);
    })
        .SetTarget(pet)
        .SetLink(pet->gameObject());
}

// The base call comes first because _popup is tested after it. The player enters the trial zone
// this way only as long as no animal trial was ever taken.
void PetsSpot::OpenPopup(Component* sender) {
    TrialSpot::OpenPopup(sender);
    FarmSave* save = GameController::GameSave();
    GameController* gc = GameController::Instance();
    if (_popup && save && !save->EverTriedAnimalTrial && gc && gc->Player) gc->Player->EnterTrialZoneForFirstTime();
}

// Handles the free trial only. Once a trial has been taken, a click that arrives here starts
// nothing and just refreshes the display pets; rentals come in through StartAnimalRent.
void PetsSpot::PopupButtonClicked(int idx) {
    FarmSave* save = GameController::GameSave();
    if (save && !save->EverTriedAnimalTrial) StartAnimalTrial(idx);
    RefreshPetVisibility();
}

// Makes the player's pet by copying the display pet where it stands, then puts the copy in its
// slot: the cat in Pet1, the dog in Pet2. It neither takes payment nor starts a trial or rental,
// so callers do that first.
void PetsSpot::GivePet(int idx) {
    GameController* gc = GameController::Instance();
    PetController* shown = idx >= 0 && idx < static_cast<int>(Choices.size()) ? Choices[idx].get() : nullptr;
    if (!gc || !shown) return;
    Transform* t = shown->transform();
    GameObject* made = GameObject::Instantiate(shown->gameObject(), t->position(), t->rotation());
    // The display pet may be hidden at this point, so the copy is switched on whatever state its
    // model is in.
    made->SetActive(true);
    PetController* pet = made->GetComponent<PetController>();
    if (!pet) return;
    // The copy walks as the pets in the slots do (they move their bodies themselves).
    if (pet->ID == "Cat") {
        // The former cat is destroyed before the slot is overwritten; afterwards no slot would
        // lead to it and it would stay in the scene beside the new one.
        if (gc->Pet1) GameObject::Destroy(gc->Pet1->gameObject());
        gc->Pet1 = Ref<PetController>(pet);
        if (FarmSave* save = GameController::GameSave()) save->Pet1 = pet->ID;
    } else if (pet->ID == "Dog") {
        if (gc->Pet2) GameObject::Destroy(gc->Pet2->gameObject());
        gc->Pet2 = Ref<PetController>(pet);
        if (FarmSave* save = GameController::GameSave()) save->Pet2 = pet->ID;
    }
    pet->Init(gc->Player.get());
    pet->Celebrate();
    // Comes last because the display pet served as the model and gave the position. It is put away
    // here if the save now reports the pet as owned.
    RefreshPetVisibility();
}

// The index is checked here although GivePet checks it too: StartTrialAnimal reads Choices[idx]
// before GivePet is reached.
void PetsSpot::StartAnimalTrial(int idx) {
    GameController* gc = GameController::Instance();
    if (!gc || idx < 0 || idx >= static_cast<int>(Choices.size()) || !Choices[idx]) return;
    gc->StartTrialAnimal(Choices[idx].get());
    GivePet(idx);
}

// The price has already been taken by RentDog or RentCat when this runs.
void PetsSpot::StartAnimalRent(int idx) {
    GameController* gc = GameController::Instance();
    if (!gc || idx < 0 || idx >= static_cast<int>(Choices.size()) || !Choices[idx]) return;
    gc->StartRentAnimal(Choices[idx].get());
    GivePet(idx);
}

// ---- the popup ----

std::string PopupPetsSpot::GeTPercentMultipliertext(float mul) {
    // Turns a multiplier into the bonus percentage: 1.25 gives "25". Rounding matters because
    // floats are inexact: 1.15f is stored slightly below 1.15 and yields about 14.999998, which a
    // plain cast would cut to 14 instead of 15. A multiplier below 1 gives a negative number, 0.5
    // giving "-50".
    return std::to_string(static_cast<long long>(std::nearbyint((static_cast<double>(mul) - 1.0) * 100.0)));
}

CameraRig::CameraPreset PopupPetsSpot::GetCameraPreset() {
    GameController* gc = GameController::Instance();
    return gc ? gc->TrialPetPreset : CameraRig::CameraPreset{};
}

// Until the first trial is taken the popup must stay open, and without a save it counts as not
// closable either. Open hides the back button in that same state, so the two conditions have to
// stay in step.
bool PopupPetsSpot::CanClose() {
    FarmSave* save = GameController::GameSave();
    return save && save->EverTriedAnimalTrial;
}

void PopupPetsSpot::Close() {
    if (CanClose()) TrialSpotPopup::Close();
}

void PopupPetsSpot::Open(farm::TrialSpot* spot) {
    TrialSpotPopup::Open(spot);
    GameController* gc = GameController::Instance();
    FarmSave* save = GameController::GameSave();
    if (!gc || !save) return;
    // Button callbacks, rental prices and rental hours are set on the first complete opening only,
    // while the titles and the description are set on every one. The flag is raised after the
    // check for controller and save, so an opening without them leaves the setup to the next.
    if (!_initialized) {
        _initialized = true;
        // The buttons keep these callbacks, so each tests the reference before using the popup.
        Ref<PopupPetsSpot> self(this);
        if (HCButton* b = DogRentButton.get()) b->Init(gc->DogRentalPrice, [self] {
                if (self) self->RentDog();
            });
        if (HCButton* b = CatRentButton.get()) b->Init(gc->CatRentalPrice, [self] {
                if (self) self->RentCat();
            });
        if (Text* t = DogRentButtonText.get()) t->SetText(Formatted("AdoptMeForX", std::to_string(gc->DogRentalHours)));
        if (Text* t = CatRentButtonText.get()) t->SetText(Formatted("AdoptMeForX", std::to_string(gc->CatRentalHours)));
    }
    if (Text* t = CatTitle.get()) t->SetText(Formatted("CatBonusMsg", GeTPercentMultipliertext(gc->CatCoinMultiplier)));
    if (Text* t = DogTitle.get()) t->SetText(Formatted("DogBonusMsg", GeTPercentMultipliertext(gc->DogBarnMultiplier)));
    // Chooses between the two faces of the popup. For the free trial the blocker is on and the
    // rent and back buttons are hidden; afterwards it is the other way round.
    bool first = !save->EverTriedAnimalTrial;
    if (GameObject* r = RentButtons.get()) r->SetActive(!first);
    Track(first ? "PetShop:TryOpen" : "PetShop:BuyOpen");
    if (Image* b = Blocker.get()) b->SetEnabled(first);
    if (Text* d = DescriptionText.get()) {
        d->SetText(first ? Formatted("TryPetForxHours", std::to_string(static_cast<int>(gc->AnimalTrialDurationHours)))
                         : Localized("AdoptPet"));
        d->SetFontSize(first ? FontSizeTrial : FontSizeShop);
    }
    if (GameObject* back = BackButton.get()) back->SetActive(!first);
    // The limit of 2 keeps i inside PET_IDS if more buttons are set up. A pet whose trial is
    // running gets no new binding and keeps the one its button had.
    for (size_t i = 0; i < Buttons.size() && i < 2; ++i) {
        // First the free trial of either pet; afterwards each pet not on trial is the shop's offer of it.
        if (first)
            BindPriceButton(i, true);
        else if (!save->IsAnimalTrialActive(PET_IDS[i]))
            BindPriceButton(i, false);
        ShowFreeTrial(i, first);
        if (!first)
            if (ShopCard* card = Card(i)) card->RefreshPriceText();
    }
    // Brings cards and rent buttons up to date at once instead of at the next Update.
    RefreshCards();
}

// Runs every frame, which keeps the remaining time of a trial moving. The trial is tested before
// HasPet so that a pet on trial shows its countdown even if HasPet counts it too. The card's
// second argument is the seconds left, or -1 when there is no countdown to give.
void PopupPetsSpot::RefreshCards() {
    FarmSave* save = GameController::GameSave();
    if (!save) return;
    HCButton* rents[] = {CatRentButton.get(), DogRentButton.get()};
    for (size_t i = 0; i < 2; ++i) {
        const std::string id = PET_IDS[i];
        ShopCard* card = Card(i);
        // Stays true for a pet on trial as well as for one the player has; both hide the rent
        // button.
        bool owned = true;
        if (save->IsAnimalTrialActive(id)) {
            AnimalTrialSave* record = save->GetAnimalTrial(id);
            if (card) card->Refresh(true, record ? static_cast<float>(record->AnimalTrialRemainingSeconds) : -1.0f);
        } else if (save->HasPet(id)) {
            if (card) card->Refresh(true, -1);
        } else {
            owned = false;
            if (card) card->Refresh(false, -1);
        }
        if (rents[i]) rents[i]->gameObject()->SetActive(!owned);
    }
}

void PopupPetsSpot::Update() { RefreshCards(); }

void PopupPetsSpot::OnButtonClicked(int idx) {
    FarmSave* save = GameController::GameSave();
    // Read before the base handler runs, since the click may start the free trial and change the
    // flag. Read afterwards, it could miss that this was the first click, and the popup would not
    // close.
    bool first = save && !save->EverTriedAnimalTrial;
    TrialSpotPopup::OnButtonClicked(idx);
    Track(std::string("PetShop:BuyClicked:") + (idx == 1 ? "Dog" : "Cat"));
    // Still passes through CanClose, so the popup goes away only if the trial has been recorded in
    // the save by now.
    if (first) Close();
}

void PopupPetsSpot::RentAnimal(int idx) {
    // The inherited field has the general spot type; with no spot, or one of another kind, nothing
    // is rented.
    auto* spot = dynamic_cast<PetsSpot*>(TrialSpot.get());
    if (!spot) return;
    spot->StartAnimalRent(idx);
    spot->RefreshPetVisibility();
}

void PopupPetsSpot::RentDog() {
    GameController* gc = GameController::Instance();
    // TryToRemoveHC is both the test and the payment. When it refuses, nothing is tracked and no
    // pet is given, so it has to stay ahead of the lines below.
    if (!gc || !gc->TryToRemoveHC(gc->DogRentalPrice)) return;
    if (AnalyticsManager* a = AnalyticsManager::Instance())
        a->TrackResourceEvent(ResourceFlowType::Sink, ResourceEventType::Trial, static_cast<float>(gc->DogRentalPrice),
                              "DogTrial");
    Track("PetShop:HCTrial:Dog");
    RentAnimal(1);
}

// Same sequence as RentDog, with the cat's price and position 0.
void PopupPetsSpot::RentCat() {
    GameController* gc = GameController::Instance();
    if (!gc || !gc->TryToRemoveHC(gc->CatRentalPrice)) return;
    if (AnalyticsManager* a = AnalyticsManager::Instance())
        a->TrackResourceEvent(ResourceFlowType::Sink, ResourceEventType::Trial, static_cast<float>(gc->CatRentalPrice),
                              "CatTrial");
    Track("PetShop:HCTrial:Cat");
    RentAnimal(0);
}

// ---- registration ----

namespace {
// These constants are there for their initializers, which register the classes when the program's
// statics are set up. The names are plain strings, so renaming a member in C++ does not rename its
// registered field.
const auto PETS_SPOT =
    reflect::Class<PetsSpot>("PetsSpot").Base<TrialSpot>().Field("Choices", &PetsSpot::Choices);
const auto PETS_POPUP = reflect::Class<PopupPetsSpot>("PopupPetsSpot")
                            .Base<TrialSpotPopup>()
                            .Field("DescriptionText", &PopupPetsSpot::DescriptionText)
                            .Field("FontSizeTrial", &PopupPetsSpot::FontSizeTrial)
                            .Field("FontSizeShop", &PopupPetsSpot::FontSizeShop)
                            .Field("Blocker", &PopupPetsSpot::Blocker)
                            .Field("CatTitle", &PopupPetsSpot::CatTitle)
                            .Field("DogTitle", &PopupPetsSpot::DogTitle)
                            .Field("RentButtons", &PopupPetsSpot::RentButtons)
                            .Field("DogRentButton", &PopupPetsSpot::DogRentButton)
                            .Field("CatRentButton", &PopupPetsSpot::CatRentButton)
                            .Field("DogRentButtonText", &PopupPetsSpot::DogRentButtonText)
                            .Field("CatRentButtonText", &PopupPetsSpot::CatRentButtonText);
}  // namespace

}  // namespace farm
