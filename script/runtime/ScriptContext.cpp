// Scopes and script contexts: limits of a run, frames of slots, root variables, usings, the clean-up set.
#include "script/runtime/ScriptContext.h"

#include "script/runtime/ScriptError.h"
#include "script/runtime/TypeConversions.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <string>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer with a macro and Clang through __has_feature. Either way
// this makes HeapInUse() ask the sanitizer for its count of allocated bytes instead of reading the
// resident size.
#define SCRIPT_ASAN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SCRIPT_ASAN_HEAP 1
#endif
#endif
#if defined(SCRIPT_ASAN_HEAP)
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
// The sanitizer runtime's own (GCC installs its headers apart, or not at all).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif
#endif

namespace script {

// ---- Limits -------------------------------------------------------------------------------------------

namespace {
// Read when an outermost run begins, so a new step budget counts from the next run on. The memory
// budget is read at each check and takes effect at once.
int64_t stepBudget = ScriptLimits::DEFAULT_STEP_BUDGET;
size_t memoryBudget = ScriptLimits::DEFAULT_MEMORY_BUDGET;
// Open RunScopes. Only the outermost one sets up and clears the counters, so nested runs spend the
// same budget.
int runDepth = 0;
// The budget of the current run that is not yet in stepsLeft.
int64_t stepsReserve = 0;
// The process's memory where the run (or its group) began.
size_t memoryBaseline = 0;

// State shared by the runs inside a RunGroup. With depth above zero, a starting run measures its
// memory from the group's baseline, so growth adds up over the runs instead of starting afresh
// with each.
struct Group {
    std::string name;
    size_t baseline = 0;
    std::chrono::steady_clock::time_point deadline{};
    bool hasDeadline = false;
    int depth = 0;
};
Group group;

// Both counters are zeroed so that the stop holds: if something catches the error and goes on, the
// next step takes stepsLeft to -1, NextChunk() finds no reserve and throws again.
[[noreturn]] void OutOfSteps() {
    run::stepsLeft = 0;
    stepsReserve = 0;
    throw ScriptLimitError("Script stopped: more than " + std::to_string(stepBudget) + " steps in one run");
}

// `planned` is what the caller is about to allocate, on top of the growth so far. With a budget of
// 64 MiB and 60 already grown, a planned 5 is refused because only 4 remain.
void CheckMemory(size_t planned) {
    size_t now = ScriptLimits::HeapInUse();
    // Memory can fall below the baseline, and the unsigned difference would then wrap to a huge
    // number, so such a case counts as no growth.
    size_t grown = now > memoryBaseline ? now - memoryBaseline : 0;
    // Compared by subtraction, since grown + planned could overflow for a very large request. The
    // first test ensures that the subtraction cannot wrap.
    if (grown <= memoryBudget && planned <= memoryBudget - grown) return;
    run::stepsLeft = 0;
    stepsReserve = 0;
    throw ScriptLimitError("Script stopped: more than " + std::to_string(memoryBudget >> 20) + " MiB of memory " +
                           (group.depth ? "for the scripts of " + group.name : std::string("in one run")));
}

// The clock is read only here, when a chunk of steps ends or bulk work is charged, so a script is
// stopped at the first such point after the deadline and not exactly on it.
void CheckDeadline() {
    if (!group.hasDeadline || std::chrono::steady_clock::now() < group.deadline) return;
    run::stepsLeft = 0;
    stepsReserve = 0;
    throw ScriptLimitError("Script stopped: the scripts of " + group.name + " ran past their time");
}
}  // namespace

namespace run {
// The steps of the current chunk. What remains of the whole run is stepsLeft + stepsReserve.
// Handing the budget out in chunks lets the memory and time checks run once per chunk instead of
// at every step.
int64_t stepsLeft = ScriptLimits::DEFAULT_STEP_BUDGET;
int callDepth = 0;
// Non-zero exactly while a run is open, which is how NextChunk() tells counted work from
// uncounted.
uintptr_t stackBase = 0;
uintptr_t stackFloor = 0;

void NextChunk() {
    // stepsLeft went below zero by the step that called here (or by work counted past the chunk).
    if (!stackBase) {
        stepsLeft = STEP_CHUNK;  // outside a run nothing is counted
        return;
    }
    CheckMemory(0);
    CheckDeadline();
    // Steps already made beyond the chunk are paid from the reserve along with the new chunk. At
    // stepsLeft = -1 and with ample reserve, STEP_CHUNK + 1 are taken and stepsLeft becomes
    // STEP_CHUNK; with a reserve of 1, it becomes 0 and the next step ends the run.
    int64_t owed = -stepsLeft;
    if (stepsReserve < owed) OutOfSteps();
    int64_t take = std::min(stepsReserve, STEP_CHUNK + owed);
    stepsReserve -= take;
    stepsLeft += take;
}

// Charges a piece of bulk work in one go. The limits are checked before anything is deducted, so
// work that is too large is refused before it starts, provided the caller charges first.
void TakeSteps(size_t steps, size_t bytes) {
    if (steps > static_cast<size_t>(stepsLeft + stepsReserve)) OutOfSteps();
    CheckMemory(bytes);
    CheckDeadline();
    // With 100 left, 1000 in reserve and 500 steps to charge, 400 come from the reserve. With only
    // 30 to charge the figure is -70, and the unused 70 go back to the reserve. Either way the
    // chunk is then empty and NextChunk() deals a new one.
    int64_t fromReserve = static_cast<int64_t>(steps) - stepsLeft;
    stepsReserve -= fromReserve;
    stepsLeft = 0;
    NextChunk();
}

void TooDeep(bool stack) {
    if (stack) throw ScriptLimitError("Script stopped: script functions nested too deep for the stack");
    throw ScriptLimitError("Script stopped: script functions nested more than " +
                           std::to_string(ScriptLimits::MAX_CALL_DEPTH) + " calls deep");
}
}  // namespace run

using run::stackBase;

void ScriptLimits::SetStepBudget(int64_t steps) { stepBudget = steps; }
int64_t ScriptLimits::StepBudget() { return stepBudget; }
void ScriptLimits::SetMemoryBudget(size_t bytes) { memoryBudget = bytes; }
size_t ScriptLimits::MemoryBudget() { return memoryBudget; }

// Gives 0 when the figure cannot be read. CheckMemory() then sees no growth and weighs only the
// planned bytes.
size_t ScriptLimits::HeapInUse() {
#if defined(SCRIPT_ASAN_HEAP)
    return __sanitizer_get_current_allocated_bytes();
#else
    // The resident size: one short read, where the allocator's own figures walk its free lists.
    static const long page = ::sysconf(_SC_PAGESIZE);
    int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[128];
    // One byte is kept free for the terminator that sscanf needs.
    ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return 0;
    text[n] = '\0';
    unsigned long size = 0, resident = 0;
    if (std::sscanf(text, "%lu %lu", &size, &resident) != 2) return 0;
    // The second field of statm counts pages: 2000 resident pages of 4096 bytes make 8192000
    // bytes.
    return static_cast<size_t>(resident) * static_cast<size_t>(page);
#endif
}

RunScope::RunScope() {
    if (runDepth++ == 0) {
        // A negative budget counts as zero, with which the first counted step already stops the
        // script.
        int64_t budget = std::max<int64_t>(stepBudget, 0);
        run::stepsLeft = std::min(budget, run::STEP_CHUNK);
        stepsReserve = budget - run::stepsLeft;
        memoryBaseline = group.depth ? group.baseline : ScriptLimits::HeapInUse();
        stackBase = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
        // The stack grows downwards, so the floor lies below the base. The min keeps the
        // subtraction from wrapping when the base address is smaller than the allowance.
        run::stackFloor = stackBase - std::min<uintptr_t>(stackBase, ScriptLimits::MAX_NATIVE_STACK);
    }
}

// Also runs when an error unwinds the run, so the zeroed counters of a stopped script do not carry
// over into later work outside a run.
RunScope::~RunScope() {
    if (--runDepth == 0) {
        stackBase = run::stackFloor = 0;
        stepsReserve = 0;
        run::stepsLeft = run::STEP_CHUNK;
    }
}

// Zero or negative seconds mean no deadline. The name and time of an inner group are ignored. A
// run already open when the group begins keeps its own memory baseline but does fall under the
// deadline.
RunGroup::RunGroup(std::string name, double seconds) {
    if (group.depth++ > 0) return;  // an inner group belongs to the outer one
    group.name = std::move(name);
    group.baseline = ScriptLimits::HeapInUse();
    group.hasDeadline = seconds > 0;
    if (group.hasDeadline)
        group.deadline = std::chrono::steady_clock::now() +
                         std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             std::chrono::duration<double>(seconds));
}

