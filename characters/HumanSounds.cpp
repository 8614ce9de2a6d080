// Sections: the farmer's sounds, the relays, the effects, calls by name, registration.
#include "characters/HumanSounds.h"

#include <unordered_map>

#include "characters/HumanController.h"
#include "characters/HumanGround.h"
#include "characters/HumanSkin.h"
#include "characters/PlayerController.h"
#include "characters/SmoothFXActivation.h"
#include "engine/core/GameObject.h"
#include "engine/reflect/Builder.h"
#include "engine/services/Log.h"
#include "engine/services/Random.h"
#include "framework/FarmSoundManager.h"

namespace farm {

using namespace engine;

namespace {
// Without a sound manager the call does nothing, so the receivers below need no check of their
// own.
void PlaySound(const std::string& name, float volume, float pitch) {
    if (FarmSoundManager* sounds = FarmSoundManager::Instance()) sounds->Play(name, false, volume, pitch);
}
}  // namespace

// ---- the farmer's sounds ----

PlayerController* PlayerSoundController::Player() {
    // The search is repeated on each call until it succeeds and is then remembered. The copy
    // constructor leaves _player out, so a cloned skin looks for the farmer above itself and does
    // not keep the one of its template.
    if (!_player) _player = GetComponentInParent<PlayerController>(true);
    return _player.get();
}

void PlayerSoundController::FootStep() {
    if (Disabled) return;
    PlayerController* player = Player();
    // The locomotion clip also loops at rest; a farmer standing still makes no steps.
    if (!player || !player->IsMoving()) return;
    Vector3 p = player->transform()->position();
    GroundParcel parcel;
    // The parcel is read only if one was found; off the grid the step sounds like grass.
    bool wooden = IHumanGround::Current().ParcelAt(p.x, p.z, parcel) && parcel.wooden;
    PlaySound(wooden ? "FootStepWood" : "FootStepGrass", 0.7f, 1.0f);
}

void PlayerSoundController::Swing() {
    if (Disabled) return;
    // swing1 starts false, so the first swing plays ScytheSwing1Sound, the second
    // ScytheSwing2Sound and so on in turn. The random pitch keeps repeated swings from sounding
    // identical.
    PlaySound(swing1 ? ScytheSwing2Sound : ScytheSwing1Sound, 0.5f, Random::Range(0.9f, 1.1f));
    swing1 = !swing1;
}

void PlayerSoundController::Seeding() {
    if (Disabled) return;
    // The number drawn becomes the end of the sound's name, 2 giving "Seeding2". Both bounds must
    // stay integers, as a float would be written with decimals and name no such sound.
    PlaySound("Seeding" + std::to_string(Random::Range(0, 3)), 1.0f, 1.0f);
}

void PlayerSoundController::StartFishing() {
    if (Disabled) return;
    PlaySound("FishingRodSwing", 1.0f, 1.0f);
}

// ---- the relays ----

void HumanSoundBridge::Start() { _humanSoundController = GetComponent<HumanSoundController>(); }
// The reference is set in Start, so events that arrive earlier, or on an object without a sound
// controller, are dropped. The call is virtual: a worker's controller takes it and stays silent.
void HumanSoundBridge::PlayFootStep() {
    if (_humanSoundController) _humanSoundController->FootStep();
}
void HumanSoundBridge::PlaySwing() {
    if (_humanSoundController) _humanSoundController->Swing();
}
void HumanSoundBridge::PlayStartFishing() {
    if (_humanSoundController) _humanSoundController->StartFishing();
}

// ---- the effects ----

void FXTrigger::TriggerFX() {
    // The path runs from the wearer to its current skin and on to the seed effect; a gap anywhere
    // along it means no effect. Controller is not copied with the component, so it must be
    // assigned on each clone.
    HumanController* human = Controller.get();
    HumanSkin* skin = human ? human->SkinInstance.get() : nullptr;
    if (!skin || !skin->FX_Seed || skin->FX_Seed->Systems.empty() || !skin->FX_Seed->Systems[0]) return;
    skin->FX_Seed->Systems[0]->Play();
}

void WateringCan::Active() {
    _isPlayerWaterring = true;
    if (Sys) Sys->Play();
}

void WateringCan::Desactive() {
    _isPlayerWaterring = false;
    if (Sys) Sys->Stop();
}

void WateringCan::Update() {
    // Sets the world rotation, not the local one, every frame, because the can tilts with the hand
    // and would otherwise tilt the water with it.
    if (_isPlayerWaterring && Droplet) Droplet->SetRotation(Quaternion::identity());
}

void SlashRotation::ReverseSlashRotation() {
    // The slash effect's own object turns (the receiver sits where the clip's events arrive).
    Transform* t = Sys ? Sys->transform() : transform();
    // _last starts at 1, so the slashes are turned to 180, 0, 180 degrees and so on. The turn
    // comes before Play so that the new burst starts in the right direction.
    t->SetLocalRotation(Quaternion::Euler(0, _last == 1 ? 180.0f : 0.0f, 0));
    _last = -_last;
    if (Sys) Sys->Play();
}

// ---- calls by name ----

namespace {
// A static inside a function is built on first use, so Allow works even when called during the
// static initialisation of another source file.
std::unordered_map<std::string, AnimatorCallingMethods::Method>& Allowed() {
    static std::unordered_map<std::string, AnimatorCallingMethods::Method> methods;
    return methods;
}
}  // namespace

// Allowing a name a second time replaces the earlier method.
void AnimatorCallingMethods::Allow(std::string name, Method method) { Allowed()[std::move(name)] = method; }

// The clip carries the method's name in the event's string parameter. A name that was not allowed
// is logged and skipped. Target is not copied with the component, and without it the event is
// ignored silently.
void AnimatorCallingMethods::CallFunction(const AnimationEvent& animEvent) {
    if (!Target) return;
    auto it = Allowed().find(animEvent.stringParameter);
    if (it == Allowed().end()) {
        Log::Warning("AnimatorCallingMethods: \"" + animEvent.stringParameter + "\" cannot be called from a clip");
        return;
    }
    it->second(*Target);
}

// ---- registration ----

namespace {
// The lambda runs once during static initialisation; the bool exists only to give it something to
// initialise. The farmer's and the workers' controllers register the same four names, so the same
// clips can play on either kind of skin.
const bool EVENTS = [] {
    AnimationEvents::Register("FootStep", &PlayerSoundController::FootStep);
    AnimationEvents::Register("Swing", &PlayerSoundController::Swing);
    AnimationEvents::Register("Seeding", &PlayerSoundController::Seeding);
    AnimationEvents::Register("StartFishing", &PlayerSoundController::StartFishing);
    AnimationEvents::Register("FootStep", &WorkerSoundController::FootStep);
    AnimationEvents::Register("Swing", &WorkerSoundController::Swing);
    AnimationEvents::Register("Seeding", &WorkerSoundController::Seeding);
    AnimationEvents::Register("StartFishing", &WorkerSoundController::StartFishing);
    AnimationEvents::Register("PlayFootStep", &HumanSoundBridge::PlayFootStep);
    AnimationEvents::Register("PlaySwing", &HumanSoundBridge::PlaySwing);
    AnimationEvents::Register("PlayStartFishing", &HumanSoundBridge::PlayStartFishing);
    AnimationEvents::Register("TriggerFX", &FXTrigger::TriggerFX);
    AnimationEvents::Register("Active", &WateringCan::Active);
    AnimationEvents::Register("Desactive", &WateringCan::Desactive);
    AnimationEvents::Register("ReverseSlashRotation", &SlashRotation::ReverseSlashRotation);
    AnimationEvents::Register("CallFunction", &AnimatorCallingMethods::CallFunction);
    return true;
}();

// Only the set-up values are registered. Running state such as swing1 is left out and starts
// afresh in each instance.
const auto PLAYER_SOUNDS = reflect::Class<PlayerSoundController>("PlayerSoundController")
                               .Base<Component>()
                               .Field("ScytheSwing1Sound", &PlayerSoundController::ScytheSwing1Sound)
                               .Field("ScytheSwing2Sound", &PlayerSoundController::ScytheSwing2Sound)
                               .Field("Disabled", &PlayerSoundController::Disabled);
const auto WORKER_SOUNDS = reflect::Class<WorkerSoundController>("WorkerSoundController").Base<Component>();
const auto BRIDGE = reflect::Class<HumanSoundBridge>("HumanSoundBridge").Base<Component>();
const auto FX_TRIGGER =
    reflect::Class<FXTrigger>("FXTrigger").Base<Component>().Field("Controller", &FXTrigger::Controller);
const auto CAN = reflect::Class<WateringCan>("WateringCan")
                     .Base<Component>()
                     .Field("Droplet", &WateringCan::Droplet)
                     .Field("Sys", &WateringCan::Sys);
const auto CALLING = reflect::Class<AnimatorCallingMethods>("AnimatorCallingMethods")
                         .Base<Component>()
                         .Field("Target", &AnimatorCallingMethods::Target);
const auto SLASH = reflect::Class<SlashRotation>("SlashRotation").Base<Component>().Field("Sys", &SlashRotation::Sys);
}  // namespace

}  // namespace farm
