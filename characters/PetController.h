#pragma once
// The farmer's pets: the cat and the dog walk (WalkingPet), the parrot flies (FlyingPet). Each frame a pet
// runs a small state machine: it roams around on its own, follows the farmer when the farmer walks away,
// pops back beside the farmer when left too far behind, does a trick now and then and celebrates when
// its bonus pays. The farm controller makes them from their templates beside the farmer and calls Init.
//
// Sources: PetController.cpp (the state machine, movement, roaming, celebration; the flying pet's height).

#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {
class Animator;
class Collider;
class Renderer;
class Rigidbody;
class Transform;
}  // namespace engine

namespace farm {

class PlayerController;

class PetController : public engine::Component {
public:
    ENGINE_COMPONENT(PetController)
    PetController() = default;
    PetController(const PetController& other) = default;

    enum class State { None = 0, Following = 1, Roaming = 2, DoingStuff = 3, Celebrating = 4 };

    static constexpr float MIN_SPEED_MULTIPLIER = 0.1f, MAX_SPEED_MULTIPLIER = 1.0f;
    static constexpr float ROAM_TIMEOUT = 6.0f;
    static constexpr float TRICK_DURATION = 0.417f;
    static constexpr float CELEBRATION_CLIP = 0.834f;

    // ---- Template ----
    std::string ID;  // "Cat", "Dog", "Parrot"
    engine::Ref<engine::Rigidbody> Rigidbody;
    // The visual, turned towards the movement; its local height is the flying height.
    engine::Ref<engine::Transform> VisualRoot;
    float BaseSpeed = 15;
    float RoamSpeedMultiplier = 0.1f;
    engine::Ref<engine::Animator> Animator;
    engine::Ref<engine::Renderer> Renderer;
    float MoveDistThreshold = 2;
    float TPDistThreshold = 10;
    float DistToPlayer = 1;
    float MaxAngularSpeed = 360;
    float MinTimeToRoam = 1, MaxTimeToRoam = 2;
    // The localization key of the celebration text, a format with {0} for the bonus percentage.
    std::string BonusTextLocID;

    // ---- Operations ----
    virtual void Init(PlayerController* hooman);
    // The distance to the farmer that the state machine reads.
    virtual float ComputeDistanceToHooman();
    void SetState(State state);
    void Celebrate();

    State state() const { return _state; }
    bool IsMoving() const { return _isMoving; }
    bool initialized() const { return _initialized; }
    bool teleporting() const { return _teleporting; }
    float speedMultiplier() const { return _speedMultiplier; }
    float velocity() const { return _velocity; }
    PlayerController* hooman() const { return _hooman.get(); }
    const std::optional<engine::Vector3>& targetPos() const { return _targetPos; }
    // The celebration text for a bonus factor: BonusTextLocID with the whole percentage.
    static std::string BonusPercentText(float factor);

    void Update() override;

protected:
    // One frame of `dt` game seconds (the per-frame hook calls it).
    virtual void FrameStep(float dt);
    virtual void UpdateStateNone();
    virtual void UpdateStateFollowing(float dt);
    virtual void UpdateStateRoaming(float dt);
    virtual void UpdateStateDoingStuff() {}
    virtual void UpdateStateCelebrating() {}
    void Move(float dt);
    void MakeDecision();
    void PickRoamDest();
    // Whether walkable ground (layer "Ground") lies under a point.
    static bool GroundBelow(const engine::Vector3& at);
    // Where a following walking pet heads: its place beside the farmer, or the farmer's when that is over water.
    engine::Vector3 SpotNearHooman() const;
    void PickPosNearHooman();
    // The pop-in next to the farmer, then Roaming.
    void PopNextToHooman();
    engine::Vector3 HoomanPosition() const;
    bool HoomanIsMoving() const;

    bool _canMove = true;
    bool _isMoving = false;
    engine::Vector2 _joystickOutput;
    float _speedMultiplier = 1;
    engine::Ref<PlayerController> _hooman;
    std::optional<engine::Vector3> _hoomanRelativeTargetPos;
    std::optional<engine::Vector3> _targetPos;
    State _state = State::None;
    bool _initialized = false;
    float _toRoamTimer = 0;
    float _antiStuckTimer = 0;
    float _distToHooman = 0;
    bool _teleporting = false;
    float _velocity = 0;
    float _animSpeed = 0;
    // Bumped by every change of state: a trick's or a celebration's delayed return only applies while the
    // state it started is still the pet's.
    int _stateSerial = 0;
};

// A pet on foot: the distance to the farmer is measured in 3D.
class WalkingPet : public PetController {
public:
    ENGINE_COMPONENT(WalkingPet)
    WalkingPet() = default;
    WalkingPet(const WalkingPet& other) = default;
    float ComputeDistanceToHooman() override;
};

// The parrot: flies at a height that grows with its speed, lands on the ground when slow, passes through
// things while flying and goes twice as fast while the farmer rides the bike.
class FlyingPet : public PetController {
public:
    ENGINE_COMPONENT(FlyingPet)
    FlyingPet() = default;
    FlyingPet(const FlyingPet& other) = default;

    static constexpr float WALKING_HEIGHT = 0;
    static constexpr float ASCENDING_THRESHOLD = 0.3f, DESCENDING_THRESHOLD = 0.8f;

    engine::Ref<engine::Collider> MainCollider;
    float FlyingHeight = 1.4f;
    uint32_t LayerMask = 0;  // the layers below it that it may land on or must fly over (Ground when 0)
    float Modulation = 0.1f;

    float ComputeDistanceToHooman() override;
    void Start() override;
    bool isFlying() const { return _isFlying; }
    bool canLand() const { return _canLand; }
    float floorHeight() const { return _floorHeight; }
    // The height it wants for a speed factor over ground it can land on (no wobble): the rule of the
    // height, pure.
    static float WantedHeight(float speedMultiplier, float flyingHeight, bool canLand, float floorHeight,
                              float wobble);

protected:
    void FrameStep(float dt) override;
    void UpdateStateFollowing(float dt) override;
    void UpdateHeight(float dt);

    bool _isFlying = false;
    float _floorHeight = 0;
    bool _canLand = true;
    float _baseSpeed = -1;  // BaseSpeed as the template set it; read at the first frame
};

}  // namespace farm
