// A barn worker: a human that farms one crop on its own. Hired, it walks the parcel paths from its home spot
// to its master field, crosses it in L-shaped legs working the cells with the tool each needs, carries the
// harvest in its purse back to the barn's docking spot, empties it there while the crops fly in, and starts
// again; with its barn stock full it waits at its field and tells the farmer so. A worker that stays put
// for three checks in a row is put back at its home spot.
//
// Sources: WorkerController.cpp (set-up, the frame, the state machine, walking, the master field, the
// barn-full wait, the anti-stuck check, the bubble), WorkerFieldWork.cpp (the tool volume and the work
// animation, the purse and the grain bag, the way to the barn and the transfer, skins).
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "characters/HumanController.h"
#include "engine/math/Vector3.h"
#include "world/Producers.h"

namespace engine {
class Collider;
}

namespace farm {

class Barn;
class CropData;
class Field;
class Parcel;

// The worker's rules as pure functions of the geometry.
namespace WorkerRules {
// The stick that points from `from` at `to` on the ground: (-d.x, -d.z) of the unit direction (the worker's
// root faces world -Z); zero when the two meet.
engine::Vector2 StickTowards(const engine::Vector3& from, const engine::Vector3& to);
// Index of the cell farthest from (wx, wz) by |dx| + |dz| among `cells` (strictly farther replaces, so ties
// keep the earlier); -1 for none.
int FarthestCell(const std::vector<engine::Vector3>& cells, float wx, float wz);
// The corner of the L-shaped leg from the worker at (wx, wz) to the farthest cell at (fx, fz): `a` and `b`
// tell whether a cell lies at (fx, wz) and at (wx, fz) and whether it still needs the field's work.
struct CornerCell {
    bool exists = false;
    bool needsWork = false;
};
engine::Vector3 Corner(float wx, float wz, float fx, float fy, float fz, CornerCell a, CornerCell b);
// One anti-stuck check: true when the worker walked `deltaMove` or less over its checks (reset it).
constexpr float STUCK_DISTANCE = 2.0f;
}  // namespace WorkerRules

class WorkerController : public HumanController, public IBarnWorker {
public:
    ENGINE_COMPONENT(WorkerController)
    WorkerController() = default;
    WorkerController(const WorkerController& other);

    enum class StateMachine : int { None = 0, Idle = 1, JoiningField = 2, Cultivating = 3, JoiningBarn = 4, WaitingForInput = 5 };

    static constexpr float ACTION_TIMEOUT_TIME = 8;
    static constexpr float INTERVAL_TIMEOUT_CHECK = 3;
    static constexpr int NB_CHECKS_BEFORE_RESET = 3;
    static constexpr float GRAINBAG_DEFAULT_SCALE = 1.0f;
    static constexpr float GRAINBAG_MAX_SCALE = 3.0f;
    static constexpr float BUBBLE_SQR_DISTANCE = 40;
    static constexpr float TRANSFER_SECONDS = 1.25f;
    static constexpr int TRANSFER_DROPS = 20;

    // ---- scene data ----
    StateMachine State = StateMachine::None;
    std::vector<engine::Ref<Field>> Fields;  // the first one's crop is the worker's
    int Level = -1;                          // written by the barn; -1 while not hired
    engine::Ref<engine::Transform> CollectRoot;
    float MinRunningAnimSpeed = 1, MaxRunningAnimSpeed = 1;

    // ---- read by others ----
    Barn* AssociatedBarn() const { return _associatedBarn.get(); }
    CropData* Crop() const;
    float GetFillPerMinute() const override;
    bool HasMasterField();
    bool CanReachMasterField(Barn* barn);
    int Purse() const { return _purse; }
    int PurseCapacity() const { return _purseCapacity; }
    bool IsBarnFull() const { return _isBarnFull; }
    bool IsTransfering() const { return _transfering; }
    const std::vector<engine::Vector3>& Path() const { return _path; }
    const std::optional<engine::Vector3>& TargetPos() const { return _targetPos; }
    engine::Vector3 BasePos() const { return _basePos; }

    // ---- called by others ----
    void Init(Barn* barn, const std::string& skinID);
    void IncreasePurseQuantity(int amount);
    void OnDropAddedToPurse();
    void ContinueWorking() override;
    void ChangeSkin(const std::string& skinID) override;
    bool IsShowingBubble() const;
    void SetIsShowingBubble(bool show);
    void StopWorking();
    void SpawnDrop();
    void SetSpeed(float newSpeed) { BaseSpeed = newSpeed; }
    // Despite its name this sets the movement speed multiplier, not the purse's size; the next frame's field
    // work recomputes the multiplier, so the value holds for one frame at most.
    void SetPurseCapacity(float newMultiplier) { _speedMultiplier = newMultiplier; }
    Field* GetMasterField(bool refresh);

    // ---- the barn's seam ----
    CropData* WorkerCrop() const override { return Crop(); }
    void SetLevel(int level) override { Level = level; }
    void SetBaseSpeed(float speed) override { SetSpeed(speed); }
    void InitForBarn(Barn* barn, const std::string& skinID) override { Init(barn, skinID); }
    bool IsWaitingForBarn() const override { return State == StateMachine::WaitingForInput; }

    // ---- the movement base ----
    float GetRunningSpeed() override;
    engine::Vector2 UpdateJoystick() override;

    void Start() override;
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class WorkerTestAccess;
    // State machine and walking (WorkerController.cpp).
    void ResetWorker(bool keepState);
    void AntiStuckCheck();
    void ResetAntiStuckSystemValues();
    void StateStep();
    void JoinField();
    void OnObjectiveReached(StateMachine state);
    void JoinFarthestFieldCell();
    engine::Vector3 GetRandomFieldPosition();
    Parcel* ParcelUnder() const;
    // Field work (WorkerFieldWork.cpp).
    void FieldWork();
    int ToolVolume(std::span<engine::Collider*> out);
    void TouchAnimals();
    void TrackCurrentField();
    bool WorkAnimation();
    void WorkToolVolume(std::span<engine::Collider*> inVolume, bool harvesting);
    void ShowToolInHand();
    void UpdateGrainBagSize(bool instant, float duration);
    void FindPathToBarn();
    void TransferToBarn(bool instant);
    void HangScythe(bool idle);

    engine::Ref<Barn> _associatedBarn;
    engine::Ref<Field> _connectedMasterField;
    std::optional<engine::Vector3> _targetPos, _nextTargetPos;
    engine::Vector3 _basePos;
    std::vector<engine::Vector3> _path;
    int _purse = 0;
    int _purseCapacity = 50;
    int _blockingLayerMask = 0;
    bool _hasBeenInitialized = false;
    float _cultivatingTimeOut = ACTION_TIMEOUT_TIME;
    float _antiStuckTimeOutTimer = INTERVAL_TIMEOUT_CHECK;
    int _checkCount = 0;
    engine::Vector3 _lastStuckCheckPos;
    float _deltaMove = 0;
    bool _isBarnFull = false;
    bool _transfering = false;
    bool _started = false;
    // The frame's query results, kept between frames (no allocation per query).
    std::array<engine::Collider*, 64> _volume{}, _near{};
};

}  // namespace farm
