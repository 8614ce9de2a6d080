#pragma once
// Visitors of the parse tree.
//
// Sections:
//   ParseTreeVisitor<T>        the generic visitor: a node, its children, a token, an error node
//   ICorvelParserVisitor<T>    one operation per context class, Visit followed by the class stem
//   CorvelParserBaseVisitor<T> every operation visits the children and keeps the last child's result
//   ParseTree::Accept          hands a node to the operation of its class
//
// The tree has one node type, so a context's class is its rule and, for the three labelled rules, the label
// of the alternative read; Accept switches on those. Operations are declared in the grammar's order: the
// labels of simple_embedded_statement, primary_expression_start and statement, then the other rules by rule
// index. The syntax-tree builder walks the tree by its own dispatch and does not go through these.

#include "script/grammar/ParseTree.h"
#include "script/grammar/Vocabulary.h"

#include <cstddef>
#include <utility>

namespace script {

template <class T> class ICorvelParserVisitor;

// ---------------------------------------------------------------------------------------------------------
// Generic visitor

template <class T> class ParseTreeVisitor {
public:
    virtual ~ParseTreeVisitor() = default;

    // The node's Accept (null gives the default result).
    virtual T Visit(const ParseTree* tree) { return tree ? tree->Accept(*this) : DefaultResult(); }
    // Accepts each child once, in order, folding their results into the default result with AggregateResult.
    virtual T VisitChildren(const ParseTree* node) {
        T result = DefaultResult();
        if (!node) return result;
        const size_t count = node->ChildCount();
        for (size_t i = 0; i < count; ++i)
            result = AggregateResult(std::move(result), node->GetChild(i)->Accept(*this));
        return result;
    }
    virtual T VisitTerminal(const ParseTree* /*node*/) { return DefaultResult(); }
    virtual T VisitErrorNode(const ParseTree* /*node*/) { return DefaultResult(); }

    // This visitor as the grammar's visitor, or null when it is not one.
    virtual ICorvelParserVisitor<T>* AsCorvelParserVisitor() { return nullptr; }

protected:
    virtual T DefaultResult() { return T(); }
    // Keeps the result of the child just visited, whatever the earlier ones gave.
    virtual T AggregateResult(T /*aggregate*/, T nextResult) { return nextResult; }
};

// ---------------------------------------------------------------------------------------------------------
// Grammar visitor

template <class T> class ICorvelParserVisitor : public ParseTreeVisitor<T> {
public:
#define SCRIPT_VISIT_LABEL(label, rule) virtual T Visit##label(const ParseTree* context) = 0;
    SCRIPT_GRAMMAR_LABELS(SCRIPT_VISIT_LABEL)
#undef SCRIPT_VISIT_LABEL
#define SCRIPT_VISIT_RULE(rule, stem) virtual T Visit##stem(const ParseTree* context) = 0;
    SCRIPT_GRAMMAR_CONTEXT_RULES(SCRIPT_VISIT_RULE)
#undef SCRIPT_VISIT_RULE

    ICorvelParserVisitor<T>* AsCorvelParserVisitor() final { return this; }
};

// ---------------------------------------------------------------------------------------------------------
// Base visitor

template <class T> class CorvelParserBaseVisitor : public ICorvelParserVisitor<T> {
public:
#define SCRIPT_VISIT_LABEL(label, rule) \
    T Visit##label(const ParseTree* context) override { return this->VisitChildren(context); }
    SCRIPT_GRAMMAR_LABELS(SCRIPT_VISIT_LABEL)
#undef SCRIPT_VISIT_LABEL
#define SCRIPT_VISIT_RULE(rule, stem) \
    T Visit##stem(const ParseTree* context) override { return this->VisitChildren(context); }
    SCRIPT_GRAMMAR_CONTEXT_RULES(SCRIPT_VISIT_RULE)
#undef SCRIPT_VISIT_RULE

    // The labelled rule's own context, which stands in a tree only when the rule failed before choosing an
    // alternative; Accept hands such a context to VisitChildren, so this is not called.
    virtual T VisitPrimary_expression_start(const ParseTree* context) { return this->VisitChildren(context); }
};

// ---------------------------------------------------------------------------------------------------------
// Accept

template <class T> T ParseTree::Accept(ParseTreeVisitor<T>& visitor) const {
    if (IsTerminal()) return visitor.VisitTerminal(this);
    if (IsError()) return visitor.VisitErrorNode(this);
    if (ICorvelParserVisitor<T>* grammar = visitor.AsCorvelParserVisitor()) {
        switch (GetAlt()) {
#define SCRIPT_ACCEPT_LABEL(label, rule) \
    case Alt::label: return grammar->Visit##label(this);
            SCRIPT_GRAMMAR_LABELS(SCRIPT_ACCEPT_LABEL)
#undef SCRIPT_ACCEPT_LABEL
            default: break;
        }
        switch (GetRule()) {
#define SCRIPT_ACCEPT_RULE(rule, stem) \
    case Rule::rule: return grammar->Visit##stem(this);
            SCRIPT_GRAMMAR_CONTEXT_RULES(SCRIPT_ACCEPT_RULE)
#undef SCRIPT_ACCEPT_RULE
            default: break;  // a labelled rule that failed before its alternative was chosen
        }
    }
    return visitor.VisitChildren(this);
}

}  // namespace script
