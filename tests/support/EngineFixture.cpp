#include "tests/support/EngineFixture.h"

#include <atomic>
#include <random>
#include <unistd.h>

#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/services/Application.h"
#include "engine/services/MainThread.h"
#include "engine/services/PlayerPrefs.h"
#include "engine/services/Random.h"
#include "engine/time/Clock.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"

namespace engine::testing {

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        _path = base / ("farm-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::error_code ec;
        if (std::filesystem::create_directory(_path, ec)) break;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // A test may have made the folder read-only to see a write fail.
    std::filesystem::permissions(_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(_path, ec);
}

void EngineFixture::SetUp() {
    _dataDir = std::make_unique<TempDir>();
    _log = std::make_unique<LogCapture>();
    Application::SetHeadless(true);
    Application::SetPersistentDataPath(_dataDir->path());
    Application::ClearQuitRequest();
    MainThreadDispatcher::BindToCurrentThread();
    PlayerPrefs::DeleteAll();
    Random::InitState(12345);
    Input::Reset();
    Screen::SetSize(540, 960);
    Screen::SetDpi(96.0f);
    Time::Internal::Reset();
    Time::SetTimeScale(1.0f);
    SetClock(DateTime(2026, 6, 1, 12, 0, 0, DateTimeKind::Utc));
    SceneManager::Shutdown();
}

void EngineFixture::TearDown() {
    SceneManager::Shutdown();
    Tweens::KillAll();
    Tweens::Update(TweenClock::Scaled, 0.0f);
    MainThreadDispatcher::Clear();
    Clock::SetOverride(std::nullopt);
    PlayerPrefs::DeleteAll();
    _log.reset();
    _dataDir.reset();
}

void EngineFixture::Step(int frames, double delta) { Engine::RunFrames(frames, delta); }

void EngineFixture::StepSeconds(double seconds, double delta) {
    double end = Time::unscaledTimeAsDouble() + seconds - 1e-9;
    while (Time::unscaledTimeAsDouble() < end) Engine::Step(delta);
}

void EngineFixture::SetClock(const DateTime& utc) { Clock::SetOverride(utc); }

void EngineFixture::AdvanceClock(const TimeSpan& by) { Clock::SetOverride(Clock::UtcNow() + by); }

}  // namespace engine::testing
