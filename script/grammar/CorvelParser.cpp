#include "script/grammar/CorvelParser.h"

#include "script/grammar/Utf.h"

#include <algorithm>
#include <utility>
#include <ostream>

namespace script {

using namespace tok;

namespace {

constexpr TokenSet IDENTIFIER_SET{IDENTIFIER, ARGLIST, BY, SELECT, VAR, WHEN, WHERE};
constexpr TokenSet PREDEFINED_SET{BOOL,  BYTE,   CHAR,  DECIMAL, DOUBLE, FLOAT, INT,   LONG,
                                  OBJECT, SBYTE, SHORT, STRING,  UINT,   ULONG, USHORT};
constexpr TokenSet LITERAL_SET{TRUE,         FALSE,      NULL_,          INTEGER_LITERAL, HEX_INTEGER_LITERAL,
                               REAL_LITERAL, CHARACTER_LITERAL, REGULAR_STRING, VERBATIUM_STRING};
constexpr TokenSet TYPE_START = IDENTIFIER_SET | PREDEFINED_SET;
constexpr TokenSet PRIMARY_START = TYPE_START | LITERAL_SET | TokenSet{LITERAL_ACCESS, OPEN_PARENS, NEW, TYPEOF};
constexpr TokenSet UNARY_PREFIX{PLUS, MINUS, BANG, TILDE, OP_INC, OP_DEC, AMP, STAR};
constexpr TokenSet EXPRESSION_START = PRIMARY_START | UNARY_PREFIX;
// Tokens that start an operand but can never follow a complete primary expression: after '(T)' they make
// a cast, after 'name<T>' they make the '<' a comparison.
constexpr TokenSet CANNOT_FOLLOW_PRIMARY = TYPE_START | LITERAL_SET | TokenSet{LITERAL_ACCESS, NEW, TYPEOF, BANG, TILDE};
constexpr TokenSet SIMPLE_STATEMENT_START =
    EXPRESSION_START | TokenSet{SEMICOLON, IF, SWITCH, WHILE, DO, FOR, FOREACH, BREAK, CONTINUE, RETURN};
constexpr TokenSet EMBEDDED_START = SIMPLE_STATEMENT_START | TokenSet{OPEN_BRACE};
constexpr TokenSet STATEMENT_START = EMBEDDED_START | TokenSet{USING, VOID, FUNCTION};
constexpr TokenSet ASSIGNMENT_OPERATORS{ASSIGNMENT,         OP_ADD_ASSIGNMENT, OP_SUB_ASSIGNMENT,
                                        OP_MULT_ASSIGNMENT, OP_DIV_ASSIGNMENT, OP_MOD_ASSIGNMENT,
                                        OP_AND_ASSIGNMENT,  OP_OR_ASSIGNMENT,  OP_XOR_ASSIGNMENT,
                                        OP_LEFT_SHIFT_ASSIGNMENT};
constexpr TokenSet INTEGRAL_TYPES{BYTE, CHAR, INT, LONG, SBYTE, SHORT, UINT, ULONG, USHORT};

} // namespace

// Bump storage for nodes and child arrays; a speculative read rolls it back. Blocks of finished parses are
// kept (up to a cap) for the next parse on the same thread, so later compiles reuse memory the first ones
// paid for.
class CorvelParser::Arena {
public:
    ~Arena() {
        for (Block& b : _blocks)
            Release(std::move(b));
    }
    struct Mark {
        size_t blocks;
        size_t used;
    };
    void* Allocate(size_t bytes) {
        bytes = (bytes + 7) & ~size_t(7);
        if (_blocks.empty() || _used + bytes > _blocks.back().size) {
            _blocks.push_back(Acquire(bytes));
            _used = 0;
        }
        void* p = _blocks.back().data.get() + _used;
        _used += bytes;
        return p;
    }
    Mark GetMark() const { return {_blocks.size(), _used}; }
    void Rollback(Mark mark) {
        while (_blocks.size() > mark.blocks) {
            Release(std::move(_blocks.back()));
            _blocks.pop_back();
        }
        _used = mark.used;
    }

private:
    static constexpr size_t BLOCK_SIZE = 256 * 1024;
    static constexpr size_t POOL_CAP = 64; // blocks kept per thread (16 MB)
    struct Block {
        std::unique_ptr<std::byte[]> data;
        size_t size;
    };
    static std::vector<Block>& Pool() {
        thread_local std::vector<Block> pool;
        return pool;
    }
    static Block Acquire(size_t bytes) {
        auto& pool = Pool();
        if (bytes <= BLOCK_SIZE && !pool.empty()) {
            Block b = std::move(pool.back());
            pool.pop_back();
            return b;
        }
        size_t size = std::max(BLOCK_SIZE, bytes);
        return {std::unique_ptr<std::byte[]>(new std::byte[size]), size};
    }
    static void Release(Block block) {
        auto& pool = Pool();
        if (block.size == BLOCK_SIZE && pool.size() < POOL_CAP)
            pool.push_back(std::move(block));
    }
    std::vector<Block> _blocks;
    size_t _used = 0;
};

// Adds what can follow the rule about to be read to the recovery set for as long as it is read.
class CorvelParser::FollowScope {
public:
    FollowScope(CorvelParser& parser, const TokenSet& follow) : _parser(parser) {
        _parser._follow.push_back(_parser._follow.back() | follow);
    }
    ~FollowScope() { _parser._follow.pop_back(); }

private:
    CorvelParser& _parser;
};

class CorvelParser::DepthScope {
public:
    explicit DepthScope(CorvelParser& parser) : _parser(parser) {
        if (++_parser._depth > MAX_NESTING_DEPTH)
            _parser.TooDeep();
    }
    ~DepthScope() { --_parser._depth; }

private:
    CorvelParser& _parser;
};

CorvelParser::CorvelParser(TokenStream& tokens, std::ostream* errorOutput)
    : _tokens(tokens), _errorOutput(errorOutput), _arena(std::make_unique<Arena>()) {
    _follow.push_back(TokenSet{TOKEN_EOF});
}

CorvelParser::~CorvelParser() = default;

// ---------------------------------------------------------------------------------------------------------
// Tree building

void CorvelParser::PushToken(ParseTree::Kind kind, const Token* token) {
    auto* node = new (_arena->Allocate(sizeof(ParseTree))) ParseTree();
    node->_bits = static_cast<uint8_t>(kind);
    node->_start = token;
    node->_stop = token;
    _stack.push_back(node);
}

CorvelParser::Scope CorvelParser::Enter(Rule rule, Alt alt) { return {_stack.size(), &Peek(1), rule, alt}; }

CorvelParser::Scope CorvelParser::EnterAt(Rule rule, size_t base) {
    return {base, base < _stack.size() ? _stack[base]->_start : &Peek(1), rule};
}

ParseTree* CorvelParser::Exit(const Scope& scope) {
    size_t n = _stack.size() - scope.base;
    void* memory = _arena->Allocate(sizeof(ParseTree) + n * sizeof(ParseTree*));
    auto* node = new (memory) ParseTree();
    node->_bits = static_cast<uint8_t>(ParseTree::Kind::Rule) | (scope.failed ? ParseTree::FAILED_BIT : 0);
    node->_rule = scope.rule;
    node->_alt = scope.alt;
    node->_start = scope.start;
    node->_stop = _tokens.Previous();
    node->_childCount = static_cast<uint32_t>(n);
    auto** children = reinterpret_cast<const ParseTree**>(node + 1);
    for (size_t i = 0; i < n; ++i) {
        ParseTree* child = _stack[scope.base + i];
        child->_parent = node;
        children[i] = child;
    }
    _stack.resize(scope.base);
    _stack.push_back(node);
    return node;
}

ParseTree* CorvelParser::Fail(Scope& scope) {
    scope.failed = true;
    Recover(scope.rule);
    return Exit(scope);
}

// ---------------------------------------------------------------------------------------------------------
// Tokens, errors and repair

void CorvelParser::ConsumeTerminal() {
    const Token& t = _tokens.Consume();
    PushToken(ParseTree::Kind::Terminal, &t);
    _errorMode = false;
}

void CorvelParser::ConsumeError() {
    if (LA(1) == TOKEN_EOF)
        return;
    const Token& t = _tokens.Consume();
    PushToken(ParseTree::Kind::Error, &t);
}

std::string CorvelParser::TokenDescription(const Token& t) const {
    if (t.type == TOKEN_EOF)
        return "<EOF>";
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
    if (_speculating)
        throw SpeculationFailed{};
    if (_errorMode || _aborted)
        return;
    _errorMode = true;
    _errors.push_back({at.line, at.column, message});
    if (_errorOutput)
        *_errorOutput << "line " << at.line << ":" << at.column << " " << message << "\n";
}

void CorvelParser::ReportNoViable() {
    ReportError(Peek(1), "no viable alternative at input " + TokenDescription(Peek(1)));
}

bool CorvelParser::Match(int32_t type) {
    if (LA(1) == type) {
        ConsumeTerminal();
        return true;
    }
    if (_speculating)
        throw SpeculationFailed{};
    if (_aborted)
        return false;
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
        if (current.type == TOKEN_EOF && _tokens.Previous())
            where = _tokens.Previous();
        std::u16string& text = _madeTexts.emplace_back(u"<missing " + Utf8ToUtf16(expected) + u">");
        Token& made = _madeTokens.emplace_back();
        made.type = type;
        made.channel = DEFAULT_CHANNEL;
        made.line = where->line;
        made.column = where->column;
        made.start = -1;
        made.stop = -1;
        made.tokenIndex = -1;
        made.text = text;
        PushToken(ParseTree::Kind::Error, &made);
        return true;
    }
    ReportError(current, "mismatched input " + TokenDescription(current) + " expecting " + expected);
    return false;
}

