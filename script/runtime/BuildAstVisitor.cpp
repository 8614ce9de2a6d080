// The syntax-tree builder. Sections: reading the parse tree; dispatch and the default rule; statements;
// expressions; types; slots of the scopes.
#include "script/runtime/BuildAstVisitor.h"

#include "script/runtime/ScriptContext.h"
#include "script/grammar/Utf.h"

#include <unordered_map>

namespace script {

// ---- Reading the parse tree ---------------------------------------------------------------------------

namespace {

// The parse tree's readers with their bodies inlined here, called directly (they are read for every node).
[[gnu::flatten]] inline const ParseTree* ChildOf(const ParseTree* t, size_t i) {
    return t->GetChild(i);
}
[[gnu::flatten]] inline size_t CountOf(const ParseTree* t) { return t->ChildCount(); }
[[gnu::flatten]] inline int32_t LineOf(const ParseTree* t) { return t->GetLine(); }

[[noreturn]] void Fail(int32_t line, const std::string& why) {
    throw ScriptError(why + " (line " + std::to_string(line) + ")");
}

[[noreturn]] void Fail(const ParseTree* t, const std::string& why) { Fail(t ? LineOf(t) : 0, why); }

// Kept out of line and marked cold so that At stays small enough to inline at its many call sites.
[[noreturn]] [[gnu::noinline, gnu::cold]] void FailNoPart(const ParseTree* t, size_t i) {
    Fail(t, "Unexpected syntax in " + std::string(t->GetRuleName()) + ": no part " + std::to_string(i));
}

// Child i of a context; a tree whose child is not there fails the build.
inline const ParseTree* At(const ParseTree* t, size_t i) {
    const ParseTree* c = ChildOf(t, i);
    if (!c) [[unlikely]] FailNoPart(t, i);
    return c;
}

// The node at the bottom of a run of single children from `t` (a token, when the run ends in one).
const ParseTree* LeafOf(const ParseTree* t) {
    while (t->IsRule() && CountOf(t) == 1) t = ChildOf(t, 0);
    // The result can still be a rule: one with no children, or with several, stops the walk.
    // Callers therefore test IsRule before they ask for a token.
    return t;
}

// The text of a node; that of a token, or of rules over a single token, is read in place.
std::string Text(const ParseTree* t) {
    t = LeafOf(t);
    if (!t->IsRule()) return Utf16ToUtf8(t->GetToken()->text);
    return t->GetTextUtf8();
}

// Sets an operator node's text to that of `t`: an operator token (short, ASCII) is narrowed on the stack.
void SetOperator(OperatorText& out, const ParseTree* t) {
    const ParseTree* leaf = LeafOf(t);
    if (!leaf->IsRule()) {
        std::u16string_view token = leaf->GetToken()->text;
        char narrow[8];
        // The size is tested before the copy, so the loop below cannot run past the eight bytes of
        // `narrow`.
        if (token.size() <= sizeof narrow &&
            std::all_of(token.begin(), token.end(), [](char16_t c) { return c < 0x80; })) {
            for (size_t i = 0; i < token.size(); ++i) narrow[i] = static_cast<char>(token[i]);
            out = std::string_view(narrow, token.size());
            return;
        }
    }
    // Reached for an operator spread over several tokens, longer than eight characters or holding
    // a non-ASCII character. Text builds a string for it.
    out = Text(t);
}

// The same in UTF-16: a token's text is read in place, any other text is made in `scratch`.
std::u16string_view TextInPlace(const ParseTree* t, std::u16string& scratch) {
    // The view returned points either into the token or into `scratch`, so the caller must keep
    // `scratch` alive and unchanged for as long as it uses the view.
    const ParseTree* leaf = LeafOf(t);
    if (!leaf->IsRule()) return leaf->GetToken()->text;
    scratch = t->GetText();
    return scratch;
}

// True when `t` is the token spelled `text` (ASCII), compared in place.
bool IsToken(const ParseTree* t, std::string_view text) {
    if (!t || !t->IsTerminal()) return false;
    std::u16string_view token = t->GetToken()->text;
    // The four-iterator form of std::equal also compares lengths, so a token that merely starts
    // with `text` does not match. The cast keeps a char with its high bit set from turning
    // negative before the comparison.
    return std::equal(token.begin(), token.end(), text.begin(), text.end(),
                      [](char16_t a, char b) { return a == static_cast<unsigned char>(b); });
}

// Reads the line from the parse tree for the new node. Where one parse-tree node yields several
// syntax nodes, MakeAt spares repeating that read.
template <class N> Ptr<N> Make(const ParseTree* t) { return Ptr<N>(new N(LineOf(t))); }
// The same at a line already read (several nodes of one parse-tree node).
template <class N> Ptr<N> MakeAt(int32_t line) { return Ptr<N>(new N(line)); }

// Sets the node's depth from its children; a tree deeper than the limit fails the build.
// (`line` gives the line for the error: reading a context's line costs a walk to its first token.)
template <class N, class Line> Ptr<N> FinishAt(Ptr<N> n, Line line) {
    // A node without children gets depth 1; one whose children have depths 2 and 4 gets 5. The
    // depth is taken from the children attached at this moment, so a node has to be filled in
    // completely before it is finished.
    int d = 0;
    auto deepest = [&d](ASTNode* c) { d = std::max(d, static_cast<int>(c->_depth)); };
    n->EachChild(deepest);
    n->_depth = static_cast<int16_t>(d + 1);
    if (d + 1 > ScriptLimits::MAX_SYNTAX_DEPTH)
        Fail(line(), "The script nests deeper than " + std::to_string(ScriptLimits::MAX_SYNTAX_DEPTH) + " levels");
    return n;
}

// The line is wrapped in a lambda, so it is read only when the depth check fails.
template <class N> Ptr<N> Finish(Ptr<N> n, const ParseTree* t) {
    return FinishAt(std::move(n), [t] { return LineOf(t); });
}

// Gives null when the node is of another kind. Callers use that to tell a type from an expression
// or from a failed lookup.
TypeNode* AsType(const NodePtr& n) { return NodeAs<TypeNode>(n.get()); }

// `where` completes the error message, for example "A type is needed for a cast: x". `t` supplies
// both the line and the quoted text.
const Type* RequireType(const NodePtr& n, const ParseTree* t, const char* where) {
    TypeNode* tn = AsType(n);
    if (!tn) Fail(t, std::string("A type is needed for ") + where + ": " + Text(t));
    return tn->baseType;
}

// The entries of a list node; a list that nothing else holds gives them up.
std::vector<NodePtr> Expressions(const NodePtr& n) {
    // A node that is not a list gives an empty vector, not an error.
    auto* list = NodeAs<ExpressionsListNode>(n.get());
    if (!list) return {};
    // A count of 1 means the caller's pointer is the sole owner, so the entries can be moved out
    // unseen by others. With more owners the vector is copied and the list stays whole.
    if (n->RefCount() == 1) return std::move(list->expressions);
    return list->expressions;
}

}  // namespace

// ---- Dispatch and the default rule --------------------------------------------------------------------

namespace {

// The levels of the expression grammar that, with a single child, build nothing of their own (Dispatch
// gives them to Default, which gives the child's node).
bool IsExpressionLink(const ParseTree* t) {
    // Visit skips these nodes without calling Dispatch, so a rule may be listed here only if
    // Dispatch hands its single-child form to Default. A labelled alternative is excluded because
    // Dispatch looks at the label before the rule.
    if (!t->IsRule() || t->GetAlt() != Alt::None || CountOf(t) != 1) return false;
    switch (t->GetRule()) {
        case Rule::conditional_expression:
        case Rule::null_coalescing_expression:
        case Rule::conditional_or_expression:
        case Rule::conditional_and_expression:
        case Rule::inclusive_or_expression:
        case Rule::exclusive_or_expression:
        case Rule::and_expression:
        case Rule::equality_expression:
        case Rule::relational_expression:
        case Rule::shift_expression:
        case Rule::additive_expression:
        case Rule::multiplicative_expression:
        case Rule::unary_expression:
        case Rule::primary_expression: return true;
        default: return false;
    }
}

// The two commonest leaves, which Visit builds without the full dispatch.
NodePtr BuildLiteral(const ParseTree* t) {
    auto n = Make<LitteralNode>(t);
    // Declared ahead of the parse because the view handed to ParseLitteral may point into it.
    std::u16string scratch;
    n->value = TypeConversions::ParseLitteral(TextInPlace(t, scratch));
    return Finish(std::move(n), t);
}

NodePtr BuildIdentifier(const ParseTree* t) {
    return Finish(Ptr<IdentifierNode>(new IdentifierNode(LineOf(t), Text(t))), t);
}

}  // namespace

NodePtr BuildAstVisitor::Visit(const ParseTree* tree) {
    // Tokens and null build nothing. Several builders lean on this: the ";" straight after
    // `return` gives a null return value, and the "}" of an empty block gives a null body.
    if (!tree || !tree->IsRule()) return nullptr;
    // Down the single-child links of an expression at once; each counts in the depth as a visit would.
    int links = 0;
    while (true) {
        // Each turn of the loop adds one level, so after `links` steps down the count has risen by
        // links + 1. With three links above an identifier it rises by 4, and the same 4 is taken
        // off at the end.
        if (++_depth > MAX_BUILD_DEPTH) {
            // The throw skips the subtraction at the end of the function, so the count is reset
            // first.
            _depth = 0;
            Fail(tree, "The script nests too deep");
        }
        if (!IsExpressionLink(tree)) break;
        const ParseTree* child = ChildOf(tree, 0);
        // A link that ends in a bare token builds nothing. The levels added so far are removed
        // here because this return bypasses the common exit.
        if (!child->IsRule()) {
            _depth -= links + 1;
            return nullptr;
        }
        tree = child;
        ++links;
    }
    NodePtr n;
    // Dispatch has the same two cases; testing them here just takes the shorter way to the same
    // builders.
    if (tree->GetAlt() == Alt::None && tree->GetRule() == Rule::identifier)
        n = BuildIdentifier(tree);
    else if (tree->GetAlt() == Alt::None && tree->GetRule() == Rule::literal)
        n = BuildLiteral(tree);
    else
        n = Dispatch(tree);
    _depth -= links + 1;
    return n;
}

NodePtr BuildAstVisitor::VisitTopStatement(const ParseTree* statement) {
    ++_depth;  // a level for the root's statement list, which a visit of the root would have counted
    NodePtr n = Visit(statement);
    --_depth;
    return n;
}

NodePtr BuildAstVisitor::StatementList(const ParseTree* root, std::vector<NodePtr> statements, int32_t line) {
    // Used both by the statement_list rule and for statements that were built one by one. The
    // entries must be finished already, as the list's depth is computed from theirs.
    Ptr<StatementsListNode> n(new StatementsListNode(line));
    n->statements = std::move(statements);
    return FinishAt(std::move(n), [line] { return line; });
}

NodePtr BuildAstVisitor::Default(const ParseTree* t) {
    // With several children all are visited in order, for their effects and errors, but the last
    // one's result is what counts. If the last child is a token the result is null, which is why
    // rules ending in ";" or ")" have cases of their own in Dispatch. No children also gives null.
    const size_t count = CountOf(t);
    if (count == 1) return Visit(ChildOf(t, 0));
    NodePtr last;
    for (size_t i = 0; i < count; ++i) last = Visit(ChildOf(t, i));
    return last;
}

NodePtr BuildAstVisitor::Dispatch(const ParseTree* t) {
    // The label of the alternative is looked at first. A label without a case here leaves the
    // first switch and is then handled by its rule.
    switch (t->GetAlt()) {
        // Child 0 is named explicitly: with a ";" after it, Default would return the token's null.
        case Alt::DeclarationStatement: return Visit(At(t, 0));
        case Alt::FunctionDeclarationStatement: return VisitFunctionDeclaration(t);
        case Alt::EmbeddedStatement: return Default(t);
        // The directive acts while the tree is being built: AddUsing runs as this node is visited,
        // ahead of the visits to later statements, whose type names go through
        // ScriptContext::ResolveUsing. The node left in the tree is a placeholder.
        case Alt::UsingClassDirective: ScriptContext::AddUsing(Text(At(t, 1))); return Finish(Make<NoOpNode>(t), t);
        // A null result is dropped by statement_list, so an empty statement leaves no node there.
        // As the body of a loop or an if it leaves that part null.
        case Alt::TheEmptyStatement: return nullptr;
        case Alt::ExpressionStatement: return Visit(At(t, 0));
        // The children are `if ( condition ) then`, five in all, optionally followed by `else
        // statement`. The else body is therefore child 6, and exists only when the count goes past
        // 5.
        case Alt::IfStatement: {
            auto n = Make<ConditionalNode>(t);
            n->conditionExpression = Visit(At(t, 2));
            n->thenStatement = Visit(At(t, 4));
            if (CountOf(t) > 5) n->elseStatement = Visit(At(t, 6));
            return Finish(std::move(n), t);
        }
        case Alt::WhileStatement: {
            auto n = Make<LoopNode>(t);
            n->loopType = LoopType::WhileLoop;
            n->condition = Visit(At(t, 2));
            n->statements = Visit(At(t, 4));
            return Finish(std::move(n), t);
        }
        // The children run `do body while ( condition )`, which puts the body at 1 and the
        // condition at 4.
        case Alt::DoStatement: {
            auto n = Make<LoopNode>(t);
            n->loopType = LoopType::DoWhileLoop;
            n->statements = Visit(At(t, 1));
            n->condition = Visit(At(t, 4));
            return Finish(std::move(n), t);
        }
        case Alt::ForStatement: return VisitFor(t);
        case Alt::ForeachStatement: return VisitForeach(t);
        case Alt::SwitchStatement: return VisitSwitch(t);
        case Alt::BreakStatement: return Finish(Make<BreakNode>(t), t);
        case Alt::ContinueStatement: return Finish(Make<ContinueNode>(t), t);
        case Alt::ReturnStatement: {
            auto n = Make<ReturnNode>(t);
            // For a plain `return;` child 1 is the ";" token, and Visit turns it into a null
            // returnValue.
            n->returnValue = Visit(At(t, 1));
            return Finish(std::move(n), t);
        }
        case Alt::LiteralExpression:
        case Alt::MemberAccessExpression: return Default(t);
        case Alt::SimpleNameExpression: return Visit(At(t, 0));
        case Alt::ParenthesisExpressions: return Visit(At(t, 1));
        case Alt::ObjectCreationExpression: return VisitObjectCreation(t);
        case Alt::TypeofExpression: {
            const ParseTree* operand = At(t, 2);
            // An unbound name is looked up by its whole text, since it has no case in the rule
            // switch. If it is not that rule, or the lookup finds nothing, the operand is visited
            // like any other node.
            if (operand->Is(Rule::unbound_type_name))
                if (const Type* type = ResolveType(Text(operand), {}))
                    return Finish(Ptr<TypeNode>(new TypeNode(type, LineOf(t))), t);
            return Visit(operand);
        }
        case Alt::LiteralAccessExpression: {
            // One token: a number, ".", a member name.
            std::u16string text = t->GetText();
            // For the text "12.Name" the dot is at 2: "12" becomes the literal and "Name" the
            // member read from it.
            size_t dot = text.find(u'.');
            if (dot == std::u16string::npos) Fail(t, "Unexpected literal access " + Text(t));
            auto lit = Make<LitteralNode>(t);
            lit->value = TypeConversions::ParseLitteral(std::u16string_view(text).substr(0, dot));
            auto n = Make<MemberAccessNode>(t);
            n->variable = Finish(std::move(lit), t);
            n->name = Utf16ToUtf8(text.substr(dot + 1));
            return Finish(std::move(n), t);
        }
        default: break;
    }
    // Rules without a case end in Default, so a pure wrapper rule passes its child's node up
    // unchanged.
    switch (t->GetRule()) {
        case Rule::statement_list: {
            std::vector<NodePtr> statements;
            // Null results are left out, so the list's entries are real nodes. The visits go in
            // text order, which using directives depend on.
            for (size_t i = 0; i < CountOf(t); ++i)
                if (NodePtr s = Visit(ChildOf(t, i))) statements.push_back(std::move(s));
            return StatementList(t, std::move(statements), LineOf(t));
        }
        // Child 1 is the statement list after "{". In an empty block it is the "}" token, so the
        // block gives null.
        case Rule::block: return Visit(At(t, 1));
        case Rule::local_variable_declaration: return VisitLocalVariableDeclaration(t);
        case Rule::assignment: {
            auto n = Make<AssignmentNode>(t);
            n->variable = Visit(At(t, 0));
            SetOperator(n->operatorStr, At(t, 1));
            n->expression = Visit(At(t, 2));
            // Prepare is called once the operator and both operands are in place, and before
            // Finish. The binary, unary and postfix builders keep the same order.
            n->Prepare();
            return Finish(std::move(n), t);
        }
        // The children are `condition ? a : b`, so the operands sit at 0, 2 and 4. With a single
        // child there is no operator and the node passes straight through.
        case Rule::conditional_expression: {
            if (CountOf(t) < 2) return Default(t);
            auto n = Make<ConditionalExpression>(t);
            n->condition = Visit(At(t, 0));
            n->trueExpression = Visit(At(t, 2));
            n->falseExpression = Visit(At(t, 4));
            return Finish(std::move(n), t);
        }
        case Rule::null_coalescing_expression: {
            if (CountOf(t) < 2) return Default(t);
            auto n = Make<CoalesceNode>(t);
            n->expressionA = Visit(At(t, 0));
            n->expressionB = Visit(At(t, 2));
            return Finish(std::move(n), t);
        }
        case Rule::conditional_or_expression:
        case Rule::conditional_and_expression:
        case Rule::inclusive_or_expression:
        case Rule::exclusive_or_expression:
        case Rule::and_expression:
        case Rule::equality_expression:
        case Rule::relational_expression:
        case Rule::shift_expression:
        case Rule::additive_expression:
        case Rule::multiplicative_expression: return VisitBinaryOperation(t);
        case Rule::unary_expression: return VisitUnary(t);
        case Rule::primary_expression: return VisitPrimary(t);
        case Rule::literal: return BuildLiteral(t);
        case Rule::identifier: return BuildIdentifier(t);
        case Rule::lambda_expression: return VisitLambda(t);
        case Rule::argument_list:
        case Rule::expression_list:
        // Type arguments start after "<" at child 1; the other two rules have no opening token and
        // start at 0. ListRule has to give the same positions.
        case Rule::type_argument_list: return VisitList(t, t->Is(Rule::type_argument_list) ? 1 : 0);
        case Rule::collection_initializer:
        case Rule::array_initializer: return VisitList(t, 1);
        // With more than one child the entries are in braces, and child 1 is the list between
        // them.
        case Rule::element_initializer: return CountOf(t) < 2 ? Default(t) : Visit(At(t, 1));
        case Rule::for_initializer:
        case Rule::for_iterator: return VisitForParts(t);
        case Rule::type_: return VisitType(t);
        case Rule::simple_type:
        case Rule::predefined_type:
            return Finish(Ptr<TypeNode>(new TypeNode(TypeConversions::ResolveType(Text(t)), LineOf(t))), t);
        // A class type is either a keyword token, resolved by its text, or a name, which Default
        // passes on to VisitNamespaceOrTypeName.
        case Rule::class_type:
            if (At(t, 0)->IsTerminal())
                return Finish(Ptr<TypeNode>(new TypeNode(TypeConversions::ResolveType(Text(t)), LineOf(t))), t);
            return Default(t);
        case Rule::isType:
            return Finish(Ptr<TypeNode>(new TypeNode(TypeConversions::ResolveType(Text(t)), LineOf(t))), t);
        case Rule::namespace_or_type_name: return VisitNamespaceOrTypeName(t);
        default: return Default(t);
    }
}

// Children first, first + 2, ... up to a closing brace: the entries of a comma-separated list.
NodePtr BuildAstVisitor::VisitList(const ParseTree* t, size_t first) {
    // The entries may include nulls, as ListEntries stores whatever Visit returns.
    auto n = Make<ExpressionsListNode>(t);
    ListEntries(t, first, n->expressions);
    return Finish(std::move(n), t);
}

void BuildAstVisitor::ListEntries(const ParseTree* t, size_t first, std::vector<NodePtr>& out) {
    size_t count = CountOf(t);
    // Rounds up to the number of entries. For `{ a , b }` the count is 5 and first is 1, giving (5
    // - 1 + 1) / 2 = 2. The min keeps the unsigned subtraction from wrapping when the rule has
    // fewer children than `first`.
    out.reserve((count - std::min(first, count) + 1) / 2);
    for (size_t i = first; i < count; i += 2) {
        const ParseTree* c = ChildOf(t, i);
        // Steps of two land on the closing token when the list is empty or has a trailing comma:
        // in `{ a , }` the entry is at 1 and the brace at 3.
        if (IsToken(c, "}") || IsToken(c, ">")) break;
        // Error nodes are rejected here because Visit would turn one into a null entry or a
        // partial node instead of a message.
        if (c->IsError()) Fail(t, "Unexpected " + Text(c) + " in a list");
        // A null is kept, not skipped, so that the entries keep their positions.
        out.push_back(Visit(c));
    }
}

// The first entry of the list rules that VisitList reads, for a node that Visit would give to it.
namespace {
bool ListRule(const ParseTree* t, size_t* first) {
    // A labelled alternative is refused, because Visit would send it through the first switch of
    // Dispatch and perhaps not to VisitList.
    if (!t || !t->IsRule() || t->GetAlt() != Alt::None) return false;
    switch (t->GetRule()) {
        case Rule::argument_list:
        case Rule::expression_list: *first = 0; return true;
        case Rule::type_argument_list:
        case Rule::collection_initializer:
        case Rule::array_initializer: *first = 1; return true;
        default: return false;
    }
}
}  // namespace

// What Expressions(Visit(t)) gives, without the list node in between for the list rules: the visit is
// counted and the list's depth checked as they would be for that node.
std::vector<NodePtr> BuildAstVisitor::VisitEntries(const ParseTree* t) {
    size_t first;
    // Other nodes take the long way. An object_or_collection_initializer, for instance, goes
    // through Default to the list inside it, and Expressions then takes the entries out. `first`
    // is set only when ListRule returns true.
    if (!ListRule(t, &first)) return Expressions(Visit(t));
    if (++_depth > MAX_BUILD_DEPTH) {
        // Same reset as in Visit, for the same reason: the throw skips the decrement below.
        _depth = 0;
        Fail(t, "The script nests too deep");
    }
    std::vector<NodePtr> entries;
    ListEntries(t, first, entries);
    // Repeats the arithmetic of FinishAt for a list node that is never made. Null entries are
    // possible and add no depth.
    int d = 0;
    for (const NodePtr& e : entries)
        if (e) d = std::max(d, static_cast<int>(e->_depth));
    if (d + 1 > ScriptLimits::MAX_SYNTAX_DEPTH)
        Fail(t, "The script nests deeper than " + std::to_string(ScriptLimits::MAX_SYNTAX_DEPTH) + " levels");
    --_depth;
    return entries;
}

// ---- Statements ---------------------------------------------------------------------------------------

NodePtr BuildAstVisitor::VisitLocalVariableDeclaration(const ParseTree* t) {
    const ParseTree* typePart = At(t, 0);
    NodePtr typeNode = Visit(typePart);
    const Type* type = nullptr;
    // The type part is visited before it is compared as text, so a name that resolves to a type is
    // settled first. What is not a type is accepted only if it is spelled `function`, which gives
    // a variable of the callable type.
    if (TypeNode* tn = AsType(typeNode))
        type = tn->baseType;
    else if (Text(typePart) == "function")
        type = ICallableType();
    else
        Fail(t, "A declaration needs a type (\"var\" is not supported): " + Text(typePart));
    typeNode = nullptr;  // read: let it go before the declarators are made
    // The children are the type, then declarators with commas between them. One declarator makes a
    // count of 2, two make 4 and three make 6, so up to 3 there is a single one and no vector is
    // needed.
    const size_t count = CountOf(t);
    Ptr<LocalVariableDefinition> single;  // the declarator of the commonest declaration, which has one
    std::vector<Ptr<LocalVariableDefinition>> defs;
    if (count > 3) defs.reserve(count / 2);
    for (size_t i = 1; i < count; i += 2) {
        const ParseTree* d = At(t, i);
        auto def = Make<LocalVariableDefinition>(t);
        def->variableType = type;
        // A lone child is a name without a value, and the initializer stays null. Otherwise the
        // children are `name = value`, read at 0 and 2.
        if (CountOf(d) < 2) {
            def->identifier = Text(d);
        } else {
            def->identifier = Text(At(d, 0));
            def->initializer = Visit(At(d, 2));
            // A bare array initialiser makes an array of the declared type.
            if (auto* list = NodeAs<ExpressionsListNode>(def->initializer.get());
                list && type && type->kind() == reflect::Kind::Array) {
                // For `int[] a = {1, 2}` the list node is replaced by an object creation of type
                // int[] holding the two entries. They are copied because def->initializer still
                // owns the list here. For a type that is not an array the list stays as the
                // initializer.
                auto create = Make<ObjectCreationNode>(t);
                create->objectType = type;
                create->arrayInitializer = list->expressions;
                create->hasArrayInitializer = true;
                def->initializer = Finish(std::move(create), t);
            }
        }
        if (count <= 3) {
            single = Finish(std::move(def), t);
            continue;
        }
        defs.push_back(Finish(std::move(def), t));
    }
    if (count <= 3 && single) return single;
    if (defs.size() == 1) return defs[0];
    // Several declarators travel in one statement list. The slot resolver opens scopes for
    // functions, conditionals, loops and switches, so the names declared this way belong to the
    // scope around the declaration.
    auto list = Make<StatementsListNode>(t);
    for (auto& d : defs) list->statements.push_back(d);
    return Finish(std::move(list), t);
}

Ptr<FunctionParam> BuildAstVisitor::MakeParam(const ParseTree* arg) {
    // Shared by function declarations and lambdas. The children are `type name`, optionally
    // followed by `= default`, so a default value exists when there are more than three and is
    // child 3.
    auto p = MakePtr<FunctionParam>();
    p->paramType = RequireType(Visit(At(arg, 0)), arg, "a parameter");
    p->identifier = Text(At(arg, 1));
    if (CountOf(arg) > 3) p->defaultValue = Visit(At(arg, 3));
    return p;
}

NodePtr BuildAstVisitor::VisitFunctionDeclaration(const ParseTree* t) {
    // A function declaration has no node kind of its own. It becomes a variable of the callable
    // type whose initializer is the FunctionNode, so declaring and assigning it work as for other
    // variables.
    auto fn = Make<FunctionNode>(t);
    NodePtr returnType = Visit(At(t, 0));
    // A return type that builds no TypeNode is no error: fn->returnType then keeps the value it
    // was constructed with.
    if (TypeNode* rt = AsType(returnType)) fn->returnType = rt->baseType;
    const ParseTree* md = At(t, 1);
    std::string name = Text(At(md, 0));
    // Child 0 of the declarator is the name. What follows is scanned by rule and not by position,
    // since the parameter list can be absent and the body has two forms.
    for (size_t i = 1; i < CountOf(md); ++i) {
        const ParseTree* c = ChildOf(md, i);
        if (c->Is(Rule::formal_parameter_list))
            for (const ParseTree* arg : FindChildren(c, Rule::arg_declaration))
                fn->parametters.push_back(MakeParam(arg));
        if (c->Is(Rule::method_body)) {
            fn->statements = Visit(c);
            break;
        }
        // In the `=>` form the body is the single node after the arrow.
        if (c->Is(Rule::right_arrow)) {
            fn->statements = Visit(At(md, i + 1));
            break;
        }
    }
    auto def = Make<LocalVariableDefinition>(t);
    def->identifier = name;
    def->variableType = ICallableType();
    def->initializer = Finish(std::move(fn), t);
    return Finish(std::move(def), t);
}

NodePtr BuildAstVisitor::VisitSwitch(const ParseTree* t) {
    auto n = Make<SwitchBlockNode>(t);
    n->conditionExpression = Visit(At(t, 2));
    // The children are `switch ( value ) {`, then sections from 5 on, then "}". The bound i + 1 <
    // count leaves out the closing brace.
    for (size_t i = 5; i + 1 < CountOf(t); ++i) {
        const ParseTree* sec = ChildOf(t, i);
        if (!sec->Is(Rule::switch_section)) Fail(sec, "Unexpected " + Text(sec) + " in a switch");
        // The last child of a section is its statement list; the ones before it are labels.
        size_t labels = CountOf(sec) - 1;
        for (size_t k = 0; k < labels; ++k) {
            const ParseTree* label = At(sec, k);
            auto s = MakePtr<SwitchSection>();
            if (Text(At(label, 0)) == "default")
                s->isDefault = true;
            else
                s->label = Visit(At(label, 1));
            // Each label gets a SwitchSection of its own, and the last one carries the statements.
            // `case 1: case 2: f();` gives a section for 1 with an empty list and a section for 2
            // with the call.
            if (k + 1 == labels)
                s->statements = Visit(At(sec, labels));
            else
                s->statements = Finish(Make<StatementsListNode>(sec), sec);
            n->sections.push_back(s);
        }
    }
    return Finish(std::move(n), t);
}

NodePtr BuildAstVisitor::VisitFor(const ParseTree* t) {
    auto n = Make<LoopNode>(t);
    n->loopType = LoopType::ForLoop;
    // `p` walks the parts because any of the three may be absent. For `for (;;) x` it meets ";" at
    // 2, ";" at 3 and ")" at 4, and the body is at 5. With all parts present the body is at 8.
    size_t p = 2;
    if (!IsToken(At(t, p), ";")) n->initialization = Visit(At(t, p++));
    ++p;
    if (!IsToken(At(t, p), ";")) n->condition = Visit(At(t, p++));
    ++p;
    if (!IsToken(At(t, p), ")")) n->increment = Visit(At(t, p++));
    ++p;
    n->statements = Visit(At(t, p));
    return Finish(std::move(n), t);
}

// The initializer or iterator of a for statement: a declaration, or expressions that all run in order.
NodePtr BuildAstVisitor::VisitForParts(const ParseTree* t) {
    // A declaration must be tried first: it may be the single child, and it brings its own list
    // when it declares several variables.
    if (At(t, 0)->Is(Rule::local_variable_declaration)) return Visit(At(t, 0));
    if (CountOf(t) == 1) return Visit(At(t, 0));
    auto list = Make<StatementsListNode>(t);
    // Steps over the commas. Expressions that build nothing are left out.
    for (size_t i = 0; i < CountOf(t); i += 2)
        if (NodePtr e = Visit(At(t, i))) list->statements.push_back(e);
    return Finish(std::move(list), t);
}

NodePtr BuildAstVisitor::VisitForeach(const ParseTree* t) {
    auto n = Make<ForeachLoopNode>(t);
    auto def = Make<LocalVariableDefinition>(t);
    // The children are `foreach ( type name in collection ) body`, which places the parts at 2, 3,
    // 5 and 7. The type must resolve, as a foreach variable has no initializer to take it from.
    def->variableType = RequireType(Visit(At(t, 2)), At(t, 2), "a foreach variable");
    def->identifier = Text(At(t, 3));
    n->localVariable = Finish(std::move(def), t);
    n->collection = Visit(At(t, 5));
    n->statements = Visit(At(t, 7));
    return Finish(std::move(n), t);
}

// ---- Expressions --------------------------------------------------------------------------------------

NodePtr BuildAstVisitor::VisitBinaryOperation(const ParseTree* t) {
    const size_t count = CountOf(t);
    if (count < 2) return Default(t);
    // Operands and operators alternate, so a complete chain has an odd number of children.
    if (count % 2 == 0) Fail(t, "Unexpected syntax in " + Text(t));
    // Read once and reused, since one parse-tree node may yield a long chain of operator nodes.
    const int32_t line = LineOf(t);
    auto n = MakeAt<BinaryOperatorNode>(line);
    n->expressionA = Visit(At(t, 0));
    SetOperator(n->operatorStr, At(t, 1));
    n->expressionB = Visit(At(t, 2));
    n->Prepare();
    n = Finish(std::move(n), t);
    // Folds the chain to the left. For `a - b - c` the code above builds (a - b); here j = 3 reads
    // the second operator and child 4, and makes ((a - b) - c). Each operator adds a level, so a
    // very long chain can reach the syntax depth limit.
    for (size_t j = 3; j + 1 < count; j += 2) {
        auto next = MakeAt<BinaryOperatorNode>(line);
        // `n` is already finished when it becomes the left operand, so its depth is set before the
        // new node reads it.
        next->expressionA = std::move(n);
        SetOperator(next->operatorStr, At(t, j));
        next->expressionB = Visit(At(t, j + 1));
        next->Prepare();
        n = Finish(std::move(next), t);
    }
    return n;
}

NodePtr BuildAstVisitor::VisitUnary(const ParseTree* t) {
    if (CountOf(t) < 2) return Default(t);
    // An opening parenthesis marks a cast, `( type ) operand`, with the type at 1 and the operand
    // at 3. Otherwise child 0 is the operator and child 1 its operand.
    if (IsToken(At(t, 0), "(")) {
        auto n = Make<CastOperatorNode>(t);
        n->castType = RequireType(Visit(At(t, 1)), At(t, 1), "a cast");
        n->expression = Visit(At(t, 3));
        return Finish(std::move(n), t);
    }
    auto n = Make<UnaryOperatorNode>(t);
    SetOperator(n->operatorStr, At(t, 0));
    n->expression = Visit(At(t, 1));
    n->Prepare();
    return Finish(std::move(n), t);
}

NodePtr BuildAstVisitor::VisitPrimary(const ParseTree* t) {
    const size_t count = CountOf(t);
    if (count == 1) return Default(t);
    // Each suffix wraps what has been built so far, so the tree grows outwards in text order.
    // `a.b(c)[0]` becomes an indexer over a call over a member access on `a`.
    NodePtr current = Visit(At(t, 0));
    const int32_t line = LineOf(t);
    for (size_t i = 1; i < count; ++i) {
        const ParseTree* c = ChildOf(t, i);
        if (IsToken(c, "++") || IsToken(c, "--")) {
            auto n = MakeAt<PostOperatorNode>(line);
            n->expression = std::move(current);
            SetOperator(n->operatorStr, c);
            n->Prepare();
            current = Finish(std::move(n), t);
        } else if (c->Is(Rule::member_access)) {
            auto n = MakeAt<MemberAccessNode>(line);
            n->variable = std::move(current);
            n->name = Text(At(c, 1));
            // The children of a member access are the access token, the name and, if present, the
            // type arguments, so a count of 3 means a generic call such as `x.Get<int>`.
            if (CountOf(c) == 3) {
                n->hasGenericParametters = true;
                for (const NodePtr& a : VisitEntries(At(c, 2)))
                    n->AddGenericParametter(RequireType(a, c, "a type argument"));
            }
            current = Finish(std::move(n), t);
        } else if (c->Is(Rule::method_invocation)) {
            auto n = MakeAt<MethodCallNode>(line);
            n->method = std::move(current);
            // `()` has two children and leaves the parameters empty. With arguments, the list sits
            // at child 1 between the parentheses.
            if (CountOf(c) > 2) n->parametters = VisitEntries(At(c, 1));
            current = Finish(std::move(n), t);
        } else if (c->Is(Rule::bracket_expression)) {
            auto n = MakeAt<IndexerAccessNode>(line);
            n->variable = std::move(current);
            // The first index follows "[", which is child 0, or child 1 when a "?" comes before
            // it. Further indices are two apart, with a comma between.
            size_t start = IsToken(At(c, 0), "?") ? 2 : 1;
            for (size_t k = start; k < CountOf(c); k += 2) {
                if (IsToken(ChildOf(c, k), "]")) break;
                n->indicesExpression.push_back(Visit(ChildOf(c, k)));
            }
            current = Finish(std::move(n), t);
        } else {
            Fail(c, "Unexpected " + Text(c) + " after an expression");
        }
    }
    return current;
}

NodePtr BuildAstVisitor::VisitLambda(const ParseTree* t) {
    auto fn = Make<FunctionNode>(t);
    const ParseTree* signature = At(t, 0);
    // A signature that is just a name, as in `x => x + 1`, is the untyped form. Parenthesised
    // signatures take the other branch, where `()` finds no parameters.
    if (At(signature, 0)->Is(Rule::identifier)) {
        // A parameter written without a type takes any value.
        auto p = MakePtr<FunctionParam>();
        p->paramType = reflect::Registry::Instance().ObjectRoot();
        p->identifier = Text(At(signature, 0));
        fn->parametters.push_back(p);
    } else {
        for (const ParseTree* arg : FindChildren(signature, Rule::explicit_anonymous_function_parameter))
            fn->parametters.push_back(MakeParam(arg));
    }
    // Child 1 is the arrow. The body can be an expression or a block; Visit handles both.
    fn->statements = Visit(At(t, 2));
    return Finish(std::move(fn), t);
}

NodePtr BuildAstVisitor::VisitObjectCreation(const ParseTree* t) {
    auto n = Make<ObjectCreationNode>(t);
    n->objectType = RequireType(Visit(At(t, 1)), t, "new");
    for (size_t i = 2; i < CountOf(t); ++i) {
        const ParseTree* c = ChildOf(t, i);
        if (c->Is(Rule::rank_specifier)) {
            // The rank is the number of children less one: `[]` has 2 and gives rank 1, `[,]` has
            // 3 and gives rank 2. VisitType counts in the same way.
            n->objectType = TypeConversions::MakeArrayType(n->objectType, static_cast<int>(CountOf(c)) - 1);
        } else if (c->Is(Rule::object_creation_expression)) {
            for (size_t k = 0; k < CountOf(c); ++k) {
                const ParseTree* part = ChildOf(c, k);
                if (IsToken(part, "(")) {
                    // Looks one child ahead to tell `()` from a real argument list. For `()`
                    // hasParametters is not set here, and the ")" is met on the next turn.
                    const ParseTree* next = At(c, k + 1);
                    if (!IsToken(next, ")")) {
                        n->parametters = VisitEntries(next);
                        n->hasParametters = true;
                        // Passes over the argument list just read, which would otherwise end in
                        // the "Unhandled" branch.
                        ++k;
                    }
                } else if (IsToken(part, ")")) {
                } else if (part->Is(Rule::object_or_collection_initializer)) {
                    n->arrayInitializer = VisitEntries(part);
                    n->hasArrayInitializer = true;
                } else {
                    Fail(part, "Unhandled object creation");
                }
            }
        } else if (IsToken(c, "[")) {
            n->arrayDimentions = VisitEntries(At(t, i + 1));
            n->hasArrayDimentions = true;
            // The number of sizes given is the rank, so `new int[2, 3]` makes a two-dimensional
            // array type. This has to come after the sizes are read.
            n->objectType = TypeConversions::MakeArrayType(n->objectType, static_cast<int>(n->arrayDimentions.size()));
            // Together with the loop's own step this moves past the sizes and the "]".
            i += 2;
        } else if (c->Is(Rule::object_or_collection_initializer) || c->Is(Rule::array_initializer)) {
            n->arrayInitializer = VisitEntries(c);
            n->hasArrayInitializer = true;
        } else {
            Fail(c, "Unhandled object creation");
        }
    }
    return Finish(std::move(n), t);
}

// ---- Types --------------------------------------------------------------------------------------------

NodePtr BuildAstVisitor::VisitType(const ParseTree* t) {
    if (CountOf(t) > 1) {
        NodePtr base = Visit(At(t, 0));
        TypeNode* tn = AsType(base);
        if (!tn) Fail(t, "Failed parsing Namespace or Type " + Text(At(t, 0)));
        for (size_t i = 1; i < CountOf(t); ++i) {
            const ParseTree* rank = ChildOf(t, i);
            if (!rank->Is(Rule::rank_specifier)) Fail(rank, "Unexpected " + Text(rank) + " in a type");
            // The node from the visit is changed in place, so each further rank specifier wraps
            // the type made by the one before.
            tn->baseType = TypeConversions::MakeArrayType(tn->baseType, static_cast<int>(CountOf(rank)) - 1);
        }
        return base;
    }
    // The whole text is tried first, which settles plain names without going down the tree. If it
    // is unknown, the visit of the child resolves the parts, including type arguments.
    if (const Type* type = ResolveType(Text(t), {})) return Finish(Ptr<TypeNode>(new TypeNode(type, LineOf(t))), t);
    return Default(t);
}

NodePtr BuildAstVisitor::VisitNamespaceOrTypeName(const ParseTree* t) {
    std::string name;
    std::vector<NodePtr> typeArgs;
    for (size_t i = 0; i < CountOf(t); ++i) {
        const ParseTree* c = ChildOf(t, i);
        // Identifiers are joined with dots while type arguments are gathered apart, because
        // ResolveType needs the name without them to form the generic type's name.
        if (c->Is(Rule::identifier))
            name += (name.empty() ? "" : ".") + Text(c);
        else if (c->Is(Rule::type_argument_list))
            for (const NodePtr& a : VisitEntries(c)) typeArgs.push_back(a);
    }
    if (const Type* type = ResolveType(name, typeArgs))
        return Finish(Ptr<TypeNode>(new TypeNode(type, LineOf(t))), t);
    // A dotted name that is no type is read as a member of the type before the last dot: `A.B.C`
    // becomes member `C` of type `A.B`. Without a dot there is nothing left to try.
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) Fail(t, "Failed parsing Namespace or Type " + name);
    auto n = Make<MemberAccessNode>(t);
    n->variable = Finish(Ptr<TypeNode>(new TypeNode(ResolveType(name.substr(0, dot), typeArgs), LineOf(t))), t);
    n->name = name.substr(dot + 1);
    return Finish(std::move(n), t);
}

