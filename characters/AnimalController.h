#pragma once
// A farm animal on its parcel: it roams its pen in short random walks, munches or pecks now and then,
// runs away from a moving human that walks into it, and is caught by the farmer while its produce is
// ready (a fixed time after the last collection on the device's local clock, kept in the island's save
// by the animal's object name). A caught animal opens its mini-game when it has one, else throws its
// produce as drops that fly to the inventory. A passing-by animal (a pig or a unicorn near the farmer)
// carries a cash bonus instead, paid after a rewarded ad, and leaves once off screen. Sheep show their
// fleece while their wool is ready; a beehive never runs and gives its honey at a touch; bees fly a
// noisy loop around their hive.
//
// Sources: AnimalController.cpp (the rules, set-up, the frame, roaming, fleeing and the catch, the sign,
// the record), AnimalLoot.cpp (the drops, passing-by animals and their bonus), SheepAndBees.cpp.

#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/math/Vector3.h"
#include "engine/time/DateTime.h"
#include "framework/HugeNumber.h"
#include "minigames/MiniGame.h"
#include "world/IDetectable.h"

namespace engine {
class Animator;
class Mesh;
class MeshFilter;
class Renderer;
class Rigidbody;
class Transform;
}  // namespace engine

namespace farm {

class AnimalSave;
class CoinDrop;
class CropData;
class FieldSign;
class HumanController;

// The animal's rules, without a scene.
namespace AnimalRules {
// Ready once the production time has passed since the last collection (the lowest date-time: never
// collected, ready at once). A production time that is not positive counts as 1 s.
bool IsReady(engine::DateTime lastCollected, engine::DateTime now, float productionSeconds);
// When it is ready: now when it already is, else the last collection plus the production time.
engine::DateTime ReadyTime(engine::DateTime lastCollected, engine::DateTime now, float productionSeconds);
// The drops of one collection: `amount` thrown `multiplier` times over; the first `amount` are plain, the
// rest carry the bonus mark. Nothing for a total at or below 0.
struct LootDrops {
    int total = 0;
    int plain = 0;
};
LootDrops DropsFor(int amount, int multiplier);
// The yaw (degrees) after one frame of turning from `yaw` towards `targetYaw`, by at most
// dt x 45 x max(5.5, speed) degrees.
float TurnTowards(float yaw, float targetYaw, float dt, float speed);
// A roaming walk from `start` on its height. `blocked(point, radius, escape)` says whether a sphere there
// touches an obstacle (in escape mode only walls count); `onZone(point, radius)` whether it touches a field or an interaction zone (escape mode:
// longer steps until clear, at most 5). `random()` gives uniform numbers in [0, 1).
struct RoamParams {
    float StepsLength = 1;
    float ViewAngle = 45;
    float EntityRadius = 0.75f;
};
std::vector<engine::Vector3> RoamingPath(const engine::Vector3& start, const RoamParams& params,
                                         const std::function<bool(const engine::Vector3&, float, bool)>& blocked,
                                         const std::function<bool(const engine::Vector3&, float)>& onZone,
                                         const std::function<float()>& random);
// Fractal noise over four octaves of `perlin` (values in [0, 1]): within +-0.9375.
float Fbm(float t, float seed, const std::function<float(float, float)>& perlin);
// Puts an island's animal records in order before its animals read them: records naming no animal of the
// island are dropped, an animal with several keeps the first (the one it reads), and a collection later
// than now (a clock set back, a damaged date) is brought back to now. One message per change.
std::vector<std::string> RepairSaves(std::vector<AnimalSave>& records, const std::set<std::string>& animalNames,
                                     engine::DateTime now);
}  // namespace AnimalRules

class AnimalController : public engine::Component, public IDetectable, public IMiniGameObject {
public:
    ENGINE_COMPONENT(AnimalController)
    enum class StateMachine { None = 0, Idle = 1, Walking = 2, Fleeing = 3, Celebrating = 4, MunchPeck = 5 };

    static constexpr float TIME_BETWEEN_READY_CHECKS = 1.0f;
    static constexpr float FLEE_TIME = 3.0f;

    StateMachine State = StateMachine::None;

    // ---- template data ----
    engine::Ref<engine::Animator> Animator;  // states "Idle A", "Walk", "Run", "Jump", "Munch/Peck"
    float DecisionTime = 4;                  // idle seconds before the next walk
    // The catch compares the squared horizontal distance with this value itself.
    float DetectionRadius = 3;
    bool IsStatic = false;  // no random heading at start
    float SearchRadius = 4;
    float StepsLength = 1;
    float ViewAngle = 45;
    float Speed = 2;  // running speed; the roaming walk goes at a tenth of it
    float EntityRadius = 0.75f;
    // A mini-game template (the cow's milking, the sheep's shearing); without one the catch drops the produce.
    engine::Ref<engine::GameObject> MiniGame;
    engine::Ref<farm::CoinDrop> CoinDrop;
    bool IsPassingByAnimal = false;
    CropData* Loot = nullptr;
    int UnlockOrder = 1;
    engine::Ref<engine::GameObject> SignPrefab;  // a FieldSign template; the HUD's sign when none
    std::string RVTrackingID = "Pig";
    std::string AnimalScream;

