#pragma once
// Listeners of the parse tree.
//
// Sections:
//   ParseTreeListener          the generic listener: a token, an error node, entering and leaving any rule
//   ICorvelParserListener      Enter and Exit followed by the class stem, one pair per context class
//   CorvelParserBaseListener   every operation empty
//   ParseTreeWalker            walks a tree with a listener
//
// Operations come in the order of the grammar visitor's (CorvelParserVisitor.h), each Enter before its
// Exit. ParseTree::EnterRule and ExitRule hand a rule context to the operation of its class.

#include "script/grammar/ParseTree.h"
#include "script/grammar/Vocabulary.h"

namespace script {

class ICorvelParserListener;

// ---------------------------------------------------------------------------------------------------------
// Generic listener

class ParseTreeListener {
public:
    virtual ~ParseTreeListener() = default;

    virtual void VisitTerminal(const ParseTree* /*node*/) {}
    virtual void VisitErrorNode(const ParseTree* /*node*/) {}
    virtual void EnterEveryRule(const ParseTree* /*context*/) {}
    virtual void ExitEveryRule(const ParseTree* /*context*/) {}

    // This listener as the grammar's listener, or null when it is not one.
    virtual ICorvelParserListener* AsCorvelParserListener() { return nullptr; }
};

// ---------------------------------------------------------------------------------------------------------
// Grammar listener

class ICorvelParserListener : public ParseTreeListener {
public:
#define SCRIPT_LISTEN_LABEL(label, rule)                     \
    virtual void Enter##label(const ParseTree* context) = 0; \
    virtual void Exit##label(const ParseTree* context) = 0;
    SCRIPT_GRAMMAR_LABELS(SCRIPT_LISTEN_LABEL)
#undef SCRIPT_LISTEN_LABEL
#define SCRIPT_LISTEN_RULE(rule, stem)                      \
    virtual void Enter##stem(const ParseTree* context) = 0; \
    virtual void Exit##stem(const ParseTree* context) = 0;
    SCRIPT_GRAMMAR_CONTEXT_RULES(SCRIPT_LISTEN_RULE)
#undef SCRIPT_LISTEN_RULE

    ICorvelParserListener* AsCorvelParserListener() final { return this; }
};

// ---------------------------------------------------------------------------------------------------------
// Base listener

class CorvelParserBaseListener : public ICorvelParserListener {
public:
#define SCRIPT_LISTEN_LABEL(label, rule)                        \
    void Enter##label(const ParseTree* /*context*/) override {} \
    void Exit##label(const ParseTree* /*context*/) override {}
    SCRIPT_GRAMMAR_LABELS(SCRIPT_LISTEN_LABEL)
#undef SCRIPT_LISTEN_LABEL
#define SCRIPT_LISTEN_RULE(rule, stem)                         \
    void Enter##stem(const ParseTree* /*context*/) override {} \
    void Exit##stem(const ParseTree* /*context*/) override {}
    SCRIPT_GRAMMAR_CONTEXT_RULES(SCRIPT_LISTEN_RULE)
#undef SCRIPT_LISTEN_RULE
};

// ---------------------------------------------------------------------------------------------------------
// Walker

class ParseTreeWalker {
public:
    // Depth-first in text order: a token goes to VisitTerminal, an error node to VisitErrorNode; a rule
    // context gets EnterEveryRule then its EnterRule, its children, then its ExitRule then ExitEveryRule.
    // The walk keeps its own stack rather than recursing, so a deep tree needs no deep call stack. A null
    // tree is not walked.
    static void Walk(ParseTreeListener& listener, const ParseTree* tree);
};

}  // namespace script
