/*
 * Checks the date and duration types, both built on a signed 64-bit count of 100 ns ticks, from
 * calendar parts and arithmetic to text and time zones. A DateTime also carries a kind (UTC, local
 * or plain) that steers conversion and text but is ignored by comparison, so the tests check Kind
 * separately. Impossible parts and results out of range throw, while parsing malformed text
 * returns an empty optional and zone conversion clamps. ScopedTimeZone sets the zone wherever
 * local time matters, so results do not depend on the machine.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "TimeZone.h"
#include "engine/time/DateTime.h"

using namespace engine;

TEST(DateTime, CalendarPartsAgreeWithTicks) {
    EXPECT_EQ(DateTime(2000, 1, 1).Ticks(), 630'822'816'000'000'000);
    EXPECT_EQ(DateTime(1970, 1, 1).Ticks(), DateTime::UNIX_EPOCH_TICKS);
    // The last millisecond, .999, still has 9999 ticks after it before the day ends, which brings
    // the count to the maximum.
    EXPECT_EQ(DateTime(9999, 12, 31, 23, 59, 59, 999).Ticks() + 9999, DateTime::MAX_TICKS);
    EXPECT_EQ(DateTime::MaxValue().Ticks(), DateTime::MAX_TICKS);

    struct Case {
        int y, m, d, dayOfYear;
        DayOfWeek weekday;
    };
    // The rows sit on leap-year boundaries: in 2000, a leap year, 29 February is day 31 + 29 = 60,
    // while in 1900, which is not one, day 60 is already 1 March.
    const Case cases[] = {
        {1, 1, 1, 1, DayOfWeek::Monday},         {1994, 11, 15, 319, DayOfWeek::Tuesday},
        {2000, 2, 29, 60, DayOfWeek::Tuesday},   {1900, 3, 1, 60, DayOfWeek::Thursday},
        {2024, 12, 31, 366, DayOfWeek::Tuesday}, {2023, 12, 31, 365, DayOfWeek::Sunday},
        {9999, 12, 31, 365, DayOfWeek::Friday},  {2400, 12, 31, 366, DayOfWeek::Sunday},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
        DateTime d(c.y, c.m, c.d, 13, 45, 7, 250);
        EXPECT_EQ(d.Year(), c.y);
        EXPECT_EQ(d.Month(), c.m);
        EXPECT_EQ(d.Day(), c.d);
        EXPECT_EQ(d.DayOfYear(), c.dayOfYear);
        EXPECT_EQ(d.DayOfWeek(), c.weekday);
        EXPECT_EQ(d.Hour(), 13);
        EXPECT_EQ(d.Minute(), 45);
        EXPECT_EQ(d.Second(), 7);
        EXPECT_EQ(d.Millisecond(), 250);
        EXPECT_EQ(d.Date(), DateTime(c.y, c.m, c.d));
        EXPECT_EQ(d.TimeOfDay(), TimeSpan(0, 13, 45, 7, 250));
    }
    // Every day across several 400-year cycles converts back to the same date.
    int64_t first = DateTime(1599, 12, 25).Ticks() / TimeSpan::TICKS_PER_DAY;
    int64_t last = DateTime(2401, 1, 5).Ticks() / TimeSpan::TICKS_PER_DAY;
    // Walks by day number, so a date that is skipped or repeated by the calendar arithmetic shows
    // up as a tick count that differs.
    for (int64_t day = first; day <= last; ++day) {
        DateTime d(day * TimeSpan::TICKS_PER_DAY);
        ASSERT_EQ(DateTime(d.Year(), d.Month(), d.Day()).Ticks(), d.Ticks()) << day;
    }
    EXPECT_EQ(DateTime::DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DateTime::DaysInMonth(1900, 2), 28);
    EXPECT_TRUE(DateTime::IsLeapYear(2000));
    // A year divisible by 100 is a leap year only if 400 divides it too: 2000 is, 2100 is not.
    EXPECT_FALSE(DateTime::IsLeapYear(2100));
}

TEST(DateTime, InvalidPartsAndOutOfRangeArithmeticThrow) {
    EXPECT_THROW(DateTime(2023, 2, 29), std::out_of_range);
    EXPECT_THROW(DateTime(0, 1, 1), std::out_of_range);
    EXPECT_THROW(DateTime(10000, 1, 1), std::out_of_range);
    EXPECT_THROW(DateTime(2020, 13, 1), std::out_of_range);
    EXPECT_THROW(DateTime(2020, 1, 1, 24, 0, 0), std::out_of_range);
    EXPECT_THROW(DateTime(2020, 1, 1, 0, 0, 0, 1000), std::out_of_range);
    // The int64_t type picks the constructor that takes ticks, where a negative count would lie
    // before year 1.
    EXPECT_THROW(DateTime(int64_t{-1}), std::out_of_range);
    EXPECT_THROW(DateTime::MaxValue().AddTicks(1), std::out_of_range);
    EXPECT_THROW(DateTime::MinValue().AddSeconds(-1), std::out_of_range);
    // NaN compares false with both bounds, so a plain range test of the form "too small or too
    // large" would let it through.
    EXPECT_THROW(DateTime::MinValue().AddDays(std::nan("")), std::out_of_range);
    EXPECT_THROW(DateTime::MinValue().AddDays(1e300), std::out_of_range);
    EXPECT_THROW(DateTime::MaxValue() + TimeSpan::FromDays(1), std::out_of_range);
    // The smallest TimeSpan has no positive counterpart in 64 bits, so subtracting it cannot be
    // done by negating it and adding.
    EXPECT_THROW(DateTime::MinValue() - TimeSpan::MinValue(), std::out_of_range);
    EXPECT_THROW(DateTime::IsLeapYear(0), std::out_of_range);
    EXPECT_THROW(DateTime::DaysInMonth(2020, 0), std::out_of_range);
}

TEST(DateTime, ArithmeticKeepsTheKindAndComparesByTicksOnly) {
    DateTime start(2024, 2, 28, 23, 0, 0, DateTimeKind::Utc);
    DateTime later = start.AddHours(2);
    EXPECT_EQ(later, DateTime(2024, 2, 29, 1, 0, 0));
    EXPECT_EQ(later.Kind(), DateTimeKind::Utc);
    EXPECT_EQ(later - start, TimeSpan::FromHours(2));
    EXPECT_EQ((start - later).TotalMinutes(), -120.0);
    // Step by step: 36 hours after 28 February 23:00 is 1 March 11:00, minus 30 minutes is
    // 10:30:00, and 0.25 s plus 750 ms make the last second.
    EXPECT_EQ(start.AddDays(1.5).AddMinutes(-30).AddSeconds(0.25).AddMilliseconds(750),
              DateTime(2024, 3, 1, 10, 30, 1));
    EXPECT_EQ(start.AddSeconds(1e-7).Ticks() - start.Ticks(), 1);  // exact to the tick
    // This is -1.5 ticks. Cutting off the fraction would give -1, so the result of -2 shows that
    // fractions are rounded.
    EXPECT_EQ(start.AddSeconds(-0.00000015).Ticks() - start.Ticks(), -2);
    // Kinds do not matter for ordering or equality.
    EXPECT_EQ(DateTime(2024, 1, 1, DateTimeKind::Utc), DateTime(2024, 1, 1, DateTimeKind::Local));
    // If the kind took part in ordering, a plain value and a local one could not be compared by
    // time alone.
    EXPECT_LT(DateTime::MinValue(), DateTime(2024, 1, 1, DateTimeKind::Local));
    EXPECT_EQ(DateTime::SpecifyKind(start, DateTimeKind::Local).Kind(), DateTimeKind::Local);
    DateTime moving = start;
    // Four arguments mean days, hours, minutes and seconds, while three mean hours, minutes and
    // seconds: one day forward, then one minute back.
    moving += TimeSpan(1, 0, 0, 0);
    moving -= TimeSpan(0, 1, 0);
    EXPECT_EQ(moving, DateTime(2024, 2, 29, 22, 59, 0));
}

TEST(TimeSpan, PartsTotalsAndConversions) {
    TimeSpan s(1, 2, 3, 4, 5);
    EXPECT_EQ(s.Days(), 1);
    EXPECT_EQ(s.Hours(), 2);
    EXPECT_EQ(s.Minutes(), 3);
    EXPECT_EQ(s.Seconds(), 4);
    EXPECT_EQ(s.Milliseconds(), 5);
    // One day and two hours are 26 hours; the 3 minutes and 4.005 seconds are added as fractions
    // of an hour.
    EXPECT_DOUBLE_EQ(s.TotalHours(), 26.0 + 3.0 / 60 + 4.005 / 3600);
    TimeSpan neg = -s;
    // In a negative span each part carries the sign, so the parts still add up to the total.
    EXPECT_EQ(neg.Days(), -1);
    EXPECT_EQ(neg.Hours(), -2);
    EXPECT_EQ(neg.Seconds(), -4);
    EXPECT_EQ(neg.Duration(), s);
    EXPECT_EQ(TimeSpan(0, 90, 0), TimeSpan::FromMinutes(90));  // parts may overflow their usual range
    EXPECT_EQ(TimeSpan(0, 0, -30).TotalSeconds(), -30.0);
    // 1.23456789 s is 12345678.9 ticks, which rounds to 12345679.
    EXPECT_EQ(TimeSpan::FromSeconds(1.23456789).Ticks(), 12'345'679);
    EXPECT_EQ(TimeSpan::FromDays(0.5), TimeSpan(12, 0, 0));
    EXPECT_EQ(TimeSpan::FromMilliseconds(-1.5).Ticks(), -15'000);
    EXPECT_EQ(TimeSpan::FromSeconds(1) + TimeSpan::FromSeconds(2) - TimeSpan::FromMilliseconds(500),
              TimeSpan::FromSeconds(2.5));
    EXPECT_LT(TimeSpan::FromSeconds(59), TimeSpan::FromMinutes(1));
    EXPECT_THROW(TimeSpan::FromSeconds(std::nan("")), std::out_of_range);
    EXPECT_THROW(TimeSpan::FromDays(1e20), std::out_of_range);
    EXPECT_THROW(TimeSpan::FromSeconds(std::numeric_limits<double>::infinity()), std::out_of_range);
    EXPECT_THROW(TimeSpan::MaxValue() + TimeSpan(1), std::out_of_range);
    // The minimum is -2^63 ticks, and +2^63 is one more than the type can hold.
    EXPECT_THROW(-TimeSpan::MinValue(), std::out_of_range);
    // Two billion days are about 1.7 x 10^21 ticks, far over the 64-bit limit of about 9.2 x
    // 10^18, so the constructor already throws and Add is not reached.
    EXPECT_THROW(TimeSpan(2'000'000'000, 0, 0, 0, 0).Add(TimeSpan::MaxValue()), std::out_of_range);
    EXPECT_THROW(TimeSpan(INT32_MAX, INT32_MAX, 0, 0, 0), std::out_of_range);
}

TEST(TimeSpan, CountdownAndDefaultText) {
    struct Case {
        TimeSpan span;
        const char* format;
        const char* text;
    };
    const TimeSpan s(1, 2, 3, 4, 5);
    const Case cases[] = {
        {s, R"(hh\:mm\:ss)", "02:03:04"},
        {TimeSpan(0, 59, 59), R"(mm\:ss)", "59:59"},
        {TimeSpan(0, 25, 0, 0), R"(hh\:mm)", "01:00"},  // the hours part; days are not shown
        {s, R"(d\.hh)", "1.02"},
        {s, "dddd'd 'h'h'", "0001d 2h"},
        {s, "%h", "2"},
        {s, R"(ss\.fff)", "04.005"},
        {s, R"(ss\.FFF)", "04.005"},
        {TimeSpan::FromMilliseconds(500), "FFF", "5"},
        {TimeSpan::FromSeconds(30), "FFFFFFF", ""},
        {TimeSpan::FromTicks(1), "fffffff", "0000001"},
        {-TimeSpan(1, 30, 0), R"(hh\:mm)", "01:30"},  // no sign
        {s, R"("in "m" min")", "in 3 min"},
    };
    // Doubling a letter pads with zeros, and separators must be escaped or quoted. "F" drops
    // trailing zeros where "f" keeps them, so 500 ms gives "5" and a whole second gives nothing.
    // Larger units are left out silently: 25 hours shown as hours and minutes is "01:00", and a
    // negative span shows no sign.
    for (const Case& c : cases) EXPECT_EQ(c.span.ToString(c.format), c.text) << c.format;
    // Each entry breaks one rule: a separator without escape, too many repeats, an unknown letter,
    // a backslash or quote left open, or a percent sign with no single specifier after it.
    for (const char* bad : {":", "hhh", "x", R"(hh\)", "'open", "ffffffff", "%", "%%h", "mm:ss"})
        EXPECT_THROW(s.ToString(bad), std::invalid_argument) << bad;

    // Without a format, days and the fraction appear only when they are not zero, and the fraction
    // then has all seven digits. This form does show the minus sign.
    EXPECT_EQ(s.ToString(), "1.02:03:04.0050000");
    EXPECT_EQ(TimeSpan::FromSeconds(30).ToString(), "00:00:30");
    EXPECT_EQ((-TimeSpan(0, 1, 30)).ToString(), "-00:01:30");
    EXPECT_EQ(s.ToString(""), s.ToString());
    // The size of the smallest span does not fit a positive 64-bit number, so the text cannot be
    // made by negating the value first.
    EXPECT_EQ(TimeSpan::MinValue().ToString(), "-10675199.02:48:05.4775808");
}

TEST(DateTimeText, UtcAndPlainValuesRoundTrip) {
    struct Case {
        DateTime value;
        const char* text;
    };
    const Case cases[] = {
        {DateTime::MinValue(), "0001-01-01T00:00:00"},
        {DateTime(2024, 3, 5, 14, 7, 9, DateTimeKind::Utc), "2024-03-05T14:07:09Z"},
        {DateTime(2024, 3, 5, 14, 7, 9, DateTimeKind::Utc).AddTicks(1'234'567), "2024-03-05T14:07:09.1234567Z"},
        {DateTime(2024, 3, 5, 14, 7, 9, 500, DateTimeKind::Utc), "2024-03-05T14:07:09.5Z"},
        {DateTime(2024, 3, 5).AddTicks(1), "2024-03-05T00:00:00.0000001"},
        {DateTime(2024, 3, 5, 12, 0, 0).AddTicks(1'200'000), "2024-03-05T12:00:00.12"},
        {DateTime::MaxValue(), "9999-12-31T23:59:59.9999999"},
        {DateTime::SpecifyKind(DateTime::MinValue(), DateTimeKind::Utc), "0001-01-01T00:00:00Z"},
    };
    // Trailing zeros of the fraction are dropped, so 1200000 ticks are written as ".12". A final Z
    // marks UTC and its absence a plain value, which is how the kind survives the trip.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.value.ToIsoString(), c.text);
        std::optional<DateTime> back = DateTime::ParseIso(c.text);
        ASSERT_TRUE(back.has_value());
        // Ticks and kind are compared apart because == on the values would accept a wrong kind.
        EXPECT_EQ(back->Ticks(), c.value.Ticks());
        EXPECT_EQ(back->Kind(), c.value.Kind());
    }
}

TEST(DateTimeText, LocalValuesCarryTheZoneOffsetAndRoundTrip) {
    ScopedTimeZone zone(CENTRAL_EUROPE);
    DateTime summer(2024, 7, 1, 12, 30, 0, DateTimeKind::Local);
    DateTime winter(2024, 1, 15, 8, 0, 0, 125, DateTimeKind::Local);
    EXPECT_EQ(summer.ToIsoString(), "2024-07-01T12:30:00+02:00");
    EXPECT_EQ(winter.ToIsoString(), "2024-01-15T08:00:00.125+01:00");
    // The two extremes test the range limits: the smallest date as local time at +01:00 would be
    // an hour before year 1 in UTC, and still has to come back with the same ticks.
    for (DateTime local : {summer, winter, DateTime::MaxValue().ToLocalTime(),
                           DateTime::SpecifyKind(DateTime::MinValue(), DateTimeKind::Local)}) {
        SCOPED_TRACE(local.ToIsoString());
        std::optional<DateTime> back = DateTime::ParseIso(local.ToIsoString());
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->Ticks(), local.Ticks());
        EXPECT_EQ(back->Kind(), DateTimeKind::Local);
    }
    // Text written in another zone is read as the same instant on this machine's clock.
    std::optional<DateTime> fromNewYork = DateTime::ParseIso("2024-07-01T12:00:00-04:00");
    ASSERT_TRUE(fromNewYork.has_value());
    EXPECT_EQ(fromNewYork->Kind(), DateTimeKind::Local);
    // 12:00 at -04:00 is 16:00 UTC, and Central Europe in summer is two hours ahead of that, so
    // 18:00.
    EXPECT_EQ(*fromNewYork, DateTime(2024, 7, 1, 18, 0, 0));

    // Replaces the zone set above until the end of the test. With a negative offset that is not a
    // whole hour, the sign has to apply to the minutes as well.
    ScopedTimeZone halfHour(MINUS_0330);
    EXPECT_EQ(DateTime(2024, 7, 1, 12, 0, 0, DateTimeKind::Local).ToIsoString(), "2024-07-01T12:00:00-03:30");
    EXPECT_EQ(*DateTime::ParseIso("2024-07-01T12:00:00-03:30"), DateTime(2024, 7, 1, 12, 0, 0));
}

TEST(DateTimeText, MalformedTextGivesNothing) {
    const char* bad[] = {"",
                         "2024",
                         "2024-13-01T00:00:00",
                         "2023-02-29T00:00:00",
                         "2024-01-01 00:00:00",
                         "2024-01-01T24:00:00",
                         "2024-01-01T00:60:00",
                         "2024-1-01T00:00:00",
                         "0000-01-01T00:00:00",
                         "2024-01-01T00:00:00.",
                         "2024-01-01T00:00:00.12345678",
                         "2024-01-01T00:00:00+0100",
                         "2024-01-01T00:00:00+01",
                         "2024-01-01T00:00:00+15:00",
                         "2024-01-01T00:00:00Zjunk",
                         "2024-01-01T00:00:00z",
                         "2024-01-01T00:00:00 ",
                         "2024-01-01T00:00:00.5x",
                         "２０２４-01-01T00:00:00"};
    // The format is strict: fixed digit counts, a capital T and Z, a colon inside the offset, at
    // most seven fraction digits because a tick is the seventh, and nothing after the end. The
    // last entry uses full-width digits, which are not ASCII and so do not count as digits.
    for (const char* text : bad) EXPECT_FALSE(DateTime::ParseIso(text).has_value()) << text;
}

TEST(DateTimeText, HttpDates) {
    std::optional<DateTime> d = DateTime::ParseRfc1123("Tue, 15 Nov 1994 08:12:31 GMT");
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(*d, DateTime(1994, 11, 15, 8, 12, 31));
    EXPECT_EQ(d->Kind(), DateTimeKind::Utc);
    // Upper and lower case do not matter, the day may have one digit, and UTC is accepted in place
    // of GMT. An empty result would compare unequal to the date, so this also checks that parsing
    // worked.
    EXPECT_EQ(DateTime::ParseRfc1123("sat, 5 NOV 1994 08:12:31 utc"), DateTime(1994, 11, 5, 8, 12, 31));
    {
        ScopedTimeZone zone(CENTRAL_EUROPE);
        EXPECT_EQ(d->ToLocalTime(), DateTime(1994, 11, 15, 9, 12, 31));
    }
    const char* bad[] = {"",
                         "Wed, 15 Nov 1994 08:12:31 GMT",  // 15 Nov 1994 was a Tuesday
                         "Tue, 15 Nov 1994 08:12:31",
                         "Tue, 15 Nov 1994 08:12:31 PST",
                         "Tue 15 Nov 1994 08:12:31 GMT",
                         "Tue, 15 Foo 1994 08:12:31 GMT",
                         "Tue, 31 Nov 1994 08:12:31 GMT",
                         "Tue, 15 Nov 94 08:12:31 GMT",
                         "Tue, 15 Nov 1994 25:12:31 GMT",
                         "Tue, 15 Nov 1994 08:12:31 GMT extra",
                         "1994-11-15T08:12:31Z"};
    // The weekday must agree with the date, the zone is required, and the year needs four digits,
    // so "94" is not completed to 1994.
    for (const char* text : bad) EXPECT_FALSE(DateTime::ParseRfc1123(text).has_value()) << text;
}

TEST(DateTime, LocalAndUniversalConversionFollowTheSystemZone) {
    ScopedTimeZone zone(CENTRAL_EUROPE);
    DateTime summerUtc(2024, 7, 1, 10, 0, 0, DateTimeKind::Utc);
    DateTime summerLocal = summerUtc.ToLocalTime();
    EXPECT_EQ(summerLocal, DateTime(2024, 7, 1, 12, 0, 0));
    EXPECT_EQ(summerLocal.Kind(), DateTimeKind::Local);
    // Because equality ignores the kind, the conversion back is checked for time here and for kind
    // on the next line.
    EXPECT_EQ(summerLocal.ToUniversalTime(), summerUtc);
    EXPECT_EQ(summerLocal.ToUniversalTime().Kind(), DateTimeKind::Utc);
    EXPECT_EQ(DateTime(2024, 12, 1, 10, 0, 0, DateTimeKind::Utc).ToLocalTime(), DateTime(2024, 12, 1, 11, 0, 0));
    // Converting to the kind a value already has changes nothing.
    EXPECT_EQ(summerUtc.ToUniversalTime(), summerUtc);
    EXPECT_EQ(summerLocal.ToLocalTime(), summerLocal);
    // Plain values count as local when made universal and as universal when made local.
    DateTime plain(2024, 7, 1, 12, 0, 0);
    // The same plain 12:00 moves two hours back or two hours forward depending on the direction
    // asked for, so converting a plain value twice does not mean the same as converting it once.
    EXPECT_EQ(plain.ToUniversalTime(), DateTime(2024, 7, 1, 10, 0, 0));
    EXPECT_EQ(plain.ToLocalTime(), DateTime(2024, 7, 1, 14, 0, 0));
    // Across the spring change (02:00 -> 03:00 local on 31 March 2024).
    EXPECT_EQ(DateTime(2024, 3, 31, 0, 59, 0, DateTimeKind::Utc).ToLocalTime(), DateTime(2024, 3, 31, 1, 59, 0));
    // One minute later in UTC, the local clock jumps from 01:59 to 03:00, because the offset
    // changes from one hour to two at 01:00 UTC.
    EXPECT_EQ(DateTime(2024, 3, 31, 1, 0, 0, DateTimeKind::Utc).ToLocalTime(), DateTime(2024, 3, 31, 3, 0, 0));
    EXPECT_EQ(DateTime(2024, 3, 31, 3, 30, 0, DateTimeKind::Local).ToUniversalTime(), DateTime(2024, 3, 31, 1, 30, 0));
    // The sentinels never throw: results beyond the range are clamped.
    EXPECT_EQ(DateTime::MinValue().ToUniversalTime(), DateTime::MinValue());
    EXPECT_EQ(DateTime::MaxValue().ToLocalTime(), DateTime::MaxValue());
    // East of Greenwich the smallest date has room to move forward, so it is shifted by the hour
    // instead of clamped. The zone to the west below shows the reverse: there the conversion to
    // UTC is the one that shifts.
    EXPECT_EQ(DateTime::MinValue().ToLocalTime(), DateTime(1, 1, 1, 1, 0, 0));
    ScopedTimeZone west(MINUS_0330);
    EXPECT_EQ(DateTime::MinValue().ToLocalTime(), DateTime::MinValue());
    EXPECT_EQ(DateTime::MinValue().ToUniversalTime(), DateTime(1, 1, 1, 3, 30, 0));
    EXPECT_EQ(DateTime::MaxValue().ToUniversalTime(), DateTime::MaxValue());
}

TEST(DateTime, UnixSeconds) {
    EXPECT_EQ(DateTime::FromUnixSeconds(0), DateTime(1970, 1, 1));
    EXPECT_EQ(DateTime::FromUnixSeconds(0).Kind(), DateTimeKind::Utc);
    EXPECT_EQ(DateTime::FromUnixSeconds(784887151), DateTime(1994, 11, 15, 8, 12, 31));
    EXPECT_EQ(DateTime(1994, 11, 15, 8, 12, 31, DateTimeKind::Utc).ToUnixSeconds(), 784887151);
    // Half a second before the epoch is -0.5, and rounding down gives -1; cutting off the fraction
    // would give 0 and mix it up with the epoch itself.
    EXPECT_EQ(DateTime(1969, 12, 31, 23, 59, 59, 500, DateTimeKind::Utc).ToUnixSeconds(), -1);  // rounded down
    {
        ScopedTimeZone zone(CENTRAL_EUROPE);
        // A local value is turned into UTC before counting: 01:00 in Central Europe in winter is
        // midnight UTC, so zero.
        EXPECT_EQ(DateTime(1970, 1, 1, 1, 0, 0, DateTimeKind::Local).ToUnixSeconds(), 0);
    }
    // These are the exact ends of the range: this count is the start of year 1, one second less is
    // refused, and 253402300800 would be the first second of year 10000.
    EXPECT_EQ(DateTime::FromUnixSeconds(-62135596800), DateTime::MinValue());
    EXPECT_THROW(DateTime::FromUnixSeconds(-62135596801), std::out_of_range);
    EXPECT_THROW(DateTime::FromUnixSeconds(253402300800), std::out_of_range);
}
