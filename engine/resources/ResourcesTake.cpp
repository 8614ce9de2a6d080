// Prefabs used once: their templates go live instead of being copied.
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/resources/Resources.h"

namespace engine {

GameObject* Resources::TakePrefab(std::string_view path, Transform* parent) {
    GameObject* tpl = Load<GameObject>(path);
    if (!tpl) return nullptr;
    GameObject* holder = parent ? parent->gameObject() : nullptr;
    Scene* scene = holder ? holder->scene() : &SceneManager::GetActiveScene();
    if (!scene || scene->isTemplate()) {
        GameObject* copy = GameObject::Instantiate(tpl, parent);
        // Gives the copy the template's exact name.
        copy->SetName(tpl->name());
        return copy;
    }
    // Forgotten before it goes live: a cached entry would let a later Load hand out the live
    // object as the template, and UnloadAll destroy it.
    ForgetPrefab(path);
    return GameObject::TakeFromTemplate(tpl, parent);
}

}  // namespace engine
