// Money is added, compared and printed every frame: addition and comparison within 20 ns, a display text
// within 300 ns.
#include <benchmark/benchmark.h>

#include "engine/services/Culture.h"
#include "framework/HugeNumber.h"

using farm::HugeNumber;

static void BM_HugeNumberAdd(benchmark::State& state) {
    HugeNumber a(1.234, 5), b(5.678, 4);
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        HugeNumber c = a + b;
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_HugeNumberAdd);

static void BM_HugeNumberCompare(benchmark::State& state) {
    HugeNumber a(1.234, 5), b(5.678, 5);
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        bool less = a < b;
        benchmark::DoNotOptimize(less);
    }
}
BENCHMARK(BM_HugeNumberCompare);

static void BM_HugeNumberToString(benchmark::State& state) {
    engine::CultureInfo::Current();  // the player's culture is resolved once, at start-up
    HugeNumber a(12.345, 2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        std::string text = a.ToString();
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_HugeNumberToString);
