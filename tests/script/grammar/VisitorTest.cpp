/*
 * Checks that walking a parse tree with a visitor or a listener makes the right calls in the right
 * order, and that child results combine as the base classes promise. Script texts are parsed into
 * trees, and two recursive functions derive the expected steps from each tree alone. Recording
 * classes then log the calls that a real walk makes, and the two logs are compared step by step. A
 * separate test shows that the texts reach the needed rules and labels. The last tests use small
 * visitors and listeners for result folding and for types that know nothing of the grammar.
 */
#include "script/grammar/CorvelParser.h"
#include "script/grammar/CorvelParserListener.h"
#include "script/grammar/CorvelParserVisitor.h"
#include "script/grammar/Utf.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace script;

namespace {

std::string Repeated(const std::string& part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += part;
    return out;
}

// Texts that together build a context of every rule and every labelled alternative that a script can
// reach, and the failed forms: error nodes, and a labelled rule's own context (a statement past the
// nesting limit fails before its alternative is chosen).
const std::vector<std::string> SCRIPTS = {
    "using UnityEngine.Vector3;",
    "int[] a = new int[] {1, 2}, b; float f = 1.5f; double d = 2; uint u = 0x1F;",
    "string s = \"x\" + @\"y\"; object o = null ?? true; char c = 'c';",
    "var l = new List<int> { 1, {2, 3} }; var p = new Vector3(1, 2, 3); var m = new int[3][]; var n = new[] {1};",
    "x = a.b[1, 2](2)++; t = typeof(List<>); i = int.MaxValue; k = 1.ToString(); h = 1.5#3;",
    "b = x is int? && y as string == null || !z; c = (a | b) ^ (c & d) << 2 >> 1 * 3 % 4 - -e;",
    "x >>= 2; y += 1; q = cond ? 1 : 2; g = (int a, int b) => a + b;",
    "int Add(int a, int b = 2) { return a + b; } void Log() => print(1); List<int> None(__arglist);",
    "if (a) b(); else { c(); } while (a) break; do continue; while (a); ;",
    "for (int i = 0, j = 1; i < 3; i++, j--) ; foreach (var x in xs) x(); function fn = null;",
    "switch (a) { case 1: default: return; }",
    "x = ; f(a;",
    Repeated("do ", 300),
};

// Owns the script whose tree the tests walk. Node pointers, including those kept in a Step, are
// used only while this object lives.
struct Parsed {
    std::unique_ptr<ParsedScript> script;
    const ParseTree* Root() const { return script->Root(); }
};

// Parses from the given entry rule, by default a statement list. Error text goes to a local
// stream, so the deliberately broken texts don't clutter the test output.
Parsed Parse(const std::string& text, EntryRule entry = EntryRule::StatementList) {
    std::ostringstream errors;  // the failed forms are meant
    return {std::make_unique<ParsedScript>(Utf8ToUtf16(text), entry, &errors)};
}

// Tells whether a context has its own Visit, Enter and Exit operations: it carries a label, or its
// rule is in the list of unlabelled rules. A labelled rule that failed before its alternative was
// chosen has Alt::None and isn't in that list, so it gives false.
bool HasOperations(const ParseTree* node) {
    if (node->GetAlt() != Alt::None) return true;
    switch (node->GetRule()) {
// Each list entry becomes one case label, and all of them fall through to the shared return true.
// The stem isn't needed here.
#define CASE(rule, stem) case Rule::rule:
        SCRIPT_GRAMMAR_CONTEXT_RULES(CASE)
#undef CASE
        return true;
        default: return false;
    }
}

// What a walk should see, from the tree alone: each node once in text order, rule contexts by class stem.
struct Step {
    std::string what;  // "Visit<stem>", "children" (a rule context without an operation), "token", "error"
    const ParseTree* node;
    // Compares the node by address, so two steps with the same name and text but different nodes
    // are unequal.
    bool operator==(const Step&) const = default;
};

// Lets a failed comparison print readable steps: the rule name for a context, the source text for
// a token or error node.
std::ostream& operator<<(std::ostream& out, const Step& s) {
    return out << s.what << " " << (s.node->IsRule() ? std::string(s.node->GetRuleName()) : s.node->GetTextUtf8());
}

// Builds the list in pre-order, a context before its children. Leaves return early through a void
// push_back.
void ExpectedVisits(const ParseTree* node, std::vector<Step>& out) {
    if (node->IsTerminal()) return out.push_back({"token", node});
    if (node->IsError()) return out.push_back({"error", node});
    out.push_back({HasOperations(node) ? "Visit" + node->ClassStem() : "children", node});
    for (size_t i = 0; i < node->ChildCount(); ++i) ExpectedVisits(node->GetChild(i), out);
}

// A context's generic enter comes before its specific one, and the exits mirror that around the
// children. A context without operations still gets the two generic steps.
void ExpectedEvents(const ParseTree* node, std::vector<Step>& out) {
    if (node->IsTerminal()) return out.push_back({"token", node});
    if (node->IsError()) return out.push_back({"error", node});
    out.push_back({"every enter", node});
    if (HasOperations(node)) out.push_back({"Enter" + node->ClassStem(), node});
    for (size_t i = 0; i < node->ChildCount(); ++i) ExpectedEvents(node->GetChild(i), out);
    if (HasOperations(node)) out.push_back({"Exit" + node->ClassStem(), node});
    out.push_back({"every exit", node});
}

// Records every call; each operation then visits the children, as the base visitor does.
class RecordingVisitor : public ICorvelParserVisitor<int> {
public:
    std::vector<Step> steps;

// Generates one override per label. The override keyword makes the build fail if the visitor
// interface has no such operation.
#define RECORD_LABEL(label, rule) \
    int Visit##label(const ParseTree* c) override { return Record("Visit" #label, c); }
    SCRIPT_GRAMMAR_LABELS(RECORD_LABEL)
#undef RECORD_LABEL
#define RECORD_RULE(rule, stem) \
    int Visit##stem(const ParseTree* c) override { return Record("Visit" #stem, c); }
    SCRIPT_GRAMMAR_CONTEXT_RULES(RECORD_RULE)
#undef RECORD_RULE

