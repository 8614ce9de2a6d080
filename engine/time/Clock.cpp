/*
 * Answers every request for the current time from one shared atomic tick count, and reads the
 * system clock when that count holds the sentinel. Now and Today are built on UtcNow, so an
 * override reaches all three. SettableClock writes the same process-wide count, so nested
 * instances must end in reverse order of creation.
 */
#include "engine/time/Clock.h"

#include <atomic>
#include <chrono>

namespace engine {

namespace {

// Utc ticks of the override, or NO_OVERRIDE. One atomic word keeps reads lock-free from worker threads.
constexpr int64_t NO_OVERRIDE = -1;
// Valid DateTime ticks start at 0, so -1 can't be mistaken for a pinned instant.
std::atomic<int64_t> g_overrideTicks{NO_OVERRIDE};

int64_t SystemUtcTicks() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    int64_t hundredNs =
        std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>>(since).count();
    return DateTime::UNIX_EPOCH_TICKS + hundredNs;
}

}  // namespace

DateTime Clock::UtcNow() {
    int64_t ticks = g_overrideTicks.load(std::memory_order_acquire);
    return DateTime(ticks == NO_OVERRIDE ? SystemUtcTicks() : ticks, DateTimeKind::Utc);
}

DateTime Clock::Now() { return UtcNow().ToLocalTime(); }

DateTime Clock::Today() { return Now().Date(); }

void Clock::SetOverride(std::optional<DateTime> utc) {
    g_overrideTicks.store(utc ? utc->ToUniversalTime().Ticks() : NO_OVERRIDE, std::memory_order_release);
}

std::optional<DateTime> Clock::Override() {
    int64_t ticks = g_overrideTicks.load(std::memory_order_acquire);
    if (ticks == NO_OVERRIDE) return std::nullopt;
    return DateTime(ticks, DateTimeKind::Utc);
}

// _previous is initialised before the body runs, so it captures the outer override.
SettableClock::SettableClock(DateTime utcNow) : _previous(Clock::Override()) { Clock::SetOverride(utcNow); }

SettableClock::~SettableClock() { Clock::SetOverride(_previous); }

void SettableClock::Set(DateTime now) { Clock::SetOverride(now); }

void SettableClock::Advance(TimeSpan span) { Clock::SetOverride(UtcNow().Add(span)); }

DateTime SettableClock::UtcNow() const { return Clock::UtcNow(); }

}  // namespace engine