const Type* BuildAstVisitor::ResolveType(const std::string& fullTypePath, const std::vector<NodePtr>& typeParams) {
    // Using directives are applied to the bare name, before the number of arguments is added. With
    // two type arguments the name `Map` is then looked up as "Map`2".
    std::string name = ScriptContext::ResolveUsing(fullTypePath);
    if (!typeParams.empty()) name += "`" + std::to_string(typeParams.size());
    const Type* type = TypeConversions::ResolveType(name);
    // An unknown name gives null, not an error, because callers such as VisitType and
    // VisitNamespaceOrTypeName have another reading to try.
    if (!type || typeParams.empty()) return type;
    std::vector<const Type*> args;
    for (const NodePtr& p : typeParams) {
        TypeNode* tn = AsType(p);
        // The errors from here on are thrown directly and carry no line, as no parse-tree node is
        // at hand.
        if (!tn || !tn->baseType) throw ScriptError("A type argument of " + fullTypePath + " is no type");
        args.push_back(tn->baseType);
    }
    const Type* made = TypeConversions::MakeGenericType(type, args);
    if (!made) throw ScriptError("The type arguments do not fit " + fullTypePath);
    return made;
}

std::vector<const ParseTree*> BuildAstVisitor::FindChildren(const ParseTree* tree, Rule rule, bool errors) {
    std::vector<const ParseTree*> out;
    // The root itself is not tested, only what is below it. With `errors` set, `rule` is ignored
    // and error nodes are collected. A match is not searched further, so matches nested inside it
    // are not returned.
    if (!tree) return out;
    // Depth-first in text order, without recursion.
    std::vector<std::pair<const ParseTree*, size_t>> stack{{tree, 0}};
    while (!stack.empty()) {
        // Both names refer into the top entry of the stack. `next` is advanced before push_back,
        // which may move the entries, and neither name is used after it.
        auto& [node, next] = stack.back();
        if (next >= CountOf(node)) {
            stack.pop_back();
            continue;
        }
        const ParseTree* c = ChildOf(node, next++);
        bool match = errors ? c->IsError() : c->Is(rule);
        if (match)
            out.push_back(c);
        else if (c->IsRule())
            stack.push_back({c, 0});
    }
    return out;
}

