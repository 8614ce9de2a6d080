#pragma once
// The publisher's remote variables the game reads, each by its key with a default. All are read through
// the publisher SDK the first time DVR is used, and do not change afterwards (a scene reload keeps them).

#include <cstdint>
#include <string>

namespace farm {

struct DVR {
    double GAINS_MULTIPLIER = 1;
    double PARCEL_COST_MULTIPLIER = 1;
    int64_t SECONDS_BETWEEN_IVS = 120;
    int64_t SECONDS_BEFORE_FIRST_IV = 100;
    std::string GAINS_HARMONISATION = "100;100;100;100;100;100;100";
    std::string COSTS_HARMONISATION = "100;100;100;100;100;100;100";
    int64_t WORKER_ADGATES_FREQUENCY = 5;
    bool THIRD_WORKER_UNLOCK_RV = true;
    bool IS_BIKE_SUBSCRIPTION = true;
    int64_t UNLIMITEDPOWER_IAP_CHOICE = 2;
    bool ACTIVATE_ADAPTIVE_MONETIZATION_VALUE = false;
    bool ACTIVATE_ADAPTIVE_MONETIZATION_INTENSITY = true;
    double SOFT_PUSH_GOLD_RV_MULTIPLIER = 1.5;
    double HARD_PUSH_GOLD_RV_MULTIPLIER = 2;
    double FIRST_IV_MULTIPLIER = 1.3;
    double SECOND_IV_MULTIPLIER = 1.8;

    // The values, read from the publisher at the first call.
    static DVR& Get();
    // Forgets the values so that the next Get reads them again (a fresh process, in tests).
    static void Reset();
};

}  // namespace farm
