// A farm animal's life in its pen. Sections: 1. the rules, 2. the save repair, 3. set-up, 4. the frame,
// 5. roaming, 6. fleeing and the catch, 7. readiness and the sign, 8. the record, 9. celebrating and
// the mini-game host, 10. registration.
#include "characters/AnimalController.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "characters/HumanController.h"
#include "characters/PlayerController.h"
#include "characters/SceneLayers.h"
#include "engine/anim/Animator.h"
#include "engine/core/Layers.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflect/Builder.h"
#include "engine/render/Renderer.h"
#include "engine/services/Log.h"
#include "engine/services/Random.h"
#include "engine/time/Time.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tween.h"
#include "farm/CropData.h"
#include "farm/FarmSave.h"
#include "farm/GameController.h"
#include "framework/ExtensionMethods.h"
#include "framework/FarmSoundManager.h"
#include "ui/FieldSign.h"
#include "ui/UIController.h"
#include "world/Parcel.h"
#include "world/World.h"
#include "world/WorldController.h"

namespace farm {

using namespace engine;

// ------------------------------------------------------------------------------------------ 1. the rules

namespace AnimalRules {

namespace {
// A zero or negative production time counts as one second, so an animal with such data still waits
// a moment between two collections.
double Period(float productionSeconds) { return productionSeconds > 0 ? productionSeconds : 1.0; }
}  // namespace

// Gives the moment the loot is ready, never one in the past. With a period of 90 s and a
// collection at 12:00:00, asking at 12:01:00 gives 12:01:30, while asking at 12:05:00 gives
// 12:05:00. MinValue stands for never collected and is ready now.
DateTime ReadyTime(DateTime lastCollected, DateTime now, float productionSeconds) {
    if (lastCollected == DateTime::MinValue()) return now;
    DateTime at;
    try {
        at = lastCollected.AddSeconds(Period(productionSeconds));
    } catch (const std::out_of_range&) {
        // A sum past the calendar's end becomes the latest date. IsReady answers false in the same
        // case, so the two agree that such an animal never gets ready.
        at = DateTime::MaxValue();
    }
    return at < now ? now : at;
}

// The comparison is strict: at the exact instant the period ends, ReadyTime already returns now
// while this still says false.
bool IsReady(DateTime lastCollected, DateTime now, float productionSeconds) {
    if (lastCollected == DateTime::MinValue()) return true;
    try {
        return lastCollected.AddSeconds(Period(productionSeconds)) < now;
    } catch (const std::out_of_range&) {
        return false;
    }
}

// The first value is the total to drop, the second the amount before multiplying, capped by that
// total. An amount of 3 with multiplier 4 gives {12, 3}; 300 with multiplier 5 gives {1000, 300}.
// The product is taken in 64 bits so that large factors can't overflow before the cap.
LootDrops DropsFor(int amount, int multiplier) {
    long long total = static_cast<long long>(amount) * multiplier;
    // The amount is tested as well as the total because two negatives multiply to a positive: -2
    // times -3 would otherwise drop 6.
    if (total <= 0 || amount <= 0) return {};
    total = std::min<long long>(total, 1000);  // a damaged multiplier must not flood the island with drops
    return {static_cast<int>(total), std::min(amount, static_cast<int>(total))};
}

// Turns the short way round by at most 45 degrees a second for each unit of speed, with speed
// counted as at least 5.5. At speed 4 and dt 0.02 the limit is 4.95 degrees, so from 350 towards
// 10 the result is 354.95. The returned yaw isn't wrapped to 0..360.
float TurnTowards(float yaw, float targetYaw, float dt, float speed) {
    float limit = dt * 45.0f * std::max(5.5f, speed);
    return yaw + std::clamp(Mathf::DeltaAngle(yaw, targetYaw), -limit, limit);
}

// Builds a walk from the start by trying random steps and keeping those that aren't blocked. The
// world and the dice come in as functions, so the rule itself touches no physics. The result holds
// at least the start, and only the start when every try was blocked.
std::vector<Vector3> RoamingPath(const Vector3& start, const RoamParams& params,
                                 const std::function<bool(const Vector3&, float, bool)>& blocked,
                                 const std::function<bool(const Vector3&, float)>& onZone,
                                 const std::function<float()>& random) {
    std::vector<Vector3> points{start};
    // Reads the points by reference, so each direction follows from the last accepted step and a
    // rejected candidate has no effect on it.
    auto nextDirection = [&] {
        Vector3 d;
        if (points.size() < 2) {
            // A point inside the unit circle.
            float angle = random() * 2.0f * Mathf::PI, radius = std::sqrt(random());
            // The radius is lost when the direction is normalized below; the angle alone decides
            // where the first step goes, unless the point lies almost at the centre.
            d = Vector3(std::cos(angle) * radius, 0, std::sin(angle) * radius);
        } else {
            Vector3 last = points.back() - points[points.size() - 2];
            // Later steps bend at most ViewAngle to either side of the last one. With ViewAngle
            // 60, a draw of 0.25 turns by -30 degrees and a draw of 0.5 goes straight on.
            float turn = (random() * 2.0f - 1.0f) * params.ViewAngle;
            d = Quaternion::Euler(0, turn, 0) * Vector3(last.x, 0, last.z);
        }
        // A vector too short to normalize falls back to +Z, so the caller gets a unit direction in
        // every case.
        return d.sqrMagnitude() > 1e-12f ? d.normalized() : Vector3(0, 0, 1);
    };
    // An animal that already stands on a zone can't use the normal rule, which would reject most
    // steps near it; it takes longer steps under looser checks instead.
    const bool escape = onZone(start, 0.2f);
    if (!escape) {
        // Two to five tries, not points: a draw of 0.6 gives 2 + 2 = 4. The min keeps a draw of
        // exactly 1 from making a sixth.
        int n = 2 + std::min(3, static_cast<int>(random() * 4.0f));
        for (int i = 0; i < n; ++i) {
            Vector3 candidate = points.back() + nextDirection() * params.StepsLength;
            // A blocked try isn't repeated; the next one draws a new direction from the same last
            // point, so the path may come out shorter than n steps.
            if (!blocked(candidate, params.EntityRadius, false)) points.push_back(candidate);
        }
        return points;
    }
    // The escape probes with a slightly smaller body, which lets the animal through gaps that
    // normal roaming would refuse.
    const float r = 0.8f * params.EntityRadius;
    for (int i = 0; i < 5; ++i) {
        // Escape steps are one to four normal steps long, to clear the zone in few tries.
        float length = params.StepsLength * (1.0f + 3.0f * random());
        Vector3 candidate = points.back() + nextDirection() * length;
        if (!blocked(candidate, r, true)) points.push_back(candidate);
        // Tests the last accepted point, not the candidate. After a blocked try that is still the
        // old point, so the loop goes on until a point is clear of the zones or the five tries are
        // used up.
        if (!onZone(points.back(), r)) break;
    }
    return points;
}

// Adds four layers of noise, each at twice the frequency and half the strength of the one before
// (1, 0.5, 0.25, 0.125). Each sample is clamped and centred on zero, so the sum stays within
// -0.9375 and 0.9375. The seed is the fixed second coordinate, giving each seed its own curve over
// t.
float Fbm(float t, float seed, const std::function<float(float, float)>& perlin) {
    float sum = 0, amplitude = 1, frequency = 1;
    for (int k = 0; k < 4; ++k, amplitude *= 0.5f, frequency *= 2.0f)
        sum += amplitude * (std::clamp(perlin(frequency * t, seed), 0.0f, 1.0f) - 0.5f);
    return sum;
}

// ------------------------------------------------------------------------------------- 2. the save repair

std::vector<std::string> RepairSaves(std::vector<AnimalSave>& records, const std::set<std::string>& animalNames,
                                     DateTime now) {
    std::vector<std::string> messages;
    std::set<std::string> seen;
    std::vector<AnimalSave> kept;
    for (AnimalSave& r : records) {
        // Unknown names are dropped before they reach the set of seen names, so they yield this
        // message however often they appear.
        if (!animalNames.contains(r.Name)) {
            messages.push_back("Animal record \"" + r.Name + "\" names no animal of this island: dropped");
            continue;
        }
        // The insert fails for a name already seen, which makes the first record win.
        // SpecificSaveThisAnimalSave also takes the first match.
        if (!seen.insert(r.Name).second) {
            messages.push_back("Animal record \"" + r.Name + "\" appears again: the later one is dropped");
            continue;
        }
        if (r.LastCollectTime != DateTime::MinValue() && r.LastCollectTime > now) {
            messages.push_back("Animal record \"" + r.Name + "\": collected in the future, at " +
                               r.LastCollectTime.ToIsoString() + ": now kept");
            // A future time, left by a clock that was set back for example, would keep the animal
            // unready until that date plus its period. Set to now, it waits one normal period at
            // most.
            r.LastCollectTime = now;
        }
        kept.push_back(std::move(r));
    }
    // The list is replaced only after the loop, as the loop walks the old records and moves the
    // kept ones out of them.
    records = std::move(kept);
    return messages;
}

}  // namespace AnimalRules

// ------------------------------------------------------------------------------------------- 3. set-up

namespace {

GameController* Game() { return GameController::Instance(); }

// The farm is in its normal play: no mini-game runs.
bool InNormalGameplay() {
    // With no controller the answer is false, so no catch can start before the game exists.
    GameController* gc = Game();
    return gc && !gc->IsInMiniGame;
}

// The layers by number: the scene names some of them only once the game runs.
uint32_t Layers(std::initializer_list<int> layers) {
    uint32_t mask = 0;
    // One bit for each layer number: layers 0 and 3 give 1 + 8 = 9.
    for (int l : layers) mask |= 1u << l;
    return mask;
}

// Degrees measured from +Z towards +X, as rotations about Y count them: (0, 0, 1) gives 0 and (1,
// 0, 0) gives 90.
float Yaw(const Vector3& v) { return std::atan2(v.x, v.z) * Mathf::Rad2Deg; }

}  // namespace

// Brings the animal to its resting state: kinematic body, full flee timer, Idle. A resident takes
// its last collection from the save, while a passing-by animal has no record and gets a lifetime
// timer instead. With fromInit false it also pops in with a sound.
void AnimalController::Init(bool fromInit) {
    _rb = GetComponent<Rigidbody>();
    _layerMask = Layers({SceneLayers::DEFAULT, SceneLayers::BOUND, SceneLayers::INTERACTION, SceneLayers::FIELD_ZONE,
                         SceneLayers::ANIMAL_BOUND, SceneLayers::GROUND_PROP});
    Vector3 p = transform()->position();
    // Kept as the place CheckOutOfBound returns to when there is no ground below; the height is
    // flattened to 0.
    _spawnPosition = Vector3(p.x, 0, p.z);
    SwitchRB(true);
    _fleeTimer = FLEE_TIME;
    if (IsPassingByAnimal) {
        _renderer = GetComponentInChildren<Renderer>();
        Ref<AnimalController> self(this);
        // Five seconds from now the animal may go, but this only sets a flag: StepFrame waits
        // until it is out of sight, and OnDisable uses the same flag.
        Tweens::DelayedCall(5.0f, [self] {
            if (self) self->_canBeDestroyed = true;
        }).SetLink(gameObject());
    } else if (AnimalSave* r = SpecificSaveThisAnimalSave()) {
        // A resident without a record gets a new one with MinValue, which the rules treat as ready
        // at once.
        LastCollected = r->LastCollectTime;
    }
    // So far in the past that the first ReadyToCollect can't answer from the cache, which holds
    // nothing useful yet.
    _lastTimeReadyChecked = -std::numeric_limits<float>::max();
    State = StateMachine::Idle;
    if (!IsStatic) transform()->SetLocalRotation(Quaternion::Euler(0, Random::Range(0.0f, 360.0f), 0));
    if (!fromInit) {
        Parcel::PopTween(transform(), nullptr, 2);
        if (FarmSoundManager* s = FarmSoundManager::Instance()) s->Play("Plop", true, 0.8f, 1.0f);
        Ref<AnimalController> self(this);
        Tweens::DelayedCall(0.7f, [self] {
            if (self) self->CheckOutOfBound();
        }).SetLink(gameObject());
    }
}

// Kinematic while the code moves the transform itself (idle, walking), physical while fleeing, so
// that the flight collides with the world.
void AnimalController::SwitchRB(bool toKinematic) {
    Rigidbody* rb = _rb.get();
    if (!rb) return;
    rb->SetIsKinematic(toKinematic);
    rb->SetUseGravity(!toKinematic);
    if (!toKinematic) {
        // The walk moves only the transform, so the body takes over its pose and starts with no
        // speed left from an earlier flight.
        rb->SetPosition(transform()->position());
        rb->SetRotation(transform()->rotation());
        rb->SetVelocity(Vector3::zero());
        rb->SetAngularVelocity(Vector3::zero());
    }
}

void AnimalController::CrossFade(const char* state) {
    if (engine::Animator* a = Animator.get(); a && gameObject()->activeInHierarchy()) a->CrossFadeInFixedTime(state, 0.2f);
}

// ------------------------------------------------------------------------------------------- 4. the frame

void AnimalController::Update() { StepFrame(); }

// Returns false when the animal was destroyed in this call; a caller must not go on with it then.
bool AnimalController::StepFrame() {
    // Being destroyed needs all of these: a passing-by animal, its five seconds over, still
    // counted, and no visible renderer. A missing renderer counts as unseen.
    if (IsPassingByAnimal && _canBeDestroyed && _isRegistered && !(_renderer && _renderer->isVisible())) {
        DestroyPassingBy();
        return false;
    }
    const float dt = Time::deltaTime();
    switch (State) {
        case StateMachine::Idle:
        case StateMachine::MunchPeck:
            // The timer runs at half rate while eating, so a DecisionTime of 3 s lasts 6 s there.
            _decisionTimer -= State == StateMachine::Idle ? dt : dt * 0.5f;
            if (_decisionTimer <= 0) {
                FindPath();
                _decisionTimer = DecisionTime;
            }
            break;
        case StateMachine::Walking: {
            if (!_walking) break;
            // The walk goes from point to point at a tenth of the running speed.
            _walkDistance += dt * Speed * 0.1f;
            Vector3 at = transform()->position();
            // Spends the distance walked segment by segment, so one long frame can pass several
            // points. With segments of 1 and 2 and a distance of 1.5, the first is used up and the
            // remaining 0.5 puts the animal a quarter along the second.
            while (_walkSegment + 1 < _points.size()) {
                Vector3 a = _points[_walkSegment], b = _points[_walkSegment + 1];
                float length = Vector3::Distance(a, b);
                if (_walkDistance < length) {
                    at = length > 0 ? Vector3::Lerp(a, b, _walkDistance / length) : b;
                    break;
                }
                _walkDistance -= length;
                at = b;
                ++_walkSegment;
                // Turns the body to the new segment. At a tenth of Speed, 10 / Speed is the time
                // to walk one unit (2.5 s at Speed 4); the floor of 0.01 avoids a division by
                // zero.
                ExtensionMethods::DoPathLookAt(_rb.get(), static_cast<int>(_walkSegment), _points, true,
                                               10.0f / std::max(Speed, 0.01f));
            }
            transform()->SetPosition(at);
            // Also true at once for a path that holds only the start, so a boxed-in animal goes
            // back to resting in its first walking frame and tries again later.
            if (_walkSegment + 1 >= _points.size()) {
                _walking = false;
                // One walk in five, on average, ends in eating rather than idling.
                if (Random::value() >= 0.8f) {
                    State = StateMachine::MunchPeck;
                    CrossFade("Munch/Peck");
                } else {
                    State = StateMachine::Idle;
                    CrossFade("Idle A");
                }
                if (Rigidbody* rb = _rb.get()) {
                    rb->SetVelocity(Vector3::zero());
                    rb->SetAngularVelocity(Vector3::zero());
                }
                // The walk keeps the heights of its points, so the animal is set on the ground, or
                // sent home, once it has stopped.
                CheckOutOfBound();
            }
            break;
        }
        case StateMachine::Fleeing: {
            Flight();
            break;
        }
        default:
            break;
    }
    // Runs in every state, so the sign follows readiness and is retried while the HUD isn't there;
    // ReadyToCollect's cache keeps this cheap.
    SetSignIsVisible(ReadyToCollect());
    return true;
}

void AnimalController::OnDisable() {
    // A passing-by animal that has lived its 5 s goes with its section (nothing sees it then).
    if (IsPassingByAnimal && _isRegistered && _canBeDestroyed) {
        DestroyPassingBy();
        return;
    }
    if (Rigidbody* rb = _rb.get()) {
        rb->SetVelocity(Vector3::zero());
        rb->SetAngularVelocity(Vector3::zero());
        _walking = false;
        // Running tweens, such as the settling in CheckOutOfBound, would otherwise go on moving a
        // disabled animal.
        Tweens::Kill(transform());
        // A walk or flight cut short restarts from Idle when the animal is enabled again. None is
        // left alone, since Interact relies on it to ignore everyone.
        if (State != StateMachine::None) State = StateMachine::Idle;
        SwitchRB(true);
    }
    SetSignIsVisible(false);
}

void AnimalController::OnDestroy() {
    // The flag is cleared along with the decrement, so an animal leaves the shared count once at
    // most.
    if (_isRegistered) {
        _isRegistered = false;
        --_passingbyAnimals;
    }
    // The sign hangs under the HUD's SignRoot, not under the animal, so it wouldn't go with it.
    if (FieldSign* s = _sign.get()) GameObject::Destroy(s->gameObject());
}

// ----------------------------------------------------------------------------------------------- 5. roaming

void AnimalController::FindPath() {
    const uint32_t mask = _layerMask;
    const uint32_t zones = Layers({SceneLayers::FIELD_ZONE, SceneLayers::INTERACTION});
    // The escape ignores fields, interaction zones and ground props, which the full mask includes:
    // an animal standing in a field must be able to cross it, but still not pass walls or bounds.
    const uint32_t walls = Layers({SceneLayers::DEFAULT, SceneLayers::BOUND, SceneLayers::ANIMAL_BOUND});
    auto blocked = [&](const Vector3& p, float r, bool escape) {
        return Physics::CheckSphere(p, r, escape ? walls : mask, QueryTriggerInteraction::Collide);
    };
    auto onZone = [&](const Vector3& p, float r) {
        return Physics::CheckSphere(p, r, zones, QueryTriggerInteraction::Collide);
    };
    // The draw is capped just below 1, the range the path rule expects.
    _points = AnimalRules::RoamingPath(transform()->position(), {StepsLength, ViewAngle, EntityRadius}, blocked,
                                       onZone, [] { return std::min(Random::value(), 0.99999f); });
    // Progress belongs to the old path; kept, it would start the new one part way along or past
    // its end.
    _walkDistance = 0;
    _walkSegment = 0;
    _walking = true;
    State = StateMachine::Walking;
    CrossFade("Walk");
    ExtensionMethods::DoPathLookAt(_rb.get(), 0, _points, true, 10.0f / std::max(Speed, 0.01f));
}

// Looks for ground from a height of 5 down to -95. Without any, the animal has left the island and
// jumps back to its spawn; otherwise it glides to the ground's height in 0.2 s.
void AnimalController::CheckOutOfBound() {
    Vector3 p = transform()->position();
    RaycastHit hit;
    if (!Physics::Raycast(Vector3(p.x, 5, p.z), Vector3::down(), hit, 100, Layers({SceneLayers::GROUND}),
                          QueryTriggerInteraction::Ignore)) {
        transform()->SetPosition(_spawnPosition);
        // Body and transform are both moved, so physics doesn't keep the place outside the island.
        if (Rigidbody* rb = _rb.get()) rb->SetPosition(_spawnPosition);
        return;
    }
    DOMoveY(transform(), hit.point.y, 0.2f).SetEase(Ease::InOutQuad).SetLink(gameObject());
}

// ---------------------------------------------------------------------------------- 6. fleeing and the catch

HumanController* AnimalController::Foe() const { return dynamic_cast<HumanController*>(_foe.get()); }

void AnimalController::Interact(Component* sender) {
    if (State == StateMachine::None || !sender) return;
    auto* human = dynamic_cast<HumanController*>(sender);
    // Only a human on the move scares the animal; one standing still, or a sender that isn't
    // human, changes nothing.
    if (!human || !human->IsMoving()) return;
    _foe = Ref<Component>(human);
    // The flag Flee calls fromHuman is true for the player alone; other humans make the animal run
    // without a scream.
    Flee(dynamic_cast<PlayerController*>(human) != nullptr);
}

void AnimalController::Flee(bool fromHuman) {
    // A second contact during a flight must not restart the run animation or scream again, and a
    // celebration isn't interrupted.
    if (_preventFleeing || State == StateMachine::Fleeing || State == StateMachine::Celebrating) return;
    if (fromHuman && !IsPassingByAnimal && AnimalScream.find_first_not_of(" \t\r\n") != std::string::npos)
        if (FarmSoundManager* s = FarmSoundManager::Instance()) s->PlayOnce(AnimalScream, false, 1, 1, 7);
    State = StateMachine::Fleeing;
    _walking = false;
    CrossFade("Run");
    // Flight steers through the physical body, so the switch must come before its first step.
    SwitchRB(false);
}

void AnimalController::Flight() {
    const float dt = Time::deltaTime();
    // If the foe is gone or was never set, the player takes its place; with no player either, the
    // animal stays put until the timer runs out.
    if (!_foe)
        if (GameController* gc = Game()) _foe = Ref<Component>(gc->Player.get());
    Component* foe = _foe.get();
    Rigidbody* rb = _rb.get();
    Vector3 from = rb ? rb->position() : transform()->position();
    Vector3 away = foe ? from - foe->transform()->position() : Vector3::zero();
    away.y = 0;
    // Squared distance on the ground plane; height was removed so that a slope doesn't shorten the
    // step or tilt the direction.
    const float sqr = away.sqrMagnitude();
    Vector3 dir = sqr > 1e-12f ? away / std::sqrt(sqr) : Vector3::zero();
    Vector3 to = from + dir * dt * Speed;
    float yaw = transform()->eulerAngles().y;
    // Standing right on the foe gives no direction, so the animal keeps its yaw instead of
    // snapping to 0.
    float target = sqr > 1e-12f ? Yaw(away) : yaw;
    Quaternion turn = Quaternion::Euler(0, AnimalRules::TurnTowards(yaw, target, dt, Speed), 0);
    // A turn left from the walk or a settling tween would fight the steps below over the same
    // transform.
    Tweens::Kill(transform());
    if (rb && !rb->isKinematic()) {
        rb->MovePosition(to);
        rb->MoveRotation(turn);
    } else {
        transform()->SetPosition(to);
        transform()->SetRotation(turn);
    }
    _fleeTimer -= dt;

    GameController* gc = Game();
    PlayerController* farmer = gc ? gc->Player.get() : nullptr;
    if (farmer && foe == farmer && InNormalGameplay() && GameController::MiniGamesEnabled && sqr < DetectionRadius) {
        bool bonus = CashBonus > HugeNumber(0) && !_collectingPassingBy;
        bool cooled = Time::time() >= farmer->LastMiniGameCompleted + static_cast<float>(gc->MiniGameCooldownSec);
        // A cash bonus ignores both the production time and the mini-game cooldown; ordinary loot
        // needs both to be over.
        if (bonus || (ReadyToCollect() && cooled)) {
            if (HasMiniGame()) {
                StartMiniGame();
                // The flight ends here without StopFleeing: the body is frozen and the state set
                // to Idle while the mini-game runs.
                SwitchRB(true);
                State = StateMachine::Idle;
            } else {
                DropLoot(0, nullptr, false);
                GameController::TriggerHaptics(HapticFeedbackType::ImpactMedium);
            }
            return;
        }
    }
    // The flight ends after FLEE_TIME or once the foe is more than 10 units away (100 squared).
    if (_fleeTimer < 0 || sqr > 100) StopFleeing();
}

void AnimalController::StopFleeing() {
    CrossFade("Idle A");
    State = StateMachine::Idle;
    SwitchRB(true);
    // Flee doesn't set the timer, so it is refilled here for the next flight.
    _fleeTimer = FLEE_TIME;
}

// ------------------------------------------------------------------------------- 7. readiness and the sign

bool AnimalController::ReadyToCollect() {
    // Past this line and the bonus check below, Loot is known to be set, which the period lookup
    // relies on.
    if (!Loot && CashBonus <= HugeNumber(0)) return false;
    if (CashBonus > HugeNumber(0)) return true;
    const float now = Time::time();
    // StepFrame and Flight ask every frame; between checks they get the last answer, which can
    // therefore be late by up to TIME_BETWEEN_READY_CHECKS.
    if (now - _lastTimeReadyChecked <= TIME_BETWEEN_READY_CHECKS) return _cacheReady;
    _lastTimeReadyChecked = now;
    WorldController* wc = WorldController::Instance();
    World* world = wc ? wc->CurrentWorld() : nullptr;
    // The current island decides the production time; the crop's own value is used only when no
    // island is loaded.
    float period = world ? world->GetCropDropGenericTime(Loot) : Loot->DropGenericTime;
    _cacheReady = AnimalRules::IsReady(LastCollected, DateTime::Now(), period);
    return _cacheReady;
}

// Computed afresh on each call, unlike ReadyToCollect, and without regard to a cash bonus. No loot
// means there is no time to show.
std::optional<DateTime> AnimalController::GetETA() {
    if (!Loot) return std::nullopt;
    WorldController* wc = WorldController::Instance();
    World* world = wc ? wc->CurrentWorld() : nullptr;
    float period = world ? world->GetCropDropGenericTime(Loot) : Loot->DropGenericTime;
    return AnimalRules::ReadyTime(LastCollected, DateTime::Now(), period);
}

void AnimalController::SetSignIsVisible(bool visible) {
    // Called every frame, so only a change does any work.
    if (visible == _signIsVisible) return;
    if (!visible) {
        _signIsVisible = false;
        if (FieldSign* s = _sign.get()) GameObject::Destroy(s->gameObject());
        _sign = {};
        return;
    }
    // Without the HUD yet the sign is tried again on the next frame.
    UIController* ui = UIController::Instance();
    // The animal's own prefab wins over the HUD's common sign.
    GameObject* tpl = SignPrefab ? SignPrefab.get() : ui ? ui->Sign.get() : nullptr;
    if (!ui || !tpl || !ui->SignRoot) return;
    FieldSign* sign = GameObject::Instantiate(tpl, ui->SignRoot.get())->GetComponent<FieldSign>();
    if (!sign) return;
    sign->gameObject()->SetActive(true);
    // An animal without loot shows a sign only for its cash bonus, hence the coin.
    sign->Init(transform(), Loot ? Loot->Icon : ui->CoinSprite);
    _sign = Ref<FieldSign>(sign);
    _signIsVisible = true;
}

FieldSign* AnimalController::Sign() const { return _sign.get(); }

// ------------------------------------------------------------------------------------------- 8. the record

// The island's load leaves at most one record per animal name.
AnimalSave* AnimalController::SpecificSaveThisAnimalSave() {
    if (IsPassingByAnimal) return nullptr;
    FarmSave* save = GameController::GameSave();
    WorldController* wc = WorldController::Instance();
    WorldSave* ws = save ? save->GetWorldSave(wc ? wc->CurrentWorldIndex : 0, true) : nullptr;
    if (!ws) return nullptr;
    // The object's name is the key, so residents of one island need distinct names, and renaming
    // one loses its record.
    const std::string& name = gameObject()->name();
    for (AnimalSave& r : ws->Animals)
        if (r.Name == name) return &r;
    // Adding a record can move the whole list in memory, so use the returned pointer at once and
    // don't keep it across another lookup.
    return &ws->Animals.emplace_back(name, DateTime::MinValue());
}

// Copies LastCollected into the record first, then saves, so the file holds the new time.
void AnimalController::UpdateSave() {
    if (IsPassingByAnimal) return;
    if (AnimalSave* r = SpecificSaveThisAnimalSave()) r->LastCollectTime = LastCollected;
    if (GameController* gc = Game()) gc->SaveGame();
}

// --------------------------------------------------------------------- 9. celebrating and the mini-game host

void AnimalController::Celebrate(float duration) {
    if (engine::Animator* a = Animator.get()) a->Play("Jump");
    // In this state StepFrame moves nothing and Flee refuses, until the delayed call returns the
    // animal to Idle.
    State = StateMachine::Celebrating;
    Ref<AnimalController> self(this);
    Tweens::DelayedCall(duration, [self] {
        if (!self) return;
        self->State = StateMachine::Idle;
        self->CrossFade("Idle A");
    }).SetLink(gameObject());
}

// The game's copy stands on its own: the animal's object is hidden while the game shows its own model.
void AnimalController::StartMiniGame() {
    if (!MiniGame) return;
    GameObject* copy = GameObject::Instantiate(MiniGame.get());
    _miniGameInstance = Ref<GameObject>(copy);
    // The qualified name is needed because the member MiniGame hides the class of the same name. A
    // copy without that component can't run and is destroyed.
    if (farm::MiniGame* game = copy->GetComponent<farm::MiniGame>())
        game->StartMiniGame(this, true);
    else
        Destroy(copy);
}

void AnimalController::OnMiniGameCompleted() { DropLoot(1, nullptr, false); }

// ------------------------------------------------------------------------------------------ 10. registration

namespace {
// These constants exist for the registration their initializers do. Within a file they run from
// top to bottom, so the base class is described before the sheep and the hive that build on it.
const auto ANIMAL = reflect::Class<AnimalController>("AnimalController")
                        .Base<Component>()
                        .Field("Animator", &AnimalController::Animator)
                        .Field("DecisionTime", &AnimalController::DecisionTime)
                        .Field("DetectionRadius", &AnimalController::DetectionRadius)
                        .Field("IsStatic", &AnimalController::IsStatic)
                        .Field("SearchRadius", &AnimalController::SearchRadius)
                        .Field("StepsLength", &AnimalController::StepsLength)
                        .Field("ViewAngle", &AnimalController::ViewAngle)
                        .Field("Speed", &AnimalController::Speed)
                        .Field("EntityRadius", &AnimalController::EntityRadius)
                        .Field("MiniGame", &AnimalController::MiniGame)
                        .Field("CoinDrop", &AnimalController::CoinDrop)
                        .Field("IsPassingByAnimal", &AnimalController::IsPassingByAnimal)
                        .Field("Loot", &AnimalController::Loot)
                        .Field("UnlockOrder", &AnimalController::UnlockOrder)
                        .Field("SignPrefab", &AnimalController::SignPrefab)
                        .Field("RVTrackingID", &AnimalController::RVTrackingID)
                        .Field("AnimalScream", &AnimalController::AnimalScream);
const auto SHEEP = reflect::Class<SheepController>("SheepController")
                       .Base<AnimalController>()
                       .Field("SheepWithFurr", &SheepController::SheepWithFurr)
                       .Field("SheepWithoutFurr", &SheepController::SheepWithoutFurr);
const auto HIVE = reflect::Class<Beehive>("Beehive").Base<AnimalController>().Field("Honeys", &Beehive::Honeys);
// Unlike the sheep and the hive, a bee is a plain component and has none of the animal's fields.
const auto BEE = reflect::Class<BeeController>("BeeController")
                     .Base<Component>()
                     .Field("speed", &BeeController::speed)
                     .Field("PathHeigh", &BeeController::PathHeigh)
                     .Field("HorizontalRadius", &BeeController::HorizontalRadius)
                     .Field("VerticalRadius", &BeeController::VerticalRadius);
}  // namespace

}  // namespace farm
