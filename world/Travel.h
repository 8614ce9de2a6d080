#pragma once
// Leaving an island: the seaplane at the end of the final bridge that flies the farmer to the next island
// (its flight, its skip button), the boat of a dock, and the small scene behaviours of the islands (the
// sky dome, the propeller). The final section and the dock are in world/Producers.h; the change of island
// itself is WorldController::ChangeWorld.

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Vector3.h"
#include "engine/tween/Tween.h"
#include "ui/ToolBox.h"
#include "world/IDetectable.h"

namespace engine {
class Animator;
class ParticleSystem;
class Renderer;
class Sprite;
class Transform;
}  // namespace engine

namespace farm {

// Turns its `Base` about its local axes by Axis x Speed degrees a second (of game time).
class Rotator : public engine::Component {
public:
    ENGINE_COMPONENT(Rotator)
    float Speed = 5;
    engine::Vector3 Axis{0, 1, 0};
    engine::Ref<engine::Transform> Base;
    void Update() override;
};

// The seaplane of an island's final section.
class Hydravion : public engine::Component, public IDetectable, public ISeaplane {
public:
    ENGINE_COMPONENT(Hydravion)
    engine::Ref<Rotator> Helix;
    // The travel button's icon (the scene's "Sprite").
    std::shared_ptr<engine::Sprite> TravelSprite;
    float HelixSpeedTraveling = 360, HelixSpeedIdle = 40;
    engine::Ref<engine::Animator> Plane;
    std::vector<engine::Ref<engine::ParticleSystem>> TravelFXs;
    engine::Ref<engine::Transform> CameraRoot;

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Touched by the farmer: the travel button stays for half a second after the last touch.
    void Interact(engine::Component* sender) override;

    // ISeaplane (the tool box's travel button).
    std::shared_ptr<engine::Sprite> Sprite() const override { return TravelSprite; }
    bool BridgeCompleted() const override;
    bool IsLastWorld() const override;
    int WorldIndex() const override;
    void Travel() override;
    void SendPlayerBack() override;

    // Events of the "Travel" flight; OnTravelComplete is also the skip button's click.
    void EnableSkipButton();
    void OnTravelComplete();

    bool IsTraveling() const { return _traveling; }
    // The plane in flight, if any (the island must not change under it).
    static Hydravion* Flying() { return _flying.get(); }
    bool IsInteracting() const { return _isInteracting; }

    bool _isInteracting = false;
    float _lastTimeInteraction = 0;
    bool saveSeePets = true;

private:
    bool _traveling = false;
    bool _completing = false;
    int _skipListener = -1;
    engine::Tween _fade;
    static inline engine::Ref<Hydravion> _flying;
};

// A dock's boat: smokes for a while at the end of a boat trip.
class Boat : public engine::Component {
public:
    ENGINE_COMPONENT(Boat)
    engine::Ref<engine::ParticleSystem> Smoke;
    // Plays the smoke and stops it `duration` seconds of real time later (a call that dies with the boat).
    void PlaySmoke(float duration);
};

// The sky around the camera: follows the game camera over the ground and shows only while the camera
// does not look down more steeply than the threshold.
class Skydome : public engine::Component {
public:
    ENGINE_COMPONENT(Skydome)
    float visibilityThreshold = -0.6f;
    void Start() override;
    void Update() override;
    // The rule: shown when the camera's forward Y is at least the threshold.
    static bool IsVisibleFor(float forwardY, float threshold) { return forwardY >= threshold; }

private:
    engine::Ref<engine::Renderer> _renderer;
};

}  // namespace farm
