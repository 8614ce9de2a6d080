#include "app/farm/Stage.h"

#include "engine/audio/AudioListener.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"

namespace farm {

using namespace engine;

void BuildStage() {
    // The game looks down on the farm from behind and above the farmer.
    GameObject* cam = GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform()->SetPosition({0.0f, 18.0f, -14.0f});
    cam->transform()->SetEulerAngles({50.0f, 0.0f, 0.0f});
    auto* camera = cam->AddComponent<Camera>();
    camera->fieldOfView = 40.0f;
    camera->nearClipPlane = 0.3f;
    camera->farClipPlane = 300.0f;
    camera->clearFlags = CameraClearFlags::SolidColor;
    camera->backgroundColor = Color(0.53f, 0.77f, 0.93f, 1.0f);
    cam->AddComponent<AudioListener>();

    GameObject* sun = GameObject::Create("Directional Light");
    sun->transform()->SetEulerAngles({50.0f, -30.0f, 0.0f});
    sun->AddComponent<Light>();
}

}  // namespace farm
