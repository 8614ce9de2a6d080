// Scopes and script contexts: limits of a run, frames of slots, root variables, usings, the clean-up set.
#include "script/runtime/ScriptContext.h"

#include "script/runtime/ScriptError.h"
#include "script/runtime/TypeConversions.h"

#include <algorithm>
#include <deque>

namespace script {

// ---- Limits -------------------------------------------------------------------------------------------

namespace {
int64_t stepBudget = ScriptLimits::DEFAULT_STEP_BUDGET;
int runDepth = 0;
}  // namespace

namespace run {
int64_t stepsLeft = ScriptLimits::DEFAULT_STEP_BUDGET;
int callDepth = 0;
uintptr_t stackBase = 0;
uintptr_t stackFloor = 0;
void OutOfSteps() {
    stepsLeft = 0;
    throw ScriptLimitError("Script stopped: more than " + std::to_string(stepBudget) + " steps in one run");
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

RunScope::RunScope() {
    if (runDepth++ == 0) {
        run::stepsLeft = stepBudget;
        stackBase = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
        run::stackFloor = stackBase - std::min<uintptr_t>(stackBase, ScriptLimits::MAX_NATIVE_STACK);
    }
}

RunScope::~RunScope() {
    if (--runDepth == 0) stackBase = run::stackFloor = 0;
}

// ---- Variables ----------------------------------------------------------------------------------------

void LocalVariable::SetValue(const Value& val) {
    if (val.tag() == Value::Tag::Struct || val.tag() == Value::Tag::Decimal)
        currentValue =
            TypeConversions::ShallowCopyValues(val, currentValue.Heap() != val.Heap() ? currentValue : Value());
    else
        currentValue = val;
}

void Slot::SetValue(const Value& val) {
    if (val.tag() == Value::Tag::Struct || val.tag() == Value::Tag::Decimal)
        currentValue =
            TypeConversions::ShallowCopyValues(val, currentValue.Heap() != val.Heap() ? currentValue : Value());
    else
        currentValue = val;
}

// ---- Frames -------------------------------------------------------------------------------------------

SlotStack SlotStack::_instance;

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

LocalVariable* ScriptContext::DeclareVariable(const std::string& identifier, const Type* type, const Value& value) {
    auto& slot = _variables[identifier];
    if (!slot) slot = std::make_unique<LocalVariable>();
    slot->identifier = identifier;
    slot->variableType = type;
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
    usingsReady = true;
    UsingClasses().clear();
    for (const std::string& u : DefaultUsings()) AddUsing(u);
    // The root object type is named Object by scripts.
    UsingClasses()["Object"] = "object";
    // Host types that scripts name by their short names as C# does.
    UsingClasses()["KeyValuePair"] = "QuorScript.KeyValuePair";
    UsingClasses()["StringSplitOptions"] = "QuorScript.StringSplitOptions";
    ++usingsGeneration;
}

void ScriptContext::AddUsing(const std::string& fullClassPath) {
    if (!usingsReady) {
        usingsReady = true;
        ResetUsings();
    }
    size_t dot = fullClassPath.rfind('.');
    std::string shortName = dot == std::string::npos ? fullClassPath : fullClassPath.substr(dot + 1);
    UsingClasses()[shortName] = fullClassPath;
    ++usingsGeneration;
}

std::string ScriptContext::ResolveUsing(const std::string& shortName) {
    if (!usingsReady) {
        usingsReady = true;
        ResetUsings();
    }
    auto it = UsingClasses().find(shortName);
    return it == UsingClasses().end() ? shortName : it->second;
}

uint64_t ScriptContext::UsingsGeneration() { return usingsGeneration; }

void ScriptContext::AddToCLeanupList(ICleanable* cleanable) {
    auto& list = CleanupList();
    for (auto& e : list)
        if (e.cleanable == cleanable) return;
    list.push_back({Ptr<HeapObj>(cleanable->Owner()), cleanable});
}

void ScriptContext::CleanupReferences() {
    auto list = std::move(CleanupList());
    CleanupList().clear();
    for (auto& e : list) e.cleanable->Cleanup();
}

}  // namespace script
