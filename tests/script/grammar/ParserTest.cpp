/*
 * Parses short texts and compares the trees, error nodes and reports with expected ones. Parse
 * builds a ParsedScript from UTF-8 text and keeps its error output; Compact turns the tree into
 * one line, and CheckTable compares such lines over a table, while Find reaches a single context
 * for closer checks. The grammar tests come first and settle how ambiguous texts are read. Later
 * tests cover repair after errors, malformed and deeply nested input, tree links, very long lines,
 * and a parse that hands its statements to a sink as they are read. The entry rule matters: an
 * expression entry leaves unread text behind, while a statement list expects statements with their
 * semicolons.
 */
#include "script/grammar/CorvelParser.h"
#include "script/grammar/Utf.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace script;

namespace {

// A compact form of a parse tree: a rule context with two or more children prints as
// "(name child child ...)" where the name is the label of a labelled alternative or else the rule name; a
// context with one child prints as that child; tokens print their text, error nodes "!" and their text.
std::string Compact(const ParseTree* node) {
    if (!node) return "<null>";
    if (node->IsTerminal()) return node->GetTextUtf8();
    if (node->IsError()) return "!" + node->GetTextUtf8();
    std::string name(node->GetAlt() != Alt::None ? AltName(node->GetAlt()) : node->GetRuleName());
    // A context with one child vanishes from the output, whatever its name, so the long chains of
    // expression levels above a plain name do not show. A test that needs such a context must use
    // Find or DumpTree instead.
    if (node->ChildCount() == 1) return Compact(node->GetChild(0));
    if (node->ChildCount() == 0) return "(" + name + ")";
    std::string out = "(" + name;
    for (size_t i = 0; i < node->ChildCount(); ++i) out += " " + Compact(node->GetChild(i));
    return out + ")";
}

// Owns the parse that its pointers lead into, so a node taken from Root or Find may be used only
// while this object lives. Tests that keep a node therefore give the result a name.
struct Parsed {
    std::unique_ptr<ParsedScript> script;
    std::string errors;  // what the lexer and parser wrote on their error output
    const ParseTree* Root() const { return script->Root(); }
    std::string Tree() const { return Compact(Root()); }
    size_t ErrorCount() const { return script->SyntaxErrors().size(); }
    // Gives each error node as its line and text, such as "1 )" for a token that did not fit. A
    // token the parser made up to go on appears as "2 <missing ';'>", so these strings tell
    // skipped input from inserted input.
    std::vector<std::string> ErrorNodes() const {
        std::vector<std::string> out;
        for (const ParseTree* e : script->ErrorNodes())
            out.push_back(std::to_string(e->GetLine()) + " " + e->GetTextUtf8());
        return out;
    }
};

// The constructor does the whole parse, so the messages are complete as soon as it returns. They
// are copied out there because the stream ends with this function.
Parsed Parse(const std::string& text, EntryRule entry = EntryRule::StatementList) {
    std::ostringstream errors;
    Parsed p;
    p.script = std::make_unique<ParsedScript>(Utf8ToUtf16(text), entry, &errors);
    p.errors = errors.str();
    return p;
}

// One row of a grammar table. Leaving out the flag demands a parse without any syntax error, so a
// row with the right tree and an unwanted report still fails.
struct TreeCase {
    std::string text;
    std::string tree;
    bool syntaxError = false;
};

void CheckTable(const std::vector<TreeCase>& cases, EntryRule entry) {
    for (const TreeCase& c : cases) {
        Parsed p = Parse(c.text, entry);
        EXPECT_EQ(p.Tree(), c.tree) << "text: " << c.text;
        // Compares only whether there were errors, not how many. The tree is checked even for a
        // faulty text, because the parser goes on after a report.
        EXPECT_EQ(p.ErrorCount() > 0, c.syntaxError) << "text: " << c.text << "\n" << p.errors;
    }
}

// Finds the first context of `rule` (depth-first).
const ParseTree* Find(const ParseTree* node, Rule rule) {
    if (!node) return nullptr;
    // The node itself is tested before its children, so the outermost match is found: for an "if"
    // statement with a body of the same rule, the result is the "if" and not its body.
    if (node->Is(rule)) return node;
    for (size_t i = 0; i < node->ChildCount(); ++i)
        if (const ParseTree* found = Find(node->GetChild(i), rule)) return found;
    return nullptr;
}

}  // namespace

// After "(T)" the next token decides. A name, a keyword type, "new" or '!' can only begin an
// operand, so the text is a cast. '-', '+' and '&' continue an expression, so "(T)-x" is a
// subtraction, and so is "(int)-1" although "int" is a type. "(T)(x)" reads as a call, and turns
// into a chain of casts when an operand follows, as in "(T)(x)y". A cast binds looser than member
// access: "(T)x.y" casts the result of "x.y".
TEST(ScriptParser, CastOrParentheses) {
    CheckTable(
        {
            {"(T)x", "(unary_expression ( T ) x)"},
            {"(T)!x", "(unary_expression ( T ) (unary_expression ! x))"},
            {"(T)++x", "(unary_expression ( T ) (unary_expression ++ x))"},
            {"(T)new X()",
             "(unary_expression ( T ) (ObjectCreationExpression new X (object_creation_expression ( ))))"},
            {"(T)typeof(x)", "(unary_expression ( T ) (TypeofExpression typeof ( x )))"},
            {"(T)int.MaxValue", "(unary_expression ( T ) (primary_expression int (member_access . MaxValue)))"},
            {"(L<int>)x", "(unary_expression ( (namespace_or_type_name L (type_argument_list < int >)) ) x)"},
            {"(int[])x", "(unary_expression ( (type_ int (rank_specifier [ ])) ) x)"},
            {"(a.b.C)x", "(unary_expression ( (namespace_or_type_name a . b . C) ) x)"},
            {"(T)x.y", "(unary_expression ( T ) (primary_expression x (member_access . y)))"},
            {"(T)-x", "(additive_expression (ParenthesisExpressions ( T )) - x)"},
            {"(int)-1", "(additive_expression (ParenthesisExpressions ( int )) - 1)"},
            {"(T)&x", "(and_expression (ParenthesisExpressions ( T )) & x)"},
            {"(x) + (z)", "(additive_expression (ParenthesisExpressions ( x )) + (ParenthesisExpressions ( z )))"},
            {"(T)(x)", "(primary_expression (ParenthesisExpressions ( T )) (method_invocation ( x )))"},
            {"(int)(a + b)",
             "(primary_expression (ParenthesisExpressions ( int )) (method_invocation ( (additive_expression a + b) "
             ")))"},
            {"(a)(b)(c)",
             "(primary_expression (ParenthesisExpressions ( a )) (method_invocation ( b )) (method_invocation ( c )))"},
            {"(T)(U)z", "(unary_expression ( T ) (unary_expression ( U ) z))"},
            {"(T)(x)y", "(unary_expression ( T ) (unary_expression ( x ) y))"},
            {"(T)[0]", "(primary_expression (ParenthesisExpressions ( T )) (bracket_expression [ 0 ]))"},
            {"(x)++", "(primary_expression (ParenthesisExpressions ( x )) ++)"},
            {"(x)++ + z", "(additive_expression (primary_expression (ParenthesisExpressions ( x )) ++) + z)"},
            {"(T)--x", "(unary_expression ( T ) (unary_expression -- x))"},
            {"(T)- -x", "(additive_expression (ParenthesisExpressions ( T )) - (unary_expression - x))"},
            {"-x.z", "(unary_expression - (primary_expression x (member_access . z)))"},
            {"(T)x[0]", "(unary_expression ( T ) (primary_expression x (bracket_expression [ 0 ])))"},
            {"++x++", "(unary_expression ++ (primary_expression x ++))"},
            // Through the expression entry the text after the longest reading is left unread.
            {"(T)x y", "(unary_expression ( T ) x)"},
            {"a b", "a"},
        },
        EntryRule::Expression);
}

