// Evaluation of the syntax-tree nodes other than member access, calls, indexers and object creation.
// Sections: base and error lines; lists; names; operators; statements; functions.
#include "script/runtime/Nodes.h"

#include "script/runtime/Generics.h"
#include "script/runtime/HostMembers.h"
#include "script/grammar/Utf.h"

#include "engine/core/GameObject.h"
#include "engine/reflect/Builder.h"
#include "engine/services/Log.h"

namespace script {

using Tag = Value::Tag;

// ---- Base ---------------------------------------------------------------------------------------------

Value ASTNode::_Evaluate(ExecutionContext&) { throw ScriptError("Cannot evaluate " + FullTypeName()); }
// Default for a node that is no assignment target: node kinds that can be assigned, such as
// IdentifierNode, replace it. The error reaches whoever runs the assignment, with the node's type
// in its text.
Value ASTNode::_Set(const Value&, ExecutionContext&) { throw ScriptError("Cannot set " + FullTypeName()); }

void ASTNode::EvaluateStatement(ExecutionContext& context) { Evaluate(context); }

// Logs one line and leaves the exception to the caller, which rethrows it. An error that crosses
// several reporting nodes therefore gives a line at each of them, from the innermost outwards,
// much like a stack trace.
void ASTNode::Report(const std::exception& e, const char* verb) const {
    if (MuteErrors()) return;
    // A limit error ends the script from whatever depth it has reached, so it passes here silently
    // instead of adding a line at each enclosing node.
    if (auto* se = dynamic_cast<const ScriptError*>(&e); se && se->IsLimit()) return;
    std::string line = "Script error at line " + std::to_string(_lineNumber) + " " + verb + " " + ClassName();
    std::string ctx = ErrorContext();
    if (!ctx.empty()) line += " : " + ctx;
    engine::Log::Error(line);
}

// A null value gives defVal and skips ToText, so the caller chooses how null looks in its message.
std::string ASTNode::SafeTostring(const Value& val, const std::string& defVal) {
    return val.IsNull() ? defVal : TypeConversions::ToText(val);
}

std::string ASTNode::TypeList(std::span<const Value> paramsValues) {
    std::string s = "(";
    for (size_t i = 0; i < paramsValues.size(); ++i) {
        if (i) s += ", ";
        s += TypeName(TypeConversions::GetType(paramsValues[i]));
    }
    return s + ")";
}

std::string ASTNode::ToStringList(std::span<const Type* const> values) {
    std::string s = "(";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) s += ", ";
        s += TypeName(values[i]);
    }
    return s + ")";
}

namespace {
// Null entries are skipped here and in One, so a visitor can use the pointer it is given without
// testing it.
template <class F> void Each(const std::vector<NodePtr>& nodes, const F& f) {
    for (auto& n : nodes)
        if (n) f(n.get());
}
void One(const NodePtr& n, const ChildVisitor& f) {
    if (n) f(n.get());
}
}  // namespace

// ---- Lists --------------------------------------------------------------------------------------------

Value StatementsListNode::_Evaluate(ExecutionContext& context) {
    for (auto& s : statements) {
        if (!s) continue;
        s->Execute(context);
        // The flow is left set on purpose: the enclosing loop, switch or call has to see it to
        // know why the list ended early. Resetting it here would turn a `break` or `return` inside
        // a nested block into nothing.
        if (context.flow != Flow::None) break;
    }
    return Value();
}
void StatementsListNode::ForEachChild(const ChildVisitor& f) { Each(statements, f); }

Value ExpressionsListNode::_Evaluate(ExecutionContext&) {
    throw ScriptError("The method or operation is not implemented.");
}
void ExpressionsListNode::ForEachChild(const ChildVisitor& f) { Each(expressions, f); }

// ---- Names --------------------------------------------------------------------------------------------

IdentifierNode::IdentifierNode(int32_t line, std::string n) : ValueNode(line), name(std::move(n)) {
    // A nonzero leaf kind tells operators and ReturnNode::Run that the value can be read in place.
    // The value 1 is the one tested for literals, so a name needs a different one.
    _leafKind = 2;
    // The order of these tests decides mixed names: "@a/b" takes the first form because of its
    // leading sign, while "$a/b" is a scene path, since the slash is looked for before the dollar
    // sign.
    if (!name.empty() && name[0] == '@')
        _form = Form::ScenePathAt;
    else if (name.find('/') != std::string::npos)
        _form = Form::ScenePath;
    else if (!name.empty() && name[0] == '$')
        _form = Form::Global;
    else
        _form = Form::Plain;
}

// Keeps the common case of one slot in the node itself and a longer list in the rare part. Slots
// {4} give _onlySlot 4; slots {4, 7} give -1 and a stored list; no slots give -1 too, and the name
// is then looked up in the script context.
void IdentifierNode::SetSlots(std::span<const int> slots) {
    _slotCount = static_cast<uint16_t>(slots.size());
    _onlySlot = slots.size() == 1 ? slots[0] : -1;
    if (slots.size() > 1)
        MakeRare().slots.assign(slots.begin(), slots.end());
    else if (_rare)
        _rare->slots.clear();
}

namespace {
// A path that finds nothing gives null, not an error, because the callers differ: explicit paths
// throw on it, while a bare name goes on to its own error.
Value SceneObject(const std::string& path) {
    engine::GameObject* go = engine::GameObject::Find(path);
    if (!go) return Value();
    return Value::FromReflect(reflect::Value::From(go));
}
// A reference to a destroyed engine object reads as null.
Value Read(const Value& v) { return v.tag() == Tag::Object && v.IsNull() ? Value() : v; }
}  // namespace

// Finds the variable in the script context and remembers it with that context's id, since the same
// node may run under another context. The cached pointer is valid as long as that context keeps
// the variable at the same address.
LocalVariable* IdentifierNode::RootVariable(ExecutionContext& context) {
    ScriptContext* sc = context._parentScriptContext;
    if (_rootVariable && _rootContextId == sc->Id()) return _rootVariable;
    LocalVariable* v = sc->GetVariable(name);
    // A failed lookup is not remembered, so a variable declared later, for example by a first
    // write to a `$` name, is found the next time.
    if (v) {
        _rootVariable = v;
        _rootContextId = sc->Id();
    }
    return v;
}

