#pragma once
// The script value: a small tagged value (24 bytes) that holds numbers, characters, booleans, enum values,
// types and method groups inline, and everything else (texts, structs, objects, lists, maps, functions,
// decimals) through an intrusive reference-counted heap object. Numbers are never boxed.
//
// Struct values follow the language's copy rules: a Value that refers to a struct box shares it; variables
// copy on assignment (LocalVariable::SetValue), so reading a variable gives that variable's own copy.

#include "engine/reflect/Type.h"
#include "engine/reflect/Value.h"

#include <cstdint>
#include <span>
#include <string>
#include <utility>

namespace script {

namespace reflect = engine::reflect;
using reflect::Type;

class MethodDesc;
class ExecutionContext;
class ScriptContext;

// Base of everything a Value refers to on the heap. Main thread only: the count is not atomic.
class ICallable;

class HeapObj {
public:
    virtual ~HeapObj() = default;
    // Functions: the callable behind the object (script functions, native callables).
    virtual ICallable* AsCallable() { return nullptr; }
    void AddRef() { ++_refs; }
    void Release() {
        if (--_refs == 0) delete this;
    }
    int32_t RefCount() const { return _refs; }
    // A function written in script (a FunctionNode), which calls can run without going through ICallable.
    bool IsScriptFunction() const { return _scriptFunction; }

private:
    int32_t _refs = 0;

protected:
    HeapObj() = default;
    HeapObj(const HeapObj&) : _refs(0) {}
    HeapObj& operator=(const HeapObj&) { return *this; }
    // Last, so that a subclass may put its own small fields in the rest of the word.
    bool _scriptFunction = false;
};

// An owning pointer to a heap object.
template <class T> class Ptr {
public:
    Ptr() = default;
    Ptr(std::nullptr_t) {}
    Ptr(T* p) : _p(p) {
        if (_p) _p->AddRef();
    }
    Ptr(const Ptr& o) : _p(o._p) {
        if (_p) _p->AddRef();
    }
    template <class U> Ptr(const Ptr<U>& o) : Ptr(o.get()) {}
    Ptr(Ptr&& o) noexcept : _p(o._p) { o._p = nullptr; }
    ~Ptr() {
        if (_p) _p->Release();
    }
    Ptr& operator=(Ptr o) noexcept {
        std::swap(_p, o._p);
        return *this;
    }
    T* get() const { return _p; }
    T* operator->() const { return _p; }
    T& operator*() const { return *_p; }
    explicit operator bool() const { return _p != nullptr; }
    friend bool operator==(const Ptr& a, const Ptr& b) { return a._p == b._p; }

private:
    T* _p = nullptr;
};

template <class T, class... A> Ptr<T> MakePtr(A&&... a) { return Ptr<T>(new T(std::forward<A>(a)...)); }

// Something a script can call: script functions and lambdas, and native callables handed to scripts.
class ICallable {
public:
    virtual ~ICallable() = default;
    virtual class Value Call(ScriptContext* context, std::span<const class Value> paramsValues) = 0;
    virtual std::string ToString() const = 0;
};

// 128-bit decimal numbers as C# has them: a 96-bit coefficient, a sign and a scale from 0 to 28 (the value
// is the coefficient divided by 10^scale). The scale is kept: 1.50 and 1.5 are equal but written apart.
// Arithmetic and texts are DecimalMath's (Decimal.h).
struct Decimal {
    static constexpr int MAX_SCALE = 28;
    uint64_t low = 0;   // the coefficient's low 64 bits
    uint32_t high = 0;  // and its high 32
    uint8_t scale = 0;
    bool negative = false;
};

// A heap box around a registry value (texts, structs, objects, lists, maps), so that values reach the
// registry's members without conversion.
class Boxed : public HeapObj {
public:
    explicit Boxed(reflect::Value v) : value(std::move(v)) {}
    reflect::Value value;
};

class DecimalBox : public HeapObj {
public:
    explicit DecimalBox(Decimal d) : value(d) {}
    Decimal value;
};

class Value {
public:
    // Inline kinds first, heap kinds from Decimal on.
    enum class Tag : uint8_t {
        Null,
        Bool,
        Char,
        Int8,
        UInt8,
        Int16,
        UInt16,
        Int32,
        UInt32,
        Int64,
        UInt64,
        Float,
        Double,
        Enum,
        Type,
        Method,
        Decimal,
        String,
        Struct,
        Object,
        List,
        Map,
        Function
    };

    Value() : _tag(Tag::Null) { _u.i = 0; }
    Value(std::nullptr_t) : Value() {}
    ~Value() {
        if (IsHeap()) _u.h->Release();
    }
    Value(const Value& o) : _tag(o._tag), _type(o._type), _u(o._u) {
        if (IsHeap()) _u.h->AddRef();
    }
    Value(Value&& o) noexcept : _tag(o._tag), _type(o._type), _u(o._u) { o._tag = Tag::Null; }
    Value& operator=(const Value& o) {
        if (o.IsHeap()) o._u.h->AddRef();
        if (IsHeap()) _u.h->Release();
        _tag = o._tag, _type = o._type, _u = o._u;
        return *this;
    }
    Value& operator=(Value&& o) noexcept {
        if (this != &o) {
            if (IsHeap()) _u.h->Release();
            _tag = o._tag, _type = o._type, _u = o._u;
            o._tag = Tag::Null;
        }
        return *this;
    }