// Choices that the token right after the competing part cannot settle: the parser reads on as far as it
// needs. Every text here is valid and must read without a warning.
TEST(ScriptParser, ChoicesThatLookPastTheNextToken) {
    // In "(T)(x)(y)z" the parenthesised reading takes two calls and stops at "z", which nothing
    // can read there, while the cast reading gets past it and wins. Without the "z" both readings
    // cover the same text and the calls win. One token of look-ahead sees '(' in both cases, so it
    // could not tell them apart.
    CheckTable(
        {
            // A parenthesised type followed by "++" or a parenthesised operand: a cast when the
            // parenthesised reading stops at a token nothing can read and the cast reads on.
            {"(T)++ ++x", "(unary_expression ( T ) (unary_expression ++ (unary_expression ++ x)))"},
            {"(T)--(x)y", "(unary_expression ( T ) (unary_expression -- (unary_expression ( x ) y)))"},
            {"(T)(x)++y", "(unary_expression ( T ) (unary_expression ( x ) (unary_expression ++ y)))"},
            {"(T)(x)(y)z", "(unary_expression ( T ) (unary_expression ( x ) (unary_expression ( y ) z)))"},
            // ... and the parenthesised reading where both read the same text.
            {"(T)++(x)", "(primary_expression (ParenthesisExpressions ( T )) ++ (method_invocation ( x )))"},
            {"(T)(x)(y)",
             "(primary_expression (ParenthesisExpressions ( T )) (method_invocation ( x )) (method_invocation ( y )))"},
            {"(T)(x)++ + z",
             "(additive_expression (primary_expression (ParenthesisExpressions ( T )) (method_invocation ( x )) ++) + "
             "z)"},
            // Type arguments followed by "++", "--" or "(": a comparison when the generic reading stops at a
            // token nothing can read and the comparison reads on.
            {"a<b>++x", "(relational_expression a < b > (unary_expression ++ x))"},
            {"a<b>--x", "(relational_expression a < b > (unary_expression -- x))"},
            {"a<b>(c)d", "(relational_expression a < b > (unary_expression ( c ) d))"},
            {"p.f<b>(c)d",
             "(relational_expression (primary_expression p (member_access . f)) < b > (unary_expression ( c ) d))"},
            {"a<b>(c) + 1",
             "(additive_expression (primary_expression (SimpleNameExpression a (type_argument_list < b >)) "
             "(method_invocation ( c ))) + 1)"},
            {"a<b>++", "(primary_expression (SimpleNameExpression a (type_argument_list < b >)) ++)"},
            // "?" after the type of an "is" test: the conditional's when its branches read, else the nullable
            // marker, also before a token that could begin a branch.
            {"x is int? & z", "(and_expression (relational_expression x is (isType int ?)) & z)"},
            {"x is int ? &z : w",
             "(conditional_expression (relational_expression x is int) ? (unary_expression & z) : w)"},
            {"x is T ? y is U ? 1 : 2 : 3",
             "(conditional_expression (relational_expression x is T) ? (conditional_expression (relational_expression "
             "y is U) ? 1 : 2) : 3)"},
        },
        EntryRule::Expression);
    // The same choices inside a larger construct, where the reading is ended by ';' or ')' and not
    // by the end of the text. In "f(a<b>(c)d);" the generic reading would stop at "d", so the
    // argument is a comparison followed by a cast. In "x is int? ;" no branch follows the '?', so
    // it belongs to the type.
    CheckTable(
        {{"y = x is int? ;", "(ExpressionStatement (assignment y = (relational_expression x is (isType int ?))) ;)"},
         {"f(a<b>(c)d);",
          "(ExpressionStatement (primary_expression f (method_invocation ( (relational_expression a < b > "
          "(unary_expression ( c ) d)) ))) ;)"}},
        EntryRule::StatementList);
}

// Right-nesting operators put the rest of the chain into their last child: "a = b = c" assigns "b
// = c". The binary levels from "||" down to '*' do not nest for equal rank: "a - b + c" is one
// node with five children in source order, so a reader of the tree has to work through them from
// the left. The long row visits the levels in order, each one being the right operand of the one
// before.
TEST(ScriptParser, AssignmentsConditionalsAndCoalescingNestToTheRight) {
    CheckTable(
        {
            {"a = b = c", "(assignment a = (assignment b = c))"},
            {"(a) = 5", "(assignment (ParenthesisExpressions ( a )) = 5)"},
            {"x ?? y ?? z", "(null_coalescing_expression x ?? (null_coalescing_expression y ?? z))"},
            {"a ? b : c ? d : e", "(conditional_expression a ? b : (conditional_expression c ? d : e))"},
            {"c ? x = 1 : y = 2", "(conditional_expression c ? (assignment x = 1) : (assignment y = 2))"},
            {"a >>= 2", "(assignment a (right_shift_assignment > >=) 2)"},
            {"a << b >> c", "(shift_expression a << b (right_shift > >) c)"},
            {"a/=2", "(assignment a/ = 2)"},
            {"a /= 2", "(assignment a /= 2)"},
            {"select = where + when", "(assignment select = (additive_expression where + when))"},
            {"a || b && c | d ^ e & f == g < h << i + j * k",
             "(conditional_or_expression a || (conditional_and_expression b && (inclusive_or_expression c | "
             "(exclusive_or_expression d ^ (and_expression e & (equality_expression f == (relational_expression g < "
             "(shift_expression h << (additive_expression i + (multiplicative_expression j * k))))))))))"},
            {"a - b + c", "(additive_expression a - b + c)"},
        },
        EntryRule::Expression);

    // A bare name through the expression entry is a chain of one node per level down to the token.
    Parsed p = Parse("a", EntryRule::Expression);
    // With true as its second argument DumpTree also prints the contexts that have one child. They
    // stay at the same indentation, so the 18 contexts above the token form a flat list. Without
    // the argument just the token is left.
    std::string dump = DumpTree(p.Root(), true);
    EXPECT_EQ(dump,
              "expression\nnon_assignment_expression\nconditional_expression\nnull_coalescing_expression\n"
              "conditional_or_expression\nconditional_and_expression\ninclusive_or_expression\n"
              "exclusive_or_expression\nand_expression\nequality_expression\nrelational_expression\n"
              "shift_expression\nadditive_expression\nmultiplicative_expression\nunary_expression\n"
              "primary_expression\nprimary_expression_start\nidentifier\na\n");
    EXPECT_EQ(DumpTree(p.Root()), "a\n");
}