// ---- Slots of the scopes ----------------------------------------------------------------------------------

namespace {

// The top level's code is frame 0; each function has a frame of its own. Every scope of a frame has slots
// of its own, after those of the scopes before it. A top-level statement shares nothing with the others
// but where the top level's slots are at: its names are root variables, outside every scope.
class SlotResolver {
public:
    // Frame 0 must exist before the first walk, as TOP_FRAME is used as an index without a check.
    SlotResolver() { NewFrame(); }

    void Resolve(ASTNode* root, int* topSlots) {
        ResolveStatement(root);
        *topSlots = _topSlots;
    }
    // One top-level statement (in order), then TopSlots for all of them.
    void ResolveStatement(ASTNode* statement) {
        // The statement starts outside every scope, so names declared directly in it get slot -1,
        // while those in its loops and branches get slots of the top level.
        Walk(statement, TOP_FRAME, NO_SCOPE);
        Settle();
    }
    int TopSlots() const { return _topSlots; }

private:
    // Gives the scopes walked since the last call their slots (those of the top level after the ones
    // settled before), and the declarations and names theirs; then forgets them.
    void Settle() {
        // Bases add up in the order the scopes were opened. A function whose scopes hold 2 and 3
        // names gives them bases 0 and 2 and a slotCount of 5. Sibling scopes do not share slots.
        for (size_t f = 0; f < _frames.size(); ++f) {
            int base = f == TOP_FRAME ? _topSlots : 0;
            for (int s : _frames[f].scopes) {
                _scopes[s].base = base;
                if (_scopes[s].out) *_scopes[s].out = ScopeSlots{base, static_cast<int>(_scopes[s].names.size())};
                base += static_cast<int>(_scopes[s].names.size());
            }
            // Frame 0 has no function, so its total goes back to _topSlots, where the next
            // top-level statement goes on counting.
            if (_frames[f].function)
                _frames[f].function->slotCount = base;
            else
                _topSlots = base;
        }
        // Done after all bases are known: a declaration's final slot is its scope's base plus its
        // place among that scope's names.
        for (auto& d : _defs) *d.slot = _scopes[d.scope].base + d.local;
        std::vector<int> slots;
        for (auto& id : _ids) {
            slots.clear();
            // The scopes the name is in, innermost first.
            for (int at = id.scope; at != NO_SCOPE; at = _scopes[at].parent) {
                // A name occurs at most once per scope, so each scope on the way out adds at most
                // one slot. Since the walk is over by now, a declaration later in the same scope
                // is found as well.
                const Scope& s = _scopes[at];
                for (size_t k = 0; k < s.names.size(); ++k)
                    if (s.names[k] == id.node->name) slots.push_back(s.base + static_cast<int>(k));
            }
            // An empty list means that no enclosing scope of the function declares the name, as
            // for a root variable.
            id.node->SetSlots(slots);
        }
        // Keeps frame 0 and drops the functions' frames. The stored pointers into the syntax tree
        // go too, so the nodes of this statement are not touched by a later call.
        _frames.resize(1);
        _frames[TOP_FRAME].scopes.clear();
        _scopes.clear();
        _defs.clear();
        _ids.clear();
    }

