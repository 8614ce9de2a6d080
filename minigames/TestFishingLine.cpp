/*
 * Each frame the component turns the scene objects it is given into one drawn curve: it moves the
 * water, then passes the tip's matrix, the hook's position, the water level and the tension to
 * FishingRules::PreviewFishingLine and hands the result to the line renderer. It keeps no state of
 * its own between frames, so a changed field shows at the next update.
 */
#include "minigames/TestFishingLine.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/reflect/Builder.h"
#include "engine/render/LineRenderer.h"
#include "minigames/FishingRules.h"

namespace farm {

using namespace engine;

void TestFishingLine::Update() {
    // Done before the checks below, so the water follows its level even while the hook, tip or
    // renderer is not set.
    if (GameObject* quad = WaterQuad.get()) quad->transform()->SetPosition({0, WaterLevel, 0});
    GameObject* hook = Hook.get();
    GameObject* tip = Tip.get();
    if (!hook || !tip) return;
    LineRenderer* line = FishingLineRenderer.get();
    if (!line) return;
    // The clamp keeps the tension within 0..1: a field set to 1.4 draws like 1.
    line->SetPositions(FishingRules::PreviewFishingLine(tip->transform()->localToWorldMatrix(),
                                                       hook->transform()->position(), WaterLevel,
                                                       Mathf::Clamp01(Tension)));
}

namespace {
const auto TEST_FISHING_LINE = reflect::Class<TestFishingLine>("TestFishingLine")
                                   .Base<Component>()
                                   .Field("FishingLineRenderer", &TestFishingLine::FishingLineRenderer)
                                   .Field("Hook", &TestFishingLine::Hook)
                                   .Field("Tip", &TestFishingLine::Tip)
                                   .Field("WaterQuad", &TestFishingLine::WaterQuad)
                                   .Field("WaterInteresection", &TestFishingLine::WaterInteresection)
                                   .Field("WaterLevel", &TestFishingLine::WaterLevel)
                                   .Field("Tension", &TestFishingLine::Tension);
}  // namespace

}  // namespace farm
