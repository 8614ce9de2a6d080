// The farmer's touch of the world. Sections: finding detectables, contacts, the tool volume, proposals,
// the work animation, working the volume, the HUD's proposals.
#include <algorithm>
#include <array>

#include "characters/FarmerHud.h"
#include "characters/HumanSkin.h"
#include "characters/PlayerController.h"
#include "characters/SceneLayers.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"
#include "engine/render/Renderer.h"
#include "engine/time/Time.h"
#include "ui/ToolBox.h"
#include "world/FieldCell.h"
#include "world/IDetectable.h"
#include "world/Producers.h"

namespace farm {

using namespace engine;

// ---- finding detectables ----

namespace {
// Passed to every overlap query here, so trigger colliders are reported as well as solid ones.
constexpr auto COLLIDE = QueryTriggerInteraction::Collide;

// IDetectable is an interface beside Component, so it takes a dynamic_cast to find. The first
// match in component order wins; null when the object has none.
IDetectable* DetectableOn(const GameObject* go) {
    for (auto& c : go->components())
        if (auto* d = dynamic_cast<IDetectable*>(c.get())) return d;
    return nullptr;
}

// Starts at the object itself and climbs, so the nearest detectable wins when several are nested.
IDetectable* DetectableInParents(const GameObject* go) {
    for (; go; go = go->parentObject())
        if (IDetectable* d = DetectableOn(go)) return d;
    return nullptr;
}

// The field cell on the collider's own object, if that is what it is.
FieldCell* CellOn(const GameObject* go) {
    // The static_cast rests entirely on the exact type name: a class reporting another name is not
    // found, and no other class may report this one.
    for (auto& c : go->components())
        if (std::string_view(c->TypeName()) == "FieldCell") return static_cast<FieldCell*>(c.get());
    return nullptr;
}

Tree* TreeOn(const GameObject* go) {
    for (auto& c : go->components())
        if (std::string_view(c->TypeName()) == "Tree") return static_cast<Tree*>(c.get());
    return nullptr;
}

Component* OfKind(const GameObject* go, std::string_view kind) {
    for (auto& c : go->components())
        if (kind == c->TypeName()) return c.get();
    return nullptr;
}

bool IsSpecialCharacter(std::string_view type) {
    return type == "SpecialPNJ" || type == "SuperMerchandPNJ" || type == "CowboyPNJ" || type == "BarnPNJ" ||
           type == "TreePNJ";
}
}  // namespace

// ---- contacts ----

void PlayerController::TouchContacts() {
    // _hits is shared scratch: Propose and WorkAnimation refill it later in the frame, so its
    // contents must not be relied on across steps.
    _hits = Physics::OverlapSphere(transform()->position(), CONTACT_RADIUS, SceneLayers::ContactMask(), COLLIDE);
    // One interaction per touched thing and frame, however many colliders it has.
    std::array<IDetectable*, 32> done{};
    size_t count = 0;
    for (Collider* c : _hits) {
        IDetectable* d = DetectableInParents(c->gameObject());
        if (!d || std::find(done.begin(), done.begin() + count, d) != done.begin() + count) continue;
        // The size check keeps the write inside the array. Once 32 things are recorded, further
        // ones are still interacted with but no longer remembered.
        if (count < done.size()) done[count++] = d;
        d->Interact(this);
        if (!SkinInstance) return;  // the interaction took the farmer apart (a scene change)
    }
}

// ---- the tool volume ----

int PlayerController::ToolVolume(std::span<Collider*> out) {
    // Fills `out` and returns how many entries are valid. The shape follows FieldTool as it stands
    // before Propose and WorkAnimation run, so the tool may already be dropped when WorkToolVolume
    // goes through the result.
    const uint32_t mask = SceneLayers::DetectionMask();
    Vector3 pos = transform()->position();
    Vector3 forward = VisualRoot ? VisualRoot->forward() : transform()->forward();
    HumanSkin* skin = SkinInstance.get();
    switch (FieldTool) {
        case ToolState::Water: {
            Transform* can = skin && skin->WateringCanRoot ? skin->WateringCanRoot.get() : transform();
            if (IsSuperFarmer) {
                return Physics::OverlapBoxNonAlloc(pos + forward * 2, SuperFarmerMode.BoundWater, out, can->rotation(),
                                                   mask, COLLIDE);
            }
            Vector3 w = WaterBox();
            // The capsule lies across the can's forward direction: x is the distance ahead, y the
            // offset of each end to the side, z the radius. With (1, 0.5, 0.3) it is centred 1
            // ahead and spans 2 * (0.5 + 0.3) = 1.6 from side to side.
            Vector3 ahead = can->position() + can->forward() * w.x;
            return Physics::OverlapCapsuleNonAlloc(ahead - can->right() * w.y, ahead + can->right() * w.y, w.z, out,
                                                   mask, COLLIDE);
        }
        case ToolState::Harvest: {
            // Without a skin, a scythe object or a mesh on it, super-farmer harvesting falls
            // through to the ordinary box below.
            if (IsSuperFarmer && skin) {
                const ToolObjects* scythe = skin->Tool(ToolState::Harvest);
                GameObject* obj = scythe && !scythe->Objs.empty() ? scythe->Objs[0].get() : nullptr;
                MeshFilter* filter = obj ? obj->GetComponentInChildren<MeshFilter>(true) : nullptr;
                if (filter && filter->sharedMesh()) {
                    // The mesh's own box, placed and turned like the scythe.
                    Transform* t = filter->transform();
                    Bounds b = filter->sharedMesh()->bounds();
                    Vector3 half = Vector3::Scale(b.extents, t->lossyScale());
                    // A mirrored scale would give a negative half size: extent 0.5 at scale -2 is
                    // -1, made 1 here.
                    half = Vector3(std::abs(half.x), std::abs(half.y), std::abs(half.z));
                    return Physics::OverlapBoxNonAlloc(t->TransformPoint(b.center), half, out, t->rotation(), mask,
                                                       COLLIDE);
                }
            }
            return Physics::OverlapBoxNonAlloc(pos + forward, HarvestBox(), out,
                                               Quaternion::LookRotation(forward, Vector3::up()), mask, COLLIDE);
        }
        // Also covers ToolState::Null, so things ahead are still found with empty hands. Only x of
        // each bounds vector is used, as the sphere's radius.
        default:
            if (IsSuperFarmer)
                return Physics::OverlapSphereNonAlloc(pos + forward * 2, SuperFarmerMode.BoundSeed.x, out, mask,
                                                      COLLIDE);
            return Physics::OverlapSphereNonAlloc(pos + forward * 1.2f, SeedBox().x, out, mask, COLLIDE);
    }
}

// ---- proposals ----

void PlayerController::Propose() {
    IFarmerHud* hud = IFarmerHud::Current();
    _hits = Physics::OverlapSphere(transform()->position(), PROPOSAL_RADIUS, SceneLayers::DetectionMask(), COLLIDE);
    // The first recognised collider, in the query's order, ends the search, so at most one flag is
    // set. A plane sets none, so the checks after the loop then drop whatever was current.
    bool fieldFound = false, treeFound = false, pnjFound = false, spotFound = false;
    CropData* crop = nullptr;
    for (Collider* c : _hits) {
        GameObject* go = c->gameObject();
        if (Component* plane = OfKind(go, "Hydravion")) {
            if (hud) hud->ProposeHydravion(plane);
            break;
        }
        if (FieldCell* cell = CellOn(go)) {
            // A cell without a field is passed over and the search goes on to the next collider.
            if (!cell->ParentField()) continue;
            CurrentField = cell->ParentField();
            crop = CurrentField->Crop;
            fieldFound = true;
            break;
        }
        if (Tree* tree = TreeOn(go)) {
            CurrentTree = tree;
            treeFound = true;
            break;
        }
        Component* pnj = nullptr;
        for (auto& comp : go->components())
            if (IsSpecialCharacter(comp->TypeName())) pnj = comp.get();
        if (pnj) {
            pnjFound = true;
            // pnjFound is already set, so a character held back by this test does not count as
            // left. Without a HUD the character is still remembered, just not offered.
            if (pnj != CurrentPNJ.get() && !(hud && hud->WasContainingPNJ())) {
                // Cleared before the button is offered: neither a tree nor a field was found in
                // this pass, so the leaving checks below would otherwise call Hidetool right after
                // the offer.
                CurrentTree = nullptr;
                CurrentField = nullptr;
                CurrentPNJ = pnj;
                if (hud) {
                    hud->Hidetool();
                    hud->TryProposePNJButton(pnj);
                }
            }
            break;
        }
        if (Component* spot = OfKind(go, "FishingSpot")) {
            spotFound = true;
            auto* target = dynamic_cast<IFishingSpotTarget*>(spot);
            // A spot that is not ready is not remembered, so it is tried again each frame until it
            // can be offered.
            if (target && target->IsSchoolReady() && spot != CurrentFishingSpot.get() && hud) {
                CurrentFishingSpot = spot;
                hud->TryProposeFishing(spot);
            }
            break;
        }
    }

    // Leaving things.
    if ((crop && _prevCrop && _prevCrop != crop) || (!fieldFound && CurrentField)) {
        // Reached when no field is in range or the crop changed between two frames. Stepping from
        // crop A straight to crop B clears the field just found; the next frame sees B twice and
        // keeps it. Neighbouring fields sharing one crop do not count as leaving.
        CurrentField = nullptr;
        if (hud) hud->Hidetool();
        CheckAdEvents();
    }
    _prevCrop = crop;
    if (!treeFound && CurrentTree) {
        CurrentTree = nullptr;
        if (hud) hud->Hidetool();
    }
    if (!pnjFound && CurrentPNJ) {
        CurrentPNJ = nullptr;
        if (hud) hud->Hidetool();
    }
    if (!spotFound && CurrentFishingSpot) {
        CurrentFishingSpot = nullptr;
        if (hud) hud->Hidetool();
    }
}

// ---- the work animation ----

bool PlayerController::WorkAnimation() {
    // Becomes true only in a frame where a ripe cell is in reach; WorkToolVolume needs that to
    // slow the farmer while harvesting.
    bool harvesting = false;
    if (IsWorking() || _isShaking || _onBike) {
        if (FieldTool != ToolState::Harvest) return false;
        _hits = Physics::OverlapSphere(transform()->position() + Vector3(0, 1, 0), HARVEST_RADIUS,
                                       SceneLayers::DetectionMask(), COLLIDE);
        for (Collider* c : _hits) {
            FieldCell* cell = CellOn(c->gameObject());
            if (cell && cell->CurrentState() == Field::State::Harvest) {
                PlayAnimationForTask(ToolState::Harvest, false, false);
                SetAnimState(AnimState::Harvesting, false);
                _lastHarvestTime = Time::time();
                harvesting = true;
                break;
            }
        }
        // The pose outlasts the last ripe cell so that gaps between cells do not make it flicker.
        // With a last harvest at 10.0 s, it still holds at 10.8 s and goes idle at 11.1 s.
        if (!harvesting && _curAnimState == AnimState::Harvesting &&
            Time::time() - _lastHarvestTime > HARVEST_HOLD_SECONDS) {
            _taskInt = NO_TASK;
            SetAnimState(AnimState::Idle, false);
        }
        return harvesting;
    }
    // Must be tested before _taskInt is reset below. Idle is then set once as a task ends, and
    // later idle frames leave the animation state alone.
    if (_taskInt != NO_TASK) SetAnimState(AnimState::Idle, false);
    FieldTool = ToolState::Null;
    _taskInt = NO_TASK;
    return false;
}

// ---- working the volume ----

void PlayerController::WorkToolVolume(std::span<Collider*> inVolume, bool harvesting) {
    if (inVolume.empty()) {
        _speedMultiplier = 1;
        return;
    }
    // The slowest thing in the volume sets the pace: factors of 0.6 and 0.4 give 0.4, and nothing
    // can raise it above 1.
    float factor = 1;
    bool working = IsWorking();
    std::array<IDetectable*, 64> done{};
    size_t count = 0;
    for (Collider* c : inVolume) {
        if (!c) continue;
        // Looks at the collider's own object only, whereas touch contacts also search the parents.
        IDetectable* d = DetectableOn(c->gameObject());
        bool seen = d && std::find(done.begin(), done.begin() + count, d) != done.begin() + count;
        if (d && !seen) {
            if (count < done.size()) done[count++] = d;
            FieldCell* cell = CellOn(c->gameObject());
            // A cell is worked only when its state has the same number as the tool in hand, so
            // ToolState and Field::State must keep matching values. Detectables that are not cells
            // get the interaction whatever the tool.
            if (!cell || static_cast<int>(FieldTool) == static_cast<int>(cell->CurrentState())) d->Interact(this);
            if (!SkinInstance) return;
        }
        // Runs for repeated colliders too, which is harmless to a minimum. While working, `d` is
        // null for a collider without a detectable, so SpeedMultiplierFor has to accept null.
        float f = working ? SpeedMultiplierFor(d) : 1.0f;
        // Carrying the scythe through a field with nothing ripe in reach does not slow the farmer.
        if (FieldTool == ToolState::Harvest && !harvesting) f = 1;
        factor = std::min(factor, f);
    }
    _speedMultiplier = factor;
}

// ---- the HUD's proposals ----

void PlayerController::HudProposals() {
    // Relies on CurrentField and CurrentTree as Propose left them this frame. The field's state is
    // cast straight to the tool it calls for, and its first cell stands for the whole field. The
    // offer is repeated every frame until the tool in hand matches.
    IFarmerHud* hud = IFarmerHud::Current();
    if (!hud) return;
    if (CurrentField && static_cast<int>(FieldTool) != static_cast<int>(CurrentField->FieldState()) &&
        !CurrentField->FieldCells.empty() && CurrentField->FieldCells[0])
        hud->ProposeTool(CurrentField->FieldCells[0], static_cast<ToolState>(CurrentField->FieldState()));
    // Nothing is offered at a tree while it regrows at once.
    if (CurrentTree && !CurrentTree->IsInGrowingAnimation) hud->ProposeTool(CurrentTree.get(), ToolState::Null);
}

}  // namespace farm
