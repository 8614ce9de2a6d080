// Lexing and parsing speed of the script front end over a typical configuration script: assignments to
// member paths, calls, member access, if/for, literals of every kind, a few functions and lambdas.

#include "script/grammar/CorvelParser.h"
#include "script/grammar/Utf.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string ConfigurationScript(size_t bytes) {
    static const char* const BLOCK =
        "// Island tuning\n"
        "GameController.Instance.CropGrowSpeed = 1.25f;\n"
        "GameController.Instance.MaxAnimals = 12;\n"
        "$bonus = HugeNumber.FromString(\"1.5#3\");\n"
        "@Canvas/Shop/Panel.SetActive(false);\n"
        "var names = new List<string> { \"corn\", \"wheat\", \"carrot\" };\n"
        "for (int i = 0; i < names.Count; i++) {\n"
        "    Debug.Log(\"crop \" + names[i] + ' ' + i.ToString());\n"
        "}\n"
        "if (DVR.IsEarlyGame && !Config.Skip) {\n"
        "    Tuning.Prices[3] = 0x1F * 2 + Math.Max(4, 7) - (int)3.5;\n"
        "} else {\n"
        "    Tuning.Prices[3] = null ?? 10;\n"
        "}\n"
        "float Scale(float v, float k = 2) => v * k;\n"
        "VantryConfigMapper.Instance.AfterVantryApply.AddCallback((object o) => { Scale(1.5f); });\n"
        "foreach (var p in WorldDescs.Parcels) p.Unlocked = p.Level >= 3 ? true : false;\n"
        "Shop.Items[\"seed\"].Price = new Vector3(1, 2.5f, -3).x;\n";
    std::string text;
    text.reserve(bytes + 1024);
    while (text.size() < bytes)
        text += BLOCK;
    return text;
}

// 64 KB is the size of a large configuration document's scripts; 1 MB shows the cost when the parse-tree
// storage cannot be reused from earlier parses.
const std::u16string& Text(int64_t bytes) {
    static const std::u16string small = script::Utf8ToUtf16(ConfigurationScript(64 << 10));
    static const std::u16string large = script::Utf8ToUtf16(ConfigurationScript(1 << 20));
    return bytes <= (64 << 10) ? small : large;
}

void BM_Lex(benchmark::State& state) {
    const std::u16string& text = Text(state.range(0));
    for (auto _ : state) {
        script::CorvelLexer lexer(text, nullptr);
        int count = 0;
        while (lexer.NextToken().type != script::tok::TOKEN_EOF)
            ++count;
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
        if (!parsed.SyntaxErrors().empty())
            state.SkipWithError("the benchmark script has syntax errors");
        benchmark::DoNotOptimize(parsed.Root());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LexAndParse)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

} // namespace
