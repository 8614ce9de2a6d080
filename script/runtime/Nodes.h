#pragma once
// The syntax-tree nodes that the interpreter evaluates. Nodes are shared-owned (intrusive counts): a tree
// holds its children, and a function value holds its FunctionNode (and so its body) for as long as any
// variable, event or hook keeps it, also after the script that made it is gone.
//
// Sections: the base class and its error lines; lists, literals, names and types; operators; statements
// and flow control; functions; member access, calls, indexers and object creation.

#include "script/runtime/ScriptContext.h"
#include "script/runtime/ScriptError.h"
#include "script/runtime/TypeConversions.h"
#include "script/runtime/Value.h"

#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

namespace script {

class ASTNode;
class MemberAccessNode;
using NodePtr = Ptr<ASTNode>;

// ---- Base ---------------------------------------------------------------------------------------------

// What a pass over the children of a node calls for each of them: a plain function and its context.
struct ChildVisitor {
    void (*fn)(void*, ASTNode*);
    void* context;
    void operator()(ASTNode* n) const { fn(context, n); }
};

class ASTNode : public HeapObj {
public:
    explicit ASTNode(int32_t line) : _lineNumber(line) {}

    // Evaluates the node; an error on its way out writes the line "Script error at line L Evaluating Class".
    [[gnu::always_inline]] inline Value Evaluate(ExecutionContext& context);
    Value Set(const Value& value, ExecutionContext& context) {
        try {
            return _Set(value, context);
        } catch (const std::exception& e) {
            Report(e, "Setting");
            throw;
        }
    }

    virtual Value _Evaluate(ExecutionContext& context);
    virtual Value _Set(const Value& value, ExecutionContext& context);
    // Where the node's value is stored, when reading it is only that (a literal, a declared variable that
    // holds no object): lets operators read without a copy. Null otherwise: then Evaluate it.
    virtual const Value* ValuePtr(ExecutionContext&) { return nullptr; }
    virtual std::string ErrorContext() const { return {}; }
    virtual bool MuteErrors() const { return false; }
    // The class's short name ("MethodCallNode"); the full name adds the namespace.
    virtual const char* ClassName() const = 0;
    std::string FullTypeName() const { return std::string("QuorScript.") + ClassName(); }

    // Children, for the passes over a built tree (slot resolution, depth), each given to `f`.
    virtual void ForEachChild(const ChildVisitor& f) {}
    // The same with any callable (kept alive by the caller for the visit).
    template <class F> void EachChild(F& f) {
        ForEachChild(ChildVisitor{[](void* c, ASTNode* n) { (*static_cast<F*>(c))(n); }, &f});
    }
    // The classes that the builder and its passes look for (scopes, names, lists, types), told apart
    // without RTTI, whose casts are slow across our shared libraries. None of them has a subclass.
    enum class Role : uint8_t {
        Other, StatementsList, ExpressionsList, Identifier, Type, Conditional, Loop, Foreach, Switch,
        LocalVariable, Function, MemberAccess, IndexerAccess
    };
    virtual Role NodeRole() const { return Role::Other; }

    // Fast channels, chosen once the tree is built (Specialize, children first) for the nodes integer code
    // is made of, none of which has side effects: literals, names, integer arithmetic, comparisons and
    // the logical operators over them. `_int` gives false when the operands at hand are not 32- or 64-bit
    // integers, else their value (for arithmetic the node's value is then that Int64). `_cond` gives 1 or
    // 0, or -1 when the operands are not what it reads. A channel that declines has done nothing, so the
    // caller just evaluates the node as usual (and its errors are raised and logged there).
    using IntFn = bool (*)(ASTNode*, ExecutionContext&, int64_t&);
    using CondFn = int (*)(ASTNode*, ExecutionContext&);
    // The statement channel: runs the node for its effect only; false when it declines (having done
    // nothing). Execute runs a statement through it when it can.
    using ExecFn = bool (*)(ASTNode*, ExecutionContext&);

    // The channels live in the classes that can have them (ValueNode: literals, names and operators;
    // FastNode: those that are also statements), which say so here; the other nodes carry none.
    static constexpr uint8_t HAS_VALUE_CHANNELS = 1, HAS_EXEC_CHANNEL = 2;
    IntFn IntChannel() const;
    CondFn CondChannel() const;