    int VisitChildren(const ParseTree* node) override {
        // Reached in two ways: from Record, which has already logged the context, or directly for
        // a context without an operation, which is logged here. The flag tells them apart, so no
        // context is logged twice.
        if (!inOperation) steps.push_back({"children", node});
        // Must be cleared before descending. Otherwise a child without an operation would look
        // already logged and its step would be missing.
        inOperation = false;
        return ICorvelParserVisitor<int>::VisitChildren(node);
    }
    int VisitTerminal(const ParseTree* node) override { return Record("token", node), 0; }
    int VisitErrorNode(const ParseTree* node) override { return Record("error", node), 0; }

private:
    bool inOperation = false;
    // Logs the call, then descends for rule contexts. Tokens and error nodes stop here and leave
    // the flag alone, as they have no children to visit.
    int Record(const char* what, const ParseTree* node) {
        steps.push_back({what, node});
        if (!node->IsRule()) return 0;
        inOperation = true;
        return VisitChildren(node);
    }
};

class RecordingListener : public ICorvelParserListener {
public:
    std::vector<Step> steps;

// Generates the enter and exit hooks of one label. Unlike the visitor, these don't descend,
// because the walker drives the traversal.
#define RECORD_LABEL(label, rule)                                                            \
    void Enter##label(const ParseTree* c) override { steps.push_back({"Enter" #label, c}); } \
    void Exit##label(const ParseTree* c) override { steps.push_back({"Exit" #label, c}); }
    SCRIPT_GRAMMAR_LABELS(RECORD_LABEL)
#undef RECORD_LABEL
#define RECORD_RULE(rule, stem)                                                            \
    void Enter##stem(const ParseTree* c) override { steps.push_back({"Enter" #stem, c}); } \
    void Exit##stem(const ParseTree* c) override { steps.push_back({"Exit" #stem, c}); }
    SCRIPT_GRAMMAR_CONTEXT_RULES(RECORD_RULE)
#undef RECORD_RULE

    void VisitTerminal(const ParseTree* node) override { steps.push_back({"token", node}); }
    void VisitErrorNode(const ParseTree* node) override { steps.push_back({"error", node}); }
    void EnterEveryRule(const ParseTree* c) override { steps.push_back({"every enter", c}); }
    void ExitEveryRule(const ParseTree* c) override { steps.push_back({"every exit", c}); }
};

// Adds what one tree contains to the caller's sets and flags, which are never reset here, so
// results build up over several trees.
void Reached(const ParseTree* node, std::set<int>& rules, std::set<Alt>& alts, bool& failedLabel, bool& error) {
    if (node->IsError()) error = true;
    if (!node->IsRule()) return;
    rules.insert(node->GetRuleIndex());
    if (node->GetAlt() != Alt::None) alts.insert(node->GetAlt());
    if (node->GetAlt() == Alt::None && !HasOperations(node)) failedLabel = true;  // a labelled rule's own context
    for (size_t i = 0; i < node->ChildCount(); ++i) Reached(node->GetChild(i), rules, alts, failedLabel, error);
}

}  // namespace