bool CorvelParser::Sync(const TokenSet& waysOn) {
    if (waysOn.Has(LA(1)))
        return true;
    if (_speculating)
        throw SpeculationFailed{};
    if (_aborted)
        return false;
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
    while (LA(1) != TOKEN_EOF && !set.Has(LA(1)))
        ConsumeError();
}

void CorvelParser::Recover(Rule rule) {
    if (_aborted)
        return;
    int32_t index = _tokens.Index();
    if (index == _lastErrorIndex) {
        // The same rule failing again at the same token: skip one token so that reading always advances.
        if (std::find(_lastErrorRules.begin(), _lastErrorRules.end(), rule) != _lastErrorRules.end())
            ConsumeError();
    } else {
        _lastErrorRules.clear();
    }
    _lastErrorIndex = _tokens.Index();
    _lastErrorRules.push_back(rule);
    ConsumeUntil(_follow.back());
}

void CorvelParser::TooDeep() {
    if (_speculating)
        throw SpeculationFailed{};
    if (_aborted)
        return;
    _errorMode = false;
    ReportError(Peek(1), "nesting deeper than " + std::to_string(MAX_NESTING_DEPTH) + " levels at " +
                           TokenDescription(Peek(1)));
    ConsumeError();
    _aborted = true;
    _tokens.SeekToEnd();
}

bool CorvelParser::Sempred(const ParseTree* node, int ruleIndex, int predIndex) {
    bool pair = (ruleIndex == static_cast<int>(Rule::right_arrow) && predIndex == 0) ||
                (ruleIndex == static_cast<int>(Rule::right_shift) && predIndex == 1) ||
                (ruleIndex == static_cast<int>(Rule::right_shift_assignment) && predIndex == 2);
    if (!pair)
        return true;
    const Token* first = node ? node->First() : nullptr;
    const Token* second = node ? node->Second() : nullptr;
    return first && second && second->tokenIndex == first->tokenIndex + 1;
}

template <class F> bool CorvelParser::Speculate(int32_t offset, F&& read) {
    int32_t position = _tokens.Index();
    size_t stackSize = _stack.size();
    Arena::Mark mark = _arena->GetMark();
    bool errorMode = _errorMode;
    _tokens.Seek(position + offset - 1);
    ++_speculating;
    bool ok = true;
    try {
        read();
    } catch (const SpeculationFailed&) {
        ok = false;
    }
    --_speculating;
    _tokens.Seek(position);
    _stack.resize(stackSize);
    _arena->Rollback(mark);
    _errorMode = errorMode;
    return ok;
}

// ---------------------------------------------------------------------------------------------------------
// Look-ahead scans

int32_t CorvelParser::ScanTypeArguments(int32_t k, int depth) {
    if (LA(k) != LT || depth > MAX_NESTING_DEPTH)
        return -1;
    const int32_t base = _tokens.Index() - 1; // offset k is absolute position base + k
    const size_t at = static_cast<size_t>(base + k);
    if (at < _typeArgumentsMemo.size() && _typeArgumentsMemo[at] != -2)
        return _typeArgumentsMemo[at] < 0 ? -1 : _typeArgumentsMemo[at] - base;
    int32_t end = -1;
    for (int32_t j = k + 1;;) {
        j = ScanType(j, depth + 1);
        if (j < 0)
            break;
        if (LA(j) == COMMA) {
            ++j;
            continue;
        }
        if (LA(j) == GT)
            end = j + 1;
        break;
    }
    if (at >= _typeArgumentsMemo.size())
        _typeArgumentsMemo.resize(at + 1, -2);
    _typeArgumentsMemo[at] = end < 0 ? -1 : base + end;
    return end;
}

int32_t CorvelParser::ScanTypeName(int32_t k, int depth, bool* hadTypeArguments) {
    if (!IDENTIFIER_SET.Has(LA(k)))
        return -1;
    ++k;
    while (true) {
        if (LA(k) == LT) {
            int32_t e = ScanTypeArguments(k, depth);
            if (e > 0) {
                k = e;
                if (hadTypeArguments)
                    *hadTypeArguments = true;
            }
        }
        if (LA(k) == DOT && IDENTIFIER_SET.Has(LA(k + 1)))
            k += 2;
        else
            return k;
    }
}

int32_t CorvelParser::ScanRankSpecifiers(int32_t k, int* count) {
    int n = 0;
    while (LA(k) == OPEN_BRACKET) {
        int32_t j = k + 1;
        while (LA(j) == COMMA)
            ++j;
        if (LA(j) != CLOSE_BRACKET)
            break;
        k = j + 1;
        ++n;
    }
    if (count)
        *count = n;
    return k;
}

int32_t CorvelParser::ScanType(int32_t k, int depth) {
    if (PREDEFINED_SET.Has(LA(k)))
        ++k;
    else if ((k = ScanTypeName(k, depth)) < 0)
        return -1;
    return ScanRankSpecifiers(k, nullptr);
}

int32_t CorvelParser::ScanUnboundTypeName(int32_t k) {
    auto dimension = [this](int32_t at) {
        if (LA(at) != LT)
            return at;
        int32_t j = at + 1;
        while (LA(j) == COMMA)
            ++j;
        return LA(j) == GT ? j + 1 : at;
    };
    if (!IDENTIFIER_SET.Has(LA(k)))
        return -1;
    ++k;
    if (LA(k) == DOUBLE_COLON) {
        if (!IDENTIFIER_SET.Has(LA(k + 1)))
            return -1;
        k += 2;
    }
    k = dimension(k);
    while (LA(k) == DOT && IDENTIFIER_SET.Has(LA(k + 1)))
        k = dimension(k + 2);
    return k;
}

