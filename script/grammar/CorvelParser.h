#pragma once
// The script language's parser: a hand-written recursive-descent reader over the default-channel tokens
// that builds the parse tree (ParseTree), settles the grammar's competing readings by looking ahead, and
// repairs syntax errors locally (skipping a stray token, making up a missing one, or skipping to a token
// that can follow) so that every entry rule returns a tree. Errors go to the error output and to
// SyntaxErrors(); skipped and made-up tokens stand in the tree as error nodes.
//
// Nesting limit: expressions, statements, blocks, prefix operators, type arguments and initialisers may
// nest at most MAX_NESTING_DEPTH levels deep (1,000 nested parentheses exceed it). Deeper nesting is a
// syntax error: the token where the limit was passed becomes an error node and the parse stops there, so
// the rest of the text is not read.

#include "script/grammar/CorvelLexer.h"
#include "script/grammar/ParseTree.h"
#include "script/grammar/TokenStream.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace script {

struct SyntaxError {
    int32_t line = 0;
    int32_t column = 0;
    std::string message;  // without the "line L:C " prefix
};

// The three entry rules that the script compiler starts from.
enum class EntryRule { StatementList, Expression, Assignment };

// Takes the top-level statements of a statement-list parse one at a time, as soon as each is read, so that
// a reader can be done with a statement's tree before the next is read. The parser then drops the
// statement's nodes (and the tokens before it); the tree it returns holds only what it did not hand over.
// It hands over only while the parse has met no syntax error: from the first error on (the statement that
// has it included), statements stay in the tree, with their error nodes.
class StatementSink {
public:
    virtual ~StatementSink() = default;
    // `statement` is valid during the call only.
    virtual void Take(const ParseTree* statement) = 0;
};

// A set of token types, end of input included.
struct TokenSet {
    uint64_t words[3] = {0, 0, 0};
    static constexpr int Bit(int32_t type) { return type < 0 ? 0 : type; }
    constexpr TokenSet() = default;
    constexpr TokenSet(std::initializer_list<int32_t> types) {
        for (int32_t t : types) Add(t);
    }
    constexpr void Add(int32_t type) { words[Bit(type) >> 6] |= uint64_t(1) << (Bit(type) & 63); }
    constexpr bool Has(int32_t type) const { return (words[Bit(type) >> 6] >> (Bit(type) & 63)) & 1; }
    constexpr TokenSet operator|(const TokenSet& o) const {
        TokenSet r;
        for (int i = 0; i < 3; ++i) r.words[i] = words[i] | o.words[i];
        return r;
    }
};

class CorvelParser {
public:
    static constexpr int MAX_NESTING_DEPTH = 256;

    // The stream (and the text under it) must outlive the parser; the tree lives as long as the parser.
    explicit CorvelParser(TokenStream& tokens, std::ostream* errorOutput = StandardError());
    ~CorvelParser();
    CorvelParser(const CorvelParser&) = delete;
    CorvelParser& operator=(const CorvelParser&) = delete;

    // Entry rules. Call one of them once. Each reads the longest prefix it accepts and leaves the rest unread.
    const ParseTree* statement_list();
    const ParseTree* expression();
    const ParseTree* assignment();
    const ParseTree* Parse(EntryRule entry);

    const std::vector<SyntaxError>& SyntaxErrors() const { return _errors; }
    // True once the nesting limit stopped the parse: the text after that point was not read.
    bool TooDeepAborted() const { return _aborted; }

    // Hands the top-level statements of statement_list() to `sink` (see StatementSink). Set before parsing.
    void SetStatementSink(StatementSink* sink) { _sink = sink; }

    // The grammar's conditions: rule 77 (right_arrow) with condition 0, rule 78 (right_shift) with 1 and
    // rule 79 (right_shift_assignment) with 2 hold when the node's two tokens are adjacent in the full token
    // sequence; every other condition holds.
    static bool Sempred(const ParseTree* node, int ruleIndex, int predIndex);

private:
    // A rule being read: its node is made when the rule ends, after its children.
    struct Scope {
        size_t base;    // where its children begin on the stack
        int32_t start;  // stream position of the token current when it began
        Rule rule;
        Alt alt = Alt::None;
        bool failed = false;
    };
    struct SpeculationFailed {};
    class RuleScope;
    class FollowScope;
    class DepthScope;
    static constexpr size_t NO_OPERAND = static_cast<size_t>(-1);