// The texts above reach every rule and label a script can build, so the walks below cover every operation.
TEST(ScriptVisitor, TextsReachEveryBuiltRuleAndLabel) {
    std::set<int> rules;
    std::set<Alt> alts;
    bool failedLabel = false, error = false;
    // The temporary tree lives until the end of this call. That is enough, since only rule indexes
    // and labels are kept, not nodes.
    for (const std::string& text : SCRIPTS) Reached(Parse(text).Root(), rules, alts, failedLabel, error);
    // Rules listed here are exempt: the check below passes for them whether or not a text reaches
    // them.
    const std::set<Rule> neverBuilt = {Rule::parameter_array, Rule::array_type};
#define CHECK_RULE(rule, stem) \
    EXPECT_TRUE(neverBuilt.count(Rule::rule) || rules.count(static_cast<int>(Rule::rule))) << #rule;
    SCRIPT_GRAMMAR_CONTEXT_RULES(CHECK_RULE)
#undef CHECK_RULE
    const std::set<Alt> neverBuiltAlts = {Alt::BaseAccessExpression, Alt::SizeofExpression, Alt::GotoStatement};
#define CHECK_LABEL(label, rule) EXPECT_TRUE(neverBuiltAlts.count(Alt::label) || alts.count(Alt::label)) << #label;
    SCRIPT_GRAMMAR_LABELS(CHECK_LABEL)
#undef CHECK_LABEL
    EXPECT_TRUE(failedLabel);
    EXPECT_TRUE(error);
}

TEST(ScriptVisitor, AcceptCallsTheOperationOfEachContextOnceInTextOrder) {
    for (const std::string& text : SCRIPTS) {
        Parsed p = Parse(text);
        std::vector<Step> expected;
        ExpectedVisits(p.Root(), expected);
        RecordingVisitor visitor;
        visitor.Visit(p.Root());
        EXPECT_EQ(visitor.steps, expected) << text;
    }
    // The other entry rules' roots.
    for (auto [text, entry] :
         {std::pair{"a < b ? c : d", EntryRule::Expression}, {"x[0] -= 1", EntryRule::Assignment}}) {
        Parsed p = Parse(text, entry);
        std::vector<Step> expected;
        ExpectedVisits(p.Root(), expected);
        RecordingVisitor visitor;
        // Starts from the node instead of the visitor, as the loop above does with Visit. Both
        // ways in must give the same steps.
        p.Root()->Accept(visitor);
        EXPECT_EQ(visitor.steps, expected) << text;
    }
}

TEST(ScriptVisitor, WalkerEntersAndExitsEachContextInTextOrder) {
    for (const std::string& text : SCRIPTS) {
        Parsed p = Parse(text);
        std::vector<Step> expected;
        ExpectedEvents(p.Root(), expected);
        RecordingListener listener;
        ParseTreeWalker::Walk(listener, p.Root());
        EXPECT_EQ(listener.steps, expected) << text;
    }
}

namespace {

// Base visitors whose results show how child results combine: the token's text at each token.
class TextsVisitor : public CorvelParserBaseVisitor<std::string> {
public:
    std::string VisitTerminal(const ParseTree* node) override { return node->GetTextUtf8(); }
};

class JoiningVisitor : public TextsVisitor {
protected:
    // A visible default result marks each context where folding starts, so the final string shows
    // the nesting.
    std::string DefaultResult() override { return "<"; }
    std::string AggregateResult(std::string aggregate, std::string next) override { return aggregate + next; }
};

// Overrides one operation; the base visitor's operations carry its results up.
class IdentifierVisitor : public CorvelParserBaseVisitor<std::string> {
public:
    // Doesn't descend, so the result is made from the identifier's whole text. Tokens elsewhere
    // give the default empty string.
    std::string VisitIdentifier(const ParseTree* c) override { return "id:" + c->GetTextUtf8(); }
};

// Not the grammar's visitor: every rule context gets VisitChildren.
class PlainVisitor : public ParseTreeVisitor<std::string> {
public:
    int childVisits = 0;
    std::string VisitChildren(const ParseTree* node) override {
        ++childVisits;
        return ParseTreeVisitor<std::string>::VisitChildren(node);
    }
    std::string VisitTerminal(const ParseTree* node) override { return node->GetTextUtf8(); }

protected:
    std::string AggregateResult(std::string aggregate, std::string next) override { return aggregate + next; }
};

// Searches in pre-order and returns the first match, which may be the start node itself, or null
// if there is none.
const ParseTree* Find(const ParseTree* node, Rule rule) {
    if (node->Is(rule)) return node;
    for (size_t i = 0; i < node->ChildCount(); ++i)
        if (const ParseTree* found = Find(node->GetChild(i), rule)) return found;
    return nullptr;
}

}  // namespace