// A '<' opens type arguments when a matching '>' closes them and the token after it suits a
// generic name. "f(a < b, c > (d))" is thus a call with one argument, itself a generic call, while
// without the inner parentheses the same text is two comparisons. In "x < z >> 1" the first '>'
// closes the list and the second compares, so there is no shift; this works because the lexer
// leaves ">>" as two tokens.
TEST(ScriptParser, TypeArgumentsOrComparison) {
    CheckTable(
        {
            {"a < b > (c);",
             "(ExpressionStatement (primary_expression (SimpleNameExpression a (type_argument_list < b >)) "
             "(method_invocation ( c ))) ;)"},
            {"y = a < b > c;", "(ExpressionStatement (assignment y = (relational_expression a < b > c)) ;)"},
            {"y = a < b && c > d;",
             "(ExpressionStatement (assignment y = (conditional_and_expression (relational_expression a < b) && "
             "(relational_expression c > d))) ;)"},
            {"y = x < z >> 1;",
             "(ExpressionStatement (assignment y = (relational_expression (SimpleNameExpression x (type_argument_list "
             "< z >)) > 1)) ;)"},
            {"f(a < b, c > (d));",
             "(ExpressionStatement (primary_expression f (method_invocation ( (primary_expression "
             "(SimpleNameExpression a (type_argument_list < b , c >)) (method_invocation ( d ))) ))) ;)"},
            {"f(a < b, c > d);",
             "(ExpressionStatement (primary_expression f (method_invocation ( (argument_list (relational_expression a "
             "< b) , (relational_expression c > d)) ))) ;)"},
            {"L<L<int>>.Count;",
             "(ExpressionStatement (primary_expression (SimpleNameExpression L (type_argument_list < "
             "(namespace_or_type_name L (type_argument_list < int >)) >)) (member_access . Count)) ;)"},
            {"x.F<int>(1);",
             "(ExpressionStatement (primary_expression x (member_access . F (type_argument_list < int >)) "
             "(method_invocation ( 1 ))) ;)"},
        },
        EntryRule::StatementList);
}

// The braces decide where the "[]" before them goes. With plain elements, "new int[] {1, 2}", the
// brackets are part of the type and a collection initialiser follows. That initialiser takes
// neither an empty list nor an assignment, so for "{}" and "{x = 1}" the last bracket pair leaves
// the type and an array initialiser follows. In "new int[][] {}" one pair stays with the type and
// one leaves it.
TEST(ScriptParser, ObjectAndArrayCreation) {
    CheckTable(
        {
            {"new int[] {1, 2}",
             "(ObjectCreationExpression new (type_ int (rank_specifier [ ])) (collection_initializer { 1 , 2 }))"},
            {"new int[,] {{1, 2}, {3, 4}}",
             "(ObjectCreationExpression new (type_ int (rank_specifier [ , ])) (collection_initializer { "
             "(element_initializer { (expression_list 1 , 2) }) , (element_initializer { (expression_list 3 , 4) }) "
             "}))"},
            {"new int[] {}", "(ObjectCreationExpression new int (rank_specifier [ ]) (array_initializer { }))"},
            {"new int[][] {}",
             "(ObjectCreationExpression new (type_ int (rank_specifier [ ])) (rank_specifier [ ]) (array_initializer { "
             "}))"},
            {"new int[] {x = 1}",
             "(ObjectCreationExpression new int (rank_specifier [ ]) (array_initializer { (assignment x = 1) }))"},
            {"new L<int> {1, 2,}",
             "(ObjectCreationExpression new (namespace_or_type_name L (type_argument_list < int >)) "
             "(collection_initializer { 1 , 2 , }))"},
            {"new L<int>() {1}",
             "(ObjectCreationExpression new (namespace_or_type_name L (type_argument_list < int >)) "
             "(object_creation_expression ( ) (collection_initializer { 1 })))"},
            {"new T(a, b)", "(ObjectCreationExpression new T (object_creation_expression ( (argument_list a , b) )))"},
            {"new T[n, m]", "(ObjectCreationExpression new T [ (expression_list n , m) ])"},
            {"new T[n][] {a}", "(ObjectCreationExpression new T [ n ] (rank_specifier [ ]) (array_initializer { a }))"},
            {"new X[2][0]", "(primary_expression (ObjectCreationExpression new X [ 2 ]) (bracket_expression [ 0 ]))"},
            {"new[] {1, 2}", "(ObjectCreationExpression new (rank_specifier [ ]) (array_initializer { 1 , 2 }))"},
        },
        EntryRule::Expression);
    // A collection initialiser needs an element, and an element is no assignment.
    EXPECT_GT(Parse("new L<int> {}", EntryRule::Expression).ErrorCount(), 0u);
    // Without brackets there is no array form to fall back on, so the assignment between the
    // braces is an error here although "new int[] {x = 1}" reads.
    EXPECT_GT(Parse("new T { x = 1 }", EntryRule::Expression).ErrorCount(), 0u);
}