    const ParseTree* Root();

    // Tree building (the rule functions open a RuleScope, which calls these).
    Scope Enter(Rule rule, Alt alt = Alt::None);
    Scope EnterAt(Rule rule, size_t base);
    ParseTree* Exit(const Scope& scope);
    ParseTree* ExitSeveral(const Scope& scope, uint32_t bits);
    ParseTree* Fail(Scope& scope);
    void PushToken(ParseTree::Kind kind, uint32_t token);

    // Token handling and repair.
    const Token& Peek(int32_t k) { return _tokens.LT(k); }
    int32_t LA(int32_t k) { return _tokens.LT(k).type; }
    void ConsumeTerminal();
    void ConsumeError();
    bool Expect(int32_t type);
    [[noreturn]] void Abandon();
    bool Sync(const TokenSet& waysOn);
    void Recover(Rule rule);
    void ConsumeUntil(const TokenSet& set);
    void ReportError(const Token& at, const std::string& message);
    void ReportNoViable();
    void TooDeep();
    std::string TokenDescription(const Token& t) const;

    // Look-ahead scans over default-channel token offsets (1 = current token). Each returns the offset just
    // past what it read, or -1.
    int32_t ScanType(int32_t k, int depth = 0);
    int32_t ScanTypeName(int32_t k, int depth, bool* hadTypeArguments = nullptr);
    int32_t ScanTypeArguments(int32_t k, int depth);
    int32_t ScanRankSpecifiers(int32_t k, int* count);
    int32_t ScanUnboundTypeName(int32_t k);
    int32_t ScanMethodMemberName(int32_t k);
    int32_t ScanBalanced(int32_t k);
    int32_t MatchingClose(int32_t position);
    int32_t ScanLambdaParameters(int32_t k);
    bool TypeArgumentsAhead();
    bool LambdaAhead();
    bool CastAhead();
    bool CastReadsFurther();
    bool ConditionalAfterIsType();
    enum class Choice : int32_t { Cast, TypeArguments, Conditional };
    int Remembered(Choice choice) const;
    bool Remember(Choice choice, bool taken);
    bool AssignmentOperatorAhead();
    enum class Declaration { None, Variable, Function };
    Declaration DeclarationAhead();

    // Grammar rules. The labelled alternatives of `statement` and `simple_embedded_statement` read into the
    // scope of their rule and return false when the rule fails.
    void StatementList(bool entry);
    void HandOver(const TreeStorage::Mark& before);
    void Statement();
    bool DeclarationStatement(RuleScope& s);
    bool FunctionDeclarationStatement(RuleScope& s);
    bool UsingClassDirective(RuleScope& s);
    void EmbeddedStatement();
    void SimpleEmbeddedStatement();
    bool TheEmptyStatement(RuleScope& s);
    bool ExpressionStatement(RuleScope& s);
    bool IfStatement(RuleScope& s);
    bool SwitchStatement(RuleScope& s);
    bool WhileStatement(RuleScope& s);
    bool DoStatement(RuleScope& s);
    bool ForStatement(RuleScope& s);
    bool ForeachStatement(RuleScope& s);
    bool BreakOrContinueStatement(RuleScope& s);
    bool ReturnStatement(RuleScope& s);
    bool ParenthesisedExpression();
    void IfBody();
    void BlockOrSimpleStatement(Rule rule);
    void Block();
    void SwitchSection();
    void SwitchLabel();
    void ForInitializer();
    void ExpressionListRule(Rule rule);
    void LocalVariableDeclaration();
    void LocalVariableType();
    void LocalVariableDeclarator();
    void LocalVariableInitializer();
    void MethodDeclaration();
    void MethodMemberName();
    void MethodBody();
    void FormalParameterList();
    void FixedParameter();
    void ArgDeclaration();
    void NamespaceOrTypeName();