int32_t CorvelParser::ScanMethodMemberName(int32_t k) {
    if (!IDENTIFIER_SET.Has(LA(k)))
        return -1;
    ++k;
    while (true) {
        if (LA(k) == DOT && IDENTIFIER_SET.Has(LA(k + 1))) {
            k += 2;
        } else if (LA(k) == LT) {
            int32_t e = ScanTypeArguments(k, 0);
            if (e < 0 || LA(e) != DOT || !IDENTIFIER_SET.Has(LA(e + 1)))
                return k;
            k = e + 2;
        } else {
            return k;
        }
    }
}

// From an opening bracket ('(', '[' or '{') at offset k to just past the bracket that closes it, or -1.
int32_t CorvelParser::ScanBalanced(int32_t k) {
    const int32_t base = _tokens.Index() - 1;
    int32_t end = MatchingClose(base + k);
    return end < 0 ? -1 : end - base;
}

// One walk records the match of every bracket it passes, so each position is walked over once.
int32_t CorvelParser::MatchingClose(int32_t position) {
    auto known = [this](int32_t p) {
        return static_cast<size_t>(p) < _closeMemo.size() ? _closeMemo[p] : -2;
    };
    auto record = [this](int32_t p, int32_t end) {
        if (static_cast<size_t>(p) >= _closeMemo.size())
            _closeMemo.resize(p + 1, -2);
        _closeMemo[p] = end;
    };
    if (int32_t end = known(position); end != -2)
        return end;
    const int32_t base = _tokens.Index() - 1;
    std::vector<int32_t> open{position};
    for (int32_t p = position + 1; !open.empty(); ++p) {
        int32_t t = LA(p - base);
        if (t == TOKEN_EOF) {
            for (int32_t o : open)
                record(o, -1);
            break;
        }
        if (t == OPEN_PARENS || t == OPEN_BRACKET || t == OPEN_BRACE) {
            if (int32_t end = known(p); end != -2) {
                if (end < 0) {
                    for (int32_t o : open)
                        record(o, -1);
                    break;
                }
                p = end - 1;
                continue;
            }
            open.push_back(p);
        } else if (t == CLOSE_PARENS || t == CLOSE_BRACKET || t == CLOSE_BRACE) {
            record(open.back(), p + 1);
            open.pop_back();
        }
    }
    return known(position);
}

// Typed lambda parameters "T a, U b = value" up to (not including) the closing parenthesis.
int32_t CorvelParser::ScanLambdaParameters(int32_t k) {
    while (true) {
        k = ScanType(k);
        if (k < 0 || !IDENTIFIER_SET.Has(LA(k)))
            return -1;
        ++k;
        if (LA(k) == ASSIGNMENT) {
            // Skip the default value: up to a ',' or ')' outside brackets.
            for (++k;;) {
                int32_t t = LA(k);
                if (t == TOKEN_EOF || t == SEMICOLON || t == CLOSE_BRACKET || t == CLOSE_BRACE)
                    return -1;
                if (t == COMMA || t == CLOSE_PARENS)
                    break;
                if (t == OPEN_PARENS || t == OPEN_BRACKET || t == OPEN_BRACE) {
                    k = ScanBalanced(k);
                    if (k < 0)
                        return -1;
                } else {
                    ++k;
                }
            }
        }
        if (LA(k) != COMMA)
            return k;
        ++k;
    }
}

// After a name: '<' opens type arguments when they read as types up to a matching '>' and what follows
// can continue; otherwise it is a comparison.
bool CorvelParser::TypeArgumentsAhead() {
    int32_t e = ScanTypeArguments(1, 0);
    return e > 0 && !CANNOT_FOLLOW_PRIMARY.Has(LA(e));
}

// A signature (a name, "()", or typed parameters in parentheses) followed by '=' '>'. Whether the two
// tokens touch plays no part here.
bool CorvelParser::LambdaAhead() {
    int32_t t = LA(1);
    if (IDENTIFIER_SET.Has(t))
        return LA(2) == ASSIGNMENT && LA(3) == GT;
    if (t != OPEN_PARENS)
        return false;
    if (LA(2) == CLOSE_PARENS)
        return LA(3) == ASSIGNMENT && LA(4) == GT;
    int32_t k = ScanLambdaParameters(2);
    return k > 0 && LA(k) == CLOSE_PARENS && LA(k + 1) == ASSIGNMENT && LA(k + 2) == GT;
}

// '(' type ')' followed by an operand that a parenthesised expression could not be followed by.
bool CorvelParser::CastAhead() {
    int32_t k = ScanType(2);
    if (k < 0 || LA(k) != CLOSE_PARENS)
        return false;
    int32_t next = LA(k + 1);
    if (CANNOT_FOLLOW_PRIMARY.Has(next))
        return true;
    if (next == OP_INC || next == OP_DEC)
        return CANNOT_FOLLOW_PRIMARY.Has(LA(k + 2));
    if (next == OPEN_PARENS) {
        int32_t e = ScanBalanced(k + 1);
        return e > 0 && CANNOT_FOLLOW_PRIMARY.Has(LA(e));
    }
    return false;
}

bool CorvelParser::AssignmentOperatorAhead() {
    return ASSIGNMENT_OPERATORS.Has(LA(1)) || (LA(1) == GT && LA(2) == OP_GE);
}

// A statement that begins with a type and a name declares a variable or a function; a declaration wins
// over an expression statement when both read.
CorvelParser::Declaration CorvelParser::DeclarationAhead() {
    int32_t t = LA(1);
    if (t == FUNCTION)
        return Declaration::Variable;
    if (!TYPE_START.Has(t))
        return Declaration::None;
    bool generic = false;
    int32_t k = PREDEFINED_SET.Has(t) ? 2 : ScanTypeName(1, 0, &generic);
    if (k < 0)
        return Declaration::None;
    k = ScanRankSpecifiers(k, nullptr);
    if (!IDENTIFIER_SET.Has(LA(k)))
        return Declaration::None;
    int32_t next = LA(k + 1);
    if (next == ASSIGNMENT || next == COMMA || next == SEMICOLON)
        return Declaration::Variable;
    if (next == OPEN_PARENS)
        return Declaration::Function;
    if (next == DOT || next == LT) {
        int32_t m = ScanMethodMemberName(k);
        if (m > 0 && LA(m) == OPEN_PARENS)
            return Declaration::Function;
    }
    // 'a < b > c + 1' still reads as an expression; 'x y z' is a broken declaration.
    return generic ? Declaration::None : Declaration::Variable;
}

// ---------------------------------------------------------------------------------------------------------
// Entry rules

const ParseTree* CorvelParser::Parse(EntryRule entry) {
    switch (entry) {
    case EntryRule::Expression:
        return expression();
    case EntryRule::Assignment:
        return assignment();
    default:
        return statement_list();
    }
}

const ParseTree* CorvelParser::statement_list() {
    if (_used)
        return nullptr;
    _used = true;
    StatementList(true);
    return _stack.back();
}

const ParseTree* CorvelParser::expression() {
    if (_used)
        return nullptr;
    _used = true;
    Expression();
    return _stack.back();
}

const ParseTree* CorvelParser::assignment() {
    if (_used)
        return nullptr;
    _used = true;
    Assignment(NO_OPERAND);
    return _stack.back();
}

// ---------------------------------------------------------------------------------------------------------
// Statements

