#pragma once
// Calendar date-times and durations with 100 ns ticks counted from 0001-01-01T00:00:00, so that saves can
// hold everything from the minimum date to 9999-12-31. A DateTime also records which clock it came from
// (Utc, Local or Unspecified); comparisons and differences look at the ticks only.

#include <compare>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

// A duration in 100 ns ticks; may be negative.
struct TimeSpan {
    static constexpr int64_t TICKS_PER_MILLISECOND = 10'000;
    static constexpr int64_t TICKS_PER_SECOND = 10'000'000;
    static constexpr int64_t TICKS_PER_MINUTE = TICKS_PER_SECOND * 60;
    static constexpr int64_t TICKS_PER_HOUR = TICKS_PER_MINUTE * 60;
    static constexpr int64_t TICKS_PER_DAY = TICKS_PER_HOUR * 24;

    constexpr TimeSpan() = default;
    explicit constexpr TimeSpan(int64_t ticks) : _ticks(ticks) {}
    constexpr TimeSpan(int hours, int minutes, int seconds) : TimeSpan(0, hours, minutes, seconds, 0) {}
    // Parts may be negative or beyond their usual range; a total beyond the tick range throws
    // std::out_of_range.
    constexpr TimeSpan(int days, int hours, int minutes, int seconds, int milliseconds = 0)
        : _ticks(CheckedTicks(
              static_cast<__int128>(days) * TICKS_PER_DAY + static_cast<__int128>(hours) * TICKS_PER_HOUR +
              static_cast<__int128>(minutes) * TICKS_PER_MINUTE + static_cast<__int128>(seconds) * TICKS_PER_SECOND +
              static_cast<__int128>(milliseconds) * TICKS_PER_MILLISECOND)) {}

    // Rounded to the nearest tick. NaN or a value beyond the tick range throws std::out_of_range.
    static TimeSpan FromDays(double value);
    static TimeSpan FromHours(double value);
    static TimeSpan FromMinutes(double value);
    static TimeSpan FromSeconds(double value);
    static TimeSpan FromMilliseconds(double value);
    static constexpr TimeSpan FromTicks(int64_t ticks) { return TimeSpan(ticks); }

    static constexpr TimeSpan Zero() { return TimeSpan(0); }
    static constexpr TimeSpan MinValue() { return TimeSpan(INT64_MIN); }
    static constexpr TimeSpan MaxValue() { return TimeSpan(INT64_MAX); }

    constexpr int64_t Ticks() const { return _ticks; }
    // Parts of the span; all take the span's sign ("-1.02:03:04" has Hours() == -2).
    constexpr int Days() const { return static_cast<int>(_ticks / TICKS_PER_DAY); }
    constexpr int Hours() const { return static_cast<int>((_ticks / TICKS_PER_HOUR) % 24); }
    constexpr int Minutes() const { return static_cast<int>((_ticks / TICKS_PER_MINUTE) % 60); }
    constexpr int Seconds() const { return static_cast<int>((_ticks / TICKS_PER_SECOND) % 60); }
    constexpr int Milliseconds() const { return static_cast<int>((_ticks / TICKS_PER_MILLISECOND) % 1000); }
    constexpr double TotalDays() const { return static_cast<double>(_ticks) / TICKS_PER_DAY; }
    constexpr double TotalHours() const { return static_cast<double>(_ticks) / TICKS_PER_HOUR; }
    constexpr double TotalMinutes() const { return static_cast<double>(_ticks) / TICKS_PER_MINUTE; }
    constexpr double TotalSeconds() const { return static_cast<double>(_ticks) / TICKS_PER_SECOND; }
    constexpr double TotalMilliseconds() const { return static_cast<double>(_ticks) / TICKS_PER_MILLISECOND; }

    // Arithmetic that would leave the tick range throws std::out_of_range.
    TimeSpan Add(TimeSpan other) const;
    TimeSpan Subtract(TimeSpan other) const;
    TimeSpan Negate() const;
    TimeSpan Duration() const;

    // "[-][d.]hh:mm:ss[.fffffff]", e.g. "1.02:03:04.0050000" or "-00:01:30".
    std::string ToString() const;
    // Custom format for countdown texts, e.g. R"(hh\:mm\:ss)" gives "02:03:04". Specifiers: d to dddddddd
    // (whole days), h/hh, m/mm, s/ss (the parts), f to fffffff and F to FFFFFFF (fraction digits; F drops
    // trailing zeros), '%' before a lone specifier; literals are escaped with '\' or quoted with ' or ".
    // The sign is not written. An empty format gives ToString(); any other character or an over-long
    // specifier throws std::invalid_argument.
    std::string ToString(std::string_view format) const;

    constexpr auto operator<=>(const TimeSpan&) const = default;

private:
    static constexpr int64_t CheckedTicks(__int128 ticks) {
        if (ticks < INT64_MIN || ticks > INT64_MAX) throw std::out_of_range("TimeSpan too long");
        return static_cast<int64_t>(ticks);
    }

    int64_t _ticks = 0;
};

inline TimeSpan operator+(TimeSpan a, TimeSpan b) { return a.Add(b); }
inline TimeSpan operator-(TimeSpan a, TimeSpan b) { return a.Subtract(b); }
inline TimeSpan operator-(TimeSpan a) { return a.Negate(); }
inline TimeSpan& operator+=(TimeSpan& a, TimeSpan b) { return a = a.Add(b); }
inline TimeSpan& operator-=(TimeSpan& a, TimeSpan b) { return a = a.Subtract(b); }

