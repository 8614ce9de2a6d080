// The type, name and token-level rules of the parser: types with their names, type arguments and rank
// specifiers, the operand of typeof and of is, names and literals, and the adjacent token pairs.
//
// Sections: types; typeof and is operands; names and literals; adjacent pairs.

#include "script/grammar/CorvelParser.h"

#include "script/grammar/ParserSupport.h"

#include <string>

namespace script {

using namespace grammar;

// ---------------------------------------------------------------------------------------------------------
// Types

// type_ := base_type rank_specifier*
// `maxRanks` (when not negative) caps the rank specifiers taken, for 'new T[] {}'.
void CorvelParser::Type_(int maxRanks) {
    RuleScope s(*this, Rule::type_);
    BaseType();
    int ranks = 0;
    while (LA(1) == OPEN_BRACKET && (LA(2) == COMMA || LA(2) == CLOSE_BRACKET) && (maxRanks < 0 || ranks < maxRanks)) {
        RankSpecifier();
        ++ranks;
    }
}

// base_type := simple_type | class_type
// simple_type := numeric_type | "bool"
// numeric_type := integral_type | floating_point_type | "decimal"
// class_type := namespace_or_type_name | "object" | "string"
void CorvelParser::BaseType() {
    RuleScope s(*this, Rule::base_type);
    if (!TYPE_START.Has(LA(1)) && !Sync(TYPE_START)) return s.Fail();
    int32_t t = LA(1);
    if (t == OBJECT || t == STRING || IDENTIFIER_SET.Has(t)) {
        RuleScope c(*this, Rule::class_type);
        if (IDENTIFIER_SET.Has(t))
            NamespaceOrTypeName();
        else
            ConsumeTerminal();
        return;
    }
    RuleScope simple(*this, Rule::simple_type);
    if (t == BOOL) return ConsumeTerminal();
    RuleScope numeric(*this, Rule::numeric_type);
    if (t == DECIMAL) return ConsumeTerminal();
    // integral_type := "byte" | "char" | "int" | "long" | "sbyte" | "short" | "uint" | "ulong" | "ushort"
    // floating_point_type := "double" | "float"
    RuleScope kind(*this, INTEGRAL_TYPES.Has(t) ? Rule::integral_type : Rule::floating_point_type);
    ConsumeTerminal();
}

// namespace_or_type_name := identifier type_argument_list? ( "." identifier type_argument_list? )*
void CorvelParser::NamespaceOrTypeName() {
    RuleScope s(*this, Rule::namespace_or_type_name);
    Identifier();
    if (LA(1) == LT && ScanTypeArguments(1, 0) > 0) TypeArgumentList();
    while (LA(1) == DOT && IDENTIFIER_SET.Has(LA(2))) {
        ConsumeTerminal();
        Identifier();
        if (LA(1) == LT && ScanTypeArguments(1, 0) > 0) TypeArgumentList();
    }
}

// type_argument_list := "<" type_ ( "," type_ )* ">"
void CorvelParser::TypeArgumentList() {
    DepthScope depth(*this);
    RuleScope s(*this, Rule::type_argument_list);
    if (!Expect(LT)) return s.Fail();
    {
        FollowScope follow(*this, {COMMA, GT});
        Type_();
        while (LA(1) == COMMA) {
            ConsumeTerminal();
            Type_();
        }
    }
    if (!Expect(GT)) return s.Fail();
}

// rank_specifier := "[" ","* "]"
void CorvelParser::RankSpecifier() {
    RuleScope s(*this, Rule::rank_specifier);
    if (!Expect(OPEN_BRACKET)) return s.Fail();
    while (LA(1) == COMMA) ConsumeTerminal();
    if (!Expect(CLOSE_BRACKET)) return s.Fail();
}

// ---------------------------------------------------------------------------------------------------------
// typeof and is operands

// unbound_type_name := identifier ( generic_dimension_specifier? | "::" identifier generic_dimension_specifier? )
//                      ( "." identifier generic_dimension_specifier? )*
void CorvelParser::UnboundTypeName() {
    RuleScope s(*this, Rule::unbound_type_name);
    auto dimension = [this] {
        if (LA(1) != LT) return;
        int32_t j = 2;
        while (LA(j) == COMMA) ++j;
        if (LA(j) == GT) GenericDimensionSpecifier();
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
}

// generic_dimension_specifier := "<" ","* ">"
void CorvelParser::GenericDimensionSpecifier() {
    RuleScope s(*this, Rule::generic_dimension_specifier);
    ConsumeTerminal();  // <
    while (LA(1) == COMMA) ConsumeTerminal();
    if (!Expect(GT)) return s.Fail();
}

// isType := type_ rank_specifier* "?"?
// The rank specifiers always go to the type_; the '?' is the nullable marker only when a conditional
// expression could not go on from it.
void CorvelParser::IsType() {
    RuleScope s(*this, Rule::isType);
    Type_();
    if (LA(1) == INTERR && !ConditionalAfterIsType()) ConsumeTerminal();
}

// ---------------------------------------------------------------------------------------------------------
// Names and literals

// literal := boolean_literal | string_literal | INTEGER_LITERAL | HEX_INTEGER_LITERAL | REAL_LITERAL
//          | CHARACTER_LITERAL | "null"
// boolean_literal := "false" | "true"
// string_literal := REGULAR_STRING | VERBATIUM_STRING
void CorvelParser::Literal() {
    RuleScope s(*this, Rule::literal);
    int32_t t = LA(1);
    if (t == TRUE || t == FALSE || t == REGULAR_STRING || t == VERBATIUM_STRING) {
        RuleScope inner(*this, t == TRUE || t == FALSE ? Rule::boolean_literal : Rule::string_literal);
        ConsumeTerminal();
    } else {
        ConsumeTerminal();
    }
}

// identifier := IDENTIFIER | "__arglist" | "by" | "select" | "var" | "when" | "where"
void CorvelParser::Identifier() {
    RuleScope s(*this, Rule::identifier);
    if (IDENTIFIER_SET.Has(LA(1))) return ConsumeTerminal();
    if (!Expect(IDENTIFIER)) return s.Fail();
}

// predefined_type := "bool" | "byte" | "char" | "decimal" | "double" | "float" | "int" | "long" | "object"
//                  | "sbyte" | "short" | "string" | "uint" | "ulong" | "ushort"
void CorvelParser::PredefinedType() {
    RuleScope s(*this, Rule::predefined_type);
    ConsumeTerminal();
}

// ---------------------------------------------------------------------------------------------------------
// Adjacent pairs

// right_arrow := "=" ">"
// right_shift := ">" ">"
// right_shift_assignment := ">" ">="
// Read as a pair, then tested for adjacency. A gap is reported and stored on the node, and reading goes on
// as if the pair touched.
void CorvelParser::Pair(Rule rule, int32_t firstType, int32_t secondType) {
    RuleScope s(*this, rule);
    if (!Expect(firstType) || !Expect(secondType)) return s.Fail();
    ParseTree* node = s.Close();
    if (_speculating == 0 &&
        !Sempred(node, static_cast<int>(rule), static_cast<int>(rule) - static_cast<int>(Rule::right_arrow))) {
        node->_bits |= ParseTree::FAILED_BIT;  // the node is the parser's own, only handed out const
        const Token* second = node->Second();
        ReportError(second ? *second : Peek(1),
                    "rule " + std::string(RuleName(rule)) + " failed predicate: adjacent tokens");
    }
}

}  // namespace script