// A plain or dotted name in typeof reads as an unbound type name, and so does one with empty type
// arguments such as "L<,>"; filled type arguments or a keyword make it an ordinary type.
// "5.ToString" is one token from the lexer, so the call hangs directly on it with no member access
// between them.
TEST(ScriptParser, TypeofIsAsAndNullConditionalIndex) {
    CheckTable(
        {
            {"typeof(Foo)", "(TypeofExpression typeof ( Foo ))"},
            {"typeof(A.B)", "(TypeofExpression typeof ( (unbound_type_name A . B) ))"},
            {"typeof(L<,>)", "(TypeofExpression typeof ( (unbound_type_name L (generic_dimension_specifier < , >)) ))"},
            {"typeof(A::B)", "(TypeofExpression typeof ( (unbound_type_name A :: B) ))"},
            {"typeof(L<int>)", "(TypeofExpression typeof ( (namespace_or_type_name L (type_argument_list < int >)) ))"},
            {"typeof(int)", "(TypeofExpression typeof ( int ))"},
            {"typeof(void)", "(TypeofExpression typeof ( void ))"},
            {"x is int ? 1 : 2", "(conditional_expression (relational_expression x is int) ? 1 : 2)"},
            {"x is int?", "(relational_expression x is (isType int ?))"},
            {"x is T[]", "(relational_expression x is (type_ T (rank_specifier [ ])))"},
            {"x as L<U>", "(relational_expression x as (namespace_or_type_name L (type_argument_list < U >)))"},
            {"a?[0]", "(primary_expression a (bracket_expression ? [ 0 ]))"},
            {"int.Parse(s)", "(primary_expression int (member_access . Parse) (method_invocation ( s )))"},
            {"\"s\".Length", "(primary_expression \"s\" (member_access . Length))"},
            {"5.ToString()", "(primary_expression 5.ToString (method_invocation ( )))"},
        },
        EntryRule::Expression);
    // '?' before '[' is always the null-conditional index, so this is no conditional.
    EXPECT_GT(Parse("y = x ? [0] : z;").ErrorCount(), 0u);
}

// A lambda takes either one bare name or a parenthesised list with types, which may be empty. Its
// body reaches as far as it can, so "x => y => 1" nests to the right. The arrow is two tokens from
// the lexer, held together by a right_arrow context.
TEST(ScriptParser, Lambdas) {
    CheckTable(
        {
            {"x => x + 1", "(lambda_expression x (right_arrow = >) (additive_expression x + 1))"},
            {"() => { return 1; }",
             "(lambda_expression (anonymous_function_signature ( )) (right_arrow = >) (block { (ReturnStatement return "
             "1 ;) }))"},
            {"(int x = 5) => x",
             "(lambda_expression (anonymous_function_signature ( (explicit_anonymous_function_parameter int x = 5) )) "
             "(right_arrow = >) x)"},
            {"(int x, float y) => x",
             "(lambda_expression (anonymous_function_signature ( (explicit_anonymous_function_parameter_list "
             "(explicit_anonymous_function_parameter int x) , (explicit_anonymous_function_parameter float y)) )) "
             "(right_arrow = >) x)"},
            {"x => y => 1", "(lambda_expression x (right_arrow = >) (lambda_expression y (right_arrow = >) 1))"},
            {"f(x => x * 2)",
             "(primary_expression f (method_invocation ( (lambda_expression x (right_arrow = >) "
             "(multiplicative_expression x * 2)) )))"},
            {"x => y", "(lambda_expression x (right_arrow = >) y)"},
            // A gap inside the pair is reported but reads as the pair.
            {"x = > y", "(lambda_expression x (right_arrow = >) y)", true},
            {"a > >= 2", "(assignment a (right_shift_assignment > >=) 2)", true},
            {"a > > b", "(shift_expression a (right_shift > >) b)", true},
        },
        EntryRule::Expression);
    // In parentheses a parameter needs its type: "(int x, float y) => x" reads above, while these
    // two are errors.
    EXPECT_GT(Parse("(x) => x;").ErrorCount(), 0u);
    EXPECT_GT(Parse("(x, y) => x;").ErrorCount(), 0u);
    // The failed adjacency leaves no error node, only the report and the flag on the pair's node.
    Parsed gap = Parse("x = > y", EntryRule::Expression);
    EXPECT_TRUE(gap.ErrorNodes().empty());
    const ParseTree* arrow = Find(gap.Root(), Rule::right_arrow);
    ASSERT_NE(arrow, nullptr);
    EXPECT_TRUE(arrow->HasError());
    // 77 is the rule number of right_arrow, and predicate 0 asks whether its two tokens are
    // neighbours. In "x = > y" the '=' has token index 2 and the '>' has 4, because the blank
    // between them was counted, so it answers false. The same node passes when asked with index 1.
    EXPECT_FALSE(CorvelParser::Sempred(arrow, 77, 0));
    EXPECT_TRUE(CorvelParser::Sempred(arrow, 77, 1));
    EXPECT_NE(gap.errors.find("right_arrow"), std::string::npos) << gap.errors;
}

// A type followed by a name makes a declaration, and a '(' after that name makes it a function.
// "goto" and "static" are plain names to the lexer, so "goto x;" declares x. At the start of a
// statement "a < b > c;" is a declaration of c, while "y = a < b > c;" in the test above is a
// comparison. Other texts are tried as expressions, and an expression without effect, such as "1 +
// 2;" or even "int;", is accepted.
TEST(ScriptParser, StatementChoices) {
    CheckTable(
        {
            {"x y;", "(DeclarationStatement (local_variable_declaration x y) ;)"},
            {"goto x;", "(DeclarationStatement (local_variable_declaration goto x) ;)"},
            {"static x;", "(DeclarationStatement (local_variable_declaration static x) ;)"},
            {"a.b c;", "(DeclarationStatement (local_variable_declaration (namespace_or_type_name a . b) c) ;)"},
            {"a < b > c;",
             "(DeclarationStatement (local_variable_declaration (namespace_or_type_name a (type_argument_list < b >)) "
             "c) ;)"},
            {"a < b;", "(ExpressionStatement (relational_expression a < b) ;)"},
            {"x = 1;", "(ExpressionStatement (assignment x = 1) ;)"},
            {"a(b);", "(ExpressionStatement (primary_expression a (method_invocation ( b ))) ;)"},
            {"int;", "(ExpressionStatement int ;)"},
            {"1 + 2;", "(ExpressionStatement (additive_expression 1 + 2) ;)"},
            {"var var = 1;",
             "(DeclarationStatement (local_variable_declaration var (local_variable_declarator var = 1)) ;)"},
            {"int[] a = {1, 2}, b;",
             "(DeclarationStatement (local_variable_declaration (type_ int (rank_specifier [ ])) "
             "(local_variable_declarator a = (array_initializer { 1 , 2 })) , b) ;)"},
            {"function f = x => x;",
             "(DeclarationStatement (local_variable_declaration function (local_variable_declarator f = "
             "(lambda_expression x (right_arrow = >) x))) ;)"},
            {"x => x;", "(ExpressionStatement (lambda_expression x (right_arrow = >) x) ;)"},
            {"using List<int>;",
             "(UsingClassDirective using (namespace_or_type_name List (type_argument_list < int >)) ;)"},
            {"var f() {}", "(FunctionDeclarationStatement var (method_declaration f ( ) (block { })))"},
            {"void f();", "(FunctionDeclarationStatement void (method_declaration f ( ) ;))"},
            {"void A<T>.B() {}",
             "(FunctionDeclarationStatement void (method_declaration (method_member_name A (type_argument_list < T >) "
             ". B) ( ) (block { })))"},
            {"int f(int a = 1, bool b = true) => a;",
             "(FunctionDeclarationStatement int (method_declaration f ( (fixed_parameters (arg_declaration int a = 1) "
             ", (arg_declaration bool b = true)) ) (right_arrow = >) a ;))"},
            {"void f(__arglist) {}",
             "(FunctionDeclarationStatement void (method_declaration f ( __arglist ) (block { })))"},
            {"sizeof(int);", "(ExpressionStatement (primary_expression sizeof (method_invocation ( int ))) ;)"},
        },
        EntryRule::StatementList);
    // Texts close to valid ones that must be reported. A declaration cannot be the direct body of
    // "if" or "while", a switch section needs a statement after its label, and a sum cannot be
    // assigned to. "1.5#3" and "->" are proper tokens for the lexer, yet no expression takes them.
    for (const char* bad :
         {"function f() {}", "T f<U>() {}", "void f(params int[] a) {}", "if (a) int x = 1;", "while (a) void f() {}",
          "switch (a) { case 1: }", "a + b = c;", "new T { x = 1 };", "x = 1.5#3;", "fixed x;", "x -> y;"})
        EXPECT_GT(Parse(bad).ErrorCount(), 0u) << bad;
}

