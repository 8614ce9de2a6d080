// The save is written after single player actions and read at every start: a save with seven islands'
// records fully populated (every field, tree, animal and barn an island can hold) is written and read
// within 1 ms each; a crop price costs at most 200 ns.
#include <benchmark/benchmark.h>

#include "engine/time/Clock.h"
#include "farm/GameController.h"
#include "framework/GenericGameSave.h"
#include "framework/JSONUtils.h"

namespace {

using Document = farm::GenericGameSave<farm::FarmSave>;

// Seven islands, each with a full template's records: 120 fields, 60 trees, 40 animals, 7 barns,
// 220 parcels bought and 10 paid into, 24 products.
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
        for (int i = 0; i < 120; ++i) w.Fields.emplace_back("Field_" + std::to_string(i % 12) + "_" + std::to_string(i / 12), i % 3);
        for (int i = 0; i < 60; ++i) w.Trees.emplace_back("Tree_" + std::to_string(i), 0.5f, now);
        for (int i = 0; i < 40; ++i) w.Animals.emplace_back("Animal_" + std::to_string(i), now);
        for (int i = 0; i < 7; ++i) {
            farm::BarnSave& b = w.Barns.emplace_back("Barn_" + std::to_string(i));
            b.WorkersUpgradesIndexes = {5, 3, 1};
            b.Crops = {120, 80, 40};
            b.BarnUpgrade = 12;
        }
        for (int i = 0; i < 220; ++i) w.UnlockedParcels.emplace_back(i % 15, i / 15);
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
    for (auto _ : state) {
        std::optional<Document> save = farm::JSONUtils::FromJson<Document>(text);
        benchmark::DoNotOptimize(save);
    }
}
BENCHMARK(BM_FullSaveRead)->Unit(benchmark::kMicrosecond);

static void BM_CropPriceRule(benchmark::State& state) {
    int level = 0;
    for (auto _ : state) {
        farm::HugeNumber price = farm::GameController::CropPriceRule(12, 2.5f, level++ & 15, 1.0);
        benchmark::DoNotOptimize(price);
    }
}
BENCHMARK(BM_CropPriceRule);
