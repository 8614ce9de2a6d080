#pragma once
// A preview of the fishing line for building the fishing scene: each frame it puts the water plane at
// `WaterLevel` and draws the line from `Tip` to `Hook` as the fishing game would, at its own `Tension`.
// Nothing in the game uses it.

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class GameObject;
class LineRenderer;
}  // namespace engine

namespace farm {

class TestFishingLine : public engine::Component {
public:
    ENGINE_COMPONENT(TestFishingLine)
    TestFishingLine() = default;
    TestFishingLine(const TestFishingLine& other) = default;

    engine::Ref<engine::LineRenderer> FishingLineRenderer;
    engine::Ref<engine::GameObject> Hook;
    engine::Ref<engine::GameObject> Tip;
    engine::Ref<engine::GameObject> WaterQuad;
    engine::Ref<engine::GameObject> WaterInteresection;  // kept for the scene; never moved
    float WaterLevel = 0;
    float Tension = 0;  // 0..1: 1 taut, 0 slack

    void Update() override;
};

}  // namespace farm
