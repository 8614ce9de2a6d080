#pragma once
// Items of the remote configuration and the A/B panels that hold them: sets of items, value patches (one
// assignment each, run as a script), scripts of the game's script language (unnamed ones run when applied,
// named ones wait for a "run" line) and runs of named scripts.

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace script {
class Script;
}

namespace farm {

class ConfigItem {
public:
    virtual ~ConfigItem() = default;
    // Applies the item; an item catches and logs its own failures.
    virtual void Apply() = 0;
    // The item's text for the configuration dump, indented by `tabs` levels of two blanks.
    virtual std::string Dump(int tabs) const = 0;
};

using ConfigItems = std::vector<std::shared_ptr<ConfigItem>>;

// A named list of items applied in order. A set stands in other lists as the same object; a set that is
// already being applied is not applied again inside itself (logged).
class ConfigSet : public ConfigItem {
public:
    explicit ConfigSet(std::string name = {}) : Name(std::move(name)) {}
    void Apply() override;
    std::string Dump(int tabs) const override;
    // Whether `other` is this set or stands in it, directly or through other sets.
    bool Includes(const ConfigSet* other) const;

    std::string Name;
    ConfigItems Patches;
};

// One assignment, compiled anew each time it is applied, after the document's aliases and big-number
// literals have been rewritten.
class ConfigPatch : public ConfigItem {
public:
    explicit ConfigPatch(std::string code) : PatchCode(std::move(code)) {}
    void Apply() override;
    std::string Dump(int tabs) const override;

    std::string PatchCode;  // the line as written
};

// A script, compiled when it first runs.
class ConfigScript : public ConfigItem, public std::enable_shared_from_this<ConfigScript> {
public:
    ConfigScript(std::string code, std::string name);
    ~ConfigScript() override;
    // Unnamed: runs now. Named: registers itself for "run" lines, replacing a script of the same name.
    void Apply() override;
    std::string Dump(int tabs) const override;
    // Runs in the global script context; a failure is logged, never passed on.
    void Run();

    static void RunNamedScript(const std::string& name);
    static void ClearNamedScripts();
    static size_t NamedScriptCount() { return _namedScripts.size(); }

private:
    std::shared_ptr<script::Script> _script;
    std::string _scriptName;
    static std::map<std::string, std::shared_ptr<ConfigScript>> _namedScripts;
};

class ConfigScriptRun : public ConfigItem {
public:
    explicit ConfigScriptRun(std::string name) : _scriptName(std::move(name)) {}
    void Apply() override { ConfigScript::RunNamedScript(_scriptName); }
    std::string Dump(int tabs) const override;

private:
    std::string _scriptName;
};

// One A/B test panel: its name, its odds in the first draw (0 when its tags exclude it) and its items.
class ConfigPanel {
public:
    ConfigPanel(std::string name, float odds = 100) : Name(std::move(name)), Odds(odds) {}
    void Apply();
    std::string Dump(int tabs) const;

    std::string Name;
    float Odds = 100;
    ConfigItems Patches;
};

}  // namespace farm
