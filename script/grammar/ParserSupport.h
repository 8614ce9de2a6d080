#pragma once
// Private to the parser's source files (CorvelParser*.cpp): the grammar's token sets, the storage of the
// tree, and the scoped helpers that the rule functions open.
//
// Sections: token sets; tree building (the rules' node making, inline); choice tests asked at every operand;
// RuleScope (one rule being read); FollowScope and DepthScope; Speculate (a trial reading that leaves no
// trace).

#include "script/grammar/CorvelParser.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace script {

namespace grammar {

using namespace tok;

inline constexpr TokenSet IDENTIFIER_SET{IDENTIFIER, ARGLIST, BY, SELECT, VAR, WHEN, WHERE};
inline constexpr TokenSet PREDEFINED_SET{BOOL,   BYTE,  CHAR,  DECIMAL, DOUBLE, FLOAT, INT,   LONG,
                                         OBJECT, SBYTE, SHORT, STRING,  UINT,   ULONG, USHORT};
inline constexpr TokenSet LITERAL_SET{
    TRUE,           FALSE,           NULL_, INTEGER_LITERAL, HEX_INTEGER_LITERAL, REAL_LITERAL, CHARACTER_LITERAL,
    REGULAR_STRING, VERBATIUM_STRING};
inline constexpr TokenSet TYPE_START = IDENTIFIER_SET | PREDEFINED_SET;
inline constexpr TokenSet PRIMARY_START = TYPE_START | LITERAL_SET | TokenSet{LITERAL_ACCESS, OPEN_PARENS, NEW, TYPEOF};
inline constexpr TokenSet UNARY_PREFIX{PLUS, MINUS, BANG, TILDE, OP_INC, OP_DEC, AMP, STAR};
inline constexpr TokenSet EXPRESSION_START = PRIMARY_START | UNARY_PREFIX;
// Tokens that start an operand but can never follow a complete primary expression: after '(T)' they make
// a cast, after 'name<T>' they make the '<' a comparison.
inline constexpr TokenSet CANNOT_FOLLOW_PRIMARY =
    TYPE_START | LITERAL_SET | TokenSet{LITERAL_ACCESS, NEW, TYPEOF, BANG, TILDE};
inline constexpr TokenSet SIMPLE_STATEMENT_START =
    EXPRESSION_START | TokenSet{SEMICOLON, IF, SWITCH, WHILE, DO, FOR, FOREACH, BREAK, CONTINUE, RETURN};
inline constexpr TokenSet EMBEDDED_START = SIMPLE_STATEMENT_START | TokenSet{OPEN_BRACE};
inline constexpr TokenSet STATEMENT_START = EMBEDDED_START | TokenSet{USING, VOID, FUNCTION};
inline constexpr TokenSet ASSIGNMENT_OPERATORS{
    ASSIGNMENT,        OP_ADD_ASSIGNMENT, OP_SUB_ASSIGNMENT, OP_MULT_ASSIGNMENT, OP_DIV_ASSIGNMENT,
    OP_MOD_ASSIGNMENT, OP_AND_ASSIGNMENT, OP_OR_ASSIGNMENT,  OP_XOR_ASSIGNMENT,  OP_LEFT_SHIFT_ASSIGNMENT};
inline constexpr TokenSet INTEGRAL_TYPES{BYTE, CHAR, INT, LONG, SBYTE, SHORT, UINT, ULONG, USHORT};

}  // namespace grammar

// ---------------------------------------------------------------------------------------------------------
// Tree building (see CorvelParser.cpp): what every rule calls, inline.

inline void CorvelParser::PushToken(ParseTree::Kind kind, uint32_t token) {
    uint32_t bits = static_cast<uint32_t>(kind) | (static_cast<uint32_t>(Rule::COUNT) << ParseTree::RULE_SHIFT);
    _stack.push_back(_storage.Add(token, bits));
}

inline CorvelParser::Scope CorvelParser::Enter(Rule rule, Alt alt) {
    Peek(1);  // the token is in the stream from here on
    return {_stack.size(), _tokens.Index(), rule, alt};
}

inline CorvelParser::Scope CorvelParser::EnterAt(Rule rule, size_t base) {
    if (base >= _stack.size()) return Enter(rule);
    return {base, _storage.At(_stack[base])->StartPosition(), rule};
}

inline void CorvelParser::ConsumeTerminal() {
    uint32_t at = static_cast<uint32_t>(_tokens.Index());
    _tokens.Consume();
    PushToken(ParseTree::Kind::Terminal, at);
    _errorMode = false;
}

