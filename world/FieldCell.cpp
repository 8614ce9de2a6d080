// Field cells: the work timer, the stage change with its soil colour and plant, and the harvest's drops.

#include "world/FieldCell.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/Renderer.h"
#include "engine/services/Random.h"
#include "engine/time/Clock.h"
#include "engine/time/Time.h"
#include "characters/PlayerController.h"
#include "characters/WorkerController.h"
#include "farm/CropData.h"
#include "farm/GameController.h"
#include "framework/FarmSoundManager.h"
#include "world/Drop.h"
#include "world/Grower.h"
#include "world/World.h"
#include "world/WorldController.h"

namespace farm {

using namespace engine;

// Runs one soil cell through the Seed, Water, Harvest cycle. Interact gathers work time, Upgrade
// picks the next stage once the crop's time is reached, and ChangeState applies it: it reports to
// the owning field, swaps the plant and recolours the soil. The return to Seed is the harvest,
// paid out through SpawnDrops or straight into a worker's purse. A cell must be bound to a field
// first, or Interact only counts time. The haptics time is static, so all cells share one limit.
float FieldCell::_lastHaptics = 0;
DateTime FieldCell::_lastRareDrop = DateTime::MinValue();

namespace {

bool IsFarmer(Component* entity) { return dynamic_cast<PlayerController*>(entity) != nullptr; }

World* CurrentWorld() {
    WorldController* wc = WorldController::Instance();
    return wc ? wc->CurrentWorld() : nullptr;
}

}  // namespace

// Copies only the template's references and drying time. Field, stage, timer and plant start
// fresh, so a clone belongs to no field until BindToField.
FieldCell::FieldCell(const FieldCell& other)
    : Component(other),
      FieldRoot(other.FieldRoot),
      PlantRoot(other.PlantRoot),
      ChangeStateParticles(other.ChangeStateParticles),
      DryingDuration(other.DryingDuration) {}

// The timer is tested before this frame's time is added. With 0.5 s needed and 0.2 s frames, the
// tests see 0, 0.2, 0.4 and 0.6, so the fourth call upgrades. A cell already ahead of its field's
// stage waits here, but its time still counts.
void FieldCell::Interact(Component* sender) {
    if (_field && _state == _field->FieldState() && _field->Crop &&
        _timer >= _field->Crop->TimerOf(static_cast<int>(_state)))
        Upgrade(sender);
    _timer += Time::deltaTime();
}

// An unseen cell changes instantly, without tweens or drops. A visible one in a mini game still
// animates but throws no drops. The entity is null when the field finishes its last cells itself.
void FieldCell::Upgrade(Component* entity) {
    MeshRenderer* root = FieldRoot.get();
    bool visible = root && root->isVisible();
    GameController* gc = GameController::Instance();
    bool inMiniGame = gc && gc->IsInMiniGame;
    ChangeState(Field::Next(_state), true, visible && !inMiniGame, entity, !visible, false);
}

// Sets the stage directly rather than through ChangeState, so the field isn't told and can't
// advance while it is merging groups.
void FieldCell::Init() {
    _timer = 0;
    _state = Field::State::Seed;
    if (World* w = CurrentWorld()) SetColorViaMaterialPropertyBlock(w->FieldCellDryColor);
}

// The cell is not taken out of its old field's list: Field::InitCells is looping over that list
// and clears it afterwards. The early return keeps a cell from being listed twice in one field.
void FieldCell::BindToField(Field* field) {
    if (_field == field) return;
    _field = field;
    field->FieldCells.push_back(this);
    if (field->Crop) gameObject()->SetName("FieldCell" + field->Crop->cropName);
}

// Gives the colour tweens their start value, so a change begins from the colour now showing, even
// halfway through drying.
Color FieldCell::CurrentColor() const {
    MeshRenderer* r = FieldRoot.get();
    if (!r) return Color::clear();
    MaterialPropertyBlock block;
    r->GetPropertyBlock(block);
    if (block.HasColor("_Color")) return block.GetColor("_Color");
    return r->sharedMaterial() ? r->sharedMaterial()->color() : Color::white();
}

void FieldCell::SetColorViaMaterialPropertyBlock(const Color& color) {
    MeshRenderer* r = FieldRoot.get();
    if (!r) return;
    if (!_propertyBlock) _propertyBlock = std::make_unique<MaterialPropertyBlock>();
    // Reading the renderer's block first keeps its other properties. Writing to a block instead of
    // the material leaves cells that share the material unchanged.
    r->GetPropertyBlock(*_propertyBlock);
    _propertyBlock->SetColor("_Color", color);
    r->SetPropertyBlock(*_propertyBlock);
}

void FieldCell::ChangeState(Field::State newState, bool playParticles, bool spawn, Component* entity, bool instant,
                            bool init) {
    _state = newState;
    _timer = 0;
    const bool isPlayer = IsFarmer(entity);
    World* world = CurrentWorld();
    if (newState == Field::State::Water && init && world) SetColorViaMaterialPropertyBlock(world->FieldCellDryColor);
    // The stage must already be set here, because the field counts the cells still at its own
    // stage. When the 22nd of 25 cells is sown, 3 remain, which is within the tolerance, so the
    // field upgrades those through nested calls before this cell's plant is swapped.
    if (!init && _field) _field->OnCellStateChanged(this, isPlayer);
    if (GameObject* plant = _currentCropObject.get()) Object::Destroy(plant);
    _currentCropObject = nullptr;
    if (GameObject* p = ChangeStateParticles.get()) p->SetActive(playParticles && !instant);
    CropData* crop = _field ? _field->Crop : nullptr;
    GameObject* fieldRootObject = FieldRoot ? FieldRoot->gameObject() : nullptr;

    if (newState == Field::State::Water || newState == Field::State::Harvest) {
        // Several cells can change in one frame; the shared time keeps pulses more than 0.1 s
        // apart.
        if (isPlayer && Time::time() > _lastHaptics + 0.1f) {
            GameController::TriggerHaptics(HapticFeedbackType::SelectionChange);
            _lastHaptics = Time::time();
        }
        if (newState == Field::State::Harvest) {
            // Drying may still be running, since the Water stage leaves it alone. Two live tweens
            // would both write the soil colour.
            _cellColorTween.Kill();
            Color wet = world ? world->FieldCellWetColor : Color::black();
            if (instant || !fieldRootObject) {
                SetColorViaMaterialPropertyBlock(wet);
            } else {
                Ref<FieldCell> self(this);
                _cellColorTween = Tweens::To<Color>([self] { return self ? self->CurrentColor() : Color::clear(); },
                                                    [self](const Color& c) {
                                                        if (self) self->SetColorViaMaterialPropertyBlock(c);
                                                    },
                                                    wet, 1.0f)
                                      .SetEase(Ease::Linear)
                                      .SetLink(fieldRootObject);
            }
            if (!init && isPlayer)
                if (auto* s = FarmSoundManager::Instance()) s->Play("PlantGrowing", true, 0.15f, 1);
        }
        // Seed has no plant, so Water (1) uses Prefabs[0] and Harvest (2) uses Prefabs[1]. A
        // missing prefab leaves the stage bare.
        int index = static_cast<int>(newState) - 1;
        if (crop && index < static_cast<int>(crop->Prefabs.size()) && crop->Prefabs[index] && PlantRoot) {
            GameObject* plant = GameObject::Instantiate(crop->Prefabs[index].get(), PlantRoot.get());
            plant->transform()->SetLocalPosition(Vector3::zero());
            GameController* gc = GameController::Instance();
            bool randomEach = !gc || gc->RandomRotEachStateOfPlant;
            // A zero rotation means none has been picked yet. With per-stage rotation off, the
            // first yaw is kept, so the plant doesn't turn as it grows.
            if (randomEach || (_lastPlantRotation.x == 0 && _lastPlantRotation.y == 0 && _lastPlantRotation.z == 0))
                _lastPlantRotation = Vector3(0, Random::Range(0.0f, 360.0f), 0);
            plant->transform()->SetLocalEulerAngles(_lastPlantRotation);
            _currentCropObject = plant;
            for (Grower* g : plant->GetComponentsInChildren<Grower>(true)) g->Grow(instant);
        }
    } else {
        _cellColorTween.Kill();
        Color dry = world ? world->FieldCellDryColor : Color::white();
        if (instant || !fieldRootObject) {
            SetColorViaMaterialPropertyBlock(dry);
        } else {
            Ref<FieldCell> self(this);
            _cellColorTween = Tweens::To<Color>([self] { return self ? self->CurrentColor() : Color::clear(); },
                                                [self](const Color& c) {
                                                    if (self) self->SetColorViaMaterialPropertyBlock(c);
                                                },
                                                dry, DryingDuration)
                                  .SetEase(Ease::Linear)
                                  .SetDelay(1.0f)
                                  .SetLink(fieldRootObject);
            if (playParticles && crop && crop->DestroyFX && PlantRoot)
                GameObject::Instantiate(crop->DestroyFX.get(), PlantRoot.get())
                    ->transform()
                    ->SetLocalPosition(Vector3::zero());
        }
        // A harvest throws its crops only when it is seen; an unseen worker's goes straight to its purse,
        // and a farmer's unseen one, or a reset, yields nothing.
        if (!init && spawn) {
            SpawnDrops(entity);
        } else if (!init && crop) {
            // With no drops to wait for, the purse is told once, whatever the amount.
            if (auto* worker = dynamic_cast<WorkerController*>(entity)) {
                worker->IncreasePurseQuantity(crop->DropAmount.GetRandom());
                worker->OnDropAddedToPurse();
            }
        }
    }
}

// Whoever is not a worker, a null entity included, takes the farmer's path. For n = 3, a worker's
// purse gets 3 at once and three drops fly to it; otherwise three drops each book 1 unit into the
// inventory.
void FieldCell::SpawnDrops(Component* entity) {
    CropData* crop = _field ? _field->Crop : nullptr;
    if (!crop) return;
    int n = crop->DropAmount.GetRandom();
    // A worker's harvest fills its purse at once; the drops fly to it and only grow its bag.
    if (auto* worker = dynamic_cast<WorkerController*>(entity)) {
        worker->IncreasePurseQuantity(n);
        Vector3 from = PlantRoot ? PlantRoot->position() : transform()->position();
        Ref<WorkerController> who(worker);
        for (int k = 0; k < n; ++k) {
            Drop* drop = MakeCropDrop(crop);
            if (!drop) continue;
            // ThrowDrop works out only the landing point and moves the drop from where it stands,
            // so it must be placed at the plant first.
            drop->transform()->SetPosition(from);
            drop->Init(crop, false);
            drop->transform()->SetLocalScale(Vector3::one() * crop->DropSpriteScale);
            Ref<Drop> ref(drop);
            // Throw and flight can last 1.7 s (0.2 delay, 1.0 throw, 0.5 flight), and the worker
            // may be gone by then. The drop is then just removed, as its amount is already booked.
            ThrowDrop(drop->gameObject(), from, [ref, who] {
                if (!ref) return;
                if (!who) {
                    ref->DestroyDrop();
                    return;
                }
                Transform* to = who->CollectRoot ? who->CollectRoot.get() : who->transform();
                ref->Attract(to, [who] {
                    if (who) who->OnDropAddedToPurse();
                });
            });
        }
        return;
    }
    if (Time::time() > _lastHaptics + 0.1f) {
        GameController::TriggerHaptics(HapticFeedbackType::SelectionChange);
        _lastHaptics = Time::time();
    }
    if (auto* s = FarmSoundManager::Instance()) s->PlayOnce("CropPlop", true, 0.8f, Random::Range(0.8f, 1.2f), 0.1f);
    if (n < 1) return;
    Vector3 origin = PlantRoot ? PlantRoot->position() : transform()->position();
    for (int k = 0; k < n; ++k) {
        Drop* drop = MakeCropDrop(crop);
        if (!drop) continue;
        drop->transform()->SetPosition(origin);
        drop->Init(crop, false);
        drop->transform()->SetLocalScale(Vector3::one() * crop->DropSpriteScale);
        Ref<Drop> ref(drop);
        // The unit is booked 0.2 s after landing, not at harvest.
        ThrowDrop(drop->gameObject(), origin, [ref] {
            if (ref) ref->Collect(0.2f, 1);
        });
    }
}

}  // namespace farm