void CorvelParser::StatementList(bool entry) {
    Scope s = Enter(Rule::statement_list);
    if (!STATEMENT_START.Has(LA(1)) && !Sync(STATEMENT_START)) {
        Fail(s);
        return;
    }
    TokenSet outer = _follow.back();
    FollowScope follow(*this, STATEMENT_START);
    while (true) {
        int32_t before = _tokens.Index();
        Statement();
        int32_t t = LA(1);
        if (_tokens.Index() == before || t == TOKEN_EOF)
            break;
        if (STATEMENT_START.Has(t))
            continue;
        // The whole script may end at any token; a nested list must be followed by what encloses it.
        if (entry || outer.Has(t))
            break;
        ReportNoViable();
        s.failed = true;
        ConsumeUntil(outer);
        break;
    }
    Exit(s);
}

void CorvelParser::Statement() {
    Scope s = Enter(Rule::statement);
    switch (LA(1)) {
    case USING:
        s.alt = Alt::UsingClassDirective;
        ConsumeTerminal();
        {
            FollowScope follow(*this, {SEMICOLON});
            NamespaceOrTypeName();
        }
        if (!Match(SEMICOLON)) {
            Fail(s);
            return;
        }
        break;
    case VOID:
        s.alt = Alt::FunctionDeclarationStatement;
        ConsumeTerminal();
        MethodDeclaration();
        break;
    default:
        switch (DeclarationAhead()) {
        case Declaration::Variable:
            s.alt = Alt::DeclarationStatement;
            {
                FollowScope follow(*this, {SEMICOLON});
                LocalVariableDeclaration();
            }
            if (!Match(SEMICOLON)) {
                Fail(s);
                return;
            }
            break;
        case Declaration::Function:
            s.alt = Alt::FunctionDeclarationStatement;
            Type_();
            MethodDeclaration();
            break;
        case Declaration::None:
            s.alt = Alt::EmbeddedStatement;
            EmbeddedStatement();
            break;
        }
    }
    Exit(s);
}

// embedded_statement and if_body read the same thing under their own rule: a block or one statement.
void CorvelParser::BlockOrSimpleStatement(Rule rule) {
    Scope s = Enter(rule);
    if (!EMBEDDED_START.Has(LA(1)) && !Sync(EMBEDDED_START)) {
        Fail(s);
        return;
    }
    if (LA(1) == OPEN_BRACE)
        Block();
    else
        SimpleEmbeddedStatement();
    Exit(s);
}

void CorvelParser::EmbeddedStatement() { BlockOrSimpleStatement(Rule::embedded_statement); }

void CorvelParser::IfBody() { BlockOrSimpleStatement(Rule::if_body); }

void CorvelParser::Block() {
    DepthScope depth(*this);
    Scope s = Enter(Rule::block);
    if (!Match(OPEN_BRACE)) {
        Fail(s);
        return;
    }
    {
        FollowScope follow(*this, {CLOSE_BRACE});
        if (LA(1) != CLOSE_BRACE && !STATEMENT_START.Has(LA(1)) && !Sync(STATEMENT_START | TokenSet{CLOSE_BRACE})) {
            Fail(s);
            return;
        }
        if (STATEMENT_START.Has(LA(1)))
            StatementList(false);
    }
    if (!Match(CLOSE_BRACE)) {
        Fail(s);
        return;
    }
    Exit(s);
}

void CorvelParser::SimpleEmbeddedStatement() {
    DepthScope depth(*this);
    Scope s = Enter(Rule::simple_embedded_statement);
    if (!SIMPLE_STATEMENT_START.Has(LA(1)) && !Sync(SIMPLE_STATEMENT_START)) {
        Fail(s);
        return;
    }
    auto parenthesised = [this] {
        if (!Match(OPEN_PARENS))
            return false;
        {
            FollowScope follow(*this, {CLOSE_PARENS});
            Expression();
        }
        return Match(CLOSE_PARENS);
    };
    bool ok = true;
    switch (LA(1)) {
    case SEMICOLON:
        s.alt = Alt::TheEmptyStatement;
        ConsumeTerminal();
        break;
    case IF:
        s.alt = Alt::IfStatement;
        ConsumeTerminal();
        if ((ok = parenthesised())) {
            {
                FollowScope follow(*this, {ELSE});
                IfBody();
            }
            if (LA(1) == ELSE) {
                ConsumeTerminal();
                IfBody();
            }
        }
        break;
    case SWITCH:
        s.alt = Alt::SwitchStatement;
        ConsumeTerminal();
        if (!(ok = parenthesised() && Match(OPEN_BRACE)))
            break;
        {
            const TokenSet sections{CASE, DEFAULT, CLOSE_BRACE};
            FollowScope follow(*this, sections);
            while (true) {
                int32_t t = LA(1);
                if (t == CASE || t == DEFAULT) {
                    int32_t before = _tokens.Index();
                    SwitchSection();
                    if (_tokens.Index() == before)
                        break;
                    continue;
                }
                if (t == CLOSE_BRACE || t == TOKEN_EOF)
                    break;
                // Neither another section nor the end of the switch: skip to one that is.
                ReportError(Peek(1), "extraneous input " + TokenDescription(Peek(1)) + " expecting {'case', 'default', '}'}");
                ConsumeUntil(_follow.back());
                if (!sections.Has(LA(1)))
                    break;
            }
        }
        ok = Match(CLOSE_BRACE);
        break;
    case WHILE:
        s.alt = Alt::WhileStatement;
        ConsumeTerminal();
        if ((ok = parenthesised()))
            EmbeddedStatement();
        break;
    case DO:
        s.alt = Alt::DoStatement;
        ConsumeTerminal();
        {
            FollowScope follow(*this, {WHILE});
            EmbeddedStatement();
        }
        ok = Match(WHILE) && parenthesised() && Match(SEMICOLON);
        break;
    case FOR:
        s.alt = Alt::ForStatement;
        ConsumeTerminal();
        if (!(ok = Match(OPEN_PARENS)))
            break;
        if (LA(1) != SEMICOLON) {
            FollowScope follow(*this, {SEMICOLON});
            ForInitializer();
        }
        if (!(ok = Match(SEMICOLON)))
            break;
        if (LA(1) != SEMICOLON) {
            FollowScope follow(*this, {SEMICOLON});
            Expression();
        }
        if (!(ok = Match(SEMICOLON)))
            break;
        if (LA(1) != CLOSE_PARENS) {
            FollowScope follow(*this, {CLOSE_PARENS});
            ExpressionListRule(Rule::for_iterator);
        }
        if ((ok = Match(CLOSE_PARENS)))
            EmbeddedStatement();
        break;
    case FOREACH:
        s.alt = Alt::ForeachStatement;
        ConsumeTerminal();
        if (!(ok = Match(OPEN_PARENS)))
            break;
        {
            FollowScope follow(*this, {IN, CLOSE_PARENS});
            LocalVariableType();
            Identifier();
        }
        if (!(ok = Match(IN)))
            break;
        {
            FollowScope follow(*this, {CLOSE_PARENS});
            Expression();
        }
        if ((ok = Match(CLOSE_PARENS)))
            EmbeddedStatement();
        break;
    case BREAK:
    case CONTINUE:
        s.alt = LA(1) == BREAK ? Alt::BreakStatement : Alt::ContinueStatement;
        ConsumeTerminal();
        ok = Match(SEMICOLON);
        break;
    case RETURN:
        s.alt = Alt::ReturnStatement;
        ConsumeTerminal();
        if (EXPRESSION_START.Has(LA(1))) {
            FollowScope follow(*this, {SEMICOLON});
            Expression();
        }
        ok = Match(SEMICOLON);
        break;
    default:
        s.alt = Alt::ExpressionStatement;
        {
            FollowScope follow(*this, {SEMICOLON});
            Expression();
        }
        ok = Match(SEMICOLON);
        break;
    }
    if (!ok) {
        Fail(s);
        return;
    }
    Exit(s);
}

