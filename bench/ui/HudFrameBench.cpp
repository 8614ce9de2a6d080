// One HUD frame in a farm session: the money, gem and inventory counters change every frame, about ten
// gain texts float and about five icons fly at any time (one of each starts every seventh frame), then the
// tweens advance, the HUD's own frame runs and the canvases refresh.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/reflect/Type.h"
#include "engine/resources/Resources.h"
#include "engine/services/Application.h"
#include "engine/services/Log.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "farm/CropData.h"
#include "farm/GameController.h"
#include "framework/LocalizationManager.h"
#include "ui/UIController.h"
#include "world/WorldController.h"

using namespace engine;
using namespace farm;

namespace {

void HudFrame(benchmark::State& state) {
    SceneManager::Shutdown();
    Application::SetHeadless(true);
    Log::SetStderr(false);
    const char* res = std::getenv("FARM_RESOURCES");
    Resources::SetRoot(res ? res : FARM_BENCH_RESOURCES);
    GameObject::Create("LocalizationManager")->AddComponent<LocalizationManager>();
    GameObject* canvas = CreateUIObject("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<CanvasScaler>()->referenceResolution = {1080, 1920};
    UIController* ui = canvas->AddComponent<UIController>();
    GameObject* prefab = Resources::Load<GameObject>("Prefabs/HUD");
    if (!prefab) {
        state.SkipWithError("no Prefabs/HUD (set FARM_RESOURCES to the build's resources folder)");
        return;
    }
    ui->BindHud(GameObject::Instantiate(prefab, canvas->transform()));
    GameObject::Create("WorldController")->AddComponent<WorldController>();
    GameController* gc = GameObject::Create("Game")->AddComponent<GameController>();
    for (int i = 0; i < 3; ++i) Engine::Step(1.0 / 60);
    if (!GameController::IsSessionReady()) {
        state.SkipWithError("the farm session did not start");
        return;
    }
    CropData* wheat = GameController::GetCropDataByName("Wheat");
    CropData* corn = GameController::GetCropDataByName("Corn");
    gc->AddToInventory(wheat, 1, false);
    gc->AddToInventory(corn, 1, false);
    FarmSave* save = GameController::GameSave();
    const float dt = 1.0f / 60;
    long frame = 0;
    // The argument picks the work: 1 the counters, 2 the gain texts, 4 the flights (7: the whole frame).
    const int64_t parts = state.range(0);
    for (auto _ : state) {
        if (parts & 1) {
            gc->AddMoney(HugeNumber(137));
            ++save->HCBalance;
            ui->RefreshHC();
            ui->RefreshInventory(frame % 2 ? wheat : corn, static_cast<int>(frame % 1000));
        }
        if (frame % 7 == 0) {
            if (parts & 2) ui->SpawnPoppingText("+" + HugeNumber(137 * frame).ToString(1, true), Vector3(1, 0, 1));
            if (parts & 4) ui->FlyCoin(Vector3(0, 0, 0), 0.8f, 0.6f, 0);
        }
        Tweens::Update(TweenClock::Scaled, dt);
        Tweens::Update(TweenClock::Unscaled, dt);
        ui->Update();
        Canvas::UpdateCanvases();
        ++frame;
    }
    state.counters["flying"] = ui->FlyingSprites();
    SceneManager::Shutdown();
}
BENCHMARK(HudFrame)->Arg(7)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace
