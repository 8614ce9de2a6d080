#pragma once
// A script of the game's script language: compiled once from its text under its compile options, then run
// (again and again) in a script context, by default the process-wide one.

#include "script/grammar/ParseTree.h"
#include "script/runtime/Nodes.h"

#include <optional>
#include <ostream>
#include <string>

namespace script {

class Script {
public:
    enum CompileOptions : int32_t {
        Default = 0,
        DebugCompile = 1,  // the parse tree is logged
        Verbose = 2,       // with DebugCompile: rules with fewer than two children too
        LastMinute = 4,    // compiled by the first Run, not at construction
        Expression = 8,    // entry rule `expression`
        Assignment = 16,   // entry rule `assignment` (unless Expression)
    };

    // Compiles at once unless LastMinute is set (compile errors are then thrown from here).
    Script(std::string script, int32_t options = Default);

    // Compiles once; throws "Failed Parsing script" or "Failed Building Script AST" (cause attached).
    void Compile();
    // Compiles if needed and runs in `context` (none: the global context). Errors pass to the caller after
    // the nodes have logged them. Gives the value of the root node (the expression's, for Expression).
    Value Run(ScriptContext* context = nullptr);

    bool IsCompiled() const { return !_sourceCode.has_value(); }
    const NodePtr& Root() const { return _rootNode; }

private:
    void DumpAST(const ParseTree* ctx, std::ostream& writer, int indentLevel) const;

    std::optional<std::string> _sourceCode;  // the text (UTF-8, the smaller form) until it is compiled
    int32_t _options;
    NodePtr _rootNode;
    int _rootSlots = 0;
};

}  // namespace script
