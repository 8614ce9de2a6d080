#pragma once
// The parse tree of one script: one node type for rule contexts, tokens and error nodes. A rule context
// knows its rule index (and, for the three labelled rules, the label of the alternative read), its
// children in input order, its first and last token, and whether the rule failed. Readers such as the
// syntax-tree builder find children by position; nodes live in the parser's storage and die with it.
//
// Storage (TreeStorage): every node is 8 bytes in one array, in the order the parser finishes them (each
// rule after its children), held in 64 KB chunks aligned to their size so that a node finds its storage
// from its own address. A rule's single child is the node just before it; the children of a rule with
// more are listed in a side table. Tokens are the token stream's own records; a node holds the token's
// position. A node's parent is found by walking down from the root (the depth of the tree, not its size).

#include "script/grammar/Token.h"
#include "script/grammar/TokenStream.h"
#include "script/grammar/Vocabulary.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace script {

class TreeStorage;
class ParseTreeListener;
template <class T>
class ParseTreeVisitor;

class ParseTree {
public:
    enum class Kind : uint8_t { Rule, Terminal, Error };

    Kind GetKind() const { return static_cast<Kind>(_bits & KIND_MASK); }
    bool IsRule() const { return GetKind() == Kind::Rule; }
    bool IsTerminal() const { return GetKind() == Kind::Terminal; }
    // A token that error repair skipped, or made up ("<missing ';'>").
    bool IsError() const { return GetKind() == Kind::Error; }

    // Rule contexts: the rule (its index in ParserRuleNames()) and the label of the alternative read.
    Rule GetRule() const { return static_cast<Rule>((_bits >> RULE_SHIFT) & RULE_MASK); }
    int GetRuleIndex() const { return IsRule() ? static_cast<int>(GetRule()) : -1; }
    Alt GetAlt() const { return static_cast<Alt>((_bits >> ALT_SHIFT) & ALT_MASK); }
    std::string_view GetRuleName() const { return RuleName(GetRule()); }
    // The class stem of the context: "IfStatement", "Type_", "Primary_expression" ("" for tokens).
    std::string ClassStem() const;
    // True when this is a context of `rule` (and, when given, of the labelled alternative `alt`).
    bool Is(Rule rule) const { return IsRule() && GetRule() == rule; }
    bool Is(Alt alt) const { return IsRule() && GetAlt() == alt; }
    // The rule failed: it keeps the children read before the failure and any error nodes of its repair.
    bool HasError() const { return (_bits & FAILED_BIT) != 0; }

    // Children by position; GetChild returns null outside 0..ChildCount()-1.
    size_t ChildCount() const;
    const ParseTree* GetChild(size_t i) const;
    const ParseTree* GetParent() const;
    // The child rule context at `i` when it is a context of `rule`, else null.
    const ParseTree* GetChild(size_t i, Rule rule) const;
    // The token at `i` when the child there is a token (not an error node), else null.
    const Token* GetChildToken(size_t i) const;

    // Tokens and error nodes: their token. Rule contexts: null.
    const Token* GetToken() const;
    // The first and last token of the node. A rule context that read no token has its start at the token
    // that followed and its stop at the token before (or null).
    const Token* GetStart() const;
    const Token* GetStop() const;
    int32_t GetLine() const;

    // The texts of all tokens and error nodes below, joined with nothing between them.
    std::u16string GetText() const;
    std::string GetTextUtf8() const;

    // `pe` of a primary expression and `first`/`second` of the pair rules are children 0 and 1.
    const ParseTree* Pe() const { return Is(Rule::primary_expression) ? GetChild(0) : nullptr; }
    const Token* First() const { return GetChildToken(0); }
    const Token* Second() const { return GetChildToken(1); }

    // Hands the node to a visitor: a rule context to the grammar visitor's operation for its class
    // (`VisitIfStatement`, `VisitType_`), or to the visitor's VisitChildren when the visitor is not the
    // grammar's or the context has no operation; a token to VisitTerminal, an error node to VisitErrorNode.
    // Defined in CorvelParserVisitor.h.
    template <class T>
    T Accept(ParseTreeVisitor<T>& visitor) const;
    // A rule context calls the grammar listener's `Enter<stem>` or `Exit<stem>` for its class; nothing
    // happens for a listener that is not the grammar's, a token or an error node (CorvelParserListener.h).
    void EnterRule(ParseTreeListener& listener) const;
    void ExitRule(ParseTreeListener& listener) const;

private:
    friend class CorvelParser;
    friend class TreeStorage;