void CorvelParser::SwitchSection() {
    Scope s = Enter(Rule::switch_section);
    {
        FollowScope follow(*this, STATEMENT_START);
        while (LA(1) == CASE || LA(1) == DEFAULT)
            SwitchLabel();
    }
    StatementList(false);
    Exit(s);
}

void CorvelParser::SwitchLabel() {
    Scope s = Enter(Rule::switch_label);
    if (LA(1) == CASE) {
        ConsumeTerminal();
        FollowScope follow(*this, {COLON});
        Expression();
    } else {
        ConsumeTerminal();
    }
    if (!Match(COLON)) {
        Fail(s);
        return;
    }
    Exit(s);
}

void CorvelParser::ForInitializer() {
    Scope s = Enter(Rule::for_initializer);
    if (DeclarationAhead() == Declaration::Variable) {
        LocalVariableDeclaration();
    } else {
        FollowScope follow(*this, {COMMA});
        Expression();
        while (LA(1) == COMMA) {
            ConsumeTerminal();
            Expression();
        }
    }
    Exit(s);
}

void CorvelParser::ExpressionListRule(Rule rule) {
    Scope s = Enter(rule);
    FollowScope follow(*this, {COMMA});
    Expression();
    while (LA(1) == COMMA) {
        ConsumeTerminal();
        Expression();
    }
    Exit(s);
}

void CorvelParser::LocalVariableDeclaration() {
    Scope s = Enter(Rule::local_variable_declaration);
    LocalVariableType();
    {
        FollowScope follow(*this, {COMMA});
        LocalVariableDeclarator();
        while (LA(1) == COMMA) {
            ConsumeTerminal();
            LocalVariableDeclarator();
        }
    }
    Exit(s);
}

void CorvelParser::LocalVariableType() {
    Scope s = Enter(Rule::local_variable_type);
    if ((LA(1) == VAR && IDENTIFIER_SET.Has(LA(2))) || LA(1) == FUNCTION)
        ConsumeTerminal();
    else
        Type_();
    Exit(s);
}

void CorvelParser::LocalVariableDeclarator() {
    Scope s = Enter(Rule::local_variable_declarator);
    Identifier();
    if (LA(1) == ASSIGNMENT) {
        ConsumeTerminal();
        LocalVariableInitializer();
    }
    Exit(s);
}

void CorvelParser::LocalVariableInitializer() {
    Scope s = Enter(Rule::local_variable_initializer);
    if (LA(1) == OPEN_BRACE)
        ArrayInitializer();
    else
        Expression();
    Exit(s);
}

void CorvelParser::MethodDeclaration() {
    Scope s = Enter(Rule::method_declaration);
    {
        FollowScope follow(*this, {OPEN_PARENS});
        MethodMemberName();
    }
    if (!Match(OPEN_PARENS)) {
        Fail(s);
        return;
    }
    if (LA(1) != CLOSE_PARENS) {
        FollowScope follow(*this, {CLOSE_PARENS});
        FormalParameterList();
    }
    if (!Match(CLOSE_PARENS)) {
        Fail(s);
        return;
    }
    const TokenSet bodies{OPEN_BRACE, SEMICOLON, ASSIGNMENT};
    if (!bodies.Has(LA(1)) && !Sync(bodies)) {
        Fail(s);
        return;
    }
    if (LA(1) == ASSIGNMENT) {
        {
            FollowScope follow(*this, EXPRESSION_START);
            Pair(Rule::right_arrow, ASSIGNMENT, GT);
        }
        {
            FollowScope follow(*this, {SEMICOLON});
            Expression();
        }
        if (!Match(SEMICOLON)) {
            Fail(s);
            return;
        }
    } else {
        MethodBody();
    }
    Exit(s);
}

void CorvelParser::MethodMemberName() {
    Scope s = Enter(Rule::method_member_name);
    Identifier();
    while (true) {
        if (LA(1) == DOT && IDENTIFIER_SET.Has(LA(2))) {
            ConsumeTerminal();
            Identifier();
        } else if (LA(1) == LT) {
            int32_t e = ScanTypeArguments(1, 0);
            if (e < 0 || LA(e) != DOT || !IDENTIFIER_SET.Has(LA(e + 1)))
                break;
            TypeArgumentList();
            ConsumeTerminal();
            Identifier();
        } else {
            break;
        }
    }
    Exit(s);
}

void CorvelParser::MethodBody() {
    Scope s = Enter(Rule::method_body);
    if (LA(1) == OPEN_BRACE)
        Block();
    else
        ConsumeTerminal(); // ';'
    Exit(s);
}

void CorvelParser::FormalParameterList() {
    Scope s = Enter(Rule::formal_parameter_list);
    Scope f = Enter(Rule::fixed_parameters);
    {
        FollowScope follow(*this, {COMMA});
        FixedParameter();
        while (LA(1) == COMMA) {
            ConsumeTerminal();
            FixedParameter();
        }
    }
    Exit(f);
    Exit(s);
}

void CorvelParser::FixedParameter() {
    Scope s = Enter(Rule::fixed_parameter);
    if (LA(1) == ARGLIST && (LA(2) == COMMA || LA(2) == CLOSE_PARENS))
        ConsumeTerminal();
    else
        ArgDeclaration();
    Exit(s);
}

void CorvelParser::ArgDeclaration() {
    Scope s = Enter(Rule::arg_declaration);
    Type_();
    Identifier();
    if (LA(1) == ASSIGNMENT) {
        ConsumeTerminal();
        Expression();
    }
    Exit(s);
}

// ---------------------------------------------------------------------------------------------------------
// Expressions

void CorvelParser::Expression() {
    DepthScope depth(*this);
    Scope s = Enter(Rule::expression);
    if (!EXPRESSION_START.Has(LA(1)) && !Sync(EXPRESSION_START)) {
        Fail(s);
        return;
    }
    if (LambdaAhead()) {
        NonAssignmentExpression(NO_OPERAND);
    } else {
        // Both readings begin with a unary expression: read it once, then let the next token decide.
        size_t operand = _stack.size();
        UnaryExpression();
        if (AssignmentOperatorAhead())
            Assignment(operand);
        else
            NonAssignmentExpression(operand);
    }
    Exit(s);
}

void CorvelParser::Assignment(size_t operand) {
    Scope s = operand == NO_OPERAND ? Enter(Rule::assignment) : EnterAt(Rule::assignment, operand);
    if (operand == NO_OPERAND) {
        FollowScope follow(*this, ASSIGNMENT_OPERATORS | TokenSet{GT});
        UnaryExpression();
    }
    {
        FollowScope follow(*this, EXPRESSION_START);
        AssignmentOperator();
    }
    Expression();
    Exit(s);
}

void CorvelParser::AssignmentOperator() {
    Scope s = Enter(Rule::assignment_operator);
    const TokenSet ways = ASSIGNMENT_OPERATORS | TokenSet{GT};
    if (!ways.Has(LA(1)) && !Sync(ways)) {
        Fail(s);
        return;
    }
    if (LA(1) == GT) {
        if (LA(2) != OP_GE) {
            ReportError(Peek(2), "mismatched input " + TokenDescription(Peek(2)) + " expecting '>='");
            Fail(s);
            return;
        }
        Pair(Rule::right_shift_assignment, GT, OP_GE);
    } else {
        ConsumeTerminal();
    }
    Exit(s);
}

