// A scene with the creative panel over a game camera rig, and pointer helpers in screen pixels.
#pragma once

#include "characters/CameraRig.h"
#include "engine/console/Console.h"
#include "engine/input/Input.h"
#include "engine/services/Culture.h"
#include "engine/time/Time.h"
#include "engine/ui/EventTrigger.h"
#include "tests/support/EngineFixture.h"
#include "tools/creative/CreativeCamera.h"
#include "tools/creative/CreativePanel.h"
#include "tools/creative/TravellingRecorder.h"

namespace CreativeCamera::testing {

// Builds a rig, a pitch node and a camera by hand, puts the creative panel over them, and gives
// tests pointer gestures that each run a frame. Tests call Enable() before flying, unless they
// switch the camera on through the console.
class CreativeFixture : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        using namespace engine;
        GameObject* rigObject = GameObject::Create("CameraRig");
        // The rig stays inactive until its pitch node and camera are assigned, so it never runs
        // half wired.
        rigObject->SetActive(false);
        rig = rigObject->AddComponent<farm::CameraRig>();
        GameObject* pitch = GameObject::Create("xRotation", rigObject->transform());
        GameObject* camObject = GameObject::Create("Camera", pitch->transform());
        cam = camObject->AddComponent<Camera>();
        cam->fieldOfView = 40;
        rig->xRotation = pitch->transform();
        rig->Camera = cam;
        pitch->transform()->SetLocalEulerAngles({45, 0, 0});
        // 28 units back along a view pitched 45 degrees puts the camera about 19.8 above its pivot
        // and as far behind it.
        camObject->transform()->SetLocalPosition({0, 0, -28});
        rigObject->SetActive(true);
        manager = BuildCreativePanel(rigObject);
        Step();
    }
    void TearDown() override {
        // These values are global and would outlast the scene, so they are put back before the
        // base class tears it down.
        CreativeCameraManager::IsEnabled = false;
        engine::Time::SetTimeScale(1);
        engine::CultureInfo::SetCurrent("en-US");
        EngineFixture::TearDown();
    }

    void Enable() {
        manager->EnableCreativeCamera(true);
        Step();
    }
    engine::Transform* camTransform() { return cam->transform(); }
    VirtualThumbstick& stick() { return *manager->VirtualThumbstick; }

    // Screen pixels of a UI object's centre.
    static engine::Vector2 ScreenOf(engine::Component* c) {
        engine::Vector3 p = c->transform()->position();
        return {p.x, p.y};
    }
    // Searches inactive buttons too; returns the first with that name, or null.
    engine::GameObject* HoldButton(const std::string& name) {
        for (auto* trigger : manager->VirtualThumbstick->GetComponentsInChildren<engine::EventTrigger>(true))
            if (trigger->gameObject()->name() == name) return trigger->gameObject();
        return nullptr;
    }
    void Press(engine::Vector2 at) {
        // The pointer moves before the button goes down, so the press lands at the new place
        // within one frame.
        engine::Input::Inject::MouseMove(at);
        engine::Input::Inject::MouseButton(0, true);
        Step();
    }
    void MoveTo(engine::Vector2 at) {
        engine::Input::Inject::MouseMove(at);
        Step();
    }
    void Release() {
        engine::Input::Inject::MouseButton(0, false);
        Step();
    }

    farm::CameraRig* rig = nullptr;
    engine::Camera* cam = nullptr;
    CreativeCameraManager* manager = nullptr;
};

}  // namespace CreativeCamera::testing
