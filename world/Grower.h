#pragma once
// The small components on plant templates: a grower animates a plant's arrival in two eased scale phases
// (grapes turn, pineapples and pumpkins tilt, pumpkins take a random size, wheat ripens in colour); a crop
// mover bends a plant or a decoration away from whatever walks through it.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/tween/Ease.h"

namespace engine {
class Collider;
class MeshRenderer;
}  // namespace engine

namespace farm {

class Grower : public engine::Component {
public:
    ENGINE_COMPONENT(Grower)

    bool IsGrowing = false;
    engine::Vector3 StartScale = engine::Vector3::one();
    engine::Vector3 MiddleScale = engine::Vector3::one();
    engine::Vector3 EndScale = engine::Vector3::one();
    float Delay = 0;
    float StartPhaseTime = 0;
    engine::Ease StartPhaseEase = engine::Ease::OutElastic;
    float EndPhaseTime = 0;
    engine::Ease EndPhaseEase = engine::Ease::OutQuad;
    engine::Ref<engine::Transform> VisualRoot;
    bool FromZero = true;
    bool ResetGlobalRotation = false;
    bool ForceGrowAtStart = false;
    engine::Ref<engine::GameObject> ActiveOnGrown;
    engine::Ref<engine::GameObject> DesactiveOnGrown;

    virtual void Grow(bool instant);
    void Start() override;
};

class GrapeGrower : public Grower {
public:
    ENGINE_COMPONENT(GrapeGrower)
    float YRotation = 0;
    float MinMaxRange = 0;
    void Grow(bool instant) override;
};

class PineappleGrower : public Grower {
public:
    ENGINE_COMPONENT(PineappleGrower)
    float RandomRotMultiplier = 5;
    void Grow(bool instant) override;
};

class PumpkinGrower : public Grower {
public:
    ENGINE_COMPONENT(PumpkinGrower)
    float RandomRotMultiplier = 5;
    float RandomScaleMultiplier = 1.2f;
    float ScalePower = 1.5f;
    engine::Vector3 MinEndScale;
    engine::Vector3 MaxEndScale;
    void Grow(bool instant) override;
};

class WheatGrower : public Grower {
public:
    ENGINE_COMPONENT(WheatGrower)
    engine::Color BaseColor = engine::Color::white();
    engine::Color BaseColorEmissive = engine::Color::black();
    engine::Color GrownColor = engine::Color::white();
    engine::Color GrownColorEmissive = engine::Color::black();
    engine::Ref<engine::MeshRenderer> Renderer;
    void Grow(bool instant) override;
};

class CropMover : public engine::Component {
public:
    ENGINE_COMPONENT(CropMover)
    static constexpr float _contactDist = 0.9f;
    engine::Ref<engine::Transform> VisualRoot;
    float mult = 100;

    void Start() override;
    void OnTriggerStay(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;

private:
    engine::Ref<Grower> _grower;
    float _oldIntensity = 0;
};

}  // namespace farm
