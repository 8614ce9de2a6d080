// The listener dispatch of rule contexts and the tree walker.

#include "script/grammar/CorvelParserListener.h"

#include <vector>

namespace script {

namespace {

// Turns a rule node into a call of the listener operation for its class, and walks a tree making
// those calls. Switches built from the grammar's macro lists pick the operation: the label is
// tried first and its return skips the rule switch, so a node gets one operation or none. Walk
// uses the same dispatch as EnterRule and ExitRule, with the generic callbacks around it.
void Enter(ICorvelParserListener& listener, const ParseTree* context) {
    switch (context->GetAlt()) {
#define SCRIPT_ENTER_LABEL(label, rule) \
    case Alt::label: return listener.Enter##label(context);
        SCRIPT_GRAMMAR_LABELS(SCRIPT_ENTER_LABEL)
#undef SCRIPT_ENTER_LABEL
        default: break;
    }
    switch (context->GetRule()) {
#define SCRIPT_ENTER_RULE(rule, stem) \
    case Rule::rule: return listener.Enter##stem(context);
        SCRIPT_GRAMMAR_CONTEXT_RULES(SCRIPT_ENTER_RULE)
#undef SCRIPT_ENTER_RULE
        default: break;  // a labelled rule that failed before its alternative was chosen
    }
}

void Exit(ICorvelParserListener& listener, const ParseTree* context) {
    switch (context->GetAlt()) {
#define SCRIPT_EXIT_LABEL(label, rule) \
    case Alt::label: return listener.Exit##label(context);
        SCRIPT_GRAMMAR_LABELS(SCRIPT_EXIT_LABEL)
#undef SCRIPT_EXIT_LABEL
        default: break;
    }
    switch (context->GetRule()) {
#define SCRIPT_EXIT_RULE(rule, stem) \
    case Rule::rule: return listener.Exit##stem(context);
        SCRIPT_GRAMMAR_CONTEXT_RULES(SCRIPT_EXIT_RULE)
#undef SCRIPT_EXIT_RULE
        default: break;
    }
}

}  // namespace

void ParseTree::EnterRule(ParseTreeListener& listener) const {
    ICorvelParserListener* grammar = listener.AsCorvelParserListener();
    if (grammar && IsRule()) Enter(*grammar, this);
}

void ParseTree::ExitRule(ParseTreeListener& listener) const {
    ICorvelParserListener* grammar = listener.AsCorvelParserListener();
    if (grammar && IsRule()) Exit(*grammar, this);
}

void ParseTreeWalker::Walk(ParseTreeListener& listener, const ParseTree* tree) {
    if (!tree) return;
    // Looked up once for the whole walk; when null, only the generic callbacks run.
    ICorvelParserListener* grammar = listener.AsCorvelParserListener();
    struct Open {
        const ParseTree* context;
        size_t next, count;
    };
    std::vector<Open> open;
    auto reach = [&](const ParseTree* node) {
        if (node->IsTerminal()) return listener.VisitTerminal(node);
        if (node->IsError()) return listener.VisitErrorNode(node);
        listener.EnterEveryRule(node);
        if (grammar) Enter(*grammar, node);
        // A rule with two tokens starts as {node, 0, 2}: two passes visit them, and the third
        // finds next == count and exits it. A childless rule exits on the next pass.
        open.push_back({node, 0, node->ChildCount()});
    };
    reach(tree);
    while (!open.empty()) {
        Open& top = open.back();
        if (top.next < top.count) {
            // The index must advance before the call, since reach may grow the vector and leave
            // top dangling.
            reach(top.context->GetChild(top.next++));
            continue;
        }
        // Copied out first because pop_back destroys the entry top refers to.
        const ParseTree* context = top.context;
        open.pop_back();
        if (grammar) Exit(*grammar, context);
        listener.ExitEveryRule(context);
    }
}

}  // namespace script
