/*
 * Produces random integers, floats and points from a small generator with four 32-bit words of
 * state. Random's methods share one generator behind a mutex, so InitState sets the sequence for
 * all their callers; each SystemRandom has its own and takes no lock. Everything is derived from
 * NextUInt, and several methods reject draws and try again. How many draws a call uses therefore
 * varies, and changing that shifts all later results for the same seed.
 */
#include "engine/services/Random.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>

namespace engine {

namespace {

// Advances x in place, so repeated calls give new words. It spreads neighbouring seeds such as 1
// and 2 into very different states. The overflow is intended: unsigned arithmetic wraps.
uint64_t SplitMix64(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// k must be 1 to 31, since a shift by 32 is undefined.
uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

struct EngineRandom {
    std::mutex mutex;
    // Seeded from the clock and the system's entropy, so runs differ until InitState is called.
    RandomState state{TimeSeed()};
};

EngineRandom& Engine() {
    static EngineRandom engine;
    return engine;
}

}  // namespace

void RandomState::Seed(uint64_t seed) {
    uint64_t x = seed;
    uint64_t a = SplitMix64(x), b = SplitMix64(x);
    _s[0] = uint32_t(a);
    _s[1] = uint32_t(a >> 32);
    _s[2] = uint32_t(b);
    _s[3] = uint32_t(b >> 32);
    if ((_s[0] | _s[1] | _s[2] | _s[3]) == 0) _s[0] = 1;  // the all-zero state never leaves zero
}

uint32_t RandomState::NextUInt() {
    // The result comes from the state before it advances. The order of the updates below matters,
    // as later ones use words already changed, and t must keep the old _s[1].
    uint32_t result = Rotl(_s[1] * 5, 7) * 9;
    uint32_t t = _s[1] << 9;
    _s[2] ^= _s[0];
    _s[3] ^= _s[1];
    _s[1] ^= _s[2];
    _s[0] ^= _s[3];
    _s[2] ^= t;
    _s[3] = Rotl(_s[3], 11);
    return result;
}

// Returns 0 to bound - 1, taken from the high half of draw times bound. With bound 6, the draw
// 0x80000001 gives a high half of 3 and a low half of 6, so the result is 3.
uint32_t RandomState::NextBelow(uint32_t bound) {
    if (bound == 0) return 0;
    // Lemire's multiply-and-reject.
    uint64_t m = uint64_t(NextUInt()) * bound;
    uint32_t low = uint32_t(m);
    if (low < bound) {
        // The negation wraps, making this 2^32 mod bound: 4 for a bound of 6. Rejecting low halves
        // under it leaves each result equally likely. It is smaller than bound, so the test above
        // avoids the division for most small bounds.
        uint32_t threshold = uint32_t(-bound) % bound;
        while (low < threshold) {
            m = uint64_t(NextUInt()) * bound;
            low = uint32_t(m);
        }
    }
    return uint32_t(m >> 32);
}

uint64_t TimeSeed() {
    uint64_t seed = uint64_t(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    try {
        std::random_device device;
        seed ^= (uint64_t(device()) << 32) | device();
    } catch (const std::exception&) {
        // No entropy source: the clock alone still differs between runs.
    }
    return seed;
}

void Random::InitState(int seed) {
    std::lock_guard lock(Engine().mutex);
    // Going through uint32_t prevents sign extension: -1 seeds as 4294967295.
    Engine().state.Seed(uint64_t(uint32_t(seed)));
}

float Random::value() {
    uint32_t bits;
    {
        std::lock_guard lock(Engine().mutex);
        // Keeps 24 bits, which a float holds exactly. The largest, 16777215, scales to 1, so both
        // 0 and 1 can come up.
        bits = Engine().state.NextUInt() >> 8;
    }
    return float(bits) * (1.0f / 16777215.0f);
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (minInclusive == maxExclusive) return minInclusive;
    std::lock_guard lock(Engine().mutex);
    if (minInclusive < maxExclusive) {
        // Computed in 64 bits because the distance between two ints may not fit an int.
        uint32_t span = uint32_t(int64_t(maxExclusive) - minInclusive);
        return int(int64_t(minInclusive) + Engine().state.NextBelow(span));
    }
    // Reversed ends count downwards: Range(5, 2) gives 5, 4 or 3, so the first argument stays
    // included and the second excluded.
    uint32_t span = uint32_t(int64_t(minInclusive) - maxExclusive);
    return int(int64_t(minInclusive) - Engine().state.NextBelow(span));
}

float Random::Range(float min, float max) {
    // value() takes the lock itself, so it must not be held here.
    float result = min + (max - min) * value();
    // Rounding may step just past an end.
    return min <= max ? std::clamp(result, min, max) : std::clamp(result, max, min);
}

namespace {

// Uniform in [-1, 1] from the engine generator; the caller holds its lock.
float Signed(RandomState& state) { return float(state.NextUInt() >> 8) * (2.0f / 16777215.0f) - 1.0f; }

}  // namespace

// Rejection from the enclosing cube keeps the points uniform over the volume.
Vector3 Random::insideUnitSphere() {
    // Held over the whole loop, so one point's coordinates are not mixed with other threads'
    // draws. The sphere fills about 52% of the cube, so two tries are typical.
    std::lock_guard lock(Engine().mutex);
    RandomState& state = Engine().state;
    while (true) {
        Vector3 p(Signed(state), Signed(state), Signed(state));
        if (p.sqrMagnitude() <= 1.0f) return p;
    }
}

Vector3 Random::onUnitSphere() {
    std::lock_guard lock(Engine().mutex);
    RandomState& state = Engine().state;
    while (true) {
        Vector3 p(Signed(state), Signed(state), Signed(state));
        // Points outside the sphere are rejected too; otherwise the cube's corners would make some
        // directions more likely.
        float sq = p.sqrMagnitude();
        // Points near the centre have no reliable direction.
        if (sq <= 1.0f && sq > 1e-6f) {
            float m = std::sqrt(sq);
            return Vector3(p.x / m, p.y / m, p.z / m);
        }
    }
}

Vector2 Random::insideUnitCircle() {
    std::lock_guard lock(Engine().mutex);
    RandomState& state = Engine().state;
    while (true) {
        Vector2 p(Signed(state), Signed(state));
        if (p.sqrMagnitude() <= 1.0f) return p;
    }
}

SystemRandom::SystemRandom() : _state(TimeSeed()) {}
SystemRandom::SystemRandom(int seed) : _state(uint64_t(uint32_t(seed))) {}

// INT32_MAX itself is never returned, as the bound is exclusive.
int SystemRandom::Next() { return int(_state.NextBelow(uint32_t(INT32_MAX))); }

int SystemRandom::Next(int max) {
    if (max < 0) throw std::out_of_range("SystemRandom::Next: max must not be negative, was " + std::to_string(max));
    // Next(0) returns 0, because NextBelow answers a bound of 0 with 0.
    return int(_state.NextBelow(uint32_t(max)));
}

int SystemRandom::Next(int lo, int hi) {
    if (lo > hi)
        throw std::out_of_range("SystemRandom::Next: lo (" + std::to_string(lo) + ") is greater than hi (" +
                                std::to_string(hi) + ")");
    // Next(-2, 3) has a span of 5 and gives -2 to 2. Equal ends give a span of 0 and return lo.
    uint32_t span = uint32_t(int64_t(hi) - lo);
    return int(int64_t(lo) + _state.NextBelow(span));
}

double SystemRandom::NextDouble() {
    // Keeps the top 53 of 64 bits, a double's full precision. Scaling by 2^-53 leaves the largest
    // just below 1, so unlike Random::value, 1 is excluded.
    uint64_t bits = (uint64_t(_state.NextUInt()) << 32 | _state.NextUInt()) >> 11;
    return double(bits) * 0x1.0p-53;
}

}  // namespace engine