// An "else" belongs to the nearest "if", so in the first row it sits inside the inner statement.
// Labels that follow each other share one switch section with a single statement list. Parts left
// out of a "for" leave no placeholder: "for (;;) ;" has six children, so the place of a part has
// to be worked out from the semicolons and not from a fixed position.
TEST(ScriptParser, ControlStatements) {
    CheckTable(
        {
            {"if (a) if (b) x(); else y();",
             "(IfStatement if ( a ) (IfStatement if ( b ) (ExpressionStatement (primary_expression x "
             "(method_invocation ( ))) ;) else (ExpressionStatement (primary_expression y (method_invocation ( ))) "
             ";)))"},
            {"for (int i = 0, j = 1; ; i++, j++) ;",
             "(ForStatement for ( (local_variable_declaration int (local_variable_declarator i = 0) , "
             "(local_variable_declarator j = 1)) ; ; (for_iterator (primary_expression i ++) , (primary_expression j "
             "++)) ) ;)"},
            {"for (i = 0, j = 1; i < 3; i++) ;",
             "(ForStatement for ( (for_initializer (assignment i = 0) , (assignment j = 1)) ; (relational_expression i "
             "< 3) ; (primary_expression i ++) ) ;)"},
            {"for (;;) ;", "(ForStatement for ( ; ; ) ;)"},
            {"foreach (var x in xs) f(x);",
             "(ForeachStatement foreach ( var x in xs ) (ExpressionStatement (primary_expression f (method_invocation "
             "( x ))) ;))"},
            {"while (a) { b; }", "(WhileStatement while ( a ) (block { (ExpressionStatement b ;) }))"},
            {"do x++; while (x < 3);",
             "(DoStatement do (ExpressionStatement (primary_expression x ++) ;) while ( (relational_expression x < 3) "
             ") ;)"},
            {"switch (a) { }", "(SwitchStatement switch ( a ) { })"},
            {"switch (a) { case 1: case 2: f(); break; default: return; }",
             "(SwitchStatement switch ( a ) { (switch_section (switch_label case 1 :) (switch_label case 2 :) "
             "(statement_list (ExpressionStatement (primary_expression f (method_invocation ( ))) ;) (BreakStatement "
             "break ;))) (switch_section (switch_label default :) (ReturnStatement return ;)) })"},
            {"return;", "(ReturnStatement return ;)"},
            {"continue;", "(ContinueStatement continue ;)"},
            {";", ";"},
        },
        EntryRule::StatementList);
}

// Code that walks the tree relies on child positions, names and numbers, so these are pinned one
// by one. An "if" with "else" has seven children: the keyword, '(', the condition, ')', the first
// body, "else" and the second body.
TEST(ScriptParser, ContextsByPosition) {
    Parsed withElse = Parse("if (a) b(); else c();");
    const ParseTree* ifStatement = Find(withElse.Root(), Rule::simple_embedded_statement);
    ASSERT_NE(ifStatement, nullptr);
    EXPECT_TRUE(ifStatement->Is(Alt::IfStatement));
    EXPECT_EQ(ifStatement->ChildCount(), 7u);
    EXPECT_EQ(ifStatement->GetRuleIndex(), 50);
    EXPECT_EQ(ifStatement->ClassStem(), "IfStatement");
    EXPECT_TRUE(ifStatement->GetChild(2, Rule::expression));
    EXPECT_TRUE(ifStatement->GetChild(4, Rule::if_body));
    EXPECT_TRUE(ifStatement->GetChild(6, Rule::if_body));
    // Asking for the child just past the last one gives a null pointer, so a caller may probe for
    // an optional part without first looking at the count.
    EXPECT_EQ(ifStatement->GetChild(7), nullptr);
    EXPECT_EQ(ifStatement->GetChild(5)->GetTextUtf8(), "else");
    EXPECT_EQ(ifStatement->GetChild(4)->GetParent(), ifStatement);
    EXPECT_EQ(ifStatement->GetStart()->line, 1);
    EXPECT_EQ(Utf16ToUtf8(ifStatement->GetStop()->text), ";");
    // The text of a context is its visible tokens run together without blanks. "else c" becomes
    // "elsec", so this string cannot be parsed again; it suits comparing and messages.
    EXPECT_EQ(ifStatement->GetTextUtf8(), "if(a)b();elsec();");

    // The temporary parse lives until the end of the whole expression, which is long enough
    // because just a number is taken from the node. Without the "else" part two children are gone.
    EXPECT_EQ(Find(Parse("if (a) b();").Root(), Rule::simple_embedded_statement)->ChildCount(), 5u);
    EXPECT_EQ(Find(Parse("for (;;) x();").Root(), Rule::simple_embedded_statement)->ChildCount(), 6u);

    Parsed typed = Parse("int x;");
    const ParseTree* type = Find(typed.Root(), Rule::type_);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->GetRuleIndex(), 1);
    EXPECT_EQ(type->GetRuleName(), "type_");
    EXPECT_EQ(type->ClassStem(), "Type_");
    // The stem of an unlabelled context is the rule name with a capital first letter, "isType"
    // giving "IsType". A labelled one uses its label, as the "if" statement above does.
    EXPECT_EQ(ContextClassStem(Rule::isType, Alt::None), "IsType");

    Parsed shift = Parse("a >> b", EntryRule::Expression);
    const ParseTree* primary = Find(shift.Root(), Rule::primary_expression);
    EXPECT_EQ(primary->Pe(), primary->GetChild(0));
    EXPECT_TRUE(primary->Pe()->Is(Alt::SimpleNameExpression));
    const ParseTree* pair = Find(shift.Root(), Rule::right_shift);
    ASSERT_NE(pair, nullptr);
    // Token indexes are the measure of adjacency: in "a >> b" the two halves have the indexes 2
    // and 3. A blank between them would have taken the 3, and then the pair's predicate would
    // fail.
    EXPECT_EQ(pair->First()->tokenIndex + 1, pair->Second()->tokenIndex);
    EXPECT_TRUE(CorvelParser::Sempred(pair, 78, 1));

    // The rule numbers run from 0 to 89, and their order matters: GetRuleIndex returns them and
    // Sempred takes them, as with 77 and 78 in these tests.
    ASSERT_EQ(ParserRuleNames().size(), 90u);
    EXPECT_EQ(RuleName(0), "namespace_or_type_name");
    EXPECT_EQ(RuleName(77), "right_arrow");
    EXPECT_EQ(RuleName(89), "identifier");
    EXPECT_EQ(RuleName(90), "");
    // The default dump leaves out contexts with one child, so the output begins with the "if"
    // statement although the root is a statement list. Each level that remains is indented by four
    // blanks.
    EXPECT_EQ(DumpTree(withElse.Root()),
              "simple_embedded_statement\n    if\n    (\n    a\n    )\n"
              "    simple_embedded_statement\n        primary_expression\n"
              "            b\n            method_invocation\n                (\n"
              "                )\n        ;\n    else\n    simple_embedded_statement\n"
              "        primary_expression\n            c\n            method_invocation\n"
              "                (\n                )\n        ;\n");
}

