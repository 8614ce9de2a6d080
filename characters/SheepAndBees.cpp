// The animals that change the farm animal's ways: the sheep (fleece while its wool is ready), the beehive
// (never runs, gives its honey at a touch) and its bees (a noisy loop around the hive).
#include <string>

#include "characters/AnimalController.h"
#include "characters/PlayerController.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/services/Random.h"
#include "engine/time/Time.h"
#include "farm/GameController.h"

namespace farm {

using namespace engine;

// ------------------------------------------------------------------------------------------------ the sheep

void SheepController::SwapMeshes(bool withFurr) {
    if (GameObject* f = SheepWithFurr.get()) f->SetActive(withFurr);
    if (GameObject* s = SheepWithoutFurr.get()) s->SetActive(!withFurr);
    _hasWool = withFurr;
}

void SheepController::Update() {
    if (!StepFrame()) return;
    if (bool ready = ReadyToCollect(); ready != _hasWool) SwapMeshes(ready);
}

// ---------------------------------------------------------------------------------------------- the beehive

void Beehive::Update() {
    if (IsStatic)
        SetSignIsVisible(ReadyToCollect());
    else if (!StepFrame())
        return;
    const bool ready = ReadyToCollect();
    for (auto& h : Honeys)
        if (GameObject* go = h.get()) go->SetActive(ready);
}

// The farmer takes the honey by touching the hive, standing or not; nobody else does anything to it.
void Beehive::Interact(Component* sender) {
    GameController* gc = GameController::Instance();
    if (!dynamic_cast<PlayerController*>(sender) || !gc || gc->IsInMiniGame) return;
    if (ReadyToCollect()) DropLoot(0, nullptr, false);
}

void Beehive::Flee(bool) {}

// ------------------------------------------------------------------------------------------------- the bees

float BeeController::fbm(float t, float seed) { return AnimalRules::Fbm(t, seed, Mathf::PerlinNoise); }

void BeeController::Start() { _seed = Random::Range(0.0f, 1000.0f); }

void BeeController::Update() {
    const float t = Time::time() * speed;
    const Vector3 up = Vector3::up();
    Vector3 p(fbm(t, _seed) * HorizontalRadius + up.x * PathHeigh, up.y * PathHeigh + fbm(0.25f * t, _seed + 10) * VerticalRadius,
              up.z * PathHeigh + fbm(t, _seed + 25) * HorizontalRadius);
    transform()->SetLocalPosition(p);
    // It faces back along its last move.
    if (Vector3 back = lastPos - p; back.sqrMagnitude() > 0) transform()->SetRotation(Quaternion::LookRotation(back, up));
    lastPos = p;
}

}  // namespace farm
