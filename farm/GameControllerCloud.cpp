// The farm controller's way to the cloud save that shares its scene object.
#include "engine/core/GameObject.h"
#include "farm/GameController.h"
#include "online/CloudSaveManager.h"

namespace farm {

void GameController::CloudSave() {
    engine::GameObject* object = gameObject();
    CloudSaveManager* cloud = object ? object->GetComponent<CloudSaveManager>() : nullptr;
    if (!cloud) cloud = CloudSaveManager::Instance();
    if (cloud) cloud->TryToSaveToCloud();
}

}  // namespace farm
