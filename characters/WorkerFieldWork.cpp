// A barn worker's work. Sections: 1. the frame's field work, 2. the tool volume, 3. animals and the current
// field, 4. the work animation and working the volume, 5. the purse and the grain bag, 6. the way to the
// barn and the transfer, 7. skins.
#include <algorithm>

#include "characters/HumanSkin.h"
#include "characters/HumanSounds.h"
#include "characters/SceneLayers.h"
#include "characters/WorkerController.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/services/Random.h"
#include "engine/time/Time.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tween.h"
#include "farm/CropData.h"
#include "farm/GameController.h"
#include "online/AnalyticsManager.h"
#include "ui/BarnHUD.h"
#include "ui/SkinsLoader.h"
#include "ui/UIController.h"
#include "world/Barn.h"
#include "world/Drop.h"
#include "world/FieldCell.h"
#include "world/IDetectable.h"
#include "world/Parcel.h"
#include "world/WorldController.h"

namespace farm {

using namespace engine;

namespace {
// Makes the overlap queries below report trigger colliders as well as solid ones.
constexpr auto COLLIDE = QueryTriggerInteraction::Collide;
constexpr float ANIMAL_RADIUS = 1.25f;
constexpr float FIELD_RADIUS = 1.5f;
constexpr float HARVEST_RADIUS = 1.75f;

IDetectable* DetectableOn(const GameObject* go) {
    for (auto& c : go->components())
        if (auto* d = dynamic_cast<IDetectable*>(c.get())) return d;
    return nullptr;
}

// Starts at the object itself and climbs, so a collider on a child still resolves to the
// detectable above it. The tool volume uses DetectableOn instead, which does not climb.
IDetectable* DetectableInParents(const GameObject* go) {
    for (; go; go = go->parentObject())
        if (IDetectable* d = DetectableOn(go)) return d;
    return nullptr;
}

// The match is on the exact TypeName string, which is what justifies the static_cast. A component
// reporting another name is passed over, even if it derives from FieldCell.
FieldCell* CellOn(const GameObject* go) {
    for (auto& c : go->components())
        if (std::string_view(c->TypeName()) == "FieldCell") return static_cast<FieldCell*>(c.get());
    return nullptr;
}
}  // namespace

// ------------------------------------------------------------------------------- 1. the frame's field work

void WorkerController::FieldWork() {
    HumanSkin* skin = SkinInstance.get();
    if (skin && skin->WorkerBag) {
        bool show = FieldTool == ToolState::Null || FieldTool == ToolState::Harvest;
        if (skin->WorkerBag->activeSelf() != show) skin->WorkerBag->SetActive(show);
    }
    // Order matters: the volume is gathered with the tool held now, while WorkAnimation may empty
    // the hands before WorkToolVolume compares cells with FieldTool. The steps in between query
    // into _near, so _volume stays intact until it is worked.
    const int n = ToolVolume(_volume);
    TouchAnimals();
    TrackCurrentField();
    const bool harvesting = WorkAnimation();
    // A negative count cast to size_t would become a huge span, hence the clamp to 0.
    WorkToolVolume(std::span<Collider*>(_volume.data(), static_cast<size_t>(std::max(0, n))), harvesting);
    ShowToolInHand();
}

// -------------------------------------------------------------------------------------- 2. the tool volume

int WorkerController::ToolVolume(std::span<Collider*> out) {
    const uint32_t mask = SceneLayers::DetectionMask();
    GameController* gc = GameController::Instance();
    Vector3 pos = transform()->position();
    Vector3 forward = VisualRoot ? VisualRoot->forward() : transform()->forward();
    HumanSkin* skin = SkinInstance.get();
    switch (FieldTool) {
        // A capsule lying across the can's forward direction. With the fallback box (0.8, 1.5,
        // 1.5) its centre is 0.8 ahead, its axis runs 1.5 to each side and its radius is 1.25 *
        // 1.5 = 1.875.
        case ToolState::Water: {
            Transform* can = skin && skin->WateringCanRoot ? skin->WateringCanRoot.get() : transform();
            Vector3 w = gc ? gc->WaterBoundingBox : Vector3(0.8f, 1.5f, 1.5f);
            Vector3 ahead = can->position() + can->forward() * w.x;
            return Physics::OverlapCapsuleNonAlloc(ahead - can->right() * w.y, ahead + can->right() * w.y, 1.25f * w.z,
                                                   out, mask, COLLIDE);
        }
        case ToolState::Harvest: {
            // These are half extents: the fallback gives a box 1 wide, 3 high and 1 deep. Centred
            // one unit ahead and turned with the visual, it covers 0.5 to 1.5 in front of the
            // worker.
            Vector3 half = gc ? gc->HarvestBoundingBox : Vector3(0.5f, 1.5f, 0.5f);
            Quaternion turn = VisualRoot ? VisualRoot->rotation() : transform()->rotation();
            return Physics::OverlapBoxNonAlloc(pos + forward, half, out, turn, mask, COLLIDE);
        }
        // Empty hands land here too, so a worker without a tool still has a volume, and
        // WorkToolVolume can interact with detectables that are not cells. With the fallback
        // radius of 1.2 the sphere just reaches back to the worker's position.
        default:
            return Physics::OverlapSphereNonAlloc(pos + forward * 1.2f, gc ? gc->SeedBoundingBox.x : 1.2f, out, mask,
                                                  COLLIDE);
    }
}

// ---------------------------------------------------------------------- 3. animals and the current field

void WorkerController::TouchAnimals() {
    // The call is made per collider, so a detectable with two colliders in range gets two Interact
    // calls in the frame.
    const int n = Physics::OverlapSphereNonAlloc(transform()->position(), ANIMAL_RADIUS, _near,
                                                 1u << SceneLayers::ANIMAL, COLLIDE);
    for (int i = 0; i < n; ++i)
        if (IDetectable* d = DetectableInParents(_near[i]->gameObject())) d->Interact(this);
}

// The first cell in the query's results that has a parent field decides. Stepping straight from
// crop A to crop B leaves CurrentField null for one frame: the change clears it and stores B in
// _prevCrop, and the next frame sees no change and keeps the new field. Two fields of the same
// crop switch at once.
void WorkerController::TrackCurrentField() {
    const int n = Physics::OverlapSphereNonAlloc(transform()->position(), FIELD_RADIUS, _near,
                                                 SceneLayers::DetectionMask(), COLLIDE);
    Field* found = nullptr;
    for (int i = 0; i < n; ++i)
        if (FieldCell* cell = CellOn(_near[i]->gameObject()); cell && cell->ParentField()) {
            found = cell->ParentField();
            break;
        }
    CropData* crop = found ? found->Crop : nullptr;
    if (found && found != CurrentField.get()) CurrentField = Ref<Field>(found);
    if (!found || (crop && _prevCrop && crop != _prevCrop)) CurrentField = nullptr;
    _prevCrop = crop;
}

// ------------------------------------------------------------- 4. the work animation and working the volume

bool WorkerController::WorkAnimation() {
    // _taskInt is reset here, so the idle animation is requested once when work ends and not on
    // each idle frame. While the barn is full the animation is left alone.
    if (!IsWorking()) {
        if (_taskInt != NO_TASK && !_isBarnFull) SetAnimState(AnimState::Idle, false);
        FieldTool = ToolState::Null;
        _taskInt = NO_TASK;
        return false;
    }
    if (FieldTool != ToolState::Harvest) return false;
    // The centre is raised by 1, so at the height of the worker's position the sphere reaches
    // about 1.44 (the root of 1.75² - 1²), not the full 1.75.
    const int n = Physics::OverlapSphereNonAlloc(transform()->position() + Vector3(0, 1, 0), HARVEST_RADIUS, _near,
                                                 SceneLayers::DetectionMask(), COLLIDE);
    for (int i = 0; i < n; ++i)
        if (FieldCell* cell = CellOn(_near[i]->gameObject()); cell && cell->CurrentState() == Field::State::Harvest) {
            PlayAnimationForTask(ToolState::Harvest, false, false);
            SetAnimState(AnimState::Harvesting, false);
            _lastHarvestTime = Time::time();
            return true;
        }
    // One second of grace keeps the swing going across gaps between ripe cells: with the last ripe
    // cell seen at 10.0 it still runs at 10.9 and goes idle after 11.0.
    if (_curAnimState == AnimState::Harvesting && Time::time() - _lastHarvestTime > 1.0f) {
        _taskInt = NO_TASK;
        SetAnimState(AnimState::Idle, false);
    }
    return false;
}

// Interacts with what the tool volume caught and derives this frame's speed from it. The slowest
// entry wins: multipliers of 0.8 and 0.5 give 0.5. Starting from 1, the factor can only slow the
// worker, and an empty volume restores full speed.
void WorkerController::WorkToolVolume(std::span<Collider*> inVolume, bool harvesting) {
    const bool working = IsWorking();
    float factor = 1;
    for (Collider* c : inVolume) {
        if (!c) continue;
        IDetectable* d = DetectableOn(c->gameObject());
        if (d) {
            FieldCell* cell = CellOn(c->gameObject());
            // A cell is worked only when its state has the same integer value as the tool, so
            // ToolState and Field::State must keep matching values. ChangeSkin relies on the same
            // match.
            if (!cell) {
                d->Interact(this);
            } else if (static_cast<int>(FieldTool) == static_cast<int>(cell->CurrentState())) {
                d->Interact(this);
                // The harvest animation is left to WorkAnimation, which starts it from its own
                // range check.
                if (FieldTool != ToolState::Harvest) PlayAnimationForTask(FieldTool, false, false);
            }
        }
        float f = working ? GameController::GetSpeedMultiplierForDetectableType(d) : 1.0f;
        // With the scythe out but no ripe cell near, the worker crosses the field at full speed.
        if (FieldTool == ToolState::Harvest && !harvesting) f = 1;
        factor = std::min(factor, f);
    }
    _speedMultiplier = factor;
}

void WorkerController::ShowToolInHand() {
    HumanSkin* skin = SkinInstance.get();
    // During the barn-full wait the tool objects stay as they are; ChangeSkin calls HangScythe for
    // that state.
    if (_isBarnFull || !skin) return;
    // Tools is indexed by the ToolState value, so its order must follow the enum.
    for (size_t i = 0; i < skin->Tools.size(); ++i)
        for (auto& o : skin->Tools[i].Objs)
            if (GameObject* obj = o.get(); obj && obj->activeSelf() != (static_cast<int>(i) == static_cast<int>(FieldTool)))
                obj->SetActive(static_cast<int>(i) == static_cast<int>(FieldTool));
}

// ---------------------------------------------------------------------------- 5. the purse and the grain bag

void WorkerController::IncreasePurseQuantity(int amount) {
    // Zero and negative amounts are ignored, so the purse never shrinks here. The sum is made in
    // long long to avoid overflow and capped: 45 + 10 with a capacity of 50 stores 50 and drops
    // the other 5.
    if (amount <= 0) return;
    _purse = static_cast<int>(std::min<long long>(static_cast<long long>(_purse) + amount, _purseCapacity));
    // Filling the purse is what sends the worker to the barn. Further crops gathered on the way do
    // not restart the route.
    if (_purse < _purseCapacity || State == StateMachine::JoiningBarn) return;
    State = StateMachine::JoiningBarn;
    TakeTool(ToolState::Null);
    FindPathToBarn();
}

// IncreasePurseQuantity leaves the bag's size alone; this call brings it in line with the current
// _purse.
void WorkerController::OnDropAddedToPurse() { UpdateGrainBagSize(false, 0.2f); }

void WorkerController::UpdateGrainBagSize(bool instant, float duration) {
    HumanSkin* skin = SkinInstance.get();
    GameObject* bag = skin ? skin->WorkerBag.get() : nullptr;
    if (!bag) return;
    // The scale grows linearly with the fill: 25 of 50 gives 2.0, a full purse 3.0. The max avoids
    // dividing by a zero capacity.
    float s = Mathf::Lerp(GRAINBAG_DEFAULT_SCALE, GRAINBAG_MAX_SCALE,
                          static_cast<float>(_purse) / static_cast<float>(std::max(1, _purseCapacity)));
    Transform* t = bag->transform();
    if (instant) {
        t->SetLocalScale(Vector3(s, s, s));
        return;
    }
    // A resize still running would otherwise fight the new one over the same scale.
    Tweens::Kill(t);
    DOScale(t, Vector3(s, s, s), duration).SetEase(Ease::OutBack).SetLink(bag);
}

// ------------------------------------------------------------------------ 6. the way to the barn and the transfer

void WorkerController::FindPathToBarn() {
    // Cleared first, so each early return below leaves an empty path and not a stale one.
    _path.clear();
    Barn* barn = _associatedBarn.get();
    Parcel* start = ParcelUnder();
    if (!barn || !start || !barn->Parcel) return;
    auto route = start->FindPathTo(barn->Parcel.get());
    if (!route || route->empty()) return;
    for (Parcel* p : *route) _path.push_back(p->transform()->position());
    // The last waypoint becomes the docking spot, so the worker ends there and not at the barn
    // parcel's own position. A route of one parcel becomes just the docking spot.
    if (barn->DockingSpot) _path.back() = barn->DockingSpot->position();
}

// The whole purse is handed over at once; the drops are only for show. They start every 0.05 s,
// the last at 0.95 s, before the worker turns Idle at 1.25 s. An instant transfer skips the drops
// but keeps that wait. _transfering blocks a second transfer until then.
void WorkerController::TransferToBarn(bool instant) {
    if (_transfering) return;
    _transfering = true;
    if (Barn* barn = _associatedBarn.get()) barn->AddToBarn(Crop(), _purse);
    _purse = 0;
    UpdateGrainBagSize(false, 1);
    Ref<WorkerController> self(this);
    if (!instant)
        for (int i = 0; i < TRANSFER_DROPS; ++i)
            Tweens::DelayedCall(0.05f * static_cast<float>(i), [self] {
                if (self) self->SpawnDrop();
            }).SetLink(gameObject());
    Tweens::DelayedCall(TRANSFER_SECONDS, [self] {
        if (!self) return;
        self->State = StateMachine::Idle;
        self->_transfering = false;
    }).SetLink(gameObject());
}

void WorkerController::SpawnDrop() {
    CropData* crop = Crop();
    if (!crop) return;
    Drop* drop = MakeCropDrop(crop);
    if (!drop) return;
    const Vector3 P = transform()->position();
    drop->transform()->SetPosition(P);
    drop->Init(crop, false);
    if (dynamic_cast<SpriteDrop*>(drop)) drop->transform()->SetLocalScale(Vector3::one() * crop->DropSpriteScale);
    Ref<Drop> ref(drop);
    // Held as Refs because the barn or the drop may be gone when the delayed steps run.
    Ref<Barn> barn = _associatedBarn;
    ThrowDrop(drop->gameObject(), P, [ref, barn, crop] {
        Tweens::DelayedCall(0.2f, [ref, barn, crop] {
            if (!ref) return;
            BarnHUD* hud = barn ? barn->HUD.get() : nullptr;
            UIController* ui = UIController::Instance();
            // The icon flies only while the barn's HUD is on screen; the drop is destroyed either
            // way.
            if (hud && ui && hud->gameObject()->activeInHierarchy())
                if (RectTransform* to = hud->GetIconPosForCrop(crop))
                    ui->FlySprite(ref->transform()->position(), to, crop->Icon, crop->DropSpriteScale, 0.6f, 0, false,
                                  false, nullptr);
            ref->DestroyDrop();
        }).SetLink(ref->gameObject());
    });
}

// ------------------------------------------------------------------------------------------------ 7. skins

void WorkerController::ChangeSkin(const std::string& requested) {
    // A saved or typed id that names no skin (the save is outside input) dresses the base worker.
    const std::string skinID = SkinsLoader::IsKnownSkin(requested) ? requested : std::string("BaseWorker");
    HumanController::ChangeSkin(skinID);
    Barn* barn = _associatedBarn.get();
    // Compared before SaveSkin stores the new id, so putting on the skin already saved sends no
    // event.
    if (barn && skinID != barn->GetSkinIDForWorker(this))
        if (AnalyticsManager* a = AnalyticsManager::Instance()) a->TrackDesignEvent("SelectSkin:Worker:" + skinID, 0);
    if (barn) barn->SaveSkin(this, skinID);
    HumanSkin* skin = SkinInstance.get();
    if (!skin) return;
    if (skin->Bike) skin->Bike->SetActive(false);
    if (skin->BikeSpeed) skin->BikeSpeed->SetActive(false);
    if (auto* sounds = skin->GetComponentInChildren<PlayerSoundController>(true)) sounds->Disabled = true;
    // The skin brings its own bag and tools, so the worker's present state is applied to it again:
    // the hung scythe, the bag's size without a tween, the tool for the current field and its
    // animation.
    if (_isBarnFull) HangScythe(true);
    UpdateGrainBagSize(true, 0.2f);
    if (CurrentField) TakeTool(static_cast<ToolState>(CurrentField->FieldState()));
    PlayAnimationForTask(FieldTool, true, true);
}

}  // namespace farm
