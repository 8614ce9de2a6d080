#pragma once
// Scopes of the interpreter. A ScriptContext is a persistent scope: its root variables (the top-level
// variables of the scripts run in it, "$" globals and top-level functions) live as long as it does.
// ScriptContext::GlobalContext() is the process-wide one.
//
// Sections: limits of a run; variables; ExecutionContext (one frame of slots with its flow control);
// ScriptContext (root variables, usings, clean-up set).
//
// The scopes below the root are resolved when a script is built: each scope that the language makes (a
// branch, a loop, a switch and its sections, a function call) owns a range of slots in the frame of its
// function (or of the top-level code), one per name declared in it. A slot is declared only once its
// declaration has run in the current life of its scope, so lookups behave as a walk from the innermost
// scope outwards: the first declared slot of the name, else the root variable of that name.

#include "script/runtime/Value.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace script {

// ---- Limits of a run --------------------------------------------------------------------------------

// A run is the evaluation of a script, or of a callback called from the game (event, hook). It stops with
// a script error when it takes more steps (loop passes and function calls) than the budget, when script
// functions nest deeper than MAX_CALL_DEPTH, when the native stack it uses passes MAX_NATIVE_STACK, or
// when the process's memory has grown by more than the memory budget since it began. A RunGroup (the scripts of one
// configuration) holds its runs to one memory baseline and, optionally, one deadline.
struct ScriptLimits {
    static constexpr int64_t DEFAULT_STEP_BUDGET = 50'000'000;
    static constexpr size_t DEFAULT_MEMORY_BUDGET = size_t{512} << 20;
    static constexpr int MAX_CALL_DEPTH = 256;
    static constexpr size_t MAX_NATIVE_STACK = 4u << 20;
    // Syntax trees deeper than this fail to build (a chain of 100,000 additions, say).
    static constexpr int MAX_SYNTAX_DEPTH = 400;

    // The budgets of every later run (tests lower them).
    static void SetStepBudget(int64_t steps);
    static int64_t StepBudget();
    static void SetMemoryBudget(size_t bytes);
    static size_t MemoryBudget();
    // The memory the process holds now, what the memory budget measures: its resident size (the
    // allocator's live bytes under the address sanitizer).
    static size_t HeapInUse();
};

// Marks the outermost evaluation of a run: the step count starts there and the stack is measured from it.
class RunScope {
public:
    RunScope();
    ~RunScope();
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;
};

// Runs made while a RunGroup lives share its memory baseline (what they keep counts for the later ones)
// and stop with a script error once its deadline has passed (none when `seconds` is not positive).
class RunGroup {
public:
    RunGroup(std::string name, double seconds);
    ~RunGroup();
    RunGroup(const RunGroup&) = delete;
    RunGroup& operator=(const RunGroup&) = delete;
};

// Scripts run on the main thread only, so the counters of a run are plain globals.
namespace run {
// Steps are taken from the budget in chunks: stepsLeft counts down the current chunk, and its end is
// where the memory and the deadline are checked, so the step itself stays a decrement and a test.
constexpr int64_t STEP_CHUNK = 1 << 14;
extern int64_t stepsLeft;
extern int callDepth;
extern uintptr_t stackBase;  // the frame address where the run began (0 outside a run)
// The lowest frame address the run may reach (stackBase less MAX_NATIVE_STACK; 0 outside a run): the
// stack grows down from stackBase, where the outermost evaluation of the run is.
extern uintptr_t stackFloor;
// Moves the next chunk of the budget into stepsLeft, or stops the run (steps, memory or deadline spent).
void NextChunk();
// Takes `steps` at once from the chunk and the rest of the budget; `bytes` is what the work is about to
// allocate, checked against the memory budget first.
void TakeSteps(size_t steps, size_t bytes);
[[noreturn]] void TooDeep(bool stack);
inline void Step() {
    if (--stepsLeft < 0) NextChunk();
}
// Native work a member does for a script (characters written, split or searched, elements compared or
// moved) counts against the same budget: one step per WORK_PER_STEP units, counted before the work is
// done. Outside a run nothing is counted.
constexpr size_t WORK_PER_STEP = 16;
inline void ChargeWork(size_t units) {
    if (!stackBase) return;
    size_t steps = units / WORK_PER_STEP;
    if (static_cast<int64_t>(steps) > stepsLeft) return TakeSteps(steps, units);
    stepsLeft -= static_cast<int64_t>(steps);
}
}  // namespace run

// A script function call on the stack: checks the call depth and the native stack, and counts a step.
class CallDepthGuard {
public:
    [[gnu::always_inline]] CallDepthGuard() {
        uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
        if (run::callDepth >= ScriptLimits::MAX_CALL_DEPTH) run::TooDeep(false);
        if (here < run::stackFloor) run::TooDeep(true);
        ++run::callDepth;
        run::Step();
    }
    ~CallDepthGuard() { --run::callDepth; }
    CallDepthGuard(const CallDepthGuard&) = delete;
    CallDepthGuard& operator=(const CallDepthGuard&) = delete;
};

// ---- Variables ----------------------------------------------------------------------------------------

struct LocalVariable {
    const Type* variableType = nullptr;
    std::string identifier;
    Value currentValue;

