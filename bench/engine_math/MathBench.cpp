// Per-call cost of the math and time operations that run many times a frame, side by side so their
// ratios can be compared within one run.

#include <benchmark/benchmark.h>

#include "engine/math/Math.h"
#include "engine/time/Clock.h"
#include "engine/time/DateTime.h"

using namespace engine;

// The benchmarks build fixed inputs before the timing loop and hand each result to DoNotOptimize,
// so the compiler cannot drop the work. The point rotation, the Euler round trip and the matrix
// benchmark feed each result into the next pass, which chains the calls and keeps them from being
// moved out of the loop. No state is shared, so they can run in any order.
static void BM_QuaternionRotatePoint(benchmark::State& state) {
    Quaternion q = Quaternion::Euler(20, 130, -15);
    Vector3 p(1, 2, 3);
    for (auto _ : state) {
        p = q * p;
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_QuaternionRotatePoint);

static void BM_QuaternionEulerRoundTrip(benchmark::State& state) {
    Vector3 e(20, 130, -15);
    for (auto _ : state) {
        e = Quaternion::Euler(e).eulerAngles();
        benchmark::DoNotOptimize(e);
    }
}
BENCHMARK(BM_QuaternionEulerRoundTrip);

static void BM_LookRotation(benchmark::State& state) {
    Vector3 dir(0.3f, -0.2f, 0.9f);
    for (auto _ : state) {
        Quaternion q = Quaternion::LookRotation(dir);
        benchmark::DoNotOptimize(q);
    }
}
BENCHMARK(BM_LookRotation);

static void BM_MatrixTrsMultiplyPoint(benchmark::State& state) {
    Quaternion q = Quaternion::Euler(20, 130, -15);
    Vector3 p(1, 2, 3);
    for (auto _ : state) {
        Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, q, {2, 2, 2});
        // The matrix scales by 2, so halving cancels the growth: a pass then lengthens p by at
        // most about 1.87, half the length of the offset (1, 2, 3). Without it p would double each
        // pass and overflow a float within about 130 passes.
        p = m.MultiplyPoint3x4(p) * 0.5f;
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_MatrixTrsMultiplyPoint);

static void BM_MatrixInverse(benchmark::State& state) {
    // The scales are non-zero (their product, the determinant, is 6), so the matrix has an
    // inverse.
    Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(20, 130, -15), {2, 1, 3});
    for (auto _ : state) {
        Matrix4x4 inv = m.inverse();
        benchmark::DoNotOptimize(inv);
    }
}
BENCHMARK(BM_MatrixInverse);

static void BM_PerlinNoise(benchmark::State& state) {
    float x = 0.1f;
    for (auto _ : state) {
        // A fractional step samples different places within the noise cells: 0.47, 0.84, 1.21 and
        // so on.
        x += 0.37f;
        benchmark::DoNotOptimize(Mathf::PerlinNoise(x, 4.2f));
    }
}
BENCHMARK(BM_PerlinNoise);

static void BM_DateTimeIsoRoundTrip(benchmark::State& state) {
    DateTime d = DateTime(2024, 3, 5, 14, 7, 9, DateTimeKind::Utc).AddTicks(1'234'567);
    for (auto _ : state) {
        std::optional<DateTime> back = DateTime::ParseIso(d.ToIsoString());
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_DateTimeIsoRoundTrip);

// Local readings go through the system time zone on every call.
static void BM_ClockNowLocal(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Clock::Now());
}
BENCHMARK(BM_ClockNowLocal);

// The baseline for BM_ClockNowLocal: the difference between the two is the price of local time.
static void BM_ClockUtcNow(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Clock::UtcNow());
}
BENCHMARK(BM_ClockUtcNow);