void CorvelParser::NonAssignmentExpression(size_t operand) {
    Scope s = operand == NO_OPERAND ? Enter(Rule::non_assignment_expression)
                                    : EnterAt(Rule::non_assignment_expression, operand);
    if (operand == NO_OPERAND) {
        if (!EXPRESSION_START.Has(LA(1)) && !Sync(EXPRESSION_START)) {
            Fail(s);
            return;
        }
        if (LambdaAhead()) {
            LambdaExpression();
            Exit(s);
            return;
        }
    }
    ConditionalExpression(operand);
    Exit(s);
}

void CorvelParser::ConditionalExpression(size_t operand) {
    Scope s = operand == NO_OPERAND ? Enter(Rule::conditional_expression)
                                    : EnterAt(Rule::conditional_expression, operand);
    NullCoalescingExpression(operand);
    if (LA(1) == INTERR) {
        ConsumeTerminal();
        {
            FollowScope follow(*this, {COLON});
            Expression();
        }
        if (!Match(COLON)) {
            Fail(s);
            return;
        }
        Expression();
    }
    Exit(s);
}

void CorvelParser::NullCoalescingExpression(size_t operand) {
    Scope s = operand == NO_OPERAND ? Enter(Rule::null_coalescing_expression)
                                    : EnterAt(Rule::null_coalescing_expression, operand);
    BinaryLevel(Rule::conditional_or_expression, operand);
    if (LA(1) == OP_COALESCING) {
        ConsumeTerminal();
        DepthScope depth(*this);
        NullCoalescingExpression(NO_OPERAND);
    }
    Exit(s);
}

// The flat operator levels: an operand of the next level, then any number of (operator, operand).
void CorvelParser::BinaryLevel(Rule rule, size_t operand) {
    Rule next;
    TokenSet operators;
    switch (rule) {
    case Rule::conditional_or_expression: next = Rule::conditional_and_expression; operators = {OP_OR}; break;
    case Rule::conditional_and_expression: next = Rule::inclusive_or_expression; operators = {OP_AND}; break;
    case Rule::inclusive_or_expression: next = Rule::exclusive_or_expression; operators = {BITWISE_OR}; break;
    case Rule::exclusive_or_expression: next = Rule::and_expression; operators = {CARET}; break;
    case Rule::and_expression: next = Rule::equality_expression; operators = {AMP}; break;
    case Rule::equality_expression: next = Rule::relational_expression; operators = {OP_EQ, OP_NE}; break;
    case Rule::additive_expression: next = Rule::multiplicative_expression; operators = {PLUS, MINUS}; break;
    default: next = Rule::unary_expression; operators = {STAR, DIV, PERCENT}; break;
    }
    Scope s = operand == NO_OPERAND ? Enter(rule) : EnterAt(rule, operand);
    auto readOperand = [this, next](size_t pre) {
        if (next == Rule::relational_expression)
            RelationalExpression(pre);
        else if (next == Rule::unary_expression) {
            if (pre == NO_OPERAND)
                UnaryExpression();
        } else
            BinaryLevel(next, pre);
    };
    readOperand(operand);
    while (operators.Has(LA(1))) {
        ConsumeTerminal();
        readOperand(NO_OPERAND);
    }
    Exit(s);
}

void CorvelParser::RelationalExpression(size_t operand) {
    Scope s = operand == NO_OPERAND ? Enter(Rule::relational_expression)
                                    : EnterAt(Rule::relational_expression, operand);
    ShiftExpression(operand);
    while (true) {
        int32_t t = LA(1);
        if (t == LT || t == OP_LE || t == OP_GE || (t == GT && LA(2) != OP_GE)) {
            ConsumeTerminal();
            ShiftExpression(NO_OPERAND);
        } else if (t == IS) {
            ConsumeTerminal();
            IsType();
        } else if (t == AS) {
            ConsumeTerminal();
            Type_();
        } else {
            break;
        }
    }
    Exit(s);
}

void CorvelParser::ShiftExpression(size_t operand) {
    Scope s = operand == NO_OPERAND ? Enter(Rule::shift_expression) : EnterAt(Rule::shift_expression, operand);
    BinaryLevel(Rule::additive_expression, operand);
    while (true) {
        if (LA(1) == OP_LEFT_SHIFT)
            ConsumeTerminal();
        else if (LA(1) == GT && LA(2) == GT)
            Pair(Rule::right_shift, GT, GT);
        else
            break;
        BinaryLevel(Rule::additive_expression, NO_OPERAND);
    }
    Exit(s);
}

void CorvelParser::UnaryExpression() {
    Scope s = Enter(Rule::unary_expression);
    if (!EXPRESSION_START.Has(LA(1)) && !Sync(EXPRESSION_START)) {
        Fail(s);
        return;
    }
    int32_t t = LA(1);
    if (UNARY_PREFIX.Has(t)) {
        ConsumeTerminal();
        DepthScope depth(*this);
        UnaryExpression();
    } else if (t == OPEN_PARENS && CastAhead()) {
        ConsumeTerminal();
        {
            FollowScope follow(*this, {CLOSE_PARENS});
            Type_();
        }
        if (!Match(CLOSE_PARENS)) {
            Fail(s);
            return;
        }
        DepthScope depth(*this);
        UnaryExpression();
    } else {
        PrimaryExpression();
    }
    Exit(s);
}

void CorvelParser::PrimaryExpression() {
    Scope s = Enter(Rule::primary_expression);
    PrimaryExpressionStart();
    while (true) {
        int32_t t = LA(1);
        if (t == OPEN_BRACKET || (t == INTERR && LA(2) == OPEN_BRACKET))
            BracketExpression();
        else if (t == DOT)
            MemberAccess();
        else if (t == OPEN_PARENS)
            MethodInvocation();
        else if (t == OP_INC || t == OP_DEC)
            ConsumeTerminal();
        else
            break;
    }
    Exit(s);
}

void CorvelParser::PrimaryExpressionStart() {
    Scope s = Enter(Rule::primary_expression_start);
    int32_t t = LA(1);
    bool ok = true;
    if (LITERAL_SET.Has(t)) {
        s.alt = Alt::LiteralExpression;
        Literal();
    } else if (IDENTIFIER_SET.Has(t)) {
        s.alt = Alt::SimpleNameExpression;
        Identifier();
        if (LA(1) == LT && TypeArgumentsAhead())
            TypeArgumentList();
    } else if (t == OPEN_PARENS) {
        s.alt = Alt::ParenthesisExpressions;
        ConsumeTerminal();
        {
            FollowScope follow(*this, {CLOSE_PARENS});
            Expression();
        }
        ok = Match(CLOSE_PARENS);
    } else if (PREDEFINED_SET.Has(t)) {
        s.alt = Alt::MemberAccessExpression;
        PredefinedType();
    } else if (t == LITERAL_ACCESS) {
        s.alt = Alt::LiteralAccessExpression;
        ConsumeTerminal();
    } else if (t == NEW) {
        s.alt = Alt::ObjectCreationExpression;
        ok = ObjectCreation();
    } else if (t == TYPEOF) {
        s.alt = Alt::TypeofExpression;
        ok = Typeof();
    } else {
        ReportNoViable();
        ok = false;
    }
    if (!ok) {
        Fail(s);
        return;
    }
    Exit(s);
}

