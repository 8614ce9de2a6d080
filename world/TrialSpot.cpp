// Trial spots. Sections: the spot base (contact, close timer), the popup base (camera docking, cards),
// the bike spot, the bike popup, registration of both.

#include "world/TrialSpot.h"

#include <cmath>

#include "characters/CameraRig.h"
#include "characters/PlayerController.h"
#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/reflect/Builder.h"
#include "engine/time/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "farm/GameController.h"
#include "framework/FarmSoundManager.h"
#include "framework/GameButton.h"
#include "framework/LocalizationManager.h"
#include "engine/ui/Selectable.h"
#include "monetization/IAPHandler.h"
#include "monetization/Offers.h"
#include "monetization/Shop.h"
#include "online/AnalyticsManager.h"
#include "ui/UIController.h"

namespace farm {

using namespace engine;

namespace {

// Without a localization manager the key itself is shown.
std::string Localized(std::string_view key) {
    LocalizationManager* loc = LocalizationManager::Instance();
    return loc ? loc->Localize(key) : std::string(key);
}

// Without a localization manager the argument follows the key, as in "RentMeForX 24".
std::string Formatted(std::string_view key, const std::string& arg) {
    LocalizationManager* loc = LocalizationManager::Instance();
    return loc ? loc->Format(key, {arg}) : std::string(key) + " " + arg;
}

// Sends the play time as the event's value, or 0 without a save; without an analytics manager the
// event is dropped.
void Track(const std::string& event) {
    FarmSave* save = GameController::GameSave();
    if (AnalyticsManager* a = AnalyticsManager::Instance())
        a->TrackDesignEvent(event, save ? static_cast<float>(save->PlayTime) : 0.0f);
}

// The farmer is there and free and no mini-game runs.
bool InNormalGameplay() {
    GameController* gc = GameController::Instance();
    PlayerController* farmer = gc ? gc->Player.get() : nullptr;
    return farmer && farmer->canMove() && !gc->IsInMiniGame;
}

// The give-back of the camera's speed limit after a popup closed, and the limit it gives back: a popup
// opened again before it ran saves that limit, never the popup's own 8.
Tween g_camLimitRestore;
float g_camLimitPending = 0;

}  // namespace

// ---- the spot base ----

TrialSpot::TrialSpot(const TrialSpot& other)
    : Component(other), DockingPoint(other.DockingPoint), Root(other.Root), PopupTemplate(other.PopupTemplate) {}

// Marks contact for this frame, so that an Interact in this frame or the next counts as the same
// visit and leaves PopupHasBeenClosedByCross set.
void TrialSpot::RefreshInteraction() { _lastFrameInteracted = Time::frameCount(); }

// Contact reported frame after frame forms one visit, which opens the popup and keeps refilling
// its close timer. Once the popup has closed, it takes a new visit to open it again.
void TrialSpot::Interact(Component* sender) {
    const int frame = Time::frameCount();
    // Compared before the stored frame is overwritten. After contact in frame 100, contact in 101
    // continues the visit, while contact in 102 begins a new one.
    _consecutiveInteraction = frame - _lastFrameInteracted < 2;
    _lastFrameInteracted = frame;
    if (!dynamic_cast<PlayerController*>(sender) || !InNormalGameplay()) {
        // A popup already open stays open while the farmer stands there (the first-time offer holds it).
        if (_popup) _closeTimer = TIME_TO_CLOSE_POPUP;
        return;
    }
    // Close sets this flag however the popup was closed. It blocks reopening while the farmer
    // stays, and the first contact of a new visit clears it.
    if (_consecutiveInteraction && PopupHasBeenClosedByCross) return;
    if (!_consecutiveInteraction) PopupHasBeenClosedByCross = false;
    _closeTimer = TIME_TO_CLOSE_POPUP;
    if (!_popup) OpenPopup(sender);
}

// Contact refills the timer, so it runs out only after the farmer has left or contact has stopped.
// If CanClose refuses, the timer stays at or below 0 and closing is tried again on each update.
void TrialSpot::Update() {
    if (!_popup) return;
    _closeTimer -= Time::deltaTime();
    if (_closeTimer <= 0) ClosePopup();
}

// Makes a fresh copy of the template under the UI for each opening. When the template, the UI or
// the popup component is missing, _popup stays empty and the next suitable contact tries again.
void TrialSpot::OpenPopup(Component*) {
    GameObject* tpl = PopupTemplate.get();
    UIController* ui = UIController::Instance();
    if (!tpl || !ui) return;
    GameObject* made = GameObject::Instantiate(tpl, ui->transform());
    made->transform()->SetAsFirstSibling();
    TrialSpotPopup* p = made->GetComponent<TrialSpotPopup>();
    if (!p) {
        GameObject::Destroy(made);
        return;
    }
    _popup = Ref<TrialSpotPopup>(p);
    p->Open(this);
}

// The close that respects CanClose; a refusal leaves the popup and the reference as they are.
// Clearing the reference lets a later visit make a new popup.
void TrialSpot::ClosePopup() {
    TrialSpotPopup* p = _popup.get();
    if (!p || !p->CanClose()) return;
    p->Close();
    _popup = {};
}

// ---- the popup base ----

TrialSpotPopup::TrialSpotPopup(const TrialSpotPopup& other)
    : PopUp(other), Buttons(other.Buttons), BackButton(other.BackButton) {}

void TrialSpotPopup::Awake() { WireButtons(); }

// The _wired flag keeps a second call from adding the back button's handler twice, which would run
// ClosePopup twice per press.
void TrialSpotPopup::WireButtons() {
    if (_wired) return;
    _wired = true;
    if (GameObject* back = BackButton.get())
        if (GameButton* b = back->GetComponent<GameButton>()) {
            Ref<TrialSpotPopup> self(this);
            b->AddClickHandler([self] {
                if (self) self->ClosePopup();
            });
        }
}

ShopCard* TrialSpotPopup::Card(size_t idx) const { return idx < Buttons.size() ? Buttons[idx].get() : nullptr; }

// Makes the card's price button report its index to OnButtonClicked. For a free trial the
// listeners already there go first, so that a press does not also start what they would, such as a
// store purchase. Otherwise the new listener joins them. Call it after the base Open, which wires
// the cards to the store.
void TrialSpotPopup::BindPriceButton(size_t idx, bool freeTrial) {
    ShopCard* card = Card(idx);
    Button* price = card && card->PriceButton ? card->PriceButton->GetComponent<Button>() : nullptr;
    if (!price) return;
    if (freeTrial) price->onClick.RemoveAllListeners();
    Ref<TrialSpotPopup> self(this);
    int i = static_cast<int>(idx);
    price->onClick.AddListener([self, i] {
        if (self) self->OnButtonClicked(i);
    });
}

// Turning it off just stops the button's animator; the label keeps its text, so a price has to be
// written separately.
void TrialSpotPopup::ShowFreeTrial(size_t idx, bool on) {
    ShopCard* card = Card(idx);
    GameObject* price = card ? card->PriceButton.get() : nullptr;
    if (!price) return;
    if (Animator* anim = price->GetComponent<Animator>()) anim->SetEnabled(on);
    if (!on) return;
    if (Transform* t = price->transform(); t->childCount() > 0)
        if (Text* label = t->GetChild(0)->gameObject()->GetComponent<Text>()) label->SetText(Localized("PickMe"));
}

// Takes the screen over for the popup: hides the game screen, slows the camera and points it at
// the spot. Close undoes these steps, so a change here usually needs its counterpart there.
void TrialSpotPopup::Open(farm::TrialSpot* spot) {
    gameObject()->SetActive(true);
    // Popups come to the front when shown; this one stays behind the HUD's panels (the purchase's thanks,
    // the VIP offer) as its spot placed it.
    transform()->SetAsFirstSibling();
    GameController* gc = GameController::Instance();
    PlayerController* farmer = gc ? gc->Player.get() : nullptr;
    if (farmer) farmer->ReleaseStick();
    // The member bears the same name as the class, which is why the type is written
    // farm::TrialSpot in these methods.
    TrialSpot = Ref<farm::TrialSpot>(spot);
    // The cards sell through the store as the shop's do.
    if (IAPHandler* iap = IAPHandler::Instance())
        for (const Ref<ShopCard>& card : Buttons)
            if (card) iap->WireCard(card.get());
    UIController* ui = UIController::Instance();
    if (ui && ui->GameScreen) ui->GameScreen->SetActive(false);
    if (CameraRig* rig = CameraRig::Instance()) {
        // A restore still waiting means the rig's limit is still the popup's 8. With a normal
        // limit of 20, reopening within the second cancels the restore and saves 20 from
        // g_camLimitPending; reading the rig would save 8 and make it permanent.
        if (g_camLimitRestore.IsActive()) {
            g_camLimitRestore.Kill();
            _saveCamLimit = g_camLimitPending;
        } else {
            _saveCamLimit = rig->SpeedLimit;
        }
        rig->SpeedLimit = 8;
        if (spot && spot->DockingPoint) rig->Target = spot->DockingPoint;
        rig->SetCameraPreset(GetCameraPreset(), 1, Ease::InOutQuad, true);
    }
}

// Closes without asking CanClose; callers that must respect it go through TrialSpot::ClosePopup.
void TrialSpotPopup::Close() {
    GameController* gc = GameController::Instance();
    PlayerController* farmer = gc ? gc->Player.get() : nullptr;
    if (farmer) farmer->CanMove(true);
    // The farmer may still be standing at the spot. Without this flag the next contact would open
    // the popup again at once.
    if (farm::TrialSpot* spot = TrialSpot.get()) spot->PopupHasBeenClosedByCross = true;
    UIController* ui = UIController::Instance();
    if (ui && ui->GameScreen) ui->GameScreen->SetActive(true);
    if (CameraRig* rig = CameraRig::Instance()) {
        const float limit = _saveCamLimit;
        g_camLimitPending = limit;
        // The wait matches the 1 s camera move back, so the limit of 8 holds during that move. The
        // limit is captured as a number because this popup is destroyed below, before the call
        // runs.
        g_camLimitRestore = Tweens::DelayedCall(1.0f, [limit] {
            if (CameraRig* r = CameraRig::Instance()) r->SpeedLimit = limit;
        });
        if (farmer) rig->Target = Ref<Transform>(farmer->transform());
        if (gc) rig->SetCameraPreset(gc->GamePreset, 1, Ease::InOutQuad, true);
    }
    GameObject::Destroy(gameObject());
}

void TrialSpotPopup::OnButtonClicked(int idx) {
    if (farm::TrialSpot* spot = TrialSpot.get()) spot->PopupButtonClicked(idx);
}

// ---- the bike spot ----

void BikeSpot::Start() { RefreshBikeVisibility(); }

// The base update runs the close timer and must stay. Visibility is checked each time as well, so
// a bike or VIP gained elsewhere hides the spot without a notice.
void BikeSpot::Update() {
    TrialSpot::Update();
    RefreshBikeVisibility();
}

void BikeSpot::RefreshBikeVisibility() {
    FarmSave* save = GameController::GameSave();
    // Without a save the spot is hidden too, since it can't be known whether the farmer has a
    // bike.
    bool show = save && !save->HasBike() && !save->VIPSubscription;
    if (GameObject* r = Root.get(); r && r->activeSelf() != show) r->SetActive(show);
}

// The base call can fail to make a popup, so the first-time entry is announced only when one is
// really open.
void BikeSpot::OpenPopup(Component* sender) {
    TrialSpot::OpenPopup(sender);
    FarmSave* save = GameController::GameSave();
    GameController* gc = GameController::Instance();
    if (_popup && save && !save->EverTriedBike && gc && gc->Player) gc->Player->EnterTrialZoneForFirstTime();
}

// Starts the free trial if the bike was never tried. Later presses change nothing here but the
// visibility, as buying, renting and the VIP offer have their own handlers. The index is ignored.
void BikeSpot::PopupButtonClicked(int) {
    FarmSave* save = GameController::GameSave();
    GameController* gc = GameController::Instance();
    if (save && gc && !save->EverTriedBike) {
        gc->StartBikeTrial();
        if (PlayerController* farmer = gc->Player.get()) {
            farmer->SetBikeState(true);
            farmer->SaveBikeState();
        }
        if (auto* s = FarmSoundManager::Instance()) s->Play("BikeBell", false, 0.7f, 1);
    }
    RefreshBikeVisibility();
}

// ---- the bike popup ----

CameraRig::CameraPreset BikeTrialPopup::GetCameraPreset() {
    GameController* gc = GameController::Instance();
    return gc ? gc->BikeTrialPreset : CameraRig::CameraPreset{};
}

// Whether the bike was ever tried decides the popup's form: before, a free trial on the price
// button; after, a rental button and a card that sells the bike or leads to the VIP offer.
void BikeTrialPopup::Open(farm::TrialSpot* spot) {
    GameController* gc = GameController::Instance();
    FarmSave* save = GameController::GameSave();
    // The flag is set only when the controller exists, so an Open without it leaves the rental
    // set-up to a later one.
    if (!_initialized && gc) {
        _initialized = true;
        Ref<BikeTrialPopup> self(this);
        if (HCButton* rent = BikeRentButton.get()) rent->Init(gc->BikeRentalPrice, [self] {
                if (self) self->RentBike();
            });
        if (Text* t = BikeRentButtonText.get()) t->SetText(Formatted("RentMeForX", std::to_string(gc->BikeRentalHours)));
    }
    // Must come before the card set-up below: it wires the cards to the store, and the listeners
    // removed or added afterwards depend on that.
    TrialSpotPopup::Open(spot);
    bool tried = save && save->EverTriedBike;
    Track(tried ? "BikeTrial:BuyOpen" : "BikeTrial:TryOpen");
    if (Text* d = DescriptionText.get())
        d->SetText(tried ? Localized("BuyIt")
                         : Formatted("TryItFor", std::to_string(static_cast<int>(gc ? gc->BikeTrialDurationHours : 0))));
    if (Image* b = Blocker.get()) b->SetEnabled(false);
    if (GameObject* back = BackButton.get()) back->SetActive(true);
    if (ShopCard* card = Card(0)) {
        // Clears the whole card's listeners, so that a repeated Open does not stack VIP handlers
        // and a card that offers the trial does nothing outside its price button.
        if (Button* whole = card->Button.get()) whole->onClick.RemoveAllListeners();
        const bool bikeOffer = gc && gc->UseBikeIAP;
        if (!tried) {
            BindPriceButton(0, true);
        } else if (!bikeOffer) {
            Ref<BikeTrialPopup> self(this);
            if (Button* whole = card->Button.get()) whole->onClick.AddListener([self] {
                    if (self) self->OpenVIPOffer();
                });
        } else {
            // Keeps the price button's present listeners, so a press can still reach the store.
            // The price text is then refreshed, as the label may have read "PickMe".
            BindPriceButton(0, false);
            card->RefreshPriceText();
        }
    }
    ShowFreeTrial(0, !tried);
    if (HCButton* rent = BikeRentButton.get()) rent->gameObject()->SetActive(tried);
    RefreshCards();
}

// The first matching case wins: a running trial shows its remaining seconds even if HasBike is
// true as well, and the other cases pass -1 in place of a time. Before the first trial, without a
// bike or the bike purchase, no case applies and the card stays as Open left it.
void BikeTrialPopup::RefreshCards() {
    FarmSave* save = GameController::GameSave();
    GameController* gc = GameController::Instance();
    ShopCard* card = Card(0);
    if (!save || !card) return;
    if (save->IsBikeTrialActive())
        card->Refresh(true, static_cast<float>(save->BikeTrialRemainingSeconds));
    else if (save->HasBike())
        card->Refresh(true, -1);
    else if (gc && gc->UseBikeIAP)
        card->Refresh(false, -1);
    else if (save->EverTriedBike && card->PriceButton)
        card->PriceButton->SetActive(false);  // the card itself leads to the VIP offer
}

void BikeTrialPopup::OpenVIPOffer() {
    UIController* ui = UIController::Instance();
    VIPPopUp* vip = ui ? ui->GetComponentInChildren<VIPPopUp>(true) : nullptr;
    if (!vip) return;
    Ref<BikeTrialPopup> self(this);
    // While this is set CanClose refuses, so the spot's timer can't destroy the popup behind the
    // VIP offer.
    _VIPPopupOpened = true;
    vip->Open(false, "FromBikeTrial", [self] {
        BikeTrialPopup* p = self.get();
        if (!p) return;
        // Cleared before ClosePopup, which would otherwise be refused by CanClose.
        // RefreshInteraction comes first too, so that contact right afterwards counts as the same
        // visit and does not reopen the popup.
        p->_VIPPopupOpened = false;
        if (farm::TrialSpot* spot = p->TrialSpot.get()) {
            spot->RefreshInteraction();
            spot->ClosePopup();
        } else {
            // With the spot gone nobody else holds the popup, so it closes itself.
            p->Close();
        }
    });
    // Hidden rather than destroyed: the callback above needs the popup to finish the closing.
    gameObject()->SetActive(false);
}

void BikeTrialPopup::Update() { RefreshCards(); }

// Until the bike has been tried the spot can't close this popup, so the first offer stays until it
// is accepted; without a save the answer is no as well.
bool BikeTrialPopup::CanClose() {
    FarmSave* save = GameController::GameSave();
    return save && save->EverTriedBike && !_VIPPopupOpened;
}

void BikeTrialPopup::OnButtonClicked(int idx) {
    FarmSave* save = GameController::GameSave();
    // Read before the press is passed on, because the press itself can start the trial. The first
    // press then closes through Close directly, without asking CanClose.
    bool tried = save && save->EverTriedBike;
    TrialSpotPopup::OnButtonClicked(idx);
    Track("BikeTrial:BuyClicked");
    if (!tried) Close();
}

void BikeTrialPopup::RentBike() {
    GameController* gc = GameController::Instance();
    // The payment comes first: if it fails, no event is sent and no rental starts.
    if (!gc || !gc->TryToRemoveHC(gc->BikeRentalPrice)) return;
    if (AnalyticsManager* a = AnalyticsManager::Instance())
        a->TrackResourceEvent(ResourceFlowType::Sink, ResourceEventType::Trial, static_cast<float>(gc->BikeRentalPrice),
                              "BikeTrial");
    gc->StartBikeRental();
    if (PlayerController* farmer = gc->Player.get()) {
        farmer->SetBikeState(true);
        farmer->SaveBikeState();
    }
    gc->RefreshBikeButton();
    RefreshCards();
}

// ---- registration ----

namespace {
// These constants register the classes while the program's statics are initialised, from top to
// bottom within this file, so TrialSpot and TrialSpotPopup are registered before the bike classes
// name them as bases. The field strings are the names the fields are looked up by; renaming a
// member does not change them.
const auto TRIAL_SPOT = reflect::Class<TrialSpot>("TrialSpot")
                            .Base<Component>()
                            .Field("DockingPoint", &TrialSpot::DockingPoint)
                            .Field("Root", &TrialSpot::Root)
                            .Field("PopupTemplate", &TrialSpot::PopupTemplate)
                            .Field("PopupHasBeenClosedByCross", &TrialSpot::PopupHasBeenClosedByCross)
                            .NotSerialized();
const auto TRIAL_POPUP = reflect::Class<TrialSpotPopup>("TrialSpotPopup")
                             .Base<PopUp>()
                             .Field("Buttons", &TrialSpotPopup::Buttons)
                             .Field("BackButton", &TrialSpotPopup::BackButton);
const auto BIKE_SPOT = reflect::Class<BikeSpot>("BikeSpot").Base<TrialSpot>();
const auto BIKE_POPUP = reflect::Class<BikeTrialPopup>("BikeTrialPopup")
                            .Base<TrialSpotPopup>()
                            .Field("DescriptionText", &BikeTrialPopup::DescriptionText)
                            .Field("Blocker", &BikeTrialPopup::Blocker)
                            .Field("BikeRentButton", &BikeTrialPopup::BikeRentButton)
                            .Field("BikeRentButtonText", &BikeTrialPopup::BikeRentButtonText);
}  // namespace

}  // namespace farm
