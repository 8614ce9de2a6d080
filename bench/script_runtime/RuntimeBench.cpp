// The interpreter against Lua 5.4 on the same programs, in the same run: fib(30) by recursion, a loop of
// 10 million passes with integer arithmetic, and 3 million writes of a field of an engine value (a
// Vector3's x). Lua times itself with os.clock() so that its start-up is left out. Compare each
// Script_* with its Lua_* (the goal: within 3x).
#include "script/runtime/Script.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

struct Program {
    const char* script;
    const char* lua;
};

const Program FIB = {"int fib(int n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); } $result = fib(30);",
                     "function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end result = fib(30)"};
const Program LOOP = {"long s = 0; for (int i = 0; i < 10000000; i++) { s = s + i % 7; } $result = s;",
                      "local s = 0 for i = 0, 9999999 do s = s + i % 7 end result = s"};
const Program FIELD = {
    "Vector3 v = new Vector3(0, 0, 0); for (int i = 0; i < 3000000; i++) { v.x = i; } $result = v.x;",
    "local v = {x = 0, y = 0, z = 0} for i = 0, 2999999 do v.x = i end result = v.x"};

void RunScript(benchmark::State& state, const Program& p) {
    script::Script s(p.script);
    for (auto _ : state) s.Run();
}

void RunLua(benchmark::State& state, const Program& p) {
    std::string command = std::string("lua5.4 -e 'local t0 = os.clock() ") + p.lua + " io.write(os.clock() - t0)' 2>&1";
    for (auto _ : state) {
        FILE* f = popen(command.c_str(), "r");
        if (!f) {
            state.SkipWithError("lua5.4 not found");
            return;
        }
        std::array<char, 128> buf{};
        std::string out;
        while (fgets(buf.data(), buf.size(), f)) out += buf.data();
        if (pclose(f) != 0 || out.empty()) {
            state.SkipWithError(("lua5.4 failed: " + out).c_str());
            return;
        }
        state.SetIterationTime(std::stod(out));
    }
}

}  // namespace

BENCHMARK_CAPTURE(RunScript, Script_Fib30, FIB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(RunLua, Lua_Fib30, FIB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK_CAPTURE(RunScript, Script_Loop10M, LOOP)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(RunLua, Lua_Loop10M, LOOP)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK_CAPTURE(RunScript, Script_Vector3Field3M, FIELD)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(RunLua, Lua_Vector3Field3M, FIELD)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