    // The small fields share the words of the node's header (they follow the count of HeapObj), so that
    // the common part of a node is three words.
    // Literals (1) and names (2): ValuePtr may give a value in place.
    uint8_t _leafKind = 0;
    // Which fast channel gives the node's whole value to Evaluate (operators only: a leaf is read in place).
    static constexpr uint8_t FAST_INT = 1, FAST_COND = 2;
    uint8_t _fastEval = 0;
    uint8_t _channels = 0;
    int32_t _lineNumber;
    // Height of the subtree below this node (1 for a leaf), set when the tree is built; at most
    // ScriptLimits::MAX_SYNTAX_DEPTH + 1.
    int16_t _depth = 1;

    inline void Execute(ExecutionContext& context);
    // Evaluate, for a statement (its value dropped); out of line, so that Execute stays small.
    void EvaluateStatement(ExecutionContext& context);
    virtual void Specialize() {}

    static std::string SafeTostring(const Value& val, const std::string& defVal);
    static std::string TypeList(std::span<const Value> paramsValues);
    static std::string ToStringList(std::span<const Type* const> values);

    // Logs the error line of this node for an error on its way out (as Evaluate and Set do).
    void Report(const std::exception& e, const char* verb) const;
};

// A node that can have the value channels (see ASTNode::_int): literals, names and operators.
class ValueNode : public ASTNode {
public:
    explicit ValueNode(int32_t line) : ASTNode(line) { _channels = HAS_VALUE_CHANNELS; }
    IntFn _int = nullptr;
    CondFn _cond = nullptr;
};

// One that can also have the statement channel.
class FastNode : public ValueNode {
public:
    explicit FastNode(int32_t line) : ValueNode(line) { _channels = HAS_VALUE_CHANNELS | HAS_EXEC_CHANNEL; }
    ExecFn _exec = nullptr;
};

inline ASTNode::IntFn ASTNode::IntChannel() const {
    return _channels & HAS_VALUE_CHANNELS ? static_cast<const ValueNode*>(this)->_int : nullptr;
}
inline ASTNode::CondFn ASTNode::CondChannel() const {
    return _channels & HAS_VALUE_CHANNELS ? static_cast<const ValueNode*>(this)->_cond : nullptr;
}

// A node with _fastEval set is a ValueNode (operators only).
[[gnu::always_inline]] inline Value ASTNode::Evaluate(ExecutionContext& context) {
    if (_fastEval == FAST_INT) {
        int64_t r;
        if (static_cast<ValueNode*>(this)->_int(this, context, r)) return Value::Int64(r);
    } else if (_fastEval == FAST_COND) {
        int r = static_cast<ValueNode*>(this)->_cond(this, context);
        if (r >= 0) return Value::Bool(r != 0);
    }
    try {
        return _Evaluate(context);
    } catch (const std::exception& e) {
        Report(e, "Evaluating");
        throw;
    }
}

[[gnu::always_inline]] inline void ASTNode::Execute(ExecutionContext& context) {
    if (_channels & HAS_EXEC_CHANNEL) {
        ExecFn exec = static_cast<FastNode*>(this)->_exec;
        if (exec && exec(this, context)) return;
    }
    EvaluateStatement(context);
}

// Evaluates a node that may be absent: a null error when it is.
inline Value EvaluateRequired(ASTNode* node, ExecutionContext& context, const char* what) {
    if (!node) ThrowNull(what);
    return node->Evaluate(context);
}

#define SCRIPT_NODE(Name) \
    const char* ClassName() const override { return #Name; }

// For the classes of ASTNode::Role: their role, which NodeAs reads.
#define SCRIPT_NODE_ROLE(K)                    \
    static constexpr ASTNode::Role ROLE = K;   \
    ASTNode::Role NodeRole() const override { return ROLE; }

// The node as an N (one of the classes of ASTNode::Role), or null when it is none (or absent).
template <class N> N* NodeAs(ASTNode* n) { return n && n->NodeRole() == N::ROLE ? static_cast<N*>(n) : nullptr; }

// ---- Lists, literals, names, types ---------------------------------------------------------------------

class StatementsListNode : public ASTNode {
public:
    using ASTNode::ASTNode;
    SCRIPT_NODE(StatementsListNode)
    SCRIPT_NODE_ROLE(Role::StatementsList)
    std::vector<NodePtr> statements;
    Value _Evaluate(ExecutionContext& context) override;
    bool MuteErrors() const override { return true; }
    void ForEachChild(const ChildVisitor& f) override;
};

class ExpressionsListNode : public ASTNode {
public:
    using ASTNode::ASTNode;
    SCRIPT_NODE(ExpressionsListNode)
    SCRIPT_NODE_ROLE(Role::ExpressionsList)
    std::vector<NodePtr> expressions;
    Value _Evaluate(ExecutionContext& context) override;
    bool MuteErrors() const override { return true; }
    void ForEachChild(const ChildVisitor& f) override;
};

class LitteralNode : public ValueNode {
public:
    explicit LitteralNode(int32_t line) : ValueNode(line) { _leafKind = 1; }
    SCRIPT_NODE(LitteralNode)
    Value value;
    Value _Evaluate(ExecutionContext&) override { return value; }
    const Value* ValuePtr(ExecutionContext&) override { return &value; }
    void Specialize() override;
};

class IdentifierNode : public ValueNode {
public:
    IdentifierNode(int32_t line, std::string name);
    SCRIPT_NODE(IdentifierNode)
    SCRIPT_NODE_ROLE(Role::Identifier)
    Value _Evaluate(ExecutionContext& context) override;
    Value _Set(const Value& value, ExecutionContext& context) override;
    const Value* ValuePtr(ExecutionContext& context) override;
    std::string ErrorContext() const override { return "Identifier: " + name; }
    // The storage and declared type of the variable this plain name designates now, or null.
    Value* VariablePtr(ExecutionContext& context, const Type** type) {
        if (_onlySlot >= 0 && context.slots[_onlySlot].declared) {
            *type = context.slots[_onlySlot].variableType;
            return &context.slots[_onlySlot].currentValue;
        }
        if (LocalVariable* root = CachedRoot(context)) {
            *type = root->variableType;
            return &root->currentValue;
        }
        return SlowVariablePtr(context, type);
    }
    // The value in place, for the two common cases (one slot; a root variable found before), or null.
    const Value* FastRead(ExecutionContext& context) {
        const Value* v = nullptr;
        if (_onlySlot >= 0 && context.slots[_onlySlot].declared)
            v = &context.slots[_onlySlot].currentValue;
        else if (LocalVariable* root = CachedRoot(context))
            v = &root->currentValue;
        return v && v->tag() != Value::Tag::Object ? v : nullptr;
    }
    Value* SlowVariablePtr(ExecutionContext& context, const Type** type);
    // For a plain name without slots (the caller knows it is one): the root variable found before in this
    // context, or null.
    LocalVariable* KnownRoot(ExecutionContext& context) const {
        return _rootContextId == context._parentScriptContext->Id() ? _rootVariable : nullptr;
    }
    void Specialize() override;

    // Set when the tree is resolved: the slots of this name in the enclosing scopes, innermost first (at
    // most one per scope around it).
    std::span<const int> CandidateSlots() const {
        return _slotCount > 1 ? std::span<const int>(_rare->slots) : std::span<const int>(&_onlySlot, _slotCount);
    }
    void SetSlots(std::span<const int> slots);

    // The slot when there is exactly one, else -1: the common case.
    int _onlySlot = -1;

private:
    uint16_t _slotCount = 0;
    enum class Form : uint8_t { ScenePathAt, ScenePath, Global, Plain };
    Form _form;
    // The root variable of a plain name without slots, when it was found before in this context.
    LocalVariable* CachedRoot(ExecutionContext& context) const {
        return _form == Form::Plain && _slotCount == 0 && _rootVariable &&
                       _rootContextId == context._parentScriptContext->Id()
                   ? _rootVariable
                   : nullptr;
    }
    LocalVariable* RootVariable(ExecutionContext& context);
    // The root variable found last, for the context it was found in.
    uint64_t _rootContextId = 0;
    LocalVariable* _rootVariable = nullptr;

private:
    // What few names need, made when one does: the slots when there are several; the type of this name,
    // looked up once per state of the using table (a name that designates a type).
    struct Rare {
        std::vector<int> slots;
        uint64_t typeGeneration = ~uint64_t(0);
        const Type* type = nullptr;
    };
    Rare& MakeRare() {
        if (!_rare) _rare = std::make_unique<Rare>();
        return *_rare;
    }
    std::unique_ptr<Rare> _rare;

public:
    // Last, after the fields that reading the name's variable looks at.
    std::string name;
};

class TypeNode : public ASTNode {
public:
    using ASTNode::ASTNode;
    TypeNode(const Type* type, int32_t line) : ASTNode(line), baseType(type) {}
    SCRIPT_NODE(TypeNode)
    SCRIPT_NODE_ROLE(Role::Type)
    const Type* baseType = nullptr;
    Value _Evaluate(ExecutionContext&) override { return baseType ? Value::TypeOf(baseType) : Value(); }
};

class NoOpNode : public ASTNode {
public:
    using ASTNode::ASTNode;
    SCRIPT_NODE(NoOpNode)
    Value _Evaluate(ExecutionContext&) override { return Value(); }
};

// Room for the value of an operand that has to be evaluated, made only then (no empty value to overwrite).
class Scratch {
public:
    Scratch() = default;
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch() {
        if (_made) Get().~Value();
    }
    template <class F> const Value& Make(F&& make) {
        new (_raw) Value(make());
        _made = true;
        return Get();
    }

private:
    Value& Get() { return *std::launder(reinterpret_cast<Value*>(_raw)); }
    alignas(Value) unsigned char _raw[sizeof(Value)];
    bool _made = false;
};

// The value of a node, read in place when it can be (see ASTNode::ValuePtr); `scratch` holds it otherwise.
[[gnu::always_inline]] inline const Value& ReadValue(ASTNode* node, ExecutionContext& context, Scratch& scratch,
                                                     const char* what) {
    if (node) {
        if (node->_leafKind == 1) return static_cast<LitteralNode*>(node)->value;
        if (node->_leafKind == 2) {
            auto* id = static_cast<IdentifierNode*>(node);
            if (const Value* p = id->FastRead(context)) return *p;
            if (const Value* p = id->IdentifierNode::ValuePtr(context)) return *p;
        }
    }
    return scratch.Make([&] { return EvaluateRequired(node, context, what); });
}

// ---- Operators ----------------------------------------------------------------------------------------

// The text of an operator as written. The texts of the language's operators are shared by every node
// that has them; any other text (in a tree repaired after syntax errors) is the node's own copy.
class OperatorText {
public:
    OperatorText();
    OperatorText(const OperatorText&) = delete;
    OperatorText& operator=(const OperatorText&) = delete;
    OperatorText& operator=(std::string_view text);
    ~OperatorText() {
        if (_bits & OWNED) delete &str();
    }
    const std::string& str() const { return *reinterpret_cast<const std::string*>(_bits & ~OWNED); }
    operator std::string_view() const { return str(); }
    bool operator==(std::string_view text) const { return std::string_view(str()) == text; }

private:
    static constexpr uintptr_t OWNED = 1;  // the low bit of the (aligned) address: the copy is this node's
    uintptr_t _bits;
};

enum class Op : uint8_t {
    None,
    Add,
    Sub,
    Mul,
    Div,
    Mod,
    And,
    Or,
    Xor,
    Shl,
    Shr,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    LogicalAnd,
    LogicalOr,
    Is,
    As,
    Coalesce,
    Assign
};
Op OpFromText(std::string_view text);

// `x op y` for the integer comparisons (op one of Eq, Ne, Lt, Gt, Le, Ge), chosen when compiled.
template <Op op> constexpr bool CompareInts(int64_t x, int64_t y) {
    if constexpr (op == Op::Lt) return x < y;
    else if constexpr (op == Op::Gt) return x > y;
    else if constexpr (op == Op::Le) return x <= y;
    else if constexpr (op == Op::Ge) return x >= y;
    else if constexpr (op == Op::Eq) return x == y;
    else return x != y;
}

class AssignmentNode : public FastNode {
public:
    using FastNode::FastNode;
    SCRIPT_NODE(AssignmentNode)
    NodePtr variable;
    NodePtr expression;
    OperatorText operatorStr;
    Value _Evaluate(ExecutionContext& context) override;
    std::string ErrorContext() const override { return "Operator: " + operatorStr.str(); }
    void ForEachChild(const ChildVisitor& f) override;
    void Prepare();
    void Specialize() override;

    // The operator less its "=" (empty unless the text ends in "=" after something).
    std::string_view BinaryText() const {
        std::string_view text = operatorStr;
        return text.size() >= 2 && text.back() == '=' ? text.substr(0, text.size() - 1) : std::string_view();
    }

private:
    // A plain assignment of integer arithmetic to a variable: stored in place when the variable holds a
    // number of the result's kind. False when it is not that case (nothing has been done then).
    bool AssignInteger(ExecutionContext& context, Value& result);
    // `name += value` on a text variable that alone holds its text (no other variable, list or literal
    // shares it): the text grows in place, the value written as the `+` of texts writes it. The variable's
    // value, or null when it is not that case (nothing has been done then).
    Value* AppendInPlace(ExecutionContext& context, const Value& value);
    bool _integerPath = false;  // a name given integer arithmetic: try AssignInteger first
    int8_t _targetIsName = -1;  // known on first use

public:
    Op _op = Op::None;
    Op _binaryOp = Op::None;  // the operator less its "=", for the six compound operators
};

class BinaryOperatorNode : public ValueNode {
public:
    using ValueNode::ValueNode;
    SCRIPT_NODE(BinaryOperatorNode)
    NodePtr expressionA;
    NodePtr expressionB;
    OperatorText operatorStr;
    Value _Evaluate(ExecutionContext& context) override;
    std::string ErrorContext() const override { return "Operator: " + operatorStr.str(); }
    void ForEachChild(const ChildVisitor& f) override;
    void Prepare() { _op = OpFromText(operatorStr); }
    void Specialize() override;
    // The operator on operands already read (what _Evaluate does once it has them).
    Value Apply(const Value& a, const Value& b);
    Op Operator() const { return _op; }

private:
    Op _op = Op::None;
};

// What the prefix and postfix operators share: one operand, and "++" / "--" stepping it by one.
class OneOperandNode : public FastNode {
public:
    using FastNode::FastNode;
    NodePtr expression;
    OperatorText operatorStr;
    void Prepare() { _op = operatorStr == "++" ? Op::Add : operatorStr == "--" ? Op::Sub : Op::None; }
    Op _op = Op::None;
    IdentifierNode* _name = nullptr;  // the operand, when it is a name
    std::string ErrorContext() const override { return "Operator: " + operatorStr.str(); }
    void ForEachChild(const ChildVisitor& f) override;

protected:
    // v stepped by one in the direction of _op, stored back into the operand; the new value.
    Value StepAndStore(const Value& v, ExecutionContext& context);
};

class UnaryOperatorNode : public OneOperandNode {
public:
    using OneOperandNode::OneOperandNode;
    SCRIPT_NODE(UnaryOperatorNode)
    Value _Evaluate(ExecutionContext& context) override;
    void Specialize() override;
};

class PostOperatorNode : public OneOperandNode {
public:
    using OneOperandNode::OneOperandNode;
    SCRIPT_NODE(PostOperatorNode)
    Value _Evaluate(ExecutionContext& context) override;
    void Specialize() override;
};

class CastOperatorNode : public ASTNode {
public:
    using ASTNode::ASTNode;
    SCRIPT_NODE(CastOperatorNode)
    const Type* castType = nullptr;
    NodePtr expression;
    Value _Evaluate(ExecutionContext& context) override;
    std::string ErrorContext() const override { return "CastType: " + TypeName(castType); }
    void ForEachChild(const ChildVisitor& f) override;
};

class ConditionalExpression : public ASTNode {
public:
    using ASTNode::ASTNode;
    SCRIPT_NODE(ConditionalExpression)
    NodePtr condition, trueExpression, falseExpression;
    Value _Evaluate(ExecutionContext& context) override;
    void ForEachChild(const ChildVisitor& f) override;
};

// ---- Statements and flow control -------------------------------------------------------------------------

// A range of frame slots that a scope owns; made empty again whenever the scope begins.
struct ScopeSlots {
    int first = 0;
    int count = 0;
};

class ConditionalNode : public FastNode {
public:
    using FastNode::FastNode;
    SCRIPT_NODE(ConditionalNode)
    SCRIPT_NODE_ROLE(Role::Conditional)
    NodePtr conditionExpression, thenStatement, elseStatement;
    ScopeSlots thenScope, elseScope;
    Value _Evaluate(ExecutionContext& context) override;
    void ForEachChild(const ChildVisitor& f) override;
    void Specialize() override;
    void Run(ExecutionContext& context);
};

enum class LoopType { WhileLoop = 0, ForLoop = 1, DoWhileLoop = 2 };

class LoopNode : public ASTNode {
public:
    using ASTNode::ASTNode;
    SCRIPT_NODE(LoopNode)
    SCRIPT_NODE_ROLE(Role::Loop)
    LoopType loopType = LoopType::WhileLoop;
    NodePtr initialization, condition, increment, statements;
    ScopeSlots scope;
    Value _Evaluate(ExecutionContext& context) override;
    void ForEachChild(const ChildVisitor& f) override;

    void Specialize() override;

private:
    ASTNode* _body = nullptr;  // the statements, or the only statement of a block of one
    // A counted `for`: the condition `name cmp literal` and the step `name++` / `name--` (or the prefix
    // forms) on names with one slot, tested and counted here as their channels would (-1: not that case).
    int _testSlot = -1, _stepSlot = -1;
    Op _testOp = Op::None;
    bool _stepUp = true;
    int64_t _testLimit = 0;
    // The loop condition's truth, with `name cmp literal` tested inline; the step, with the counter inline.
    [[gnu::always_inline]] inline bool TestCounted(ExecutionContext& context);
    [[gnu::always_inline]] inline void StepCounted(ExecutionContext& context);
};

class LocalVariableDefinition;

class ForeachLoopNode : public ASTNode {
public:
    using ASTNode::ASTNode;
    SCRIPT_NODE(ForeachLoopNode)
    SCRIPT_NODE_ROLE(Role::Foreach)
    Ptr<LocalVariableDefinition> localVariable;
    NodePtr collection, statements;
    ScopeSlots scope;
    Value _Evaluate(ExecutionContext& context) override;
    void ForEachChild(const ChildVisitor& f) override;
};

class SwitchSection : public HeapObj {
public:
    NodePtr label;
    bool isDefault = false;
    NodePtr statements;
    ScopeSlots scope;
    bool CanEnter(const Value& expr, ExecutionContext& context);
};

class SwitchBlockNode : public ASTNode {
public:
    using ASTNode::ASTNode;
    SCRIPT_NODE(SwitchBlockNode)
    SCRIPT_NODE_ROLE(Role::Switch)
    NodePtr conditionExpression;
    std::vector<Ptr<SwitchSection>> sections;
    ScopeSlots scope;
    Value _Evaluate(ExecutionContext& context) override;
    void ForEachChild(const ChildVisitor& f) override;
};

class BreakNode : public ASTNode {
public:
    using ASTNode::ASTNode;
    SCRIPT_NODE(BreakNode)
    Value _Evaluate(ExecutionContext& context) override {
        context.Break();
        return Value();
    }
};

class ContinueNode : public ASTNode {
public:
    using ASTNode::ASTNode;
    SCRIPT_NODE(ContinueNode)
    Value _Evaluate(ExecutionContext& context) override {
        context.Continue();
        return Value();
    }
};

class ReturnNode : public FastNode {
public:
    using FastNode::FastNode;
    SCRIPT_NODE(ReturnNode)
    NodePtr returnValue;
    Value _Evaluate(ExecutionContext& context) override;
    void ForEachChild(const ChildVisitor& f) override;
    void Specialize() override;
    void Run(ExecutionContext& context);
};

class LocalVariableDefinition : public ASTNode {
public:
    using ASTNode::ASTNode;
    SCRIPT_NODE(LocalVariableDefinition)
    SCRIPT_NODE_ROLE(Role::LocalVariable)
    const Type* variableType = nullptr;
    std::string identifier;
    NodePtr initializer;
    // Set when the tree is resolved: the slot it declares, or -1 for a root variable.
    int slot = -1;
    Value _Evaluate(ExecutionContext& context) override;
    void ForEachChild(const ChildVisitor& f) override;
    // Declares the variable holding `value` (already converted) where this definition declares it.
    void Declare(ExecutionContext& context, const Value& value);
};

// ---- Functions ----------------------------------------------------------------------------------------

// The tag of the values a type takes without conversion, for the number and boolean types; NO_TAG else.
constexpr Value::Tag NO_TAG = static_cast<Value::Tag>(255);
Value::Tag ExactTag(const Type* t);

class FunctionParam : public HeapObj {
public:
    const Type* paramType = nullptr;
    std::string identifier;
    NodePtr defaultValue;
    int slot = -1;
    Value::Tag exactTag = NO_TAG;  // set by FunctionNode::Specialize
};

// The statements of a function body compiled to closures (NodesCompiled.cpp); null when not compiled.
class CompiledBody {
public:
    static std::unique_ptr<CompiledBody> Compile(StatementsListNode* body);
    ~CompiledBody();
    // Runs the statements in `frame` as the block's statements run there.
    void Run(ExecutionContext& frame) const;
    // Whether the bodies built from now on are compiled (on by default; off, every body runs through its
    // nodes, which the compiled one must match in every output, error and logged line).
    static void SetEnabled(bool enabled);

private:
    CompiledBody();
    struct Code;
    std::unique_ptr<Code> _code;
};

class FunctionNode : public ASTNode, public ICallable {
public:
    explicit FunctionNode(int32_t line) : ASTNode(line) { _scriptFunction = true; }
    SCRIPT_NODE(FunctionNode)
    SCRIPT_NODE_ROLE(Role::Function)
    void Specialize() override;
    Value::Tag _returnTag = NO_TAG;
    StatementsListNode* _bodyList = nullptr;  // the body, when it is a block
    std::unique_ptr<CompiledBody> _compiled;  // the block compiled, when it is one
    const Type* returnType = nullptr;
    std::vector<Ptr<FunctionParam>> parametters;
    NodePtr statements;
    // Set when the tree is resolved: the slots of the function's frame.
    int slotCount = 0;

    Value _Evaluate(ExecutionContext& context) override;
    Value Call(ScriptContext* context, std::span<const Value> paramsValues) override;
    std::string ToString() const override;
    void ForEachChild(const ChildVisitor& f) override;
    ICallable* AsCallable() override { return this; }
    // Runs the function in a new call frame under the root of `context`.
    Value CallIn(ScriptContext* context, std::span<const Value> paramsValues);
    // The same, for the callers in the file that defines it, where it can be inlined.
    [[gnu::always_inline]] inline Value CallHere(ScriptContext* context, std::span<const Value> paramsValues);

private:
    // The parameters from `from` on, which the call gave no value: their default values.
    [[gnu::noinline]] void DefaultParameters(ExecutionContext& frame, size_t from);
};

// ---- Member access, calls, indexers, object creation ------------------------------------------------------

class MemberAccessNode : public ASTNode {
public:
    using ASTNode::ASTNode;
    SCRIPT_NODE(MemberAccessNode)
    SCRIPT_NODE_ROLE(Role::MemberAccess)
    NodePtr variable;
    // The type arguments of a generic method's name (`list.Get<int>`), when it is written with them.
    std::span<const Type* const> GenericParametters() const {
        return _generic ? std::span<const Type* const>(*_generic) : std::span<const Type* const>();
    }
    void AddGenericParametter(const Type* type) {
        if (!_generic) _generic = std::make_unique<std::vector<const Type*>>();
        _generic->push_back(type);
    }

    Value _Evaluate(ExecutionContext& context) override;
    Value _Set(const Value& value, ExecutionContext& context) override;
    std::string ErrorContext() const override;
    void ForEachChild(const ChildVisitor& f) override;
    // Reads the member; for a method group also gives its target (none for a static access).
    Value EvaluateMember(ExecutionContext& context, Value* target);

    // The type met last (its member is bound below), or null.
    const Type* BoundType() const { return _boundType; }
    // A number field of that type (a struct), once written through here: where it lies in the struct, for
    // the statement channel of assignments to it.
    bool _hasNumberField = false;
    reflect::Kind _numberKind = reflect::Kind::Int32;
    bool hasGenericParametters = false;  // written with type arguments (then GenericParametters)
    int8_t _variableIsIndexer = -1;  // known on first use
    int32_t _numberOffset = 0;

private:
    void WriteBackStruct(ExecutionContext& context, const Value& parent);
    struct Binding {
        const Type* type = nullptr;
        const reflect::Field* field = nullptr;
        MethodDesc* group = nullptr;
    };
    // The member for `type`: found again only when the type is not the one met last.
    Binding Bind(const Type* type, bool isStatic);
    Binding Bound() const {
        if (_boundMember & FIELD)
            return {_boundType, reinterpret_cast<const reflect::Field*>(_boundMember & ~FIELD), nullptr};
        return {_boundType, nullptr, reinterpret_cast<MethodDesc*>(_boundMember)};
    }
    const Type* _boundType = nullptr;
    // The field (with the low bit set) or the method group of the bound type, or 0 for none.
    static constexpr uintptr_t FIELD = 1;
    uintptr_t _boundMember = 0;
    std::unique_ptr<std::vector<const Type*>> _generic;

public:
    // Last, after the fields that reading and writing the member look at.
    std::string name;
};

// A call of a script function failed: the error that says so, around the function's own.
[[noreturn, gnu::noinline]] void CallFailed(ICallable* fn, std::span<const Value> args, const std::exception& e);

class MethodCallNode : public ASTNode {
public:
    using ASTNode::ASTNode;
    SCRIPT_NODE(MethodCallNode)
    NodePtr method;
    std::vector<NodePtr> parametters;
    const reflect::Method* _methodInfo = nullptr;

    Value _Evaluate(ExecutionContext& context) override;
    std::string ErrorContext() const override;
    void ForEachChild(const ChildVisitor& f) override;
    void Specialize() override;
    // The callee when it is a plain name with at most one slot (then calls of up to DIRECT_ARGS arguments
    // take CallByName), else null.
    static constexpr size_t DIRECT_ARGS = 3;
    IdentifierNode* CalleeName() const { return _calleeName; }
    // With the arguments evaluated: a script function held by the name is called directly, anything
    // else as Call calls it.
    Value CallByName(ExecutionContext& context, std::span<const Value> args);

private:
    // Evaluates the arguments (any number of them), then calls.
    [[gnu::noinline]] Value EvaluateAndCall(ExecutionContext& context);
    // Calls the callee with arguments already evaluated.
    [[gnu::noinline]] Value Call(ExecutionContext& context, std::span<const Value> args);
    // `name.Add(item)` on a script-made list, once the call has found the list's Add: the item (of the
    // element type already) appended directly, as the Add does. False when it is not that case (nothing
    // has been done then).
    bool AppendToList(ExecutionContext& context, const Value& item);
    int8_t _calleeIsMember = -1;  // known on first use
    IdentifierNode* _calleeName = nullptr;  // the callee, when it is a plain name
    IdentifierNode* _listName = nullptr;    // the list, when the callee is the Add of a list held by a name
};

class IndexerAccessNode : public ASTNode, public ICleanable {
public:
    using ASTNode::ASTNode;
    SCRIPT_NODE(IndexerAccessNode)
    SCRIPT_NODE_ROLE(Role::IndexerAccess)
    NodePtr variable;
    std::vector<NodePtr> indicesExpression;
    const reflect::Indexer* _indexerProperty = nullptr;
    // The value indexed and the indices of the struct element read last, for writing it back (made on the
    // first such read).
    struct StructElement {
        Value array;
        std::vector<Value> indices;
    };
    std::unique_ptr<StructElement> _cached;
    bool _hasCache = false;
    bool _inCleanup = false;

    Value _Evaluate(ExecutionContext& context) override;
    Value _Set(const Value& value, ExecutionContext& context) override;
    void ForEachChild(const ChildVisitor& f) override;
    void SetBack(const Value& value);
    void Cleanup() override;
    HeapObj* Owner() override { return this; }

private:
    std::vector<Value> ResolveIndices(ExecutionContext& context, const Type* varType);
    void ResolveIndexerProperty(const Type* varType, std::span<const Value> indices);
};

class ObjectCreationNode : public ASTNode {
public:
    using ASTNode::ASTNode;
    SCRIPT_NODE(ObjectCreationNode)
    const Type* objectType = nullptr;
    std::vector<NodePtr> parametters;
    bool hasParametters = false;
    std::vector<NodePtr> arrayInitializer;
    bool hasArrayInitializer = false;
    std::vector<NodePtr> arrayDimentions;
    bool hasArrayDimentions = false;

    Value _Evaluate(ExecutionContext& context) override;
    std::string ErrorContext() const override;
    void ForEachChild(const ChildVisitor& f) override;
};

// The null-coalescing operator: the left value when it is not null, else the right one.
class CoalesceNode : public ASTNode {
public:
    using ASTNode::ASTNode;
    SCRIPT_NODE(BinaryOperatorNode)
    NodePtr expressionA, expressionB;
    Value _Evaluate(ExecutionContext& context) override;
    std::string ErrorContext() const override { return "Operator: ??"; }
    void ForEachChild(const ChildVisitor& f) override;
};

}  // namespace script
