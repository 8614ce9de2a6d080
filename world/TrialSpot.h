#pragma once
// Trial spots: places on the farm where the farmer, by standing on them, opens a full-screen offer popup
// while the camera docks on the spot. The bike spot offers a free first ride, then a rental for hard
// currency (or the VIP offer); the pet spot (the pet shop) offers a free first trial of the cat or the
// dog, then rentals. The trial clocks themselves are the farm controller's and the save's.
//
// Sources: TrialSpot.cpp (the spot and popup bases, the bike spot and its popup), PetsSpot.cpp (the pet
// spot and the pet-shop popup).

#include <string>
#include <vector>

#include "characters/CameraRig.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/tween/Tween.h"
#include "framework/PopUp.h"
#include "world/IDetectable.h"

namespace engine {
class GameObject;
class Image;
class Text;
class Transform;
}  // namespace engine

namespace farm {

class GameButton;
class HCButton;
class PetController;
class ShopCard;
class TrialSpotPopup;

// ---- the bases ----

class TrialSpot : public engine::Component, public IDetectable {
public:
    ENGINE_COMPONENT(TrialSpot)
    TrialSpot() = default;
    TrialSpot(const TrialSpot& other);

    static constexpr float TIME_TO_CLOSE_POPUP = 0.5f;

    engine::Ref<engine::Transform> DockingPoint;
    // The spot's visible model; hidden when there is nothing left to offer.
    engine::Ref<engine::GameObject> Root;
    // The popup made (under the HUD) when the spot opens.
    engine::Ref<engine::GameObject> PopupTemplate;
    bool PopupHasBeenClosedByCross = false;

    void Interact(engine::Component* sender) override;
    virtual void OpenPopup(engine::Component* sender);
    virtual void ClosePopup();
    virtual void PopupButtonClicked(int idx) {}
    // Marks the spot as touched in this frame.
    void RefreshInteraction();
    TrialSpotPopup* popup() const { return _popup.get(); }

    void Update() override;

protected:
    float _closeTimer = 0;
    bool _consecutiveInteraction = false;
    int _lastFrameInteracted = -1;
    engine::Ref<TrialSpotPopup> _popup;
};

class TrialSpotPopup : public PopUp {
public:
    ENGINE_COMPONENT(TrialSpotPopup)
    TrialSpotPopup() = default;
    TrialSpotPopup(const TrialSpotPopup& other);

    // The offer cards (the shop's cards), in the order of their index.
    std::vector<engine::Ref<ShopCard>> Buttons;
    engine::Ref<engine::GameObject> BackButton;
    engine::Ref<farm::TrialSpot> TrialSpot;

    void CloseWithBackButton() override { Close(); }
    void Close() override;
    virtual void Open(farm::TrialSpot* spot);
    virtual CameraRig::CameraPreset GetCameraPreset() { return {}; }
    virtual bool CanClose() { return true; }
    virtual void OnButtonClicked(int idx);
    void ClosePopup() { Close(); }
    // The camera rig's speed limit from before the opening, given back a second after the closing.
    float SavedCamLimit() const { return _saveCamLimit; }

    void Awake() override;

protected:
    bool CanBeClosed() override { return CanClose(); }
    void WireButtons();
    ShopCard* Card(size_t idx) const;
    // The card's price button: the free trial (its own purchase taken off) or, as the card's offer, the
    // purchase followed by the click.
    void BindPriceButton(size_t idx, bool freeTrial);
    // The free-trial look of the card's price button: breathing and labelled "PickMe".
    void ShowFreeTrial(size_t idx, bool on);
    bool _wired = false;
    float _saveCamLimit = 0;
};

// ---- the bike ----

class BikeSpot : public farm::TrialSpot {
public:
    ENGINE_COMPONENT(BikeSpot)
    BikeSpot() = default;
    BikeSpot(const BikeSpot& other) = default;

    void OpenPopup(engine::Component* sender) override;
    void PopupButtonClicked(int idx) override;
    // The model shows while the farmer has no bike (bought, tried or rented) and no VIP subscription.
    void RefreshBikeVisibility();

    void Start() override;
    void Update() override;
};

class BikeTrialPopup : public TrialSpotPopup {
public:
    ENGINE_COMPONENT(BikeTrialPopup)
    BikeTrialPopup() = default;
    BikeTrialPopup(const BikeTrialPopup& other) = default;

    engine::Ref<engine::Text> DescriptionText;
    engine::Ref<engine::Image> Blocker;
    engine::Ref<HCButton> BikeRentButton;
    engine::Ref<engine::Text> BikeRentButtonText;

    void Open(farm::TrialSpot* spot) override;
    CameraRig::CameraPreset GetCameraPreset() override;
    bool CanClose() override;
    void OnButtonClicked(int idx) override;
    // The rent button: the rental for hard currency when the player has enough.
    void RentBike();
    void RefreshCards();
    // The card's VIP offer: the HUD's VIP popup, this one hidden until it closes.
    void OpenVIPOffer();
    bool VIPPopupOpened() const { return _VIPPopupOpened; }

    void Update() override;

private:
    bool _initialized = false;
    bool _VIPPopupOpened = false;
};

// ---- the pet shop ----

class PetsSpot : public farm::TrialSpot {
public:
    ENGINE_COMPONENT(PetsSpot)
    PetsSpot() = default;
    PetsSpot(const PetsSpot& other);

    // The display pets: 0 the cat, 1 the dog.
    std::vector<engine::Ref<PetController>> Choices;

    void OpenPopup(engine::Component* sender) override;
    void PopupButtonClicked(int idx) override;
    // Shows the display pets the farmer does not have (owned, tried or rented).
    void RefreshPetVisibility();
    void StartAnimalTrial(int idx);
    void StartAnimalRent(int idx);

    void Start() override;
    void Update() override;

private:
    // The pet given: a copy of the display pet that follows the farmer.
    void GivePet(int idx);
    void ScheduleIdle(size_t idx);
};

class PopupPetsSpot : public TrialSpotPopup {
public:
    ENGINE_COMPONENT(PopupPetsSpot)
    PopupPetsSpot() = default;
    PopupPetsSpot(const PopupPetsSpot& other) = default;

    enum class AnimalOrder { Cat = 0, Dog = 1 };

    engine::Ref<engine::Text> DescriptionText;
    int FontSizeTrial = 55;
    int FontSizeShop = 35;
    engine::Ref<engine::Image> Blocker;
    engine::Ref<engine::Text> CatTitle, DogTitle;
    engine::Ref<engine::GameObject> RentButtons;
    engine::Ref<HCButton> DogRentButton, CatRentButton;
    engine::Ref<engine::Text> DogRentButtonText, CatRentButtonText;

    void Close() override;
    void Open(farm::TrialSpot* spot) override;
    CameraRig::CameraPreset GetCameraPreset() override;
    bool CanClose() override;
    void OnButtonClicked(int idx) override;
    void RentAnimal(int idx);
    // The rent buttons' actions: the rental when the player has the hard currency.
    void RentCat();
    void RentDog();
    void RefreshCards();
    // The bonus percentage of a multiplier, to the nearest whole number (halves to even).
    static std::string GeTPercentMultipliertext(float mul);

    void Update() override;

private:
    bool _initialized = false;
};

}  // namespace farm