// Gives the variable's own storage and declared type so that callers can change it in place. The
// type is written just when a pointer is returned. The caller must keep the stored value fitting
// that type, as no conversion happens on this way.
Value* IdentifierNode::SlowVariablePtr(ExecutionContext& context, const Type** type) {
    if (_form != Form::Plain) return nullptr;
    if (_slotCount == 0 && _rootVariable && _rootContextId == context._parentScriptContext->Id()) {
        *type = _rootVariable->variableType;
        return &_rootVariable->currentValue;
    }
    // The first declared candidate wins, so the order of the candidates settles which of several
    // variables with this name is meant, and a declared local hides a script variable.
    for (int s : CandidateSlots())
        if (context.slots[s].declared) {
            *type = context.slots[s].variableType;
            return &context.slots[s].currentValue;
        }
    LocalVariable* root = RootVariable(context);
    if (!root) return nullptr;
    *type = root->variableType;
    return &root->currentValue;
}

// Lends a pointer to the stored value without a copy. Null means that the value can't be lent, not
// that the name is wrong: _Evaluate may still resolve it as a type or a scene object.
const Value* IdentifierNode::ValuePtr(ExecutionContext& context) {
    if (_form != Form::Plain) return nullptr;
    if (_onlySlot >= 0 && context.slots[_onlySlot].declared) {
        const Value* v = &context.slots[_onlySlot].currentValue;
        // An object value is refused because it may refer to a destroyed engine object; _Evaluate
        // passes it through Read, which turns such a reference into a plain null.
        return v->tag() == Tag::Object ? nullptr : v;
    }
    if (_slotCount == 0 && _rootVariable && _rootContextId == context._parentScriptContext->Id()) {
        const Value* v = &_rootVariable->currentValue;
        return v->tag() == Tag::Object ? nullptr : v;
    }
    const Value* v = nullptr;
    for (int s : CandidateSlots())
        if (context.slots[s].declared) {
            v = &context.slots[s].currentValue;
            break;
        }
    if (!v) {
        LocalVariable* root = RootVariable(context);
        if (!root) return nullptr;
        v = &root->currentValue;
    }
    return v->tag() == Tag::Object ? nullptr : v;
}

// Resolves a plain name in a fixed order: declared slots, script variable, type, scene object,
// then an error. A variable therefore hides a type or object of the same name. A `$` name with no
// variable reads as null, whereas an explicit scene path that finds nothing throws.
Value IdentifierNode::_Evaluate(ExecutionContext& context) {
    switch (_form) {
        case Form::ScenePathAt: {
            // The leading sign is dropped for the search but kept in the error text: "@Cam/Lens"
            // looks for "Cam/Lens".
            Value go = SceneObject(name.substr(1));
            if (go.IsNull()) throw ScriptError("Invalid Kestrun path " + name);
            return go;
        }
        case Form::ScenePath: {
            Value go = SceneObject(name);
            if (go.IsNull()) throw ScriptError("Invalid Kestrun path " + name);
            return go;
        }
        case Form::Global: {
            LocalVariable* v = RootVariable(context);
            return v ? Read(v->currentValue) : Value();
        }
        case Form::Plain: break;
    }
    for (int s : CandidateSlots())
        if (context.slots[s].declared) return Read(context.slots[s].currentValue);
    if (LocalVariable* v = RootVariable(context)) return Read(v->currentValue);
    Rare& rare = MakeRare();
    // The type lookup is repeated when the usings have changed since the last one. A null result
    // is remembered as well, so a name that is no type doesn't search again at each evaluation.
    if (rare.typeGeneration != ScriptContext::UsingsGeneration()) {
        rare.type = TypeConversions::ResolveType(name);
        rare.typeGeneration = ScriptContext::UsingsGeneration();
    }
    if (rare.type) return Value::TypeOf(rare.type);
    // Scene objects come last and are looked up afresh each time, with nothing cached, because
    // they can appear or be destroyed between two evaluations.
    Value go = SceneObject(name);
    if (!go.IsNull()) return go;
    throw ScriptError("Invalid identifier " + name);
}

// Writes to the first declared slot, else to the script variable, and returns the value after
// conversion to the variable's type. An assignment used as an expression thus gives what was
// stored, not what was passed in.
Value IdentifierNode::_Set(const Value& value, ExecutionContext& context) {
    if (_form == Form::Global) {
        LocalVariable* v = RootVariable(context);
        if (!v) {
            // A first write to a `$` name creates it, typed as the root of objects. A plain name
            // gets no such treatment: without a declaration it ends in the error below.
            context._parentScriptContext->DeclareVariable(name, reflect::Registry::Instance().ObjectRoot(), value);
            return value;
        }
        Value converted = TypeConversions::ConvertType(value, v->variableType);
        v->SetValue(converted);
        return converted;
    }
    for (int s : CandidateSlots()) {
        Slot& slot = context.slots[s];
        if (!slot.declared) continue;
        // Conversion comes before the store, so if it throws the variable keeps its old value.
        Value converted = TypeConversions::ConvertType(value, slot.variableType);
        if (converted.tag() == Tag::Struct)
            slot.SetValue(converted);
        else
            slot.currentValue = converted;
        return converted;
    }
    LocalVariable* v = RootVariable(context);
    if (!v) throw ScriptError("Cannot set " + name);
    Value converted = TypeConversions::ConvertType(value, v->variableType);
    if (converted.tag() == Tag::Struct)
        v->SetValue(converted);
    else
        v->currentValue = converted;
    return converted;
}

// ---- Operators ----------------------------------------------------------------------------------------

