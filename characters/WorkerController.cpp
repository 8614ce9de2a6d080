// A barn worker. Sections: 1. the rules, 2. set-up, 3. the frame and the state machine, 4. walking to the
// field and the master field, 5. crossing the field, 6. the barn-full wait, 7. the anti-stuck check,
// 8. the bubble, 9. registration.
#include "characters/WorkerController.h"

#include <cmath>

#include "characters/HumanSkin.h"
#include "characters/PlayerController.h"
#include "characters/SceneLayers.h"
#include "engine/core/GameObject.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Physics.h"
#include "engine/reflect/Builder.h"
#include "engine/services/Log.h"
#include "engine/services/Random.h"
#include "engine/time/Time.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tween.h"
#include "farm/CropData.h"
#include "farm/GameController.h"
#include "framework/LocalizationManager.h"
#include "ui/UIController.h"
#include "world/Barn.h"
#include "world/Field.h"
#include "world/FieldCell.h"
#include "world/MerchandBubble.h"
#include "world/Parcel.h"
#include "world/WorldController.h"

namespace farm {

using namespace engine;

// ------------------------------------------------------------------------------------------ 1. the rules

namespace WorkerRules {

// Returns the negated unit direction in x and z, or zero when the points coincide, which also
// avoids dividing by zero. From (0, 0, 0) to (3, 0, 4) the direction is (0.6, 0, 0.8) and the
// stick (-0.6, -0.8). A height difference counts in the length, so it makes the stick shorter.
Vector2 StickTowards(const Vector3& from, const Vector3& to) {
    Vector3 d = to - from;
    float length = d.magnitude();
    if (length <= 1e-6f) return Vector2(0, 0);
    d = d / length;
    return Vector2(-d.x, -d.z);
}

// Measures distance as |dx| + |dz|, the length of a walk along the axes. From (0, 0), cells at (3,
// 0) and (2, 2) score 3 and 4, so index 1 wins. Starting at -1 lets a cell at distance 0 be
// chosen; a tie keeps the earlier cell, and an empty list gives -1.
int FarthestCell(const std::vector<Vector3>& cells, float wx, float wz) {
    int best = -1;
    float bestDistance = -1;
    for (int i = 0; i < static_cast<int>(cells.size()); ++i) {
        float d = std::abs(cells[i].x - wx) + std::abs(cells[i].z - wz);
        if (d > bestDistance) bestDistance = d, best = i;
    }
    return best;
}

// Picks the turning point of an L-shaped walk from w to f, where a is the cell at (fx, wz) and b
// the one at (wx, fz). If just one of two existing corners needs work, it wins. Otherwise the
// longer leg goes first: from (0, 0) to (6, 2) with both cells alike, the corner is (6, 0). With
// no usable corner the result is the goal itself, a straight walk.
Vector3 Corner(float wx, float wz, float fx, float fy, float fz, CornerCell a, CornerCell b) {
    if (a.exists && b.exists && a.needsWork != b.needsWork)
        return a.needsWork ? Vector3(fx, fy, wz) : Vector3(wx, fy, fz);
    if (a.exists && std::abs(wx - fx) > std::abs(wz - fz)) return Vector3(fx, fy, wz);
    if (b.exists) return Vector3(wx, fy, fz);
    return Vector3(fx, fy, fz);
}

}  // namespace WorkerRules

// ------------------------------------------------------------------------------------------- 2. set-up

WorkerController::WorkerController(const WorkerController& o)
    : HumanController(o),
      IBarnWorker(o),
      State(o.State),
      Fields(o.Fields),
      Level(o.Level),
      CollectRoot(o.CollectRoot),
      MinRunningAnimSpeed(o.MinRunningAnimSpeed),
      MaxRunningAnimSpeed(o.MaxRunningAnimSpeed) {}

// The first field speaks for them all; no fields, or an empty first entry, gives null.
CropData* WorkerController::Crop() const {
    Field* f = Fields.empty() ? nullptr : Fields[0].get();
    return f ? f->Crop : nullptr;
}

float WorkerController::GetFillPerMinute() const {
    GameController* gc = GameController::Instance();
    float lo = gc ? gc->WorkerFillSpeedMin : 20, hi = gc ? gc->WorkerFillSpeedMax : 50;
    int levels = gc ? gc->WorkersNbUpgrades : 20;
    // Level 0 gives the minimum and the last upgrade the maximum: with the fallback values, level
    // 10 of 20 gives 35. The lower bound of 1 keeps zero upgrades from dividing by zero.
    return Mathf::Lerp(lo, hi, static_cast<float>(Level) / static_cast<float>(std::max(1, levels)));
}

float WorkerController::GetRunningSpeed() {
    GameController* gc = GameController::Instance();
    float lo = gc ? gc->WorkerSpeedMin : 1, hi = gc ? gc->WorkerSpeedMax : 1.5f;
    // Maps the worker's place in its speed range to the same place in the animation range: with
    // the fallback 1 to 1.5, a BaseSpeed of 1.25 gives the value halfway between the two animation
    // speeds.
    return Mathf::Lerp(MinRunningAnimSpeed, MaxRunningAnimSpeed, Mathf::InverseLerp(lo, hi, BaseSpeed));
}

Vector2 WorkerController::UpdateJoystick() {
    if (!_targetPos) return Vector2(0, 0);
    // The base moves along the root's own axes; the stick is the way to the target in them (for a root
    // turned to face world -Z this is (-d.x, -d.z)).
    Vector2 world = WorkerRules::StickTowards(transform()->position(), *_targetPos);
    // Undoes the minus signs of StickTowards, which gives the true direction to the target, then
    // projects it on the root's right and forward axes. For an unturned root and a target straight
    // along +X the stick is (1, 0).
    Vector3 d(-world.x, 0, -world.y);
    return Vector2(Vector3::Dot(d, transform()->right()), Vector3::Dot(d, transform()->forward()));
}

void WorkerController::Start() {
    GameController* gc = GameController::Instance();
    // A hidden worker leaves before _started is set, so Update does nothing for it even if it is
    // initialised.
    if (gc && gc->HideWorkers) {
        gameObject()->SetActive(false);
        return;
    }
    HumanController::Start();
    _basePos = transform()->position();
    _lastStuckCheckPos = _basePos;
    _antiStuckTimeOutTimer = INTERVAL_TIMEOUT_CHECK;
    _cultivatingTimeOut = ACTION_TIMEOUT_TIME;
    // A mask has one bit for each layer, so the layer number is shifted into place; the raycast in
    // StateStep then meets Bound colliders alone.
    _blockingLayerMask = 1 << SceneLayers::BOUND;
    _started = true;
}

// Takes effect once; later calls are ignored, even with another barn or skin. The flag is set
// last, and until then OnEnable and Update leave the worker alone.
void WorkerController::Init(Barn* barn, const std::string& skinID) {
    if (_hasBeenInitialized) return;
    _associatedBarn = Ref<Barn>(barn);
    ChangeSkin(skinID);
    ResetWorker(false);
    _hasBeenInitialized = true;
}

// With keepState false the worker goes home with an empty purse, no targets and no path, and
// starts again from Idle. With keepState true it stays where it is with its load, and just the
// stuck counters and the task's animation are renewed.
void WorkerController::ResetWorker(bool keepState) {
    _deltaMove = 0;
    _checkCount = 0;
    _antiStuckTimeOutTimer = INTERVAL_TIMEOUT_CHECK;
    // Zero stands for a home not recorded yet, as Init may run before Start; without this the
    // worker would be sent to the world's origin.
    if (_basePos == Vector3::zero()) _basePos = transform()->position();
    if (!keepState) {
        TeleportTo(_basePos);
        transform()->SetPosition(_basePos);
        _purse = 0;
        UpdateGrainBagSize(true, 0.2f);
        _targetPos.reset();
        _nextTargetPos.reset();
        _path.clear();
        State = StateMachine::Idle;
        _isBarnFull = false;
    }
    // A teleport is no walk.
    _lastStuckCheckPos = transform()->position();
    // A worker enabled again while its barn is full goes back to waiting, not to its task
    // animation.
    if (keepState && _isBarnFull) {
        FieldTool = ToolState::Null;
        CurrentField = nullptr;
        StopWorking();
        return;
    }
    PlayAnimationForTask(FieldTool, true, true);
}

void WorkerController::OnEnable() {
    if (!_hasBeenInitialized) return;
    ResetWorker(true);
    if (_isBarnFull) SetAnimState(AnimState::WorkerIdle, true);
}

void WorkerController::OnDisable() { SetIsShowingBubble(false); }

// ------------------------------------------------------------------------ 3. the frame and the state machine

void WorkerController::Update() {
    // Both Init and Start must have run: one gives the barn and the skin, the other the home spot
    // and the timers.
    if (!_hasBeenInitialized || !_started) return;
    AntiStuckCheck();
    FrameStep();
    StateStep();
    FieldWork();
}

void WorkerController::StateStep() {
    switch (State) {
        case StateMachine::Idle: JoinField(); break;
        case StateMachine::JoiningField:
        case StateMachine::JoiningBarn: {
            // An empty path means arrival. The last waypoint is removed below, and the next frame
            // comes through here to act on the goal.
            if (_path.empty()) {
                OnObjectiveReached(State);
                break;
            }
            if (!_targetPos) {
                Vector2 r = Random::insideUnitCircle();
                // Shifts the waypoint by up to 1 along x, so that workers on the same route do not
                // all walk through one point.
                _targetPos = _path.front() + Vector3(r.x, 0, 0);
            }
            // The distance is compared squared, so 1 means within one unit. Clearing the target
            // makes the next frame take the following waypoint.
            if ((transform()->position() - *_targetPos).sqrMagnitude() <= 1) {
                _path.erase(_path.begin());
                _targetPos.reset();
            }
            break;
        }
        case StateMachine::Cultivating: {
            if (!_targetPos) break;
            _cultivatingTimeOut -= Time::deltaTime();
            bool blocked = false;
            if (Transform* root = VisualRoot.get()) {
                RaycastHit hit;
                blocked = Physics::Raycast(root->position(), root->forward(), hit, 1.0f,
                                           static_cast<uint32_t>(_blockingLayerMask), QueryTriggerInteraction::Collide);
            }
            // When the target takes too long or a bound lies within one unit ahead, a random cell
            // replaces it. A pending _nextTargetPos is kept, so after the detour the worker still
            // goes on to the far cell chosen before.
            if (_cultivatingTimeOut <= 0 || blocked) {
                _cultivatingTimeOut = ACTION_TIMEOUT_TIME;
                _targetPos = GetRandomFieldPosition();
            }
            // Each point reached renews the time limit and asks for the next one: the second leg
            // of the current walk, or a new far cell.
            if ((transform()->position() - *_targetPos).sqrMagnitude() <= 1) {
                _cultivatingTimeOut = ACTION_TIMEOUT_TIME;
                _targetPos.reset();
                JoinFarthestFieldCell();
            }
            break;
        }
        case StateMachine::WaitingForInput: {
            GameController* gc = GameController::Instance();
            PlayerController* farmer = gc ? gc->Player.get() : nullptr;
            // Checked each frame, so the bubble comes and goes as the farmer walks up or away;
            // with no farmer it is hidden.
            SetIsShowingBubble(farmer && (transform()->position() - farmer->transform()->position()).sqrMagnitude() <=
                                             BUBBLE_SQR_DISTANCE);
            break;
        }
        default: break;
    }
}

void WorkerController::OnObjectiveReached(StateMachine state) {
    switch (state) {
        case StateMachine::JoiningBarn: {
            GameController* gc = GameController::Instance();
            // The transfer is told when nobody can watch it: the worker is off screen or a
            // mini-game is running. A worker without a renderer counts as unseen.
            bool unseen = !Renderer || !Renderer->isVisible();
            TransferToBarn(unseen || (gc && gc->IsInMiniGame));
            break;
        }
        case StateMachine::JoiningField: {
            Barn* barn = _associatedBarn.get();
            // A crop the barn does not stock counts as full: there is nowhere to put it.
            if (!barn || barn->Stock(Crop()) >= barn->Capacity()) {
                StopWorking();
                break;
            }
            JoinFarthestFieldCell();
            State = StateMachine::Cultivating;
            break;
        }
        // StateStep calls this from the two joining states, both handled above; another state is
        // logged and left unchanged.
        default:
            Log::Error("State " + std::to_string(static_cast<int>(state)) + " not handled");
            break;
    }
}

// -------------------------------------------------------------- 4. walking to the field and the master field

Field* WorkerController::GetMasterField(bool refresh) {
    // Returns the cached field while it has cells or cells still to make; otherwise it searches
    // Fields in order and caches the first master found. A refresh forces the search, and null
    // means that no field has a master.
    if (refresh) _connectedMasterField = nullptr;
    if (Field* cached = _connectedMasterField.get(); cached && (!cached->FieldCells.empty() || cached->HasCellsToMake()))
        return cached;
    _connectedMasterField = nullptr;
    for (auto& f : Fields) {
        if (!f) continue;
        std::vector<Field*> masters = f->FindMasterFields();
        if (!masters.empty()) {
            _connectedMasterField = Ref<Field>(masters[0]);
            return masters[0];
        }
    }
    return nullptr;
}

// A cached field is enough here, without a look at its cells, so callers must still check the
// result of GetMasterField for null, as CanReachMasterField does.
bool WorkerController::HasMasterField() { return _connectedMasterField || GetMasterField(false); }

bool WorkerController::CanReachMasterField(Barn* barn) {
    if (!barn || !HasMasterField()) return false;
    Field* master = GetMasterField(false);
    Parcel* from = barn->Parcel.get();
    Parcel* to = master ? master->ParentParcel() : nullptr;
    return from && to && from->FindPathTo(to).has_value();
}

Parcel* WorkerController::ParcelUnder() const {
    WorldController* wc = WorldController::Instance();
    Vector3 p = VisualRoot ? VisualRoot->position() : transform()->position();
    return wc ? wc->GetParcelAtPosition(p.x, p.z) : nullptr;
}

// Runs each frame in Idle. Whenever something is lacking, such as an unlocked field parcel or a
// route, it returns with the state unchanged and so tries again on the next frame.
void WorkerController::JoinField() {
    Field* master = GetMasterField(true);
    if (!master) return;
    Parcel* fieldParcel = master->ParentParcel();
    if (!fieldParcel || fieldParcel->IsLocked) return;
    Parcel* start = ParcelUnder();
    if (!start) return;
    auto route = start->FindPathTo(fieldParcel);
    if (!route) return;
    // The route becomes the positions of its parcels, which StateStep walks through from front to
    // back.
    _path.clear();
    for (Parcel* p : *route) _path.push_back(p->transform()->position());
    State = StateMachine::JoiningField;
}

// ----------------------------------------------------------------------------------- 5. crossing the field

Vector3 WorkerController::GetRandomFieldPosition() {
    Field* master = GetMasterField(false);
    // The worker's own position counts as reached at once in StateStep, so without a field or
    // cells the next choice follows in the same frame.
    if (!master) return transform()->position();
    // Made before the empty check, since a field may so far hold only cells waiting to be made.
    master->MakeWaitingCells();
    if (master->FieldCells.empty()) return transform()->position();
    FieldCell* cell = master->FieldCells[Random::Range(0, static_cast<int>(master->FieldCells.size()))];
    return cell->transform()->position();
}

void WorkerController::JoinFarthestFieldCell() {
    // A walk has two legs. The first call aims at the corner and keeps the far cell in
    // _nextTargetPos; the call made at the corner takes that cell without a new search.
    if (_nextTargetPos) {
        _targetPos = _nextTargetPos;
        _nextTargetPos.reset();
        return;
    }
    Field* master = GetMasterField(false);
    if (master) {
        master->MakeWaitingCells();
        // A cell in the same state as the field still needs the present work; the others are left
        // out of the choice.
        std::vector<Vector3> open;
        for (FieldCell* c : master->FieldCells)
            if (c->CurrentState() == master->FieldState()) open.push_back(c->transform()->position());
        Vector3 w = transform()->position();
        int i = WorkerRules::FarthestCell(open, w.x, w.z);
        if (i >= 0) {
            Vector3 F = open[i];
            // Describes the cell at a possible corner, for Corner to choose from; where the field
            // gives no cell the default CornerCell is returned.
            auto probe = [master](const Vector3& at) {
                WorkerRules::CornerCell c;
                if (FieldCell* cell = master->GetClosestFieldCellToPos(at, false)) {
                    c.exists = true;
                    c.needsWork = cell->CurrentState() == master->FieldState();
                }
                return c;
            };
            Vector3 corner = WorkerRules::Corner(w.x, w.z, F.x, F.y, F.z, probe(Vector3(F.x, F.y, w.z)),
                                                 probe(Vector3(w.x, F.y, F.z)));
            _nextTargetPos = F;
            Vector2 r = Random::insideUnitCircle();
            // The corner is blurred by up to 0.2, so that walks do not all follow exactly the same
            // line; the far cell itself is kept exact.
            _targetPos = Vector3(corner.x + 0.2f * r.x, F.y, corner.z + 0.2f * r.y);
        }
    }
    if (State != StateMachine::WaitingForInput) SetIsShowingBubble(false);
    // The field's state is cast straight to a tool, so the two enumerations must keep matching
    // values.
    if (CurrentField) TakeTool(static_cast<ToolState>(CurrentField->FieldState()));
}

// ----------------------------------------------------------------------------------- 6. the barn-full wait

void WorkerController::HangScythe(bool idle) {
    // Moves the harvest tool to the idle or the base hook and clears its local position, turn and
    // scale, so it takes the hook's own. It is visible only in the idle case; without a hook it
    // keeps its place and just the visibility changes.
    HumanSkin* skin = SkinInstance.get();
    if (!skin) return;
    const ToolObjects* scythe = skin->Tool(ToolState::Harvest);
    GameObject* obj = scythe && !scythe->Objs.empty() ? scythe->Objs[0].get() : nullptr;
    Transform* hook = idle ? skin->SyntheWaypointIdle.get() : skin->SyntheWaypointBase.get();
    if (!obj) return;
    if (hook) {
        obj->transform()->SetParent(hook, false);
        obj->transform()->SetLocalPosition(Vector3::zero());
        obj->transform()->SetLocalRotation(Quaternion::identity());
        obj->transform()->SetLocalScale(Vector3::one());
    }
    obj->SetActive(idle);
}

// Puts the worker into the wait for a full barn. _isBarnFull goes with the state: it keeps the
// stuck check from sending a worker home for standing still and lets OnEnable resume the wait.
void WorkerController::StopWorking() {
    FieldTool = ToolState::Null;
    State = StateMachine::WaitingForInput;
    _isBarnFull = true;
    SetAnimState(AnimState::WorkerIdle, false);
    HangScythe(true);
    if (Transform* root = VisualRoot.get()) DOLocalRotate(root, Vector3::zero(), 0.3f).SetLink(gameObject());
}

// Undoes StopWorking: from Idle the next StateStep looks for a field again. The turn begun by
// StopWorking is killed, so that it cannot go on turning the body of a walking worker.
void WorkerController::ContinueWorking() {
    _isBarnFull = false;
    State = StateMachine::Idle;
    SetAnimState(AnimState::Idle, false);
    HangScythe(false);
    if (Transform* root = VisualRoot.get()) Tweens::Kill(root);
}

// ----------------------------------------------------------------------------------- 7. the anti-stuck check

void WorkerController::ResetAntiStuckSystemValues() {
    _deltaMove = 0;
    _checkCount = 0;
}

void WorkerController::AntiStuckCheck() {
    Vector3 here = transform()->position();
    _antiStuckTimeOutTimer -= Time::deltaTime();
    // Adds up the path walked, not the distance from a starting point, so a worker going to and
    // fro counts as moving.
    _deltaMove += (here - _lastStuckCheckPos).magnitude();
    _lastStuckCheckPos = here;
    if (_antiStuckTimeOutTimer > 0) return;
    _antiStuckTimeOutTimer = INTERVAL_TIMEOUT_CHECK;
    // A waiting worker is meant to stand still, so its counters start afresh at each interval.
    if (_isBarnFull) {
        ResetAntiStuckSystemValues();
        return;
    }
    // The verdict comes after NB_CHECKS_BEFORE_RESET intervals, on the distance walked over all of
    // them together; one slow interval is not enough.
    if (++_checkCount < NB_CHECKS_BEFORE_RESET) return;
    if (_deltaMove > WorkerRules::STUCK_DISTANCE) {
        ResetAntiStuckSystemValues();
        return;
    }
    // Back at the home spot; what the worker carries is not lost: a full purse goes on to the barn.
    const int carried = _purse;
    ResetWorker(false);
    if (carried > 0) {
        _purse = carried;
        UpdateGrainBagSize(true, 0.2f);
        // ResetWorker has left the state at Idle, so a worker with a part-filled purse looks for
        // its field again; a full one is sent to the barn instead.
        if (_purse >= _purseCapacity) {
            State = StateMachine::JoiningBarn;
            FindPathToBarn();
        }
    }
}

// ------------------------------------------------------------------------------------------- 8. the bubble

bool WorkerController::IsShowingBubble() const {
    UIController* ui = UIController::Instance();
    MerchandBubble* bubble = ui ? ui->Bubble.get() : nullptr;
    // The bubble belongs to the UI and is shared, so its target tells whether it is this worker's.
    return bubble && bubble->Target() == transform();
}

// Returns early when nothing would change. A worker that is not the target therefore cannot close
// a bubble shown for another one, though it may take the bubble over by showing its own.
void WorkerController::SetIsShowingBubble(bool show) {
    UIController* ui = UIController::Instance();
    MerchandBubble* bubble = ui ? ui->Bubble.get() : nullptr;
    if (!bubble || show == IsShowingBubble()) return;
    if (show) {
        LocalizationManager* loc = LocalizationManager::Instance();
        // Without a localization manager the key itself is shown as the text.
        bubble->Active(loc ? loc->Localize("MyBarnIsFull") : std::string("MyBarnIsFull"), transform());
    } else {
        bubble->Desactive();
    }
}

// ------------------------------------------------------------------------------------------ 9. registration

namespace {
// Registered at program start, so that scenes can fill the fields and ContinueWorking and
// ChangeSkin can be called by name. Level and State are marked as not serialized.
const auto WORKER = reflect::Class<WorkerController>("WorkerController")
                        .Base<HumanController>()
                        .Field("Fields", &WorkerController::Fields)
                        .Field("CollectRoot", &WorkerController::CollectRoot)
                        .Field("MinRunningAnimSpeed", &WorkerController::MinRunningAnimSpeed)
                        .Field("MaxRunningAnimSpeed", &WorkerController::MaxRunningAnimSpeed)
                        .Field("Level", &WorkerController::Level)
                        .NotSerialized()
                        .Field("State", &WorkerController::State)
                        .NotSerialized()
                        .Method("ContinueWorking", &WorkerController::ContinueWorking)
                        .Method("ChangeSkin", &WorkerController::ChangeSkin)
                        .Params({"skinID"});

const auto WORKER_STATES = reflect::Enum<WorkerController::StateMachine>("WorkerController.StateMachine")
                               .Value("None", WorkerController::StateMachine::None)
                               .Value("Idle", WorkerController::StateMachine::Idle)
                               .Value("JoiningField", WorkerController::StateMachine::JoiningField)
                               .Value("Cultivating", WorkerController::StateMachine::Cultivating)
                               .Value("JoiningBarn", WorkerController::StateMachine::JoiningBarn)
                               .Value("WaitingForInput", WorkerController::StateMachine::WaitingForInput);

// The scene-side companion that nothing reads.
class WorkerPrison : public Component {
public:
    ENGINE_COMPONENT(WorkerPrison)
    Ref<WorkerController> Worker;
};
const auto PRISON = reflect::Class<WorkerPrison>("WorkerPrison").Base<Component>().Field("Worker", &WorkerPrison::Worker);
}  // namespace

}  // namespace farm
