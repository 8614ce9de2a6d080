// The whole save document is written after single player actions: writing and reading a new document's
// JSON text within 0.2 ms each.
#include <benchmark/benchmark.h>

#include "engine/reflect/Builder.h"
#include "framework/GenericGameSave.h"
#include "framework/JSONUtils.h"

namespace {
struct BenchRecord : farm::GameSpecificSave {};
const auto BENCH_RECORD = engine::reflect::Class<BenchRecord>("BenchRecord");
using Document = farm::GenericGameSave<BenchRecord>;
}  // namespace

static void BM_SaveDocumentWrite(benchmark::State& state) {
    Document save;
    for (auto _ : state) {
        std::string text = farm::JSONUtils::ToJson(save);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_SaveDocumentWrite);

static void BM_SaveDocumentRead(benchmark::State& state) {
    std::string text = farm::JSONUtils::ToJson(Document());
    for (auto _ : state) {
        std::optional<Document> save = farm::JSONUtils::FromJson<Document>(text);
        benchmark::DoNotOptimize(save);
    }
}
BENCHMARK(BM_SaveDocumentRead);

// The same read through a parsed nlohmann document, as saves were read before the flat reader.
static void BM_SaveDocumentReadThroughDocument(benchmark::State& state) {
    std::string text = farm::JSONUtils::ToJson(Document());
    const engine::reflect::Type* type = Document::DocumentType();
    for (auto _ : state) {
        Document save;
        farm::JSONUtils::ReadRecord(farm::JSONUtils::ParseText(text), type, &save, "text");
        benchmark::DoNotOptimize(save);
    }
}
BENCHMARK(BM_SaveDocumentReadThroughDocument);