namespace {
// Every operator of the language, as written (the first: none).
constexpr std::string_view OPERATOR_TEXTS[] = {
    "", "=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>=", "?\?=", "+", "-", "*", "/", "%",
    "&", "|", "^", "<<", ">>", "==", "!=", "<", ">", "<=", ">=", "&&", "||", "is", "as", "??", "!", "~",
    "++", "--"};
// Index 0 is the empty text, which a default OperatorText points to, so the first entry of the
// table must stay where it is.
constexpr size_t OPERATOR_COUNT = std::size(OPERATOR_TEXTS);

// Their shared copies; never destroyed, as nodes held by globals may outlive them.
const std::string* KnownOperators() {
    // Built on the first call, so an OperatorText made while another source file's globals are
    // being initialised finds the table ready. The language makes this initialisation run once
    // even with several threads.
    static const std::string* const TEXTS = [] {
        auto* texts = new std::string[OPERATOR_COUNT];
        for (size_t i = 0; i < OPERATOR_COUNT; ++i) texts[i] = OPERATOR_TEXTS[i];
        return texts;
    }();
    return TEXTS;
}
}  // namespace

OperatorText::OperatorText() : _bits(reinterpret_cast<uintptr_t>(KnownOperators())) {}

// A text of the table is shared by pointer; another one gets its own heap string, marked by the
// OWNED bit kept inside the pointer value. That bit decides whether a later assignment deletes the
// old string.
OperatorText& OperatorText::operator=(std::string_view text) {
    if (_bits & OWNED) delete &str();
    for (size_t i = 0; i < OPERATOR_COUNT; ++i)
        if (OPERATOR_TEXTS[i] == text) {
            // Stored without the OWNED bit: the entry belongs to the shared table and must not be
            // deleted by a node that used it.
            _bits = reinterpret_cast<uintptr_t>(&KnownOperators()[i]);
            return *this;
        }
    _bits = reinterpret_cast<uintptr_t>(new std::string(text)) | OWNED;
    return *this;
}

// Texts missing from this table give None, and callers rely on that. For "+=" the result is None,
// which sends AssignmentNode away from the plain assignment and on to its compound operator.
Op OpFromText(std::string_view t) {
    static const std::pair<std::string_view, Op> OPS[] = {
        {"+", Op::Add},       {"-", Op::Sub},         {"*", Op::Mul},        {"/", Op::Div},  {"%", Op::Mod},
        {"&", Op::And},       {"|", Op::Or},          {"^", Op::Xor},        {"<<", Op::Shl}, {">>", Op::Shr},
        {"==", Op::Eq},       {"!=", Op::Ne},         {"<", Op::Lt},         {">", Op::Gt},   {"<=", Op::Le},
        {">=", Op::Ge},       {"&&", Op::LogicalAnd}, {"||", Op::LogicalOr}, {"is", Op::Is},  {"as", Op::As},
        {"??", Op::Coalesce}, {"=", Op::Assign}};
    for (auto& [text, op] : OPS)
        if (text == t) return op;
    return Op::None;
}

namespace {

bool SmallInt(Tag t) { return t == Tag::Int32 || t == Tag::Int64; }

// Integer and double operands of the common kinds, computed as Operation would.
[[gnu::always_inline]] inline bool FastBinary(Op op, const Value& a, const Value& b, Value& out) {
    // Two integers of either width are computed in 64 bits and give an Int64, even when both are
    // Int32; storing into an `int` converts back later. On false, out is untouched and the caller
    // must use Operation.
    if (SmallInt(a.tag()) && SmallInt(b.tag())) {
        int64_t x = a.RawInt(), y = b.RawInt();
        // Addition, subtraction and multiplication go through unsigned values because signed
        // overflow is undefined in C++. Unsigned arithmetic wraps, so INT64_MAX + 1 becomes
        // INT64_MIN.
        uint64_t ux = static_cast<uint64_t>(x), uy = static_cast<uint64_t>(y);
        switch (op) {
            case Op::Add: out = Value::Int64(static_cast<int64_t>(ux + uy)); return true;
            case Op::Sub: out = Value::Int64(static_cast<int64_t>(ux - uy)); return true;
            case Op::Mul: out = Value::Int64(static_cast<int64_t>(ux * uy)); return true;
            case Op::Div:
            case Op::Mod:
                // Division by 0 is undefined in C++, and so is INT64_MIN / -1, whose result does
                // not fit. Both divisors are left to Operation: 7 / 2 gives 3 here, while 7 / 0
                // returns false.
                if (y == 0 || y == -1) return false;
                out = Value::Int64(op == Op::Div ? x / y : x % y);
                return true;
            case Op::And: out = Value::Int64(x & y); return true;
            case Op::Or: out = Value::Int64(x | y); return true;
            case Op::Xor: out = Value::Int64(x ^ y); return true;
            // The count is masked because shifting a 64-bit value by 64 or more is undefined. Thus
            // 1 << 65 shifts by 65 & 63 = 1 and gives 2.
            case Op::Shl: out = Value::Int64(static_cast<int64_t>(ux << (uy & 63))); return true;
            case Op::Shr: out = Value::Int64(x >> (uy & 63)); return true;
            case Op::Eq: out = Value::Bool(x == y); return true;
            case Op::Ne: out = Value::Bool(x != y); return true;
            case Op::Lt: out = Value::Bool(x < y); return true;
            case Op::Gt: out = Value::Bool(x > y); return true;
            case Op::Le: out = Value::Bool(x <= y); return true;
            case Op::Ge: out = Value::Bool(x >= y); return true;
            default: return false;
        }
    }
    // Takes a double on the left with a double or an integer on the right, so 2.5 + 1 is computed
    // here. An integer on the left with a double on the right falls through to false and goes to
    // Operation.
    if (a.tag() == Tag::Double && (b.tag() == Tag::Double || SmallInt(b.tag()))) {
        double x = a.AsDouble(), y = b.tag() == Tag::Double ? b.AsDouble() : static_cast<double>(b.RawInt());
        switch (op) {
            case Op::Add: out = Value::Double(x + y); return true;
            case Op::Sub: out = Value::Double(x - y); return true;
            case Op::Mul: out = Value::Double(x * y); return true;
            case Op::Div: out = Value::Double(x / y); return true;
            case Op::Lt: out = Value::Bool(x < y); return true;
            case Op::Gt: out = Value::Bool(x > y); return true;
            case Op::Le: out = Value::Bool(x <= y); return true;
            case Op::Ge: out = Value::Bool(x >= y); return true;
            case Op::Eq: out = Value::Bool(x == y); return true;
            case Op::Ne: out = Value::Bool(x != y); return true;
            default: return false;
        }
    }
    return false;
}

TypeNode* AsTypeNode(const NodePtr& n) { return NodeAs<TypeNode>(n.get()); }

}  // namespace

