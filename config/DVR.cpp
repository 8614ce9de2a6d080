/*
 * Keeps one process-wide set of game settings, filled from the publisher SDK and open to
 * configuration scripts by name. Get is the way in: it looks in Slot and, when that is empty, has
 * Read build a DVR whose own initial values are handed to the SDK as fallbacks. The script
 * properties store nothing themselves; their lambdas go through Get at each access, so C++ code
 * and scripts share a single object. A script's write changes only that object and lasts until
 * Reset empties the slot.
 */
#include "config/DVR.h"

#include <memory>

#include "engine/reflect/Builder.h"
#include "platform/PublisherSdk.h"

namespace farm {

namespace {

// Holds the shared object; a null pointer means the values have not been read yet. Being a static
// inside a function, it is built on the first call and so does not depend on the order in which
// source files initialise their globals.
std::unique_ptr<DVR>& Slot() {
    static std::unique_ptr<DVR> values;
    return values;
}

// Fills a local DVR and returns it by value. It must not call DVR::Get, because the slot is still
// empty while this runs and Get would enter Read again without end.
DVR Read() {
    platform::IPublisherSdk& sdk = platform::PublisherSdk();
    DVR d;  // the defaults
    // Each call passes the field's current value as the fallback, which at this point is still the
    // default from the struct. The defaults are therefore kept in one place, and changing one
    // there is enough.
    d.ENABLE_GDPR = sdk.GetBool("B_ENABLE_GDPR", d.ENABLE_GDPR);
    d.ENABLE_IDFA = sdk.GetBool("B_ENABLE_IDFA", d.ENABLE_IDFA);
    d.BANNER_DISABLED = sdk.GetBool("B_BANNER_DISABLED", d.BANNER_DISABLED);
    // The key's prefix goes with the getter: B_ with GetBool, F_ with GetDouble, I_ with GetInt64,
    // S_ with GetString. Scripts use the name without the prefix, so "F_GAINS_MULTIPLIER" here is
    // DVR.GAINS_MULTIPLIER there.
    d.GAINS_MULTIPLIER = sdk.GetDouble("F_GAINS_MULTIPLIER", d.GAINS_MULTIPLIER);
    d.FIRST_IV_MULTIPLIER = sdk.GetDouble("F_FIRST_IV_MULTIPLIER", d.FIRST_IV_MULTIPLIER);
    d.SECONDS_BETWEEN_IVS = sdk.GetInt64("I_SECONDS_BETWEEN_IVS", d.SECONDS_BETWEEN_IVS);
    // The semicolon-separated list is kept as one string; nothing here splits it or checks its
    // entries.
    d.COSTS_HARMONISATION = sdk.GetString("S_COSTS_HARMONISATION", d.COSTS_HARMONISATION);
    d.GAINS_HARMONISATION = sdk.GetString("S_GAINS_HARMONISATION", d.GAINS_HARMONISATION);
    d.ENABLE_IDFA_PREPOPUP = sdk.GetBool("B_ENABLE_IDFA_PREPOPUP", d.ENABLE_IDFA_PREPOPUP);
    d.IS_BIKE_SUBSCRIPTION = sdk.GetBool("B_IS_BIKE_SUBSCRIPTION", d.IS_BIKE_SUBSCRIPTION);
    d.SECOND_IV_MULTIPLIER = sdk.GetDouble("F_SECOND_IV_MULTIPLIER", d.SECOND_IV_MULTIPLIER);
    d.THIRD_WORKER_UNLOCK_RV = sdk.GetBool("B_THIRD_WORKER_UNLOCK_RV", d.THIRD_WORKER_UNLOCK_RV);
    d.PARCEL_COST_MULTIPLIER = sdk.GetDouble("F_PARCEL_COST_MULTIPLIER", d.PARCEL_COST_MULTIPLIER);
    d.SECONDS_BEFORE_FIRST_IV = sdk.GetInt64("I_SECONDS_BEFORE_FIRST_IV", d.SECONDS_BEFORE_FIRST_IV);
    d.WORKER_ADGATES_FREQUENCY = sdk.GetInt64("I_WORKER_ADGATES_FREQUENCY", d.WORKER_ADGATES_FREQUENCY);
    d.UNLIMITEDPOWER_IAP_CHOICE = sdk.GetInt64("I_UNLIMITEDPOWER_IAP_CHOICE", d.UNLIMITEDPOWER_IAP_CHOICE);
    d.HARD_PUSH_GOLD_RV_MULTIPLIER = sdk.GetDouble("F_HARD_PUSH_GOLD_RV_MULTIPLIER", d.HARD_PUSH_GOLD_RV_MULTIPLIER);
    d.SOFT_PUSH_GOLD_RV_MULTIPLIER = sdk.GetDouble("F_SOFT_PUSH_GOLD_RV_MULTIPLIER", d.SOFT_PUSH_GOLD_RV_MULTIPLIER);
    d.ACTIVATE_ADAPTIVE_MONETIZATION_VALUE =
        sdk.GetBool("B_ACTIVATE_ADAPTIVE_MONETIZATION_VALUE", d.ACTIVATE_ADAPTIVE_MONETIZATION_VALUE);
    d.ACTIVATE_ADAPTIVE_MONETIZATION_INTENSITY =
        sdk.GetBool("B_ACTIVATE_ADAPTIVE_MONETIZATION_INTENSITY", d.ACTIVATE_ADAPTIVE_MONETIZATION_INTENSITY);
    return d;
}

// Configuration scripts read and change the values by name ("DVR.GAINS_MULTIPLIER = 2"); the first use
// reads them from the publisher.
const auto DVR_TYPE =
    engine::reflect::Class<DVR>("DVR")
        .Scriptable()
        .StaticProperty(
            "ENABLE_GDPR", [] { return DVR::Get().ENABLE_GDPR; }, [](const bool& v) { DVR::Get().ENABLE_GDPR = v; })
        .StaticProperty(
            "ENABLE_IDFA", [] { return DVR::Get().ENABLE_IDFA; }, [](const bool& v) { DVR::Get().ENABLE_IDFA = v; })
        .StaticProperty(
            "BANNER_DISABLED", [] { return DVR::Get().BANNER_DISABLED; },
            [](const bool& v) { DVR::Get().BANNER_DISABLED = v; })
        .StaticProperty(
            "GAINS_MULTIPLIER", [] { return DVR::Get().GAINS_MULTIPLIER; },
            [](const double& v) { DVR::Get().GAINS_MULTIPLIER = v; })
        .StaticProperty(
            "FIRST_IV_MULTIPLIER", [] { return DVR::Get().FIRST_IV_MULTIPLIER; },
            [](const double& v) { DVR::Get().FIRST_IV_MULTIPLIER = v; })
        .StaticProperty(
            "SECONDS_BETWEEN_IVS", [] { return DVR::Get().SECONDS_BETWEEN_IVS; },
            [](const int64_t& v) { DVR::Get().SECONDS_BETWEEN_IVS = v; })
        .StaticProperty(
            "COSTS_HARMONISATION", [] { return DVR::Get().COSTS_HARMONISATION; },
            [](const std::string& v) { DVR::Get().COSTS_HARMONISATION = v; })
        .StaticProperty(
            "GAINS_HARMONISATION", [] { return DVR::Get().GAINS_HARMONISATION; },
            [](const std::string& v) { DVR::Get().GAINS_HARMONISATION = v; })
        .StaticProperty(
            "ENABLE_IDFA_PREPOPUP", [] { return DVR::Get().ENABLE_IDFA_PREPOPUP; },
            [](const bool& v) { DVR::Get().ENABLE_IDFA_PREPOPUP = v; })
        .StaticProperty(
            "IS_BIKE_SUBSCRIPTION", [] { return DVR::Get().IS_BIKE_SUBSCRIPTION; },
            [](const bool& v) { DVR::Get().IS_BIKE_SUBSCRIPTION = v; })
        .StaticProperty(
            "SECOND_IV_MULTIPLIER", [] { return DVR::Get().SECOND_IV_MULTIPLIER; },
            [](const double& v) { DVR::Get().SECOND_IV_MULTIPLIER = v; })
        .StaticProperty(
            "THIRD_WORKER_UNLOCK_RV", [] { return DVR::Get().THIRD_WORKER_UNLOCK_RV; },
            [](const bool& v) { DVR::Get().THIRD_WORKER_UNLOCK_RV = v; })
        .StaticProperty(
            "PARCEL_COST_MULTIPLIER", [] { return DVR::Get().PARCEL_COST_MULTIPLIER; },
            [](const double& v) { DVR::Get().PARCEL_COST_MULTIPLIER = v; })
        .StaticProperty(
            "SECONDS_BEFORE_FIRST_IV", [] { return DVR::Get().SECONDS_BEFORE_FIRST_IV; },
            [](const int64_t& v) { DVR::Get().SECONDS_BEFORE_FIRST_IV = v; })
        .StaticProperty(
            "WORKER_ADGATES_FREQUENCY", [] { return DVR::Get().WORKER_ADGATES_FREQUENCY; },
            [](const int64_t& v) { DVR::Get().WORKER_ADGATES_FREQUENCY = v; })
        .StaticProperty(
            "UNLIMITEDPOWER_IAP_CHOICE", [] { return DVR::Get().UNLIMITEDPOWER_IAP_CHOICE; },
            [](const int64_t& v) { DVR::Get().UNLIMITEDPOWER_IAP_CHOICE = v; })
        .StaticProperty(
            "HARD_PUSH_GOLD_RV_MULTIPLIER", [] { return DVR::Get().HARD_PUSH_GOLD_RV_MULTIPLIER; },
            [](const double& v) { DVR::Get().HARD_PUSH_GOLD_RV_MULTIPLIER = v; })
        .StaticProperty(
            "SOFT_PUSH_GOLD_RV_MULTIPLIER", [] { return DVR::Get().SOFT_PUSH_GOLD_RV_MULTIPLIER; },
            [](const double& v) { DVR::Get().SOFT_PUSH_GOLD_RV_MULTIPLIER = v; })
        .StaticProperty(
            "ACTIVATE_ADAPTIVE_MONETIZATION_VALUE", [] { return DVR::Get().ACTIVATE_ADAPTIVE_MONETIZATION_VALUE; },
            [](const bool& v) { DVR::Get().ACTIVATE_ADAPTIVE_MONETIZATION_VALUE = v; })
        .StaticProperty(
            "ACTIVATE_ADAPTIVE_MONETIZATION_INTENSITY",
            [] { return DVR::Get().ACTIVATE_ADAPTIVE_MONETIZATION_INTENSITY; },
            [](const bool& v) { DVR::Get().ACTIVATE_ADAPTIVE_MONETIZATION_INTENSITY = v; });

}  // namespace

// Returns a reference to the live object, so assigning through it changes what every later reader
// sees. A script that writes a property before anything else has used DVR still triggers the full
// read first, so its value is not overwritten by a later read.
DVR& DVR::Get() {
    std::unique_ptr<DVR>& slot = Slot();
    // Read finishes before the slot is assigned. If it throws, the slot stays empty and the next
    // call tries again, so a half-filled object is never kept.
    if (!slot) slot = std::make_unique<DVR>(Read());
    return *slot;
}

// Destroys the object along with any changes scripts made to it. References obtained from Get
// earlier dangle afterwards, so callers must call Get again. On an empty slot this does nothing.
void DVR::Reset() { Slot().reset(); }

}  // namespace farm
