// Costs of the services the HUD and the localization call every frame: number texts in the player's
// culture and the reference scan of localized texts.

#include <benchmark/benchmark.h>

#include "engine/services/Culture.h"
#include "engine/services/Regex.h"

using namespace engine;

// Each benchmark repeats one text operation; the formatters and the regex replacement prepare
// their culture or pattern before the loop, so that only the call itself is timed. The formatters
// get a new value each pass, while parsing and replacing repeat the same text.
static void BM_FormatGeneral(benchmark::State& state) {
    CultureInfo fr = *CultureInfo::Create("fr-FR");
    double v = 1.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatGeneral(v, fr));
        v += 0.1;
    }
}
BENCHMARK(BM_FormatGeneral);

static void BM_FormatNumberGrouped(benchmark::State& state) {
    CultureInfo de = *CultureInfo::Create("de-DE");
    double v = 1234567.891;
    for (auto _ : state) {
        // In German style the first value reads 1.234.567,89, so grouping, the decimal comma and
        // rounding are all exercised.
        benchmark::DoNotOptimize(FormatNumber(v, 2, de));
        v += 1;
    }
}
BENCHMARK(BM_FormatNumberGrouped);

static void BM_ParseDouble(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ParseDouble("12345.678", CultureInfo::Invariant()));
}
BENCHMARK(BM_ParseDouble);

static void BM_LocalizationReferenceReplace(benchmark::State& state) {
    // The text holds three matches, and the callback drops the dollar sign from each: $crop_wheat
    // becomes crop_wheat.
    Regex reference(R"(\$[\w]+)", RegexOptions::IgnoreCase);
    std::string text = "Sell your $crop_wheat for $price coins before $time_left runs out!";
    for (auto _ : state)
        benchmark::DoNotOptimize(reference.Replace(text, [](const RegexMatch& m) { return m.value.substr(1); }));
}
BENCHMARK(BM_LocalizationReferenceReplace);
