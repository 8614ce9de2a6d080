// Registry field access by name, and JSON records through the registry against nlohmann-json used directly
// on the same data (the ratio of the two is what counts).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "engine/reflect/Json.h"

using namespace engine::reflect;

namespace {

// Two record types are registered for reflection, then used to time setting a field found by name
// and turning a farm of 10,000 crops into JSON text and back. The round trip runs once through the
// registry and once through nlohmann's conversion hooks. Both start from MakeFarm, so they handle
// equal data.
struct Crop {
    std::string Name;
    int32_t Level = 0;
    double Price = 0;
    float Growth = 0;
    bool Unlocked = false;
    std::vector<int32_t> Stages;
};

struct Farm {
    std::vector<Crop> Crops;
};

// These initializers run before the benchmarks and from top to bottom, so Crop is registered
// before Farm, which holds a vector of it. The strings are lookup keys: renaming one means
// changing the FindField and Find calls below too.
const auto CROP = Class<Crop>("Bench.Crop")
                      .Field("Name", &Crop::Name)
                      .Field("Level", &Crop::Level)
                      .Field("Price", &Crop::Price)
                      .Field("Growth", &Crop::Growth)
                      .Field("Unlocked", &Crop::Unlocked)
                      .Field("Stages", &Crop::Stages);
const auto FARM = Class<Farm>("Bench.Farm").Field("Crops", &Farm::Crops);

// nlohmann finds this pair by argument-dependent lookup when it converts the crop vector, so both
// must keep their names and stay in Crop's namespace.
void to_json(nlohmann::json& j, const Crop& c) {
    j = nlohmann::json{{"Name", c.Name},     {"Level", c.Level},       {"Price", c.Price},
                       {"Growth", c.Growth}, {"Unlocked", c.Unlocked}, {"Stages", c.Stages}};
}
void from_json(const nlohmann::json& j, Crop& c) {
    // at() throws when a key is missing, so a name that differs from to_json fails loudly instead
    // of leaving a default.
    j.at("Name").get_to(c.Name);
    j.at("Level").get_to(c.Level);
    j.at("Price").get_to(c.Price);
    j.at("Growth").get_to(c.Growth);
    j.at("Unlocked").get_to(c.Unlocked);
    j.at("Stages").get_to(c.Stages);
}

Farm MakeFarm() {
    Farm f;
    // The braces below fill Crop in declaration order, so reordering its members breaks them. Crop
    // 3 gets level 3, price 3.85, growth 1.5 and stays locked.
    for (int i = 0; i < 10000; ++i)
        f.Crops.push_back(
            {"Crop" + std::to_string(i), i % 50, i * 1.25 + 0.1, static_cast<float>(i) * 0.5f, i % 2 == 0, {1, 2, 3}});
    return f;
}

void BM_FieldSetByName(benchmark::State& state) {
    Crop c;
    Value target = Value::From(&c);
    const Type* type = TypeOf<Crop>();
    float v = 0;
    for (auto _ : state) {
        // FindField stays inside the loop because the lookup by name is part of the measured cost.
        type->FindField("Growth")->SetValue(target, Value(v));
        v += 1;
        benchmark::DoNotOptimize(c.Growth);
    }
}
BENCHMARK(BM_FieldSetByName);

void BM_FieldSetByNameFromLookup(benchmark::State& state) {
    Crop c;
    Value target = Value::From(&c);
    // The type is looked up by its registered name once, outside the loop, so only the field
    // lookup and the set are timed.
    const Type* type = engine::reflect::Registry::Instance().Find("Bench.Crop");
    int32_t v = 0;
    for (auto _ : state) {
        type->FindField("Level")->SetValue(target, Value(v++));
        benchmark::DoNotOptimize(c.Level);
    }
}
BENCHMARK(BM_FieldSetByNameFromLookup);

void BM_JsonRegistryWriteRead(benchmark::State& state) {
    Farm f = MakeFarm();
    for (auto _ : state) {
        std::string text = engine::json::ToJson(f);
        // A new Farm each pass makes reading allocate all the crops again, as a first load does.
        Farm back;
        engine::json::FromJsonInto(text, back);
        benchmark::DoNotOptimize(back.Crops.data());
    }
}
BENCHMARK(BM_JsonRegistryWriteRead)->Unit(benchmark::kMillisecond);

void BM_JsonNlohmannWriteRead(benchmark::State& state) {
    Farm f = MakeFarm();
    for (auto _ : state) {
        nlohmann::json j;
        j["Crops"] = f.Crops;
        std::string text = j.dump();
        Farm back;
        nlohmann::json::parse(text).at("Crops").get_to(back.Crops);
        benchmark::DoNotOptimize(back.Crops.data());
    }
}
BENCHMARK(BM_JsonNlohmannWriteRead)->Unit(benchmark::kMillisecond);

}  // namespace
