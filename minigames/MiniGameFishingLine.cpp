// The fishing game's line: the cast arc, and the landed line from the rod tip through the water surface
// to the hook, with the rings where it enters the water.
#include "characters/HumanSkin.h"
#include "characters/PlayerController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "farm/GameController.h"
#include "minigames/Fish.h"
#include "minigames/FishingRules.h"
#include "minigames/MiniGameFishing.h"

namespace farm {

using namespace engine;

bool MiniGameFishing::LinePlaneIntersection(Vector3& intersection, const Vector3& linePoint, const Vector3& lineVec,
                                            const Vector3& planeNormal, const Vector3& planePoint) {
    return FishingRules::LinePlaneIntersection(intersection, linePoint, lineVec, planeNormal, planePoint);
}

// Draws the cast from the rod tip to _hook's own position, with the tension the caller passes
// instead of the Tension field. Without a hook or a rod tip it returns before moving anything, so
// the line keeps its last shape.
void MiniGameFishing::RefreshThrowingLine(float overrideTension) {
    GameObject* hook = _hook.get();
    Transform* tip = RodTip();
    if (!hook || !tip) return;
    Vector3 at = hook->transform()->position();
    if (HookVisual) HookVisual->transform()->SetPosition(at);
    if (LineRenderer* line = FishingLineRenderer.get())
        line->SetPositions(FishingRules::ThrowingLine(tip->position(), at, overrideTension));
}

void MiniGameFishing::RefreshFishingLine() {
    GameObject* hook = _hook.get();
    Transform* tip = RodTip();
    if (!hook || !tip) return;
    Fish* fish = _caughtFish.get();
    // A caught fish takes over the end of the line: its hook position replaces that of _hook, so
    // the line follows the fish through the duel.
    Vector3 end = fish ? fish->GetHookVisualPos() : hook->transform()->position();
    FishingRules::FishingLineShape shape =
        FishingRules::FishingLine(tip->localToWorldMatrix(), end, WaterLevel, Tension);
    if (ParticleSystem* rings = WaterWaves.get()) {
        if (shape.underWater) {
            // The isPlaying checks make this act on the change only: the haptic tick comes once as
            // the line enters the water, not in every refresh.
            if (!rings->isPlaying()) {
                rings->Play();
                GameController::TriggerHaptics(HapticFeedbackType::ImpactLight);
            }
            rings->transform()->SetPosition({shape.surface.x, WaterLevel - 0.2f, shape.surface.z});
        } else if (rings->isPlaying()) {
            rings->Stop();
        }
    }
    // Placed from the computed shape, not from _hook, so with a fish on the line the visual goes
    // with the fish's end.
    if (HookVisual) HookVisual->transform()->SetPosition(shape.last);
    if (LineRenderer* line = FishingLineRenderer.get()) line->SetPositions(std::move(shape.points));
}

}  // namespace farm
