#pragma once
// The parse tree of one script: one node type for rule contexts, tokens and error nodes. A rule context
// knows its rule index (and, for the three labelled rules, the label of the alternative read), its
// children in input order, its first and last token, and whether the rule failed. Readers such as the
// syntax-tree builder find children by position; nodes live in the parser's storage and die with it.

#include "script/grammar/Token.h"
#include "script/grammar/Vocabulary.h"

#include <cstdint>
#include <string>
#include <vector>

namespace script {

class ParseTree {
public:
    enum class Kind : uint8_t { Rule, Terminal, Error };

    Kind GetKind() const { return static_cast<Kind>(_bits & KIND_MASK); }
    bool IsRule() const { return GetKind() == Kind::Rule; }
    bool IsTerminal() const { return GetKind() == Kind::Terminal; }
    // A token that error repair skipped, or made up ("<missing ';'>").
    bool IsError() const { return GetKind() == Kind::Error; }

    // Rule contexts: the rule (its index in ParserRuleNames()) and the label of the alternative read.
    Rule GetRule() const { return _rule; }
    int GetRuleIndex() const { return IsRule() ? static_cast<int>(_rule) : -1; }
    Alt GetAlt() const { return _alt; }
    std::string_view GetRuleName() const { return RuleName(_rule); }
    // The class stem of the context: "IfStatement", "Type_", "Primary_expression" ("" for tokens).
    std::string ClassStem() const;
    // True when this is a context of `rule` (and, when given, of the labelled alternative `alt`).
    bool Is(Rule rule) const { return IsRule() && _rule == rule; }
    bool Is(Alt alt) const { return IsRule() && _alt == alt; }
    // The rule failed: it keeps the children read before the failure and any error nodes of its repair.
    bool HasError() const { return (_bits & FAILED_BIT) != 0; }

    // Children by position; GetChild returns null outside 0..ChildCount()-1.
    size_t ChildCount() const { return _childCount; }
    const ParseTree* GetChild(size_t i) const { return i < _childCount ? Children()[i] : nullptr; }
    const ParseTree* GetParent() const { return _parent; }
    // The child rule context at `i` when it is a context of `rule`, else null.
    const ParseTree* GetChild(size_t i, Rule rule) const;
    // The token at `i` when the child there is a token (not an error node), else null.
    const Token* GetChildToken(size_t i) const;

    // Tokens and error nodes: their token. Rule contexts: null.
    const Token* GetToken() const { return IsRule() ? nullptr : _start; }
    // The first and last token of the node. A rule context that read no token has its start at the token
    // that followed and its stop at the token before (or null).
    const Token* GetStart() const { return _start; }
    const Token* GetStop() const { return _stop; }
    int32_t GetLine() const { return _start ? _start->line : 0; }

    // The texts of all tokens and error nodes below, joined with nothing between them.
    std::u16string GetText() const;
    std::string GetTextUtf8() const;

    // `pe` of a primary expression and `first`/`second` of the pair rules are children 0 and 1.
    const ParseTree* Pe() const { return Is(Rule::primary_expression) ? GetChild(0) : nullptr; }
    const Token* First() const { return GetChildToken(0); }
    const Token* Second() const { return GetChildToken(1); }

private:
    friend class CorvelParser;
    static constexpr uint8_t KIND_MASK = 3;
    static constexpr uint8_t FAILED_BIT = 4;

    ParseTree() = default;
    void AppendText(std::u16string& out) const;
    // The children are stored right after the node, in the same allocation.
    const ParseTree* const* Children() const { return reinterpret_cast<const ParseTree* const*>(this + 1); }

    const ParseTree* _parent = nullptr;
    const Token* _start = nullptr;
    const Token* _stop = nullptr;
    uint32_t _childCount = 0;
    Rule _rule = Rule::COUNT;
    Alt _alt = Alt::None;
    uint8_t _bits = 0; // kind, and FAILED_BIT for a rule that failed
};
static_assert(sizeof(ParseTree) % alignof(ParseTree*) == 0);

// Every error node below `node`, depth-first in text order.
std::vector<const ParseTree*> FindErrorNodes(const ParseTree* node);

// The tree in the layout of the script compiler's tree dump: one line per node; a rule context prints its
// rule name only when it has two or more children (always when `verbose`), and its children are indented
// four more blanks only then; tokens and error nodes print their text.
std::string DumpTree(const ParseTree* node, bool verbose = false, int indentLevel = 0);

} // namespace script
