/*
 * Turns a single count of 100 ns ticks into calendar parts, text and Unix seconds, and back. Parts
 * and parsed text are validated, reduced to a day number and scaled to ticks; getters and
 * formatting run the reverse split. Local conversions ask the C library for the zone offset, going
 * through Unix seconds. Arithmetic that leaves the range throws, zone conversions clamp to it, and
 * the parsers return nothing for bad text.
 */
#include "engine/time/DateTime.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "engine/math/AsciiText.h"
#include "engine/time/Clock.h"

namespace engine {

namespace {

// Days before each month, with the year's length as a thirteenth entry. That last entry lets
// December's length be a difference like the others, and it ends the month search in
// CivilFromTicks.
constexpr int DAYS_TO_MONTH_365[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
constexpr int DAYS_TO_MONTH_366[13] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};
constexpr int DAYS_PER_YEAR = 365;
constexpr int DAYS_PER_4_YEARS = DAYS_PER_YEAR * 4 + 1;
// A century has 36,524 days because its last year is normally not a leap year; the 400-year cycle
// gets that day back and has 146,097.
constexpr int DAYS_PER_100_YEARS = DAYS_PER_4_YEARS * 25 - 1;
constexpr int DAYS_PER_400_YEARS = DAYS_PER_100_YEARS * 4 + 1;

bool InRange(int64_t ticks) { return ticks >= DateTime::MIN_TICKS && ticks <= DateTime::MAX_TICKS; }

int64_t Clamp(int64_t ticks) {
    return ticks < DateTime::MIN_TICKS ? DateTime::MIN_TICKS
                                       : (ticks > DateTime::MAX_TICKS ? DateTime::MAX_TICKS : ticks);
}

// Days from 0001-01-01 to the given date, which must be valid.
int64_t DaysFromCivil(int year, int month, int day) {
    const int* table = DateTime::IsLeapYear(year) ? DAYS_TO_MONTH_366 : DAYS_TO_MONTH_365;
    // Leap days are counted over completed years only; the month table covers the current year's.
    // For 1970-01-01, y is 1969: 718,685 + 492 - 19 + 4 = 719,162 days, which times the ticks per
    // day is UNIX_EPOCH_TICKS.
    int64_t y = year - 1;
    return y * 365 + y / 4 - y / 100 + y / 400 + table[month - 1] + day - 1;
}

struct Civil {
    int year, month, day, dayOfYear;
};

// Peels off 400-, 100-, 4- and 1-year blocks, leaving n as the zero-based day of the year. For
// 0004-12-31, n starts at 1,460; y1 comes out as 4 and is held at 3, leaving n = 365, which is day
// 366 of year 4. Ticks must already be in range, since negative ones would break the divisions.
Civil CivilFromTicks(int64_t ticks) {
    int n = static_cast<int>(ticks / TimeSpan::TICKS_PER_DAY);
    int y400 = n / DAYS_PER_400_YEARS;
    n -= y400 * DAYS_PER_400_YEARS;
    int y100 = n / DAYS_PER_100_YEARS;
    if (y100 == 4) y100 = 3;  // the last day of a 400-year cycle
    n -= y100 * DAYS_PER_100_YEARS;
    int y4 = n / DAYS_PER_4_YEARS;
    n -= y4 * DAYS_PER_4_YEARS;
    int y1 = n / DAYS_PER_YEAR;
    if (y1 == 4) y1 = 3;  // the last day of a leap year
    n -= y1 * DAYS_PER_YEAR;
    Civil c;
    c.year = y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1;
    c.dayOfYear = n + 1;
    // y1 == 3 is the fourth year of its block, normally a leap year. With y4 == 24 it is the last
    // year of a century, which is a leap year only in the fourth century of the cycle (y100 == 3).
    const int* table = (y1 == 3 && (y4 != 24 || y100 == 3)) ? DAYS_TO_MONTH_366 : DAYS_TO_MONTH_365;
    // No month is longer than 31 days, so dividing by 32 never guesses too late a month and the
    // loop only has to step forward. For 1 March of a common year n is 59: the guess is month 2,
    // then 59 >= table[2] moves it to 3, and the day is 59 - 59 + 1 = 1.
    int m = (n >> 5) + 1;
    while (n >= table[m]) ++m;
    c.month = m;
    c.day = n - table[m - 1] + 1;
    return c;
}

int64_t TicksFromParts(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    // The order matters: year and month are tested before DaysInMonth uses them. Second 60 is
    // refused, so leap seconds have no representation.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DateTime::DaysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999) {
        throw std::out_of_range("DateTime parts out of range");
    }
    return DaysFromCivil(year, month, day) * TimeSpan::TICKS_PER_DAY + hour * TimeSpan::TICKS_PER_HOUR +
           minute * TimeSpan::TICKS_PER_MINUTE + second * TimeSpan::TICKS_PER_SECOND +
           millisecond * TimeSpan::TICKS_PER_MILLISECOND;
}

int64_t RoundedTicks(double value, int64_t scale) {
    // nearbyint follows the current rounding mode; by default a tie goes to the even neighbour, so
    // 2.5 ticks become 2. Beyond 2^53 ticks, about 28 years, a double can't hold every tick, so
    // exact long spans need the integer forms.
    double ticks = std::nearbyint(value * static_cast<double>(scale));
    // 2^63 is exactly representable; anything at or beyond it (and NaN) is out of range.
    if (!(ticks > -9223372036854775808.0 && ticks < 9223372036854775808.0)) {
        // The test is negated because comparisons with NaN are false, and it comes before the cast
        // because converting an unrepresentable double to an integer is undefined.
        throw std::out_of_range("time value out of range");
    }
    return static_cast<int64_t>(ticks);
}

// Floor division for the seconds <-> ticks conversions around the Unix epoch.
int64_t FloorDiv(int64_t a, int64_t b) {
    // C++ division truncates toward zero, which would round times before 1970 up. One tick before
    // the epoch, -1 / 10,000,000, gives q = 0 with a remainder, so the result is corrected to -1.
    int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Offset of the system time zone from UTC, in seconds, at the given instant (seconds since the epoch).
// The zone is read once per process (as the C library caches it); whoever changes TZ calls tzset().
int64_t LocalOffsetAt(int64_t unixSeconds) {
    // localtime_r isn't required to read the zone settings itself, so tzset must run first. A
    // function-local static does this once, even when several threads arrive together.
    static const bool zoneRead = (tzset(), true);
    (void)zoneRead;
    time_t t = static_cast<time_t>(unixSeconds);
    struct tm local {};
    // A failed lookup counts as offset zero, so local time then equals UTC.
    if (localtime_r(&t, &local) == nullptr) return 0;
    return local.tm_gmtoff;
}

int64_t UnixSecondsOfTicks(int64_t ticks) {
    return FloorDiv(ticks - DateTime::UNIX_EPOCH_TICKS, TimeSpan::TICKS_PER_SECOND);
}

// Local wall-clock ticks to UTC ticks. The offset is looked up at the guessed instant and once more at the
// corrected one, which settles on the right side of a daylight-saving change.
int64_t LocalTicksToUtc(int64_t localTicks) {
    // The wall time is first read as if it were UTC, only to get a starting offset.
    int64_t localSeconds = UnixSecondsOfTicks(localTicks);
    int64_t offset = LocalOffsetAt(localSeconds);
    int64_t refined = LocalOffsetAt(localSeconds - offset);
    // The two lookups straddle a zone change. Take a spring change from +1 to +2 at 01:00 UTC:
    // local 01:30 first finds +2, then +1, and the third lookup confirms +1, giving 00:30 UTC.
    // Local 02:30 was skipped by the clocks, so the third lookup disagrees and the first offset
    // stays, which also gives 00:30 UTC.
    if (refined != offset) {
        int64_t again = LocalOffsetAt(localSeconds - refined);
        offset = again == refined ? refined : offset;
    }
    return localTicks - offset * TimeSpan::TICKS_PER_SECOND;
}

// The result can lie a few hours outside the DateTime range, so callers clamp it before
// constructing a DateTime.
int64_t UtcTicksToLocal(int64_t utcTicks) {
    return utcTicks + LocalOffsetAt(UnixSecondsOfTicks(utcTicks)) * TimeSpan::TICKS_PER_SECOND;
}

// Small cursor over the text being parsed.
struct Reader {
    // pos never passes s.size(), so the unsigned subtractions below can't wrap. A read that fails
    // leaves pos where it was.
    std::string_view s;
    size_t pos = 0;

    bool AtEnd() const { return pos >= s.size(); }
    bool Accept(char c) {
        if (pos < s.size() && s[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    // Exactly `count` decimal digits.
    bool Digits(int count, int& out) {
        if (s.size() - pos < static_cast<size_t>(count)) return false;
        int v = 0;
        for (int i = 0; i < count; ++i) {
            char c = s[pos + i];
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        // Position and output change only after the whole run has matched; OneOrTwoDigits relies
        // on this to retry from the same place.
        pos += count;
        out = v;
        return true;
    }
    // One or two decimal digits.
    bool OneOrTwoDigits(int& out) {
        // Two digits are tried first, otherwise "15" would be read as 1 and leave the 5 behind.
        // For "5 " the space fails the first try and the second reads 5.
        if (Digits(2, out)) return true;
        return Digits(1, out);
    }
    // Accepts any characters and yields a view into the parsed text, so the caller checks the
    // content.
    bool Word(std::string_view& out, size_t length) {
        if (s.size() - pos < length) return false;
        out = s.substr(pos, length);
        pos += length;
        return true;
    }
};

// Needs parts read by Reader: digits can't be negative and a year has four of them, so those
// bounds go untested. Year 0 must fail before DaysInMonth, which would throw instead of returning
// false.
bool ValidParts(int year, int month, int day, int hour, int minute, int second) {
    return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= DateTime::DaysInMonth(year, month) &&
           hour <= 23 && minute <= 59 && second <= 59;
}

}  // namespace

// --- TimeSpan ---

TimeSpan TimeSpan::FromDays(double value) { return TimeSpan(RoundedTicks(value, TICKS_PER_DAY)); }
TimeSpan TimeSpan::FromHours(double value) { return TimeSpan(RoundedTicks(value, TICKS_PER_HOUR)); }
TimeSpan TimeSpan::FromMinutes(double value) { return TimeSpan(RoundedTicks(value, TICKS_PER_MINUTE)); }
TimeSpan TimeSpan::FromSeconds(double value) { return TimeSpan(RoundedTicks(value, TICKS_PER_SECOND)); }
TimeSpan TimeSpan::FromMilliseconds(double value) { return TimeSpan(RoundedTicks(value, TICKS_PER_MILLISECOND)); }

TimeSpan TimeSpan::Add(TimeSpan other) const {
    int64_t r;
    // The builtin reports overflow as a result; plain signed addition would make it undefined
    // behaviour.
    if (__builtin_add_overflow(_ticks, other._ticks, &r)) throw std::out_of_range("TimeSpan too long");
    return TimeSpan(r);
}

TimeSpan TimeSpan::Subtract(TimeSpan other) const {
    int64_t r;
    if (__builtin_sub_overflow(_ticks, other._ticks, &r)) throw std::out_of_range("TimeSpan too long");
    return TimeSpan(r);
}

TimeSpan TimeSpan::Negate() const {
    // The smallest 64-bit value has no positive counterpart, so Duration() of MinValue() throws
    // here as well.
    if (_ticks == INT64_MIN) throw std::out_of_range("TimeSpan too long");
    return TimeSpan(-_ticks);
}

TimeSpan TimeSpan::Duration() const { return _ticks < 0 ? Negate() : *this; }

std::string TimeSpan::ToString() const {
    // Magnitudes as unsigned so that MinValue() prints too.
    uint64_t ticks = _ticks < 0 ? 0 - static_cast<uint64_t>(_ticks) : static_cast<uint64_t>(_ticks);
    uint64_t days = ticks / TICKS_PER_DAY;
    uint64_t fraction = ticks % TICKS_PER_SECOND;
    char buf[64];
    // Each snprintf appends at n. The longest text, MinValue() as "-10675199.02:48:05.4775808",
    // has 26 characters, so the buffer is never cut short and n stays the true length.
    int n = std::snprintf(buf, sizeof buf, "%s", _ticks < 0 ? "-" : "");
    if (days != 0) n += std::snprintf(buf + n, sizeof buf - n, "%llu.", static_cast<unsigned long long>(days));
    n +=
        std::snprintf(buf + n, sizeof buf - n, "%02d:%02d:%02d", static_cast<int>(ticks / TICKS_PER_HOUR % 24),
                      static_cast<int>(ticks / TICKS_PER_MINUTE % 60), static_cast<int>(ticks / TICKS_PER_SECOND % 60));
    if (fraction != 0) n += std::snprintf(buf + n, sizeof buf - n, ".%07d", static_cast<int>(fraction));
    return std::string(buf, static_cast<size_t>(n));
}

std::string TimeSpan::ToString(std::string_view format) const {
    if (format.empty()) return ToString();
    uint64_t ticks = _ticks < 0 ? 0 - static_cast<uint64_t>(_ticks) : static_cast<uint64_t>(_ticks);
    // Throws, so the code after a fail() call can assume the test passed.
    auto fail = [] { throw std::invalid_argument("invalid TimeSpan format"); };
    // The width is a minimum: 12 days under a single 'd' still print as "12".
    auto padded = [](uint64_t value, int width) {
        char buf[32];
        int n = std::snprintf(buf, sizeof buf, "%0*llu", width, static_cast<unsigned long long>(value));
        return std::string(buf, static_cast<size_t>(n));
    };
    std::string out;
    size_t i = 0;
    while (i < format.size()) {
        char c = format[i];
        // A run of one repeated character forms one specifier, so "hh" is handled whole. Each
        // branch moves i past what it consumed or throws, which keeps the loop finite.
        size_t run = 1;
        while (i + run < format.size() && format[i + run] == c) ++run;
        switch (c) {
            case 'd':
                if (run > 8) fail();
                out += padded(ticks / TICKS_PER_DAY, static_cast<int>(run));
                i += run;
                break;
            case 'h':
            case 'm':
            case 's': {
                if (run > 2) fail();
                uint64_t value = c == 'h'   ? ticks / TICKS_PER_HOUR % 24
                                 : c == 'm' ? ticks / TICKS_PER_MINUTE % 60
                                            : ticks / TICKS_PER_SECOND % 60;
                out += padded(value, static_cast<int>(run));
                i += run;
                break;
            }
            case 'f':
            case 'F': {
                if (run > 7) fail();
                uint64_t digits = ticks % TICKS_PER_SECOND;
                // Extra digits are cut off, not rounded: a fraction of 1,299,999 ticks under "ff"
                // is divided by ten five times and gives 12.
                for (size_t k = run; k < 7; ++k) digits /= 10;
                std::string text = padded(digits, static_cast<int>(run));
                // Half a second under "FF" goes from "50" to "5", and a zero fraction leaves
                // nothing. A literal dot written before it in the format stays.
                if (c == 'F') {
                    while (!text.empty() && text.back() == '0') text.pop_back();
                }
                out += text;
                i += run;
                break;
            }
            case '%':
                if (i + 1 >= format.size() || format[i + 1] == '%') fail();
                // Skips only the '%'; the next pass handles the character after it as usual.
                ++i;
                break;
            case '\\':
                if (i + 1 >= format.size()) fail();
                // The next character is copied even if it is a specifier letter, so an escaped 'd'
                // prints a d.
                out += format[i + 1];
                i += 2;
                break;
            case '\'':
            case '"': {
                // The text runs to the next quote of the same kind; backslashes inside it are
                // copied as they are.
                size_t end = format.find(c, i + 1);
                if (end == std::string_view::npos) fail();
                out.append(format.substr(i + 1, end - i - 1));
                i = end + 1;
                break;
            }
            default: fail();
        }
    }
    return out;
}

// --- DateTime ---

DateTime::DateTime(int64_t ticks, DateTimeKind kind) : _ticks(ticks), _kind(kind) {
    if (!InRange(ticks)) throw std::out_of_range("DateTime ticks out of range");
}

DateTime::DateTime(int year, int month, int day, DateTimeKind kind)
    : _ticks(TicksFromParts(year, month, day, 0, 0, 0, 0)), _kind(kind) {}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, DateTimeKind kind)
    : _ticks(TicksFromParts(year, month, day, hour, minute, second, 0)), _kind(kind) {}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond, DateTimeKind kind)
    : _ticks(TicksFromParts(year, month, day, hour, minute, second, millisecond)), _kind(kind) {}

DateTime DateTime::Now() { return Clock::Now(); }
DateTime DateTime::UtcNow() { return Clock::UtcNow(); }
DateTime DateTime::Today() { return Clock::Today(); }

bool DateTime::IsLeapYear(int year) {
    if (year < 1 || year > 9999) throw std::out_of_range("year out of range");
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DateTime::DaysInMonth(int year, int month) {
    if (month < 1 || month > 12) throw std::out_of_range("month out of range");
    const int* table = IsLeapYear(year) ? DAYS_TO_MONTH_366 : DAYS_TO_MONTH_365;
    // For February 2024 this is 60 - 31 = 29.
    return table[month] - table[month - 1];
}

// Each of these getters repeats the full calendar split; code that needs several parts can call
// CivilFromTicks once, as ToIsoString does.
int DateTime::Year() const { return CivilFromTicks(_ticks).year; }
int DateTime::Month() const { return CivilFromTicks(_ticks).month; }
int DateTime::Day() const { return CivilFromTicks(_ticks).day; }
int DateTime::DayOfYear() const { return CivilFromTicks(_ticks).dayOfYear; }

// Day 0 must map to Monday = 1, hence the + 1. For 1970-01-01, 719,163 % 7 = 4, a Thursday.
engine::DayOfWeek DateTime::DayOfWeek() const {
    // 0001-01-01 was a Monday.
    return static_cast<engine::DayOfWeek>((_ticks / TimeSpan::TICKS_PER_DAY + 1) % 7);
}

DateTime DateTime::ToLocalTime() const {
    if (_kind == DateTimeKind::Local) return *this;
    return DateTime(Clamp(UtcTicksToLocal(_ticks)), DateTimeKind::Local);
}

DateTime DateTime::ToUniversalTime() const {
    if (_kind == DateTimeKind::Utc) return *this;
    // The minimum date in a zone ahead of UTC would give negative ticks, which the constructor
    // refuses; clamping returns the minimum date instead.
    return DateTime(Clamp(LocalTicksToUtc(_ticks)), DateTimeKind::Utc);
}

DateTime DateTime::Subtract(TimeSpan span) const {
    // Negating this value would overflow before AddTicks could check anything.
    if (span.Ticks() == INT64_MIN) throw std::out_of_range("DateTime result out of range");
    return AddTicks(-span.Ticks());
}

DateTime DateTime::AddTicks(int64_t ticks) const {
    int64_t r;
    // The overflow test runs first, so InRange only judges a sum that is arithmetically correct.
    if (__builtin_add_overflow(_ticks, ticks, &r) || !InRange(r)) {
        throw std::out_of_range("DateTime result out of range");
    }
    return DateTime(r, _kind);
}

// The amount is rounded to whole ticks before it is added, so the date's own ticks never pass
// through a double.
DateTime DateTime::AddMilliseconds(double value) const {
    return AddTicks(RoundedTicks(value, TimeSpan::TICKS_PER_MILLISECOND));
}
DateTime DateTime::AddSeconds(double value) const { return AddTicks(RoundedTicks(value, TimeSpan::TICKS_PER_SECOND)); }
DateTime DateTime::AddMinutes(double value) const { return AddTicks(RoundedTicks(value, TimeSpan::TICKS_PER_MINUTE)); }
DateTime DateTime::AddHours(double value) const { return AddTicks(RoundedTicks(value, TimeSpan::TICKS_PER_HOUR)); }
DateTime DateTime::AddDays(double value) const { return AddTicks(RoundedTicks(value, TimeSpan::TICKS_PER_DAY)); }

std::string DateTime::ToIsoString() const {
    // Written digit by digit: saves hold many date-times.
    auto put = [](char* at, int value, int width) {
        // Fills from the right, which gives leading zeros without extra work. The value must not
        // be negative, and digits beyond the width are dropped.
        for (int i = width - 1; i >= 0; --i, value /= 10) at[i] = static_cast<char>('0' + value % 10);
    };
    Civil c = CivilFromTicks(_ticks);
    // The template supplies the separators; the calls below overwrite only the digits.
    char buf[40] = "0000-00-00T00:00:00";
    put(buf, c.year, 4);
    put(buf + 5, c.month, 2);
    put(buf + 8, c.day, 2);
    put(buf + 11, Hour(), 2);
    put(buf + 14, Minute(), 2);
    put(buf + 17, Second(), 2);
    size_t n = 19;
    int fraction = static_cast<int>(_ticks % TimeSpan::TICKS_PER_SECOND);
    if (fraction != 0) {
        buf[n++] = '.';
        put(buf + n, fraction, 7);
        // A fraction of 5,000,000 is written as "5000000" and trimmed to "5". The trimming loop
        // needs no lower bound because a nonzero fraction has a nonzero digit to stop at.
        size_t len = 7;
        while (buf[n + len - 1] == '0') --len;
        n += len;
    }
    if (_kind == DateTimeKind::Utc) {
        buf[n++] = 'Z';
    } else if (_kind == DateTimeKind::Local) {
        // The offset is the wall time minus its UTC time. At -210 minutes the sign is written
        // first, then 210 splits into 03 and 30.
        int64_t offsetMinutes = (_ticks - LocalTicksToUtc(_ticks)) / TimeSpan::TICKS_PER_MINUTE;
        buf[n++] = offsetMinutes < 0 ? '-' : '+';
        if (offsetMinutes < 0) offsetMinutes = -offsetMinutes;
        put(buf + n, static_cast<int>(offsetMinutes / 60), 2);
        buf[n + 2] = ':';
        put(buf + n + 3, static_cast<int>(offsetMinutes % 60), 2);
        n += 5;
    }
    return std::string(buf, n);
}

std::optional<DateTime> DateTime::ParseIso(std::string_view text) {
    Reader r{text};
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!r.Digits(4, year) || !r.Accept('-') || !r.Digits(2, month) || !r.Accept('-') || !r.Digits(2, day) ||
        !r.Accept('T') || !r.Digits(2, hour) || !r.Accept(':') || !r.Digits(2, minute) || !r.Accept(':') ||
        !r.Digits(2, second)) {
        return std::nullopt;
    }
    // Must come before DaysFromCivil, which indexes its month table without a check.
    if (!ValidParts(year, month, day, hour, minute, second)) return std::nullopt;
    int64_t ticks = DaysFromCivil(year, month, day) * TimeSpan::TICKS_PER_DAY + hour * TimeSpan::TICKS_PER_HOUR +
                    minute * TimeSpan::TICKS_PER_MINUTE + second * TimeSpan::TICKS_PER_SECOND;
    if (r.Accept('.')) {
        int64_t fraction = 0;
        int count = 0;
        while (!r.AtEnd() && text[r.pos] >= '0' && text[r.pos] <= '9') {
            // Seven digits already reach a single tick, so an eighth is refused, not rounded.
            if (++count > 7) return std::nullopt;
            fraction = fraction * 10 + (text[r.pos++] - '0');
        }
        if (count == 0) return std::nullopt;
        // Scales to ticks by the missing digits: ".5" is multiplied by ten six times and becomes
        // 5,000,000.
        for (int i = count; i < 7; ++i) fraction *= 10;
        ticks += fraction;
    }
    if (r.AtEnd()) return DateTime(ticks, DateTimeKind::Unspecified);
    if (r.Accept('Z')) {
        if (!r.AtEnd()) return std::nullopt;
        return DateTime(ticks, DateTimeKind::Utc);
    }
    bool negative;
    if (r.Accept('+')) {
        negative = false;
    } else if (r.Accept('-')) {
        negative = true;
    } else {
        return std::nullopt;
    }
    int offsetHours = 0, offsetMinutes = 0;
    if (!r.Digits(2, offsetHours) || !r.Accept(':') || !r.Digits(2, offsetMinutes) || !r.AtEnd() || offsetHours > 14 ||
        offsetMinutes > 59) {
        return std::nullopt;
    }
    int64_t offsetTicks = offsetHours * TimeSpan::TICKS_PER_HOUR + offsetMinutes * TimeSpan::TICKS_PER_MINUTE;
    // A wall time ahead of UTC is a later reading of the same instant, so the offset is
    // subtracted: 14:00+02:00 is 12:00 UTC. Near year 1 the result may be negative, so it stays a
    // plain integer until clamped.
    int64_t utc = ticks - (negative ? -offsetTicks : offsetTicks);
    // The instant is shown on this machine's clock; a wall time at the very ends of the range may need
    // clamping there.
    return DateTime(Clamp(UtcTicksToLocal(utc)), DateTimeKind::Local);
}

std::optional<DateTime> DateTime::ParseRfc1123(std::string_view text) {
    static constexpr std::string_view DAY_NAMES[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr std::string_view MONTH_NAMES[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    Reader r{text};
    std::string_view dayName, monthName, zone;
    int day = 0, year = 0, hour = 0, minute = 0, second = 0;
    // The day may have one or two digits, while the other numbers have a fixed width. Evaluation
    // stops at the first mismatch, and AtEnd refuses trailing text.
    if (!r.Word(dayName, 3) || !r.Accept(',') || !r.Accept(' ') || !r.OneOrTwoDigits(day) || !r.Accept(' ') ||
        !r.Word(monthName, 3) || !r.Accept(' ') || !r.Digits(4, year) || !r.Accept(' ') || !r.Digits(2, hour) ||
        !r.Accept(':') || !r.Digits(2, minute) || !r.Accept(':') || !r.Digits(2, second) || !r.Accept(' ') ||
        !r.Word(zone, 3) || !r.AtEnd()) {
        return std::nullopt;
    }
    if (!EqualsIgnoreCase(zone, "GMT") && !EqualsIgnoreCase(zone, "UTC")) return std::nullopt;
    // Zero means that no name matched, since real months start at 1.
    int month = 0;
    for (int i = 0; i < 12; ++i)
        if (EqualsIgnoreCase(monthName, MONTH_NAMES[i])) month = i + 1;
    if (month == 0 || !ValidParts(year, month, day, hour, minute, second)) return std::nullopt;
    DateTime value(year, month, day, hour, minute, second, DateTimeKind::Utc);
    // DAY_NAMES starts at Sunday to match the DayOfWeek values used as its index. The parts were
    // validated above, so building the value doesn't throw.
    if (!EqualsIgnoreCase(dayName, DAY_NAMES[static_cast<int>(value.DayOfWeek())])) return std::nullopt;
    return value;
}

int64_t DateTime::ToUnixSeconds() const {
    int64_t utc = _kind == DateTimeKind::Utc ? _ticks : Clamp(LocalTicksToUtc(_ticks));
    return UnixSecondsOfTicks(utc);
}

DateTime DateTime::FromUnixSeconds(int64_t seconds) {
    constexpr int64_t MIN_SECONDS = -UNIX_EPOCH_TICKS / TimeSpan::TICKS_PER_SECOND;
    constexpr int64_t MAX_SECONDS = (MAX_TICKS - UNIX_EPOCH_TICKS) / TimeSpan::TICKS_PER_SECOND;
    // Checked before the multiplication, which could overflow for arbitrary input. The accepted
    // range is -62,135,596,800 to 253,402,300,799, the first and last whole seconds a DateTime can
    // hold.
    if (seconds < MIN_SECONDS || seconds > MAX_SECONDS) throw std::out_of_range("Unix time out of range");
    return DateTime(UNIX_EPOCH_TICKS + seconds * TimeSpan::TICKS_PER_SECOND, DateTimeKind::Utc);
}

}  // namespace engine
