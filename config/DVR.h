#pragma once
// The publisher's remote variables the game reads, each by its key with a default. All twenty are read
// through the publisher SDK, in this order, the first time DVR is used, and are not read again (a scene
// reload keeps them); configuration scripts may read and change them by name ("DVR.GAINS_MULTIPLIER").

#include <cstdint>
#include <string>

namespace farm {

struct DVR {
    bool ENABLE_GDPR = false;                                         // "B_ENABLE_GDPR"
    bool ENABLE_IDFA = true;                                          // "B_ENABLE_IDFA"
    bool BANNER_DISABLED = false;                                     // "B_BANNER_DISABLED"
    double GAINS_MULTIPLIER = 1;                                      // "F_GAINS_MULTIPLIER"
    double FIRST_IV_MULTIPLIER = 1.3;                                 // "F_FIRST_IV_MULTIPLIER"
    int64_t SECONDS_BETWEEN_IVS = 120;                                // "I_SECONDS_BETWEEN_IVS"
    std::string COSTS_HARMONISATION = "100;100;100;100;100;100;100";  // "S_COSTS_HARMONISATION"
    std::string GAINS_HARMONISATION = "100;100;100;100;100;100;100";  // "S_GAINS_HARMONISATION"
    bool ENABLE_IDFA_PREPOPUP = false;                                // "B_ENABLE_IDFA_PREPOPUP"
    bool IS_BIKE_SUBSCRIPTION = true;                                 // "B_IS_BIKE_SUBSCRIPTION"
    double SECOND_IV_MULTIPLIER = 1.8;                                // "F_SECOND_IV_MULTIPLIER"
    bool THIRD_WORKER_UNLOCK_RV = true;                               // "B_THIRD_WORKER_UNLOCK_RV"
    double PARCEL_COST_MULTIPLIER = 1;                                // "F_PARCEL_COST_MULTIPLIER"
    int64_t SECONDS_BEFORE_FIRST_IV = 100;                            // "I_SECONDS_BEFORE_FIRST_IV"
    int64_t WORKER_ADGATES_FREQUENCY = 5;                             // "I_WORKER_ADGATES_FREQUENCY"
    int64_t UNLIMITEDPOWER_IAP_CHOICE = 2;                            // "I_UNLIMITEDPOWER_IAP_CHOICE"
    double HARD_PUSH_GOLD_RV_MULTIPLIER = 2;                          // "F_HARD_PUSH_GOLD_RV_MULTIPLIER"
    double SOFT_PUSH_GOLD_RV_MULTIPLIER = 1.5;                        // "F_SOFT_PUSH_GOLD_RV_MULTIPLIER"
    bool ACTIVATE_ADAPTIVE_MONETIZATION_VALUE = false;                // "B_ACTIVATE_ADAPTIVE_MONETIZATION_VALUE"
    bool ACTIVATE_ADAPTIVE_MONETIZATION_INTENSITY = true;             // "B_ACTIVATE_ADAPTIVE_MONETIZATION_INTENSITY"

    // The values, read from the publisher at the first call.
    static DVR& Get();
    // Forgets the values so that the next Get reads them again (a fresh process, in tests).
    static void Reset();
};

}  // namespace farm