enum class DateTimeKind { Unspecified = 0, Utc = 1, Local = 2 };

enum class DayOfWeek { Sunday = 0, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

// A point in time on one of the clocks. Construction from invalid parts and arithmetic whose result falls
// outside MinValue()..MaxValue() throw std::out_of_range, so that values read from data can be caught.
class DateTime {
public:
    static constexpr int64_t MIN_TICKS = 0;
    static constexpr int64_t MAX_TICKS = 3'155'378'975'999'999'999;  // 9999-12-31T23:59:59.9999999
    // 1970-01-01T00:00:00.
    static constexpr int64_t UNIX_EPOCH_TICKS = 621'355'968'000'000'000;

    // The minimum date, Unspecified.
    constexpr DateTime() = default;
    explicit DateTime(int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
    DateTime(int year, int month, int day, DateTimeKind kind = DateTimeKind::Unspecified);
    DateTime(int year, int month, int day, int hour, int minute, int second,
             DateTimeKind kind = DateTimeKind::Unspecified);
    DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
             DateTimeKind kind = DateTimeKind::Unspecified);

    static constexpr DateTime MinValue() { return DateTime(); }
    static DateTime MaxValue() { return DateTime(MAX_TICKS); }

    // The process clock (Clock), which tests can replace.
    static DateTime Now();
    static DateTime UtcNow();
    static DateTime Today();

    static bool IsLeapYear(int year);
    static int DaysInMonth(int year, int month);
    static DateTime SpecifyKind(DateTime value, DateTimeKind kind) { return DateTime(value._ticks, kind); }

    constexpr int64_t Ticks() const { return _ticks; }
    constexpr DateTimeKind Kind() const { return _kind; }
    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const { return static_cast<int>((_ticks / TimeSpan::TICKS_PER_HOUR) % 24); }
    int Minute() const { return static_cast<int>((_ticks / TimeSpan::TICKS_PER_MINUTE) % 60); }
    int Second() const { return static_cast<int>((_ticks / TimeSpan::TICKS_PER_SECOND) % 60); }
    int Millisecond() const { return static_cast<int>((_ticks / TimeSpan::TICKS_PER_MILLISECOND) % 1000); }
    engine::DayOfWeek DayOfWeek() const;
    int DayOfYear() const;
    // Midnight of the same day, same kind.
    DateTime Date() const { return DateTime(_ticks - _ticks % TimeSpan::TICKS_PER_DAY, _kind); }
    TimeSpan TimeOfDay() const { return TimeSpan(_ticks % TimeSpan::TICKS_PER_DAY); }

    // Through the system time zone. Utc values are returned unchanged by ToUniversalTime, Local ones by
    // ToLocalTime; an Unspecified value counts as local for ToUniversalTime and as universal for
    // ToLocalTime. Results beyond the range are clamped to MinValue()/MaxValue(). The zone is read once
    // per process; code that changes TZ afterwards calls tzset().
    DateTime ToLocalTime() const;
    DateTime ToUniversalTime() const;

    // All keep the kind and throw std::out_of_range when the result leaves the range (or the value is NaN).
    // The double forms round to the nearest tick.
    DateTime Add(TimeSpan span) const { return AddTicks(span.Ticks()); }
    DateTime Subtract(TimeSpan span) const;
    DateTime AddTicks(int64_t ticks) const;
    DateTime AddMilliseconds(double value) const;
    DateTime AddSeconds(double value) const;
    DateTime AddMinutes(double value) const;
    DateTime AddHours(double value) const;
    DateTime AddDays(double value) const;

    // Round-trip text: "2024-03-05T14:07:09.1234567" with the fraction's trailing zeros (and a bare dot)
    // dropped, then "Z" for Utc, the local offset such as "+02:00" for Local, nothing for Unspecified.
    // The minimum date is "0001-01-01T00:00:00".
    std::string ToIsoString() const;
    // Reads that text back: "Z" gives Utc, an offset gives the same instant as Local time, no designator
    // gives Unspecified. Anything malformed or out of range gives nothing.
    static std::optional<DateTime> ParseIso(std::string_view text);
    // Reads an HTTP date ("Tue, 15 Nov 1994 08:12:31 GMT"; month and day names in English, the weekday
    // must match the date) as a Utc value; nothing when malformed.
    static std::optional<DateTime> ParseRfc1123(std::string_view text);

    // Whole seconds since 1970-01-01T00:00:00Z (rounded down). Local and Unspecified values are converted
    // to universal time first.
    int64_t ToUnixSeconds() const;
    // A Utc value; throws std::out_of_range beyond the range.
    static DateTime FromUnixSeconds(int64_t seconds);

    constexpr bool operator==(const DateTime& o) const { return _ticks == o._ticks; }
    constexpr std::strong_ordering operator<=>(const DateTime& o) const { return _ticks <=> o._ticks; }

private:
    int64_t _ticks = 0;
    DateTimeKind _kind = DateTimeKind::Unspecified;
};

inline DateTime operator+(DateTime d, TimeSpan s) { return d.Add(s); }
inline DateTime operator-(DateTime d, TimeSpan s) { return d.Subtract(s); }
inline TimeSpan operator-(DateTime a, DateTime b) { return TimeSpan(a.Ticks() - b.Ticks()); }
inline DateTime& operator+=(DateTime& d, TimeSpan s) { return d = d.Add(s); }
inline DateTime& operator-=(DateTime& d, TimeSpan s) { return d = d.Subtract(s); }

}  // namespace engine
