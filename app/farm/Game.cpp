#include "app/farm/Game.h"
#include "platform/PublisherAds.h"

#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "engine/audio/OpenALLibrary.h"
#include "engine/console/Console.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/render/Window.h"
#include "engine/resources/Resources.h"
#include "engine/services/Application.h"
#include "engine/services/BackgroundWriter.h"
#include "engine/services/CurlLibrary.h"
#include "engine/services/Http.h"
#include "engine/services/Log.h"
#include "engine/services/MainThread.h"
#include "engine/services/PlayerPrefs.h"
#include "engine/services/Random.h"
#include "engine/time/Time.h"
#include "farm/GameController.h"
#include "framework/GameManagerBase.h"
#include "framework/InternetTime.h"
#include "platform/CloudServices.h"

namespace farm {

using namespace engine;

namespace {

// As near the launch as the program sees: set while its statics are made, before main.
const std::chrono::steady_clock::time_point g_launched = std::chrono::steady_clock::now();
constexpr double HEADLESS_STEP = 1.0 / 60.0;

int Fail(const std::string& message) {
    // Into the log file when it is open; said once on stderr.
    Log::SetStderr(false);
    Log::Error(message);
    Log::SetStderr(true);
    std::cerr << "farm: " << message << "\n";
    return 1;
}

// The signal that asked the game to stop (SIGTERM, SIGINT), 0 while none did. The handler only sets it;
// the frame loop reads it and quits through the normal quit path, saving as closing the window does.
std::atomic<int> g_stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Set by the handler as well (never cleared), for the start-up watchdog below.
std::atomic<bool> g_stopAsked{false};
// Whether the farm has started (its session ready) and whether the frame loop has ended.
std::atomic<bool> g_farmStarted{false};
std::atomic<bool> g_loopEnded{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnStopSignal(int signal) {
    g_stopSignal.store(signal);
    g_stopAsked.store(true);
}

// The frame loop takes a stop signal up at its next frame, but the start-up may be held inside one frame
// (a configuration script that runs long). Until the farm has started, memory holds no progress that the
// save file lacks, so a stop the loop has not taken up within STOP_GRACE ends the process at once.
constexpr auto STOP_GRACE = std::chrono::seconds(2);
void StartStopWatchdog() {
    std::thread([] {
        using clock = std::chrono::steady_clock;
        std::optional<clock::time_point> asked;
        while (!g_farmStarted && !g_loopEnded) {
            if (g_stopAsked && !asked) asked = clock::now();
            if (asked && clock::now() - *asked > STOP_GRACE) {
                static const char message[] = "farm: stop signal received during start-up; quitting at once\n";
                [[maybe_unused]] ssize_t n = ::write(2, message, sizeof message - 1);
                std::_Exit(0);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }).detach();
}

// A reader that goes away (output piped into `head`) must not kill the game with its progress unsaved:
// writes then fail with EPIPE instead. A second SIGTERM or SIGINT ends the process at once.
void InstallSignalHandlers() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    struct sigaction stop {};
    stop.sa_handler = OnStopSignal;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = SA_RESTART | SA_RESETHAND;
    ::sigaction(SIGTERM, &stop, nullptr);
    ::sigaction(SIGINT, &stop, nullptr);
}

// Folders a resources root must hold to be the game's packaged data.
constexpr const char* RESOURCE_MARKERS[] = {"Loc", "Prefabs"};

// Why the folder is not the game's packaged data; empty when it is.
std::string CheckResourcesRoot(const std::filesystem::path& root) {
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) return "the resources folder " + root.string() + " is not a folder";
    for (const char* marker : RESOURCE_MARKERS)
        if (!std::filesystem::is_directory(root / marker, ec))
            return "the resources folder " + root.string() + " holds no game data (no " + marker + "/ folder)";
    return {};
}

// FARM_TIME_SITES: the network clock's sites, separated by spaces (tests point it at local servers).
void ApplyTimeSites() {
    const char* env = std::getenv("FARM_TIME_SITES");
    if (!env) return;
    std::vector<std::string> sites;
    std::string_view rest(env);
    while (!rest.empty()) {
        size_t start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        size_t end = rest.find(' ', start);
        sites.emplace_back(rest.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    }
    InternetTime::reputableSites = std::move(sites);
}

// The --exec lines: each is queued once the farm is up, and what became of it is kept. A line that failed
// or never ran ends the game with status 1, after its normal quit and save.
class ExecLines {
public:
    explicit ExecLines(const std::vector<std::string>& lines) : _state(std::make_shared<State>()) {
        for (const std::string& line : lines) _state->lines.push_back({line, false, {}});
    }

    // Hands every line to the console, once.
    void Queue() {
        if (_state->queued) return;
        _state->queued = true;
        for (size_t i = 0; i < _state->lines.size(); ++i)
            Console::QueueExec(_state->lines[i].text,
                               [state = _state, i](const std::string&, const std::string& result, bool ok) {
                                   state->lines[i].ran = true;
                                   if (!ok) state->lines[i].problem = "failed: " + result;
                               });
    }

    // One text per line that failed or never ran, in the command line's order.
    std::vector<std::string> Problems() const {
        std::vector<std::string> out;
        for (const Line& line : _state->lines) {
            std::string problem = line.problem;
            if (!line.ran)
                problem = _state->queued ? "was not run: the game quit before its turn came"
                                         : "was not run: the farm had not started when the game quit";
            if (!problem.empty()) out.push_back("--exec \"" + line.text + "\" " + problem);
        }
        return out;
    }

private:
    struct Line {
        std::string text;
        bool ran = false;
        std::string problem;  // empty while none
    };
    struct State {
        std::vector<Line> lines;
        bool queued = false;
    };
    // Shared with the console's reports, which may come as long as the console holds the lines.
    std::shared_ptr<State> _state;
};

void QuitOnStopSignal() {
    int signal = g_stopSignal.exchange(0);
    if (signal == 0) return;
    Log::Message(std::string("farm: ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") + " received; quitting");
    Application::Quit();
}
}  // namespace

int RunGame(const GameOptions& options) {
    InstallSignalHandlers();
    StartStopWatchdog();
    // The network library opens on a thread of its own while the scene is built: the network clock asks
    // for the time with the first frame.
    curl::LoadInBackground();
    Application::SetHeadless(options.headless);
    // The sound device library too, in a window only: a headless game plays on the silent output.
    if (!options.headless) openal::LoadInBackground();
    // In the window a person watches the stand-in's ads; headless they end by script.
    platform::SetAdsInteractive(!options.headless);
    // Every loader reads the one resources root; a root without the game's data stops the start-up.
    if (options.resourcesDir) Resources::SetRoot(*options.resourcesDir);
    if (std::string problem = CheckResourcesRoot(Resources::Root()); !problem.empty())
        return Fail(problem + " (give the packaged resources with --resources DIR)");
    if (options.dataDir)
        Application::SetPersistentDataPath(*options.dataDir);
    else if (!Application::DefaultDataPath())
        return Fail(
            "no data directory: HOME is not set and the account has no home folder (give one with --data-dir DIR)");
    ApplyTimeSites();
    std::error_code ec;
    std::filesystem::create_directories(Application::persistentDataPath(), ec);
    if (ec) return Fail("cannot create the data directory " + Application::persistentDataPath().string());
    // One game at a time on a data folder: two would write over each other's progress.
    std::string lockError;
    if (LockDataDirectory(Application::persistentDataPath(), &lockError) < 0) return Fail(lockError);
    Log::OpenFile(Application::persistentDataPath() / "farm.log");
    MainThreadDispatcher::BindToCurrentThread();
    Random::InitState(options.seed ? *options.seed
                                   : static_cast<int>(std::chrono::steady_clock::now().time_since_epoch().count()));
    PlayerPrefs::Load();
    if (options.caFile) {
        std::string error;
        if (!engine::HttpClient::SetExtraTrustFile(*options.caFile, &error))
            return Fail("--ca-file " + options.caFile->string() + ": " + error);
    }
    if (options.cloudDatabase) farm::platform::SetCloudDatabasePath(std::filesystem::absolute(*options.cloudDatabase));
    if (options.console) Console::Enable();
    // Command-line console lines wait until the farm is up (its start-up done, the island loaded).
    ExecLines execLines(options.exec);

    // The window opens on a helper thread while the scene is built.
    if (!options.headless) Window::BeginOpen(WindowOptions{});

    RegisterGameScenes();
    bool built = SceneManager::LoadSceneImmediate("Game");
    if (!options.headless && !Window::FinishOpen()) {
        if (built) {
            // Put away as a quit does: what the start-up saved lands, and the cloud worker ends, before the
            // process's statics go.
            SceneManager::Shutdown();
            platform::ShutdownCloud();
            MainThreadDispatcher::Clear();
        }
        return Fail("cannot open the game window (use --headless to run without one)");
    }
    if (!built) return Fail("the game scene could not be built");
    if (options.configUrl) {
        if (GameManagerBase* manager = GameManagerBase::Instance()) manager->ConfigUrl = *options.configUrl;
    }
    if (options.screenshot) Window::RequestScreenshot(*options.screenshot);

    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    long frames = 0;
    bool windowLost = false;  // the window could not be opened after all (known at its first draw)
    QuitOnStopSignal();
    while (!Application::IsQuitRequested()) {
        double dt = HEADLESS_STEP;
        if (!options.headless) {
            auto now = clock::now();
            dt = std::chrono::duration<double>(now - last).count();
            last = now;
        }
        Engine::Step(dt);
        ++frames;
        if (!options.headless && !Window::IsOpen()) {
            windowLost = true;
            Application::Quit();
            break;
        }
        if (frames == 1) {
            auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - g_launched).count();
            Log::Message("farm: first frame done " + std::to_string(spent) + " ms after launch");
        }
        if (GameController::IsSessionReady()) {
            g_farmStarted = true;
            execLines.Queue();
        }
        if (options.frames && frames >= *options.frames) Application::Quit();
        if (options.seconds && Time::unscaledTimeAsDouble() + 1e-9 >= *options.seconds) Application::Quit();
        QuitOnStopSignal();
        if (!options.headless) {
            // Without vsync the loop still keeps to the target frame rate.
            int rate = Application::targetFrameRate > 0 ? Application::targetFrameRate : 60;
            auto budget = std::chrono::duration<double>(1.0 / rate);
            auto spent = clock::now() - last;
            if (spent < budget) std::this_thread::sleep_for(budget - spent);
        }
    }

    g_loopEnded = true;
    Engine::SendApplicationQuit();
    PlayerPrefs::Save();
    SceneManager::Shutdown();  // the quit save has landed once it returns
    // A write that failed ends the game with status 1.
    MainThreadDispatcher::RunPending();
    // The cloud worker finishes its queued requests; what they answer has no scene left to reach.
    platform::ShutdownCloud();
    MainThreadDispatcher::Clear();
    Window::Close();
    int status = Application::exitStatus();
    if (windowLost) status = Fail("cannot open the game window (use --headless to run without one)");
    for (const std::string& problem : execLines.Problems()) {
        Fail(problem);
        if (status == 0) status = 1;
    }
    Log::Message("farm: quit after " + std::to_string(frames) + " frames");
    Log::CloseFile();
    return status;
}

}  // namespace farm