// The rows show three outcomes. A missing token is made up when the parse can go on after it, and
// one unexpected token is skipped when the next one fits, so "} x = 1;" still yields its
// statement. Two braces in front are more than that repair can do, and the whole rest turns into
// error nodes. After at least one good statement, a token that cannot begin another one ends the
// list silently: in "x = 1; } y = 2;" the second assignment is left unread and nothing is
// reported.
TEST(ScriptParser, RepairsAndTheEndOfTheText) {
    struct Repair {
        std::string text;
        std::vector<std::string> errorNodes;  // "line text"
        // Counts just the statements directly under the root.
        size_t statements;
        // Separate from the error nodes, because a text with just comments is reported although it
        // leaves no error node: a statement list needs at least one statement.
        bool reported;
    };
    std::vector<Repair> cases = {
        {"x = 1;\ny = 2", {"2 <missing ';'>"}, 2, true},
        {"x = 1; } y = 2;", {}, 1, false},
        {"x = 1;\n#if DEBUG\ny = 2;", {}, 1, false},
        {"{ x = 1; ) }", {"1 )"}, 1, true},
        {"// only a comment\n/* and another */", {}, 0, true},
        {"#region nothing", {"1 #"}, 0, true},
        {"} x = 1;", {"1 }"}, 1, true},
        {"} } x = 1;", {"1 }", "1 }", "1 x", "1 =", "1 1", "1 ;"}, 0, true},
        {"x = 1 y = 2;", {"1 <missing ';'>"}, 2, true},
        {"f(a;", {"1 <missing ')'>"}, 1, true},
    };
    for (const Repair& c : cases) {
        Parsed p = Parse(c.text);
        EXPECT_EQ(p.ErrorNodes(), c.errorNodes) << c.text;
        const ParseTree* root = p.Root();
        ASSERT_TRUE(root->Is(Rule::statement_list)) << c.text;
        size_t statements = 0;
        // Error nodes can hang under the root beside the statements, so the child count alone
        // would be too high.
        for (size_t i = 0; i < root->ChildCount(); ++i) statements += root->GetChild(i)->Is(Rule::statement) ? 1 : 0;
        EXPECT_EQ(statements, c.statements) << c.text;
        EXPECT_EQ(p.ErrorCount() > 0, c.reported) << c.text << "\n" << p.errors;
    }
    // Reports carry the line and column of the offending token.
    EXPECT_EQ(Parse("  }\nx = 1;").errors.rfind("line 1:2 ", 0), 0u);
    // The offending token is the ';' where a ')' was due, at column 6 counted from 0. The search
    // with rfind from position 0 succeeds only at the very start, so the first message must be
    // this one.
    EXPECT_EQ(Parse("x = 1;\ny = (2;").errors.rfind("line 2:6 ", 0), 0u);
    // After an error nothing more is reported until a token has been read normally.
    Parsed quiet = Parse("} } } x = 1;");
    EXPECT_EQ(quiet.ErrorCount(), 1u) << quiet.errors;
}

// The entry reads one assignment and leaves the ';' unread without a report. A text that is no
// assignment gives a root of the right rule and no error node, just a syntax error, so a caller
// has to look at the error list and not at the tree to know that it failed.
TEST(ScriptParser, AssignmentEntry) {
    Parsed statement = Parse("x = 5;", EntryRule::Assignment);
    EXPECT_EQ(statement.Tree(), "(assignment x = 5)");
    EXPECT_EQ(statement.ErrorCount(), 0u);
    EXPECT_EQ(Parse("x += y", EntryRule::Assignment).Tree(), "(assignment x += y)");
    Parsed alone = Parse("x", EntryRule::Assignment);
    EXPECT_GT(alone.ErrorCount(), 0u);
    EXPECT_TRUE(alone.ErrorNodes().empty());
    EXPECT_TRUE(alone.Root()->Is(Rule::assignment));
}