    // _bits: kind (2 bits), failed (1), rule (7), label (5), shape of the children (2), and the number of
    // children (15) for the shape SEVERAL. The last child is always the node just before its rule.
    // Shapes: none; one; SEVERAL, whose others are listed in the side table from _value; LISTED, for a
    // count too large for the bits, where the side table holds the count and then every child.
    static constexpr uint32_t KIND_MASK = 3;
    static constexpr uint32_t FAILED_BIT = 4;
    static constexpr uint32_t RULE_SHIFT = 3, RULE_MASK = 127;
    static constexpr uint32_t ALT_SHIFT = 10, ALT_MASK = 31;
    static constexpr uint32_t SHAPE_SHIFT = 15;
    static constexpr uint32_t NO_CHILD = 0, ONE_CHILD = 1, SEVERAL_CHILDREN = 2, LISTED_CHILDREN = 3;
    static constexpr uint32_t COUNT_SHIFT = 17, COUNT_LIMIT = (1u << 15) - 1;

    // Tokens: the token's position in the stream (MADE_TOKEN set: among the tokens made up by repairs).
    // Rules with no child or one: the stream position of their first token (for none, of the token that
    // followed). Rules with several children: where their list starts in the side table.
    static constexpr uint32_t MADE_TOKEN = 0x80000000u;

    ParseTree(uint32_t value, uint32_t bits) : _value(value), _bits(bits) {}
    uint32_t Shape() const { return (_bits >> SHAPE_SHIFT) & 3; }
    const TreeStorage& Storage() const;
    uint32_t Index() const;
    void AppendText(std::u16string& out) const;
    // Stream position of the node's first token (for a made-up token, of the token current when it was
    // made).
    int32_t StartPosition() const;

    uint32_t _value;
    uint32_t _bits;
};
static_assert(sizeof(ParseTree) == 8);

// The nodes of one parse, with the tokens made up by repairs. Made and filled by the parser.
class TreeStorage {
public:
    explicit TreeStorage(TokenStream& tokens);
    ~TreeStorage();
    TreeStorage(const TreeStorage&) = delete;
    TreeStorage& operator=(const TreeStorage&) = delete;

    // Node numbers run from 0 in the order nodes are added; a few numbers (the chunk headers) are skipped.
    uint32_t End() const { return _end; }
    ParseTree* At(uint32_t index) const {
        return reinterpret_cast<ParseTree*>(_chunks[index >> SLOT_BITS]) + (index & SLOT_MASK);
    }
    // The node before `index` in the order nodes were added.
    static uint32_t Previous(uint32_t index) {
        return (index & SLOT_MASK) == HEADER_SLOTS ? index - 1 - HEADER_SLOTS : index - 1;
    }
    uint32_t Add(uint32_t value, uint32_t bits) {
        if ((_end & SLOT_MASK) == 0) StartChunk();
        new (At(_end)) ParseTree(value, bits);
        return _end++;
    }
    // Children lists of rules with more than one child, in 64 KB chunks (a list never spans two; a longer
    // one has a block of its own).
    uint32_t AddList(const uint32_t* children, uint32_t count, bool withCount);
    const uint32_t* List(uint32_t at) const {
        if (at & BIG_LIST) return _bigLists[at & ~BIG_LIST].get();
        return _listChunks[at >> LIST_BITS].get() + (at & LIST_MASK);
    }
    // What has been added so far; Rollback drops what was added after (a speculative read).
    struct Mark {
        uint32_t nodes, lists, bigLists;
    };
    Mark GetMark() const { return {_end, _listEnd, static_cast<uint32_t>(_bigLists.size())}; }
    void Rollback(const Mark& mark);

    // A token made up by a repair, with the stream position of the token that was current.
    uint32_t AddMadeToken(const Token& token, std::u16string text, int32_t currentPosition);
    const Token& TokenAt(uint32_t value) const;
    int32_t PositionOf(uint32_t value) const {
        if (value & ParseTree::MADE_TOKEN) return _madePositions[value & ~ParseTree::MADE_TOKEN];
        return static_cast<int32_t>(value);
    }

    void SetRoot(uint32_t root) { _root = root; }
    uint32_t Root() const { return _root; }
    const TokenStream& Tokens() const { return _tokens; }

    static constexpr size_t CHUNK_BYTES = 64 * 1024;

private:
    static constexpr uint32_t SLOT_BITS = 13;  // 8192 slots of 8 bytes per chunk
    static constexpr uint32_t SLOT_MASK = (1u << SLOT_BITS) - 1;
    static constexpr uint32_t HEADER_SLOTS = 2;  // the chunk header: the storage and the chunk's number
    friend class ParseTree;
    // Opens the chunk that node number `_end` begins, behind its header.
    void StartChunk();
    struct ChunkHeader {
        const TreeStorage* storage;
        uint32_t first;  // number of the chunk's slot 0
        uint32_t unused;
    };
    static_assert(sizeof(ChunkHeader) == HEADER_SLOTS * sizeof(ParseTree));

