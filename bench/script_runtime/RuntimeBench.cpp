// The interpreter against Lua 5.4 on the same programs, in the same run, the Lua written as a Lua programmer
// writes it (locals throughout):
//   Fib32        fib(32) by recursion (script function calls; Lua: a local function)
//   Loop10M      a loop of 10 million passes with integer arithmetic
//   Vector3Field3M  3 million writes of a field of an engine value (a Vector3's x)
//   ListAdd1M    1 million List<int>.Add (Lua: appends to a table, t[#t + 1] = i)
//   TextAppend1M 1 million one-character appends to a text kept at 100 characters
//   TextBuild1M  1 million texts "k" + i
// Lua times itself with os.clock() so that its start-up is left out. Counter "peak_mb" is the memory a run
// adds at its peak: for the script the resident high-water mark of this process (reset before each run) less
// the resident size before it, for Lua the child's peak resident size less that of an empty Lua program.
// Compare each Script_* with its Lua_* (the goals: time within 2x, list appends' memory within 2x).
#include "script/runtime/Script.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

struct Program {
    const char* script;
    const char* lua;
};

const Program FIB = {"int fib(int n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); } $result = fib(32);",
                     "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end "
                     "local result = fib(32)"};
const Program LOOP = {"long s = 0; for (int i = 0; i < 10000000; i++) { s = s + i % 7; } $result = s;",
                      "local s = 0 for i = 0, 9999999 do s = s + i % 7 end local result = s"};
const Program FIELD = {
    "Vector3 v = new Vector3(0, 0, 0); for (int i = 0; i < 3000000; i++) { v.x = i; } $result = v.x;",
    "local v = {x = 0, y = 0, z = 0} for i = 0, 2999999 do v.x = i end local result = v.x"};
const Program LIST_ADD = {
    "List<int> l = new List<int>(); for (int i = 0; i < 1000000; i++) { l.Add(i); } $result = l.Count;",
    "local l = {} for i = 0, 999999 do l[#l + 1] = i end local result = #l"};
const Program TEXT_APPEND = {
    "string s = \"\"; for (int i = 0; i < 1000000; i++) { s += \"x\"; if (s.Length == 100) s = \"\"; } "
    "$result = s.Length;",
    "local s = '' for i = 0, 999999 do s = s .. 'x' if #s == 100 then s = '' end end local result = #s"};
const Program TEXT_BUILD = {"string s = \"\"; for (int i = 0; i < 1000000; i++) { s = \"k\" + i; } $result = s;",
                            "local s = '' for i = 0, 999999 do s = 'k' .. i end local result = s"};

// Resident sizes of this process in bytes: the current one ("VmRSS") or the high-water mark ("VmHWM").
double ResidentBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stod(line.substr(line.find(':') + 1)) * 1024;
    return 0;
}

void ResetHighWaterMark() { std::ofstream("/proc/self/clear_refs") << "5"; }

void RunScript(benchmark::State& state, const Program& p) {
    script::Script s(p.script);
    double peak = 0;
    for (auto _ : state) {
        double before = ResidentBytes("VmRSS");
        ResetHighWaterMark();
        {
            script::ScriptContext context;  // the run's root variables go with it
            s.Run(&context);
        }
        peak = std::max(peak, ResidentBytes("VmHWM") - before);
    }
    state.counters["peak_mb"] = peak / (1 << 20);
}

// Runs `lua5.4 -e program`: its output (what it writes), its peak resident size in bytes and whether it
// ended well.
bool RunLuaProgram(const std::string& program, std::string& out, double& peak) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        execlp("lua5.4", "lua5.4", "-e", program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::array<char, 128> buf{};
    ssize_t n;
    while ((n = read(fds[0], buf.data(), buf.size())) > 0) out.append(buf.data(), static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    peak = static_cast<double>(usage.ru_maxrss) * 1024;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void RunLua(benchmark::State& state, const Program& p) {
    std::string out;
    double emptyPeak = 0, peak = 0;
    if (!RunLuaProgram("io.write(0)", out, emptyPeak)) {
        state.SkipWithError("lua5.4 not found (apt-get install lua5.4)");
        return;
    }
    std::string program = std::string("local t0 = os.clock() ") + p.lua + " io.write(os.clock() - t0)";
    for (auto _ : state) {
        out.clear();
        double runPeak = 0;
        if (!RunLuaProgram(program, out, runPeak) || out.empty()) {
            state.SkipWithError(("lua5.4 failed: " + out).c_str());
            return;
        }
        peak = std::max(peak, runPeak - emptyPeak);
        state.SetIterationTime(std::stod(out));
    }
    state.counters["peak_mb"] = peak / (1 << 20);
}

}  // namespace

#define SCRIPT_AND_LUA(Name, program)                                                                  \
    BENCHMARK_CAPTURE(RunScript, Script_##Name, program)->Unit(benchmark::kMillisecond)->Iterations(3); \
    BENCHMARK_CAPTURE(RunLua, Lua_##Name, program)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime()

SCRIPT_AND_LUA(Fib32, FIB);
SCRIPT_AND_LUA(Loop10M, LOOP);
SCRIPT_AND_LUA(Vector3Field3M, FIELD);
SCRIPT_AND_LUA(ListAdd1M, LIST_ADD);
SCRIPT_AND_LUA(TextAppend1M, TEXT_APPEND);
SCRIPT_AND_LUA(TextBuild1M, TEXT_BUILD);