    static constexpr size_t TOP_FRAME = 0;
    // Scopes nest: each knows the one it is in (none for the top level's code and a function's own scope,
    // which sees no scope of its caller's code).
    static constexpr int NO_SCOPE = -1;
    // A name's index in `names` is its local slot. `out` points to the node field that receives
    // the final range and is null for a function's own scope; `base` is meaningful only once
    // Settle has set it.
    struct Scope {
        std::vector<std::string> names;
        ScopeSlots* out = nullptr;
        int base = 0;
        int parent = NO_SCOPE;
    };
    // Lists its scopes by index in opening order, which is also the order of their slots.
    struct Frame {
        FunctionNode* function = nullptr;
        std::vector<int> scopes;
    };
    // `slot` points into a syntax node or parameter, which must stay where it is until Settle
    // writes through it.
    struct Def {
        int* slot;
        int scope;
        int local;
    };
    struct Id {
        IdentifierNode* node;
        int scope;
    };

    // Frames and scopes are passed around as indices, since the vectors may move their elements as
    // nested functions and scopes are added.
    int NewFrame(FunctionNode* fn = nullptr) {
        _frames.push_back({fn, {}});
        return static_cast<int>(_frames.size()) - 1;
    }
    int NewScope(int frame, ScopeSlots* out, int parent) {
        // Registered even if nothing gets declared in it. An absent else branch, for example,
        // still has its range written, with a size of 0.
        _scopes.push_back({{}, out, 0, parent});
        int id = static_cast<int>(_scopes.size()) - 1;
        _frames[static_cast<size_t>(frame)].scopes.push_back(id);
        return id;
    }
    void Declare(const std::string& name, int scope, int* slot) {
        // Names outside every scope, and names that start with "$", take no slot and are marked
        // with -1.
        if (scope == NO_SCOPE || (!name.empty() && name[0] == '$')) {
            *slot = -1;
            return;
        }
        Scope& s = _scopes[static_cast<size_t>(scope)];
        size_t k = 0;
        while (k < s.names.size() && s.names[k] != name) ++k;
        // Declaring a name again in the same scope reuses its slot; in an inner scope it gets a
        // new one.
        if (k == s.names.size()) s.names.push_back(name);
        _defs.push_back({slot, scope, static_cast<int>(k)});
    }

