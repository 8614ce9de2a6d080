// The pets' state machine. Sections: set-up and states, the frame and movement, following, roaming and
// tricks, celebration, the flying pet's height, registration.

#include "characters/PetController.h"

#include <cmath>

#include "characters/PlayerController.h"
#include "characters/SceneLayers.h"
#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflect/Builder.h"
#include "engine/services/Random.h"
#include "engine/time/Time.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tween.h"
#include "farm/GameController.h"
#include "framework/ExtensionMethods.h"
#include "framework/LocalizationManager.h"
#include "ui/UIController.h"
#include "world/Parcel.h"

namespace farm {

using namespace engine;

namespace {
// Drops the height, for distances measured along the ground only.
Vector3 Flat(const Vector3& v) { return {v.x, 0, v.z}; }
}  // namespace

// ---- set-up and states ----

void PetController::Init(PlayerController* hooman) {
    // _initialized is set last because Update does nothing until then. Calling Init again hands
    // the pet to another farmer and starts it roaming afresh.
    _hooman = Ref<PlayerController>(hooman);
    SetState(State::Roaming);
    _canMove = true;
    _targetPos.reset();
    _initialized = true;
}

float PetController::ComputeDistanceToHooman() { return Vector3::Distance(transform()->position(), HoomanPosition()); }

// Every entry, even into the same state, raises _stateSerial. Delayed calls remember the serial
// they were made under and do nothing if it has moved on, so all state changes must go through
// here and not write _state directly.
void PetController::SetState(State state) {
    _state = state;
    ++_stateSerial;
    switch (state) {
        case State::Following:
            // A height tween started by MakeDecision may still be running on the visual and would
            // work against the movement of following.
            if (VisualRoot) Tweens::Kill(VisualRoot.get());
            PickPosNearHooman();
            break;
        case State::Roaming:
            // Undoes the stop made by a celebration. Dropping the target and drawing a new wait
            // means the pet first pauses and then decides.
            _canMove = true;
            _toRoamTimer = Random::Range(MinTimeToRoam, MaxTimeToRoam);
            _targetPos.reset();
            break;
        case State::Celebrating: _canMove = false; break;
        case State::None:
        // DoingStuff leaves _canMove alone: the state is entered only when no target is set, so
        // the pet slows to a halt by itself.
        case State::DoingStuff: break;
    }
}

Vector3 PetController::HoomanPosition() const {
    PlayerController* h = _hooman.get();
    // Without a farmer the pet's own position stands in, so the distance is 0 and the pet neither
    // follows nor teleports.
    return h ? h->transform()->position() : transform()->position();
}

bool PetController::HoomanIsMoving() const {
    PlayerController* h = _hooman.get();
    return h && h->IsMoving();
}

// ---- the frame and movement ----

void PetController::Update() {
    if (!_initialized) return;
    FrameStep(Time::deltaTime());
}

// The order matters: the distance is measured first because the speed and the state handlers read
// it, the handlers then set or clear the target and may change state, and the movement comes last
// so that it uses this frame's target.
void PetController::FrameStep(float dt) {
    _distToHooman = ComputeDistanceToHooman();
    if (_state == State::Roaming) {
        _speedMultiplier = RoamSpeedMultiplier;
    } else if (_state == State::Following) {
        // The range runs backwards from far to near: at MoveDistThreshold t is 0 and the pet is at
        // its fastest, at DistToPlayer t is 1 and it is at its slowest. With thresholds 6 and 2, a
        // distance of 4 gives 0.5, halfway between the two multipliers.
        float t = Mathf::InverseLerp(MoveDistThreshold, DistToPlayer, _distToHooman);
        _speedMultiplier = Mathf::Lerp(MAX_SPEED_MULTIPLIER, MIN_SPEED_MULTIPLIER, t);
    }
    switch (_state) {
        case State::None: UpdateStateNone(); break;
        case State::Following: UpdateStateFollowing(dt); break;
        case State::Roaming: UpdateStateRoaming(dt); break;
        case State::DoingStuff: UpdateStateDoingStuff(); break;
        case State::Celebrating: UpdateStateCelebrating(); break;
    }
    if (!_canMove) return;
    _joystickOutput = Vector2::zero();
    if (_targetPos) {
        Vector3 offset = *_targetPos - transform()->position();
        // Within 0.1 units (0.01 squared) the target counts as reached, which prevents trembling
        // around the point. Otherwise an offset of (0.3, 0, 0.4) gives the stick output (0.6,
        // 0.8).
        if (offset.sqrMagnitude() > 0.01f) {
            Vector3 n = offset.normalized();
            _joystickOutput = Vector2(n.x, n.z);
        }
    }
    Move(dt);
}

// Turns the stick output into a step along the root's own axes. FrameStep computes that output in
// world axes, so the two agree only while the root is unrotated; this is why just VisualRoot is
// turned towards the walking direction.
void PetController::Move(float dt) {
    Transform* t = transform();
    if (_joystickOutput.sqrMagnitude() > 0.02f) {
        _isMoving = true;
        _velocity = BaseSpeed * _speedMultiplier;
        Vector3 next = t->position() + t->forward() * (_joystickOutput.y * _velocity * dt) +
                       t->right() * (_joystickOutput.x * _velocity * dt);
        // The body and the transform get the same point, so physics and picture do not drift
        // apart.
        if (Rigidbody) Rigidbody->MovePosition(next);
        t->SetPosition(next);
        _animSpeed = _velocity;
        if (VisualRoot) {
            Vector3 dir = t->forward() * _joystickOutput.y + t->right() * _joystickOutput.x;
            float target = Quaternion::LookRotation(dir, Vector3::up()).eulerAngles().y;
            Vector3 euler = VisualRoot->eulerAngles();
            // Only the yaw is eased towards the walking direction, at a rate set by
            // MaxAngularSpeed; pitch and roll stay as they are.
            euler.y = ExtensionMethods::RemoveJittersAngles(euler.y, target, MaxAngularSpeed, dt);
            VisualRoot->SetEulerAngles(euler);
        }
    } else {
        _isMoving = false;
        // The pet stops at once, but the animation speed falls by 10 per second, so a speed of 5
        // takes half a second to fade to idle.
        _animSpeed = std::max(0.0f, _animSpeed - 10.0f * dt);
    }
    if (Animator) Animator->SetFloat("Speed", _animSpeed);
}

// ---- following ----

void PetController::UpdateStateNone() {
    if (_hooman) SetState(State::Roaming);
}

// The spot is stored relative to the farmer, inside a circle of radius DistToPlayer, so it travels
// along and stays valid while the farmer walks.
void PetController::PickPosNearHooman() {
    Vector2 d = Random::insideUnitCircle() * DistToPlayer;
    _hoomanRelativeTargetPos = Vector3(d.x, 0, d.y);
}

Vector3 PetController::SpotNearHooman() const {
    Vector3 h = HoomanPosition();
    // If no spot was picked, the offset is zero and the farmer's own place is used.
    Vector3 spot = h + _hoomanRelativeTargetPos.value_or(Vector3::zero());
    // Beside a farmer at the island's edge or on a bridge the spot may lie over the sea: the farmer's own
    // place is ground, the pet makes for it instead.
    return GroundBelow(spot) ? spot : h;
}

void PetController::PopNextToHooman() {
    Vector3 spot = SpotNearHooman();
    if (Rigidbody) Rigidbody->MovePosition(spot);
    transform()->SetPosition(spot);
    // Ends the following, so the pet rests beside the farmer before it decides anything.
    SetState(State::Roaming);
}

void PetController::UpdateStateFollowing(float) {
    _targetPos.reset();
    // Recomputed every frame because the farmer moves and the ground under the spot can change.
    if (_hoomanRelativeTargetPos) _targetPos = SpotNearHooman();
    if (_distToHooman <= DistToPlayer) {
        SetState(State::Roaming);
        return;
    }
    // Too far behind, the pet is placed beside the farmer with a pop. _teleporting stays set until
    // the tween reports its end, which keeps a second pop from starting on top of the first; until
    // then a pet left behind again walks. The callback holds a Ref and checks it, as the pet may
    // be gone by then.
    if (_distToHooman > TPDistThreshold && !_teleporting) {
        _teleporting = true;
        Ref<PetController> self(this);
        Parcel::PopTween(transform(), [self] {
            if (self) self->_teleporting = false;
        }, 2);
        PopNextToHooman();
    }
}

// ---- roaming and tricks ----

void PetController::UpdateStateRoaming(float dt) {
    // Both conditions are needed: a farmer who stands still is not followed, however far away.
    if (HoomanIsMoving() && _distToHooman > MoveDistThreshold) {
        SetState(State::Following);
        return;
    }
    if (_targetPos) {
        _antiStuckTimer += dt;
        // Arrival counts from 0.2 units, wider than the 0.1 at which FrameStep stops steering, so
        // the pet cannot halt without arriving. The timeout frees a pet that is held up by an
        // obstacle.
        if (Vector3::Distance(transform()->position(), *_targetPos) < 0.2f || _antiStuckTimer >= ROAM_TIMEOUT) {
            _antiStuckTimer = 0;
            _targetPos.reset();
        }
        return;
    }
    _toRoamTimer -= dt;
    if (_toRoamTimer > 0) return;
    // The next wait is drawn before the decision, because PickRoamDest may find no target; the pet
    // then simply tries again after that wait. The timer does not run during a walk, so the pause
    // begins on arrival.
    _toRoamTimer = Random::Range(MinTimeToRoam, MaxTimeToRoam);
    MakeDecision();
}

void PetController::MakeDecision() {
    RaycastHit hit;
    Vector3 p = transform()->position();
    // Brings the visual onto the ground below, looking down from 5 units above the root so that
    // slightly higher ground is found too.
    if (VisualRoot && Physics::Raycast(Vector3(p.x, p.y + 5, p.z), Vector3::down(), hit, 100, SceneLayers::GroundMask()))
        DOMoveY(VisualRoot.get(), hit.point.y, 0.2f).SetEase(Ease::InOutQuad).SetLink(gameObject());
    // Nine decisions in ten are a walk; the tenth is a trick, split evenly between the two clips,
    // so about 5 % each.
    if (Random::value() <= 0.9f) {
        PickRoamDest();
        return;
    }
    SetState(State::DoingStuff);
    if (Animator) Animator->CrossFade(Random::value() <= 0.5f ? "Jump" : "Clicked", 0.2f, 0);
    Ref<PetController> self(this);
    // Taken after SetState, which raises the serial; read earlier, it would never match and the
    // trick would not end.
    int serial = _stateSerial;
    Tweens::DelayedCall(TRICK_DURATION, [self, serial] {
        // A celebration that began meanwhile keeps its own end.
        if (self && self->_stateSerial == serial) self->SetState(State::Roaming);
    }).SetLink(gameObject());
}

// Picks a point up to 3 units away, or none if the way is blocked or leads over the sea.
void PetController::PickRoamDest() {
    Vector2 d2 = Random::insideUnitCircle();
    Vector3 d(d2.x, 0, d2.y);
    Vector3 p = transform()->position();
    RaycastHit hit;
    uint32_t walls = (1u << SceneLayers::DEFAULT) | (1u << SceneLayers::BOUND);
    Vector3 target = p + d * 3;
    if (d.sqrMagnitude() > 0 && Physics::Raycast(p, d.normalized(), hit, 3, walls, QueryTriggerInteraction::Ignore)) {
        float distance = Vector3::Distance(p, hit.point);
        if (distance <= 0.5f) return;
        // d is at most 1 long and scales the free way, so the target keeps at least 0.5 units from
        // the wall. With |d| = 0.5 and a wall at 2.5, the pet goes 0.5 * 2 = 1 unit.
        target = p + d * (distance - 0.5f);
    }
    // The island's edge has no wall: a point (or the way to it) over the sea is no point at all.
    if (!GroundBelow(target) || !GroundBelow(Vector3::Lerp(p, target, 0.5f))) return;
    _targetPos = target;
}

bool PetController::GroundBelow(const Vector3& at) {
    RaycastHit hit;
    // The ray starts 5 units above the point and is 100 long, so it finds ground from 5 above to
    // 95 below. Triggers do not count as ground.
    return Physics::Raycast(Vector3(at.x, at.y + 5, at.z), Vector3::down(), hit, 100, SceneLayers::GroundMask(),
                            QueryTriggerInteraction::Ignore);
}

// ---- celebration ----

std::string PetController::BonusPercentText(float factor) {
    // Whole percent: a float 1.3 is 29.999995 below the point, which the player reads as 30.
    return std::to_string(static_cast<long long>(std::llround((static_cast<double>(factor) - 1.0) * 100.0)));
}

// Ignored while a celebration is running, so repeated calls neither restart the clip nor stack up
// texts.
void PetController::Celebrate() {
    if (_state == State::Celebrating) return;
    _canMove = false;
    SetState(State::Celebrating);
    if (Animator) Animator->CrossFade("Spin/Splash", 0.2f, 0);
    // Stays 1 for any other ID or without a game controller, which shows as 0 percent. A
    // multiplier of 1.3 gives "30", and "+30%" if there is no localisation.
    float factor = 1;
    if (GameController* gc = GameController::Instance()) {
        if (ID == "Cat") factor = gc->CatCoinMultiplier;
        if (ID == "Dog") factor = gc->DogBarnMultiplier;
    }
    std::string pct = BonusPercentText(factor);
    LocalizationManager* loc = LocalizationManager::Instance();
    std::string text = loc ? loc->Format(BonusTextLocID, {pct}) : "+" + pct + "%";
    if (UIController* ui = UIController::Instance())
        ui->SpawnPoppingText(text, transform()->position() + Vector3::up(), Color(0.5f, 0.5f, 0.5f, 1), 0.7f, false);
    Ref<PetController> self(this);
    int serial = _stateSerial;
    Tweens::DelayedCall(CELEBRATION_CLIP * 2, [self, serial] {
        // The clip gets twice its length, then the pet returns to idle and roams, unless its state
        // has changed since.
        if (!self || self->_stateSerial != serial) return;
        if (self->Animator) self->Animator->CrossFade("Idle A", 0.4f, 0);
        self->SetState(State::Roaming);
    }).SetLink(gameObject());
}

// ---- walking and flying pets ----

float WalkingPet::ComputeDistanceToHooman() { return Vector3::Distance(transform()->position(), HoomanPosition()); }

// Height is left out so that a pet flying above the farmer still counts as near;
// UpdateStateFollowing checks the height gap separately.
float FlyingPet::ComputeDistanceToHooman() {
    return Vector3::Distance(Flat(transform()->position()), Flat(HoomanPosition()));
}

void FlyingPet::Start() {
    // Fallback for a pet that nobody has initialised: it takes the game controller's farmer. An
    // earlier Init is kept.
    if (!_initialized)
        if (GameController* gc = GameController::Instance(); gc && gc->Player) Init(gc->Player.get());
}

// Maps the speed multiplier to a height between walking and flying. Up to t = 0.3 over landable
// ground the result is exactly the floor, without wobble, so the pet sits still. Where it cannot
// land it never goes below flyingHeight: with 2 and a computed 1.2 the result is 2.
float FlyingPet::WantedHeight(float speedMultiplier, float flyingHeight, bool canLand, float floorHeight,
                              float wobble) {
    float t = Mathf::InverseLerp(ASCENDING_THRESHOLD, DESCENDING_THRESHOLD, speedMultiplier);
    float h = Mathf::Lerp(WALKING_HEIGHT, flyingHeight, t);
    if (t > 0.3f) h = std::max(0.0f, h + wobble);
    if (!canLand) return std::max(flyingHeight, h);
    if (t <= 0.3f) return floorHeight;
    return h;
}

void FlyingPet::FrameStep(float dt) {
    // A negative _baseSpeed means not yet recorded. The original is taken once and BaseSpeed
    // derived from it each frame, so the doubling cannot add up: 3 becomes 6 on the bike and 3
    // again afterwards. It must happen before the base step, which moves with BaseSpeed.
    if (_baseSpeed < 0) _baseSpeed = BaseSpeed;
    PlayerController* h = _hooman.get();
    BaseSpeed = h && h->IsOnbike() ? 2 * _baseSpeed : _baseSpeed;
    PetController::FrameStep(dt);
    // Measured after the step, so the following code works with the value of the previous frame.
    // The margin of 0.3 keeps small height differences from counting as flight.
    if (VisualRoot) _isFlying = VisualRoot->localPosition().y > _floorHeight + 0.3f;
}

void FlyingPet::UpdateStateFollowing(float dt) {
    _targetPos.reset();
    // Unlike the walking pets, a flying one heads for the spot even if there is no ground below
    // it.
    if (_hoomanRelativeTargetPos) _targetPos = HoomanPosition() + *_hoomanRelativeTargetPos;
    // Being near is not enough: the pet goes on following until it has come down, since roaming
    // does not adjust the height.
    if (_distToHooman <= DistToPlayer && !_isFlying) {
        SetState(State::Roaming);
        return;
    }
    // The distance is flat here, so a large difference in height needs its own limit; with
    // FlyingHeight 2 it is 6 units.
    float heightGap = std::fabs(HoomanPosition().y - transform()->position().y);
    if (_distToHooman > TPDistThreshold || heightGap > 3 * FlyingHeight) {
        // A pop-in starts from the current scale: while one plays, the parrot is only placed again, so
        // that it cannot settle at a shrunken size.
        if (!_teleporting) {
            _teleporting = true;
            Ref<FlyingPet> self(this);
            Parcel::PopTween(transform(), [self] {
                if (self) self->_teleporting = false;
            }, 2);
        }
        PopNextToHooman();
        return;
    }
    UpdateHeight(dt);
    // In flight the collider only reports contacts and the body ignores forces and gravity, so
    // obstacles do not hold the pet up. Both are restored once it is down.
    if (MainCollider) MainCollider->SetIsTrigger(_isFlying);
    if (Rigidbody) {
        Rigidbody->SetIsKinematic(_isFlying);
        Rigidbody->SetUseGravity(!_isFlying);
    }
}

void FlyingPet::UpdateHeight(float dt) {
    if (!VisualRoot) return;
    float noise = Mathf::PerlinNoise(0.69f, Time::time() * 0.7f);
    _canLand = false;
    _floorHeight = 0;
    RaycastHit hit;
    // An unset LayerMask falls back to the ground layers. Only a first hit on the GROUND layer
    // allows landing; anything else in the mask keeps the pet in the air.
    uint32_t mask = LayerMask ? LayerMask : SceneLayers::GroundMask();
    Vector3 from = VisualRoot->position() + Vector3(0, 2, 0);
    if (Physics::SphereCast(from, 0.3f, Vector3::down(), hit, 10, mask, QueryTriggerInteraction::Ignore) &&
        hit.collider && hit.collider->gameObject()->layer() == SceneLayers::GROUND) {
        _canLand = true;
        // Heights here are relative to the root: ground at 1.5 under a root at 1.2 gives 0.3.
        _floorHeight = hit.point.y - transform()->position().y;
    }
    // Noise from 0 to 1 is stretched to -1 to 1, so the wobble swings by Modulation both ways.
    float wanted = WantedHeight(_speedMultiplier, FlyingHeight, _canLand, _floorHeight, Modulation * (2 * noise - 1));
    Vector3 local = VisualRoot->localPosition();
    float height = ExtensionMethods::RemoveJitters(local.y, wanted, 5, dt);
    // The easing can lag behind rising ground; this keeps the visual from sinking into it.
    height = std::max(height, _floorHeight);
    if (Animator) Animator->SetFloat("Height", height);
    VisualRoot->SetLocalPosition(Vector3(0, height, 0));
}

// ---- registration ----

namespace {
// Registered before the two derived classes below, which name it as their base.
const auto PET = reflect::Class<PetController>("PetController")
                     .Base<Component>()
                     .Field("ID", &PetController::ID)
                     .Field("Rigidbody", &PetController::Rigidbody)
                     .Field("VisualRoot", &PetController::VisualRoot)
                     .Field("BaseSpeed", &PetController::BaseSpeed)
                     .Scriptable()
                     .Field("RoamSpeedMultiplier", &PetController::RoamSpeedMultiplier)
                     .Scriptable()
                     .Field("Animator", &PetController::Animator)
                     .Field("Renderer", &PetController::Renderer)
                     .Field("MoveDistThreshold", &PetController::MoveDistThreshold)
                     .Scriptable()
                     .Field("TPDistThreshold", &PetController::TPDistThreshold)
                     .Scriptable()
                     .Field("DistToPlayer", &PetController::DistToPlayer)
                     .Scriptable()
                     .Field("MaxAngularSpeed", &PetController::MaxAngularSpeed)
                     .Scriptable()
                     .Field("MinTimeToRoam", &PetController::MinTimeToRoam)
                     .Field("MaxTimeToRoam", &PetController::MaxTimeToRoam)
                     .Field("BonusTextLocID", &PetController::BonusTextLocID)
                     .Property("IsMoving", &PetController::IsMoving)
                     .NotSerialized()
                     .Method("Celebrate", &PetController::Celebrate);
const auto WALKING_PET = reflect::Class<WalkingPet>("WalkingPet").Base<PetController>();
const auto FLYING_PET = reflect::Class<FlyingPet>("FlyingPet")
                            .Base<PetController>()
                            .Field("MainCollider", &FlyingPet::MainCollider)
                            .Field("FlyingHeight", &FlyingPet::FlyingHeight)
                            .Scriptable()
                            .Field("LayerMask", &FlyingPet::LayerMask)
                            .Field("Modulation", &FlyingPet::Modulation);
}  // namespace

}  // namespace farm
