#pragma once
// Random numbers with our own generator (xoshiro128**), so a seed gives the same draws with every
// standard library: the engine-style static `Random` and the instance-based `SystemRandom`.

#include <cstdint>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

// The generator core: xoshiro128** seeded through splitmix64.
class RandomState {
public:
    explicit RandomState(uint64_t seed = 0) { Seed(seed); }
    void Seed(uint64_t seed);
    uint32_t NextUInt();
    // Uniform in [0, bound) without modulo bias; 0 when bound is 0.
    uint32_t NextBelow(uint32_t bound);

private:
    uint32_t _s[4];
};

// A seed that differs from run to run (time and the system's entropy source).
uint64_t TimeSeed();

class Random {
public:
    // Seeded from --seed by the executable; until then from a time seed.
    static void InitState(int seed);
    // Uniform in [0, 1], both ends included.
    static float value();
    // [minInclusive, maxExclusive); min when both are equal; (max, min] when min is the larger.
    static int Range(int minInclusive, int maxExclusive);
    // [min, max], both ends included.
    static float Range(float min, float max);
    static Vector3 insideUnitSphere();
    static Vector3 onUnitSphere();
    static Vector2 insideUnitCircle();
};

class SystemRandom {
public:
    SystemRandom();  // time seed
    explicit SystemRandom(int seed);
    // [0, INT32_MAX)
    int Next();
    // [0, max); throws std::out_of_range when max is negative.
    int Next(int max);
    // [lo, hi); lo when both are equal; throws std::out_of_range when lo > hi.
    int Next(int lo, int hi);
    // [0, 1)
    double NextDouble();

private:
    RandomState _state;
};

}  // namespace engine