// Sets the operators that _Evaluate branches on, so it has to run before the first evaluation. A
// binary text outside the list leaves _binaryOp alone; if that is None, the assignment ends in the
// unhandled operator error.
void AssignmentNode::Prepare() {
    _op = OpFromText(operatorStr);
    std::string_view binary = BinaryText();
    if (binary == "+" || binary == "-" || binary == "*" || binary == "/" || binary == "&" || binary == "|")
        _binaryOp = OpFromText(binary);
}

Value AssignmentNode::_Evaluate(ExecutionContext& context) {
    if (_integerPath) {
        Value result;
        // On false the general path below evaluates the expression from its start, so
        // AssignInteger must not have run anything with a visible effect by then.
        if (AssignInteger(context, result)) return result;
    }
    Scratch scratch;
    // The right side is read before the target is looked at, so its side effects come first. The
    // reference may point into scratch or straight into a variable, so scratch has to stay alive
    // while value is used.
    const Value& value = ReadValue(expression.get(), context, scratch, "assigned value");
    if (!variable) ThrowNull("assignment target");
    if (_op == Op::Assign) {
        // A plain variable that keeps a number: stored in place.
        if (_targetIsName < 0) _targetIsName = NodeAs<IdentifierNode>(variable.get()) != nullptr;
        // A negative _targetIsName means not examined yet; the answer is kept, since the target
        // node's kind doesn't change. Structs are kept off this path and stored by Set.
        if (_targetIsName && value.tag() != Tag::Struct) {
            const Type* type = nullptr;
            if (Value* slot = static_cast<IdentifierNode*>(variable.get())->VariablePtr(context, &type)) {
                // With equal tags and a primitive declared type there is nothing to convert, so
                // the payload is copied as it is. RawInt and SetInlineInt carry it for a double
                // too.
                if (type && value.tag() == slot->tag() &&
                    (value.tag() == Tag::Int64 || value.tag() == Tag::Int32 || value.tag() == Tag::Double) &&
                    type->IsPrimitive()) {
                    slot->SetInlineInt(value.tag(), value.RawInt());
                    return value;
                }
                Value converted;
                // A conversion that QuickConvert declines is no error: control goes on to Set,
                // which does the full conversion and reports its own failures.
                if (type && TypeConversions::QuickConvert(value, type, converted)) return *slot = converted;
            }
        }
        return variable->Set(value, context);
    }
    if (_binaryOp == Op::Add)
        if (Value* text = AppendInPlace(context, value)) return *text;
    if (_binaryOp != Op::None) {
        // A second Scratch is needed because value may still live in the outer one. The target is
        // read after the right side has run: with x = 1 and `x += f()`, where f sets x to 5 and
        // returns 2, this path gives 7.
        Scratch scratch;
        const Value& current = ReadValue(variable.get(), context, scratch, "assignment target");
        Value r;
        if (!FastBinary(_binaryOp, current, value, r)) r = TypeConversions::Operation(current, value, BinaryText());
        // Set brings the result back to the target's type. For an `int` variable holding 3, `+= 2`
        // computes an Int64 5, and IdentifierNode::_Set converts it before storing.
        return variable->Set(r, context);
    }
    throw ScriptError("Unhandled operator " + operatorStr.str());
}
// Appends to the variable's own string, so that building a long text in a loop does not copy the
// whole text at each pass. Null means that nothing was changed and the normal operator has to do
// the work.
Value* AssignmentNode::AppendInPlace(ExecutionContext& context, const Value& value) {
    if (_targetIsName < 0) _targetIsName = NodeAs<IdentifierNode>(variable.get()) != nullptr;
    if (!_targetIsName || value.IsNull()) return nullptr;
    const Type* type = nullptr;
    Value* target = static_cast<IdentifierNode*>(variable.get())->VariablePtr(context, &type);
    // The string may be changed just when this variable is its sole holder; with a second
    // reference, the other holder would see its text grow. The last test refuses `s += s`, where
    // the source is the string being extended.
    if (!target || target->tag() != Tag::String || !type || type->kind() != reflect::Kind::String ||
        target->Heap()->RefCount() != 1 || (value.IsHeap() && value.Heap() == target->Heap()))
        return nullptr;
    std::string& text = target->Box().Get<std::string>();
    if (value.tag() == Tag::String) {
        // The work is charged before the text grows, so if the charge throws, the variable still
        // has its old text.
        run::ChargeWork(value.AsString().size());
        text += value.AsString();
    } else {
        std::string appended = TypeConversions::ToText(value);
        run::ChargeWork(appended.size());
        text += appended;
    }
    return target;
}
void AssignmentNode::ForEachChild(const ChildVisitor& f) {
    One(variable, f);
    One(expression, f);
}

