#pragma once
// Static name tables of the script language: token names (literal, symbolic, display), parser rule names by
// rule index, the labels of labelled alternatives, and the lexer's rule and mode names.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace script {

// Parser rules in rule-index order (0 to 89). Some are never entered by any entry rule; they keep their
// index so that the numbering matches the rule-name table.
#define SCRIPT_GRAMMAR_RULES(X)                                                                                        \
    X(namespace_or_type_name)                                                                                          \
    X(type_) X(base_type) X(simple_type) X(numeric_type) X(integral_type) X(floating_point_type) X(class_type) X(      \
        type_argument_list) X(argument_list) X(argument) X(expression) X(non_assignment_expression) X(assignment)      \
        X(assignment_operator) X(conditional_expression) X(null_coalescing_expression) X(conditional_or_expression) X( \
            conditional_and_expression) X(inclusive_or_expression) X(exclusive_or_expression) X(and_expression)        \
            X(equality_expression) X(relational_expression) X(shift_expression) X(additive_expression) X(              \
                multiplicative_expression) X(unary_expression) X(primary_expression) X(primary_expression_start)       \
                X(member_access) X(bracket_expression) X(predefined_type) X(expression_list) X(                        \
                    object_or_collection_initializer) X(initializer_value) X(collection_initializer)                   \
                    X(element_initializer) X(member_declarator_list) X(member_declarator) X(unbound_type_name) X(      \
                        generic_dimension_specifier) X(isType) X(lambda_expression) X(anonymous_function_signature)    \
                        X(explicit_anonymous_function_parameter_list) X(explicit_anonymous_function_parameter) X(      \
                            anonymous_function_body) X(statement) X(embedded_statement) X(simple_embedded_statement)   \
                            X(block) X(local_variable_declaration) X(local_variable_type) X(local_variable_declarator) \
                                X(local_variable_initializer) X(if_body) X(switch_section) X(switch_label)             \
                                    X(statement_list) X(for_initializer) X(for_iterator) X(qualified_identifier)       \
                                        X(type_parameter_list) X(class_base) X(interface_type_list)                    \
                                            X(variable_initializer) X(return_type) X(member_name) X(method_body)       \
                                                X(formal_parameter_list) X(fixed_parameters) X(fixed_parameter)        \
                                                    X(parameter_array) X(array_type) X(rank_specifier)                 \
                                                        X(array_initializer) X(right_arrow) X(right_shift)             \
                                                            X(right_shift_assignment) X(literal) X(boolean_literal)    \
                                                                X(string_literal) X(keyword) X(method_declaration)     \
                                                                    X(method_member_name) X(arg_declaration)           \
                                                                        X(method_invocation)                           \
                                                                            X(object_creation_expression)              \
                                                                                X(identifier)

enum class Rule : int16_t {
#define SCRIPT_RULE_ENUM(name) name,
    SCRIPT_GRAMMAR_RULES(SCRIPT_RULE_ENUM)
#undef SCRIPT_RULE_ENUM
        COUNT
};
static_assert(static_cast<int>(Rule::COUNT) == 90 && static_cast<int>(Rule::right_arrow) == 77 &&
              static_cast<int>(Rule::identifier) == 89 && static_cast<int>(Rule::simple_embedded_statement) == 50);

// Labelled alternatives of the three labelled rules. `None` marks a plain rule, or a labelled rule that
// failed before an alternative was chosen. BaseAccessExpression, SizeofExpression and GotoStatement are
// never built (they need tokens the lexer never makes) but keep their names.
#define SCRIPT_GRAMMAR_LABELS(X)                                                                                       \
    X(WhileStatement, simple_embedded_statement)                                                                       \
    X(DoStatement, simple_embedded_statement) X(ForeachStatement, simple_embedded_statement)                           \
        X(TheEmptyStatement, simple_embedded_statement) X(ForStatement, simple_embedded_statement)                     \
            X(BreakStatement, simple_embedded_statement) X(ExpressionStatement, simple_embedded_statement) X(          \
                ContinueStatement, simple_embedded_statement) X(IfStatement, simple_embedded_statement)                \
                X(ReturnStatement, simple_embedded_statement) X(GotoStatement, simple_embedded_statement) X(           \
                    SwitchStatement, simple_embedded_statement) X(ObjectCreationExpression, primary_expression_start)  \
                    X(TypeofExpression, primary_expression_start) X(LiteralAccessExpression, primary_expression_start) \
                        X(SimpleNameExpression, primary_expression_start)                                              \
                            X(MemberAccessExpression, primary_expression_start)                                        \
                                X(LiteralExpression, primary_expression_start)                                         \
                                    X(BaseAccessExpression, primary_expression_start)                                  \
                                        X(SizeofExpression, primary_expression_start)                                  \
                                            X(ParenthesisExpressions, primary_expression_start)                        \
                                                X(DeclarationStatement, statement) X(EmbeddedStatement, statement)     \
                                                    X(FunctionDeclarationStatement, statement)                         \
                                                        X(UsingClassDirective, statement)

