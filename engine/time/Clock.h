#pragma once
// The process's wall clock. Everything that needs the date or time of day asks Clock, so tests can pin or
// advance it with a SettableClock instead of waiting for the real one.

#include <optional>

#include "engine/time/DateTime.h"

namespace engine {

class Clock {
public:
    // The current universal time (Utc kind): the override when one is set, else the system clock.
    static DateTime UtcNow();
    // UtcNow() on the system time zone's clock (Local kind).
    static DateTime Now();
    // Midnight of Now() (Local kind).
    static DateTime Today();

    // Pins the clock to a fixed instant (a Local or Unspecified value is taken as local time and converted),
    // or hands it back to the system clock with nullopt. Safe to call from any thread.
    static void SetOverride(std::optional<DateTime> utc);
    static std::optional<DateTime> Override();
};

// Test clock: installs itself as the Clock override for its lifetime and restores whatever was there
// before when it goes away (so they nest).
class SettableClock {
public:
    explicit SettableClock(DateTime utcNow = DateTime(2024, 1, 1, 12, 0, 0, DateTimeKind::Utc));
    ~SettableClock();
    SettableClock(const SettableClock&) = delete;
    SettableClock& operator=(const SettableClock&) = delete;

    void Set(DateTime now);
    // Moves the clock by span (negative spans move it back); throws std::out_of_range past the range.
    void Advance(TimeSpan span);
    DateTime UtcNow() const;

private:
    std::optional<DateTime> _previous;
};

}  // namespace engine