// "new" and what follows, read into the ObjectCreationExpression context; false when it cannot go on.
bool CorvelParser::ObjectCreation() {
    ConsumeTerminal(); // new
    if (LA(1) == OPEN_BRACKET) {
        RankSpecifier();
        ArrayInitializer();
        return true;
    }
    if (!TYPE_START.Has(LA(1))) {
        ReportNoViable();
        return false;
    }
    int32_t k = PREDEFINED_SET.Has(LA(1)) ? 2 : ScanTypeName(1, 0);
    int ranks = 0;
    int32_t after = ScanRankSpecifiers(k, &ranks);
    // The type takes its rank specifiers as long as the rest still reads: 'new int[] {1, 2}' is the type
    // int[] with a collection initialiser, 'new int[] {}' an empty array initialiser.
    int typeRanks = ranks;
    if (ranks > 0 && LA(after) == OPEN_BRACE) {
        int32_t at = _tokens.Index() + after - 1;
        auto memo = _collectionMemo.find(at);
        bool collection;
        if (memo != _collectionMemo.end()) {
            collection = memo->second;
        } else {
            collection = Speculate(after, [this] { CollectionInitializer(); });
            _collectionMemo.emplace(at, collection);
        }
        if (!collection)
            typeRanks = ranks - 1;
    }
    {
        FollowScope follow(*this, {OPEN_PARENS, OPEN_BRACE, OPEN_BRACKET});
        Type_(typeRanks);
    }
    int32_t t = LA(1);
    bool rank = t == OPEN_BRACKET && (LA(2) == COMMA || LA(2) == CLOSE_BRACKET);
    if (t == OPEN_PARENS) {
        ObjectCreationExpression();
    } else if (t == OPEN_BRACE && typeRanks == ranks) {
        Scope o = Enter(Rule::object_or_collection_initializer);
        CollectionInitializer();
        Exit(o);
    } else if (t == OPEN_BRACKET && !rank) {
        ConsumeTerminal();
        {
            FollowScope follow(*this, {CLOSE_BRACKET});
            ExpressionListRule(Rule::expression_list);
        }
        if (!Match(CLOSE_BRACKET))
            return false;
        while (LA(1) == OPEN_BRACKET && (LA(2) == COMMA || LA(2) == CLOSE_BRACKET))
            RankSpecifier();
        if (LA(1) == OPEN_BRACE)
            ArrayInitializer();
    } else if (rank) {
        while (LA(1) == OPEN_BRACKET && (LA(2) == COMMA || LA(2) == CLOSE_BRACKET))
            RankSpecifier();
        ArrayInitializer();
    } else {
        ReportNoViable();
        return false;
    }
    return true;
}

bool CorvelParser::Typeof() {
    ConsumeTerminal(); // typeof
    if (!Match(OPEN_PARENS))
        return false;
    {
        FollowScope follow(*this, {CLOSE_PARENS});
        if (LA(1) == VOID) {
            ConsumeTerminal();
        } else if (IDENTIFIER_SET.Has(LA(1))) {
            // A plain or dotted name (with empty slots such as 'L<,>') is an unbound type name; anything
            // else that reads as a type is a type.
            int32_t k = ScanUnboundTypeName(1);
            if (k > 0 && LA(k) == CLOSE_PARENS)
                UnboundTypeName();
            else
                Type_();
        } else {
            Type_();
        }
    }
    return Match(CLOSE_PARENS);
}

void CorvelParser::UnboundTypeName() {
    Scope s = Enter(Rule::unbound_type_name);
    auto dimension = [this] {
        if (LA(1) != LT)
            return;
        int32_t j = 2;
        while (LA(j) == COMMA)
            ++j;
        if (LA(j) == GT)
            GenericDimensionSpecifier();
    };
    Identifier();
    if (LA(1) == DOUBLE_COLON) {
        ConsumeTerminal();
        Identifier();
    }
    dimension();
    while (LA(1) == DOT && IDENTIFIER_SET.Has(LA(2))) {
        ConsumeTerminal();
        Identifier();
        dimension();
    }
    Exit(s);
}

void CorvelParser::GenericDimensionSpecifier() {
    Scope s = Enter(Rule::generic_dimension_specifier);
    ConsumeTerminal(); // <
    while (LA(1) == COMMA)
        ConsumeTerminal();
    if (!Match(GT)) {
        Fail(s);
        return;
    }
    Exit(s);
}

void CorvelParser::MemberAccess() {
    Scope s = Enter(Rule::member_access);
    ConsumeTerminal(); // .
    Identifier();
    if (LA(1) == LT && TypeArgumentsAhead())
        TypeArgumentList();
    Exit(s);
}

void CorvelParser::MethodInvocation() {
    Scope s = Enter(Rule::method_invocation);
    ConsumeTerminal(); // (
    if (EXPRESSION_START.Has(LA(1))) {
        FollowScope follow(*this, {CLOSE_PARENS});
        ArgumentList();
    }
    if (!Match(CLOSE_PARENS)) {
        Fail(s);
        return;
    }
    Exit(s);
}

void CorvelParser::ArgumentList() {
    Scope s = Enter(Rule::argument_list);
    FollowScope follow(*this, {COMMA});
    while (true) {
        Scope a = Enter(Rule::argument);
        Expression();
        Exit(a);
        if (LA(1) != COMMA)
            break;
        ConsumeTerminal();
    }
    Exit(s);
}

void CorvelParser::BracketExpression() {
    Scope s = Enter(Rule::bracket_expression);
    if (LA(1) == INTERR)
        ConsumeTerminal();
    ConsumeTerminal(); // [
    {
        FollowScope follow(*this, {COMMA, CLOSE_BRACKET});
        Expression();
        while (LA(1) == COMMA) {
            ConsumeTerminal();
            Expression();
        }
    }
    if (!Match(CLOSE_BRACKET)) {
        Fail(s);
        return;
    }
    Exit(s);
}

void CorvelParser::Literal() {
    Scope s = Enter(Rule::literal);
    int32_t t = LA(1);
    if (t == TRUE || t == FALSE || t == REGULAR_STRING || t == VERBATIUM_STRING) {
        Scope inner = Enter(t == TRUE || t == FALSE ? Rule::boolean_literal : Rule::string_literal);
        ConsumeTerminal();
        Exit(inner);
    } else {
        ConsumeTerminal();
    }
    Exit(s);
}

void CorvelParser::Identifier() {
    Scope s = Enter(Rule::identifier);
    if (IDENTIFIER_SET.Has(LA(1))) {
        ConsumeTerminal();
    } else if (!Match(IDENTIFIER)) {
        Fail(s);
        return;
    }
    Exit(s);
}

void CorvelParser::PredefinedType() {
    Scope s = Enter(Rule::predefined_type);
    ConsumeTerminal();
    Exit(s);
}

void CorvelParser::CollectionInitializer() {
    DepthScope depth(*this);
    Scope s = Enter(Rule::collection_initializer);
    if (!Match(OPEN_BRACE)) {
        Fail(s);
        return;
    }
    {
        FollowScope follow(*this, {COMMA, CLOSE_BRACE});
        ElementInitializer();
        while (LA(1) == COMMA) {
            ConsumeTerminal();
            if (LA(1) == CLOSE_BRACE)
                break;
            ElementInitializer();
        }
    }
    if (!Match(CLOSE_BRACE)) {
        Fail(s);
        return;
    }
    Exit(s);
}

void CorvelParser::ElementInitializer() {
    Scope s = Enter(Rule::element_initializer);
    if (LA(1) == OPEN_BRACE) {
        ConsumeTerminal();
        {
            FollowScope follow(*this, {CLOSE_BRACE});
            ExpressionListRule(Rule::expression_list);
        }
        if (!Match(CLOSE_BRACE)) {
            Fail(s);
            return;
        }
    } else {
        NonAssignmentExpression(NO_OPERAND);
    }
    Exit(s);
}