TEST(ScriptVisitor, BaseVisitorKeepsTheLastChildsResult) {
    Parsed p = Parse("x = a + b; f(c);");
    const ParseTree* additive = Find(p.Root(), Rule::additive_expression);
    TextsVisitor texts;
    EXPECT_EQ(texts.Visit(p.Root()), ";");
    // The children of a + b give "a", "+" and "b" in turn, and each result replaces the one
    // before.
    EXPECT_EQ(texts.Visit(additive), "b");
    EXPECT_EQ(texts.Visit(Find(p.Root(), Rule::method_invocation)), ")");
    EXPECT_EQ(texts.Visit(nullptr), "");
    // Every child is visited once, in order, folded from the default result on.
    Parsed call = Parse("f();");
    // Each context starts with one "<". Three nested contexts lead down to f, giving "<<<f", and
    // the method invocation adds "<" followed by its two tokens, giving "<()".
    EXPECT_EQ(JoiningVisitor().Visit(Find(call.Root(), Rule::primary_expression)), "<<<f<()");
    IdentifierVisitor ids;
    // The right operand is the last child, so its "id:b" replaces both the result for a and the
    // empty result of the "+" token.
    EXPECT_EQ(ids.Visit(additive), "id:b");
    EXPECT_EQ(ids.Visit(Find(p.Root(), Rule::assignment)->GetChild(0)), "id:x");
    EXPECT_EQ(ids.Visit(p.Root()), "");  // the last child is the ";" token
}

TEST(ScriptVisitor, VisitorsAndListenersThatAreNotTheGrammarsGetTheGenericCalls) {
    Parsed p = Parse("x[0] = y + 1", EntryRule::Assignment);
    ASSERT_TRUE(p.Root()->Is(Rule::assignment));
    ASSERT_EQ(p.Root()->ChildCount(), 3u);
    PlainVisitor plain;
    // Spaces aren't tokens in the tree, so the joined text has none.
    EXPECT_EQ(p.Root()->Accept(plain), "x[0]=y+1");
    int contexts = 0;
    std::vector<Step> steps;
    ExpectedVisits(p.Root(), steps);
    // Counts the rule contexts in the tree. This number is the yardstick for the child visits
    // above and for the enters and exits below.
    for (const Step& s : steps) contexts += s.node->IsRule() ? 1 : 0;
    EXPECT_EQ(plain.childVisits, contexts);

    // A listener without the grammar's hooks, which sees just tokens and the generic enter and
    // exit calls.
    class Tokens : public ParseTreeListener {
    public:
        std::string text;
        int enters = 0, exits = 0;
        void VisitTerminal(const ParseTree* node) override { text += node->GetTextUtf8(); }
        void EnterEveryRule(const ParseTree*) override { ++enters; }
        void ExitEveryRule(const ParseTree*) override { ++exits; }
    } tokens;
    ParseTreeWalker::Walk(tokens, p.Root());
    EXPECT_EQ(tokens.text, "x[0]=y+1");
    EXPECT_EQ(tokens.enters, contexts);
    EXPECT_EQ(tokens.exits, contexts);
    // Entering and leaving a context with it is no call at all, and a grammar listener's hooks go unused
    // on tokens.
    p.Root()->EnterRule(tokens);
    p.Root()->ExitRule(tokens);
    // The count is unchanged because the generic enter call comes from the walker, not from the
    // node's own EnterRule.
    EXPECT_EQ(tokens.enters, contexts);
    RecordingListener grammar;
    // Child 1 is the operator's context, and its first child is the token itself. A token has no
    // enter hook, so this adds no step.
    p.Root()->GetChild(1)->GetChild(0)->EnterRule(grammar);  // the "=" token
    p.Root()->EnterRule(grammar);
    p.Root()->ExitRule(grammar);
    // Just the two specific hooks appear, with no "every enter" or "every exit", since no walker
    // took part.
    EXPECT_EQ(grammar.steps, (std::vector<Step>{{"EnterAssignment", p.Root()}, {"ExitAssignment", p.Root()}}));
}
