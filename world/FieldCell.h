#pragma once
// One soil cell of a field: a character working it with the tool of its stage moves it to the next stage
// once its timer has reached the crop's time for that stage; a harvest throws the crop's drops.

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/render/Material.h"
#include "engine/time/DateTime.h"
#include "engine/tween/Tween.h"
#include "world/Field.h"
#include "world/IDetectable.h"

namespace engine {
class MeshRenderer;
}

namespace farm {

class EntityController;
class HumanController;

class FieldCell : public engine::Component, public IDetectable {
public:
    ENGINE_COMPONENT(FieldCell)
    FieldCell() = default;
    FieldCell(const FieldCell& other);

    engine::Ref<engine::MeshRenderer> FieldRoot;
    engine::Ref<engine::Transform> PlantRoot;
    engine::Ref<engine::GameObject> ChangeStateParticles;
    float DryingDuration = 5;

    void Interact(engine::Component* sender) override;
    // `entity` is the character that did the work (null for none).
    void Upgrade(engine::Component* entity);
    void ChangeState(Field::State newState, bool playParticles, bool spawn, engine::Component* entity, bool instant,
                     bool init);
    void SpawnDrops(engine::Component* entity);
    void Init();
    void BindToField(Field* field);
    Field* ParentField() const { return _field; }
    Field::State CurrentState() const { return _state; }
    void SetColorViaMaterialPropertyBlock(const engine::Color& color);
    engine::Color CurrentColor() const;
    engine::GameObject* CurrentCropObject() const { return _currentCropObject.get(); }
    float Timer() const { return _timer; }

    static float _lastHaptics;
    static engine::DateTime _lastRareDrop;

private:
    Field::State _state = Field::State::Seed;
    Field* _field = nullptr;
    engine::Vector3 _lastPlantRotation;
    engine::Ref<engine::GameObject> _currentCropObject;
    engine::Tween _cellColorTween;
    // Made on the first colour change and kept: the soil's colour goes through it, no material is copied.
    std::unique_ptr<engine::MaterialPropertyBlock> _propertyBlock;
    float _timer = 0;
};

}  // namespace farm