Value BinaryOperatorNode::_Evaluate(ExecutionContext& context) {
    // The operators from LogicalAnd upwards decide for themselves whether and how to read their
    // right side, which may be skipped or be a type. This depends on the order of the Op values,
    // as does the compiling of bodies, so a new operator must go on the correct side.
    if (_op >= Op::LogicalAnd) switch (_op) {
            case Op::LogicalAnd:
                if (!TypeConversions::TruthValue(EvaluateRequired(expressionA.get(), context, "operand")))
                    return Value::Bool(false);
                // The result is a boolean, not the operand itself: `3 && 5` gives true, not 5.
                return Value::Bool(
                    TypeConversions::TruthValue(EvaluateRequired(expressionB.get(), context, "operand")));
            case Op::LogicalOr:
                if (TypeConversions::TruthValue(EvaluateRequired(expressionA.get(), context, "operand")))
                    return Value::Bool(true);
                return Value::Bool(
                    TypeConversions::TruthValue(EvaluateRequired(expressionB.get(), context, "operand")));
            case Op::Is: {
                Value a = EvaluateRequired(expressionA.get(), context, "operand");
                TypeNode* t = AsTypeNode(expressionB);
                if (!t) ThrowNull("type of is");
                // The limit matches that of `as` below: a score of 5 makes `is` true and lets `as`
                // convert, a score of 6 makes `is` false and `as` null. Change both together.
                return Value::Bool(TypeConversions::ConversionScore(TypeConversions::GetType(a), t->baseType) < 6);
            }
            case Op::As: {
                Value a = EvaluateRequired(expressionA.get(), context, "operand");
                TypeNode* t = AsTypeNode(expressionB);
                if (!t) ThrowNull("type of as");
                if (TypeConversions::ConversionScore(TypeConversions::GetType(a), t->baseType) > 5) return Value();
                return TypeConversions::ConvertType(a, t->baseType);
            }
            default: break;
        }
    // Both operands are held by reference at the same time, so each needs its own storage; sharing
    // one would overwrite the left value while reading the right.
    Scratch sa, sb;
    const Value& a = ReadValue(expressionA.get(), context, sa, "operand");
    const Value& b = ReadValue(expressionB.get(), context, sb, "operand");
    return Apply(a, b);
}

// Computes on operands already read, which lets the compiled operators use it after reading
// theirs. The usual integer cases come first, then FastBinary for bit operations, shifts and
// doubles, and last Operation.
Value BinaryOperatorNode::Apply(const Value& a, const Value& b) {
    if (SmallInt(a.tag()) && SmallInt(b.tag())) {
        int64_t x = a.RawInt(), y = b.RawInt();
        uint64_t ux = static_cast<uint64_t>(x), uy = static_cast<uint64_t>(y);
        switch (_op) {
            case Op::Add: return Value::Int64(static_cast<int64_t>(ux + uy));
            case Op::Sub: return Value::Int64(static_cast<int64_t>(ux - uy));
            case Op::Mul: return Value::Int64(static_cast<int64_t>(ux * uy));
            case Op::Div:
                // For 7 / 0 this breaks out, FastBinary refuses the same divisor, and Operation
                // settles the result. Both tests must agree, or the undefined division would come
                // back.
                if (y != 0 && y != -1) return Value::Int64(x / y);
                break;
            case Op::Mod:
                if (y != 0 && y != -1) return Value::Int64(x % y);
                break;
            case Op::Lt: return Value::Bool(x < y);
            case Op::Gt: return Value::Bool(x > y);
            case Op::Le: return Value::Bool(x <= y);
            case Op::Ge: return Value::Bool(x >= y);
            case Op::Eq: return Value::Bool(x == y);
            case Op::Ne: return Value::Bool(x != y);
            default: break;
        }
    }
    Value r;
    if (FastBinary(_op, a, b, r)) return r;
    return TypeConversions::Operation(a, b, operatorStr);
}
void BinaryOperatorNode::ForEachChild(const ChildVisitor& f) {
    One(expressionA, f);
    One(expressionB, f);
}

// The right side runs just when the left is null. A variable holding a destroyed engine object
// counts as null too, since reading the name has already turned it into one.
Value CoalesceNode::_Evaluate(ExecutionContext& context) {
    Value a = EvaluateRequired(expressionA.get(), context, "operand");
    if (!a.IsNull()) return a;
    return EvaluateRequired(expressionB.get(), context, "operand");
}
void CoalesceNode::ForEachChild(const ChildVisitor& f) {
    One(expressionA, f);
    One(expressionB, f);
}

void OneOperandNode::ForEachChild(const ChildVisitor& f) { One(expression, f); }

// Returns the stepped value as computed, before Set converts it for the variable: stepping an
// `int` of 4 stores 5 as the variable's type but returns an Int64 5.
Value OneOperandNode::StepAndStore(const Value& v, ExecutionContext& context) {
    Value r;
    if (!FastBinary(_op, v, Value::Int32(1), r))
        r = TypeConversions::Operation(v, Value::Int32(1), _op == Op::Add ? "+" : "-");
    expression->Set(r, context);
    return r;
}

Value UnaryOperatorNode::_Evaluate(ExecutionContext& context) {
    Value v = EvaluateRequired(expression.get(), context, "operand");
    if (operatorStr == "-") {
        Value r;
        // Negation is computed as 0 - v, so 5 gives an Int64 -5. A double fails here, because
        // FastBinary takes no integer on the left of a double, and goes to Operation.
        if (FastBinary(Op::Sub, Value::Int32(0), v, r)) return r;
        return TypeConversions::Operation(Value::Int32(0), v, "-");
    }
    if (operatorStr == "!") return Value::Bool(!TypeConversions::TruthValue(v));
    // The operand is widened first, so the result is an Int64 whatever integer type came in: ~5
    // gives -6.
    if (operatorStr == "~") return Value::Int64(~TypeConversions::ToInt64(v));
    if (_op != Op::None) return StepAndStore(v, context);
    throw ScriptError("Unknown unary operator " + operatorStr.str());
}

Value PostOperatorNode::_Evaluate(ExecutionContext& context) {
    // An integer variable counted in place while it stays in its range.
    if (_name && _op != Op::None) {
        const Type* type = nullptr;
        Value* v = _name->VariablePtr(context, &type);
        if (v && type) {
            int64_t x = v->RawInt();
            // At the edge of the range the shortcut is declined: for 2147483647 and `++`, the
            // general path computes 2147483648 in 64 bits and leaves the fit to the conversion in
            // Set.
            if (v->tag() == Tag::Int32 && type->kind() == reflect::Kind::Int32 &&
                (_op == Op::Add ? x < INT32_MAX : x > INT32_MIN)) {
                v->SetInlineInt(Tag::Int32, _op == Op::Add ? x + 1 : x - 1);
                return Value::Int32(static_cast<int32_t>(x));
            }
            if (v->tag() == Tag::Int64 && type->kind() == reflect::Kind::Int64) {
                // Counted as unsigned, so a long at its maximum wraps to its minimum without
                // undefined behaviour.
                uint64_t u = static_cast<uint64_t>(x);
                v->SetInlineInt(Tag::Int64, static_cast<int64_t>(_op == Op::Add ? u + 1 : u - 1));
                return Value::Int64(x);
            }
        }
    }
    Scratch scratch;
    // Held as a Value of its own, not a reference: ReadValue may return the variable's own
    // storage, and the step would then change the old value that has to be returned.
    Value old = ReadValue(expression.get(), context, scratch, "operand");
    if (_op != Op::None) StepAndStore(old, context);
    return old;
}

