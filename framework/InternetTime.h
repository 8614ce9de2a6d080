// The network clock: measures how far the device's clock is from real time by reading the "date" header
// of HEAD requests to large public web sites, retries while offline, and hands out the corrected time.
// The first corrected time handed out once the game is initialised is stamped into the save as the
// install time on the network clock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "engine/time/DateTime.h"
#include "engine/tween/Tween.h"

namespace farm {

class InternetTime : public engine::Component {
public:
    ENGINE_COMPONENT(InternetTime)
    InternetTime() = default;
    InternetTime(const InternetTime& other) : engine::Component(other), UseMachineTime(other.UseMachineTime) {}
    ~InternetTime() override;

    static InternetTime* Instance() { return _instance; }

    // When true, the device's clock is used unchanged.
    bool UseMachineTime = false;

    bool Loading() const { return _loading; }
    bool Synched() const { return _synched; }
    // Real time minus device time, in ticks of 100 ns, from the last measurement.
    int64_t TicksOffset() const { return _ticksOffset; }

    // The device's local time with UseMachineTime; nothing while no offset is measured; else the local
    // time corrected by the offset.
    std::optional<engine::DateTime> GetInternetTime();

    // Measures again unless synchronised (or a measurement is already under way).
    void RefreshTime();

    void Awake() override;
    void Start() override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

    // The sites asked, in turn from a random start: bare https addresses that answer HEAD with a "date"
    // header. A setting: tests point it at a local server.
    static std::vector<std::string> reputableSites;
    static std::vector<std::string> DefaultSites();

    static constexpr double REQUEST_TIMEOUT_SECONDS = 5.0;
    static constexpr float RETRY_DELAY_SECONDS = 4.0f;
    static constexpr int TRIES_PER_MEASUREMENT = 4;

private:
    void TryAgainLater();
    engine::Routine Measure();
    // Stamps InstalledInternetTime once per save.
    static void StampInstallTime(const engine::DateTime& time);

    static InternetTime* _instance;
    bool _synched = false;
    int64_t _ticksOffset = 0;
    bool _loading = false;
    engine::Tween retryTween;
    engine::RoutineHandle _measuring;
};

}  // namespace farm
