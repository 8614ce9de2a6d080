// The super-farmer boost: the record's clock rules, the stage rules and the manager.
//
// Sections: the record's clock rules; the stage rules; the manager.

#include "farm/SuperFarmer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "characters/PlayerController.h"
#include "engine/services/Log.h"
#include "engine/time/Clock.h"
#include "farm/GameController.h"
#include "ui/UIController.h"

namespace farm {

using engine::Clock;
using engine::DateTime;
using engine::Log;
using engine::TimeSpan;

// ---- the record's clock rules ----

namespace {
// A span of that many minutes to the nearest millisecond, so that a length stored as a float (62.08333
// for 1 h 2 min 5 s) ends on its second; held within 0 .. the longest span, as a damaged save may hold
// any float.
TimeSpan SpanOfMinutes(double minutes) {
    if (!(minutes > 0)) return TimeSpan::Zero();
    double ms = std::round(minutes * 60'000.0);
    if (ms >= static_cast<double>(INT64_MAX / TimeSpan::TICKS_PER_MILLISECOND)) return TimeSpan::MaxValue();
    return TimeSpan::FromTicks(static_cast<int64_t>(ms) * TimeSpan::TICKS_PER_MILLISECOND);
}
}  // namespace

bool SuperFarmerSave::IsSuperFarmerModeOn() const {
    return (Clock::UtcNow() - SuperFarmerStartTime).TotalMinutes() <= SuperFarmerDuration;
}

TimeSpan SuperFarmerSave::RemainingSuperFarmerTime() const {
    FarmSave* save = GameController::GameSave();
    return RemainingSuperFarmerTime(save && save->IsUnlimitedPowerActive());
}

TimeSpan SuperFarmerSave::RemainingSuperFarmerTime(bool unlimitedPower) const {
    TimeSpan elapsed = Clock::UtcNow() - SuperFarmerStartTime;
    if (elapsed.TotalMinutes() > SuperFarmerDuration) return TimeSpan::Zero();
    TimeSpan length = SpanOfMinutes(SuperFarmerDuration);
    if (unlimitedPower) return length;
    // A start ahead of the clock (the device's clock was set back) leaves more than the length.
    if (elapsed < TimeSpan::Zero() && length > TimeSpan::MaxValue() + elapsed) return TimeSpan::MaxValue();
    // The length is rounded to the millisecond: its last fraction of a millisecond counts as nothing left.
    return std::max(length - elapsed, TimeSpan::Zero());
}

void SuperFarmerSave::AddSuperFarmerTime(float minutes) {
    if (!std::isfinite(minutes) || minutes < 0) {
        Log::Error("SuperFarmer> refused to add " + std::to_string(minutes) + " minutes of boost");
        return;
    }
    if (IsSuperFarmerModeOn()) {
        SuperFarmerDuration += minutes;
        return;
    }
    SuperFarmerStartTime = Clock::UtcNow();
    SuperFarmerDuration = minutes;
}

// ---- the stage rules ----

float SuperFarmerStages::Level(double remainingSeconds, const std::vector<int>& durations) {
    const int stages = static_cast<int>(durations.size());
    double passed = 0;  // the lengths of the stages below stage i
    float level = 0;
    for (int i = 0; remainingSeconds >= passed; ++i) {
        if (i == stages) return static_cast<float>(stages);
        level = static_cast<float>((remainingSeconds - passed) / durations[i] + i);
        passed += durations[i];
    }
    return level;
}

int SuperFarmerStages::CurrentStage(float level, const std::vector<int>& durations) {
    if (level == 0) return -1;
    return std::min(static_cast<int>(std::floor(level)), static_cast<int>(durations.size()));
}

float SuperFarmerStages::NextExtraMinutes(float level, const std::vector<int>& durations) {
    if (durations.empty()) return 0;
    int next = std::min(CurrentStage(level, durations) + 1, static_cast<int>(durations.size()) - 1);
    return static_cast<float>(durations[next]) / 60.0f;
}

bool SuperFarmerStages::CanBuy(float level, const std::vector<int>& durations) {
    return level < static_cast<float>(durations.size()) - 1;
}

// ---- the manager ----

SuperFarmerManager::SuperFarmerManager(std::vector<int> durations) : _superFarmerDurations(std::move(durations)) {
    bool measurable =
        !_superFarmerDurations.empty() &&
        std::all_of(_superFarmerDurations.begin(), _superFarmerDurations.end(), [](int d) { return d > 0; });
    if (measurable) return;
    Log::Error("SuperFarmer> the stage table needs at least one stage and positive lengths; the default is used");
    _superFarmerDurations = DEFAULT_DURATIONS;
}

SuperFarmerSave* SuperFarmerManager::Save() const {
    FarmSave* save = GameController::GameSave();
    return save ? &save->SuperFarmerSave : nullptr;
}

float SuperFarmerManager::RemainingTime() const {
    const SuperFarmerSave* save = Save();
    if (!save) return 0;
    return SuperFarmerStages::Level(save->RemainingSuperFarmerTime().TotalSeconds(), _superFarmerDurations);
}

float SuperFarmerManager::RemainingTimePerFrac() const {
    return RemainingTime() / static_cast<float>(_superFarmerDurations.size());
}

bool SuperFarmerManager::CanBuySuperFarmer() const {
    return SuperFarmerStages::CanBuy(RemainingTime(), _superFarmerDurations);
}

float SuperFarmerManager::GetNextExtraTime() const {
    return SuperFarmerStages::NextExtraMinutes(RemainingTime(), _superFarmerDurations);
}

void SuperFarmerManager::OnSuperFarmerBought(float minutes) {
    SuperFarmerSave* save = Save();
    if (!save) {
        Log::Error("SuperFarmer> boost bought without a loaded save; nothing given");
        return;
    }
    GameController* gc = GameController::Instance();
    if (PlayerController* player = gc ? gc->Player.get() : nullptr) {
        if (save->IsSuperFarmerModeOn())
            player->SuperFarmerAnim();
        else
            player->EnableSuperFarmer(true, true);
    }
    save->AddSuperFarmerTime(minutes);
    if (UIController* ui = UIController::Instance()) ui->TweenSFBars(RemainingTimePerFrac());
    if (gc) gc->SaveGame();
}

}  // namespace farm
