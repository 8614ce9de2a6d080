// Look-ahead of the parser: scans over the coming tokens that read a type, a name or a bracketed run without
// building anything, and the tests built on them that choose between competing readings.
//
// Sections: scans (types, names, brackets, lambda parameters); choice tests (type arguments, lambda, cast,
// assignment, declaration).

#include "script/grammar/CorvelParser.h"

#include "script/grammar/ParserSupport.h"

namespace script {

using namespace grammar;

// ---------------------------------------------------------------------------------------------------------
// Scans

int32_t CorvelParser::ScanTypeArguments(int32_t k, int depth) {
    if (LA(k) != LT || depth > MAX_NESTING_DEPTH) return -1;
    const int32_t base = _tokens.Index() - 1;  // offset k is absolute position base + k
    const size_t at = static_cast<size_t>(base + k);
    if (auto known = _typeArgumentsMemo.find(static_cast<int32_t>(at)); known != _typeArgumentsMemo.end())
        return known->second < 0 ? -1 : known->second - base;
    int32_t end = -1;
    for (int32_t j = k + 1;;) {
        j = ScanType(j, depth + 1);
        if (j < 0) break;
        if (LA(j) == COMMA) {
            ++j;
            continue;
        }
        if (LA(j) == GT) end = j + 1;
        break;
    }
    _typeArgumentsMemo.emplace(static_cast<int32_t>(at), end < 0 ? -1 : base + end);
    return end;
}

int32_t CorvelParser::ScanTypeName(int32_t k, int depth, bool* hadTypeArguments) {
    if (!IDENTIFIER_SET.Has(LA(k))) return -1;
    ++k;
    while (true) {
        if (LA(k) == LT) {
            int32_t e = ScanTypeArguments(k, depth);
            if (e > 0) {
                k = e;
                if (hadTypeArguments) *hadTypeArguments = true;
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
        while (LA(j) == COMMA) ++j;
        if (LA(j) != CLOSE_BRACKET) break;
        k = j + 1;
        ++n;
    }
    if (count) *count = n;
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
        if (LA(at) != LT) return at;
        int32_t j = at + 1;
        while (LA(j) == COMMA) ++j;
        return LA(j) == GT ? j + 1 : at;
    };
    if (!IDENTIFIER_SET.Has(LA(k))) return -1;
    ++k;
    if (LA(k) == DOUBLE_COLON) {
        if (!IDENTIFIER_SET.Has(LA(k + 1))) return -1;
        k += 2;
    }
    k = dimension(k);
    while (LA(k) == DOT && IDENTIFIER_SET.Has(LA(k + 1))) k = dimension(k + 2);
    return k;
}

int32_t CorvelParser::ScanMethodMemberName(int32_t k) {
    if (!IDENTIFIER_SET.Has(LA(k))) return -1;
    ++k;
    while (true) {
        if (LA(k) == DOT && IDENTIFIER_SET.Has(LA(k + 1))) {
            k += 2;
        } else if (LA(k) == LT) {
            int32_t e = ScanTypeArguments(k, 0);
            if (e < 0 || LA(e) != DOT || !IDENTIFIER_SET.Has(LA(e + 1))) return k;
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
    auto known = [this](int32_t p) { return static_cast<size_t>(p) < _closeMemo.size() ? _closeMemo[p] : -2; };
    auto record = [this](int32_t p, int32_t end) {
        if (static_cast<size_t>(p) >= _closeMemo.size()) _closeMemo.resize(p + 1, -2);
        _closeMemo[p] = end;
    };
    if (int32_t end = known(position); end != -2) return end;
    const int32_t base = _tokens.Index() - 1;
    std::vector<int32_t> open{position};
    for (int32_t p = position + 1; !open.empty(); ++p) {
        int32_t t = LA(p - base);
        if (t == TOKEN_EOF) {
            for (int32_t o : open) record(o, -1);
            break;
        }
        if (t == OPEN_PARENS || t == OPEN_BRACKET || t == OPEN_BRACE) {
            if (int32_t end = known(p); end != -2) {
                if (end < 0) {
                    for (int32_t o : open) record(o, -1);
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
        if (k < 0 || !IDENTIFIER_SET.Has(LA(k))) return -1;
        ++k;
        if (LA(k) == ASSIGNMENT) {
            // Skip the default value: up to a ',' or ')' outside brackets.
            for (++k;;) {
                int32_t t = LA(k);
                if (t == TOKEN_EOF || t == SEMICOLON || t == CLOSE_BRACKET || t == CLOSE_BRACE) return -1;
                if (t == COMMA || t == CLOSE_PARENS) break;
                if (t == OPEN_PARENS || t == OPEN_BRACKET || t == OPEN_BRACE) {
                    k = ScanBalanced(k);
                    if (k < 0) return -1;
                } else {
                    ++k;
                }
            }
        }
        if (LA(k) != COMMA) return k;
        ++k;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Choice tests

// Choices settled by a speculative reading are remembered by position, so that nested choices (a cast
// inside a cast's operand) are each read once: -1 when not settled yet, else 0 or 1.
int CorvelParser::Remembered(Choice choice) const {
    auto found = _choiceMemo.find((int64_t(_tokens.Index()) << 2) | static_cast<int32_t>(choice));
    return found == _choiceMemo.end() ? -1 : found->second ? 1 : 0;
}

bool CorvelParser::Remember(Choice choice, bool taken) {
    _choiceMemo.emplace((int64_t(_tokens.Index()) << 2) | static_cast<int32_t>(choice), taken);
    return taken;
}

// After a name: '<' opens type arguments when they read as types up to a matching '>' and what follows
// can continue; otherwise it is a comparison. When what follows the '>' could also begin the comparison's
// right operand ('(' or '++'), both readings are tried: the type arguments win unless their reading stops
// at a token that nothing can read and the comparison reads further ('a<b>(c)d' compares with the cast
// '(c)d').
bool CorvelParser::TypeArgumentsAhead() {
    int32_t e = ScanTypeArguments(1, 0);
    if (e <= 0 || CANNOT_FOLLOW_PRIMARY.Has(LA(e))) return false;
    int32_t next = LA(e);
    if (next != OPEN_PARENS && next != OP_INC && next != OP_DEC) return true;
    if (int known = Remembered(Choice::TypeArguments); known >= 0) return known == 1;
    const int32_t base = _tokens.Index() - 1;  // absolute position p is offset p - base
    int32_t genericEnd = Speculate(1, [this] {
        TypeArgumentList();
        PostfixParts();
    });
    if (genericEnd >= 0 && !CANNOT_FOLLOW_PRIMARY.Has(LA(genericEnd - base)))
        return Remember(Choice::TypeArguments, true);
    int32_t comparisonEnd = Speculate(e, [this] { ShiftExpression(NO_OPERAND); });
    return Remember(Choice::TypeArguments, comparisonEnd <= genericEnd);
}
// A signature (a name, "()", or typed parameters in parentheses) followed by '=' '>'. Whether the two
// tokens touch plays no part here.
bool CorvelParser::LambdaAhead() {
    int32_t t = LA(1);
    if (IDENTIFIER_SET.Has(t)) return LA(2) == ASSIGNMENT && LA(3) == GT;
    if (t != OPEN_PARENS) return false;
    if (LA(2) == CLOSE_PARENS) return LA(3) == ASSIGNMENT && LA(4) == GT;
    int32_t k = ScanLambdaParameters(2);
    return k > 0 && LA(k) == CLOSE_PARENS && LA(k + 1) == ASSIGNMENT && LA(k + 2) == GT;
}

// '(' type ')' followed by an operand that a parenthesised expression could not be followed by. A '(' or
// '++' / '--' after the ')' can go on either way; unless the token after them settles it, both readings are
// tried (CastReadsFurther).
bool CorvelParser::CastAhead() {
    int32_t k = ScanType(2);
    if (k < 0 || LA(k) != CLOSE_PARENS) return false;
    int32_t next = LA(k + 1);
    if (CANNOT_FOLLOW_PRIMARY.Has(next)) return true;
    int32_t after;
    if (next == OP_INC || next == OP_DEC) {
        after = LA(k + 2);
    } else if (next == OPEN_PARENS) {
        int32_t e = ScanBalanced(k + 1);
        if (e < 0) return false;
        after = LA(e);
    } else {
        return false;
    }
    if (CANNOT_FOLLOW_PRIMARY.Has(after)) return true;
    if (after != OPEN_PARENS && after != OP_INC && after != OP_DEC) return false;
    return CastReadsFurther();
}

// The parenthesised reading wins unless it stops at a token that nothing can read and the cast reads
// further: '(T)++ ++x' and '(T)(x)(y)z' are casts, '(T)(x)(y);' is two invocations.
bool CorvelParser::CastReadsFurther() {
    if (int known = Remembered(Choice::Cast); known >= 0) return known == 1;
    const int32_t base = _tokens.Index() - 1;
    int32_t parenthesisedEnd = Speculate(1, [this] { PrimaryExpression(); });
    if (parenthesisedEnd >= 0 && !CANNOT_FOLLOW_PRIMARY.Has(LA(parenthesisedEnd - base)))
        return Remember(Choice::Cast, false);
    int32_t castEnd = Speculate(1, [this] {
        ConsumeTerminal();  // (
        Type_();
        Expect(CLOSE_PARENS);
        DepthScope depth(*this);
        UnaryExpression();
    });
    return Remember(Choice::Cast, castEnd > parenthesisedEnd);
}

// After the type of an "is" test: a '?' that could begin the branches of a conditional expression is the
// conditional's when they read ('x is int ? 1 : 2'), and the nullable marker otherwise ('x is int? & y').
bool CorvelParser::ConditionalAfterIsType() {
    if (!EXPRESSION_START.Has(LA(2))) return false;
    if (int known = Remembered(Choice::Conditional); known >= 0) return known == 1;
    int32_t end = Speculate(1, [this] {
        ConsumeTerminal();  // ?
        Expression();
        Expect(COLON);
        Expression();
    });
    return Remember(Choice::Conditional, end >= 0);
}
// (AssignmentOperatorAhead, asked after every operand of an expression, is inline in ParserSupport.h.)

// A statement that begins with a type and a name declares a variable or a function; a declaration wins
// over an expression statement when both read.
CorvelParser::Declaration CorvelParser::DeclarationAhead() {
    int32_t t = LA(1);
    if (t == FUNCTION) return Declaration::Variable;
    if (!TYPE_START.Has(t)) return Declaration::None;
    bool generic = false;
    int32_t k = PREDEFINED_SET.Has(t) ? 2 : ScanTypeName(1, 0, &generic);
    if (k < 0) return Declaration::None;
    k = ScanRankSpecifiers(k, nullptr);
    if (!IDENTIFIER_SET.Has(LA(k))) return Declaration::None;
    int32_t next = LA(k + 1);
    if (next == ASSIGNMENT || next == COMMA || next == SEMICOLON) return Declaration::Variable;
    if (next == OPEN_PARENS) return Declaration::Function;
    if (next == DOT || next == LT) {
        int32_t m = ScanMethodMemberName(k);
        if (m > 0 && LA(m) == OPEN_PARENS) return Declaration::Function;
    }
    // 'a < b > c + 1' still reads as an expression; 'x y z' is a broken declaration.
    return generic ? Declaration::None : Declaration::Variable;
}

}  // namespace script
