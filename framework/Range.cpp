#include "framework/Range.h"

#include <algorithm>
#include <cstdint>

#include "engine/reflect/Builder.h"
#include "engine/services/Random.h"

namespace farm {

int Range::GetRandom() const {
    if (Max <= Min) return Min;
    // In 64 bits so that wide ranges do not overflow; a span beyond INT32_MAX (never set in data) is cut.
    int64_t span = std::min<int64_t>(static_cast<int64_t>(Max) - Min + 1, INT32_MAX);
    return static_cast<int>(Min + engine::Random::Range(0, static_cast<int>(span)));
}

namespace {
// Set in editor data (drop amounts) by name.
const auto RANGE_TYPE = engine::reflect::Struct<Range>("Range")
                            .Scriptable()
                            .Field("Min", &Range::Min)
                            .Field("Max", &Range::Max)
                            .Method("GetRandom", &Range::GetRandom)
                            .Method("GetAverage", &Range::GetAverage);
}  // namespace

}  // namespace farm
