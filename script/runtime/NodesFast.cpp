// The fast channels of the nodes (see ASTNode::_int, _cond and _exec), chosen once a tree is built: integer
// arithmetic and comparisons without Values, and the statements that use them to keep integers out of
// Values (plain and compound assignments, counters, writes of number fields of structs).
//
// Sections: reading operands; arithmetic; comparisons and logic; statements;
// the nodes' choices; assignments used as expressions.
#include "script/runtime/Nodes.h"

namespace script {

using Tag = Value::Tag;

namespace {

// ---- Reading operands ---------------------------------------------------------------------------------

// What an operand is, as far as the channel of its parent knows: an integer literal, a name with one slot,
// a name of a root variable, or anything else with an `_int` channel.
enum class K : uint8_t { Lit, Slot, Root, Any };

inline bool SmallInt(Tag t) { return t == Tag::Int32 || t == Tag::Int64; }

template <K k> [[gnu::always_inline]] inline bool Int(ASTNode* n, ExecutionContext& c, int64_t& out) {
    if constexpr (k == K::Lit) {
        out = static_cast<LitteralNode*>(n)->value.RawInt();
        return true;
    } else if constexpr (k == K::Slot) {
        // A slot that is not declared holds null, so the tag check covers it.
        const Value& v = c.slots[static_cast<IdentifierNode*>(n)->_onlySlot].currentValue;
        out = v.RawInt();
        return SmallInt(v.tag());
    } else if constexpr (k == K::Root) {
        LocalVariable* root = static_cast<IdentifierNode*>(n)->KnownRoot(c);
        if (!root) return false;
        out = root->currentValue.RawInt();
        return SmallInt(root->currentValue.tag());
    } else {
        return static_cast<ValueNode*>(n)->_int(n, c, out);
    }
}

bool IntLiteral(ASTNode* n, ExecutionContext& c, int64_t& out) { return Int<K::Lit>(n, c, out); }
bool IntSlot(ASTNode* n, ExecutionContext& c, int64_t& out) { return Int<K::Slot>(n, c, out); }
bool IntRoot(ASTNode* n, ExecutionContext& c, int64_t& out) { return Int<K::Root>(n, c, out); }

int CondLiteral(ASTNode* n, ExecutionContext&) { return static_cast<LitteralNode*>(n)->value.AsBool() ? 1 : 0; }
int CondSlot(ASTNode* n, ExecutionContext& c) {
    const Value& v = c.slots[static_cast<IdentifierNode*>(n)->_onlySlot].currentValue;
    return v.tag() == Tag::Bool ? (v.AsBool() ? 1 : 0) : -1;
}
int CondRoot(ASTNode* n, ExecutionContext& c) {
    LocalVariable* root = static_cast<IdentifierNode*>(n)->KnownRoot(c);
    if (!root || root->currentValue.tag() != Tag::Bool) return -1;
    return root->currentValue.AsBool() ? 1 : 0;
}

K KindOf(ASTNode* n) {
    ASTNode::IntFn f = n->IntChannel();
    if (f == &IntLiteral) return K::Lit;
    if (f == &IntSlot) return K::Slot;
    if (f == &IntRoot) return K::Root;
    return K::Any;
}

// ---- Arithmetic ---------------------------------------------------------------------------------------

// As the operators compute 32- and 64-bit integers: in 64 bits, wrapping (computed unsigned). Division and
// remainder by 0 or -1 decline, for the operator's own errors and for the smallest integer by -1.
template <Op op> [[gnu::always_inline]] inline bool Compute(int64_t x, int64_t y, int64_t& out) {
    uint64_t ux = static_cast<uint64_t>(x), uy = static_cast<uint64_t>(y);
    if constexpr (op == Op::Add) out = static_cast<int64_t>(ux + uy);
    else if constexpr (op == Op::Sub) out = static_cast<int64_t>(ux - uy);
    else if constexpr (op == Op::Mul) out = static_cast<int64_t>(ux * uy);
    else if constexpr (op == Op::Div || op == Op::Mod) {
        if (y == 0 || y == -1) return false;
        out = op == Op::Div ? x / y : x % y;
    } else if constexpr (op == Op::And) out = x & y;
    else if constexpr (op == Op::Or) out = x | y;
    else if constexpr (op == Op::Xor) out = x ^ y;
    else if constexpr (op == Op::Shl) out = static_cast<int64_t>(ux << (uy & 63));
    else if constexpr (op == Op::Shr) out = x >> (uy & 63);
    return true;
}

template <Op op, K ka, K kb> bool Arith(ASTNode* n, ExecutionContext& c, int64_t& out) {
    auto* b = static_cast<BinaryOperatorNode*>(n);
    int64_t x, y;
    if (!Int<ka>(b->expressionA.get(), c, x) || !Int<kb>(b->expressionB.get(), c, y)) return false;
    return Compute<op>(x, y, out);
}

bool Negate(ASTNode* n, ExecutionContext& c, int64_t& out) {
    ASTNode* e = static_cast<UnaryOperatorNode*>(n)->expression.get();
    int64_t x;
    if (!static_cast<ValueNode*>(e)->_int(e, c, x)) return false;
    out = static_cast<int64_t>(0u - static_cast<uint64_t>(x));
    return true;
}

// ---- Comparisons and logic --------------------------------------------------------------------------------

template <Op op, K ka, K kb> int Compare(ASTNode* n, ExecutionContext& c) {
    auto* b = static_cast<BinaryOperatorNode*>(n);
    int64_t x, y;
    if (!Int<ka>(b->expressionA.get(), c, x) || !Int<kb>(b->expressionB.get(), c, y)) return -1;
    return CompareInts<op>(x, y);
}

// A right operand that declines makes the whole decline: the left one is read again then, which is harmless.
template <bool isAnd> int Logic(ASTNode* n, ExecutionContext& c) {
    auto* b = static_cast<BinaryOperatorNode*>(n);
    ASTNode* a = b->expressionA.get();
    int x = static_cast<ValueNode*>(a)->_cond(a, c);
    if (x < 0 || x == (isAnd ? 0 : 1)) return x;
    ASTNode* e = b->expressionB.get();
    return static_cast<ValueNode*>(e)->_cond(e, c);
}

int Not(ASTNode* n, ExecutionContext& c) {
    ASTNode* e = static_cast<UnaryOperatorNode*>(n)->expression.get();
    int x = static_cast<ValueNode*>(e)->_cond(e, c);
    return x < 0 ? -1 : 1 - x;
}

// The instance of a template over (op, kind of A, kind of B) for the kinds at hand.
template <class Fn, template <Op, K, K> class Pick, Op op> Fn ForKinds(K a, K b) {
    auto second = [&]<K ka>() -> Fn {
        switch (b) {
            case K::Lit: return Pick<op, ka, K::Lit>::fn;
            case K::Slot: return Pick<op, ka, K::Slot>::fn;
            case K::Root: return Pick<op, ka, K::Root>::fn;
            default: return Pick<op, ka, K::Any>::fn;
        }
    };
    switch (a) {
        case K::Lit: return second.template operator()<K::Lit>();
        case K::Slot: return second.template operator()<K::Slot>();
        case K::Root: return second.template operator()<K::Root>();
        default: return second.template operator()<K::Any>();
    }
}
template <Op op, K ka, K kb> struct PickArith {
    static constexpr ASTNode::IntFn fn = &Arith<op, ka, kb>;
};
template <Op op, K ka, K kb> struct PickCompare {
    static constexpr ASTNode::CondFn fn = &Compare<op, ka, kb>;
};

ASTNode::IntFn ArithFor(Op op, K a, K b) {
    using F = ASTNode::IntFn;
    switch (op) {
        case Op::Add: return ForKinds<F, PickArith, Op::Add>(a, b);
        case Op::Sub: return ForKinds<F, PickArith, Op::Sub>(a, b);
        case Op::Mul: return ForKinds<F, PickArith, Op::Mul>(a, b);
        case Op::Div: return ForKinds<F, PickArith, Op::Div>(a, b);
        case Op::Mod: return ForKinds<F, PickArith, Op::Mod>(a, b);
        case Op::And: return ForKinds<F, PickArith, Op::And>(a, b);
        case Op::Or: return ForKinds<F, PickArith, Op::Or>(a, b);
        case Op::Xor: return ForKinds<F, PickArith, Op::Xor>(a, b);
        case Op::Shl: return ForKinds<F, PickArith, Op::Shl>(a, b);
        case Op::Shr: return ForKinds<F, PickArith, Op::Shr>(a, b);
        default: return nullptr;
    }
}

ASTNode::CondFn CompareFor(Op op, K a, K b) {
    using F = ASTNode::CondFn;
    switch (op) {
        case Op::Lt: return ForKinds<F, PickCompare, Op::Lt>(a, b);
        case Op::Gt: return ForKinds<F, PickCompare, Op::Gt>(a, b);
        case Op::Le: return ForKinds<F, PickCompare, Op::Le>(a, b);
        case Op::Ge: return ForKinds<F, PickCompare, Op::Ge>(a, b);
        case Op::Eq: return ForKinds<F, PickCompare, Op::Eq>(a, b);
        case Op::Ne: return ForKinds<F, PickCompare, Op::Ne>(a, b);
        default: return nullptr;
    }
}

// ---- Statements -------------------------------------------------------------------------------------------

// The variable a name designates, as VariablePtr finds it, for the two kinds the statements handle: a name
// with one slot (declared), a root variable found before. Null otherwise.
template <K k> [[gnu::always_inline]] inline Value* Target(IdentifierNode* name, ExecutionContext& c, const Type** type) {
    if constexpr (k == K::Slot) {
        Slot& s = c.slots[name->_onlySlot];
        if (!s.declared) return nullptr;
        *type = s.variableType;
        return &s.currentValue;
    } else {
        LocalVariable* v = name->KnownRoot(c);
        if (!v) return nullptr;
        *type = v->variableType;
        return &v->currentValue;
    }
}

// Stores an integer result in a variable in place, as the general path would store it: an Int64 into a
// primitive variable that holds one, a value in range into an `int` variable that holds a number. False
// (nothing stored) in every other case.
[[gnu::always_inline]] inline bool Store(Value* v, const Type* type, int64_t r) {
    if (!type) return false;
    if (v->tag() == Tag::Int64 && type->IsPrimitive()) {
        v->SetInlineInt(Tag::Int64, r);
        return true;
    }
    if (type->kind() == reflect::Kind::Int32 && !v->IsHeap() && r >= INT32_MIN && r <= INT32_MAX) {
        v->SetInlineInt(Tag::Int32, r);
        return true;
    }
    return false;
}

// `name = arithmetic;` and `name op= integer;`.
template <K target, Op op> bool AssignStatement(ASTNode* n, ExecutionContext& c) {
    auto* a = static_cast<AssignmentNode*>(n);
    ASTNode* e = a->expression.get();
    int64_t r;
    if (!static_cast<ValueNode*>(e)->_int(e, c, r)) return false;
    const Type* type = nullptr;
    Value* v = Target<target>(static_cast<IdentifierNode*>(a->variable.get()), c, &type);
    if (!v) return false;
    if constexpr (op != Op::Assign) {
        if (!SmallInt(v->tag()) || !Compute<op>(v->RawInt(), r, r)) return false;
    }
    return Store(v, type, r);
}

template <K target> ASTNode::ExecFn AssignFor(Op op) {
    switch (op) {
        case Op::Assign: return &AssignStatement<target, Op::Assign>;
        case Op::Add: return &AssignStatement<target, Op::Add>;
        case Op::Sub: return &AssignStatement<target, Op::Sub>;
        case Op::Mul: return &AssignStatement<target, Op::Mul>;
        case Op::Div: return &AssignStatement<target, Op::Div>;
        case Op::And: return &AssignStatement<target, Op::And>;
        case Op::Or: return &AssignStatement<target, Op::Or>;
        default: return nullptr;
    }
}

// `name++;`, `++name;` and the same with "--": an integer variable counted in place within its range.
template <class Node, K target> bool CountStatement(ASTNode* n, ExecutionContext& c) {
    auto* p = static_cast<Node*>(n);
    const Type* type = nullptr;
    Value* v = Target<target>(p->_name, c, &type);
    if (!v || !type) return false;
    int64_t x = v->RawInt();
    bool up = p->_op == Op::Add;
    if (v->tag() == Tag::Int32 && type->kind() == reflect::Kind::Int32 && (up ? x < INT32_MAX : x > INT32_MIN)) {
        v->SetInlineInt(Tag::Int32, up ? x + 1 : x - 1);
        return true;
    }
    if (v->tag() == Tag::Int64 && type->kind() == reflect::Kind::Int64) {
        uint64_t u = static_cast<uint64_t>(x);
        v->SetInlineInt(Tag::Int64, static_cast<int64_t>(up ? u + 1 : u - 1));
        return true;
    }
    return false;
}

// `name.field = integer;` for a number field of a struct held by the variable, once the general path has
// written the field (and so found where it lies). Converted as Convert converts integers.
template <K holder> bool FieldStatement(ASTNode* n, ExecutionContext& c) {
    auto* a = static_cast<AssignmentNode*>(n);
    auto* m = static_cast<MemberAccessNode*>(a->variable.get());
    if (!m->_hasNumberField) return false;
    const Type* type = nullptr;
    Value* v = Target<holder>(static_cast<IdentifierNode*>(m->variable.get()), c, &type);
    if (!v || v->tag() != Tag::Struct || v->GetType() != m->BoundType()) return false;
    ASTNode* e = a->expression.get();
    int64_t r;
    if (!static_cast<ValueNode*>(e)->_int(e, c, r)) return false;
    auto* box = v->Box().TryGet<reflect::StructBox>();
    if (!box) return false;
    char* p = static_cast<char*>(box->data()) + m->_numberOffset;
    switch (m->_numberKind) {
        case reflect::Kind::Float: *reinterpret_cast<float*>(p) = static_cast<float>(r); return true;
        case reflect::Kind::Double: *reinterpret_cast<double*>(p) = static_cast<double>(r); return true;
        case reflect::Kind::Int64: *reinterpret_cast<int64_t*>(p) = r; return true;
        case reflect::Kind::Int32:
            if (r < INT32_MIN || r > INT32_MAX) return false;
            *reinterpret_cast<int32_t*>(p) = static_cast<int32_t>(r);
            return true;
        default: return false;
    }
}

// The kind of a name for Target: Slot, Root, or neither of them (Lit stands for that).
K TargetKind(IdentifierNode* name) {
    if (!name || !name->_int) return K::Lit;
    return name->_onlySlot >= 0 ? K::Slot : K::Root;
}

template <class Node> ASTNode::ExecFn CountFor(Node* n) {
    if (n->_op == Op::None) return nullptr;
    switch (TargetKind(n->_name)) {
        case K::Slot: return &CountStatement<Node, K::Slot>;
        case K::Root: return &CountStatement<Node, K::Root>;
        default: return nullptr;
    }
}

}  // namespace

// ---- The nodes' choices -----------------------------------------------------------------------------------

void LitteralNode::Specialize() {
    if (SmallInt(value.tag())) _int = &IntLiteral;
    if (value.tag() == Tag::Bool) _cond = &CondLiteral;
}

void IdentifierNode::Specialize() {
    if (_form != Form::Plain || CandidateSlots().size() > 1) return;
    if (_onlySlot >= 0) {
        _int = &IntSlot;
        _cond = &CondSlot;
    } else {
        _int = &IntRoot;
        _cond = &CondRoot;
    }
}

void BinaryOperatorNode::Specialize() {
    ASTNode* a = expressionA.get();
    ASTNode* b = expressionB.get();
    if (!a || !b) return;
    if (a->IntChannel() && b->IntChannel()) {
        if ((_int = ArithFor(_op, KindOf(a), KindOf(b)))) _fastEval = FAST_INT;
        if ((_cond = CompareFor(_op, KindOf(a), KindOf(b)))) _fastEval = FAST_COND;
    }
    if (a->CondChannel() && b->CondChannel() && (_op == Op::LogicalAnd || _op == Op::LogicalOr)) {
        _cond = _op == Op::LogicalAnd ? &Logic<true> : &Logic<false>;
        _fastEval = FAST_COND;
    }
}

void UnaryOperatorNode::Specialize() {
    ASTNode* e = expression.get();
    if (!e) return;
    _name = NodeAs<IdentifierNode>(e);
    _exec = CountFor(this);
    if (operatorStr == "-" && e->IntChannel()) {
        _int = &Negate;
        _fastEval = FAST_INT;
    } else if (operatorStr == "!" && e->CondChannel()) {
        _cond = &Not;
        _fastEval = FAST_COND;
    }
}

void PostOperatorNode::Specialize() {
    _name = NodeAs<IdentifierNode>(expression.get());
    _exec = CountFor(this);
}

void AssignmentNode::Specialize() {
    auto* targetName = NodeAs<IdentifierNode>(variable.get());
    ASTNode* e = expression.get();
    _integerPath = targetName && e && e->IntChannel() &&
                   ((_op == Op::Assign && e->_fastEval == FAST_INT) || (_op != Op::Assign && _binaryOp != Op::None));
    if (!_integerPath) {
        auto* member = NodeAs<MemberAccessNode>(variable.get());
        if (_op != Op::Assign || !e || !e->IntChannel() || !member || member->hasGenericParametters) return;
        switch (TargetKind(NodeAs<IdentifierNode>(member->variable.get()))) {
            case K::Slot: _exec = &FieldStatement<K::Slot>; break;
            case K::Root: _exec = &FieldStatement<K::Root>; break;
            default: return;
        }
        return;
    }
    Op op = _op == Op::Assign ? Op::Assign : _binaryOp;
    switch (TargetKind(targetName)) {
        case K::Slot: _exec = AssignFor<K::Slot>(op); break;
        case K::Root: _exec = AssignFor<K::Root>(op); break;
        default: break;
    }
}

// ---- Assignments used as expressions ---------------------------------------------------------------------

namespace {

// Stores an integer result in a variable in place, as the general path would store it: an Int64 into a
// primitive variable that holds one, a value in range into an `int` variable that holds a number. False
// (nothing stored) in every other case.
[[gnu::always_inline]] inline bool StoreInt(Value* slot, const Type* type, int64_t r, Value& result) {
    if (!slot || !type) return false;
    if (slot->tag() == Tag::Int64 && type->IsPrimitive()) {
        slot->SetInlineInt(Tag::Int64, r);
        result = Value::Int64(r);
        return true;
    }
    if (type->kind() == reflect::Kind::Int32 && !slot->IsHeap() && r >= INT32_MIN && r <= INT32_MAX) {
        slot->SetInlineInt(Tag::Int32, r);
        result = Value::Int32(static_cast<int32_t>(r));
        return true;
    }
    return false;
}

}  // namespace

bool AssignmentNode::AssignInteger(ExecutionContext& context, Value& result) {
    ASTNode* e = expression.get();
    int64_t r;
    if (!static_cast<ValueNode*>(e)->_int(e, context, r)) return false;
    const Type* type = nullptr;
    Value* slot = static_cast<IdentifierNode*>(variable.get())->VariablePtr(context, &type);
    if (_op == Op::Assign) return StoreInt(slot, type, r, result);
    // A compound assignment: the variable holds an integer (an undeclared or absent one is for the
    // general path and its errors).
    if (!slot || !SmallInt(slot->tag())) return false;
    int64_t v;
    bool ok = false;
    switch (_binaryOp) {
        case Op::Add: ok = Compute<Op::Add>(slot->RawInt(), r, v); break;
        case Op::Sub: ok = Compute<Op::Sub>(slot->RawInt(), r, v); break;
        case Op::Mul: ok = Compute<Op::Mul>(slot->RawInt(), r, v); break;
        case Op::Div: ok = Compute<Op::Div>(slot->RawInt(), r, v); break;
        case Op::And: ok = Compute<Op::And>(slot->RawInt(), r, v); break;
        case Op::Or: ok = Compute<Op::Or>(slot->RawInt(), r, v); break;
        default: break;
    }
    return ok && StoreInt(slot, type, v, result);
}

}  // namespace script
