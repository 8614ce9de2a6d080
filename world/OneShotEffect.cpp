/*
 * Retires its object, by destruction or by switching it off, on the first LateUpdate that finds no
 * living particle system under it.
 */
#include "world/OneShotEffect.h"

#include "engine/core/GameObject.h"
#include "engine/render/ParticleSystem.h"

namespace farm {

using namespace engine;

void OneShotEffect::LateUpdate() {
    for (ParticleSystem* p : gameObject()->GetComponentsInChildren<ParticleSystem>())
        if (p->IsAlive()) return;
    if (DestroyWhenDone)
        Object::Destroy(gameObject());
    else
        gameObject()->SetActive(false);
}

}  // namespace farm