RunGroup::~RunGroup() {
    if (--group.depth == 0) group = Group{};
}

// ---- Variables ----------------------------------------------------------------------------------------

void LocalVariable::SetValue(const Value& val) {
    // Structs and decimals have value semantics, so the variable takes a copy and does not share
    // the source's heap object. The old value is handed to the copy as well, except when both are
    // the same object, as in a self-assignment; source and old value must not coincide there.
    if (val.tag() == Value::Tag::Struct || val.tag() == Value::Tag::Decimal)
        currentValue =
            TypeConversions::ShallowCopyValues(val, currentValue.Heap() != val.Heap() ? currentValue : Value());
    else
        currentValue = val;
}

// Frame slots follow the same copy rule as LocalVariable::SetValue; a change to one must be made
// in both.
void Slot::SetValue(const Value& val) {
    if (val.tag() == Value::Tag::Struct || val.tag() == Value::Tag::Decimal)
        currentValue =
            TypeConversions::ShallowCopyValues(val, currentValue.Heap() != val.Heap() ? currentValue : Value());
    else
        currentValue = val;
}

// ---- Frames -------------------------------------------------------------------------------------------

SlotStack SlotStack::_instance;

// Chunks are allocated once and used again when the stack grows back into them. Growing the vector
// moves only the pointers to the chunks, so addresses of slots in use stay valid. Whatever was
// free in the previous chunk is skipped.
void SlotStack::NextChunk() {
    if (_chunk + 1 >= static_cast<int>(_chunks.size())) _chunks.emplace_back(std::make_unique<Slot[]>(CHUNK));
    ++_chunk;
    _used = 0;
}

