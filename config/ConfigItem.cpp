/*
 * Applies and dumps the tree of configuration items: sets and panels walk their lists in order,
 * and the leaves run script code. Sets share one stack, g_applying, that stops recursion in both
 * walks. Named scripts pass through a static map: applying one only stores it, and a later run
 * item looks it up, so list order decides whether it is found. Patches and scripts log their own
 * failures, and the walk goes on.
 */
#include "config/ConfigItem.h"

#include <algorithm>
#include <exception>

#include "config/ReflectionPatcher.h"
#include "engine/services/Log.h"
#include "script/runtime/Script.h"

namespace farm {

namespace {

// Negative levels count as 0; cast to size_t unclamped, they would ask for an enormous string.
std::string Indent(int tabs) { return std::string(static_cast<size_t>(std::max(tabs, 0)) * 2, ' '); }

void ApplyItems(const ConfigItems& items) {
    for (const auto& item : items) {
        if (!item) continue;
        // Items log their own failures; this boundary only keeps one that throws anyway from stopping
        // the others.
        try {
            item->Apply();
        } catch (const std::exception& e) {
            engine::Log::Exception(e, "CFG> Config item");
        }
    }
}

std::string DumpItems(std::string text, const ConfigItems& items, int tabs) {
    for (const auto& item : items)
        if (item) text += item->Dump(tabs + 1);
    return text;
}

// An empty string is blank too, since all_of holds for an empty range. The unsigned char parameter
// matters: isspace is undefined for negative values.
bool IsBlank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); });
}

// The sets being applied, outermost first.
std::vector<const ConfigSet*> g_applying;

}  // namespace

// ---- sets and panels ----

void ConfigSet::Apply() {
    if (std::find(g_applying.begin(), g_applying.end(), this) != g_applying.end()) {
        engine::Log::Error("CFG> Config set " + Name + " includes itself; it is not applied again");
        return;
    }
    // The set is on the stack only while its items run, so a set listed twice in a row is applied
    // twice; only nesting is refused.
    g_applying.push_back(this);
    ApplyItems(Patches);
    g_applying.pop_back();
}

std::string ConfigSet::Dump(int tabs) const {
    // A set that includes itself is dumped once.
    if (std::find(g_applying.begin(), g_applying.end(), this) != g_applying.end())
        return Indent(tabs) + "config " + Name + ":\n";
    // The stack is the one Apply uses, so a set being applied at this moment also prints as its
    // heading alone.
    g_applying.push_back(this);
    std::string text = DumpItems(Indent(tabs) + "config " + Name + ":\n", Patches, tabs);
    g_applying.pop_back();
    return text;
}

// Searches depth first and remembers no visited sets, so the sets must form no cycle. ParseConfig
// asks this before it nests one: for "config A" followed by "set A" the first test already answers
// true.
bool ConfigSet::Includes(const ConfigSet* other) const {
    if (other == this) return true;
    for (const auto& item : Patches)
        if (auto* set = dynamic_cast<const ConfigSet*>(item.get()); set && set->Includes(other)) return true;
    return false;
}

void ConfigPanel::Apply() { ApplyItems(Patches); }

std::string ConfigPanel::Dump(int tabs) const {
    return DumpItems(Indent(tabs) + "panel " + Name + ":\n", Patches, tabs);
}

// ---- value patches ----

void ConfigPatch::Apply() {
    try {
        // Aliases are replaced here, at application, so one defined further down the document
        // still counts. Script bodies differ: ParseConfig rewrites them at their #endscript line.
        script::Script patch(ReflectionPatcher::SubstitutesAliases(PatchCode, true), script::Script::Assignment);
        patch.Run();
    } catch (const std::exception& e) {
        engine::Log::Error("CFG> Failed patching " + PatchCode + "\n" + e.what());
    }
}

std::string ConfigPatch::Dump(int tabs) const { return Indent(tabs) + PatchCode + "\n"; }

// ---- scripts ----

std::map<std::string, std::shared_ptr<ConfigScript>> ConfigScript::_namedScripts;

ConfigScript::ConfigScript(std::string code, std::string name)
    : _script(std::make_shared<script::Script>(std::move(code), script::Script::LastMinute)),
      _scriptName(std::move(name)) {}

ConfigScript::~ConfigScript() = default;

void ConfigScript::Apply() {
    if (_scriptName.empty()) {
        Run();
        return;
    }
    // shared_from_this needs an owning shared_ptr, so scripts must be created with make_shared, as
    // ParseConfig does.
    _namedScripts[_scriptName] = shared_from_this();
}

void ConfigScript::Run() {
    try {
        _script->Run();
    } catch (const std::exception& e) {
        engine::Log::Exception(e, "CFG> Script " + (_scriptName.empty() ? std::string("<unnamed>") : _scriptName));
    }
}

std::string ConfigScript::Dump(int tabs) const {
    if (IsBlank(_scriptName)) return Indent(tabs) + "<Script>\n";
    return Indent(tabs) + "<Script " + _scriptName + ">\n";
}

void ConfigScript::RunNamedScript(const std::string& name) {
    // Finds only scripts already applied and not yet cleared. The global set goes first, so a
    // panel can run the scripts it registered.
    auto it = _namedScripts.find(name);
    if (it == _namedScripts.end()) {
        engine::Log::Error("CFG> Missing script " + name);
        return;
    }
    // The script stays alive while it runs, even if it is replaced meanwhile.
    std::shared_ptr<ConfigScript> running = it->second;
    running->Run();
}

void ConfigScript::ClearNamedScripts() { _namedScripts.clear(); }

std::string ConfigScriptRun::Dump(int tabs) const { return Indent(tabs) + "run " + _scriptName + "\n"; }

}  // namespace farm
