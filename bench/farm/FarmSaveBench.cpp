// The save is written after single player actions and read at every start: a save with seven islands'
// records fully populated (every field, tree, animal and barn an island can hold) is written and read
// within 1 ms each; a crop price costs at most 200 ns.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <cstdlib>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/resources/Resources.h"
#include "engine/services/Application.h"
#include "engine/time/Clock.h"
#include "farm/GameController.h"
#include "framework/GenericGameSave.h"
#include "framework/JSONUtils.h"
#include "world/WorldController.h"

namespace {

using Document = farm::GenericGameSave<farm::FarmSave>;

// Seven islands, each with a full template's records: 80 fields, 40 trees, 30 animals, 7 barns,
// 150 parcels bought and 10 paid into, 24 products (island 0 has 113 parcels and 59 fields).
Document FullSave() {
    Document doc;
    farm::FarmSave& save = doc.GameSave;
    engine::DateTime now = engine::Clock::Now();
    save.UnlockedSkins = {"BasePlayer", "BaseWorker", "Cowboy", "Chef"};
    save.UnlockedPets = {"Cat", "Dog"};
    save.LandsCompleted = {0, 1, 2, 3, 4, 5};
    save.GIPlacementTriggered = {{"Field", 12}, {"Tree", 3}, {"Barn", 7}};
    save.AddAnimalTrial("Parrot", 600);
    for (int island = 0; island < 7; ++island) {
        farm::WorldSave& w = *save.GetWorldSave(island, true);
        w.Balance = farm::HugeNumber(123.456, static_cast<uint64_t>(island + 1));
        for (int i = 0; i < 24; ++i) w.Crops.emplace_back("Product" + std::to_string(i), 100 + i);
        for (int i = 0; i < 80; ++i)
            w.Fields.emplace_back("Field_" + std::to_string(i % 12) + "_" + std::to_string(i / 12), i % 3);
        for (int i = 0; i < 40; ++i) w.Trees.emplace_back("Tree_" + std::to_string(i), 0.5f, now);
        for (int i = 0; i < 30; ++i) w.Animals.emplace_back("Animal_" + std::to_string(i), now);
        for (int i = 0; i < 7; ++i) {
            farm::BarnSave& b = w.Barns.emplace_back("Barn_" + std::to_string(i));
            b.WorkersUpgradesIndexes = {5, 3, 1};
            b.Crops = {120, 80, 40};
            b.BarnUpgrade = 12;
        }
        for (int i = 0; i < 150; ++i) w.UnlockedParcels.emplace_back(i % 15, i / 15);
        for (int i = 0; i < 10; ++i) w.ParcelWallets.emplace_back(i, 20, farm::HugeNumber(55.5, 1));
        w.FishermanUnlock = true;
    }
    return doc;
}

}  // namespace

static void BM_FullSaveWrite(benchmark::State& state) {
    Document save = FullSave();
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text = farm::JSONUtils::ToJson(save);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FullSaveWrite)->Unit(benchmark::kMicrosecond);

static void BM_FullSaveRead(benchmark::State& state) {
    std::string text = farm::JSONUtils::ToJson(FullSave());
    {
        // The figure only counts when the save reads back whole, as through a parsed document.
        std::optional<Document> flat = farm::JSONUtils::FromJson<Document>(text);
        Document parsed;
        farm::JSONUtils::ReadRecord(farm::JSONUtils::ParseText(text), Document::DocumentType(), &parsed, "text");
        if (!flat || farm::JSONUtils::ToJson(*flat) != text || farm::JSONUtils::ToJson(parsed) != text) {
            state.SkipWithError("the save does not read back as written");
            return;
        }
    }
    for (auto _ : state) {
        std::optional<Document> save = farm::JSONUtils::FromJson<Document>(text);
        benchmark::DoNotOptimize(save);
    }
}
BENCHMARK(BM_FullSaveRead)->Unit(benchmark::kMicrosecond);

// The same read through a parsed nlohmann document (how saves were read before the flat reader; prefabs
// and assets still read that way): the figure the flat reader is compared against.
static void BM_FullSaveReadThroughDocument(benchmark::State& state) {
    std::string text = farm::JSONUtils::ToJson(FullSave());
    const engine::reflect::Type* type = Document::DocumentType();
    for (auto _ : state) {
        Document save;
        farm::JSONUtils::ReadRecord(farm::JSONUtils::ParseText(text), type, &save, "text");
        benchmark::DoNotOptimize(save);
    }
}
BENCHMARK(BM_FullSaveReadThroughDocument)->Unit(benchmark::kMicrosecond);

// The share of reading that is the JSON text's parse alone.
static void BM_FullSaveParseOnly(benchmark::State& state) {
    std::string text = farm::JSONUtils::ToJson(FullSave());
    for (auto _ : state) {
        nlohmann::json j = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(j);
    }
}
BENCHMARK(BM_FullSaveParseOnly)->Unit(benchmark::kMicrosecond);

// The same for the flat reader's parse.
static void BM_FullSaveFlatParseOnly(benchmark::State& state) {
    std::string text = farm::JSONUtils::ToJson(FullSave());
    for (auto _ : state) {
        engine::json::FlatDocument flat;
        benchmark::DoNotOptimize(flat.Parse(text));
    }
}
BENCHMARK(BM_FullSaveFlatParseOnly)->Unit(benchmark::kMicrosecond);

static void BM_CropPriceRule(benchmark::State& state) {
    int level = 0;
    for (auto _ : state) {
        farm::HugeNumber price = farm::GameController::CropPriceRule(12, 2.5f, level++ & 15, 1.0);
        benchmark::DoNotOptimize(price);
    }
}
BENCHMARK(BM_CropPriceRule);

// A price on the loaded island 0, with its crop level and inflation: what selling, the HUD's sort and
// the merchants' bubbles ask for.
static void BM_CropPriceOnIsland(benchmark::State& state) {
    engine::Application::SetHeadless(true);
    if (!std::getenv("FARM_RESOURCES")) engine::Resources::SetRoot(FARM_SOURCE_RESOURCES);
    engine::SceneManager::Shutdown();
    auto* wc = engine::GameObject::Create("WorldController")->AddComponent<farm::WorldController>();
    wc->WorldDescs.resize(1);
    wc->WorldDescs[0].ID = "Island0";
    engine::GameObject::Create("Game")->AddComponent<farm::GameController>();
    wc->LoadWorld(0);
    farm::CropData* tomato = farm::GameController::GetCropDataByName("Tomato");
    for (auto _ : state) {
        farm::HugeNumber price = farm::GameController::GetCropPriceWithInflation(tomato, nullptr, nullptr);
        benchmark::DoNotOptimize(price);
    }
    engine::SceneManager::Shutdown();
}
BENCHMARK(BM_CropPriceOnIsland);