void CorvelParser::ArrayInitializer() {
    DepthScope depth(*this);
    Scope s = Enter(Rule::array_initializer);
    if (!Match(OPEN_BRACE)) {
        Fail(s);
        return;
    }
    {
        FollowScope follow(*this, {COMMA, CLOSE_BRACE});
        if (LA(1) != CLOSE_BRACE) {
            VariableInitializer();
            while (LA(1) == COMMA) {
                ConsumeTerminal();
                if (LA(1) == CLOSE_BRACE)
                    break;
                VariableInitializer();
            }
        }
    }
    if (!Match(CLOSE_BRACE)) {
        Fail(s);
        return;
    }
    Exit(s);
}

void CorvelParser::VariableInitializer() {
    Scope s = Enter(Rule::variable_initializer);
    if (LA(1) == OPEN_BRACE)
        ArrayInitializer();
    else
        Expression();
    Exit(s);
}

void CorvelParser::ObjectCreationExpression() {
    Scope s = Enter(Rule::object_creation_expression);
    ConsumeTerminal(); // (
    if (EXPRESSION_START.Has(LA(1))) {
        FollowScope follow(*this, {CLOSE_PARENS});
        ArgumentList();
    }
    if (!Match(CLOSE_PARENS)) {
        Fail(s);
        return;
    }
    if (LA(1) == OPEN_BRACE) {
        Scope o = Enter(Rule::object_or_collection_initializer);
        CollectionInitializer();
        Exit(o);
    }
    Exit(s);
}

void CorvelParser::IsType() {
    Scope s = Enter(Rule::isType);
    Type_();
    // The '?' is the nullable marker only when a conditional expression could not go on from it.
    if (LA(1) == INTERR && !EXPRESSION_START.Has(LA(2)))
        ConsumeTerminal();
    Exit(s);
}

void CorvelParser::LambdaExpression() {
    Scope s = Enter(Rule::lambda_expression);
    {
        FollowScope follow(*this, {ASSIGNMENT});
        AnonymousFunctionSignature();
    }
    {
        FollowScope follow(*this, EXPRESSION_START | TokenSet{OPEN_BRACE});
        Pair(Rule::right_arrow, ASSIGNMENT, GT);
    }
    Scope body = Enter(Rule::anonymous_function_body);
    if (LA(1) == OPEN_BRACE)
        Block();
    else
        Expression();
    Exit(body);
    Exit(s);
}

void CorvelParser::AnonymousFunctionSignature() {
    Scope s = Enter(Rule::anonymous_function_signature);
    if (IDENTIFIER_SET.Has(LA(1))) {
        Identifier();
        Exit(s);
        return;
    }
    if (!Match(OPEN_PARENS)) {
        Fail(s);
        return;
    }
    if (LA(1) != CLOSE_PARENS) {
        FollowScope follow(*this, {CLOSE_PARENS});
        Scope list = Enter(Rule::explicit_anonymous_function_parameter_list);
        {
            FollowScope comma(*this, {COMMA});
            ExplicitParameter();
            while (LA(1) == COMMA) {
                ConsumeTerminal();
                ExplicitParameter();
            }
        }
        Exit(list);
    }
    if (!Match(CLOSE_PARENS)) {
        Fail(s);
        return;
    }
    Exit(s);
}

void CorvelParser::ExplicitParameter() {
    Scope s = Enter(Rule::explicit_anonymous_function_parameter);
    Type_();
    Identifier();
    if (LA(1) == ASSIGNMENT) {
        ConsumeTerminal();
        Expression();
    }
    Exit(s);
}

void CorvelParser::Type_(int maxRanks) {
    Scope s = Enter(Rule::type_);
    BaseType();
    int ranks = 0;
    while (LA(1) == OPEN_BRACKET && (LA(2) == COMMA || LA(2) == CLOSE_BRACKET) && (maxRanks < 0 || ranks < maxRanks)) {
        RankSpecifier();
        ++ranks;
    }
    Exit(s);
}

void CorvelParser::BaseType() {
    Scope s = Enter(Rule::base_type);
    if (!TYPE_START.Has(LA(1)) && !Sync(TYPE_START)) {
        Fail(s);
        return;
    }
    int32_t t = LA(1);
    if (t == OBJECT || t == STRING || IDENTIFIER_SET.Has(t)) {
        Scope c = Enter(Rule::class_type);
        if (IDENTIFIER_SET.Has(t))
            NamespaceOrTypeName();
        else
            ConsumeTerminal();
        Exit(c);
    } else {
        Scope simple = Enter(Rule::simple_type);
        if (t == BOOL) {
            ConsumeTerminal();
        } else {
            Scope numeric = Enter(Rule::numeric_type);
            if (t == DECIMAL) {
                ConsumeTerminal();
            } else {
                Scope kind = Enter(INTEGRAL_TYPES.Has(t) ? Rule::integral_type : Rule::floating_point_type);
                ConsumeTerminal();
                Exit(kind);
            }
            Exit(numeric);
        }
        Exit(simple);
    }
    Exit(s);
}

void CorvelParser::NamespaceOrTypeName() {
    Scope s = Enter(Rule::namespace_or_type_name);
    Identifier();
    if (LA(1) == LT && ScanTypeArguments(1, 0) > 0)
        TypeArgumentList();
    while (LA(1) == DOT && IDENTIFIER_SET.Has(LA(2))) {
        ConsumeTerminal();
        Identifier();
        if (LA(1) == LT && ScanTypeArguments(1, 0) > 0)
            TypeArgumentList();
    }
    Exit(s);
}

void CorvelParser::TypeArgumentList() {
    DepthScope depth(*this);
    Scope s = Enter(Rule::type_argument_list);
    if (!Match(LT)) {
        Fail(s);
        return;
    }
    {
        FollowScope follow(*this, {COMMA, GT});
        Type_();
        while (LA(1) == COMMA) {
            ConsumeTerminal();
            Type_();
        }
    }
    if (!Match(GT)) {
        Fail(s);
        return;
    }
    Exit(s);
}

void CorvelParser::RankSpecifier() {
    Scope s = Enter(Rule::rank_specifier);
    if (!Match(OPEN_BRACKET)) {
        Fail(s);
        return;
    }
    while (LA(1) == COMMA)
        ConsumeTerminal();
    if (!Match(CLOSE_BRACKET)) {
        Fail(s);
        return;
    }
    Exit(s);
}

// '=' '>', '>' '>' and '>' '>=': read as a pair, then tested for adjacency. A gap is reported and stored on
// the node, and reading goes on as if the pair touched.
void CorvelParser::Pair(Rule rule, int32_t firstType, int32_t secondType) {
    Scope s = Enter(rule);
    if (!Match(firstType) || !Match(secondType)) {
        Fail(s);
        return;
    }
    ParseTree* node = Exit(s);
    if (_speculating == 0 && !Sempred(node, static_cast<int>(rule), static_cast<int>(rule) - static_cast<int>(Rule::right_arrow))) {
        node->_bits |= ParseTree::FAILED_BIT;
        const Token* second = node->Second();
        ReportError(second ? *second : Peek(1), "rule " + std::string(RuleName(rule)) + " failed predicate: adjacent tokens");
    }
}

// ---------------------------------------------------------------------------------------------------------

ParsedScript::ParsedScript(std::u16string text, EntryRule entry, std::ostream* errorOutput)
    : _text(std::move(text)) {
    _lexer = std::make_unique<CorvelLexer>(_text, errorOutput);
    _tokens = std::make_unique<TokenStream>(*_lexer);
    _parser = std::make_unique<CorvelParser>(*_tokens, errorOutput);
    _root = _parser->Parse(entry);
}

} // namespace script
