// The parser's machinery: building the tree, reading and repairing tokens, and the entry rules. The rules
// themselves are in ParserStatements.cpp, ParserExpressions.cpp and ParserTypes.cpp, the look-ahead
// scans that settle competing readings in ParserScans.cpp.
//
// Sections: construction; tree building; tokens, errors and repair; entry rules; ParsedScript.

#include "script/grammar/CorvelParser.h"

#include "script/grammar/ParserSupport.h"
#include "script/grammar/Utf.h"

#include <algorithm>
#include <ostream>
#include <utility>

namespace script {

using namespace tok;

// ---------------------------------------------------------------------------------------------------------
// Construction

CorvelParser::CorvelParser(TokenStream& tokens, std::ostream* errorOutput)
    : _tokens(tokens), _errorOutput(errorOutput), _storage(tokens) {
    _follow.push_back(TokenSet{TOKEN_EOF});
}

CorvelParser::~CorvelParser() = default;

// ---------------------------------------------------------------------------------------------------------
// Tree building
//
// Nodes are added in the order they are finished (post-order): a token when it is read, a rule when it
// ends, after everything it read. The stack holds the finished nodes whose rule is still being read, so
// the newest node is always on top; a rule with one child thus finds it right before itself.

// Enter, EnterAt, Exit and PushToken, which every rule calls, are inline in ParserSupport.h; Exit's rare
// shapes are made here.

ParseTree* CorvelParser::ExitSeveral(const Scope& scope, uint32_t bits) {
    size_t n = _stack.size() - scope.base;
    uint32_t value;
    if (n == 0) {
        value = static_cast<uint32_t>(scope.start);
    } else if (_stack.back() != TreeStorage::Previous(_storage.End()) || n >= ParseTree::COUNT_LIMIT) {
        // (The last child is always the newest node; the full list is only a safe fallback.)
        bits |= ParseTree::LISTED_CHILDREN << ParseTree::SHAPE_SHIFT;
        value = _storage.AddList(_stack.data() + scope.base, static_cast<uint32_t>(n), true);
    } else if (n == 1) {
        bits |= ParseTree::ONE_CHILD << ParseTree::SHAPE_SHIFT;
        value = static_cast<uint32_t>(scope.start);
    } else {
        bits |= (ParseTree::SEVERAL_CHILDREN << ParseTree::SHAPE_SHIFT) |
                (static_cast<uint32_t>(n) << ParseTree::COUNT_SHIFT);
        value = _storage.AddList(_stack.data() + scope.base, static_cast<uint32_t>(n - 1), false);
    }
    uint32_t node = _storage.Add(value, bits);
    _stack.resize(scope.base);
    _stack.push_back(node);
    return _storage.At(node);
}

ParseTree* CorvelParser::Fail(Scope& scope) {
    scope.failed = true;
    Recover(scope.rule);
    return Exit(scope);
}

// ---------------------------------------------------------------------------------------------------------
// Tokens, errors and repair

void CorvelParser::ConsumeError() {
    if (LA(1) == TOKEN_EOF) return;
    uint32_t at = static_cast<uint32_t>(_tokens.Index());
    _tokens.Consume();
    PushToken(ParseTree::Kind::Error, at);
}

std::string CorvelParser::TokenDescription(const Token& t) const {
    if (t.type == TOKEN_EOF) return "<EOF>";
    std::string text = Utf16ToUtf8(t.text);
    std::string out = "'";
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out + "'";
}

void CorvelParser::ReportError(const Token& at, const std::string& message) {
    if (_speculating) Abandon();
    if (_errorMode || _aborted) return;
    _errorMode = true;
    _errors.push_back({at.line, at.column, message});
    if (_errorOutput) *_errorOutput << "line " << at.line << ":" << at.column << " " << message << "\n";
}

void CorvelParser::Abandon() {
    _abandoning = true;
    throw SpeculationFailed{};
}

void CorvelParser::ReportNoViable() {
    ReportError(Peek(1), "no viable alternative at input " + TokenDescription(Peek(1)));
}

// The one required token at this point: read it, or repair (skip one stray token before it, or make it up
// when the current token can follow it) and report the missing token. False when the rule cannot go on.
bool CorvelParser::Expect(int32_t type) {
    if (LA(1) == type) {
        ConsumeTerminal();
        return true;
    }
    if (_speculating) Abandon();
    if (_aborted) return false;
    const Token& current = Peek(1);
    std::string expected(DisplayName(type));
    if (LA(2) == type) {
        ReportError(current, "extraneous input " + TokenDescription(current) + " expecting " + expected);
        ConsumeError();
        ConsumeTerminal();
        return true;
    }
    if (_follow.back().Has(current.type)) {
        ReportError(current, "missing " + expected + " at " + TokenDescription(current));
        const Token* where = &current;
        if (current.type == TOKEN_EOF && _tokens.Previous()) where = _tokens.Previous();
        Token made;
        made.type = static_cast<int16_t>(type);
        made.channel = DEFAULT_CHANNEL;
        made.line = where->line;
        made.column = where->column;
        made.start = -1;
        made.stop = -1;
        made.tokenIndex = -1;
        uint32_t token = _storage.AddMadeToken(made, u"<missing " + Utf8ToUtf16(expected) + u">", _tokens.Index());
        PushToken(ParseTree::Kind::Error, token);
        return true;
    }
    ReportError(current, "mismatched input " + TokenDescription(current) + " expecting " + expected);
    return false;
}

bool CorvelParser::Sync(const TokenSet& waysOn) {
    if (waysOn.Has(LA(1))) return true;
    if (_speculating) Abandon();
    if (_aborted) return false;
    if (waysOn.Has(LA(2))) {
        ReportError(Peek(1), "extraneous input " + TokenDescription(Peek(1)));
        ConsumeError();
        return true;
    }
    if (LA(1) == TOKEN_EOF)
        ReportError(Peek(1), "mismatched input <EOF>");
    else
        ReportNoViable();
    return false;
}

void CorvelParser::ConsumeUntil(const TokenSet& set) {
    while (LA(1) != TOKEN_EOF && !set.Has(LA(1))) ConsumeError();
}

void CorvelParser::Recover(Rule rule) {
    if (_aborted) return;
    int32_t index = _tokens.Index();
    if (index == _lastErrorIndex) {
        // The same rule failing again at the same token: skip one token so that reading always advances.
        if (std::find(_lastErrorRules.begin(), _lastErrorRules.end(), rule) != _lastErrorRules.end()) ConsumeError();
    } else {
        _lastErrorRules.clear();
    }
    _lastErrorIndex = _tokens.Index();
    _lastErrorRules.push_back(rule);
    ConsumeUntil(_follow.back());
}

void CorvelParser::TooDeep() {
    if (_speculating) {
        _abandonedTooDeep = true;
        Abandon();
    }
    if (_aborted) return;
    _errorMode = false;
    ReportError(Peek(1),
                "nesting deeper than " + std::to_string(MAX_NESTING_DEPTH) + " levels at " + TokenDescription(Peek(1)));
    ConsumeError();
    _aborted = true;
    _tokens.SeekToEnd();
}

bool CorvelParser::Sempred(const ParseTree* node, int ruleIndex, int predIndex) {
    bool pair = (ruleIndex == static_cast<int>(Rule::right_arrow) && predIndex == 0) ||
                (ruleIndex == static_cast<int>(Rule::right_shift) && predIndex == 1) ||
                (ruleIndex == static_cast<int>(Rule::right_shift_assignment) && predIndex == 2);
    if (!pair) return true;
    const Token* first = node ? node->First() : nullptr;
    const Token* second = node ? node->Second() : nullptr;
    return first && second && second->tokenIndex == first->tokenIndex + 1;
}

// ---------------------------------------------------------------------------------------------------------
// Entry rules

const ParseTree* CorvelParser::Parse(EntryRule entry) {
    switch (entry) {
        case EntryRule::Expression: return expression();
        case EntryRule::Assignment: return assignment();
        default: return statement_list();
    }
}

const ParseTree* CorvelParser::statement_list() {
    if (_used) return nullptr;
    _used = true;
    StatementList(true);
    return Root();
}

const ParseTree* CorvelParser::expression() {
    if (_used) return nullptr;
    _used = true;
    Expression();
    return Root();
}

const ParseTree* CorvelParser::assignment() {
    if (_used) return nullptr;
    _used = true;
    Assignment(NO_OPERAND);
    return Root();
}

// The entry rule's node: the last one made.
const ParseTree* CorvelParser::Root() {
    _storage.SetRoot(_stack.back());
    return _storage.At(_stack.back());
}

// ---------------------------------------------------------------------------------------------------------
// ParsedScript

ParsedScript::ParsedScript(std::u16string text, EntryRule entry, std::ostream* errorOutput, StatementSink* sink)
    : _text(std::move(text)) {
    _lexer = std::make_unique<CorvelLexer>(_text, errorOutput);
    _tokens = std::make_unique<TokenStream>(*_lexer, TokenStream::Hidden::Drop);
    _parser = std::make_unique<CorvelParser>(*_tokens, errorOutput);
    _parser->SetStatementSink(sink);
    _root = _parser->Parse(entry);
}

}  // namespace script