Value CastOperatorNode::_Evaluate(ExecutionContext& context) {
    return TypeConversions::ConvertType(EvaluateRequired(expression.get(), context, "cast operand"), castType);
}
void CastOperatorNode::ForEachChild(const ChildVisitor& f) { One(expression, f); }

// Just the chosen branch is evaluated, so side effects and errors of the other one don't occur.
Value ConditionalExpression::_Evaluate(ExecutionContext& context) {
    if (TypeConversions::TruthValue(EvaluateRequired(condition.get(), context, "condition")))
        return EvaluateRequired(trueExpression.get(), context, "branch");
    return EvaluateRequired(falseExpression.get(), context, "branch");
}
void ConditionalExpression::ForEachChild(const ChildVisitor& f) {
    One(condition, f);
    One(trueExpression, f);
    One(falseExpression, f);
}

// ---- Statements ---------------------------------------------------------------------------------------

namespace {
// The truth of a condition, through its fast channel when it has one.
[[gnu::always_inline]] inline bool Test(ASTNode* n, ExecutionContext& context, const char* what) {
    if (ASTNode::CondFn cond = n ? n->CondChannel() : nullptr) {
        // A negative result means that the channel cannot judge the present values, not that the
        // condition is false; the condition is then read in full.
        int r = cond(n, context);
        if (r >= 0) return r != 0;
    }
    Scratch scratch;
    const Value& v = ReadValue(n, context, scratch, what);
    return v.tag() == Tag::Bool ? v.AsBool() : TypeConversions::TruthValue(v);
}
}  // namespace

namespace {
// Statements whose value is nothing run through the statement channel too, without a Value to return;
// their error line is logged as Evaluate logs it.
template <class N> bool RunAsStatement(ASTNode* n, ExecutionContext& context) {
    try {
        // The cast is unchecked. It holds because Specialize of class N installs this function on
        // its own nodes; installing it for another class would be undefined behaviour.
        static_cast<N*>(n)->Run(context);
    } catch (const std::exception& e) {
        n->Report(e, "Evaluating");
        throw;
    }
    return true;
}
}  // namespace

void ConditionalNode::Run(ExecutionContext& context) {
    // The condition is tested before the branch's scope is entered, so it runs among the
    // surrounding variables. A missing branch enters no scope.
    bool c = Test(conditionExpression.get(), context, "condition");
    ASTNode* branch = c ? thenStatement.get() : elseStatement.get();
    if (!branch) return;
    const ScopeSlots& s = c ? thenScope : elseScope;
    context.EnterScope(s.first, s.count);
    branch->Execute(context);
}
Value ConditionalNode::_Evaluate(ExecutionContext& context) {
    Run(context);
    return Value();
}
void ConditionalNode::Specialize() { _exec = &RunAsStatement<ConditionalNode>; }
void ConditionalNode::ForEachChild(const ChildVisitor& f) {
    One(conditionExpression, f);
    One(thenStatement, f);
    One(elseStatement, f);
}

namespace {
// After a pass of a loop: true when the loop goes on.
bool AfterPass(ExecutionContext& context) {
    // Continue and Break are cleared because they belong to this loop; left set, they would also
    // stop the statement list around it. Return stays set so that enclosing lists and loops stop
    // too, up to the call.
    switch (context.flow) {
        case Flow::None: return true;
        case Flow::Continue: context.flow = Flow::None; return true;
        case Flow::Break: context.flow = Flow::None; return false;
        case Flow::Return: return false;
    }
    return false;
}
}  // namespace

// Prepares shortcuts that _Evaluate uses at each pass. It reads the channels of the condition and
// the step, so those nodes must have theirs set beforehand; otherwise the loop still works, by the
// general path.
void LoopNode::Specialize() {
    _body = statements.get();
    if (auto* list = NodeAs<StatementsListNode>(_body); list && list->statements.size() == 1)
        _body = list->statements[0].get();
    // Cleared first so that a second call leaves no slot from an earlier one. A slot of -1 means
    // that the shortcut is off.
    _testSlot = _stepSlot = -1;
    if (loopType != LoopType::ForLoop) return;
    // The condition: a comparison whose channel reads a name with one slot and an integer literal.
    if (auto* test = dynamic_cast<BinaryOperatorNode*>(condition.get());
        test && test->_fastEval == FAST_COND && test->Operator() >= Op::Eq && test->Operator() <= Op::Ge) {
        auto* name = NodeAs<IdentifierNode>(test->expressionA.get());
        ASTNode* lit = test->expressionB.get();
        // The same demands as for a compiled `name op literal`: one possible slot and an integer
        // literal. With several candidate slots, the one meant would have to be found at run time.
        if (name && name->_int && name->_onlySlot >= 0 && lit && lit->_leafKind == 1 && lit->IntChannel()) {
            _testSlot = name->_onlySlot;
            _testOp = test->Operator();
            _testLimit = static_cast<LitteralNode*>(lit)->value.RawInt();
        }
    }
    // The step: a counter whose statement channel counts a name with one slot.
    auto* step = dynamic_cast<OneOperandNode*>(increment.get());
    if (step && step->_exec && step->_name && step->_name->_onlySlot >= 0 && step->_op != Op::None) {
        _stepSlot = step->_name->_onlySlot;
        _stepUp = step->_op == Op::Add;
    }
}

