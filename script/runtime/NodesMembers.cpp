// The nodes that reach the game's objects: member access, calls, indexers and object creation.
#include "script/runtime/Nodes.h"

#include "script/runtime/Generics.h"

#include "engine/core/GameObject.h"
#include "engine/reflect/Builder.h"

#include <bit>

namespace script {

using Tag = Value::Tag;
using reflect::Kind;

namespace {

bool IsCollection(const Type* t) {
    return t &&
           (t->kind() == Kind::List || t->kind() == Kind::Array || t->kind() == Kind::Map || t->kind() == Kind::String);
}

// The address members of `declaring` work on (see TypeConversions::Invoke).
void* MemberTarget(const Value& target, const Type* declaring) {
    if (target.tag() == Tag::Null) return nullptr;
    if (!target.IsHeap() || target.tag() == Tag::Function || target.tag() == Tag::Decimal) return nullptr;
    if (IsCollection(target.GetType())) return &target.Box();
    return target.Box().Address(declaring);
}

// Direct reads and writes of number and boolean fields.
bool LoadPrimitive(Kind k, const void* p, Value& out) {
    switch (k) {
        case Kind::Bool: out = Value::Bool(*static_cast<const bool*>(p)); return true;
        case Kind::Int32: out = Value::Int32(*static_cast<const int32_t*>(p)); return true;
        case Kind::Int64: out = Value::Int64(*static_cast<const int64_t*>(p)); return true;
        case Kind::Float: out = Value::Float(*static_cast<const float*>(p)); return true;
        case Kind::Double: out = Value::Double(*static_cast<const double*>(p)); return true;
        default: return false;
    }
}

bool StorePrimitive(Kind k, void* p, const Value& v) {
    switch (k) {
        case Kind::Bool: *static_cast<bool*>(p) = v.AsBool(); return true;
        case Kind::Int32: *static_cast<int32_t*>(p) = static_cast<int32_t>(v.RawInt()); return true;
        case Kind::Int64: *static_cast<int64_t*>(p) = v.RawInt(); return true;
        case Kind::Float: *static_cast<float*>(p) = v.AsFloat(); return true;
        case Kind::Double: *static_cast<double*>(p) = v.AsDouble(); return true;
        default: return false;
    }
}

bool IsGameObjectType(const Type* t) {
    static const Type* go = reflect::TypeOf<engine::GameObject>();
    return t == go;
}

[[noreturn]] void InstanceThroughType(const std::string& name, const Type* t) {
    throw ScriptError("An object reference is required for the non-static member " + TypeName(t) + "." + name);
}

}  // namespace

// ---- Member access ------------------------------------------------------------------------------------

MemberAccessNode::Binding MemberAccessNode::Bind(const Type* type, bool isStatic) {
    if (_boundType == type) return Bound();
    Binding b;
    b.type = type;
    Generics::EnsureMembers(type);
    b.field = TypeConversions::FindField(type, name);
    if (!b.field) {
        MethodDesc* group = TypeConversions::ResolveMethod(type, name);
        for (const Type* t = type->base(); group->overloads.empty() && t; t = t->base())
            group = TypeConversions::ResolveMethod(t, name);
        if (group->overloads.empty() && !isStatic) {
            MethodDesc* root = TypeConversions::ResolveMethod(reflect::Registry::Instance().ObjectRoot(), name);
            if (!root->overloads.empty()) group = root;
        }
        b.group = group->overloads.empty() ? nullptr : group;
    }
    _boundType = type;
    _boundMember = b.field ? reinterpret_cast<uintptr_t>(b.field) | FIELD : reinterpret_cast<uintptr_t>(b.group);
    _hasNumberField = false;  // it was of the type met before
    return b;
}

Value MemberAccessNode::EvaluateMember(ExecutionContext& context, Value* target) {
    if (!variable) throw ScriptError("Unresolved variable for member access " + name);
    Value v = variable->Evaluate(context);
    bool isStatic = v.tag() == Tag::Type;
    const Type* type = isStatic ? v.TypeValue() : v.GetType();
    if (!type) ThrowNull("member access " + name);
    Binding b = Bind(type, isStatic);
    if (const reflect::Field* f = b.field) {
        if (isStatic && !f->isStatic) InstanceThroughType(name, type);
        if (f->isStatic) return Value::FromReflect(f->GetValue());
        void* p = MemberTarget(v, f->declaringType);
        if (!p) ThrowNull("member access " + name);
        if (f->address) {
            Value out;
            if (LoadPrimitive(f->type->kind(), f->address(p), out)) return out;
        }
        if (!f->get) throw ScriptError(TypeName(f->declaringType) + "." + name + " cannot be read");
        return Value::FromReflect(f->get(p));
    }
    if (b.group) {
        *target = isStatic ? Value() : v;
        context.callerInstance = *target;
        return Value::Method(b.group);
    }
    if (!isStatic && IsGameObjectType(type)) {
        auto* go = static_cast<engine::GameObject*>(v.ObjectPointer());
        engine::Component* c = go ? go->GetComponentByTypeName(name) : nullptr;
        return c ? Value::FromReflect(reflect::Value::From(c)) : Value();
    }
    throw ScriptError("Invalid Member " + name + " on " + TypeName(type));
}

Value MemberAccessNode::_Evaluate(ExecutionContext& context) {
    Value target;
    return EvaluateMember(context, &target);
}

Value MemberAccessNode::_Set(const Value& value, ExecutionContext& context) {
    if (!variable) throw ScriptError("Unresolved variable for member access " + name);
    Scratch scratch;
    const Value& v = ReadValue(variable.get(), context, scratch, "member target");
    bool isStatic = v.tag() == Tag::Type;
    const Type* type = isStatic ? v.TypeValue() : v.GetType();
    if (!type) ThrowNull("member access " + name);
    Binding b = Bind(type, isStatic);
    const reflect::Field* f = b.field;
    if (!f) throw ScriptError("Cannot set member " + name + " of " + TypeName(type));
    if (isStatic && !f->isStatic) InstanceThroughType(name, type);
    Value converted = TypeConversions::Convert(value, f->type);
    if (f->isStatic) {
        f->SetValue(reflect::Value(), converted.ToReflect());
    } else {
        void* p;
        if (v.tag() == Tag::Struct && f->declaringType == type)
            p = v.Box().Get<reflect::StructBox>().data();
        else
            p = v.tag() == Tag::Struct && type->kind() == Kind::Struct ? v.Box().Address(f->declaringType)
                                                                       : MemberTarget(v, f->declaringType);
        if (!p) ThrowNull("member access " + name);
        if (f->address && !converted.IsNull() && StorePrimitive(f->type->kind(), f->address(p), converted)) {
            if (v.tag() == Tag::Struct && f->declaringType == type && type->kind() == Kind::Struct)
                if (ptrdiff_t offset = static_cast<char*>(f->address(p)) - static_cast<char*>(p);
                    offset >= 0 && offset <= INT32_MAX)
                {
                    // The bound type is `type` here (Bind above).
                    _hasNumberField = true;
                    _numberKind = f->type->kind();
                    _numberOffset = static_cast<int32_t>(offset);
                }
        } else {
            if (!f->set) throw ScriptError(TypeName(f->declaringType) + "." + name + " cannot be written");
            f->set(p, converted.ToReflect());
        }
    }
    if (v.tag() == Tag::Struct && _variableIsIndexer != 0) WriteBackStruct(context, v);
    return converted;
}

void MemberAccessNode::WriteBackStruct(ExecutionContext&, const Value& parent) {
    if (parent.tag() != Tag::Struct) return;
    if (_variableIsIndexer < 0) _variableIsIndexer = NodeAs<IndexerAccessNode>(variable.get()) != nullptr;
    if (_variableIsIndexer) static_cast<IndexerAccessNode*>(variable.get())->SetBack(parent);
}

std::string MemberAccessNode::ErrorContext() const {
    std::string s = name.empty() ? "(null)" : name;
    if (hasGenericParametters) {
        s += "<";
        std::span<const Type* const> generic = GenericParametters();
        for (size_t i = 0; i < generic.size(); ++i) s += (i ? ", " : "") + TypeName(generic[i]);
        s += ">";
    }
    return s;
}

void MemberAccessNode::ForEachChild(const ChildVisitor& f) {
    if (variable) f(variable.get());
}

// ---- Calls --------------------------------------------------------------------------------------------

namespace {

// Values made one by one in room on the stack, destroyed with it.
template <size_t N> struct ArgBuffer {
    alignas(Value) unsigned char raw[N * sizeof(Value)];
    size_t made = 0;
    Value* at() { return reinterpret_cast<Value*>(raw); }
    ~ArgBuffer() {
        for (size_t i = 0; i < made; ++i) at()[i].~Value();
    }
};

}  // namespace

void CallFailed(ICallable* fn, std::span<const Value> args, const std::exception& e) {
    throw ScriptError("Script function call failed " + fn->ToString() + " with parametters " + ASTNode::TypeList(args),
                      CaptureInner(e));
}

Value MethodCallNode::_Evaluate(ExecutionContext& context) {
    // A call by name with few arguments: a small frame, and a script function is called directly.
    size_t n = parametters.size();
    if (!_calleeName || n > DIRECT_ARGS) return EvaluateAndCall(context);
    ArgBuffer<DIRECT_ARGS> buffer;
    Value* argv = buffer.at();
    for (size_t i = 0; i < n; ++i) {
        new (argv + i) Value(EvaluateRequired(parametters[i].get(), context, "argument"));
        buffer.made = i + 1;
    }
    return CallByName(context, std::span<const Value>(argv, n));
}

Value MethodCallNode::CallByName(ExecutionContext& context, std::span<const Value> args) {
    const Value* held = _calleeName->FastRead(context);
    if (held && held->tag() == Tag::Function && held->Heap()->IsScriptFunction()) {
        Value callee = *held;  // copied, so that it lives through the call whatever the call does
        auto* fn = static_cast<FunctionNode*>(static_cast<ASTNode*>(callee.Heap()));
        try {
            return fn->CallIn(context._parentScriptContext, args);
        } catch (const ScriptLimitError&) {
            throw;
        } catch (const std::exception& e) {
            CallFailed(fn, args, e);
        }
    }
    return Call(context, args);
}

Value MethodCallNode::EvaluateAndCall(ExecutionContext& context) {
    // Arguments live in a small buffer on the stack when there are few.
    constexpr size_t INLINE_ARGS = 6;
    ArgBuffer<INLINE_ARGS> inlineArgs;
    std::vector<Value> heapArgs;
    size_t n = parametters.size();
    Value* argv;
    if (n > INLINE_ARGS) {
        heapArgs.resize(n);
        argv = heapArgs.data();
        for (size_t i = 0; i < n; ++i) argv[i] = EvaluateRequired(parametters[i].get(), context, "argument");
    } else {
        argv = inlineArgs.at();
        for (size_t i = 0; i < n; ++i) {
            new (argv + i) Value(EvaluateRequired(parametters[i].get(), context, "argument"));
            inlineArgs.made = i + 1;
        }
    }
    return Call(context, std::span<const Value>(argv, n));
}

Value MethodCallNode::Call(ExecutionContext& context, std::span<const Value> args) {
    Value target;
    Value callee;
    if (_calleeIsMember < 0) _calleeIsMember = NodeAs<MemberAccessNode>(method.get()) != nullptr;
    auto* member = _calleeIsMember ? static_cast<MemberAccessNode*>(method.get()) : nullptr;
    if (_listName && args.size() == 1 && AppendToList(context, args[0])) return Value();
    if (member) {
        callee = member->Evaluate(context), target = context.callerInstance;
    } else if (method) {
        // A function held by a variable: copied, so that it lives through the call whatever the call does.
        const Value* held =
            method->_leafKind == 2 ? static_cast<IdentifierNode*>(method.get())->FastRead(context) : nullptr;
        if (held)
            callee = *held;
        else
            callee = method->Evaluate(context);
        target = context.callerInstance;
    }
    if (callee.tag() == Tag::Function) {
        ICallable* fn = callee.AsFunction();
        try {
            return fn->Call(context._parentScriptContext, args);
        } catch (const ScriptLimitError&) {
            throw;
        } catch (const std::exception& e) {
            CallFailed(fn, args, e);
        }
    }
    if (callee.IsNull()) throw ScriptError("Unresolved Method on null with parametters " + TypeList(args));
    if (callee.tag() != Tag::Method)
        throw ScriptError("Unresolved Method on " + TypeConversions::ToText(callee) + " with parametters " +
                          TypeList(args));
    MethodDesc* group = callee.AsMethod();
    if (group->overloads.empty()) throw ScriptError("Missing Method " + group->ToString());
    if (!_methodInfo) {
        std::vector<const Type*> types = TypeConversions::GetTypes(args);
        std::span<const Type* const> generic;
        if (member && member->hasGenericParametters) generic = member->GenericParametters();
        _methodInfo = group->resolveMethod(types, generic, nullptr);
        if (_methodInfo && member && Generics::IsListAdd(_methodInfo))
            _listName = NodeAs<IdentifierNode>(member->variable.get());
    }
    if (!_methodInfo)
        throw ScriptError("Unresolved Signature " + group->ToString() + " with parametters " + TypeList(args));
    try {
        return TypeConversions::Invoke(_methodInfo, target, args);
    } catch (const ScriptLimitError&) {
        throw;
    } catch (const std::exception& e) {
        throw ScriptError("Method call failed " + group->ToString() + " with parametters " + TypeList(args),
                          CaptureInner(e));
    }
}

bool MethodCallNode::AppendToList(ExecutionContext& context, const Value& item) {
    const Value* list = _listName->FastRead(context);
    if (!list || list->tag() != Tag::List || list->GetType() != _methodInfo->declaringType) return false;
    auto* held = list->Box().TryGet<std::shared_ptr<reflect::ValueList>>();
    if (!held || !*held) return false;
    const Type* element = _methodInfo->parameters[0].type;
    Tag exact = ExactTag(element);
    if (!(exact != NO_TAG && item.tag() == exact) &&
        !(item.tag() == Tag::String && element && element->kind() == reflect::Kind::String))
        return false;
    static_assert(uint8_t(Tag::Int8) == uint8_t(reflect::Value::Tag::Int8) &&
                  uint8_t(Tag::Double) == uint8_t(reflect::Value::Tag::Double));
    reflect::ValueList& l = **held;
    uint8_t unboxed = l.UnboxedTag();
    if (unboxed && unboxed == uint8_t(item.tag())) {
        // The number's bits as the list holds them (ValueList::NumberBits).
        uint64_t bits = item.RawUInt();
        if (item.tag() == Tag::Float) bits = std::bit_cast<uint32_t>(item.AsFloat());
        else if (item.tag() == Tag::Double) bits = std::bit_cast<uint64_t>(item.AsDouble());
        l.PushBits(bits);
    } else {
        l.Push(item.ToReflect());
    }
    context.callerInstance = *list;
    return true;
}

void MethodCallNode::Specialize() {
    auto* name = NodeAs<IdentifierNode>(method.get());
    if (name && name->_int) _calleeName = name;  // a plain name with at most one slot
}

std::string MethodCallNode::ErrorContext() const {
    return (_methodInfo ? _methodInfo->Signature() : std::string("Unresolved Method")) + " Params(" +
           std::to_string(parametters.size()) + ")";
}

void MethodCallNode::ForEachChild(const ChildVisitor& f) {
    if (method) f(method.get());
    for (auto& p : parametters)
        if (p) f(p.get());
}

// ---- Indexers -----------------------------------------------------------------------------------------

namespace {

bool IsArrayValue(const Value& v) {
    const Type* t = v.GetType();
    return t && t->kind() == Kind::Array && v.IsHeap();
}

size_t FlatIndex(const Value& array, std::span<const int32_t> indices) {
    std::vector<int32_t> lengths = Generics::Lengths(array.Box());
    if (indices.size() != lengths.size())
        throw ScriptError("Wrong number of indices inside []; expected " + std::to_string(lengths.size()));
    size_t flat = 0;
    for (size_t d = 0; d < indices.size(); ++d) {
        if (indices[d] < 0 || indices[d] >= lengths[d]) throw ScriptError("Index was outside the bounds of the array.");
        flat = flat * static_cast<size_t>(lengths[d]) + static_cast<size_t>(indices[d]);
    }
    return flat;
}

}  // namespace

void IndexerAccessNode::ResolveIndexerProperty(const Type* varType, std::span<const Value> indices) {
    std::vector<const Type*> types = TypeConversions::GetTypes(indices);
    _indexerProperty = TypeConversions::ResolveIndexer(varType, types);
}

std::vector<Value> IndexerAccessNode::ResolveIndices(ExecutionContext& context, const Type* varType) {
    std::vector<Value> values;
    values.reserve(indicesExpression.size());
    for (auto& n : indicesExpression) values.push_back(EvaluateRequired(n.get(), context, "index"));
    if (!_indexerProperty) ResolveIndexerProperty(varType, values);
    if (!_indexerProperty) ThrowNull("indexer of " + TypeName(varType));
    for (size_t i = 0; i < values.size() && i < _indexerProperty->parameters.size(); ++i)
        values[i] = TypeConversions::ConvertType(values[i], _indexerProperty->parameters[i].type);
    return values;
}

namespace {
std::vector<reflect::Value> ToReflectList(std::span<const Value> values) {
    std::vector<reflect::Value> out;
    out.reserve(values.size() + 1);
    for (auto& v : values) out.push_back(v.ToReflect());
    return out;
}
}  // namespace

Value IndexerAccessNode::_Evaluate(ExecutionContext& context) {
    Value v = EvaluateRequired(variable.get(), context, "indexed value");
    if (v.IsNull()) ThrowNull("indexed value");
    Value element;
    std::vector<Value> cacheIndices;
    if (IsArrayValue(v)) {
        std::vector<int32_t> ints;
        for (auto& n : indicesExpression)
            ints.push_back(TypeConversions::ToInt32(EvaluateRequired(n.get(), context, "index")));
        element = Value::FromReflect(Generics::Get(v.Box(), FlatIndex(v, ints)));
        for (int32_t i : ints) cacheIndices.push_back(Value::Int32(i));
    } else {
        const Type* type = v.GetType();
        std::vector<Value> indices = ResolveIndices(context, type);
        void* p = MemberTarget(v, _indexerProperty->declaringType);
        if (!p) ThrowNull("indexed value");
        element = Value::FromReflect(_indexerProperty->get(p, ToReflectList(indices)));
        cacheIndices = std::move(indices);
    }
    if (element.tag() == Tag::Struct) {
        if (!_cached) _cached = std::make_unique<StructElement>();
        _cached->array = v;
        _cached->indices = std::move(cacheIndices);
        _hasCache = true;
        ScriptContext::AddToCLeanupList(this);
    }
    return element;
}

Value IndexerAccessNode::_Set(const Value& value, ExecutionContext& context) {
    Value v = EvaluateRequired(variable.get(), context, "indexed value");
    if (v.IsNull()) ThrowNull("indexed value");
    if (IsArrayValue(v)) {
        std::vector<int32_t> ints;
        for (auto& n : indicesExpression)
            ints.push_back(TypeConversions::ToInt32(EvaluateRequired(n.get(), context, "index")));
        Value converted = TypeConversions::ConvertType(value, v.GetType()->elementType());
        Generics::SetAt(v.Box(), FlatIndex(v, ints), converted.ToReflect());
        return value;
    }
    std::vector<Value> indices = ResolveIndices(context, v.GetType());
    Value converted = TypeConversions::ConvertType(value, _indexerProperty->type);
    if (!_indexerProperty->set)
        throw ScriptError("The indexer of " + TypeName(_indexerProperty->declaringType) + " is read-only");
    void* p = MemberTarget(v, _indexerProperty->declaringType);
    if (!p) ThrowNull("indexed value");
    std::vector<reflect::Value> args = ToReflectList(indices);
    args.push_back(converted.ToReflect());
    _indexerProperty->set(p, args);
    return converted;
}

void IndexerAccessNode::SetBack(const Value& value) {
    if (!_hasCache) return;
    const Value& array = _cached->array;
    if (IsArrayValue(array)) {
        std::vector<int32_t> ints;
        for (auto& i : _cached->indices) ints.push_back(static_cast<int32_t>(i.RawInt()));
        Generics::SetAt(array.Box(), FlatIndex(array, ints), value.ToReflect());
        Cleanup();
        return;
    }
    if (_indexerProperty && _indexerProperty->set) {
        void* p = MemberTarget(array, _indexerProperty->declaringType);
        if (!p) return;
        std::vector<reflect::Value> args = ToReflectList(_cached->indices);
        args.push_back(value.ToReflect());
        _indexerProperty->set(p, args);
    }
}

void IndexerAccessNode::Cleanup() {
    if (_cached) {
        _cached->array = Value();
        _cached->indices.clear();
    }
    _hasCache = false;
}

void IndexerAccessNode::ForEachChild(const ChildVisitor& f) {
    if (variable) f(variable.get());
    for (auto& n : indicesExpression)
        if (n) f(n.get());
}

// ---- Object creation ----------------------------------------------------------------------------------

namespace {

// The expression list of an initialiser entry, or null.
ExpressionsListNode* AsList(ASTNode* n) { return NodeAs<ExpressionsListNode>(n); }

}  // namespace

Value ObjectCreationNode::_Evaluate(ExecutionContext& context) {
    if (!objectType) ThrowNull("type to create");
    if (objectType->kind() == Kind::Array) {
        int rank = objectType->rank();
        if (!hasArrayInitializer) {
            if (static_cast<int>(arrayDimentions.size()) < rank)
                throw ScriptError("Too few array lengths for " + TypeName(objectType));
            std::vector<int32_t> lengths;
            for (int d = 0; d < rank; ++d)
                lengths.push_back(
                    TypeConversions::ToInt32(EvaluateRequired(arrayDimentions[d].get(), context, "array length")));
            return Generics::NewArray(objectType, lengths);
        }
        std::vector<int32_t> lengths{static_cast<int32_t>(arrayInitializer.size())};
        const std::vector<NodePtr>* level = &arrayInitializer;
        for (int d = 1; d < rank; ++d) {
            ExpressionsListNode* first = level->empty() ? nullptr : AsList((*level)[0].get());
            if (!level->empty() && !first)
                throw ScriptError("An array initializer of the wrong shape for " + TypeName(objectType));
            lengths.push_back(first ? static_cast<int32_t>(first->expressions.size()) : 0);
            level = first ? &first->expressions : level;
        }
        Value array = Generics::NewArray(objectType, lengths);
        size_t total = 1;
        for (int32_t n : lengths) total *= static_cast<size_t>(n);
        std::vector<int32_t> idx(static_cast<size_t>(rank), 0);
        const Type* element = objectType->elementType();
        for (size_t k = 0; k < total; ++k) {
            // First index fastest.
            size_t rest = k;
            for (int d = 0; d < rank; ++d) {
                idx[static_cast<size_t>(d)] =
                    static_cast<int32_t>(rest % static_cast<size_t>(lengths[static_cast<size_t>(d)]));
                rest /= static_cast<size_t>(lengths[static_cast<size_t>(d)]);
            }
            ASTNode* node = arrayInitializer[static_cast<size_t>(idx[0])].get();
            for (int d = 1; d < rank; ++d) {
                ExpressionsListNode* list = AsList(node);
                if (!list || static_cast<size_t>(idx[static_cast<size_t>(d)]) >= list->expressions.size())
                    throw ScriptError("Index was outside the bounds of the array initializer.");
                node = list->expressions[static_cast<size_t>(idx[static_cast<size_t>(d)])].get();
            }
            Value v = TypeConversions::ConvertType(EvaluateRequired(node, context, "array element"), element);
            size_t flat = 0;
            for (int d = 0; d < rank; ++d)
                flat = flat * static_cast<size_t>(lengths[static_cast<size_t>(d)]) +
                       static_cast<size_t>(idx[static_cast<size_t>(d)]);
            Generics::SetAt(array.Box(), flat, v.ToReflect());
        }
        return array;
    }
    std::vector<Value> args;
    for (auto& p : parametters) args.push_back(EvaluateRequired(p.get(), context, "argument"));
    Value made;
    if (!args.empty()) {
        std::vector<const Type*> types = TypeConversions::GetTypes(args);
        const reflect::Method* ctor = TypeConversions::ResolveConstructor(objectType, types);
        if (!ctor) throw ScriptError("Unresolved constructor " + TypeName(objectType) + ToStringList(types));
        made = TypeConversions::Invoke(ctor, Value(), args);
    } else if (objectType->IsValueType() || objectType == DecimalType()) {
        made = TypeConversions::DefaultValue(objectType);
    } else {
        const reflect::Method* ctor = TypeConversions::ResolveConstructor(objectType, {});
        if (ctor)
            made = TypeConversions::Invoke(ctor, Value(), {});
        else if (objectType->IsEngineObject() ||
                 (!objectType->HasDefaultConstructor() && objectType->kind() == Kind::Class))
            throw ScriptError("Unresolved constructor " + TypeName(objectType) + "()");
        else
            made = Value::FromReflect(objectType->CreateDefault());
        Generics::EnsureMembers(objectType);
    }
    if (hasArrayInitializer) {
        const Type* t = made.GetType();
        if (!t || t->kind() != Kind::List || !made.IsHeap())
            ThrowNull("collection initializer of " + TypeName(objectType));
        for (auto& n : arrayInitializer) {
            Value item = TypeConversions::ConvertType(EvaluateRequired(n.get(), context, "collection element"),
                                                      t->elementType());
            Generics::Append(made.Box(), item.ToReflect());
        }
    }
    return made;
}

std::string ObjectCreationNode::ErrorContext() const {
    std::string s = objectType ? objectType->fullName() : "Unresolved Type";
    if (hasArrayDimentions) s += " Dimentions:" + std::to_string(arrayDimentions.size());
    if (hasArrayInitializer) s += " Initializer:" + std::to_string(arrayInitializer.size());
    return s;
}

void ObjectCreationNode::ForEachChild(const ChildVisitor& f) {
    for (auto* list : {&parametters, &arrayInitializer, &arrayDimentions})
        for (auto& n : *list)
            if (n) f(n.get());
}

}  // namespace script
