// Function bodies compiled to closures: each statement and expression of a body that calls, branches or
// returns becomes a small record with the function that runs it, so that a call runs its body without
// going through the nodes' virtual evaluations one by one. Every record does exactly what its node's
// evaluation does (the same order of reads, the same conversions, the same error lines logged on the way
// out); a node of any other kind is run by its own evaluation (with its fast channels).
//
// Sections: records; expressions; statements; calls (FunctionNode::CallIn); compiling a body.
#include "script/runtime/Nodes.h"

#include <deque>

namespace script {

using Tag = Value::Tag;

// ---- Records ------------------------------------------------------------------------------------------

namespace {

struct CExpr;
struct CStmt;
using ExprFn = Value (*)(const CExpr&, ExecutionContext&);
using StmtFn = void (*)(const CStmt&, ExecutionContext&);

struct CExpr {
    ExprFn eval = nullptr;
    ASTNode* node = nullptr;
    // Operands (a binary operator: a and b, each null when it is a leaf, read in place as the node
    // reads it) or arguments (a call).
    const CExpr* a = nullptr;
    const CExpr* b = nullptr;
    const CExpr* args[MethodCallNode::DIRECT_ARGS] = {};
    uint8_t argc = 0;
    bool plain = false;  // the node's own evaluation (nothing compiled below it)
    // `name op literal` on integers: the name's slot and the literal.
    int slot = -1;
    int64_t literal = 0;
};

struct CStmt {
    StmtFn run = nullptr;
    ASTNode* node = nullptr;
    const CExpr* expr = nullptr;  // the condition of an `if`, the value of a `return`
    // A condition `name op literal` on integers (its channel, inline): the name's slot and the literal.
    int slot = -1;
    int64_t literal = 0;
    const CStmt* then = nullptr;
    const CStmt* otherwise = nullptr;
    std::vector<const CStmt*> list;  // the statements of a block
};

// A compiled expression is evaluated as Evaluate evaluates its node: an error on its way out logs the
// node's error line.
inline Value Eval(const CExpr& e, ExecutionContext& c) { return e.eval(e, c); }

// ---- Expressions --------------------------------------------------------------------------------------

// Any other node: its own evaluation.
Value Delegate(const CExpr& e, ExecutionContext& c) { return e.node->Evaluate(c); }

// A node whose value its integer channel gives (ASTNode::Evaluate, without looking at which channel).
Value IntChannel(const CExpr& e, ExecutionContext& c) {
    int64_t r;
    if (static_cast<ValueNode*>(e.node)->_int(e.node, c, r)) return Value::Int64(r);
    try {
        return e.node->_Evaluate(c);
    } catch (const std::exception& ex) {
        e.node->Report(ex, "Evaluating");
        throw;
    }
}

inline bool SmallInt(Tag t) { return t == Tag::Int32 || t == Tag::Int64; }

// `name op literal` with `+`, `-` or `*`, whose integer channel reads a slot and a literal: that channel
// inline (the integers of the slot computed in 64 bits, wrapping), else the node's evaluation.
template <Op op> Value SlotArith(const CExpr& e, ExecutionContext& c) {
    const Value& v = c.slots[e.slot].currentValue;
    if (SmallInt(v.tag())) {
        uint64_t x = static_cast<uint64_t>(v.RawInt()), y = static_cast<uint64_t>(e.literal);
        if constexpr (op == Op::Add) return Value::Int64(static_cast<int64_t>(x + y));
        else if constexpr (op == Op::Sub) return Value::Int64(static_cast<int64_t>(x - y));
        else return Value::Int64(static_cast<int64_t>(x * y));
    }
    try {
        return e.node->_Evaluate(c);
    } catch (const std::exception& ex) {
        e.node->Report(ex, "Evaluating");
        throw;
    }
}

// The slot and the literal of `name op literal` when its integer channels read exactly those (a name
// with one slot, an integer literal); false else.
bool SlotAndLiteral(BinaryOperatorNode* n, int& slot, int64_t& literal) {
    auto* name = NodeAs<IdentifierNode>(n->expressionA.get());
    ASTNode* lit = n->expressionB.get();
    if (!name || !name->_int || name->_onlySlot < 0 || !lit || lit->_leafKind != 1 || !lit->IntChannel()) return false;
    slot = name->_onlySlot;
    literal = static_cast<LitteralNode*>(lit)->value.RawInt();
    return true;
}

// Values made one by one in room on the stack, destroyed with it.
struct Args {
    alignas(Value) unsigned char raw[MethodCallNode::DIRECT_ARGS * sizeof(Value)];
    size_t made = 0;
    Value* at() { return reinterpret_cast<Value*>(raw); }
    ~Args() {
        for (size_t i = 0; i < made; ++i) at()[i].~Value();
    }
};

// A call by name with few arguments (MethodCallNode::_Evaluate).
Value CallByName(const CExpr& e, ExecutionContext& c) {
    auto* call = static_cast<MethodCallNode*>(e.node);
    try {
        Args args;
        Value* argv = args.at();
        for (size_t i = 0; i < e.argc; ++i) {
            new (argv + i) Value(Eval(*e.args[i], c));
            args.made = i + 1;
        }
        std::span<const Value> argSpan(argv, e.argc);
        const Value* held = call->CalleeName()->FastRead(c);
        if (held && held->tag() == Tag::Function && held->Heap()->IsScriptFunction()) {
            Value callee = *held;  // copied, so that it lives through the call whatever the call does
            auto* fn = static_cast<FunctionNode*>(static_cast<ASTNode*>(callee.Heap()));
            try {
                return fn->CallHere(c._parentScriptContext, argSpan);
            } catch (const ScriptLimitError&) {
                throw;
            } catch (const std::exception& ex) {
                CallFailed(fn, argSpan, ex);
            }
        }
        return call->CallByName(c, argSpan);
    } catch (const std::exception& ex) {
        call->Report(ex, "Evaluating");
        throw;
    }
}

// An arithmetic or comparison operator with at least one compiled operand (BinaryOperatorNode::_Evaluate):
// a leaf operand is read in place, so the order of reads is the node's. For `+`, `-`, `*` and the
// comparisons, 32- and 64-bit integers are computed here as Apply computes them; None leaves all to Apply.
template <Op op> Value Binary(const CExpr& e, ExecutionContext& c) {
    auto* n = static_cast<BinaryOperatorNode*>(e.node);
    try {
        Scratch sa, sb;
        const Value& a = e.a ? sa.Make([&] { return Eval(*e.a, c); })
                             : ReadValue(n->expressionA.get(), c, sa, "operand");
        const Value& b = e.b ? sb.Make([&] { return Eval(*e.b, c); })
                             : ReadValue(n->expressionB.get(), c, sb, "operand");
        if constexpr (op != Op::None) {
            if (SmallInt(a.tag()) && SmallInt(b.tag())) {
                int64_t x = a.RawInt(), y = b.RawInt();
                uint64_t ux = static_cast<uint64_t>(x), uy = static_cast<uint64_t>(y);
                if constexpr (op == Op::Add) return Value::Int64(static_cast<int64_t>(ux + uy));
                else if constexpr (op == Op::Sub) return Value::Int64(static_cast<int64_t>(ux - uy));
                else if constexpr (op == Op::Mul) return Value::Int64(static_cast<int64_t>(ux * uy));
                else if constexpr (op == Op::Lt) return Value::Bool(x < y);
                else if constexpr (op == Op::Gt) return Value::Bool(x > y);
                else if constexpr (op == Op::Le) return Value::Bool(x <= y);
                else if constexpr (op == Op::Ge) return Value::Bool(x >= y);
                else if constexpr (op == Op::Eq) return Value::Bool(x == y);
                else if constexpr (op == Op::Ne) return Value::Bool(x != y);
            }
        }
        return n->Apply(a, b);
    } catch (const std::exception& ex) {
        n->Report(ex, "Evaluating");
        throw;
    }
}

ExprFn BinaryFor(Op op) {
    switch (op) {
        case Op::Add: return &Binary<Op::Add>;
        case Op::Sub: return &Binary<Op::Sub>;
        case Op::Mul: return &Binary<Op::Mul>;
        case Op::Lt: return &Binary<Op::Lt>;
        case Op::Gt: return &Binary<Op::Gt>;
        case Op::Le: return &Binary<Op::Le>;
        case Op::Ge: return &Binary<Op::Ge>;
        case Op::Eq: return &Binary<Op::Eq>;
        case Op::Ne: return &Binary<Op::Ne>;
        default: return &Binary<Op::None>;
    }
}

// ---- Statements ---------------------------------------------------------------------------------------

inline void RunStmt(const CStmt& s, ExecutionContext& c) { s.run(s, c); }

// Any other statement: Execute (its statement channel, else its evaluation).
void ExecuteNode(const CStmt& s, ExecutionContext& c) { s.node->Execute(c); }

// A block (StatementsListNode::_Evaluate; a list logs no error line of its own).
void Block(const CStmt& s, ExecutionContext& c) {
    for (const CStmt* st : s.list) {
        RunStmt(*st, c);
        if (c.flow != Flow::None) break;
    }
}

// The truth of a condition, as the statements test it: its fast channel, else its value.
// With `cmp` other than None, the condition is `name cmp literal`, tested here first as its channel tests it.
template <Op cmp> [[gnu::always_inline]] inline bool Test(const CStmt& s, ASTNode* n, ExecutionContext& c) {
    if constexpr (cmp != Op::None) {
        const Value& v = c.slots[s.slot].currentValue;
        if (SmallInt(v.tag())) return CompareInts<cmp>(v.RawInt(), s.literal);
    }
    if (ASTNode::CondFn cond = n->CondChannel()) {
        int r = cond(n, c);
        if (r >= 0) return r != 0;
    }
    Scratch scratch;
    const Value& v = s.expr ? scratch.Make([&] { return Eval(*s.expr, c); }) : ReadValue(n, c, scratch, "condition");
    return v.tag() == Tag::Bool ? v.AsBool() : TypeConversions::TruthValue(v);
}

// `if` (ConditionalNode::Run).
template <Op cmp> void If(const CStmt& s, ExecutionContext& c) {
    auto* n = static_cast<ConditionalNode*>(s.node);
    try {
        bool yes = Test<cmp>(s, n->conditionExpression.get(), c);
        const CStmt* branch = yes ? s.then : s.otherwise;
        if (!branch) return;
        const ScopeSlots& scope = yes ? n->thenScope : n->elseScope;
        c.EnterScope(scope.first, scope.count);
        RunStmt(*branch, c);
    } catch (const std::exception& ex) {
        n->Report(ex, "Evaluating");
        throw;
    }
}

// `return` with a value (ReturnNode::Run).
void Return(const CStmt& s, ExecutionContext& c) {
    auto* n = static_cast<ReturnNode*>(s.node);
    try {
        if (s.expr) {
            c.Return(Eval(*s.expr, c));
        } else {
            Scratch scratch;
            c.Return(ReadValue(n->returnValue.get(), c, scratch, "return value"));
        }
    } catch (const std::exception& ex) {
        n->Report(ex, "Evaluating");
        throw;
    }
}

}  // namespace

// ---- Calls --------------------------------------------------------------------------------------------

namespace {
// Convert, with the cases of numbers of the right kind (and 64-bit integers that fit an `int`) inline.
[[gnu::always_inline]] inline Value ConvertTo(const Value& v, const Type* t, Tag exact) {
    if (v.tag() == exact) return v;
    if (exact == Tag::Int32 && v.tag() == Tag::Int64 && v.RawInt() >= INT32_MIN && v.RawInt() <= INT32_MAX)
        return Value::Int32(static_cast<int32_t>(v.RawInt()));
    return TypeConversions::Convert(v, t);
}
}  // namespace

Value FunctionNode::CallHere(ScriptContext* context, std::span<const Value> paramsValues) {
    CallDepthGuard depth;
    ExecutionContext frame(context ? context : ScriptContext::GlobalContext(), slotCount, false);
    size_t given = std::min(paramsValues.size(), parametters.size());
    for (size_t i = 0; i < given; ++i) {
        FunctionParam& p = *parametters[i];
        Slot& s = frame.slots[p.slot];
        s.declared = true;
        s.variableType = p.paramType;
        // A number of the parameter's kind, or a long that fits an `int` one: stored as it is.
        const Value& v = paramsValues[i];
        if ((v.tag() == p.exactTag || (p.exactTag == Tag::Int32 && v.tag() == Tag::Int64 && v.RawInt() >= INT32_MIN &&
                                       v.RawInt() <= INT32_MAX)) &&
            !s.currentValue.IsHeap()) {
            s.currentValue.SetInlineInt(p.exactTag, v.RawInt());
            continue;
        }
        s.currentValue = ConvertTo(v, p.paramType, p.exactTag);
        if (s.currentValue.tag() == Value::Tag::Struct) {
            Value v = std::move(s.currentValue);
            s.SetValue(v);
        }
    }
    if (given < parametters.size()) DefaultParameters(frame, given);
    Value result;
    if (_compiled) {
        _compiled->Run(frame);
        Value& r = frame._returnValue;
        if (r.tag() == _returnTag) return std::move(r);
        if (_returnTag == Tag::Int32 && r.tag() == Tag::Int64 && r.RawInt() >= INT32_MIN && r.RawInt() <= INT32_MAX) {
            r.SetInlineInt(Tag::Int32, r.RawInt());
            return std::move(r);
        }
    } else if (_bodyList) {
        // The statements of a block body run here (a list logs no error line of its own).
        for (auto& s : _bodyList->statements) {
            if (!s) continue;
            s->Execute(frame);
            if (frame.flow != Flow::None) break;
        }
        // A number of the return type, or a long that fits an `int` one: given back as it is.
        Value& r = frame._returnValue;
        if (r.tag() == _returnTag) return std::move(r);
        if (_returnTag == Tag::Int32 && r.tag() == Tag::Int64 && r.RawInt() >= INT32_MIN && r.RawInt() <= INT32_MAX) {
            r.SetInlineInt(Tag::Int32, r.RawInt());
            return std::move(r);
        }
    } else if (statements) {
        result = statements->Evaluate(frame);
    }
    if (!frame._returnValue.IsNull()) result = std::move(frame._returnValue);
    if (returnType && !result.IsNull()) result = ConvertTo(result, returnType, _returnTag);
    return result;
}

Value FunctionNode::CallIn(ScriptContext* context, std::span<const Value> paramsValues) {
    return CallHere(context, paramsValues);
}

// ---- Compiling a body ---------------------------------------------------------------------------------

struct CompiledBody::Code {
    std::deque<CExpr> exprs;
    std::deque<CStmt> stmts;
    std::vector<const CStmt*> top;
    bool worthIt = false;  // a call was compiled: else the nodes run the body as fast