    // The children of `n` in `scope`.
    void WalkChildren(ASTNode* n, int frame, int scope) {
        auto walk = [this, frame, scope](ASTNode* child) { Walk(child, frame, scope); };
        n->EachChild(walk);
    }

    void Walk(ASTNode* n, int frame, int scope) {
        if (!n) return;
        using Role = ASTNode::Role;
        switch (n->NodeRole()) {
            case Role::Function: {
                auto* fn = static_cast<FunctionNode*>(n);
                // A function starts a new frame with a scope that has no parent, so a search from
                // its body stops there and never reaches slots of the enclosing code.
                int f = NewFrame(fn);
                int inner = NewScope(f, nullptr, NO_SCOPE);
                for (auto& p : fn->parametters) {
                    Walk(p->defaultValue.get(), f, inner);
                    // Parameters are declared before the body is walked and so take the first
                    // slots: with parameters `a` and `b` these are 0 and 1, and the body's own
                    // locals start at 2.
                    Declare(p->identifier, inner, &p->slot);
                }
                Walk(fn->statements.get(), f, inner);
                break;
            }
            case Role::Conditional: {
                auto* c = static_cast<ConditionalNode*>(n);
                // The condition belongs to the surrounding scope. The two branches get separate
                // scopes, so the same name in both has two slots.
                Walk(c->conditionExpression.get(), frame, scope);
                Walk(c->thenStatement.get(), frame, NewScope(frame, &c->thenScope, scope));
                Walk(c->elseStatement.get(), frame, NewScope(frame, &c->elseScope, scope));
                break;
            }
            case Role::Loop: {
                auto* l = static_cast<LoopNode*>(n);
                // One scope covers the initialization, condition, increment and body, so a
                // variable of the loop header is found from all of them.
                WalkChildren(l, frame, NewScope(frame, &l->scope, scope));
                break;
            }
            case Role::Foreach: {
                auto* fe = static_cast<ForeachLoopNode*>(n);
                WalkChildren(fe, frame, NewScope(frame, &fe->scope, scope));
                break;
            }
            case Role::Switch: {
                auto* sw = static_cast<SwitchBlockNode*>(n);
                // The condition and the labels use the switch's own scope. Each section has a
                // scope inside it, so names declared in one section are not found from another.
                int inner = NewScope(frame, &sw->scope, scope);
                Walk(sw->conditionExpression.get(), frame, inner);
                for (auto& s : sw->sections) {
                    Walk(s->label.get(), frame, inner);
                    Walk(s->statements.get(), frame, NewScope(frame, &s->scope, inner));
                }
                break;
            }
            case Role::LocalVariable: {
                auto* d = static_cast<LocalVariableDefinition*>(n);
                Walk(d->initializer.get(), frame, scope);
                Declare(d->identifier, scope, &d->slot);
                break;
            }
            // Only noted here; the lookup waits for Settle, when the scopes' names and bases are
            // complete.
            case Role::Identifier: _ids.push_back({static_cast<IdentifierNode*>(n), scope}); break;
            default: WalkChildren(n, frame, scope); break;
        }
    }

