// Compiling and running scripts.
#include "script/runtime/Script.h"

#include "script/grammar/CorvelParser.h"
#include "script/grammar/Utf.h"
#include "script/runtime/BuildAstVisitor.h"

#include "engine/services/Log.h"

#include <exception>
#include <sstream>

namespace script {

namespace {

// Builds each top-level statement as soon as the parser has read it, so that the statement's parse tree
// goes at once instead of the whole script's tree living beside the syntax tree. A build error stops the
// building; it is raised only after the parse (and its syntax warnings), where a build after the parse
// would raise it.
class StatementBuilder final : public StatementSink {
public:
    explicit StatementBuilder(BuildAstVisitor& builder) : _builder(builder) {}

    void Take(const ParseTree* statement) override {
        if (_failure) return;
        if (_line < 0) _line = statement->GetLine();  // the list's line, that of the script's first token
        try {
            Add(statement);
        } catch (...) {
            _failure = std::current_exception();
        }
    }

    // The root, resolved: the statements built so far, then those left in the tree (from a syntax error
    // on). `slotCount` receives the number of slots of the top level.
    NodePtr Finish(const ParseTree* root, int* slotCount) {
        if (_failure) std::rethrow_exception(_failure);
        for (size_t i = 0; i < root->ChildCount(); ++i) Add(root->GetChild(i));
        NodePtr list = _builder.StatementList(root, std::move(_statements), _line >= 0 ? _line : root->GetLine());
        _resolver.Root(list.get(), slotCount);
        return list;
    }

private:
    // Built and resolved while its nodes are fresh in the cache.
    void Add(const ParseTree* statement) {
        NodePtr s = _builder.VisitTopStatement(statement);
        if (!s) return;
        _resolver.Statement(s.get());
        _statements.push_back(std::move(s));
    }

    BuildAstVisitor& _builder;
    TopLevelResolver _resolver;
    std::vector<NodePtr> _statements;
    std::exception_ptr _failure;
    int32_t _line = -1;
};

}  // namespace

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
    // A statement list is built while it is parsed, unless the whole parse tree is to be dumped.
    BuildAstVisitor builder;
    StatementBuilder statements(builder);
    bool streamed = entry == EntryRule::StatementList && !(_options & DebugCompile);
    std::unique_ptr<ParsedScript> parsed;
    try {
        parsed = std::make_unique<ParsedScript>(Utf8ToUtf16(*_sourceCode), entry, StandardError(),
                                                streamed ? &statements : nullptr);
        // Error nodes come only with a syntax error: a clean parse needs no walk over the tree for them.
        if (!parsed->SyntaxErrors().empty())
            for (const ParseTree* error : BuildAstVisitor::FindChildren(parsed->Root(), Rule::COUNT, true))
                engine::Log::Warning("Script Syntex error line " + std::to_string(error->GetLine()) + " " +
                                     error->GetTextUtf8());
        // Past the nesting limit the parser stops reading: what follows would silently not run, so the
        // script is refused whole.
        if (parsed->TooDeepAborted()) {
            for (const SyntaxError& e : parsed->SyntaxErrors())
                if (e.message.rfind("nesting deeper", 0) == 0)
                    throw ScriptError("Script refused: line " + std::to_string(e.line) + ":" +
                                      std::to_string(e.column) + " " + e.message);
            throw ScriptError("Script refused: nesting deeper than the parser reads");
        }
    } catch (const std::exception& e) {
        throw ScriptError("Failed Parsing script", CaptureInner(e));
    }
    if (_options & DebugCompile) {
        std::ostringstream dump;
        DumpAST(parsed->Root(), dump, 0);
        engine::Log::Message(dump.str());
    }
    try {
        NodePtr root;
        if (streamed) {
            root = statements.Finish(parsed->Root(), &_rootSlots);
        } else {
            root = builder.Visit(parsed->Root());
            parsed.reset();  // the syntax tree keeps nothing of the parse: let it go before the passes over it
            BuildAstVisitor::Resolve(root, &_rootSlots);
        }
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
