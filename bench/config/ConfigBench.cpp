// Parsing and applying a 64 KB configuration document: aliases, value patches on the running game's
// fields (the global set and the chosen panel), config blocks, named and unnamed scripts. The goal is at
// most 20 ms for the parse and the application together.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "config/ConfigManager.h"
#include "config/DVR.h"
#include "config/ReflectionPatcher.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/services/Log.h"
#include "platform/PublisherSdk.h"
#include "script/runtime/ScriptEvent.h"

namespace {

// About `bytes` of document: a fifth global, the rest in four panels, each with a config block and
// scripts, the way a designer's document grows.
std::string Document(size_t bytes) {
    std::ostringstream d;
    d << "// A large configuration\n#alias Rate DVR.GAINS_MULTIPLIER\n#alias Cost DVR.PARCEL_COST_MULTIPLIER\n"
      << "#alias Ivs DVR.SECONDS_BETWEEN_IVS\n";
    int n = 0;
    auto patches = [&](size_t upTo) {
        while (static_cast<size_t>(d.tellp()) < upTo) {
            switch (n++ % 4) {
                case 0: d << "Rate = " << (1 + (n % 7) * 0.25) << ";   // gains\n"; break;
                case 1: d << "Cost = Rate * 1.5\n"; break;
                case 2: d << "Ivs = " << 60 + n % 90 << "\n"; break;
                case 3: d << "DVR.COSTS_HARMONISATION = \"100;100;" << n % 200 << ";100\"\n"; break;
            }
        }
    };
    patches(bytes / 5);
    d << "#script tune\nfor (int i = 0; i < 10; i++) { Rate = Rate + 0.01; }\n#endscript\n";
    for (int p = 0; p < 4; ++p) {
        size_t end = bytes / 5 + (p + 1) * (bytes * 4 / 5) / 4;
        d << "config Block" << p << "\n";
        patches(std::min(end, static_cast<size_t>(d.tellp()) + 1000));
        d << "panel P" << p << " 25 minversion-0.0\n  set Block" << p << "\n  run tune\n";
        d << "  #script\n  Cost = Cost + " << p << ";\n  #endscript\n";
        patches(end);
    }
    return d.str();
}

void BM_ParseAndApply64KB(benchmark::State& state) {
    engine::Log::SetMinimumLevel(engine::LogLevel::Warning);
    farm::platform::RecordingPublisherSdk sdk;
    farm::platform::SetPublisherSdk(&sdk);
    std::ostringstream sink;
    script::ScriptConsole::SetOutput(&sink);
    const std::string document = Document(64 * 1024);
    farm::ConfigManager* manager = engine::GameObject::Create("Config")->AddComponent<farm::ConfigManager>();
    for (auto _ : state) {
        manager->ParseConfig(document);
        manager->ApplyPanel("P2");
    }
    state.counters["bytes"] = static_cast<double>(document.size());
    state.counters["panels"] = static_cast<double>(manager->Panels().size());
    script::ScriptConsole::SetOutput(nullptr);
    farm::platform::SetPublisherSdk(nullptr);
}
BENCHMARK(BM_ParseAndApply64KB)->Unit(benchmark::kMillisecond);

void BM_Parse64KB(benchmark::State& state) {
    engine::Log::SetMinimumLevel(engine::LogLevel::Warning);
    const std::string document = Document(64 * 1024);
    farm::ConfigManager* manager = engine::GameObject::Create("Config")->AddComponent<farm::ConfigManager>();
    for (auto _ : state) manager->ParseConfig(document);
}
BENCHMARK(BM_Parse64KB)->Unit(benchmark::kMillisecond);

}  // namespace
