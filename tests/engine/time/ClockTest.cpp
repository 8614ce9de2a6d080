/*
 * Checks the clock that date code reads: it follows the system until an override is set, then
 * returns the pinned time. SettableClock installs such an override for its scope and puts back the
 * previous one when it ends, so they can be nested. The override is static, so a test that sets
 * one directly must also clear it.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "TimeZone.h"
#include "engine/time/Clock.h"

using namespace engine;

namespace {
// An independent reading to compare with the clock: a tick is 100 ns, so microseconds are
// multiplied by 10 and moved to the tick count's own origin.
int64_t SystemUtcTicks() {
    auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch());
    return DateTime::UNIX_EPOCH_TICKS + us.count() * 10;
}
}  // namespace

TEST(Clock, FollowsTheSystemClockWithoutAnOverride) {
    ASSERT_FALSE(Clock::Override().has_value());
    DateTime now = Clock::UtcNow();
    EXPECT_EQ(now.Kind(), DateTimeKind::Utc);
    // Two separate readings never agree exactly, so a gap of up to five seconds is allowed for a
    // slow machine.
    EXPECT_LT(std::llabs(now.Ticks() - SystemUtcTicks()), 5 * TimeSpan::TICKS_PER_SECOND);
    EXPECT_EQ(Clock::Now().Kind(), DateTimeKind::Local);
}

TEST(Clock, SettableClockPinsAndAdvancesEveryReading) {
    ScopedTimeZone zone(CENTRAL_EUROPE);
    {
        SettableClock clock(DateTime(2024, 6, 30, 22, 30, 0, DateTimeKind::Utc));
        EXPECT_EQ(Clock::UtcNow(), DateTime(2024, 6, 30, 22, 30, 0));
        EXPECT_EQ(DateTime::UtcNow(), DateTime(2024, 6, 30, 22, 30, 0));
        // Local time is already the next day in summer time.
        EXPECT_EQ(DateTime::Now(), DateTime(2024, 7, 1, 0, 30, 0));
        EXPECT_EQ(DateTime::Now().Kind(), DateTimeKind::Local);
        EXPECT_EQ(DateTime::Today(), DateTime(2024, 7, 1));
        EXPECT_EQ(DateTime::Today().Kind(), DateTimeKind::Local);

        clock.Advance(TimeSpan::FromMinutes(90));
        EXPECT_EQ(Clock::UtcNow(), DateTime(2024, 7, 1, 0, 0, 0));
        clock.Advance(-TimeSpan::FromDays(1));
        EXPECT_EQ(clock.UtcNow(), DateTime(2024, 6, 30, 0, 0, 0));
        // A local reading given to Set is taken as local time.
        clock.Set(DateTime(2024, 1, 10, 9, 0, 0, DateTimeKind::Local));
        // Central Europe is one hour ahead in January, so 09:00 local is 08:00 UTC.
        EXPECT_EQ(Clock::UtcNow(), DateTime(2024, 1, 10, 8, 0, 0));
        // Ten million days still fit in a TimeSpan, so it is the resulting date, far beyond year
        // 9999, that is refused.
        EXPECT_THROW(clock.Advance(TimeSpan::FromDays(1e7)), std::out_of_range);
        EXPECT_EQ(Clock::UtcNow(), DateTime(2024, 1, 10, 8, 0, 0));  // unchanged after the failed move

        {
            SettableClock inner(DateTime(2030, 1, 1, DateTimeKind::Utc));
            EXPECT_EQ(Clock::UtcNow(), DateTime(2030, 1, 1));
        }
        // Ending the inner clock brings back the outer one's time, not the system's.
        EXPECT_EQ(Clock::UtcNow(), DateTime(2024, 1, 10, 8, 0, 0));
    }
    EXPECT_FALSE(Clock::Override().has_value());
    EXPECT_LT(std::llabs(Clock::UtcNow().Ticks() - SystemUtcTicks()), 5 * TimeSpan::TICKS_PER_SECOND);

    // The smallest date is a real override, not a mark for "none"; only nullopt removes it.
    Clock::SetOverride(DateTime::MinValue());
    EXPECT_EQ(Clock::UtcNow(), DateTime::MinValue());
    Clock::SetOverride(std::nullopt);
    EXPECT_FALSE(Clock::Override().has_value());
}