// A rule with one child (the newest node) is made here; the other shapes in ExitSeveral.
inline ParseTree* CorvelParser::Exit(const Scope& scope) {
    uint32_t bits = static_cast<uint32_t>(ParseTree::Kind::Rule) | (scope.failed ? ParseTree::FAILED_BIT : 0) |
                    (static_cast<uint32_t>(scope.rule) << ParseTree::RULE_SHIFT) |
                    (static_cast<uint32_t>(scope.alt) << ParseTree::ALT_SHIFT);
    if (_stack.size() - scope.base != 1 || _stack.back() != TreeStorage::Previous(_storage.End()))
        return ExitSeveral(scope, bits);
    uint32_t node =
        _storage.Add(static_cast<uint32_t>(scope.start), bits | (ParseTree::ONE_CHILD << ParseTree::SHAPE_SHIFT));
    _stack.back() = node;
    return _storage.At(node);
}

// ---------------------------------------------------------------------------------------------------------
// Choice tests asked at every operand

inline bool CorvelParser::AssignmentOperatorAhead() {
    int32_t t = LA(1);
    return grammar::ASSIGNMENT_OPERATORS.Has(t) || (t == tok::GT && LA(2) == tok::OP_GE);
}

// One rule being read. Opening it records where the rule's children begin on the parser's stack; closing
// it makes the rule's node from them, at the latest when the scope ends. Fail() marks the rule failed,
// skips to a token that can follow it and closes it. A speculative read that is abandoned closes nothing:
// Speculate throws the whole trial away.
class CorvelParser::RuleScope {
public:
    RuleScope(CorvelParser& parser, Rule rule, Alt alt = Alt::None)
        : _parser(parser), _scope(parser.Enter(rule, alt)) {}
    // A rule whose leading operand was read before the choice that led here: the nodes from stack position
    // `operand` on become its first children (NO_OPERAND: nothing has been read for it yet).
    RuleScope(CorvelParser& parser, Rule rule, size_t operand)
        : _parser(parser), _scope(operand == NO_OPERAND ? parser.Enter(rule) : parser.EnterAt(rule, operand)) {}
    RuleScope(const RuleScope&) = delete;
    RuleScope& operator=(const RuleScope&) = delete;
    ~RuleScope() noexcept(false) {
        if (!_closed && !_parser._abandoning) _parser.Exit(_scope);
    }

    // The labelled alternative that the rule reads.
    void Label(Alt alt) { _scope.alt = alt; }
    // The rule failed, but reading goes on in it (the caller has already repaired).
    void MarkFailed() { _scope.failed = true; }
    ParseTree* Close() {
        _closed = true;
        return _parser.Exit(_scope);
    }
    void Fail() {
        _closed = true;
        _parser.Fail(_scope);
    }

private:
    CorvelParser& _parser;
    Scope _scope;
    bool _closed = false;
};

// Adds what can follow the rule about to be read to the recovery set for as long as it is read.
class CorvelParser::FollowScope {
public:
    FollowScope(CorvelParser& parser, const TokenSet& follow) : _parser(parser) {
        _parser._follow.push_back(_parser._follow.back() | follow);
    }
    FollowScope(const FollowScope&) = delete;
    FollowScope& operator=(const FollowScope&) = delete;
    ~FollowScope() { _parser._follow.pop_back(); }

private:
    CorvelParser& _parser;
};

// One more level of nesting; past MAX_NESTING_DEPTH the parse stops with a syntax error.
class CorvelParser::DepthScope {
public:
    explicit DepthScope(CorvelParser& parser) : _parser(parser) {
        if (++_parser._depth > MAX_NESTING_DEPTH) _parser.TooDeep();
    }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;
    ~DepthScope() { --_parser._depth; }

private:
    CorvelParser& _parser;
};

// Reads `read` from the token at `offset` (1 = the current one) without reporting, repairing or keeping
// anything. Returns the absolute default-channel position just past what it read, or -1 when it met a
// syntax error. The position, the tree and the error state are put back either way.
template <class F> int32_t CorvelParser::Speculate(int32_t offset, F&& read) {
    int32_t position = _tokens.Index();
    size_t stackSize = _stack.size();
    TreeStorage::Mark mark = _storage.GetMark();
    bool errorMode = _errorMode;
    _tokens.Seek(position + offset - 1);
    ++_speculating;
    int32_t end = -1;
    try {
        read();
        end = _tokens.Index();
    } catch (const SpeculationFailed&) {
        _abandoning = false;
        _abandonedTooDeep = false;
    }
    --_speculating;
    _tokens.Seek(position);
    _stack.resize(stackSize);
    _storage.Rollback(mark);
    _errorMode = errorMode;
    return end;
}

}  // namespace script