// The rules whose contexts have visitor and listener operations, by rule index, each with its class stem
// (the rule name with its first letter in upper case): every rule except the three labelled ones, whose
// alternatives have the operations, and the ten that no entry rule reaches. `parameter_array` and
// `array_type` are listed though the parser builds neither.
// clang-format off
#define SCRIPT_GRAMMAR_CONTEXT_RULES(X) \
    X(namespace_or_type_name, Namespace_or_type_name) \
    X(type_, Type_) \
    X(base_type, Base_type) \
    X(simple_type, Simple_type) \
    X(numeric_type, Numeric_type) \
    X(integral_type, Integral_type) \
    X(floating_point_type, Floating_point_type) \
    X(class_type, Class_type) \
    X(type_argument_list, Type_argument_list) \
    X(argument_list, Argument_list) \
    X(argument, Argument) \
    X(expression, Expression) \
    X(non_assignment_expression, Non_assignment_expression) \
    X(assignment, Assignment) \
    X(assignment_operator, Assignment_operator) \
    X(conditional_expression, Conditional_expression) \
    X(null_coalescing_expression, Null_coalescing_expression) \
    X(conditional_or_expression, Conditional_or_expression) \
    X(conditional_and_expression, Conditional_and_expression) \
    X(inclusive_or_expression, Inclusive_or_expression) \
    X(exclusive_or_expression, Exclusive_or_expression) \
    X(and_expression, And_expression) \
    X(equality_expression, Equality_expression) \
    X(relational_expression, Relational_expression) \
    X(shift_expression, Shift_expression) \
    X(additive_expression, Additive_expression) \
    X(multiplicative_expression, Multiplicative_expression) \
    X(unary_expression, Unary_expression) \
    X(primary_expression, Primary_expression) \
    X(member_access, Member_access) \
    X(bracket_expression, Bracket_expression) \
    X(predefined_type, Predefined_type) \
    X(expression_list, Expression_list) \
    X(object_or_collection_initializer, Object_or_collection_initializer) \
    X(collection_initializer, Collection_initializer) \
    X(element_initializer, Element_initializer) \
    X(unbound_type_name, Unbound_type_name) \
    X(generic_dimension_specifier, Generic_dimension_specifier) \
    X(isType, IsType) \
    X(lambda_expression, Lambda_expression) \
    X(anonymous_function_signature, Anonymous_function_signature) \
    X(explicit_anonymous_function_parameter_list, Explicit_anonymous_function_parameter_list) \
    X(explicit_anonymous_function_parameter, Explicit_anonymous_function_parameter) \
    X(anonymous_function_body, Anonymous_function_body) \
    X(embedded_statement, Embedded_statement) \
    X(block, Block) \
    X(local_variable_declaration, Local_variable_declaration) \
    X(local_variable_type, Local_variable_type) \
    X(local_variable_declarator, Local_variable_declarator) \
    X(local_variable_initializer, Local_variable_initializer) \
    X(if_body, If_body) \
    X(switch_section, Switch_section) \
    X(switch_label, Switch_label) \
    X(statement_list, Statement_list) \
    X(for_initializer, For_initializer) \
    X(for_iterator, For_iterator) \
    X(variable_initializer, Variable_initializer) \
    X(method_body, Method_body) \
    X(formal_parameter_list, Formal_parameter_list) \
    X(fixed_parameters, Fixed_parameters) \
    X(fixed_parameter, Fixed_parameter) \
    X(parameter_array, Parameter_array) \
    X(array_type, Array_type) \
    X(rank_specifier, Rank_specifier) \
    X(array_initializer, Array_initializer) \
    X(right_arrow, Right_arrow) \
    X(right_shift, Right_shift) \
    X(right_shift_assignment, Right_shift_assignment) \
    X(literal, Literal) \
    X(boolean_literal, Boolean_literal) \
    X(string_literal, String_literal) \
    X(method_declaration, Method_declaration) \
    X(method_member_name, Method_member_name) \
    X(arg_declaration, Arg_declaration) \
    X(method_invocation, Method_invocation) \
    X(object_creation_expression, Object_creation_expression) \
    X(identifier, Identifier)
// clang-format on

enum class Alt : uint8_t {
    None,
#define SCRIPT_LABEL_ENUM(name, rule) name,
    SCRIPT_GRAMMAR_LABELS(SCRIPT_LABEL_ENUM)
#undef SCRIPT_LABEL_ENUM
        COUNT
};

// Token names. Literal names are the fixed text in single quotes ("'if'"), empty when the type has none;
// symbolic names are the capitalised names ("IF", "IDENTIFIER"); the display name is the literal name
// when there is one, else the symbolic name, else "<INVALID>". Type -1 (end of input) is "EOF".
std::string_view LiteralName(int32_t tokenType);
std::string_view SymbolicName(int32_t tokenType);
std::string_view DisplayName(int32_t tokenType);

// Parser rule names by rule index, and the name for one index ("" outside 0..89).
const std::vector<std::string>& ParserRuleNames();
std::string_view RuleName(Rule rule);
std::string_view RuleName(int ruleIndex);
// The label's name ("IfStatement") and the rule it belongs to.
std::string_view AltName(Alt alt);
Rule AltRule(Alt alt);
// The parse-tree class stem for a rule and label: "IfStatement", "Type_", "IsType", "Statement".
std::string ContextClassStem(Rule rule, Alt alt);

// Lexer rule names in rule order (token rules of every mode, then fragments) and the mode names.
const std::vector<std::string>& LexerRuleNames();
const std::vector<std::string>& LexerModeNames();

}  // namespace script
