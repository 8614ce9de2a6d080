/*
 * Supplies the longer Mathf routines: damped motion towards a target, rounding to powers of two,
 * and 2D gradient noise. They keep no state between calls; SmoothDamp's velocity lives with the
 * caller, who must pass the same variable back each step.
 */
#include "engine/math/Mathf.h"

namespace engine {

// Moves like a critically damped spring, advancing both position and velocity by one step.
float Mathf::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                        float deltaTime) {
    // Keeps the division below finite when the caller passes 0 or a negative time.
    smoothTime = Max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float originalTarget = target;
    float maxChange = maxSpeed * smoothTime;
    // Limits speed by pulling the target closer: from 0 towards 10 with maxSpeed 5 and smoothTime
    // 1, the change becomes -5 and the working target 5. The real target is kept for the overshoot
    // test.
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (currentVelocity + omega * change) * deltaTime;
    currentVelocity = (currentVelocity - omega * temp) * e;
    float output = target + (change + temp) * e;
    // Never overshoot the target.
    if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
        output = originalTarget;
        currentVelocity = deltaTime > 0.0f ? (output - originalTarget) / deltaTime : 0.0f;
    }
    return output;
}

int Mathf::NextPowerOfTwo(int value) {
    if (value <= 1) return 1;
    if (value > (1 << 30)) return 1 << 30;
    // Subtracting 1 first keeps exact powers as they are. The shifts then fill every bit below the
    // highest: 9 becomes 8, then 15, and the result is 16, while 8 returns 8.
    unsigned v = static_cast<unsigned>(value) - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return static_cast<int>(v + 1);
}

int Mathf::ClosestPowerOfTwo(int value) {
    if (value <= 1) return 1;
    int next = NextPowerOfTwo(value);
    if (next < value) return next;  // saturated at 2^30
    // A tie goes up: 5 gives 4, but 6 is 2 away from both 4 and 8 and gives 8.
    int prev = next >> 1;
    return (value - prev) < (next - value) ? prev : next;
}

namespace {

// Ken Perlin's reference permutation, repeated so that lookups never wrap.
constexpr uint8_t PERMUTATION[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

// The mask keeps sums of up to 511 inside the table and maps cell 256 back to 0, so the pattern
// repeats without a seam.
inline int Perm(int i) { return PERMUTATION[i & 255]; }

// The slope is 0 at t = 0 and t = 1, so neighbouring cells join without visible creases.
inline double Fade(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }

// Eight gradients: the four diagonals (±1, ±1) and the four axes; with these the noise stays within -1..1.
inline double Grad(int hash, double x, double y) {
    switch (hash & 7) {
        case 0: return x + y;
        case 1: return -x + y;
        case 2: return x - y;
        case 3: return -x - y;
        case 4: return x;
        case 5: return -x;
        case 6: return y;
        default: return -y;
    }
}

inline double Lerp(double a, double b, double t) { return a + (b - a) * t; }

}  // namespace

float Mathf::PerlinNoise(float xf, float yf) {
    if (!std::isfinite(xf) || !std::isfinite(yf)) return 0.5f;
    double x = xf, y = yf;
    double fx = std::floor(x), fy = std::floor(y);
    // Wrap the lattice every 256 cells; the int conversion stays in range for any finite float.
    int xi = static_cast<int>(std::fmod(fx, 256.0));
    int yi = static_cast<int>(std::fmod(fy, 256.0));
    // fmod keeps the sign, so negative cells are shifted up: -3.25 has floor -4, which becomes
    // cell 252 with offset 0.75.
    if (xi < 0) xi += 256;
    if (yi < 0) yi += 256;
    x -= fx;
    y -= fy;
    double u = Fade(x), v = Fade(y);
    // Hashes the cell's four corners; the first letter stands for x and the second for y, with b
    // the far side. Neighbouring cells get the same hash for a shared corner, which keeps the
    // noise continuous.
    int aa = Perm(Perm(xi) + yi), ab = Perm(Perm(xi) + yi + 1);
    int ba = Perm(Perm(xi + 1) + yi), bb = Perm(Perm(xi + 1) + yi + 1);
    // Each corner's gradient is applied to the offset from that corner, then blended along x and
    // y. At whole-number coordinates only a zero offset remains, so the result there is exactly
    // 0.5.
    double n = Lerp(Lerp(Grad(aa, x, y), Grad(ba, x - 1.0, y), u),
                    Lerp(Grad(ab, x, y - 1.0), Grad(bb, x - 1.0, y - 1.0), u), v);
    // Clamped only against float rounding at the extremes.
    return Clamp01(static_cast<float>((n + 1.0) * 0.5));
}

}  // namespace engine