    void Expression();
    void NonAssignmentExpression(size_t operand);
    void Assignment(size_t operand);
    void AssignmentOperator();
    void ConditionalExpression(size_t operand);
    void NullCoalescingExpression(size_t operand);
    // The levels of the ladder below the assignment, from multiplicative_expression (0) up.
    enum : int {
        SHIFT_LEVEL = 2,
        RELATIONAL_LEVEL = 3,
        COALESCING_LEVEL = 10,
        CONDITIONAL_LEVEL = 11,
        NON_ASSIGNMENT_LEVEL = 12
    };
    void Ladder(int level, size_t operand);
    bool Climb(int level, size_t operand);
    void BinaryLevel(int level, size_t operand);
    void RelationalExpression(size_t operand);
    void ShiftExpression(size_t operand);
    void UnaryExpression();
    void PrimaryExpression();
    void PrimaryExpressionStart();
    void PostfixParts();
    void SpeculativePostfixParts();
    bool NewExpression(RuleScope& s);
    bool TypeofExpression(RuleScope& s);
    void MemberAccess();
    void MethodInvocation();
    void BracketExpression();
    void ArgumentList();
    void Literal();
    void Identifier();
    void PredefinedType();
    void CollectionInitializer();
    void ElementInitializer();
    void ArrayInitializer();
    void VariableInitializer();
    void ObjectCreationExpression();
    void UnboundTypeName();
    void GenericDimensionSpecifier();
    void IsType();
    void LambdaExpression();
    void AnonymousFunctionSignature();
    void ExplicitParameter();
    void Type_(int maxRanks = -1);
    void BaseType();
    void TypeArgumentList();
    void RankSpecifier();
    void Pair(Rule rule, int32_t firstType, int32_t secondType);

    template <class F> int32_t Speculate(int32_t offset, F&& read);

    TokenStream& _tokens;
    std::ostream* _errorOutput;
    StatementSink* _sink = nullptr;
    TreeStorage _storage;
    std::vector<uint32_t> _stack;   // nodes of the contexts being read, by number
    std::vector<TokenSet> _follow;  // unions of what can follow the rules being read
    std::vector<SyntaxError> _errors;
    std::vector<Rule> _lastErrorRules;
    // Look-ahead results by absolute default-channel position, so that no text is scanned again and again:
    // the position just past the bracket that closes an opening one (-1: none; -2: not known yet), the
    // end of type arguments starting there (-1: none), and whether a collection initialiser reads from
    // there.
    std::vector<int32_t> _closeMemo;
    std::unordered_map<int32_t, int32_t> _typeArgumentsMemo;
    std::unordered_map<int32_t, bool> _collectionMemo;
    // Choices settled by speculative reading, by kind and absolute position; and, for speculative reads,
    // where a run of postfix parts that contains the part starting at a position ends (-1: it fails; -2:
    // not known yet), so that trying a reading of a long chain does not read the chain again.
    std::unordered_map<int64_t, bool> _choiceMemo;
    std::vector<int32_t> _postfixEndMemo;
    int32_t _lastErrorIndex = -1;
    int _depth = 0;
    int _speculating = 0;
    bool _errorMode = false;
    bool _abandoning = false;        // a speculative read is being thrown away
    bool _abandonedTooDeep = false;  // ... because it nested too deep, which says nothing of the text there
    bool _aborted = false;
    bool _used = false;
};

// One parse of one script text with everything the tree refers to: the text, its tokens and the tree.
// Its token stream keeps the default-channel tokens only (the hidden ones are read and dropped). With a
// sink, a statement-list parse hands its top-level statements over as it reads them (see StatementSink).
class ParsedScript {
public:
    ParsedScript(std::u16string text, EntryRule entry, std::ostream* errorOutput = StandardError(),
                 StatementSink* sink = nullptr);
    ParsedScript(const ParsedScript&) = delete;
    ParsedScript& operator=(const ParsedScript&) = delete;

    const ParseTree* Root() const { return _root; }
    const std::u16string& Text() const { return _text; }
    TokenStream& Tokens() { return *_tokens; }
    const std::vector<SyntaxError>& SyntaxErrors() const { return _parser->SyntaxErrors(); }
    std::vector<const ParseTree*> ErrorNodes() const { return FindErrorNodes(_root); }
    int32_t DroppedCharacters() const { return _lexer->DroppedCharacters(); }
    bool TooDeepAborted() const { return _parser->TooDeepAborted(); }

private:
    std::u16string _text;
    std::unique_ptr<CorvelLexer> _lexer;
    std::unique_ptr<TokenStream> _tokens;
    std::unique_ptr<CorvelParser> _parser;
    const ParseTree* _root = nullptr;
};

}  // namespace script