    // These four are working lists that Settle empties after each statement, down to the bare top
    // frame. The slot total below is what lasts from one statement to the next.
    std::vector<Frame> _frames;
    std::vector<Scope> _scopes;
    std::vector<Def> _defs;
    std::vector<Id> _ids;
    int _topSlots = 0;  // of the top level's scopes settled so far
};

// Chooses the fast channels of every node, children first (the tree is at most MAX_SYNTAX_DEPTH deep).
void SpecializeTree(ASTNode* n) {
    // The lambda captures nothing, so it can serve as a plain callback with a null context. A
    // node's children are specialized before the node itself.
    n->ForEachChild(ChildVisitor{[](void*, ASTNode* c) { SpecializeTree(c); }, nullptr});
    n->Specialize();
}

}  // namespace

NodePtr BuildAstVisitor::BuildRoot(const ParseTree* tree, int* slotCount) {
    // Builds the whole script in one go. TopLevelResolver is the counterpart for statements that
    // are built and resolved one at a time.
    NodePtr root = Visit(tree);
    Resolve(root, slotCount);
    return root;
}

void BuildAstVisitor::Resolve(const NodePtr& root, int* slotCount) {
    *slotCount = 0;
    // A tree that built nothing gives a slot count of 0. Slots are resolved before specialization,
    // so the nodes have theirs when Specialize runs; Statement below keeps the same order.
    if (root) {
        SlotResolver().Resolve(root.get(), slotCount);
        SpecializeTree(root.get());
    }
}

// ---- Top-level statements one at a time ---------------------------------------------------------------

struct TopLevelResolver::Slots : SlotResolver {};

TopLevelResolver::TopLevelResolver() : _slots(std::make_unique<Slots>()) {}
// Defined here because destroying the unique_ptr needs the complete Slots type, which this source
// file defines.
TopLevelResolver::~TopLevelResolver() = default;

void TopLevelResolver::Statement(ASTNode* statement) {
    // Statements must come in script order, since each one's slots start where the last one's
    // ended. The statement must not be null, as SpecializeTree uses it without a test.
    _slots->ResolveStatement(statement);
    SpecializeTree(statement);
}

void TopLevelResolver::Root(ASTNode* root, int* slotCount) {
    // To be called after the last statement. The children were specialized one by one in
    // Statement, so just the root node itself remains, and the slot total is complete by then.
    root->Specialize();
    *slotCount = _slots->TopSlots();
}

}  // namespace script