    // ---- state ----
    engine::DateTime LastCollected = engine::DateTime::MinValue();  // local
    HugeNumber CashBonus;  // what a passing-by animal pays

    // The rewarded-ad offer of a passing-by bonus: shows "+<bonus>" for the placement and calls back with
    // whether an ad was watched to the end. Without an ad service nothing is watched and nothing is paid.
    static inline std::function<void(const std::string& text, const std::string& placement,
                                      std::function<void(bool)> done)>
        ShowAdUX;

    // Set-up by the parcel: true when the island loads, false when the parcel was just bought.
    virtual void Init(bool fromInit);
    // The farmer's and the workers' contact, every frame of touch.
    void Interact(engine::Component* sender) override;
    virtual void Flee(bool fromHuman);
    bool ReadyToCollect();
    std::optional<engine::DateTime> GetETA();
    bool HasMiniGame() const { return static_cast<bool>(MiniGame); }
    bool SignIsVisible() const { return _signIsVisible; }
    void SetSignIsVisible(bool visible);
    FieldSign* Sign() const;
    void Celebrate(float duration);
    bool MiniGameOngoing = false;
    bool GetMiniGameOngoing() const override { return MiniGameOngoing; }
    void SetMiniGameOngoing(bool ongoing) override { MiniGameOngoing = ongoing; }
    void OnMiniGameCompleted() override;
    // The catch of an animal that has a mini-game: its copy starts with the animal as host.
    virtual void StartMiniGame();
    // Collects the animal now and throws its produce (or pays its bonus) after `delay` seconds of real
    // time, from `fromTransform` (the animal when none); `forceMax` throws the most the produce gives.
    void DropLoot(float delay, engine::Transform* fromTransform, bool forceMax);
    void CollectAdUX();
    static int PassingByAnimalCount() { return _passingbyAnimals; }
    static bool IsCollectingPassingBy() { return _collectingPassingBy; }
    // Stamps the record with now and saves the game.
    void UpdateSave();
    // The roaming walk's points (the first is where it started).
    const std::vector<engine::Vector3>& RoamingPoints() const { return _points; }
    bool IsWalking() const { return _walking; }
    HumanController* Foe() const;

    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    // The shared frame: passing-by departure, the state's work, the sign; false when the animal left.
    bool StepFrame();
    void FindPath();
    // One frame of running away, with the catch.
    void Flight();
    void StopFleeing();
    void CheckOutOfBound();
    void SwitchRB(bool toKinematic);
    void CrossFade(const char* state);
    AnimalSave* SpecificSaveThisAnimalSave();
    void DropStep(engine::Ref<engine::Transform> from, bool forceMax);
    void PayBonus(const HugeNumber& bonus, const std::string& text);
    void DestroyPassingBy();

    engine::Ref<engine::Rigidbody> _rb;
    float _decisionTimer = 0;
    uint32_t _layerMask = 0;
    bool _canBeDestroyed = false;
    float _lastTimeReadyChecked = -std::numeric_limits<float>::max();
    bool _cacheReady = false;
    engine::Ref<FieldSign> _sign;
    bool _signIsVisible = false;
    engine::Vector3 _spawnPosition;
    float _fleeTimer = FLEE_TIME;
    engine::Ref<engine::Renderer> _renderer;
    bool _isRegistered = false;
    engine::Ref<engine::Component> _foe;
    std::vector<engine::Vector3> _points;
    // The walk along _points: distance covered and the segment it is on.
    bool _walking = false;
    float _walkDistance = 0;
    size_t _walkSegment = 0;
    engine::Ref<engine::GameObject> _miniGameInstance;

    static inline int _passingbyAnimals = 0;
    static inline bool _preventFleeing = false;
    static inline bool _collectingPassingBy = false;
};

class SheepController : public AnimalController {
public:
    ENGINE_COMPONENT(SheepController)
    engine::Ref<engine::GameObject> SheepWithFurr, SheepWithoutFurr;  // the fleece and the shorn body
    void SwapMeshes(bool withFurr);
    bool HasWool() const { return _hasWool; }
    void Update() override;

private:
    bool _hasWool = true;
};

class Beehive : public AnimalController {
public:
    ENGINE_COMPONENT(Beehive)
    std::vector<engine::Ref<engine::GameObject>> Honeys;  // shown while ready
    void Interact(engine::Component* sender) override;
    void Flee(bool fromHuman) override;
    void Update() override;
};

class BeeController : public engine::Component {
public:
    ENGINE_COMPONENT(BeeController)
    float speed = 0.25f;
    float PathHeigh = 3;
    float HorizontalRadius = 2;
    float VerticalRadius = 1;
    static float fbm(float t, float seed);
    float Seed() const { return _seed; }
    void SetSeed(float seed) { _seed = seed; }
    void Start() override;
    void Update() override;

private:
    float _seed = 0;
    engine::Vector3 lastPos;
};

}  // namespace farm
