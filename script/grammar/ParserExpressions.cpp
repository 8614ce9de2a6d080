// The expression rules of the parser: the ladder from assignment down to unary expressions, primary
// expressions with their postfix parts, object and array creation, typeof, initialisers and lambdas.
//
// Sections: the ladder; unary and primary expressions; postfix parts; creation and typeof; initialisers;
// lambdas.
//
// Where an expression or its assignment alternative both begin with a unary expression, the operand is read
// once and handed down the ladder as `operand` (its position on the stack): each level's node then takes
// it as its first child.

#include "script/grammar/CorvelParser.h"

#include "script/grammar/ParserSupport.h"

namespace script {

using namespace grammar;

// ---------------------------------------------------------------------------------------------------------
// The ladder

namespace {

// The ladder's levels below the assignment, from the bottom up: each level's rule and the operators that
// go on with its operand (`operators` of the flat levels; the others read theirs themselves).
struct LadderLevel {
    Rule rule;
    TokenSet operators;
};
constexpr LadderLevel LADDER[] = {
    {Rule::multiplicative_expression, {STAR, DIV, PERCENT}},
    {Rule::additive_expression, {PLUS, MINUS}},
    {Rule::shift_expression, {OP_LEFT_SHIFT, GT}},
    {Rule::relational_expression, {LT, GT, OP_LE, OP_GE, IS, AS}},
    {Rule::equality_expression, {OP_EQ, OP_NE}},
    {Rule::and_expression, {AMP}},
    {Rule::exclusive_or_expression, {CARET}},
    {Rule::inclusive_or_expression, {BITWISE_OR}},
    {Rule::conditional_and_expression, {OP_AND}},
    {Rule::conditional_or_expression, {OP_OR}},
    {Rule::null_coalescing_expression, {OP_COALESCING}},
    {Rule::conditional_expression, {INTERR}},
    {Rule::non_assignment_expression, {}},
};
constexpr int LADDER_LEVELS = sizeof LADDER / sizeof LADDER[0];

// For each level, every operator that goes on with an operand on it or below: a token outside it ends
// the whole climb from a unary expression up to that level.
struct LadderContinuations {
    TokenSet sets[LADDER_LEVELS];
    constexpr LadderContinuations() {
        TokenSet all;
        for (int i = 0; i < LADDER_LEVELS; ++i) sets[i] = all = all | LADDER[i].operators;
    }
};
constexpr LadderContinuations CONTINUES;

}  // namespace

// expression := assignment | non_assignment_expression
void CorvelParser::Expression() {
    DepthScope depth(*this);
    RuleScope s(*this, Rule::expression);
    if (!EXPRESSION_START.Has(LA(1)) && !Sync(EXPRESSION_START)) return s.Fail();
    if (LambdaAhead()) return NonAssignmentExpression(NO_OPERAND);
    // Both readings begin with a unary expression: read it once, then let the next token decide.
    size_t operand = _stack.size();
    UnaryExpression();
    if (AssignmentOperatorAhead())
        Assignment(operand);
    else
        Ladder(NON_ASSIGNMENT_LEVEL, operand);
}

// assignment := unary_expression assignment_operator expression
void CorvelParser::Assignment(size_t operand) {
    RuleScope s(*this, Rule::assignment, operand);
    if (operand == NO_OPERAND) {
        FollowScope follow(*this, ASSIGNMENT_OPERATORS | TokenSet{GT});
        UnaryExpression();
    }
    {
        FollowScope follow(*this, EXPRESSION_START);
        AssignmentOperator();
    }
    Expression();
}

// assignment_operator := "=" | "+=" | "-=" | "*=" | "/=" | "%=" | "&=" | "|=" | "^=" | "<<=" | right_shift_assignment
void CorvelParser::AssignmentOperator() {
    RuleScope s(*this, Rule::assignment_operator);
    const TokenSet ways = ASSIGNMENT_OPERATORS | TokenSet{GT};
    if (!ways.Has(LA(1)) && !Sync(ways)) return s.Fail();
    if (LA(1) != GT) return ConsumeTerminal();
    if (LA(2) != OP_GE) {
        ReportError(Peek(2), "mismatched input " + TokenDescription(Peek(2)) + " expecting '>='");
        return s.Fail();
    }
    Pair(Rule::right_shift_assignment, GT, OP_GE);
}

// One level of the ladder (0: multiplicative_expression ... NON_ASSIGNMENT_LEVEL) over the unary expression
// at stack position `operand`, which is read first for NO_OPERAND (not for NON_ASSIGNMENT_LEVEL, whose
// own reading tries a lambda first). Most operands go on with no operator at all: their climb is made at
// once, one node of one child per level.
void CorvelParser::Ladder(int level, size_t operand) {
    if (operand == NO_OPERAND) {
        operand = _stack.size();
        UnaryExpression();
    }
    if (!CONTINUES.sets[level].Has(LA(1)) && Climb(level, operand)) return;
    switch (level) {
        case SHIFT_LEVEL: return ShiftExpression(operand);
        case RELATIONAL_LEVEL: return RelationalExpression(operand);
        case COALESCING_LEVEL: return NullCoalescingExpression(operand);
        case CONDITIONAL_LEVEL: return ConditionalExpression(operand);
        case NON_ASSIGNMENT_LEVEL: return NonAssignmentExpression(operand);
        default: return BinaryLevel(level, operand);
    }
}

// The nodes of the levels 0 to `level` over the one node from stack position `operand`, as each level's
// rule would make them when it reads no operator; false (nothing made) unless that node is the newest.
bool CorvelParser::Climb(int level, size_t operand) {
    if (_stack.size() != operand + 1 || _stack.back() != TreeStorage::Previous(_storage.End())) return false;
    const uint32_t start = static_cast<uint32_t>(_storage.At(_stack.back())->StartPosition());
    constexpr uint32_t ONE = static_cast<uint32_t>(ParseTree::Kind::Rule) |
                             (ParseTree::ONE_CHILD << ParseTree::SHAPE_SHIFT) |
                             (static_cast<uint32_t>(Alt::None) << ParseTree::ALT_SHIFT);
    uint32_t node = 0;
    for (int i = 0; i <= level; ++i)
        node = _storage.Add(start, ONE | (static_cast<uint32_t>(LADDER[i].rule) << ParseTree::RULE_SHIFT));
    _stack.back() = node;
    return true;
}

// non_assignment_expression := lambda_expression | conditional_expression
void CorvelParser::NonAssignmentExpression(size_t operand) {
    RuleScope s(*this, Rule::non_assignment_expression, operand);
    if (operand == NO_OPERAND) {
        if (!EXPRESSION_START.Has(LA(1)) && !Sync(EXPRESSION_START)) return s.Fail();
        if (LambdaAhead()) return LambdaExpression();
    }
    Ladder(CONDITIONAL_LEVEL, operand);
}

// conditional_expression := null_coalescing_expression ( "?" expression ":" expression )?
void CorvelParser::ConditionalExpression(size_t operand) {
    RuleScope s(*this, Rule::conditional_expression, operand);
    Ladder(COALESCING_LEVEL, operand);
    if (LA(1) != INTERR) return;
    ConsumeTerminal();
    {
        FollowScope follow(*this, {COLON});
        Expression();
    }
    if (!Expect(COLON)) return s.Fail();
    Expression();
}

// null_coalescing_expression := conditional_or_expression ( "??" null_coalescing_expression )?
void CorvelParser::NullCoalescingExpression(size_t operand) {
    RuleScope s(*this, Rule::null_coalescing_expression, operand);
    Ladder(COALESCING_LEVEL - 1, operand);
    if (LA(1) == OP_COALESCING) {
        ConsumeTerminal();
        DepthScope depth(*this);
        Ladder(COALESCING_LEVEL, NO_OPERAND);
    }
}

// The flat operator levels: an operand of the next level, then any number of (operator, operand).
// conditional_or_expression := conditional_and_expression ( "||" conditional_and_expression )*
// conditional_and_expression := inclusive_or_expression ( "&&" inclusive_or_expression )*
// inclusive_or_expression := exclusive_or_expression ( "|" exclusive_or_expression )*
// exclusive_or_expression := and_expression ( "^" and_expression )*
// and_expression := equality_expression ( "&" equality_expression )*
// equality_expression := relational_expression ( ( "==" | "!=" ) relational_expression )*
// additive_expression := multiplicative_expression ( ( "+" | "-" ) multiplicative_expression )*
// multiplicative_expression := unary_expression ( ( "*" | "/" | "%" ) unary_expression )*
void CorvelParser::BinaryLevel(int level, size_t operand) {
    RuleScope s(*this, LADDER[level].rule, operand);
    const TokenSet& operators = LADDER[level].operators;
    auto readOperand = [this, level](size_t pre) {
        if (level > 0)
            Ladder(level - 1, pre);
        else if (pre == NO_OPERAND)
            UnaryExpression();
    };
    readOperand(operand);
    while (operators.Has(LA(1))) {
        ConsumeTerminal();
        readOperand(NO_OPERAND);
    }
}

// relational_expression := shift_expression ( ( "<" | ">" | "<=" | ">=" ) shift_expression | "is" isType | "as" type_ )*
void CorvelParser::RelationalExpression(size_t operand) {
    RuleScope s(*this, Rule::relational_expression, operand);
    Ladder(SHIFT_LEVEL, operand);
    while (true) {
        int32_t t = LA(1);
        if (t == LT || t == OP_LE || t == OP_GE || (t == GT && LA(2) != OP_GE)) {
            ConsumeTerminal();
            Ladder(SHIFT_LEVEL, NO_OPERAND);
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
}

// shift_expression := additive_expression ( ( "<<" | right_shift ) additive_expression )*
void CorvelParser::ShiftExpression(size_t operand) {
    RuleScope s(*this, Rule::shift_expression, operand);
    Ladder(SHIFT_LEVEL - 1, operand);
    while (true) {
        if (LA(1) == OP_LEFT_SHIFT)
            ConsumeTerminal();
        else if (LA(1) == GT && LA(2) == GT)
            Pair(Rule::right_shift, GT, GT);
        else
            break;
        Ladder(SHIFT_LEVEL - 1, NO_OPERAND);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Unary and primary expressions

// unary_expression := primary_expression | "+" unary_expression | "-" unary_expression | "!" unary_expression
//                   | "~" unary_expression | "++" unary_expression | "--" unary_expression
//                   | "(" type_ ")" unary_expression | "&" unary_expression | "*" unary_expression
void CorvelParser::UnaryExpression() {
    RuleScope s(*this, Rule::unary_expression);
    if (!EXPRESSION_START.Has(LA(1)) && !Sync(EXPRESSION_START)) return s.Fail();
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
        if (!Expect(CLOSE_PARENS)) return s.Fail();
        DepthScope depth(*this);
        UnaryExpression();
    } else {
        PrimaryExpression();
    }
}

// primary_expression := primary_expression_start bracket_expression*
//                       ( ( member_access | method_invocation | "++" | "--" ) bracket_expression* )*
void CorvelParser::PrimaryExpression() {
    RuleScope s(*this, Rule::primary_expression);
    PrimaryExpressionStart();
    PostfixParts();
}

// The postfix parts of a primary expression, into the node being read.
void CorvelParser::PostfixParts() {
    if (_speculating) return SpeculativePostfixParts();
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
}

// The same, read while trying a reading: the tree is thrown away, so a run of parts read before from any
// of its parts is skipped to its end.
void CorvelParser::SpeculativePostfixParts() {
    std::vector<int32_t> starts;
    auto record = [this, &starts](int32_t end) {
        for (int32_t p : starts) {
            if (static_cast<size_t>(p) >= _postfixEndMemo.size())
                _postfixEndMemo.resize(static_cast<size_t>(p) + 1, -2);
            _postfixEndMemo[p] = end;
        }
    };
    try {
        while (true) {
            int32_t at = _tokens.Index();
            if (static_cast<size_t>(at) < _postfixEndMemo.size() && _postfixEndMemo[at] != -2) {
                int32_t end = _postfixEndMemo[at];
                if (end < 0) Abandon();
                _tokens.Seek(end);
                break;
            }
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
            starts.push_back(at);
        }
    } catch (const SpeculationFailed&) {
        if (!_abandonedTooDeep) record(-1);
        throw;
    }
    record(_tokens.Index());
}

// primary_expression_start := literal | identifier type_argument_list? | "(" expression ")" | predefined_type
//                           | LITERAL_ACCESS | "new" ... | "typeof" ...
// The first token chooses the alternative.
void CorvelParser::PrimaryExpressionStart() {
    RuleScope s(*this, Rule::primary_expression_start);
    int32_t t = LA(1);
    bool ok = true;
    if (LITERAL_SET.Has(t)) {
        s.Label(Alt::LiteralExpression);
        Literal();
    } else if (IDENTIFIER_SET.Has(t)) {
        s.Label(Alt::SimpleNameExpression);
        Identifier();
        if (LA(1) == LT && TypeArgumentsAhead()) TypeArgumentList();
    } else if (t == OPEN_PARENS) {
        s.Label(Alt::ParenthesisExpressions);
        ConsumeTerminal();
        {
            FollowScope follow(*this, {CLOSE_PARENS});
            Expression();
        }
        ok = Expect(CLOSE_PARENS);
    } else if (PREDEFINED_SET.Has(t)) {
        s.Label(Alt::MemberAccessExpression);
        PredefinedType();
    } else if (t == LITERAL_ACCESS) {
        s.Label(Alt::LiteralAccessExpression);
        ConsumeTerminal();
    } else if (t == NEW) {
        ok = NewExpression(s);
    } else if (t == TYPEOF) {
        ok = TypeofExpression(s);
    } else {
        ReportNoViable();
        ok = false;
    }
    if (!ok) s.Fail();
}

// ---------------------------------------------------------------------------------------------------------
// Postfix parts

// member_access := "." identifier type_argument_list?
void CorvelParser::MemberAccess() {
    RuleScope s(*this, Rule::member_access);
    ConsumeTerminal();  // .
    Identifier();
    if (LA(1) == LT && TypeArgumentsAhead()) TypeArgumentList();
}

// method_invocation := "(" argument_list? ")"
void CorvelParser::MethodInvocation() {
    RuleScope s(*this, Rule::method_invocation);
    ConsumeTerminal();  // (
    if (EXPRESSION_START.Has(LA(1))) {
        FollowScope follow(*this, {CLOSE_PARENS});
        ArgumentList();
    }
    if (!Expect(CLOSE_PARENS)) return s.Fail();
}

// argument_list := argument ( "," argument )*
// argument := expression
void CorvelParser::ArgumentList() {
    RuleScope s(*this, Rule::argument_list);
    FollowScope follow(*this, {COMMA});
    while (true) {
        {
            RuleScope a(*this, Rule::argument);
            Expression();
        }
        if (LA(1) != COMMA) break;
        ConsumeTerminal();
    }
}

// bracket_expression := "?"? "[" expression ( "," expression )* "]"
void CorvelParser::BracketExpression() {
    RuleScope s(*this, Rule::bracket_expression);
    if (LA(1) == INTERR) ConsumeTerminal();
    ConsumeTerminal();  // [
    {
        FollowScope follow(*this, {COMMA, CLOSE_BRACKET});
        Expression();
        while (LA(1) == COMMA) {
            ConsumeTerminal();
            Expression();
        }
    }
    if (!Expect(CLOSE_BRACKET)) return s.Fail();
}

// ---------------------------------------------------------------------------------------------------------
// Creation and typeof

// ObjectCreationExpression: "new" ( type_ ( object_creation_expression | object_or_collection_initializer
//     | "[" expression_list "]" rank_specifier* array_initializer? | rank_specifier+ array_initializer )
//     | rank_specifier array_initializer )
bool CorvelParser::NewExpression(RuleScope& s) {
    s.Label(Alt::ObjectCreationExpression);
    ConsumeTerminal();  // new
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
            collection = Speculate(after, [this] { CollectionInitializer(); }) >= 0;
            _collectionMemo.emplace(at, collection);
        }
        if (!collection) typeRanks = ranks - 1;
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
        RuleScope o(*this, Rule::object_or_collection_initializer);
        CollectionInitializer();
    } else if (t == OPEN_BRACKET && !rank) {
        ConsumeTerminal();
        {
            FollowScope follow(*this, {CLOSE_BRACKET});
            ExpressionListRule(Rule::expression_list);
        }
        if (!Expect(CLOSE_BRACKET)) return false;
        while (LA(1) == OPEN_BRACKET && (LA(2) == COMMA || LA(2) == CLOSE_BRACKET)) RankSpecifier();
        if (LA(1) == OPEN_BRACE) ArrayInitializer();
    } else if (rank) {
        while (LA(1) == OPEN_BRACKET && (LA(2) == COMMA || LA(2) == CLOSE_BRACKET)) RankSpecifier();
        ArrayInitializer();
    } else {
        ReportNoViable();
        return false;
    }
    return true;
}

// object_creation_expression := "(" argument_list? ")" object_or_collection_initializer?
void CorvelParser::ObjectCreationExpression() {
    RuleScope s(*this, Rule::object_creation_expression);
    ConsumeTerminal();  // (
    if (EXPRESSION_START.Has(LA(1))) {
        FollowScope follow(*this, {CLOSE_PARENS});
        ArgumentList();
    }
    if (!Expect(CLOSE_PARENS)) return s.Fail();
    if (LA(1) == OPEN_BRACE) {
        RuleScope o(*this, Rule::object_or_collection_initializer);
        CollectionInitializer();
    }
}

// TypeofExpression: "typeof" "(" ( unbound_type_name | type_ | "void" ) ")"
// A plain or dotted name (with empty slots such as 'L<,>') is an unbound type name; anything else that
// reads as a type is a type.
bool CorvelParser::TypeofExpression(RuleScope& s) {
    s.Label(Alt::TypeofExpression);
    ConsumeTerminal();  // typeof
    if (!Expect(OPEN_PARENS)) return false;
    {
        FollowScope follow(*this, {CLOSE_PARENS});
        if (LA(1) == VOID) {
            ConsumeTerminal();
        } else if (IDENTIFIER_SET.Has(LA(1))) {
            int32_t k = ScanUnboundTypeName(1);
            if (k > 0 && LA(k) == CLOSE_PARENS)
                UnboundTypeName();
            else
                Type_();
        } else {
            Type_();
        }
    }
    return Expect(CLOSE_PARENS);
}

// ---------------------------------------------------------------------------------------------------------
// Initialisers

// collection_initializer := "{" element_initializer ( "," element_initializer )* ","? "}"
void CorvelParser::CollectionInitializer() {
    DepthScope depth(*this);
    RuleScope s(*this, Rule::collection_initializer);
    if (!Expect(OPEN_BRACE)) return s.Fail();
    {
        FollowScope follow(*this, {COMMA, CLOSE_BRACE});
        ElementInitializer();
        while (LA(1) == COMMA) {
            ConsumeTerminal();
            if (LA(1) == CLOSE_BRACE) break;
            ElementInitializer();
        }
    }
    if (!Expect(CLOSE_BRACE)) return s.Fail();
}

// element_initializer := non_assignment_expression | "{" expression_list "}"
void CorvelParser::ElementInitializer() {
    RuleScope s(*this, Rule::element_initializer);
    if (LA(1) != OPEN_BRACE) return NonAssignmentExpression(NO_OPERAND);
    ConsumeTerminal();
    {
        FollowScope follow(*this, {CLOSE_BRACE});
        ExpressionListRule(Rule::expression_list);
    }
    if (!Expect(CLOSE_BRACE)) return s.Fail();
}

// array_initializer := "{" ( variable_initializer ( "," variable_initializer )* ","? )? "}"
void CorvelParser::ArrayInitializer() {
    DepthScope depth(*this);
    RuleScope s(*this, Rule::array_initializer);
    if (!Expect(OPEN_BRACE)) return s.Fail();
    {
        FollowScope follow(*this, {COMMA, CLOSE_BRACE});
        if (LA(1) != CLOSE_BRACE) {
            VariableInitializer();
            while (LA(1) == COMMA) {
                ConsumeTerminal();
                if (LA(1) == CLOSE_BRACE) break;
                VariableInitializer();
            }
        }
    }
    if (!Expect(CLOSE_BRACE)) return s.Fail();
}

// variable_initializer := expression | array_initializer
void CorvelParser::VariableInitializer() {
    RuleScope s(*this, Rule::variable_initializer);
    if (LA(1) == OPEN_BRACE)
        ArrayInitializer();
    else
        Expression();
}

// ---------------------------------------------------------------------------------------------------------
// Lambdas

// lambda_expression := anonymous_function_signature right_arrow anonymous_function_body
// anonymous_function_body := expression | block
void CorvelParser::LambdaExpression() {
    RuleScope s(*this, Rule::lambda_expression);
    {
        FollowScope follow(*this, {ASSIGNMENT});
        AnonymousFunctionSignature();
    }
    {
        FollowScope follow(*this, EXPRESSION_START | TokenSet{OPEN_BRACE});
        Pair(Rule::right_arrow, ASSIGNMENT, GT);
    }
    RuleScope body(*this, Rule::anonymous_function_body);
    if (LA(1) == OPEN_BRACE)
        Block();
    else
        Expression();
}

// anonymous_function_signature := "(" ")" | "(" explicit_anonymous_function_parameter_list ")" | identifier
// explicit_anonymous_function_parameter_list := explicit_anonymous_function_parameter ( "," explicit_anonymous_function_parameter )*
void CorvelParser::AnonymousFunctionSignature() {
    RuleScope s(*this, Rule::anonymous_function_signature);
    if (IDENTIFIER_SET.Has(LA(1))) return Identifier();
    if (!Expect(OPEN_PARENS)) return s.Fail();
    if (LA(1) != CLOSE_PARENS) {
        FollowScope follow(*this, {CLOSE_PARENS});
        RuleScope list(*this, Rule::explicit_anonymous_function_parameter_list);
        FollowScope comma(*this, {COMMA});
        ExplicitParameter();
        while (LA(1) == COMMA) {
            ConsumeTerminal();
            ExplicitParameter();
        }
    }
    if (!Expect(CLOSE_PARENS)) return s.Fail();
}

// explicit_anonymous_function_parameter := type_ identifier ( "=" expression )?
void CorvelParser::ExplicitParameter() {
    RuleScope s(*this, Rule::explicit_anonymous_function_parameter);
    Type_();
    Identifier();
    if (LA(1) == ASSIGNMENT) {
        ConsumeTerminal();
        Expression();
    }
}

}  // namespace script
