// Script values: boxing of registry values, their types, and the way back to registry values.
#include "script/runtime/Value.h"

#include "script/runtime/ScriptContext.h"
#include "script/runtime/ScriptError.h"

#include "engine/reflect/Builder.h"

namespace script {

namespace {

// A script function handed to native code (events, hooks, fields of type function): it runs in the
// global script context and keeps the function alive.
class CallableAdapter : public reflect::Callable {
public:
    // The owner must be an object whose AsCallable() is not null, since Call and ToString use it
    // without a check. Value::Function sets the same condition.
    explicit CallableAdapter(HeapObj* owner) : _owner(owner) {}
    // Arguments are converted one by one into script values, the function runs, and its result is
    // converted back. An exception thrown by the function passes through to the native caller.
    reflect::Value Call(std::span<const reflect::Value> args) override {
        std::vector<Value> values;
        values.reserve(args.size());
        for (auto& a : args) values.push_back(Value::FromReflect(a));
        // Stays alive until the result has been converted to a registry value, because locals are
        // destroyed after the return expression is evaluated.
        RunScope run;
        return _owner->AsCallable()->Call(ScriptContext::GlobalContext(), values).ToReflect();
    }
    std::string ToString() const override { return _owner->AsCallable()->ToString(); }
    // Lets Value::FromReflect recognise a script function coming back from native code and unwrap
    // it.
    HeapObj* owner() const { return _owner.get(); }

private:
    // The counted reference that keeps the function alive for as long as native code holds the
    // adapter.
    Ptr<HeapObj> _owner;
};

// A native callable reached by a script.
class NativeCallable : public HeapObj, public ICallable {
public:
    explicit NativeCallable(std::shared_ptr<reflect::Callable> c) : callable(std::move(c)) {}
    ICallable* AsCallable() override { return this; }
    // The mirror of CallableAdapter::Call: script values go out as registry values and the result
    // comes back. The context is not used, as a native callable has no place to receive it.
    Value Call(ScriptContext*, std::span<const Value> paramsValues) override {
        std::vector<reflect::Value> args;
        args.reserve(paramsValues.size());
        for (auto& v : paramsValues) args.push_back(v.ToReflect());
        return Value::FromReflect(callable->Call(args));
    }
    std::string ToString() const override { return callable->ToString(); }
    std::shared_ptr<reflect::Callable> callable;
};

// An empty type that exists to give method groups a registry type of their own; see
// MethodDescType().
struct MethodDescTag {};

}  // namespace

// The type is stored in the value itself, so GetType() answers for texts without going through
// SlowType().
Value Value::String(std::string s) {
    return Value(Tag::String, TypeOfKind(reflect::Kind::String), new Boxed(reflect::Value(std::move(s))));
}

// A new Boxed starts with a count of 0 and the private constructor adds the first reference, so
// the returned Value is its sole owner.
Value Value::Boxing(Tag t, const Type* type, reflect::Value v) { return Value(t, type, new Boxed(std::move(v))); }

// Copies the registry value, then lets the moving overload take the copy apart; the caller's value
// is left untouched.
Value Value::FromReflect(const reflect::Value& v) { return FromReflect(reflect::Value(v)); }

Value Value::FromReflect(reflect::Value&& v) {
    using T = reflect::Value::Tag;
    switch (v.tag()) {
        case T::Null: return Value();
        case T::Bool: return Bool(v.Get<bool>());
        case T::Char: return Char(v.Get<char16_t>());
        case T::Int8: return Int8(v.Get<int8_t>());
        case T::UInt8: return UInt8(v.Get<uint8_t>());
        case T::Int16: return Int16(v.Get<int16_t>());
        case T::UInt16: return UInt16(v.Get<uint16_t>());
        case T::Int32: return Int32(v.Get<int32_t>());
        case T::UInt32: return UInt32(v.Get<uint32_t>());
        case T::Int64: return Int64(v.Get<int64_t>());
        case T::UInt64: return UInt64(v.Get<uint64_t>());
        case T::Float: return Float(v.Get<float>());
        case T::Double: return Double(v.Get<double>());
        case T::String: return Boxing(Tag::String, TypeOfKind(reflect::Kind::String), std::move(v));
        case T::Enum: return Enum(v.Get<reflect::EnumValue>().type, v.Get<reflect::EnumValue>().number);
        case T::Object: {
            if (v.IsNull()) return Value();  // a destroyed engine object reads as null
            // The type is read before the move, because v no longer reliably holds its content
            // afterwards. The struct, list and map cases keep the same order.
            const Type* t = v.Get<reflect::ObjectRef>().type;
            // Decimals are copied out of their registry box, so a decimal carries Tag::Decimal
            // whichever way it arrived, and AsDecimal() can rely on finding a DecimalBox.
            if (t == DecimalType()) return Dec(*static_cast<Decimal*>(v.Get<reflect::ObjectRef>().get()));
            return Boxing(Tag::Object, t, std::move(v));
        }
        case T::Struct: {
            const Type* t = v.Get<reflect::StructBox>().type();
            if (t == DecimalType()) return Dec(*static_cast<Decimal*>(v.Get<reflect::StructBox>().data()));
            return Boxing(Tag::Struct, t, std::move(v));
        }
        case T::List: {
            // An empty pointer becomes script null, so a List value always has a list behind it.
            // Maps and functions are treated alike.
            auto& l = v.Get<std::shared_ptr<reflect::ValueList>>();
            if (!l) return Value();
            const Type* t = l->type;
            return Boxing(Tag::List, t, std::move(v));
        }
        case T::Map: {
            auto& m = v.Get<std::shared_ptr<reflect::ValueMap>>();
            if (!m) return Value();
            const Type* t = m->type;
            return Boxing(Tag::Map, t, std::move(v));
        }
        case T::Function: {
            auto& f = v.Get<std::shared_ptr<reflect::Callable>>();
            if (!f) return Value();
            // A script function that went through native code comes back as its original heap
            // object, so it keeps its identity and wrappers don't pile up with each crossing.
            if (auto* a = dynamic_cast<CallableAdapter*>(f.get())) return Function(a->owner());
            return Function(new NativeCallable(f));
        }
        case T::Type: return TypeOf(v.Get<reflect::TypeValue>().type);
    }
    return Value();
}

void* Value::ObjectPointer() const {
    // The tag is tested first because Box() casts the heap pointer blindly; with an Int32, for
    // instance, those bits are a number. Lists and maps give null here too.
    if (_tag != Tag::Object && _tag != Tag::Struct) return nullptr;
    return Box().Address();
}

namespace {
// The registry types of the inline tags, looked up once.
struct TagTypes {
    // Indexed by tag, with room up to Function, the last one. Entries not set below stay null,
    // such as those of the tags SlowType() answers itself.
    const Type* of[static_cast<int>(Value::Tag::Function) + 1] = {};
    TagTypes() {
        using K = reflect::Kind;
        using T = Value::Tag;
        auto set = [&](T t, K k) { of[static_cast<int>(t)] = TypeOfKind(k); };
        set(T::Bool, K::Bool), set(T::Char, K::Char), set(T::Int8, K::Int8), set(T::UInt8, K::UInt8);
        set(T::Int16, K::Int16), set(T::UInt16, K::UInt16), set(T::Int32, K::Int32), set(T::UInt32, K::UInt32);
        set(T::Int64, K::Int64), set(T::UInt64, K::UInt64), set(T::Float, K::Float), set(T::Double, K::Double);
        set(T::Type, K::TypeKind);
        of[static_cast<int>(T::Decimal)] = DecimalType();
        of[static_cast<int>(T::Method)] = MethodDescType();
        of[static_cast<int>(T::Function)] = ICallableType();
    }
};
}  // namespace

const Type* Value::SlowType() const {
    // Built on the first call and kept, so the registry lookups happen once and not before a type
    // is asked for.
    static const TagTypes types;
    switch (_tag) {
        case Tag::Null: return nullptr;
        case Tag::Enum:
        case Tag::String:
        case Tag::Struct:
        case Tag::List:
        case Tag::Map: return _type;
        // A destroyed engine object has no type, in keeping with IsNull().
        case Tag::Object: return ObjectPointer() ? _type : nullptr;
        default: return types.of[static_cast<int>(_tag)];
    }
}

// The small integers all live in the 64-bit field, so each is cast back to its own width for the
// registry value to get the right type: an Int8 of -5 is stored as 64-bit -5 and leaves as int8_t
// -5.
reflect::Value Value::ToReflect() const {
    switch (_tag) {
        case Tag::Null: return reflect::Value();
        case Tag::Bool: return reflect::Value(_u.b);
        case Tag::Char: return reflect::Value(_u.c);
        case Tag::Int8: return reflect::Value(static_cast<int8_t>(_u.i));
        case Tag::UInt8: return reflect::Value(static_cast<uint8_t>(_u.i));
        case Tag::Int16: return reflect::Value(static_cast<int16_t>(_u.i));
        case Tag::UInt16: return reflect::Value(static_cast<uint16_t>(_u.i));
        case Tag::Int32: return reflect::Value(static_cast<int32_t>(_u.i));
        case Tag::UInt32: return reflect::Value(static_cast<uint32_t>(_u.i));
        case Tag::Int64: return reflect::Value(_u.i);
        case Tag::UInt64: return reflect::Value(_u.u);
        case Tag::Float: return reflect::Value(_u.f);
        case Tag::Double: return reflect::Value(_u.d);
        case Tag::Enum: return reflect::Value(reflect::EnumValue{_type, _u.i});
        case Tag::Type: return reflect::Value(reflect::TypeValue{_type});
        // A method group has no registry form, so it reaches native code as null.
        case Tag::Method: return reflect::Value();
        // Native code gets a struct box around a copy, so changes made there don't reach this
        // value. FromReflect turns such a box back into Tag::Decimal.
        case Tag::Decimal: return reflect::Value(reflect::StructBox(DecimalType(), new Decimal(AsDecimal())));
        case Tag::Function:
            // Each conversion makes a new adapter, so one function converted twice gives two
            // different callables; comparing their pointers does not tell whether the function is
            // the same.
            return reflect::Value(std::shared_ptr<reflect::Callable>(std::make_shared<CallableAdapter>(_u.h)));
        // What remains is String, Struct, Object, List and Map, whose heap object is a Boxed.
        default: return Box();
    }
}

// ---- The interpreter's own registry types ----

namespace {
// Registers the tag type during static initialisation; MethodDescType() looks it up later.
const auto METHOD_DESC = reflect::Class<MethodDescTag>("QuorScript.MethodDesc").Scriptable();
}  // namespace

const Type* DecimalType() {
    static const Type* t = reflect::TypeOf<Decimal>();
    return t;
}
const Type* MethodDescType() {
    static const Type* t = reflect::TypeOf<MethodDescTag>();
    return t;
}
// Script functions and native callables share this one type.
const Type* ICallableType() { return reflect::Registry::Instance().FunctionType(); }

// ---- Errors ----

std::string ScriptError::FullMessage() const {
    // Walks the chain of inner errors, outermost first: A caused by B caused by C reads "A ---> B
    // ---> C". An inner error that is not a ScriptError is still written, but ends the walk, as it
    // has no inner error to follow.
    std::string s = what();
    for (const std::exception* e = _inner.get(); e;) {
        s += " ---> ";
        s += e->what();
        auto* se = dynamic_cast<const ScriptError*>(e);
        e = se ? se->inner() : nullptr;
    }
    return s;
}

// Makes a copy that can outlive the catch block. The limit error is tested first so that it is
// copied as its own type and can still be told apart. Any other exception keeps its message alone
// and becomes a runtime_error.
std::shared_ptr<std::exception> CaptureInner(const std::exception& e) {
    if (auto* limit = dynamic_cast<const ScriptLimitError*>(&e)) return std::make_shared<ScriptLimitError>(*limit);
    if (auto* se = dynamic_cast<const ScriptError*>(&e)) return std::make_shared<ScriptError>(*se);
    return std::make_shared<std::runtime_error>(e.what());
}

// Never returns normally; `what` names the thing that was null and ends the message.
void ThrowNull(const std::string& what) { throw ScriptError("Object reference not set: " + what); }

}  // namespace script
