#include "app/farm/Game.h"

#include <chrono>
#include <iostream>
#include <thread>

#include "engine/console/Console.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/render/Window.h"
#include "engine/resources/Resources.h"
#include "engine/services/Application.h"
#include "engine/services/Log.h"
#include "engine/services/MainThread.h"
#include "engine/services/PlayerPrefs.h"
#include "engine/services/Random.h"
#include "engine/time/Time.h"
#include "farm/GameController.h"
#include "framework/GameManagerBase.h"

namespace farm {

using namespace engine;

namespace {
constexpr double HEADLESS_STEP = 1.0 / 60.0;

int Fail(const std::string& message) {
    Log::Error(message);
    std::cerr << "farm: " << message << "\n";
    return 1;
}
}  // namespace

int RunGame(const GameOptions& options) {
    Application::SetHeadless(options.headless);
    if (options.dataDir) Application::SetPersistentDataPath(*options.dataDir);
    std::error_code ec;
    std::filesystem::create_directories(Application::persistentDataPath(), ec);
    if (ec) return Fail("cannot create the data directory " + Application::persistentDataPath().string());
    Log::OpenFile(Application::persistentDataPath() / "farm.log");
    MainThreadDispatcher::BindToCurrentThread();
    Random::InitState(options.seed ? *options.seed
                                   : static_cast<int>(std::chrono::steady_clock::now().time_since_epoch().count()));
    PlayerPrefs::Load();
    if (options.resourcesDir) Resources::SetRoot(*options.resourcesDir);
    if (options.console) Console::Enable();
    // Command-line console lines wait until the farm is up (its start-up done, the island loaded).
    std::vector<std::string> pendingExec = options.exec;

    if (!options.headless) {
        WindowOptions wo;
        if (!Window::Open(wo)) return Fail("cannot open the game window (use --headless to run without one)");
    }

    RegisterGameScenes();
    if (!SceneManager::LoadSceneImmediate("Game")) return Fail("the game scene could not be built");
    if (options.configUrl) {
        if (GameManagerBase* manager = GameManagerBase::Instance()) manager->ConfigUrl = *options.configUrl;
    }
    if (options.screenshot) Window::RequestScreenshot(*options.screenshot);

    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    long frames = 0;
    while (!Application::IsQuitRequested()) {
        double dt = HEADLESS_STEP;
        if (!options.headless) {
            auto now = clock::now();
            dt = std::chrono::duration<double>(now - last).count();
            last = now;
        }
        Engine::Step(dt);
        ++frames;
        if (!pendingExec.empty() && GameController::IsSessionReady()) {
            for (auto& line : pendingExec) Console::QueueExec(std::move(line));
            pendingExec.clear();
        }
        if (options.frames && frames >= *options.frames) Application::Quit();
        if (options.seconds && Time::unscaledTimeAsDouble() + 1e-9 >= *options.seconds) Application::Quit();
        if (!options.headless) {
            // Without vsync the loop still keeps to the target frame rate.
            int rate = Application::targetFrameRate > 0 ? Application::targetFrameRate : 60;
            auto budget = std::chrono::duration<double>(1.0 / rate);
            auto spent = clock::now() - last;
            if (spent < budget) std::this_thread::sleep_for(budget - spent);
        }
    }

    for (const auto& line : pendingExec) Log::Error("Console: the farm did not start; not run: " + line);
    Engine::SendApplicationQuit();
    PlayerPrefs::Save();
    SceneManager::Shutdown();
    Window::Close();
    Log::Message("farm: quit after " + std::to_string(frames) + " frames");
    Log::CloseFile();
    return 0;
}

}  // namespace farm
