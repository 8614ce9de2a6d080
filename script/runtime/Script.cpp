// Compiling and running scripts.
#include "script/runtime/Script.h"

#include "script/grammar/CorvelParser.h"
#include "script/grammar/Utf.h"
#include "script/runtime/BuildAstVisitor.h"

#include "engine/services/Log.h"

#include <sstream>

namespace script {

Script::Script(std::string script, int32_t options) : _sourceCode(std::move(script)), _options(options) {
    if (!(options & LastMinute)) Compile();
}

void Script::DumpAST(const ParseTree* ctx, std::ostream& writer, int indentLevel) const {
    writer << DumpTree(ctx, (_options & Verbose) != 0, indentLevel);
}

void Script::Compile() {
    if (_rootNode || !_sourceCode) return;
    if (_sourceCode->find_first_not_of(" \t\r\n\v\f") == std::string::npos) {
        _sourceCode.reset();
        return;
    }
    EntryRule entry = (_options & Expression)   ? EntryRule::Expression
                      : (_options & Assignment) ? EntryRule::Assignment
                                                : EntryRule::StatementList;
    std::unique_ptr<ParsedScript> parsed;
    try {
        parsed = std::make_unique<ParsedScript>(Utf8ToUtf16(*_sourceCode), entry);
        // Error nodes come only with a syntax error: a clean parse needs no walk over the tree for them.
        if (!parsed->SyntaxErrors().empty())
            for (const ParseTree* error : BuildAstVisitor::FindChildren(parsed->Root(), Rule::COUNT, true))
                engine::Log::Warning("Script Syntex error line " + std::to_string(error->GetLine()) + " " +
                                     error->GetTextUtf8());
    } catch (const std::exception& e) {
        throw ScriptError("Failed Parsing script", CaptureInner(e));
    }
    if (_options & DebugCompile) {
        std::ostringstream dump;
        DumpAST(parsed->Root(), dump, 0);
        engine::Log::Message(dump.str());
    }
    try {
        BuildAstVisitor builder;
        NodePtr root = builder.Visit(parsed->Root());
        parsed.reset();  // the syntax tree keeps nothing of the parse: let it go before the passes over the tree
        BuildAstVisitor::Resolve(root, &_rootSlots);
        _rootNode = std::move(root);
    } catch (const std::exception& e) {
        _rootNode = nullptr;
        throw ScriptError("Failed Building Script AST", CaptureInner(e));
    }
    _sourceCode.reset();
}

Value Script::Run(ScriptContext* context) {
    if (!context) context = ScriptContext::GlobalContext();
    Compile();
    if (!_rootNode) return Value();
    NodePtr root = _rootNode;  // the tree stays while it runs, even if the script is dropped meanwhile
    RunScope run;
    Value result;
    {
        ExecutionContext frame(context, _rootSlots, true);
        result = root->Evaluate(frame);
    }
    context->ResetFlowControl();
    ScriptContext::CleanupReferences();
    return result;
}

}  // namespace script
