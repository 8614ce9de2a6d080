// Pets and timed trials: the three pet slots beside the farmer, showing and hiding pets, the pet and bike
// trials and rentals, and what happens when one runs out.
// Sections: slots, look-ups, showing pets, trials and rentals, trial ends.

#include <algorithm>

#include "characters/PetController.h"
#include "characters/PlayerController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/services/Log.h"
#include "engine/time/Clock.h"
#include "engine/time/Time.h"
#include "engine/tween/TransformTweens.h"
#include "farm/GameController.h"
#include "online/AnalyticsManager.h"
#include "world/TrialSpot.h"

namespace farm {

using namespace engine;

namespace {
// The play time goes along as the event's value, or 0 when there is no save. Without an
// AnalyticsManager the event is dropped.
void Track(const std::string& event, FarmSave* save) {
    if (AnalyticsManager* analytics = AnalyticsManager::Instance())
        analytics->TrackDesignEvent(event, save ? static_cast<float>(save->PlayTime) : 0.0f);
}

// A pet is a component, so its whole game object is destroyed. Null is accepted, which lets the
// setters pass an empty slot.
void DestroyPet(PetController* pet) {
    if (pet) GameObject::Destroy(pet->gameObject());
}
}  // namespace

// ---- slots ----

PetController* GameController::PlacePet(PetController* pet, const Vector3& offset) {
    // The offset is a direction from the setters, so a pet appears one step beside or in front of
    // the farmer.
    Vector3 at = PlayerPosition() + offset;
    GameObject* made = GameObject::Instantiate(pet->gameObject(), at, Quaternion::identity());
    made->SetActive(true);
    PetController* live = made->GetComponent<PetController>();
    if (live) live->Init(Player.get());
    return live;
}

// The old pet goes before any check, so a null, unknown or locked pet leaves the slot empty; the
// hiding code relies on this. The saved id is written only after the checks, so clearing the slot
// keeps it. force skips the ownership test, for pets on trial.
void GameController::SetPet1(PetController* pet, bool force) {
    DestroyPet(Pet1.get());
    Pet1 = {};
    FarmSave* save = GameSave();
    if (!pet || !save) return;
    if (!save->HasPet(pet->ID) && !force) {
        Log::Message("<color=red>" + pet->ID + "</color> is not unlocked");
        return;
    }
    // Written for forced pets too: a trial pet's id takes over the saved slot until
    // OnAnimalTrialEnded replaces it with "n/a".
    save->Pet1 = pet->ID;
    PlayerController* farmer = Player.get();
    // Minus right is the farmer's left. Without a farmer the world's left is used.
    Pet1 = Ref<PetController>(PlacePet(pet, farmer ? -farmer->transform()->right() : Vector3::left()));
}

// Same order of steps as SetPet1, for the slot on the farmer's right.
void GameController::SetPet2(PetController* pet, bool force) {
    DestroyPet(Pet2.get());
    Pet2 = {};
    FarmSave* save = GameSave();
    if (!pet || !save) return;
    if (!save->HasPet(pet->ID) && !force) {
        Log::Message("<color=red>" + pet->ID + "</color> is not unlocked");
        return;
    }
    save->Pet2 = pet->ID;
    PlayerController* farmer = Player.get();
    Pet2 = Ref<PetController>(PlacePet(pet, farmer ? farmer->transform()->right() : Vector3::right()));
}

// There is no force here, so a flying pet that is not owned never gets into the slot.
void GameController::SetFlyingPet(farm::FlyingPet* pet) {
    DestroyPet(FlyingPet.get());
    FlyingPet = {};
    FarmSave* save = GameSave();
    if (!pet || !save) return;
    if (!save->HasPet(pet->ID)) {
        Log::Message("<color=red>" + pet->ID + "</color> is not unlocked");
        return;
    }
    save->FlyingPet = pet->ID;
    PlayerController* farmer = Player.get();
    PetController* live = PlacePet(pet, farmer ? farmer->transform()->forward() : Vector3::forward());
    // PlacePet returns the base type, so the clone is cast back; the slot stays empty if the cast
    // fails.
    FlyingPet = Ref<farm::FlyingPet>(dynamic_cast<farm::FlyingPet*>(live));
}

// An id that matches no prefab resolves to null, which the overload treats as a request to clear
// the slot.
void GameController::SetPet1(const std::string& ID, bool force) { SetPet1(GetPetPrefabByID(ID), force); }
void GameController::SetPet2(const std::string& ID, bool force) { SetPet2(GetPetPrefabByID(ID), force); }
void GameController::SetFlyingPet(const std::string& ID) {
    // A prefab of another type casts to null and clears the slot, just like an unknown id.
    SetFlyingPet(dynamic_cast<farm::FlyingPet*>(GetPetPrefabByID(ID)));
}

// ---- look-ups ----

PetController* GameController::GetPetPrefabByID(const std::string& ID) const {
    // Empty entries are skipped, and the first prefab wins if two share an id.
    for (const Ref<PetController>& pet : PetsPrefab)
        if (pet && pet->ID == ID) return pet.get();
    return nullptr;
}

PetController* GameController::GetPet(const std::string& ID) const {
    // Searches the live pets, not the prefabs. The cast gives the list a single element type.
    for (PetController* pet : {Pet1.get(), Pet2.get(), static_cast<PetController*>(FlyingPet.get())})
        if (pet && pet->ID == ID) return pet;
    return nullptr;
}

bool GameController::TryGetPet(const std::string& ID, PetController*& pet) const {
    // The output is overwritten on failure too, with null.
    pet = GetPet(ID);
    return pet != nullptr;
}

std::vector<std::string> GameController::AllPetsID() { return {"Cat", "Dog", "Parrot"}; }

void GameController::UnlockPet(const std::string& ID) {
    if (FarmSave* save = GameSave()) save->UnlockPet(ID);
    for (PetsSpot* spot : GameObject::FindObjectsOfType<PetsSpot>()) spot->RefreshPetVisibility();
}

// Unlocking comes first because the setters, called without force, refuse a pet that is not owned.
// The id decides the slot; an id other than these three is unlocked but not placed.
void GameController::SetPet(const std::string& ID) {
    UnlockPet(ID);
    if (ID == "Cat") SetPet1(ID, false);
    if (ID == "Dog") SetPet2(ID, false);
    if (ID == "Parrot") SetFlyingPet(ID);
}

// ---- showing pets ----

bool GameController::SeePets() const {
    FarmSave* save = GameSave();
    return save && save->SeePets;
}

void GameController::ShowSavedPets() {
    FarmSave* save = GameSave();
    if (!save) return;
    SetPet1(save->Pet1, false);
    SetPet2(save->Pet2, false);
    // Ownership alone brings the parrot back; the saved FlyingPet id is not read here.
    if (std::find(save->UnlockedPets.begin(), save->UnlockedPets.end(), "Parrot") != save->UnlockedPets.end())
        SetFlyingPet("Parrot");
    // Trials come last, so a cat on trial replaces whatever the saved id has just put in slot 1.
    // They are forced because a trial pet need not be owned.
    if (save->IsAnimalTrialActive("Cat")) SetPet1("Cat", true);
    if (save->IsAnimalTrialActive("Dog")) SetPet2("Dog", true);
}

void GameController::SetSeePets(bool value) {
    FarmSave* save = GameSave();
    if (!save || save->SeePets == value) return;
    if (value) {
        // While HidePets holds the pets hidden only the setting changes; HidePets(false) reads it
        // later and shows them.
        if (!_petsHidden) ShowSavedPets();
    } else {
        // The slots' ids stay in the save, so showing pets again brings the same ones back.
        SetPet1("none", false);
        SetPet2("none", false);
        SetFlyingPet("none");
    }
    save->SeePets = value;
}

// A temporary hiding that leaves the player's SeePets setting alone, so pets switched off by the
// player stay off when it ends.
void GameController::HidePets(bool hidden) {
    if (_petsHidden == hidden) return;
    _petsHidden = hidden;
    if (hidden) {
        SetPet1("none", false);
        SetPet2("none", false);
        SetFlyingPet("none");
    } else if (SeePets()) {
        ShowSavedPets();
    }
}

// Moves the live pets to the farmer instead of making new ones, and puts them back to Roaming.
void GameController::TPPets() {
    PlayerController* farmer = Player.get();
    if (!farmer) return;
    Transform* f = farmer->transform();
    auto place = [](PetController* pet, const Vector3& at) {
        if (!pet) return;
        pet->transform()->SetPosition(at);
        pet->SetState(PetController::State::Roaming);
    };
    place(Pet1.get(), f->position() + f->forward() - f->right());
    place(Pet2.get(), f->position() + f->forward() + f->right());
    place(FlyingPet.get(), f->position() + f->forward() + f->right());
}

// ---- trials and rentals ----

void GameController::StartTrialAnimal(PetController* pet) {
    FarmSave* save = GameSave();
    if (!pet || !save) return;
    save->EverTriedAnimalTrial = true;
    // Hours become seconds, so 2 hours are stored as 7200. This only records the trial; the pet
    // itself is placed by a forced setter, as in ShowSavedPets.
    save->AddAnimalTrial(pet->ID, AnimalTrialDurationHours * 3600.0);
    Track("PetShop:Try:" + pet->ID, save);
    SaveGame();
}

void GameController::StartRentAnimal(PetController* pet) {
    FarmSave* save = GameSave();
    if (!pet || !save) return;
    // Any id other than "Cat" gets the dog's hours. Unlike a trial, a rental leaves
    // EverTriedAnimalTrial as it was.
    int hours = pet->ID == "Cat" ? CatRentalHours : DogRentalHours;
    save->AddAnimalTrial(pet->ID, hours * 3600.0);
    Track("PetShop:Rent:" + pet->ID, save);
    SaveGame();
}

void GameController::StartBikeTrial() {
    FarmSave* save = GameSave();
    if (!save) return;
    save->EverTriedBike = true;
    // Start and length are written as a pair and overwrite what was left of an earlier trial or
    // rental.
    save->BikeTrialCheckin = Clock::Now();
    save->BikeTrialRemainingSeconds = BikeTrialDurationHours * 3600.0;
    Track("BikeTrial:Try", save);
    SaveGame();
    RefreshBikeButton();
}

void GameController::StartBikeRental() {
    FarmSave* save = GameSave();
    if (!save) return;
    // The rental uses the trial's own fields, so it replaces a running trial instead of adding to
    // it.
    save->BikeTrialCheckin = Clock::Now();
    save->BikeTrialRemainingSeconds = BikeRentalHours * 3600.0;
    Track("BikeTrial:Rent", save);
    SaveGame();
    RefreshBikeButton();
}

void GameController::ResetAnimalTrial() {
    FarmSave* save = GameSave();
    if (!save) return;
    save->EverTriedAnimalTrial = false;
    save->AnimalTrials.clear();
    SaveGame();
}

void GameController::RefreshTrials() {
    FarmSave* save = GameSave();
    if (!save) return;
    std::vector<std::string> ids;
    // The ids are copied first so that the checks below do not run while AnimalTrials is being
    // iterated; a check that changed the list would otherwise invalidate the loop.
    for (const AnimalTrialSave& t : save->AnimalTrials) ids.push_back(t.AnimalTrialID);
    for (const std::string& id : ids) save->IsAnimalTrialActive(id);
    save->IsBikeTrialActive();
}

// ---- trial ends ----

void GameController::OnAnimalTrialEnded(const std::string& animalTrialID) {
    Log::Message("GameController> The " + animalTrialID + " trial ended");
    FarmSave* save = GameSave();
    auto vanish = [save](Ref<PetController>& slot, std::string FarmSave::*saveSlot) {
        PetController* pet = slot.get();
        // The saved id is cleared even when no pet is out, so ShowSavedPets does not look for it
        // again.
        if (save) save->*saveSlot = "n/a";
        if (!pet) return;
        Transform* visual = pet->VisualRoot ? pet->VisualRoot.get() : pet->transform();
        GameObject* go = pet->gameObject();
        DOScaleX(visual, 0, 0.3f).SetEase(Ease::InBack).SetLink(go);
        Ref<GameObject> dying(go);
        // Both scale tweens last 0.3 s, and this one destroys the object at its end. The Ref is
        // tested first because the object may be gone by then.
        DOScaleY(visual, 1, 0.3f).SetEase(Ease::InBack).SetLink(go).OnComplete([dying] {
            if (dying) GameObject::Destroy(dying.get());
        });
        // The slot is emptied at once, while the object is still shrinking, so look-ups no longer
        // find the pet and a new one can move in.
        slot = {};
    };
    // A pet bought in the meantime is owned and stays in its slot.
    if (save && animalTrialID == "Cat" && !save->HasPet("Cat")) vanish(Pet1, &FarmSave::Pet1);
    else if (save && animalTrialID == "Dog" && !save->HasPet("Dog")) vanish(Pet2, &FarmSave::Pet2);
    for (PetsSpot* spot : GameObject::FindObjectsOfType<PetsSpot>()) {
        spot->RefreshPetVisibility();
        spot->ClosePopup();
    }
}

void GameController::OnBikeTrialEnded() {
    Log::Message("GameController> The bike trial ended");
    for (BikeSpot* spot : GameObject::FindObjectsOfType<BikeSpot>()) {
        spot->RefreshBikeVisibility();
        spot->ClosePopup();
    }
    FarmSave* save = GameSave();
    PlayerController* farmer = Player.get();
    // A VIP subscriber keeps the bike when the trial ends.
    if (farmer && !(save && save->VIPSubscription)) farmer->SetBikeState(false);
    // Saved after the change above, so the save holds the state the farmer ends up in.
    if (farmer) farmer->SaveBikeState();
    RefreshBikeButton();
}

}  // namespace farm
