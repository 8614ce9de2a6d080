#pragma once
// The syntax-tree builder: walks the parse tree of one script (children read by position, every read
// bounds-checked) and makes the syntax-tree nodes, settling literals, types and the slots of the scopes.
// A parse tree whose children are not where the builder reads them (after error repair) fails the build
// with its line, as does a syntax tree deeper than ScriptLimits::MAX_SYNTAX_DEPTH.

#include "script/grammar/ParseTree.h"
#include "script/runtime/Nodes.h"

#include <memory>
#include <string>
#include <vector>

namespace script {

class BuildAstVisitor {
public:
    // Parse trees deeper than this fail to build.
    static constexpr int MAX_BUILD_DEPTH = 5000;

    BuildAstVisitor() = default;

    // The node of a parse-tree node (absent for tokens, error nodes and constructs that build nothing).
    NodePtr Visit(const ParseTree* tree);
    // The root of a script: its tree with the slots of its scopes resolved. `slotCount` receives the
    // number of slots its top-level code needs.
    NodePtr BuildRoot(const ParseTree* tree, int* slotCount);
    // The second half of BuildRoot, for a root made by Visit: the slots of its scopes resolved and the fast
    // channels of its nodes chosen. It reads nothing of the parse tree, which may be gone by then.
    static void Resolve(const NodePtr& root, int* slotCount);

    // A script's top-level statements one at a time, as its parser reads them (a streaming compile): each
    // is built as the root's statement list builds its entries, and StatementList then makes the list of
    // those built, at `line` (that of the script's first token) over what is left of the root's tree.
    NodePtr VisitTopStatement(const ParseTree* statement);
    NodePtr StatementList(const ParseTree* root, std::vector<NodePtr> statements, int32_t line);

    NodePtr VisitBinaryOperation(const ParseTree* context);
    static const Type* ResolveType(const std::string& fullTypePath, const std::vector<NodePtr>& typeParams);
    // Descendants of `tree` that are rule contexts of `rule` (or error nodes when `errors` is set), in text
    // order; the search does not go below a match.
    static std::vector<const ParseTree*> FindChildren(const ParseTree* tree, Rule rule, bool errors = false);

private:
    NodePtr Dispatch(const ParseTree* t);
    NodePtr Default(const ParseTree* t);
    NodePtr VisitLocalVariableDeclaration(const ParseTree* t);
    NodePtr VisitFunctionDeclaration(const ParseTree* t);
    NodePtr VisitUnary(const ParseTree* t);
    NodePtr VisitPrimary(const ParseTree* t);
    NodePtr VisitLambda(const ParseTree* t);
    NodePtr VisitSwitch(const ParseTree* t);
    NodePtr VisitFor(const ParseTree* t);
    NodePtr VisitForeach(const ParseTree* t);
    NodePtr VisitObjectCreation(const ParseTree* t);
    NodePtr VisitType(const ParseTree* t);
    NodePtr VisitNamespaceOrTypeName(const ParseTree* t);
    NodePtr VisitList(const ParseTree* t, size_t first);
    void ListEntries(const ParseTree* t, size_t first, std::vector<NodePtr>& out);
    std::vector<NodePtr> VisitEntries(const ParseTree* t);
    NodePtr VisitForParts(const ParseTree* t);
    Ptr<FunctionParam> MakeParam(const ParseTree* arg);

    int _depth = 0;
};

// Resolve for a root built from top-level statements one at a time (BuildAstVisitor::VisitTopStatement):
// each statement's slots and fast channels are settled as soon as it is built (a statement's scopes and
// names depend on no other statement), then Root finishes the list made of them.
class TopLevelResolver {
public:
    TopLevelResolver();
    ~TopLevelResolver();
    TopLevelResolver(const TopLevelResolver&) = delete;
    TopLevelResolver& operator=(const TopLevelResolver&) = delete;

    // Each built statement of the root's list, in order.
    void Statement(ASTNode* statement);
    // The list of those statements; `slotCount` receives the number of slots the top level needs.
    void Root(ASTNode* root, int* slotCount);

private:
    struct Slots;
    std::unique_ptr<Slots> _slots;
};

}  // namespace script
