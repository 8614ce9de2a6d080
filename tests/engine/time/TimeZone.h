#pragma once
// Pins the process time zone (a POSIX TZ rule) for one test and restores the previous one afterwards.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) _old = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (_old)
            setenv("TZ", _old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> _old;
};

// Central Europe: UTC+1, and UTC+2 from the last Sunday of March to the last Sunday of October.
inline constexpr const char* CENTRAL_EUROPE = "CET-1CEST,M3.5.0,M10.5.0/3";
// Newfoundland-like half-hour zone without daylight saving: UTC-3:30.
inline constexpr const char* MINUS_0330 = "NST3:30";

#include <ostream>

#include "engine/time/DateTime.h"

namespace engine {
// Readable values in test failures.
inline void PrintTo(const DateTime& d, std::ostream* os) {
    *os << d.ToIsoString() << " (kind " << static_cast<int>(d.Kind()) << ")";
}
inline void PrintTo(const TimeSpan& s, std::ostream* os) { *os << s.Ticks() << " ticks"; }
}  // namespace engine