    LocalVariable() = default;
    LocalVariable(std::string id, const Type* type, const Value& value)
        : variableType(type), identifier(std::move(id)) {
        SetValue(value);
    }
    // Struct values are copied into a box of the variable's own; everything else is held as given.
    void SetValue(const Value& val);
};

// A frame slot: a variable of one scope, declared or not in the current life of the scope.
struct Slot {
    const Type* variableType = nullptr;
    Value currentValue;
    bool declared = false;

    void SetValue(const Value& val);
};

// ---- ExecutionContext ---------------------------------------------------------------------------------

class ScriptContext;

// Slots for frames, taken and given back in stack order; chunks never move, so slots stay put. A frame
// keeps the position to go back to.
class SlotStack {
public:
    static constexpr int CHUNK = 4096;
    struct Mark {
        int chunk;
        int used;
    };
    Slot* Take(int n, Mark& mark) {
        mark = {_chunk, _used};
        if (n == 0) return nullptr;
        if (_chunk < 0 || _used + n > CHUNK) NextChunk();
        Slot* s = &_chunks[static_cast<size_t>(_chunk)][static_cast<size_t>(_used)];
        _used += n;
        return s;
    }
    void Give(Slot* s, int n, const Mark& mark) {
        for (int i = 0; i < n; ++i) {
            s[i].currentValue.Clear();
            s[i].declared = false;
        }
        _chunk = mark.chunk;
        _used = mark.used;
    }
    static SlotStack& Instance() { return _instance; }

private:
    void NextChunk();
    std::vector<std::unique_ptr<Slot[]>> _chunks;
    int _chunk = -1;
    int _used = CHUNK;
    static SlotStack _instance;
};

enum class Flow : uint8_t { None, Break, Continue, Return };

// The frame of one function call (or of one run of top-level code): its slots, its flow control and the
// target of the next call of a method group.
class ExecutionContext {
public:
    ExecutionContext(ScriptContext* script, int count, bool top)
        : _parentScriptContext(script), slots(nullptr), slotCount(count), topLevel(top) {
        if (count > SlotStack::CHUNK) TooManyVariables();
        SlotStack::Mark mark;
        slots = SlotStack::Instance().Take(count, mark);
        _markChunk = mark.chunk;
        _markUsed = mark.used;
    }
    ~ExecutionContext() { SlotStack::Instance().Give(slots, slotCount, SlotStack::Mark{_markChunk, _markUsed}); }
    ExecutionContext(const ExecutionContext&) = delete;
    ExecutionContext& operator=(const ExecutionContext&) = delete;

    ScriptContext* _parentScriptContext;
    Slot* slots;
    int slotCount;
    // Top-level code: declarations outside every branch, loop and switch go to the root variables.
    bool topLevel;
    Flow flow = Flow::None;
    Value _returnValue;
    Value callerInstance;
    int _markChunk = 0, _markUsed = 0;  // where the frame's slots were taken

    void Break() { flow = Flow::Break; }
    void Continue() { flow = Flow::Continue; }
    void Return(const Value& val) {
        flow = Flow::Return;
        _returnValue = val;
    }
    void Return(Value&& val) {
        flow = Flow::Return;
        _returnValue = std::move(val);
    }
    bool NeedBreak() const { return flow != Flow::None; }
    [[noreturn]] static void TooManyVariables();
    void ResetFlowControl() {
        flow = Flow::None;
        _returnValue = Value();
    }
    // A scope begins: its slots are undeclared again.
    void EnterScope(int first, int count) {
        for (int i = first; i < first + count; ++i) {
            slots[i].declared = false;
            slots[i].currentValue.Clear();
        }
    }
};

// ---- ScriptContext ------------------------------------------------------------------------------------

class ICleanable {
public:
    virtual void Cleanup() = 0;
    virtual HeapObj* Owner() = 0;

protected:
    ~ICleanable() = default;
};

class ScriptContext {
public:
    ScriptContext();
    ~ScriptContext();
    ScriptContext(const ScriptContext&) = delete;
    ScriptContext& operator=(const ScriptContext&) = delete;

    static ScriptContext* GlobalContext();

    // Root variables. Declaring a name again replaces the variable (in place, so caches stay valid).
    LocalVariable* GetVariable(const std::string& identifier);
    LocalVariable* DeclareVariable(const std::string& identifier, const Type* type, const Value& value);
    // A unique number per context, for the caches of the nodes that look root variables up.
    uint64_t Id() const { return _id; }
    void ResetFlowControl() {}

    // Usings: the short names by which scripts name types.
    static void AddUsing(const std::string& fullClassPath);
    static std::string ResolveUsing(const std::string& shortName);
    static const std::vector<std::string>& DefaultUsings();
    // Grows whenever the using table changes, so that cached type lookups know when to look again.
    static uint64_t UsingsGeneration();
    // Back to the default usings (tests that run scripts with using directives of their own).
    static void ResetUsings();

    // Nodes that keep references between an evaluation and a later write-back.
    static void AddToCLeanupList(ICleanable* cleanable);
    static void CleanupReferences();

private:
    std::unordered_map<std::string, std::unique_ptr<LocalVariable>> _variables;
    uint64_t _id;
};

}  // namespace script
