// A farm session made as the game scene makes it (services, the HUD, the camera rig, the farmer, island 0
// and the farm controller), with recording stand-ins for the publisher's SDK and the vibrator, and the
// pointer driven through the input layer as a finger would drive it.
#pragma once

#include <string>
#include <vector>

#include <functional>

#include "characters/AnimalController.h"
#include "characters/CameraRig.h"
#include "characters/PlayerController.h"
#include "characters/SceneLayers.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Canvas.h"
#include "farm/CropData.h"
#include "farm/FarmSave.h"
#include "farm/GameController.h"
#include "framework/AndroidTriggerHaptics.h"
#include "framework/LocalizationManager.h"
#include "online/AnalyticsManager.h"
#include "platform/PublisherSdk.h"
#include "platform/Vibrator.h"
#include "tests/support/EngineFixture.h"
#include "ui/UIController.h"
#include "world/Parcel.h"
#include "world/Tree.h"
#include "world/WorldController.h"

namespace farm::testing {

class MiniGameSession : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        using namespace engine;
        EngineFixture::SetUp();
        Resources::UnloadAll();
        platform::SetVibrator(&vibrator);
        platform::SetPublisherSdk(&sdk);
        SceneManager::RegisterScene("MiniGames", [](Scene&) {
            SceneLayers::Setup();  // the layers' names and the walls only animals meet, as the game scene sets them
            GameObject::Create("LocalizationManager")->AddComponent<LocalizationManager>();
            GameObject::Create("Haptics")->AddComponent<AndroidTriggerHaptics>();
            GameObject::Create("AnalyticsManager")->AddComponent<AnalyticsManager>();
            if (GameObject* sounds = Resources::Load<GameObject>("Prefabs/SoundManager"))
                GameObject::Instantiate(sounds)->SetName("SoundManager");
            GameObject* canvas = CreateUIObject("Canvas");
            canvas->AddComponent<Canvas>();
            canvas->AddComponent<CanvasScaler>()->referenceResolution = {1080, 1920};
            UIController* ui = canvas->AddComponent<UIController>();
            ui->PopUpRoot = CreateUIObject("PopUpRoot", canvas->transform());
            GameObject* hud = GameObject::Instantiate(Resources::Load<GameObject>("Prefabs/HUD"), canvas->transform());
            hud->transform()->SetSiblingIndex(0);
            ui->BindHud(hud);
            for (const char* prefab :
                 {"Prefabs/CameraRig", "Prefabs/Player", "Prefabs/WorldController", "Prefabs/GameController"})
                if (GameObject* p = Resources::Load<GameObject>(prefab)) GameObject::Instantiate(p)->SetName(p->name());
        });
        ASSERT_TRUE(SceneManager::LoadSceneImmediate("MiniGames"));
        Step(3);
        ASSERT_TRUE(GameController::IsSessionReady());
        gc = GameController::Instance();
        wc = WorldController::Instance();
        ui = UIController::Instance();
        rig = CameraRig::Instance();
        farmer = gc ? gc->Player.get() : nullptr;
        ASSERT_TRUE(gc && wc && ui && rig && farmer);
    }
    void TearDown() override {
        engine::Input::Reset();
        EngineFixture::TearDown();
        platform::SetPublisherSdk(nullptr);
        platform::SetVibrator(nullptr);
    }

    // Buys every parcel with an animal or a tree and loads the island again, as a save that holds them would.
    void UnlockPensAndTrees() {
        WorldSave* ws = GameController::GameSave()->GetWorldSave(0, true);
        for (Parcel* p : wc->Parcels)
            if (p->Animal || p->Tree) ws->UnlockedParcels.emplace_back(p->Index().x, p->Index().y);
        wc->LoadWorld(0);
        Step();
    }
    AnimalController* FirstAnimal(const std::string& product) {
        for (Parcel* p : wc->Parcels)
            if (AnimalController* a = p->Animal.get(); a && a->Loot && a->Loot->cropName == product) return a;
        return nullptr;
    }
    // The farmer stands beside the animal, the camera following, as when he walks into it.
    void WalkUpTo(AnimalController* animal) {
        farmer->transform()->SetPosition(animal->transform()->position() + engine::Vector3(1.5f, 0, 0));
        StepSeconds(3);
    }
    int Carried(const std::string& product) {
        auto it = gc->Inventory.find(CropData::Load(product));
        return it == gc->Inventory.end() ? 0 : it->second;
    }
    // Frames until `done` holds or `seconds` of game time have passed; whether it held.
    bool StepUntil(const std::function<bool()>& done, double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            if (done()) return true;
            Step();
        }
        return done();
    }

    // The design events sent so far whose name starts with `prefix`.
    std::vector<std::string> Events(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& [name, value] : sdk.designEvents)
            if (name.rfind(prefix, 0) == 0) out.push_back(name);
        return out;
    }

    // The pointer as a finger: down, moved and up, each seen by the next frame.
    void Press(engine::Vector2 at) {
        engine::Input::Inject::MouseMove(at);
        engine::Input::Inject::MouseButton(0, true);
    }
    void MoveTo(engine::Vector2 at) { engine::Input::Inject::MouseMove(at); }
    void Release() { engine::Input::Inject::MouseButton(0, false); }

    platform::RecordingVibrator vibrator;
    platform::RecordingPublisherSdk sdk;
    GameController* gc = nullptr;
    WorldController* wc = nullptr;
    UIController* ui = nullptr;
    CameraRig* rig = nullptr;
    PlayerController* farmer = nullptr;
};

}  // namespace farm::testing
