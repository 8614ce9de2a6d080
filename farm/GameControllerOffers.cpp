// The offers' timers of the farm controller: when the free chest can be claimed.

#include "engine/time/Clock.h"
#include "farm/GameController.h"

namespace farm {

bool GameController::IsFreeChestClaimable() const {
    FarmSave* save = GameSave();
    if (!save) return false;
    // now - last > wait, the same as last + wait < now without leaving the calendar's range.
    return engine::Clock::Now() - save->LastFreeChestClaim > engine::TimeSpan::FromHours(HoursBetweenFreeChestClaims);
}

}  // namespace farm