    // The record of an expression.
    const CExpr* Expr(ASTNode* n) {
        CExpr e;
        e.node = n;
        e.eval = &Delegate;
        if (auto* call = dynamic_cast<MethodCallNode*>(n);
            call && call->CalleeName() && call->parametters.size() <= MethodCallNode::DIRECT_ARGS) {
            bool ok = true;
            for (auto& p : call->parametters) ok = ok && p;
            if (ok) {
                e.eval = &CallByName;
                e.argc = static_cast<uint8_t>(call->parametters.size());
                for (size_t i = 0; i < e.argc; ++i) e.args[i] = Expr(call->parametters[i].get());
                worthIt = true;
            }
        } else if (auto* op = dynamic_cast<BinaryOperatorNode*>(n);
                   op && !op->_fastEval && op->Operator() != Op::None && op->Operator() < Op::LogicalAnd &&
                   op->expressionA && op->expressionB) {
            const CExpr* a = Operand(op->expressionA.get());
            const CExpr* b = Operand(op->expressionB.get());
            if ((a && !a->plain) || (b && !b->plain)) {
                e.eval = BinaryFor(op->Operator());
                e.a = a;
                e.b = b;
            }
        }
        if (e.eval == &Delegate && n->_fastEval == ASTNode::FAST_INT) {
            e.eval = &IntChannel;
            auto* op = dynamic_cast<BinaryOperatorNode*>(n);
            if (op && SlotAndLiteral(op, e.slot, e.literal)) {
                switch (op->Operator()) {
                    case Op::Add: e.eval = &SlotArith<Op::Add>; break;
                    case Op::Sub: e.eval = &SlotArith<Op::Sub>; break;
                    case Op::Mul: e.eval = &SlotArith<Op::Mul>; break;
                    default: break;
                }
            }
        }
        e.plain = e.eval != &CallByName && !e.a && !e.b;
        exprs.push_back(e);
        return &exprs.back();
    }
    // An operand: null for a leaf (read in place).
    const CExpr* Operand(ASTNode* n) { return n->_leafKind ? nullptr : Expr(n); }