    static Value Bool(bool v) {
        Value r(Tag::Bool);
        r._u.b = v;
        return r;
    }
    static Value Char(char16_t v) {
        Value r(Tag::Char);
        r._u.c = v;
        return r;
    }
    static Value Int8(int8_t v) {
        Value r(Tag::Int8);
        r._u.i = v;
        return r;
    }
    static Value UInt8(uint8_t v) {
        Value r(Tag::UInt8);
        r._u.i = v;
        return r;
    }
    static Value Int16(int16_t v) {
        Value r(Tag::Int16);
        r._u.i = v;
        return r;
    }
    static Value UInt16(uint16_t v) {
        Value r(Tag::UInt16);
        r._u.i = v;
        return r;
    }
    static Value Int32(int32_t v) {
        Value r(Tag::Int32);
        r._u.i = v;
        return r;
    }
    static Value UInt32(uint32_t v) {
        Value r(Tag::UInt32);
        r._u.i = v;
        return r;
    }
    static Value Int64(int64_t v) {
        Value r(Tag::Int64);
        r._u.i = v;
        return r;
    }
    static Value UInt64(uint64_t v) {
        Value r(Tag::UInt64);
        r._u.u = v;
        return r;
    }
    static Value Float(float v) {
        Value r(Tag::Float);
        r._u.f = v;
        return r;
    }
    static Value Double(double v) {
        Value r(Tag::Double);
        r._u.d = v;
        return r;
    }
    static Value Enum(const Type* t, int64_t n) {
        Value r(Tag::Enum);
        r._type = t;
        r._u.i = n;
        return r;
    }
    static Value TypeOf(const Type* t) {
        Value r(Tag::Type);
        r._type = t;
        return r;
    }
    static Value Method(MethodDesc* m) {
        Value r(Tag::Method);
        r._u.m = m;
        return r;
    }
    static Value Dec(Decimal d) { return Value(Tag::Decimal, nullptr, new DecimalBox(d)); }
    static Value String(std::string s);
    // A function value; `owner` is the heap object that is the callable (AsCallable() not null).
    static Value Function(HeapObj* owner) { return owner ? Value(Tag::Function, nullptr, owner) : Value(); }
    // A registry value: primitives inline, the rest boxed. A reference to a destroyed engine object is null.
    static Value FromReflect(const reflect::Value& v);
    static Value FromReflect(reflect::Value&& v);

    // Back to null (as assigning Value() does).
    void Clear() {
        if (IsHeap()) _u.h->Release();
        _tag = Tag::Null;
        _type = nullptr;
        _u.i = 0;
    }
    // Overwrites a value that holds nothing on the heap with a number (no reference counts to touch).
    void SetInlineInt(Tag t, int64_t v) {
        _tag = t;
        _u.i = v;
    }

    Tag tag() const { return _tag; }
    bool IsHeap() const { return _tag >= Tag::Decimal; }
    // Null, or a reference to an engine object that has been destroyed.
    bool IsNull() const { return _tag == Tag::Null || (_tag == Tag::Object && !ObjectPointer()); }
    bool IsInteger() const { return _tag >= Tag::Int8 && _tag <= Tag::UInt64; }
    bool IsIntegerOrChar() const { return _tag >= Tag::Char && _tag <= Tag::UInt64; }
    bool IsFloating() const { return _tag == Tag::Float || _tag == Tag::Double || _tag == Tag::Decimal; }

    bool AsBool() const { return _u.b; }
    char16_t AsChar() const { return _u.c; }
    int64_t RawInt() const { return _u.i; }  // every integer tag but UInt64 (which shares the bits)
    uint64_t RawUInt() const { return _u.u; }
    float AsFloat() const { return _u.f; }
    double AsDouble() const { return _u.d; }
    const Decimal& AsDecimal() const { return static_cast<DecimalBox*>(_u.h)->value; }
    const Type* EnumType() const { return _type; }
    const Type* TypeValue() const { return _type; }
    MethodDesc* AsMethod() const { return _u.m; }
    ICallable* AsFunction() const { return _u.h->AsCallable(); }
    // Texts, structs, objects, lists and maps: the registry value in the box.
    reflect::Value& Box() const { return static_cast<Boxed*>(_u.h)->value; }
    const std::string& AsString() const { return Box().AsString(); }
    HeapObj* Heap() const { return _u.h; }
    // The instance address of an object or struct (null for a destroyed object).
    void* ObjectPointer() const;

    // The value's type (the dynamic type of objects); null for null.
    const Type* GetType() const {
        if (_tag == Tag::Enum || _tag == Tag::String || _tag == Tag::Struct || _tag == Tag::List || _tag == Tag::Map)
            return _type;
        return SlowType();
    }
    // The registry value of this value (functions become native callables that run in the global context).
    reflect::Value ToReflect() const;

private:
    explicit Value(Tag t) : _tag(t) { _u.i = 0; }
    Value(Tag t, const Type* type, HeapObj* h) : _tag(t), _type(type) {
        h->AddRef();
        _u.h = h;
    }
    static Value Boxing(Tag t, const Type* type, reflect::Value v);
    const Type* SlowType() const;

    Tag _tag;
    const Type* _type = nullptr;
    union {
        bool b;
        char16_t c;
        int64_t i;
        uint64_t u;
        float f;
        double d;
        HeapObj* h;
        MethodDesc* m;
    } _u;
};
static_assert(sizeof(Value) == 24);

// The registry types the interpreter itself needs.
const Type* DecimalType();
const Type* MethodDescType();
const Type* ICallableType();
inline const Type* TypeOfKind(reflect::Kind k) { return reflect::Registry::Instance().Primitive(k); }

}  // namespace script