bool LoopNode::TestCounted(ExecutionContext& context) {
    if (_testSlot >= 0) {
        const Value& v = context.slots[_testSlot].currentValue;
        // The tag is tested at each pass, since the slot may hold another kind of value by then.
        // For `i < 10` with 10 in the slot, 10 < 10 is false and the loop ends.
        if (SmallInt(v.tag())) {
            int64_t x = v.RawInt(), y = _testLimit;
            switch (_testOp) {
                case Op::Lt: return x < y;
                case Op::Gt: return x > y;
                case Op::Le: return x <= y;
                case Op::Ge: return x >= y;
                case Op::Eq: return x == y;
                // Stands for `!=`: Specialize admits just the comparisons from Eq to Ge, and the
                // other five are handled above.
                default: return x != y;
            }
        }
    }
    return Test(condition.get(), context, "loop condition");
}

void LoopNode::StepCounted(ExecutionContext& context) {
    if (_stepSlot >= 0) {
        Slot& s = context.slots[_stepSlot];
        Value& v = s.currentValue;
        // Steps an `int` in place while the result fits. A `long`, an undeclared slot or a value
        // at the edge of the range is left to the increment node, which handles conversion and
        // errors.
        if (s.declared && s.variableType && v.tag() == Tag::Int32 && s.variableType->kind() == reflect::Kind::Int32 &&
            (_stepUp ? v.RawInt() < INT32_MAX : v.RawInt() > INT32_MIN)) {
            v.SetInlineInt(Tag::Int32, v.RawInt() + (_stepUp ? 1 : -1));
            return;
        }
    }
    increment->Execute(context);
}

Value LoopNode::_Evaluate(ExecutionContext& context) {
    context.EnterScope(scope.first, scope.count);
    // _body is null before Specialize, or when the block's single statement is null; the whole
    // block is then run, and its list skips null entries.
    ASTNode* body = _body ? _body : statements.get();
    switch (loopType) {
        case LoopType::WhileLoop:
            while (true) {
                // Counted at the start of each pass, before the test and the body, so that a loop
                // with an empty body also uses up steps.
                run::Step();
                if (!Test(condition.get(), context, "loop condition")) break;
                if (body) body->Execute(context);
                if (context.flow != Flow::None && !AfterPass(context)) break;
            }
            break;
        case LoopType::ForLoop:
            if (initialization) initialization->Execute(context);
            while (true) {
                run::Step();
                // Without a condition, the loop goes on until a `break`, a `return` or an error.
                if (condition && !TestCounted(context)) break;
                if (body) body->Execute(context);
                // After `continue`, AfterPass returns true, so control reaches the step below;
                // without that, a counted loop would repeat the same number. A `break` or `return`
                // leaves before the step.
                if (context.flow != Flow::None && !AfterPass(context)) break;
                if (increment) StepCounted(context);
            }
            break;
        case LoopType::DoWhileLoop:
            while (true) {
                run::Step();
                if (body) body->Execute(context);
                if (context.flow != Flow::None && !AfterPass(context)) break;
                // `continue` arrives here and still tests the condition. After `break` or
                // `return`, the condition is not evaluated again.
                if (!Test(condition.get(), context, "loop condition")) break;
            }
            break;
    }
    return Value();
}
void LoopNode::ForEachChild(const ChildVisitor& f) {
    One(initialization, f);
    One(condition, f);
    One(increment, f);
    One(statements, f);
}

namespace {

// The items of a sequence, taken before the loop runs (so a loop that changes its list sees the old items).
// A dictionary gives its entries as KeyValuePair values, of the loop variable's type when it is one.
std::vector<Value> Items(const Value& seq, const Type* variableType) {
    std::vector<Value> items;
    if (seq.IsNull()) ThrowNull("foreach collection");
    if (seq.tag() == Tag::String) {
        // The items are UTF-16 units, not whole characters: one outside the basic plane, such as
        // an emoji, gives two items, the halves of its surrogate pair.
        for (char16_t c : Utf8ToUtf16(seq.AsString())) items.push_back(Value::Char(c));
        return items;
    }
    const Type* t = seq.GetType();
    if (t && (t->kind() == reflect::Kind::List || t->kind() == reflect::Kind::Array) && seq.IsHeap()) {
        size_t n = Generics::Count(seq.Box());
        items.reserve(n);
        for (size_t i = 0; i < n; ++i) items.push_back(Value::FromReflect(Generics::Get(seq.Box(), i)));
        return items;
    }
    if (seq.tag() == Tag::Map) return HostMembers::Entries(seq, variableType);
    ThrowNull("foreach over a value that is no sequence: " + TypeName(t));
}

}  // namespace

Value ForeachLoopNode::_Evaluate(ExecutionContext& context) {
    context.EnterScope(scope.first, scope.count);
    if (!localVariable) ThrowNull("foreach variable");
    // Declares the loop variable before the collection is evaluated, so that the stores in the
    // loop find a variable with its type set.
    localVariable->Evaluate(context);
    std::vector<Value> items =
        Items(EvaluateRequired(collection.get(), context, "foreach collection"), localVariable->variableType);
    for (const Value& item : items) {
        run::Step();
        // A slot of 0 or more is in the current frame; a negative one means that the definition
        // declared the variable in the script context, where it is looked up by name at each pass.
        if (localVariable->slot >= 0)
            context.slots[localVariable->slot].SetValue(item);
        else if (LocalVariable* v = context._parentScriptContext->GetVariable(localVariable->identifier))
            v->SetValue(item);
        if (statements) statements->Evaluate(context);
        if (!AfterPass(context)) break;
    }
    return Value();
}
void ForeachLoopNode::ForEachChild(const ChildVisitor& f) {
    if (localVariable) f(localVariable.get());
    One(collection, f);
    One(statements, f);
}

