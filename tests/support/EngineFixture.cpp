#include "tests/support/EngineFixture.h"

#include "engine/services/BackgroundWriter.h"

#include <atomic>
#include <random>
#include <unistd.h>

#include "engine/services/Application.h"
#include "engine/services/Random.h"
#include "engine/time/Clock.h"
#include "engine/time/Time.h"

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
    // Whatever an earlier test left behind goes first; then this test's own surroundings.
    Engine::Reset();
    _dataDir = std::make_unique<TempDir>();
    _log = std::make_unique<LogCapture>();
    Application::SetHeadless(true);
    Application::SetPersistentDataPath(_dataDir->path());
    Random::InitState(12345);
    SetClock(DateTime(2026, 6, 1, 12, 0, 0, DateTimeKind::Utc));
}

void EngineFixture::TearDown() {
    // Destroy hooks still run with the test's log capture and data directory in place, and the files
    // handed to the background writer land before that directory goes.
    Engine::Reset();
    BackgroundWriter::Flush();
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