// The inputs are mostly nonsense, so the checks ask just for a root to exist; returning at all is
// the main result. The fixed seed gives the same texts on each run, which lets a failure be
// repeated.
TEST(ScriptParser, HostileInputNeverCrashesOrHangs) {
    // Random bytes, decoded as the compiler would decode a file.
    std::mt19937 random(1234);
    for (int round = 0; round < 200; ++round) {
        // Lengths run from 1 to 400 bytes, and the bytes take any of the 256 values, so the
        // decoder also meets sequences that are no valid UTF-8.
        std::string bytes(1 + random() % 400, '\0');
        for (char& b : bytes) b = static_cast<char>(random() % 256);
        for (EntryRule entry : {EntryRule::StatementList, EntryRule::Expression, EntryRule::Assignment}) {
            ParsedScript p(Utf8ToUtf16(bytes), entry, nullptr);
            ASSERT_NE(p.Root(), nullptr);
        }
    }
    // Random token soup from the language's own characters reaches deeper into the grammar.
    const std::string alphabet =
        "(){}[]<>=+-*/%&|^!~?:;,.#@$\"' \nabxy01if else for new typeof is as var function void";
    for (int round = 0; round < 300; ++round) {
        std::string text;
        size_t length = 1 + random() % 200;
        // Single characters are drawn, not words, so keywords come up just by chance; brackets and
        // operators make up much of the alphabet and give most of the structure.
        for (size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
        ParsedScript p(Utf8ToUtf16(text), EntryRule::StatementList, nullptr);
        ASSERT_NE(p.Root(), nullptr) << text;
        // Every error node holds a real or made-up token with its text.
        for (const ParseTree* error : p.ErrorNodes()) ASSERT_FALSE(error->GetToken()->text.empty()) << text;
    }
    // Look-ahead over nested constructs must not rescan the text once per level (which would never finish).
    auto repeat = [](const std::string& piece, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += piece;
        return out;
    };
    // The first kind of text nests 200 levels deep. If each level were read once per possible
    // reading, two readings would mean 2 to the power of 200 visits to the innermost part. The
    // second kind is flat but has tens of thousands of links. Some end well and some are cut off,
    // as "(z;" is, so that the choice is also made where no reading gets to a proper end.
    for (const std::string& text :
         {"x = " + repeat("new int[] {", 200) + repeat("}", 200) + ";", repeat("(T)(", 200) + "x" + repeat(")", 200),
          "f" + repeat("((int a = ", 200) + "1" + repeat(")", 400), "x = a" + repeat("<b, a", 20000) + ";",
          repeat("/*", 200000) + "x", "y = " + repeat("(int a = {", 200) + ";",
          // Long chains where each link is a choice tried both ways.
          "y = " + repeat("(T)(x)", 20000) + "(z)w;", "y = " + repeat("(T)(x)", 20000) + "(z;",
          "y = a<b>" + repeat("(c)", 20000) + "d;", "y = (T)" + repeat("++", 30000) + "(x)y;",
          "y = " + repeat("x is T? & ", 20000) + "1;"}) {
        ParsedScript p(Utf8ToUtf16(text), EntryRule::StatementList, nullptr);
        // Some of these texts have over 100,000 characters, so the message shows just the first
        // 40.
        ASSERT_NE(p.Root(), nullptr) << text.substr(0, 40);
    }
    // Short texts with open or stray brackets, doubled operators and statements that break off.
    // Several reach the end of input in the middle of a rule, where the parser still has to give
    // back a root.
    for (const char* text : {"((((", "))))", "{{{{", "}}}}", "[[[[", "f(a, (b, [c, {d", "a ? b ? c", "new new new",
                             "typeof(typeof(", "x => => =>", "<<<<>>>>", "switch (x) { case", "do do do while"}) {
        ParsedScript p(Utf8ToUtf16(text), EntryRule::StatementList, nullptr);
        ASSERT_NE(p.Root(), nullptr) << text;
    }
}

// Recursion is bounded by a fixed depth, and going past it is an ordinary syntax error and not a
// stack overflow. Ten levels below the limit must still parse without a report, so the limit
// cannot be lowered by counting one bracket several times.
TEST(ScriptParser, NestingPastTheLimitIsASyntaxError) {
    auto nested = [](int depth) { return std::string(depth, '(') + "x" + std::string(depth, ')') + ";"; };
    Parsed ok = Parse(nested(CorvelParser::MAX_NESTING_DEPTH - 10));
    EXPECT_EQ(ok.ErrorCount(), 0u) << ok.errors;

    Parsed deep = Parse(nested(1000) + " y = 2;");
    // Just one report is expected although a thousand brackets are open, so leaving the levels
    // must not add messages of its own. The test stops here on failure because the next line reads
    // the first element.
    ASSERT_EQ(deep.ErrorCount(), 1u);
    EXPECT_NE(deep.script->SyntaxErrors()[0].message.find("nesting deeper than"), std::string::npos);
    ASSERT_EQ(deep.ErrorNodes().size(), 1u);
    // The single error node holds an opening bracket: the parser refuses to go deeper at that
    // token, instead of reading on to the closing side.
    EXPECT_EQ(deep.ErrorNodes()[0], "1 (");

    for (const std::string& text :
         {std::string(5000, '{'), std::string(5000, '-') + "x;", "x = " + std::string(3000, '[') + ";",
          "List" + std::string(3000, '<') + "int" + std::string(3000, '>') + " x;",
          std::string(2000, '!') + "a ?? " + std::string(2000, '~') + "b;"}) {
        Parsed p = Parse(text);
        EXPECT_GT(p.ErrorCount(), 0u) << text.substr(0, 20);
    }
}

// Trees larger than one storage chunk, and a rule with more children than a node's own count can hold: every
// child answers its parent, and the first and last tokens of each rule bracket those of its children.
TEST(ScriptParser, LargeTreesKeepEveryLink) {
    // The lambda receives itself as a parameter because it cannot name itself while its type is
    // being deduced. The void return type is needed for the ASSERT macros, which leave by a plain
    // return and so end just the current level.
    auto check = [](const ParseTree* node, auto& self) -> void {
        size_t n = node->ChildCount();
        for (size_t i = 0; i < n; ++i) {
            const ParseTree* child = node->GetChild(i);
            ASSERT_NE(child, nullptr);
            ASSERT_EQ(child->GetParent(), node) << "child " << i << " of " << node->GetRuleName();
            // A rule without children has read no tokens, so its start and stop need not lie
            // within those of its parent and are left out of the comparison. Tokens and error
            // nodes are compared although they have no children either.
            if (!child->IsRule() || child->ChildCount() > 0) {
                ASSERT_LE(node->GetStart()->start, child->GetStart()->start);
                ASSERT_GE(node->GetStop()->stop, child->GetStop()->stop);
            }
            self(child, self);
        }
        EXPECT_EQ(node->GetChild(n), nullptr);
    };
    std::string text;
    // Lines are added until the text reaches 65,536 characters, which makes a tree with many
    // thousands of nodes. The running number keeps the lines distinct.
    for (int i = 0; text.size() < (64u << 10); ++i)
        text +=
            "if (a" + std::to_string(i) + " < b) { c.d[" + std::to_string(i) + "] = f(x, \"s\") ?? 2; } else g();\n";
    Parsed big = Parse(text);
    ASSERT_EQ(big.ErrorCount(), 0u);
    EXPECT_EQ(big.Root()->GetParent(), nullptr);
    check(big.Root(), check);

    std::string many;
    // The text has no blanks, so each statement is exactly two tokens. The 80,000 tokens are
    // numbered from 0, and the last semicolon has index 79999.
    for (int i = 0; i < 40000; ++i) many += "x;";
    Parsed wide = Parse(many);
    ASSERT_EQ(wide.Root()->ChildCount(), 40000u);
    // The last child and one in the middle are looked up, since finding a child by position and
    // finding its parent must both work far into the list.
    EXPECT_EQ(wide.Root()->GetChild(39999)->GetParent(), wide.Root());
    EXPECT_EQ(wide.Root()->GetChild(20000)->GetTextUtf8(), "x;");
    EXPECT_EQ(wide.Root()->GetStop()->tokenIndex, 79999);
}

// The constant is 10,485,760 characters. Time is not measured; a lexer that went back over the
// line for each token would show by the test not finishing in reasonable time.
TEST(ScriptParser, LongLinesReadInOnePass) {
    // 10 MB lines: one long name, one long string, one long comment, and (through the lexer alone) a line of
    // statements; the parser reads a 1 MB line of statements.
    const size_t big = 10u << 20;
    for (const std::string& text : {std::string(big, 'a') + " = 1;", "s = \"" + std::string(big, 'x') + "\";",
                                    "x = 1; // " + std::string(big, 'c')}) {
        Parsed p = Parse(text);
        EXPECT_EQ(p.ErrorCount(), 0u);
        // The long token must come through whole: a name, string or comment broken in two would
        // give a second statement or an error.
        EXPECT_EQ(p.Root()->ChildCount(), 1u);
    }
    std::string statements;
    size_t count = 0;
    // The piece has 24 characters with its trailing blank and holds one semicolon, so the number
    // of semicolons the lexer finds must equal the number of pieces.
    for (; statements.size() < big; ++count) statements += "a.b = c(1, 2.5) + d[3]; ";
    std::u16string text = Utf8ToUtf16(statements);
    CorvelLexer lexer(text, nullptr);
    size_t semicolons = 0;
    for (Token t = lexer.NextToken(); t.type != tok::TOKEN_EOF; t = lexer.NextToken())
        semicolons += t.type == tok::SEMICOLON;
    EXPECT_EQ(semicolons, count);

    statements.resize(statements.size() / 10);
    // Taking a tenth of the text may cut through a statement, so it is shortened again to end just
    // after the last semicolon. Otherwise the parser would report the torn end.
    statements.resize(statements.rfind(';') + 1);
    Parsed p = Parse(statements);
    EXPECT_EQ(p.ErrorCount(), 0u);
    // The final blank is gone after the cut, so n statements take 24n - 1 characters and the 1 is
    // added back before dividing: two statements have 47 characters, and 48 / 24 is 2.
    EXPECT_EQ(p.Root()->ChildCount(), (statements.size() + 1) / 24);
}

// A statement-list parse with a sink hands each top-level statement over as it is read and forgets it
// (tokens too, past the first chunks): the statements handed over and those left in the tree are, in
// order, those of a parse without a sink; from the first syntax error on, statements stay in the tree.
TEST(ScriptParser, StatementsHandedOverAsTheyAreRead) {
    struct Collect : StatementSink {
        std::vector<std::string> taken;
        // The statement is turned into text at once, because the parser forgets it after this
        // call; a stored pointer would lead to storage that is no longer valid. The line and the
        // last token index are kept as well, to show that numbering goes on correctly while tokens
        // are being released.
        void Take(const ParseTree* s) override {
            taken.push_back(std::to_string(s->GetLine()) + ":" + std::to_string(s->GetStop()->tokenIndex) + " " +
                            Compact(s));
        }
    };
    auto statement = [](int i) {
        return "if (a < b" + std::to_string(i) + ") { c.d[" + std::to_string(i) + "] = f(x, (int)y) ?? 2; }\n";
    };
    // -1 leaves the text intact; the others put the error into the first statement, one in the
    // middle and the last. This covers no hand-over, a partial one, and one where just the end
    // stays behind.
    for (int broken : {-1, 0, 900, 1499}) {
        std::string text;
        // The broken statement takes one line like the others, so the line numbers after it do not
        // shift.
        for (int i = 0; i < 1500; ++i) text += i == broken ? "x = (;\n" : statement(i);  // some ten chunks of tokens
        Parsed whole = Parse(text);
        std::ostringstream errors;
        Collect sink;
        // The sink and the stream are declared first and so outlive the parse that uses them.
        ParsedScript streamed(Utf8ToUtf16(text), EntryRule::StatementList, &errors, &sink);

        // With the error in statement 900, the statements 0 to 899 have been handed over, which is
        // 900 of them. The faulty one is not given to the sink but stays in the tree with those
        // after it.
        size_t handed = broken < 0 ? 1500 : static_cast<size_t>(broken);
        // Must end the test on failure, because the loop below reads the taken list up to this
        // count.
        ASSERT_EQ(sink.taken.size(), handed) << broken;
        ASSERT_EQ(streamed.Root()->ChildCount(), whole.Root()->ChildCount() - handed) << broken;
        for (size_t i = 0; i < whole.Root()->ChildCount(); ++i) {
            const ParseTree* s = whole.Root()->GetChild(i);
            std::string expected = std::to_string(s->GetLine()) + ":" + std::to_string(s->GetStop()->tokenIndex) +
                                   " " + Compact(s);
            // The tree left over starts again at child 0: with 900 handed over, statement 950 is
            // child 50. For a statement that went to the sink the pointer is null, and the
            // comparison below does not touch it then.
            const ParseTree* left = i < handed ? nullptr : streamed.Root()->GetChild(i - handed);
            ASSERT_EQ(i < handed ? sink.taken[i] : std::to_string(left->GetLine()) + ":" +
                                                       std::to_string(left->GetStop()->tokenIndex) + " " +
                                                       Compact(left),
                      expected)
                << "statement " << i << " of the text broken at " << broken;
        }
        // Handing statements over must not change what is reported: the messages are compared as
        // whole text, positions included, with those of the plain parse.
        EXPECT_EQ(errors.str(), whole.errors);
        EXPECT_EQ(streamed.SyntaxErrors().size(), whole.ErrorCount());
        if (broken < 0) EXPECT_EQ(streamed.Root()->GetLine(), 1);  // an empty rule starts where the text does
    }
}