bool SwitchSection::CanEnter(const Value& expr, ExecutionContext& context) {
    if (isDefault) return true;
    // Labels are compared through the language's own `==`, with its conversions, and evaluated at
    // each test, so a label may be any expression. A comparison that gives no boolean is an error,
    // not a mismatch.
    Value r = TypeConversions::Operation(expr, EvaluateRequired(label.get(), context, "case label"), "==");
    if (r.tag() != Tag::Bool) throw ScriptError("A case label comparison did not give a boolean");
    return r.AsBool();
}

Value SwitchBlockNode::_Evaluate(ExecutionContext& context) {
    context.EnterScope(scope.first, scope.count);
    Value value = EvaluateRequired(conditionExpression.get(), context, "switch value");
    bool entered = false;
    for (auto& section : sections) {
        // Once a section has been entered, later ones run without testing their labels. With value
        // 1 and a `case 1` that has no `break`, the section after it runs too.
        if (!entered && !section->CanEnter(value, context)) continue;
        context.EnterScope(section->scope.first, section->scope.count);
        if (section->statements) section->statements->Evaluate(context);
        if (context.flow == Flow::Break || context.flow == Flow::Continue) {
            context.flow = Flow::None;
            break;
        }
        // The flow stays set, so the lists around the switch stop as well and the call gets its
        // value.
        if (context.flow == Flow::Return) break;
        entered = true;
    }
    return Value();
}
void SwitchBlockNode::ForEachChild(const ChildVisitor& f) {
    One(conditionExpression, f);
    for (auto& s : sections) {
        One(s->label, f);
        One(s->statements, f);
    }
}

void ReturnNode::Run(ExecutionContext& context) {
    // A bare `return` still goes through Return with a null, so that the rest of the body is
    // skipped as for a `return` with a value.
    if (!returnValue) {
        context.Return(Value());
        return;
    }
    ASTNode* value = returnValue.get();
    if (value->_leafKind) {
        Scratch scratch;
        context.Return(ReadValue(value, context, scratch, "return value"));
        return;
    }
    context.Return(EvaluateRequired(value, context, "return value"));
}
Value ReturnNode::_Evaluate(ExecutionContext& context) {
    Run(context);
    return Value();
}
void ReturnNode::Specialize() { _exec = &RunAsStatement<ReturnNode>; }
void ReturnNode::ForEachChild(const ChildVisitor& f) { One(returnValue, f); }

// A negative slot marks a variable of the script context, outside any frame. Otherwise the frame's
// slot is set up afresh, so running the same definition again in a loop does not keep the former
// value.
void LocalVariableDefinition::Declare(ExecutionContext& context, const Value& value) {
    if (slot < 0) {
        context._parentScriptContext->DeclareVariable(identifier, variableType, value);
        return;
    }
    Slot& s = context.slots[slot];
    s.declared = true;
    s.variableType = variableType;
    s.currentValue = Value();
    s.SetValue(value);
}

Value LocalVariableDefinition::_Evaluate(ExecutionContext& context) {
    // The value is worked out before Declare runs, so an initializer that throws declares nothing,
    // and it cannot see the value being made.
    Value value = initializer ? TypeConversions::ConvertType(initializer->Evaluate(context), variableType)
                              : TypeConversions::DefaultValue(variableType);
    Declare(context, value);
    return Value();
}
void LocalVariableDefinition::ForEachChild(const ChildVisitor& f) { One(initializer, f); }

// ---- Functions ----------------------------------------------------------------------------------------

Value FunctionNode::_Evaluate(ExecutionContext&) { return Value::Function(this); }

Value FunctionNode::Call(ScriptContext* context, std::span<const Value> paramsValues) {
    return CallIn(context, paramsValues);
}

// Gives the one tag that needs no conversion for a type, so that CallHere can compare tags instead
// of converting. Other types, and a missing one, give NO_TAG, which must stay different from the
// tag of any real value.
Value::Tag ExactTag(const Type* t) {
    if (!t) return NO_TAG;
    switch (t->kind()) {
        case reflect::Kind::Bool: return Tag::Bool;
        case reflect::Kind::Int32: return Tag::Int32;
        case reflect::Kind::Int64: return Tag::Int64;
        case reflect::Kind::Float: return Tag::Float;
        case reflect::Kind::Double: return Tag::Double;
        default: return NO_TAG;
    }
}

// The order matters: Compile needs _bodyList, and it reads the leaf kinds and channels of the
// body's nodes, so those must be specialized first. It may return null, for instance when the body
// makes no call by name; CallHere then runs the list itself.
void FunctionNode::Specialize() {
    for (auto& p : parametters) p->exactTag = ExactTag(p->paramType);
    _returnTag = ExactTag(returnType);
    _bodyList = NodeAs<StatementsListNode>(statements.get());
    _compiled = CompiledBody::Compile(_bodyList);
}

// Fills the parameters from index `from` on, in order, inside the callee's frame, after the given
// ones are stored. A function of three parameters called with one argument gets from = 1 and fills
// indexes 1 and 2. A parameter without a default makes the call fail.
void FunctionNode::DefaultParameters(ExecutionContext& frame, size_t from) {
    for (size_t i = from; i < parametters.size(); ++i) {
        FunctionParam& p = *parametters[i];
        Value v;
        if (p.defaultValue)
            v = TypeConversions::ConvertType(p.defaultValue->Evaluate(frame), p.paramType);
        else
            ThrowNull("parameter " + p.identifier + " has no value");
        Slot& s = frame.slots[p.slot];
        s.declared = true;
        s.variableType = p.paramType;
        s.currentValue = Value();
        s.SetValue(v);
    }
}

std::string FunctionNode::ToString() const {
    std::string s = returnType ? returnType->fullName() : "void";
    s += " function(";
    for (size_t i = 0; i < parametters.size(); ++i) {
        if (i) s += ", ";
        s += TypeName(parametters[i]->paramType) + " " +
             (parametters[i]->identifier.empty() ? "Anonymous" : parametters[i]->identifier);
    }
    return s + ")";
}

// Default values are children too: a pass over the tree that visited just the body would miss the
// names and calls inside them.
void FunctionNode::ForEachChild(const ChildVisitor& f) {
    for (auto& p : parametters) One(p->defaultValue, f);
    One(statements, f);
}

}  // namespace script
