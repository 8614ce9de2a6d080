// Cost of a script from its text to a runnable tree: `script::Script(text)` parses, builds the syntax tree
// and specialises it, side by side with `luac5.4 -p` on a Lua program of the same size and shape, and the
// peak memory per source byte while that happens. Its own program, as the counting allocator (in
// ScriptBenchTexts.h) would slow the runtime benchmarks down.

#include "bench/script_grammar/ScriptBenchTexts.h"
#include "script/runtime/Script.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace scriptbench;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One 1 MB script from its UTF-8 text to the built tree, and luac's run, taken in turn: counter "ratio" is
// the best build next to the best luac run (the goal is at most 3), "ratio_median" the medians' ratio;
// "peak_bytes_per_source_byte" is the peak of the memory allocated from the text's handover (its copy
// included) to the built tree (the goal is at most 30), "held_bytes_per_source_byte" what the built script keeps.
void BM_BuildNextToLuac(benchmark::State& state) {
    const std::string& text = ScriptText(1 << 20);
    const double sourceBytes = static_cast<double>(text.size());
    std::vector<double> builds, luacs;
    int64_t peak = 0, held = 0;
    for (auto _ : state) {
        int64_t before = g_live.load();
        g_peak.store(before);
        std::string copy = text;  // the text handed over, as a caller does
        auto start = std::chrono::steady_clock::now();
        {
            script::Script built(std::move(copy));
            builds.push_back(Seconds(std::chrono::steady_clock::now() - start));
            benchmark::DoNotOptimize(built.Root());
            held = g_live.load() - before;
        }
        peak = std::max(peak, g_peak.load() - before);
        state.PauseTiming();
        luacs.push_back(LuacSeconds(1));
        state.ResumeTiming();
    }
    double luacBest = *std::min_element(luacs.begin(), luacs.end());
    state.counters["build_ms"] = *std::min_element(builds.begin(), builds.end()) * 1000;
    state.counters["build_median_ms"] = Median(builds) * 1000;
    state.counters["luac_ms"] = luacBest * 1000;
    state.counters["ratio"] = luacBest > 0 ? state.counters["build_ms"] / (luacBest * 1000) : -1;
    state.counters["ratio_median"] = luacBest > 0 ? Median(builds) / Median(luacs) : -1;
    state.counters["peak_bytes_per_source_byte"] = static_cast<double>(peak) / sourceBytes;
    state.counters["held_bytes_per_source_byte"] = static_cast<double>(held) / sourceBytes;
    if (luacBest < 0) state.SkipWithError("luac5.4 is not installed (apt-get install lua5.4)");
}
BENCHMARK(BM_BuildNextToLuac)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
