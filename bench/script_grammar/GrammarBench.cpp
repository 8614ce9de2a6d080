// Lexing and parsing speed and memory of the script front end.
//
// Sections: the side-by-side run against `luac5.4 -p` with the peak memory per source byte (first, so that
// its first parse finds no memory kept from earlier parses); lexing and parsing speed. The texts, the
// counting allocator and the luac timing are in ScriptBenchTexts.h.

#include "bench/script_grammar/ScriptBenchTexts.h"
#include "script/grammar/CorvelParser.h"

#include <benchmark/benchmark.h>

namespace {

using namespace scriptbench;

// ---------------------------------------------------------------------------------------------------------
// Side by side with luac5.4 -p, and peak memory

// One 1 MB parse from the UTF-16 text to the tree: the parse time next to luac's for a Lua program of the
// same size and shape (counter "ratio", the goal is at most 3), and the peak of the memory allocated while
// the tree is made and held, per source byte (counter "peak_bytes_per_source_byte", the goal is at most 30;
// the text's own copy included).
void BM_ParseNextToLuac(benchmark::State& state) {
    const std::u16string& text = Text(1 << 20);
    const double sourceBytes = static_cast<double>(ScriptText(1 << 20).size());
    double best = -1;
    int64_t peak = 0;
    for (auto _ : state) {
        int64_t before = g_live.load();
        g_peak.store(before);
        auto start = std::chrono::steady_clock::now();
        {
            script::ParsedScript parsed(text, script::EntryRule::StatementList, nullptr);
            benchmark::DoNotOptimize(parsed.Root());
            double seconds = Seconds(std::chrono::steady_clock::now() - start);
            best = best < 0 ? seconds : std::min(best, seconds);
            if (!parsed.SyntaxErrors().empty()) state.SkipWithError("the benchmark script has syntax errors");
        }
        peak = std::max(peak, g_peak.load() - before);
    }
    double luac = LuacSeconds(10);
    state.counters["parse_ms"] = best * 1000;
    state.counters["luac_ms"] = luac * 1000;
    state.counters["ratio"] = luac > 0 ? best / luac : -1;
    state.counters["peak_bytes_per_source_byte"] = static_cast<double>(peak) / sourceBytes;
    if (luac < 0) state.SkipWithError("luac5.4 is not installed (apt-get install lua5.4)");
}
BENCHMARK(BM_ParseNextToLuac)->Iterations(10)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------------------
// Lexing and parsing speed

void BM_Lex(benchmark::State& state) {
    const std::u16string& text = Text(state.range(0));
    for (auto _ : state) {
        script::CorvelLexer lexer(text, nullptr);
        int count = 0;
        while (lexer.NextToken().type != script::tok::TOKEN_EOF) ++count;
        benchmark::DoNotOptimize(count);
    }
    // Bytes of the script as stored (UTF-8; the text is ASCII, so one byte per character).
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Lex)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_LexAndParse(benchmark::State& state) {
    const std::u16string& text = Text(state.range(0));
    for (auto _ : state) {
        script::ParsedScript parsed(text, script::EntryRule::StatementList, nullptr);
        if (!parsed.SyntaxErrors().empty()) state.SkipWithError("the benchmark script has syntax errors");
        benchmark::DoNotOptimize(parsed.Root());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LexAndParse)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