void ExecutionContext::TooManyVariables() { throw ScriptError("Too many variables in one function"); }

// ---- ScriptContext ------------------------------------------------------------------------------------

namespace {
uint64_t nextContextId = 1;
std::unordered_map<std::string, std::string>& UsingClasses() {
    static std::unordered_map<std::string, std::string> table;
    return table;
}
// Raised at each change of the table, so that a holder of a resolved name can compare generations
// and tell whether to resolve it again.
uint64_t usingsGeneration = 1;
bool usingsReady = false;

struct CleanupEntry {
    Ptr<HeapObj> owner;
    ICleanable* cleanable;
};
std::vector<CleanupEntry>& CleanupList() {
    static std::vector<CleanupEntry> list;
    return list;
}
}  // namespace

ScriptContext::ScriptContext() : _id(nextContextId++) {}
ScriptContext::~ScriptContext() = default;

ScriptContext* ScriptContext::GlobalContext() {
    static ScriptContext* global = new ScriptContext();  // lives for the whole process
    return global;
}

LocalVariable* ScriptContext::GetVariable(const std::string& identifier) {
    auto it = _variables.find(identifier);
    return it == _variables.end() ? nullptr : it->second.get();
}

// Declaring a name again reuses its LocalVariable object, so pointers obtained earlier from
// GetVariable() stay valid and see the new type and value.
LocalVariable* ScriptContext::DeclareVariable(const std::string& identifier, const Type* type, const Value& value) {
    auto& slot = _variables[identifier];
    if (!slot) slot = std::make_unique<LocalVariable>();
    slot->identifier = identifier;
    slot->variableType = type;
    // Cleared first so that the value of an earlier declaration, possibly of another type, is not
    // passed to the struct copy in SetValue().
    slot->currentValue = Value();
    slot->SetValue(value);
    return slot.get();
}

const std::vector<std::string>& ScriptContext::DefaultUsings() {
    static const std::vector<std::string> usings = {"QuorScript.List",
                                                    "QuorScript.Dictionary",
                                                    "QuorScript.Console",
                                                    "QuorScript.Math",
                                                    "object",
                                                    "QuorScript.ScriptEvent",
                                                    "QuorScript.ScriptHook",
                                                    "GameObject",
                                                    "Component",
                                                    "Vector4",
                                                    "Vector3",
                                                    "Vector2",
                                                    "Debug",
                                                    "Mathf"};
    return usings;
}

void ScriptContext::ResetUsings() {
    // Must be set before the loop: AddUsing() calls back into this method while the flag is false,
    // and the two would recurse without end.
    usingsReady = true;
    UsingClasses().clear();
    for (const std::string& u : DefaultUsings()) AddUsing(u);
    // The root object type is named Object by scripts.
    UsingClasses()["Object"] = "object";
    // Host types that scripts name by their short names as C# does.
    UsingClasses()["KeyValuePair"] = "QuorScript.KeyValuePair";
    UsingClasses()["StringSplitOptions"] = "QuorScript.StringSplitOptions";
    // The aliases above are written straight into the table, past AddUsing(), so they need a raise
    // of their own.
    ++usingsGeneration;
}

// The defaults are loaded before the new entry goes in, because a later first load would clear the
// table and lose it. An entry with the same short name is replaced.
void ScriptContext::AddUsing(const std::string& fullClassPath) {
    if (!usingsReady) {
        usingsReady = true;
        ResetUsings();
    }
    size_t dot = fullClassPath.rfind('.');
    // "QuorScript.Math" is filed under "Math", while a path without a dot such as "Vector3" is its
    // own short name.
    std::string shortName = dot == std::string::npos ? fullClassPath : fullClassPath.substr(dot + 1);
    UsingClasses()[shortName] = fullClassPath;
    ++usingsGeneration;
}

// An unknown name comes back unchanged, so a full path can be passed through here too.
std::string ScriptContext::ResolveUsing(const std::string& shortName) {
    if (!usingsReady) {
        usingsReady = true;
        ResetUsings();
    }
    auto it = UsingClasses().find(shortName);
    return it == UsingClasses().end() ? shortName : it->second;
}

uint64_t ScriptContext::UsingsGeneration() { return usingsGeneration; }

// A cleanable is listed once however often it is added, recognised by its address. The search is
// linear over the entries waiting for clean-up.
void ScriptContext::AddToCLeanupList(ICleanable* cleanable) {
    auto& list = CleanupList();
    for (auto& e : list)
        if (e.cleanable == cleanable) return;
    list.push_back({Ptr<HeapObj>(cleanable->Owner()), cleanable});
}

void ScriptContext::CleanupReferences() {
    // The list is taken out before the calls, so a Cleanup() that registers something new adds to
    // the fresh list and does not disturb this loop; such entries wait for the next clean-up. The
    // owners are let go only after the whole loop is done.
    auto list = std::move(CleanupList());
    CleanupList().clear();
    for (auto& e : list) e.cleanable->Cleanup();
}

}  // namespace script
