#pragma once
// The super-farmer boost: a timed boost of the farmer bought stage by stage with rewarded ads. The save
// keeps it as a start time (UTC) and a length in minutes (SuperFarmerSave, FarmSave.h, whose operations
// are defined in SuperFarmer.cpp); the manager measures what is left in stages of the stage table, which
// the HUD draws as a bar of that many segments.
//
// Sections of SuperFarmer.cpp: the record's clock rules; the stage rules (pure, on a remaining time and a
// table); the manager.

#include <vector>

#include "farm/FarmSave.h"

namespace farm {

// Stage rules of a table of stage lengths in seconds, on a remaining time in seconds.
namespace SuperFarmerStages {
// The stage level: i + the fraction of stage i that the remaining time fills past the stages before it;
// the number of stages once the whole table is covered; 0 without time left.
float Level(double remainingSeconds, const std::vector<int>& durations);
// The stage now running: -1 when the level is exactly 0, else floor(level) capped at the number of stages.
int CurrentStage(float level, const std::vector<int>& durations);
// Minutes of the next extension: the stage after the current one, the last stage once past it.
float NextExtraMinutes(float level, const std::vector<int>& durations);
// Whether another stage can be bought: the level is below the number of stages - 1.
bool CanBuy(float level, const std::vector<int>& durations);
}  // namespace SuperFarmerStages

class SuperFarmerManager {
public:
    static inline const std::vector<int> DEFAULT_DURATIONS{30, 90, 180, 300};

    // A table that is empty or holds a stage that is not positive is refused with an error (the default
    // table is used): it could not be measured in stages.
    explicit SuperFarmerManager(std::vector<int> durations);

    // The loaded save's record; none without a loaded save.
    SuperFarmerSave* Save() const;
    // The stage level of the time left (0 without a save).
    float RemainingTime() const;
    // The bar's fill: the stage level over the number of stages, 0..1.
    float RemainingTimePerFrac() const;
    bool CanBuySuperFarmer() const;
    float GetNextExtraTime() const;
    // Time bought: the farmer's celebration (boost running) or its transformation, the minutes added,
    // the HUD's bars moved to the new fill and the game saved.
    void OnSuperFarmerBought(float minutes);

    const std::vector<int>& Durations() const { return _superFarmerDurations; }

private:
    std::vector<int> _superFarmerDurations;
};

}  // namespace farm
