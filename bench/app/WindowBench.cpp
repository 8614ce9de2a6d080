// What a player waits for: the window's frame of the farm with island 0 unlocked at 540x960 (run under
// scripts/with-xvfb: Mesa's software renderer on 4 drawing threads), drawn at the quality the renderer
// chose for itself and at the full quality of a GPU-class renderer side by side; the time from launch to
// the first frame and the peak resident memory of the game's own process, headless and windowed, of this
// build and, with FARM_BEFORE naming the executable of an earlier build, of that one beside it:
//   FARM_BEFORE=/path/to/old/farm scripts/with-xvfb build/release/bench/app/bench_app
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/farm/Game.h"
#include "engine/console/Console.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/render/Window.h"
#include "engine/resources/Resources.h"
#include "engine/services/Application.h"
#include "engine/services/Log.h"
#include "engine/services/PlayerPrefs.h"
#include "farm/GameController.h"

using namespace engine;

namespace {

namespace fs = std::filesystem;

fs::path TempDir(const char* tag) {
    fs::path dir = fs::temp_directory_path() / (std::string("farm-bench-") + tag + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

double ProcessCpuSeconds() {
    rusage use{};
    ::getrusage(RUSAGE_SELF, &use);
    auto secs = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return secs(use.ru_utime) + secs(use.ru_stime);
}

// The farm in a window, island 0 bought whole, its unlock animations settled.
bool StartFarm(benchmark::State& state) {
    ::setenv("LP_NUM_THREADS", "4", 0);
    Application::SetHeadless(false);
    Resources::SetRoot(FARM_SOURCE_RESOURCES);
    Application::SetPersistentDataPath(TempDir("window"));
    PlayerPrefs::Load();
    Console::Enable();
    WindowOptions o;
    o.vsync = false;
    if (!Window::Open(o)) {
        state.SkipWithError("no display (run under scripts/with-xvfb)");
        return false;
    }
    farm::RegisterGameScenes();
    if (!SceneManager::LoadSceneImmediate("Game")) {
        state.SkipWithError("the game scene could not be built");
        return false;
    }
    for (int i = 0; i < 600 && !farm::GameController::IsSessionReady(); ++i) Engine::Step(1.0 / 60.0);
    Console::Execute("UnlockAll");
    Engine::RunFrames(240, 1.0 / 60.0);
    return true;
}

void StopFarm() {
    SceneManager::Shutdown();
    Window::Close();
    fs::remove_all(Application::persistentDataPath());
}

// Registered first: a child's peak memory counts the pages it shares with this process when forked, so
// these run while this process is still small.
struct Run {
    double seconds = 0;
    double firstFrameSeconds = -1;  // when the game said its first frame was done; -1 if it never did
    double cpuSeconds = 0;  // the game's own threads, steadier than wall time on a loaded machine
    long peakKiB = 0;
    int status = -1;
};

// The game built from this tree, or (second argument 1) the executable FARM_BEFORE names, e.g. a build of
// an earlier commit, for figures before and after side by side.
const char* Executable(benchmark::State& state) {
    if (state.range(1) == 0) return FARM_EXECUTABLE;
    const char* before = std::getenv("FARM_BEFORE");
    if (!before || !*before) state.SkipWithError("FARM_BEFORE names no earlier build of the game");
    return before && *before ? before : nullptr;
}

// What the game logs once its first frame is done.
constexpr const char* FIRST_FRAME_LINE = "farm: first frame done";

// The game's executable run to its end; wall time and peak resident memory of that process alone.
Run RunGame(const char* exe, const std::vector<std::string>& args, const fs::path& data) {
    std::vector<std::string> all = {exe, "--data-dir", data.string(), "--resources", FARM_SOURCE_RESOURCES};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The game's log comes through a pipe, read for the line it writes once its first frame is done.
    int pipeFds[2] = {-1, -1};
    if (::pipe(pipeFds) != 0) return {};
    auto start = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("LP_NUM_THREADS", "4", 0);
        ::freopen("/dev/null", "w", stdout);
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    Run r;
    std::string seen;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (r.firstFrameSeconds >= 0) continue;
        seen.append(buffer, static_cast<size_t>(n));
        if (seen.find(FIRST_FRAME_LINE) != std::string::npos)
            r.firstFrameSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        else if (size_t cut = seen.rfind('\n'); cut != std::string::npos)
            seen.erase(0, cut + 1);
    }
    ::close(pipeFds[0]);
    int status = 0;
    rusage use{};
    ::wait4(pid, &status, 0, &use);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.peakKiB = use.ru_maxrss;
    r.cpuSeconds = static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
                   static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Launch to the first frame with the data folder of an earlier run: headless (0) or windowed (1). The time
// is to the game's line saying its first frame is done (a build too old to say it: to its exit, after the
// quit); exit_ms is to the end of the process.
void BM_StartUp(benchmark::State& state) {
    const char* exe = Executable(state);
    if (!exe) return;
    bool windowed = state.range(0) == 1;
    if (windowed && !std::getenv("DISPLAY")) {
        state.SkipWithError("no display (run under scripts/with-xvfb)");
        return;
    }
    std::vector<std::string> args = {"--frames", "1"};
    if (!windowed) args.push_back("--headless");
    // A player's start-up: the data folder holds what earlier runs left (the save, the font atlas).
    fs::path data = TempDir("start");
    RunGame(exe, args, data);
    long peak = 0;
    double cpu = 0, toExit = 0;
    for (auto _ : state) {
        Run r = RunGame(exe, args, data);
        if (r.status != 0) {
            state.SkipWithError("the game did not run");
            return;
        }
        peak = std::max(peak, r.peakKiB);
        cpu += r.cpuSeconds;
        toExit += r.seconds;
        state.SetIterationTime(r.firstFrameSeconds >= 0 ? r.firstFrameSeconds : r.seconds);
    }
    state.counters["peak_MB"] = peak / 1024.0;
    state.counters["cpu_ms"] = cpu * 1000.0 / static_cast<double>(state.iterations());
    state.counters["exit_ms"] = toExit * 1000.0 / static_cast<double>(state.iterations());
    fs::remove_all(data);
}
// Second argument: this build (0) or FARM_BEFORE's (1).
BENCHMARK(BM_StartUp)->ArgsProduct({{0, 1}, {0, 1}})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Peak resident memory through five seconds of play with island 0 unlocked: headless (0) or windowed (1).
void BM_PeakMemory(benchmark::State& state) {
    const char* exe = Executable(state);
    if (!exe) return;
    bool windowed = state.range(0) == 1;
    if (windowed && !std::getenv("DISPLAY")) {
        state.SkipWithError("no display (run under scripts/with-xvfb)");
        return;
    }
    std::vector<std::string> args = {"--frames", "300", "--console", "--exec", "UnlockAll"};
    if (!windowed) args.push_back("--headless");
    long peak = 0;
    for (auto _ : state) {
        fs::path data = TempDir("play");
        Run r = RunGame(exe, args, data);
        fs::remove_all(data);
        if (r.status != 0) {
            state.SkipWithError("the game did not run");
            return;
        }
        peak = std::max(peak, r.peakKiB);
        state.SetIterationTime(r.seconds);
    }
    state.counters["peak_MB"] = peak / 1024.0;
}
BENCHMARK(BM_PeakMemory)->ArgsProduct({{0, 1}, {0, 1}})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// Arguments: samples and shadow map size; none for the quality the window chose for its renderer.
void BM_WindowFrame(benchmark::State& state) {
    LogCapture quiet;
    if (!StartFarm(state)) return;
    if (state.range(0) >= 0) Window::SetQuality({static_cast<int>(state.range(0)), static_cast<int>(state.range(1))});
    Engine::RunFrames(10, 1.0 / 60.0);
    double cpuBefore = ProcessCpuSeconds();
    for (auto _ : state) Engine::Step(1.0 / 60.0);
    // On a loaded machine the drawing threads wait for cores; the CPU time they spend is steadier.
    state.counters["cpu_ms_all_threads"] =
        (ProcessCpuSeconds() - cpuBefore) * 1000.0 / static_cast<double>(state.iterations());
    RenderQuality q = Window::quality();
    state.counters["msaa"] = q.msaaSamples;
    state.counters["shadow_map"] = q.shadowMapSize;
    state.SetLabel(Window::glRenderer());
    StopFarm();
}
BENCHMARK(BM_WindowFrame)
    ->Args({4, 1024})  // a GPU-class renderer's quality (and what every renderer drew at before)
    ->Args({-1, -1})   // the quality chosen for the renderer found
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200)
    ->UseRealTime();

}  // namespace