    TokenStream& _tokens;
    std::vector<void*> _chunks;
    uint32_t _end = 0;
    static constexpr uint32_t LIST_BITS = 14;  // 16384 entries of 4 bytes per list chunk
    static constexpr uint32_t LIST_MASK = (1u << LIST_BITS) - 1;
    static constexpr uint32_t BIG_LIST = 0x80000000u;
    std::vector<std::unique_ptr<uint32_t[]>> _listChunks;
    std::vector<std::unique_ptr<uint32_t[]>> _bigLists;
    uint32_t _listEnd = 0;
    std::deque<Token> _madeTokens;
    struct MadeText {
        std::u16string chars;
        std::u16string_view view;  // of `chars`, which the made token's text points to
    };
    std::deque<MadeText> _madeTexts;
    std::vector<int32_t> _madePositions;
    uint32_t _root = 0;
};

// ---------------------------------------------------------------------------------------------------------
// Navigation in place (the syntax-tree builder and the parser call these for every node)

inline const TreeStorage& ParseTree::Storage() const {
    auto chunk = reinterpret_cast<uintptr_t>(this) & ~(uintptr_t(TreeStorage::CHUNK_BYTES) - 1);
    return *reinterpret_cast<const TreeStorage::ChunkHeader*>(chunk)->storage;
}

inline uint32_t ParseTree::Index() const {
    auto address = reinterpret_cast<uintptr_t>(this);
    auto chunk = address & ~(uintptr_t(TreeStorage::CHUNK_BYTES) - 1);
    return reinterpret_cast<const TreeStorage::ChunkHeader*>(chunk)->first +
           static_cast<uint32_t>((address - chunk) / sizeof(ParseTree));
}

inline size_t ParseTree::ChildCount() const {
    switch (Shape()) {
        case ONE_CHILD: return 1;
        case SEVERAL_CHILDREN: return _bits >> COUNT_SHIFT;
        case LISTED_CHILDREN: return Storage().List(_value)[0];
        default: return 0;
    }
}

inline const ParseTree* ParseTree::GetChild(size_t i) const {
    switch (Shape()) {
        case ONE_CHILD: return i == 0 ? Storage().At(TreeStorage::Previous(Index())) : nullptr;
        case SEVERAL_CHILDREN: {
            size_t n = _bits >> COUNT_SHIFT;
            const TreeStorage& storage = Storage();
            if (i + 1 < n) return storage.At(storage.List(_value)[i]);
            return i + 1 == n ? storage.At(TreeStorage::Previous(Index())) : nullptr;
        }
        case LISTED_CHILDREN: {
            const TreeStorage& storage = Storage();
            const uint32_t* list = storage.List(_value);
            return i < list[0] ? storage.At(list[1 + i]) : nullptr;
        }
        default: return nullptr;
    }
}

inline int32_t ParseTree::StartPosition() const {
    const ParseTree* node = this;
    while (node->IsRule()) {
        if (node->Shape() == NO_CHILD || node->Shape() == ONE_CHILD) return static_cast<int32_t>(node->_value);
        node = node->GetChild(0);
    }
    return node->Storage().PositionOf(node->_value);
}

inline const Token& TreeStorage::TokenAt(uint32_t value) const {
    if (value & ParseTree::MADE_TOKEN) return _madeTokens[value & ~ParseTree::MADE_TOKEN];
    return _tokens.Visible(static_cast<int32_t>(value));
}

inline const Token* ParseTree::GetToken() const { return IsRule() ? nullptr : &Storage().TokenAt(_value); }

inline const Token* ParseTree::GetStart() const {
    if (!IsRule()) return GetToken();
    const TokenStream& tokens = Storage().Tokens();
    return &tokens.Visible(std::min(StartPosition(), tokens.VisibleCount() - 1));
}

inline int32_t ParseTree::GetLine() const {
    const Token* start = GetStart();
    return start ? start->line : 0;
}

// Every error node below `node`, depth-first in text order.
std::vector<const ParseTree*> FindErrorNodes(const ParseTree* node);

// The tree in the layout of the script compiler's tree dump: one line per node; a rule context prints its
// rule name only when it has two or more children (always when `verbose`), and its children are indented
// four more blanks only then; tokens and error nodes print their text.
std::string DumpTree(const ParseTree* node, bool verbose = false, int indentLevel = 0);

}  // namespace script
