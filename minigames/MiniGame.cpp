// The mini-games' shared base. Sections: 1. the rules, 2. start and HUD, 3. the frame, 4. the end,
// 5. the scene around the game (fleeing animals, hidden props), 6. the close button, the idle hint and
// the finger, 7. registration.
#include "minigames/MiniGame.h"

#include "characters/AnimalController.h"
#include "characters/CameraRig.h"
#include "engine/core/Layers.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/reflect/Builder.h"
#include "engine/time/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "farm/GameController.h"
#include "framework/FarmSoundManager.h"
#include "framework/LocalizationManager.h"
#include "online/AnalyticsManager.h"
#include "ui/CustomButton.h"
#include "ui/MiniMap.h"
#include "ui/UIController.h"
#include "world/WorldController.h"

namespace farm {

using namespace engine;

// ------------------------------------------------------------------------------------------- 1. the rules

namespace MiniGameRules {

std::string EventPrefix(int worldIndex) {
    return worldIndex == 0 ? std::string("MiniGame:") : "MiniGame" + std::to_string(worldIndex) + ":";
}

std::string StartEvent(int worldIndex, const std::string& trackingID) {
    return EventPrefix(worldIndex) + "Start:" + trackingID;
}

// For world 2, a closed game with the ID "cow" gives "MiniGame2:Closed:cow".
std::string EndEvent(int worldIndex, bool completed, const std::string& trackingID) {
    return EventPrefix(worldIndex) + (completed ? "Completed:" : "Closed:") + trackingID;
}

// The sum is made in double so that a float addition cannot round the cool-down away. The
// comparison is strict: with a last action at 5 and a cool-down of 5, the hint is not due at 10
// but just after. A last action of the lowest float makes it due at once.
bool HintDue(float now, float lastAction, float cooldown) {
    return static_cast<double>(now) > static_cast<double>(lastAction) + static_cast<double>(cooldown);
}

}  // namespace MiniGameRules

namespace {

// Without a world controller the events carry the prefix of world 0.
int CurrentWorld() {
    WorldController* wc = WorldController::Instance();
    return wc ? wc->CurrentWorldIndex : 0;
}

void Track(const std::string& event) {
    if (AnalyticsManager* analytics = AnalyticsManager::Instance()) analytics->TrackDesignEvent(event, 0);
}

// Flips the one bit of the "LockedParcel" layer and leaves the camera's other layers alone. For
// layer 9 the bit is 1 << 9 = 512. A negative layer must return early, since shifting by it is
// undefined.
void SetLockedParcelsDrawn(bool drawn) {
    CameraRig* rig = CameraRig::Instance();
    Camera* camera = rig ? rig->Camera.get() : nullptr;
    int layer = LayerMask::NameToLayer("LockedParcel");
    if (!camera || layer < 0) return;
    if (drawn)
        camera->cullingMask |= 1u << layer;
    else
        camera->cullingMask &= ~(1u << layer);
}

}  // namespace

// Only the ID is copied. A copy has not started, has no host and holds no close-button handler,
// even when its source is running.
MiniGame::MiniGame(const MiniGame& other) : Component(other), TrackingID(other.TrackingID) {}

MiniGame::~MiniGame() = default;

// _linkedObject is a plain pointer that cannot tell whether its host still exists; the Ref to the
// same object as a component can. A host that is not a Component therefore reads as none.
IMiniGameObject* MiniGame::LinkedObject() const { return _linkedComponent ? _linkedObject : nullptr; }

// ----------------------------------------------------------------------------------- 2. start and HUD

void MiniGame::StartMiniGame(IMiniGameObject* miniGameObject, bool activeHUD) {
    _started = true;
    _ended = false;
    GameController::TriggerHaptics(HapticFeedbackType::ImpactMedium);
    Track(MiniGameRules::StartEvent(CurrentWorld(), TrackingID));
    if (MiniMapController* map = MiniMapController::Instance()) map->CloseInstant();
    GameController* gc = GameController::Instance();
    if (gc) gc->OnMiniGameStarted(this);
    SetLockedParcelsDrawn(false);
    // The two are kept together for LinkedObject: the interface to call and the Ref that shows
    // whether the host is alive.
    _linkedObject = miniGameObject;
    _linkedComponent = Ref<Component>(dynamic_cast<Component*>(miniGameObject));
    if (miniGameObject) miniGameObject->SetMiniGameOngoing(true);
    if (TutoManager* tuto = TutoManager::Instance()) tuto->HideUIHand();
    UIController* ui = UIController::Instance();
    // HideAll must come before ActiveHUD, or it would hide the mini-game screen that was just
    // shown.
    if (ui) ui->HideAll();
    if (activeHUD) ActiveHUD();
}

void MiniGame::ActiveHUD() {
    UIController* ui = UIController::Instance();
    if (!ui) return;
    ui->ShowMiniGameScreen();
    if (Text* text = ui->MinigameText.get()) text->SetText(MiniGameSentence());
}

// ------------------------------------------------------------------------------------------- 3. the frame

void MiniGame::Update() {
    UIController* ui = UIController::Instance();
    if (Image* fill = ui ? ui->MinigameFillBar.get() : nullptr) fill->SetFillAmount(Progress());
}

// --------------------------------------------------------------------------------------------- 4. the end

void MiniGame::EndMiniGame() { EndMiniGameBase(); }

// False for a game that never started or has already ended. _ended is set before anything else, so
// an end triggered again from one of the calls below, or from OnDestroy afterwards, stops at this
// check.
bool MiniGame::EndMiniGameBase() {
    if (!_started || _ended) return false;
    _ended = true;
    GameController* gc = GameController::Instance();
    // Only the game the farm controller currently knows may report its end, so a leftover one
    // cannot end another's run.
    if (gc && gc->CurrentMinigame() == this) gc->OnMiniGameEnded();
    if (UIController* ui = UIController::Instance()) ui->QuitMiniGameScreen();
    SetLockedParcelsDrawn(true);
    // Null once the host is gone, and both calls to it are then skipped. Its ongoing flag is
    // cleared before OnMiniGameCompleted, so the host already counts as free when it handles the
    // win.
    IMiniGameObject* host = LinkedObject();
    if (host) host->SetMiniGameOngoing(false);
    TrackMiniGameEnd();
    // A subclass must set _completed before it calls the end; both the analytics event above and
    // this branch read it.
    if (_completed) {
        if (gc && gc->Save && gc->Save->SoundActive)
            if (FarmSoundManager* sounds = FarmSoundManager::Instance()) sounds->Play("MiniGameSuccess", false, 1, 1);
        if (host) host->OnMiniGameCompleted();
    }
    return true;
}

void MiniGame::TrackMiniGameEnd() { Track(MiniGameRules::EndEvent(CurrentWorld(), _completed, TrackingID)); }

// A game that goes with its scene still hands the farm back: the farm controller, the HUD and the camera
// must not stay in a game that no longer exists.
void MiniGame::OnDestroy() {
    // The call is virtual, so a subclass's own clean-up runs too. A game that ended normally is no
    // longer running and skips this.
    if (IsRunning()) EndMiniGame();
    // Catches a handler that the game's end did not remove, so that the shared HUD button does not
    // keep it.
    if (_closeHandler) HideCloseButton();
}

// ------------------------------------------------------------ 5. the scene around the game

void MiniGame::MakeAnimalsFlee() {
    // The circle is centred on the game's own transform, so a game that moves to its host must do
    // so before calling this. The same holds for HideObjectsInMiniGame.
    Vector3 at = transform()->position();
    for (Collider* c : Physics::OverlapSphere(at, 4.5f, LayerMask::GetMask({"Animal"})))
        if (AnimalController* animal = c ? c->GetComponent<AnimalController>() : nullptr) animal->Flee(false);
}

void MiniGame::HideObjectsInMiniGame() {
    Vector3 at = transform()->position();
    for (Collider* c : Physics::OverlapSphere(at, 3.3f, LayerMask::GetMask({"CropMove", "GroundProp"}))) {
        if (!c) continue;
        GameObject* go = c->gameObject();
        // Objects that were already off are not recorded, so ShowObjectsInMiniGame does not switch
        // them on. It also keeps an object with two colliders from being listed twice, since it is
        // inactive by the second hit.
        if (!go->activeSelf()) continue;
        _toHide.emplace_back(go);
        go->SetActive(false);
    }
}

// Props destroyed during the game are skipped. Clearing the list makes a second call harmless.
void MiniGame::ShowObjectsInMiniGame() {
    for (Ref<GameObject>& go : _toHide)
        if (go) go->SetActive(true);
    _toHide.clear();
}

// ------------------------------------------------------------- 6. the close button and the idle hint

void MiniGame::ShowCloseButton(bool show) {
    UIController* ui = UIController::Instance();
    CustomButton* close = ui ? ui->CloseMiniGameButton.get() : nullptr;
    if (!close) return;
    close->gameObject()->SetActive(show);
    // The listener is added once; later calls only show or hide the button. A _closeHandler of 0
    // means not subscribed.
    if (_closeHandler) return;
    Ref<MiniGame> self(this);
    _closeHandler = close->OnButtonClicked.AddListener([self] {
        if (self) self->EndMiniGame();
    });
}

void MiniGame::HideCloseButton() {
    UIController* ui = UIController::Instance();
    CustomButton* close = ui ? ui->CloseMiniGameButton.get() : nullptr;
    if (!close) return;
    // Resetting the handler to 0 lets a later ShowCloseButton subscribe again.
    if (_closeHandler) {
        close->OnButtonClicked.RemoveListener(_closeHandler);
        _closeHandler = 0;
    }
    close->gameObject()->SetActive(false);
}

void MiniGame::ManageTuto(float lastTimeAction, TutoManager::TutoState gesture) {
    TutoManager* tuto = TutoManager::Instance();
    if (!tuto) return;
    // The second condition keeps the hand from being started anew each frame while this gesture is
    // already showing.
    if (MiniGameRules::HintDue(Time::time(), lastTimeAction, TutoManager::MiniGameTutoCooldown) &&
        tuto->CurrentTutoState != gesture)
        tuto->ShowTutoHand(gesture);
}

// Writes the current time into the caller's variable, which restarts the cool-down that ManageTuto
// measures.
void MiniGame::HideTutoHand(float& lastTimeAction) {
    if (TutoManager* tuto = TutoManager::Instance()) tuto->HideTutoHand();
    lastTimeAction = Time::time();
}

// As long as there is a touch, the mouse is ignored here and in the three methods below, so the
// two sources do not mix.
bool MiniGame::PointerDown() {
    if (Input::touchCount() > 0) return Input::GetTouch(0).phase == TouchPhase::Began;
    return Input::GetMouseButtonDown(0);
}

// A cancelled touch counts as a release, otherwise a drag interrupted by the system would never
// end.
bool MiniGame::PointerUp() {
    if (Input::touchCount() > 0) {
        TouchPhase phase = Input::GetTouch(0).phase;
        return phase == TouchPhase::Ended || phase == TouchPhase::Canceled;
    }
    return Input::GetMouseButtonUp(0);
}

// True from the first frame of a touch, false in the frame it ends. For a touch, held and up are
// therefore never both true.
bool MiniGame::PointerHeld() {
    if (Input::touchCount() > 0) {
        TouchPhase phase = Input::GetTouch(0).phase;
        return phase != TouchPhase::Ended && phase != TouchPhase::Canceled;
    }
    return Input::GetMouseButton(0);
}

Vector2 MiniGame::PointerPosition() {
    if (Input::touchCount() > 0) return Input::GetTouch(0).position;
    Vector3 m = Input::mousePosition();
    return Vector2(m.x, m.y);
}

// ------------------------------------------------------------------------------------------ 7. registration

namespace {
// EndMiniGame is registered through the base, but the member pointer is virtual, so calling it by
// name runs the subclass's version.
const auto MINI_GAME = reflect::Class<MiniGame>("MiniGame")
                           .Base<Component>()
                           .Field("TrackingID", &MiniGame::TrackingID)
                           .Method("EndMiniGame", &MiniGame::EndMiniGame);
}  // namespace

}  // namespace farm
