// The statement rules of the parser: statement lists, the four kinds of statement, blocks, the control
// statements one function each, variable and function declarations with their parameters.
//
// Sections: statement lists and statements; blocks and embedded statements; control statements; switch
// sections and for parts; variable declarations; function declarations.

#include "script/grammar/CorvelParser.h"

#include "script/grammar/ParserSupport.h"

namespace script {

using namespace grammar;

// ---------------------------------------------------------------------------------------------------------
// Statement lists and statements

// statement_list := statement+
// Reads statements while the next token can begin one. The whole script may end at any token; a nested
// list (a block's, a switch section's) must be followed by what encloses it.
void CorvelParser::StatementList(bool entry) {
    RuleScope s(*this, Rule::statement_list);
    if (!STATEMENT_START.Has(LA(1)) && !Sync(STATEMENT_START)) return s.Fail();
    TokenSet outer = _follow.back();
    FollowScope follow(*this, STATEMENT_START);
    while (true) {
        int32_t before = _tokens.Index();
        TreeStorage::Mark mark = _storage.GetMark();
        Statement();
        if (entry && _sink && _tokens.Index() != before) HandOver(mark);
        int32_t t = LA(1);
        if (_tokens.Index() == before || t == TOKEN_EOF) break;
        if (STATEMENT_START.Has(t)) continue;
        if (entry || outer.Has(t)) break;
        ReportNoViable();
        s.MarkFailed();
        ConsumeUntil(outer);
        break;
    }
}

// A top-level statement just read goes to the sink, and its nodes and the tokens before it go, while the
// parse is clean and nothing speculative is open (nothing can look back at them then).
void CorvelParser::HandOver(const TreeStorage::Mark& before) {
    if (!_errors.empty() || _speculating || _aborted) return;
    _sink->Take(_storage.At(_stack.back()));
    _stack.pop_back();
    _storage.Rollback(before);
    _tokens.Release(_tokens.Index() - 1);  // the last token read stays: an empty rule's stop is the one before
}

// statement := local_variable_declaration ";" | ( type_ | "void" ) method_declaration | embedded_statement
//            | "using" namespace_or_type_name ";"
void CorvelParser::Statement() {
    RuleScope s(*this, Rule::statement);
    bool ok = true;
    if (LA(1) == USING) {
        ok = UsingClassDirective(s);
    } else if (LA(1) == VOID) {
        ok = FunctionDeclarationStatement(s);
    } else {
        switch (DeclarationAhead()) {
            case Declaration::Variable: ok = DeclarationStatement(s); break;
            case Declaration::Function: ok = FunctionDeclarationStatement(s); break;
            case Declaration::None:
                s.Label(Alt::EmbeddedStatement);
                EmbeddedStatement();
                break;
        }
    }
    if (!ok) s.Fail();
}

// DeclarationStatement: local_variable_declaration ";"
bool CorvelParser::DeclarationStatement(RuleScope& s) {
    s.Label(Alt::DeclarationStatement);
    {
        FollowScope follow(*this, {SEMICOLON});
        LocalVariableDeclaration();
    }
    return Expect(SEMICOLON);
}

// FunctionDeclarationStatement: ( type_ | "void" ) method_declaration
bool CorvelParser::FunctionDeclarationStatement(RuleScope& s) {
    s.Label(Alt::FunctionDeclarationStatement);
    if (LA(1) == VOID)
        ConsumeTerminal();
    else
        Type_();
    MethodDeclaration();
    return true;
}

// UsingClassDirective: "using" namespace_or_type_name ";"
bool CorvelParser::UsingClassDirective(RuleScope& s) {
    s.Label(Alt::UsingClassDirective);
    ConsumeTerminal();  // using
    {
        FollowScope follow(*this, {SEMICOLON});
        NamespaceOrTypeName();
    }
    return Expect(SEMICOLON);
}

// ---------------------------------------------------------------------------------------------------------
// Blocks and embedded statements

// embedded_statement := block | simple_embedded_statement
// if_body := block | simple_embedded_statement
void CorvelParser::BlockOrSimpleStatement(Rule rule) {
    RuleScope s(*this, rule);
    if (!EMBEDDED_START.Has(LA(1)) && !Sync(EMBEDDED_START)) return s.Fail();
    if (LA(1) == OPEN_BRACE)
        Block();
    else
        SimpleEmbeddedStatement();
}

void CorvelParser::EmbeddedStatement() { BlockOrSimpleStatement(Rule::embedded_statement); }

void CorvelParser::IfBody() { BlockOrSimpleStatement(Rule::if_body); }

// block := "{" statement_list? "}"
void CorvelParser::Block() {
    DepthScope depth(*this);
    RuleScope s(*this, Rule::block);
    if (!Expect(OPEN_BRACE)) return s.Fail();
    {
        FollowScope follow(*this, {CLOSE_BRACE});
        if (LA(1) != CLOSE_BRACE && !STATEMENT_START.Has(LA(1)) && !Sync(STATEMENT_START | TokenSet{CLOSE_BRACE}))
            return s.Fail();
        if (STATEMENT_START.Has(LA(1))) StatementList(false);
    }
    if (!Expect(CLOSE_BRACE)) return s.Fail();
}

// ---------------------------------------------------------------------------------------------------------
// Control statements

// simple_embedded_statement := ";" | expression ";" | "if" ... | "switch" ... | "while" ... | "do" ...
//                            | "for" ... | "foreach" ... | "break" ";" | "continue" ";" | "return" expression? ";"
// The first token chooses the alternative; anything else that begins an expression is an expression
// statement.
void CorvelParser::SimpleEmbeddedStatement() {
    DepthScope depth(*this);
    RuleScope s(*this, Rule::simple_embedded_statement);
    if (!SIMPLE_STATEMENT_START.Has(LA(1)) && !Sync(SIMPLE_STATEMENT_START)) return s.Fail();
    bool ok;
    switch (LA(1)) {
        case SEMICOLON: ok = TheEmptyStatement(s); break;
        case IF: ok = IfStatement(s); break;
        case SWITCH: ok = SwitchStatement(s); break;
        case WHILE: ok = WhileStatement(s); break;
        case DO: ok = DoStatement(s); break;
        case FOR: ok = ForStatement(s); break;
        case FOREACH: ok = ForeachStatement(s); break;
        case BREAK:
        case CONTINUE: ok = BreakOrContinueStatement(s); break;
        case RETURN: ok = ReturnStatement(s); break;
        default: ok = ExpressionStatement(s); break;
    }
    if (!ok) s.Fail();
}

// "(" expression ")", the condition of if, switch, while and do.
bool CorvelParser::ParenthesisedExpression() {
    if (!Expect(OPEN_PARENS)) return false;
    {
        FollowScope follow(*this, {CLOSE_PARENS});
        Expression();
    }
    return Expect(CLOSE_PARENS);
}

// TheEmptyStatement: ";"
bool CorvelParser::TheEmptyStatement(RuleScope& s) {
    s.Label(Alt::TheEmptyStatement);
    ConsumeTerminal();
    return true;
}

// ExpressionStatement: expression ";"
bool CorvelParser::ExpressionStatement(RuleScope& s) {
    s.Label(Alt::ExpressionStatement);
    {
        FollowScope follow(*this, {SEMICOLON});
        Expression();
    }
    return Expect(SEMICOLON);
}

// IfStatement: "if" "(" expression ")" if_body ( "else" if_body )?
// An else binds to the nearest if without one.
bool CorvelParser::IfStatement(RuleScope& s) {
    s.Label(Alt::IfStatement);
    ConsumeTerminal();  // if
    if (!ParenthesisedExpression()) return false;
    {
        FollowScope follow(*this, {ELSE});
        IfBody();
    }
    if (LA(1) == ELSE) {
        ConsumeTerminal();
        IfBody();
    }
    return true;
}

// SwitchStatement: "switch" "(" expression ")" "{" switch_section* "}"
// A token that neither begins another section nor closes the switch is reported, and tokens are skipped
// up to one that does.
bool CorvelParser::SwitchStatement(RuleScope& s) {
    s.Label(Alt::SwitchStatement);
    ConsumeTerminal();  // switch
    if (!ParenthesisedExpression() || !Expect(OPEN_BRACE)) return false;
    {
        const TokenSet sections{CASE, DEFAULT, CLOSE_BRACE};
        FollowScope follow(*this, sections);
        while (true) {
            int32_t t = LA(1);
            if (t == CASE || t == DEFAULT) {
                int32_t before = _tokens.Index();
                SwitchSection();
                if (_tokens.Index() == before) break;
                continue;
            }
            if (t == CLOSE_BRACE || t == TOKEN_EOF) break;
            ReportError(Peek(1),
                        "extraneous input " + TokenDescription(Peek(1)) + " expecting {'case', 'default', '}'}");
            ConsumeUntil(_follow.back());
            if (!sections.Has(LA(1))) break;
        }
    }
    return Expect(CLOSE_BRACE);
}

// WhileStatement: "while" "(" expression ")" embedded_statement
bool CorvelParser::WhileStatement(RuleScope& s) {
    s.Label(Alt::WhileStatement);
    ConsumeTerminal();  // while
    if (!ParenthesisedExpression()) return false;
    EmbeddedStatement();
    return true;
}

// DoStatement: "do" embedded_statement "while" "(" expression ")" ";"
bool CorvelParser::DoStatement(RuleScope& s) {
    s.Label(Alt::DoStatement);
    ConsumeTerminal();  // do
    {
        FollowScope follow(*this, {WHILE});
        EmbeddedStatement();
    }
    return Expect(WHILE) && ParenthesisedExpression() && Expect(SEMICOLON);
}

// ForStatement: "for" "(" for_initializer? ";" expression? ";" for_iterator? ")" embedded_statement
bool CorvelParser::ForStatement(RuleScope& s) {
    s.Label(Alt::ForStatement);
    ConsumeTerminal();  // for
    if (!Expect(OPEN_PARENS)) return false;
    if (LA(1) != SEMICOLON) {
        FollowScope follow(*this, {SEMICOLON});
        ForInitializer();
    }
    if (!Expect(SEMICOLON)) return false;
    if (LA(1) != SEMICOLON) {
        FollowScope follow(*this, {SEMICOLON});
        Expression();
    }
    if (!Expect(SEMICOLON)) return false;
    if (LA(1) != CLOSE_PARENS) {
        FollowScope follow(*this, {CLOSE_PARENS});
        ExpressionListRule(Rule::for_iterator);
    }
    if (!Expect(CLOSE_PARENS)) return false;
    EmbeddedStatement();
    return true;
}

// ForeachStatement: "foreach" "(" local_variable_type identifier "in" expression ")" embedded_statement
bool CorvelParser::ForeachStatement(RuleScope& s) {
    s.Label(Alt::ForeachStatement);
    ConsumeTerminal();  // foreach
    if (!Expect(OPEN_PARENS)) return false;
    {
        FollowScope follow(*this, {IN, CLOSE_PARENS});
        LocalVariableType();
        Identifier();
    }
    if (!Expect(IN)) return false;
    {
        FollowScope follow(*this, {CLOSE_PARENS});
        Expression();
    }
    if (!Expect(CLOSE_PARENS)) return false;
    EmbeddedStatement();
    return true;
}

// BreakStatement: "break" ";"
// ContinueStatement: "continue" ";"
bool CorvelParser::BreakOrContinueStatement(RuleScope& s) {
    s.Label(LA(1) == BREAK ? Alt::BreakStatement : Alt::ContinueStatement);
    ConsumeTerminal();
    return Expect(SEMICOLON);
}

// ReturnStatement: "return" expression? ";"
bool CorvelParser::ReturnStatement(RuleScope& s) {
    s.Label(Alt::ReturnStatement);
    ConsumeTerminal();  // return
    if (EXPRESSION_START.Has(LA(1))) {
        FollowScope follow(*this, {SEMICOLON});
        Expression();
    }
    return Expect(SEMICOLON);
}

// ---------------------------------------------------------------------------------------------------------
// Switch sections and for parts

// switch_section := switch_label+ statement_list
void CorvelParser::SwitchSection() {
    RuleScope s(*this, Rule::switch_section);
    {
        FollowScope follow(*this, STATEMENT_START);
        while (LA(1) == CASE || LA(1) == DEFAULT) SwitchLabel();
    }
    StatementList(false);
}

// switch_label := "case" expression ":" | "default" ":"
void CorvelParser::SwitchLabel() {
    RuleScope s(*this, Rule::switch_label);
    if (LA(1) == CASE) {
        ConsumeTerminal();
        FollowScope follow(*this, {COLON});
        Expression();
    } else {
        ConsumeTerminal();
    }
    if (!Expect(COLON)) return s.Fail();
}

// for_initializer := local_variable_declaration | expression ( "," expression )*
void CorvelParser::ForInitializer() {
    RuleScope s(*this, Rule::for_initializer);
    if (DeclarationAhead() == Declaration::Variable) {
        LocalVariableDeclaration();
        return;
    }
    FollowScope follow(*this, {COMMA});
    Expression();
    while (LA(1) == COMMA) {
        ConsumeTerminal();
        Expression();
    }
}

// for_iterator := expression ( "," expression )*
// expression_list := expression ( "," expression )*
void CorvelParser::ExpressionListRule(Rule rule) {
    RuleScope s(*this, rule);
    FollowScope follow(*this, {COMMA});
    Expression();
    while (LA(1) == COMMA) {
        ConsumeTerminal();
        Expression();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Variable declarations

// local_variable_declaration := local_variable_type local_variable_declarator ( "," local_variable_declarator )*
void CorvelParser::LocalVariableDeclaration() {
    RuleScope s(*this, Rule::local_variable_declaration);
    LocalVariableType();
    FollowScope follow(*this, {COMMA});
    LocalVariableDeclarator();
    while (LA(1) == COMMA) {
        ConsumeTerminal();
        LocalVariableDeclarator();
    }
}

// local_variable_type := "var" | "function" | type_
// "var" is the keyword only where a name follows it; otherwise it is the name of a type.
void CorvelParser::LocalVariableType() {
    RuleScope s(*this, Rule::local_variable_type);
    if ((LA(1) == VAR && IDENTIFIER_SET.Has(LA(2))) || LA(1) == FUNCTION)
        ConsumeTerminal();
    else
        Type_();
}

// local_variable_declarator := identifier ( "=" local_variable_initializer )?
void CorvelParser::LocalVariableDeclarator() {
    RuleScope s(*this, Rule::local_variable_declarator);
    Identifier();
    if (LA(1) == ASSIGNMENT) {
        ConsumeTerminal();
        LocalVariableInitializer();
    }
}

// local_variable_initializer := expression | array_initializer
void CorvelParser::LocalVariableInitializer() {
    RuleScope s(*this, Rule::local_variable_initializer);
    if (LA(1) == OPEN_BRACE)
        ArrayInitializer();
    else
        Expression();
}

// ---------------------------------------------------------------------------------------------------------
// Function declarations

// method_declaration := method_member_name "(" formal_parameter_list? ")" ( method_body | right_arrow expression ";" )
void CorvelParser::MethodDeclaration() {
    RuleScope s(*this, Rule::method_declaration);
    {
        FollowScope follow(*this, {OPEN_PARENS});
        MethodMemberName();
    }
    if (!Expect(OPEN_PARENS)) return s.Fail();
    if (LA(1) != CLOSE_PARENS) {
        FollowScope follow(*this, {CLOSE_PARENS});
        FormalParameterList();
    }
    if (!Expect(CLOSE_PARENS)) return s.Fail();
    const TokenSet bodies{OPEN_BRACE, SEMICOLON, ASSIGNMENT};
    if (!bodies.Has(LA(1)) && !Sync(bodies)) return s.Fail();
    if (LA(1) != ASSIGNMENT) return MethodBody();
    {
        FollowScope follow(*this, EXPRESSION_START);
        Pair(Rule::right_arrow, ASSIGNMENT, GT);
    }
    {
        FollowScope follow(*this, {SEMICOLON});
        Expression();
    }
    if (!Expect(SEMICOLON)) return s.Fail();
}

// method_member_name := identifier ( type_argument_list? "." identifier )*
void CorvelParser::MethodMemberName() {
    RuleScope s(*this, Rule::method_member_name);
    Identifier();
    while (true) {
        if (LA(1) == DOT && IDENTIFIER_SET.Has(LA(2))) {
            ConsumeTerminal();
            Identifier();
        } else if (LA(1) == LT) {
            int32_t e = ScanTypeArguments(1, 0);
            if (e < 0 || LA(e) != DOT || !IDENTIFIER_SET.Has(LA(e + 1))) break;
            TypeArgumentList();
            ConsumeTerminal();
            Identifier();
        } else {
            break;
        }
    }
}

// method_body := block | ";"
void CorvelParser::MethodBody() {
    RuleScope s(*this, Rule::method_body);
    if (LA(1) == OPEN_BRACE)
        Block();
    else
        ConsumeTerminal();  // ;
}

// formal_parameter_list := fixed_parameters
// fixed_parameters := fixed_parameter ( "," fixed_parameter )*
void CorvelParser::FormalParameterList() {
    RuleScope s(*this, Rule::formal_parameter_list);
    RuleScope f(*this, Rule::fixed_parameters);
    FollowScope follow(*this, {COMMA});
    FixedParameter();
    while (LA(1) == COMMA) {
        ConsumeTerminal();
        FixedParameter();
    }
}

// fixed_parameter := arg_declaration | "__arglist"
void CorvelParser::FixedParameter() {
    RuleScope s(*this, Rule::fixed_parameter);
    if (LA(1) == ARGLIST && (LA(2) == COMMA || LA(2) == CLOSE_PARENS))
        ConsumeTerminal();
    else
        ArgDeclaration();
}

// arg_declaration := type_ identifier ( "=" expression )?
void CorvelParser::ArgDeclaration() {
    RuleScope s(*this, Rule::arg_declaration);
    Type_();
    Identifier();
    if (LA(1) == ASSIGNMENT) {
        ConsumeTerminal();
        Expression();
    }
}

}  // namespace script