    const CStmt* Stmt(ASTNode* n) {
        CStmt s;
        s.node = n;
        s.run = &ExecuteNode;
        if (auto* list = NodeAs<StatementsListNode>(n)) {
            s.run = &Block;
            for (auto& st : list->statements)
                if (st) s.list.push_back(Stmt(st.get()));
        } else if (auto* cond = NodeAs<ConditionalNode>(n); cond && cond->conditionExpression) {
            s.run = &If<Op::None>;
            ASTNode* test = cond->conditionExpression.get();
            if (!test->_leafKind) s.expr = Expr(test);
            if (auto* op = dynamic_cast<BinaryOperatorNode*>(test);
                op && op->_fastEval == ASTNode::FAST_COND && SlotAndLiteral(op, s.slot, s.literal)) {
                switch (op->Operator()) {
                    case Op::Lt: s.run = &If<Op::Lt>; break;
                    case Op::Gt: s.run = &If<Op::Gt>; break;
                    case Op::Le: s.run = &If<Op::Le>; break;
                    case Op::Ge: s.run = &If<Op::Ge>; break;
                    case Op::Eq: s.run = &If<Op::Eq>; break;
                    case Op::Ne: s.run = &If<Op::Ne>; break;
                    default: break;
                }
            }
            if (cond->thenStatement) s.then = Stmt(cond->thenStatement.get());
            if (cond->elseStatement) s.otherwise = Stmt(cond->elseStatement.get());
        } else if (auto* ret = dynamic_cast<ReturnNode*>(n); ret && ret->returnValue) {
            s.run = &Return;
            if (!ret->returnValue->_leafKind) s.expr = Expr(ret->returnValue.get());
        }
        stmts.push_back(std::move(s));
        return &stmts.back();
    }
};

namespace {
bool compileBodies = true;
}  // namespace

void CompiledBody::SetEnabled(bool enabled) { compileBodies = enabled; }

CompiledBody::CompiledBody() : _code(std::make_unique<Code>()) {}
CompiledBody::~CompiledBody() = default;

std::unique_ptr<CompiledBody> CompiledBody::Compile(StatementsListNode* body) {
    if (!body || !compileBodies) return nullptr;
    std::unique_ptr<CompiledBody> compiled(new CompiledBody());
    Code& code = *compiled->_code;
    for (auto& st : body->statements)
        if (st) code.top.push_back(code.Stmt(st.get()));
    if (!code.worthIt) return nullptr;
    return compiled;
}

void CompiledBody::Run(ExecutionContext& frame) const {
    for (const CStmt* st : _code->top) {
        RunStmt(*st, frame);
        if (frame.flow != Flow::None) break;
    }
}

}  // namespace script
