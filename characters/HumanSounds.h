// Receivers of the skins' animation events: footsteps, swings, seeding and the rod cast become sounds
// (the farmer's skin only; workers stay silent), and the seed, water and slash effects and the
// character's own methods are triggered from the clips.
#pragma once

#include <string>

#include "engine/anim/AnimationEvent.h"
#include "engine/core/Component.h"
#include "engine/render/ParticleSystem.h"

namespace farm {

class HumanController;
class PlayerController;

class HumanSoundController : public engine::Component {
public:
    virtual void FootStep() = 0;
    virtual void Swing() = 0;
    virtual void Seeding() = 0;
    virtual void StartFishing() = 0;
};

class PlayerSoundController : public HumanSoundController {
public:
    ENGINE_COMPONENT(PlayerSoundController)
    PlayerSoundController() = default;
    PlayerSoundController(const PlayerSoundController& o)
        : HumanSoundController(o),
          ScytheSwing1Sound(o.ScytheSwing1Sound),
          ScytheSwing2Sound(o.ScytheSwing2Sound),
          Disabled(o.Disabled) {}

    std::string ScytheSwing1Sound = "ScytheSwing1";
    std::string ScytheSwing2Sound = "ScytheSwing2";
    // Set on skins worn by workers and on carousel previews.
    bool Disabled = false;

    // The farmer above this object, found on first use.
    PlayerController* Player();

    void FootStep() override;
    void Swing() override;
    void Seeding() override;
    void StartFishing() override;

private:
    engine::Ref<PlayerController> _player;
    bool swing1 = false;
};

class WorkerSoundController : public HumanSoundController {
public:
    ENGINE_COMPONENT(WorkerSoundController)
    void FootStep() override {}
    void Swing() override {}
    void Seeding() override {}
    void StartFishing() override {}
};

// Relays the "Play..." events to the sound controller on the same object.
class HumanSoundBridge : public engine::Component {
public:
    ENGINE_COMPONENT(HumanSoundBridge)
    HumanSoundBridge() = default;
    HumanSoundBridge(const HumanSoundBridge& o) : Component(o) {}

    void PlayFootStep();
    void PlaySwing();
    void PlayStartFishing();
    void Start() override;

private:
    engine::Ref<HumanSoundController> _humanSoundController;
};

// Plays the first particle system of the wearer's seed effect.
class FXTrigger : public engine::Component {
public:
    ENGINE_COMPONENT(FXTrigger)
    FXTrigger() = default;
    FXTrigger(const FXTrigger& o) : Component(o) {}
    engine::Ref<HumanController> Controller;
    void TriggerFX();
};

// The watering can's water: on while the farmer waters, the falling water kept upright.
class WateringCan : public engine::Component {
public:
    ENGINE_COMPONENT(WateringCan)
    WateringCan() = default;
    WateringCan(const WateringCan& o) : Component(o), Droplet(o.Droplet), Sys(o.Sys) {}

    engine::Ref<engine::Transform> Droplet;
    engine::Ref<engine::ParticleSystem> Sys;

    void Active();
    void Desactive();
    bool IsPlayerWaterring() const { return _isPlayerWaterring; }
    void Update() override;

private:
    bool _isPlayerWaterring = false;
};

// Calls a method of the character by name from a clip; only the methods allowed here can be reached.
class AnimatorCallingMethods : public engine::Component {
public:
    ENGINE_COMPONENT(AnimatorCallingMethods)
    AnimatorCallingMethods() = default;
    AnimatorCallingMethods(const AnimatorCallingMethods& o) : Component(o) {}

    engine::Ref<engine::Component> Target;

    void CallFunction(const engine::AnimationEvent& animEvent);

    using Method = void (*)(engine::Component& target);
    // Allows `name` to be called on targets for which `method` applies (it checks the target's type).
    static void Allow(std::string name, Method method);
};

// Flips the slash effect at every slash and plays it.
class SlashRotation : public engine::Component {
public:
    ENGINE_COMPONENT(SlashRotation)
    SlashRotation() = default;
    SlashRotation(const SlashRotation& o) : Component(o), Sys(o.Sys) {}

    engine::Ref<engine::ParticleSystem> Sys;
    void ReverseSlashRotation();

private:
    float _last = 1;
};

}  // namespace farm
