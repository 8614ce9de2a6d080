// The headless engine for tests: stepped frames, a settable clock, a temporary data directory, log
// capture and seeded random numbers. Each test gets a fresh scene.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/services/Log.h"
#include "engine/time/DateTime.h"

namespace engine::testing {

// A unique empty folder, removed again when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return _path; }

private:
    std::filesystem::path _path;
};

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs `frames` frames of `delta` seconds each.
    void Step(int frames = 1, double delta = 1.0 / 60.0);
    // Runs frames of `delta` until `seconds` of unscaled time have passed.
    void StepSeconds(double seconds, double delta = 1.0 / 60.0);
    // Sets the wall clock (UTC); it then moves only when the test moves it.
    void SetClock(const DateTime& utc);
    void AdvanceClock(const TimeSpan& by);

    const std::filesystem::path& dataDir() const { return _dataDir->path(); }
    LogCapture& log() { return *_log; }
    Scene& scene() { return SceneManager::GetActiveScene(); }

private:
    std::unique_ptr<TempDir> _dataDir;
    std::unique_ptr<LogCapture> _log;
};

}  // namespace engine::testing
