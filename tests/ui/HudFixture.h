// A farm session with the game's HUD, made as the game scene makes it: the UI root with the HUD prefab,
// the island and the farm controller.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/reflect/Type.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "farm/GameController.h"
#include "framework/LocalizationManager.h"
#include "tests/support/EngineFixture.h"
#include "ui/UIController.h"
#include "world/WorldController.h"

namespace farm::testing {

class HudSession : public engine::testing::EngineFixture {
protected:
    void Start() {
        using namespace engine;
        GameObject::Create("LocalizationManager")->AddComponent<LocalizationManager>();
        GameObject* canvas = CreateUIObject("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<CanvasScaler>()->referenceResolution = {1080, 1920};
        ui = canvas->AddComponent<UIController>();
        GameObject* popups = CreateUIObject("PopUpRoot", canvas->transform());
        ui->PopUpRoot = popups;
        ui->PopUpInfoPrefab = Resources::Load<GameObject>("Prefabs/PopUpInfo");
        auto* prefab = static_cast<GameObject*>(Resources::LoadOrThrow("Prefabs/HUD", reflect::TypeOf<GameObject>()));
        GameObject* hud = GameObject::Instantiate(prefab, canvas->transform());
        // The popup root was made first, so the HUD is moved to index 0 to come before it among
        // the canvas's children.
        hud->transform()->SetSiblingIndex(0);
        ui->BindHud(hud);
        // The UI is bound before the world and the game controller exist, so it is in place for
        // their first frames.
        wc = GameObject::Create("WorldController")->AddComponent<WorldController>();
        gc = GameObject::Create("Game")->AddComponent<GameController>();
        Step(3);
        ASSERT_TRUE(GameController::IsSessionReady());
    }
    // Start makes new objects and sets ui, wc and gc again; other pointers a test took from the
    // old scene must be fetched anew.
    void Restart() {
        engine::SceneManager::Shutdown();
        Start();
    }
    // A missing text yields a marker string, so a comparison fails readably and no null is read.
    std::string TextOf(const engine::Ref<engine::Text>& t) const { return t ? t->text() : "<none>"; }

    // Null until Start has run; the fixture only points to these components and does not own them.
    UIController* ui = nullptr;
    WorldController* wc = nullptr;
    GameController* gc = nullptr;
};

}  // namespace farm::testing
