// The type registry: every type that data, scripts or the console may reach by name, with its fields,
// properties, methods and constructors. Types register from their own source files (see Builder.h).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/reflect/Value.h"

namespace engine::reflect {

enum class Kind : uint8_t {
    Void,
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
    String,
    Object,  // the root of every reference (a value of any type may stand for it)
    Enum,
    Struct,
    Class,
    Interface,
    Array,
    List,
    Map,
    Nullable,  // an optional value: null or a value of the element type
    Function,
    TypeKind
};

const char* KindName(Kind kind);

struct Parameter {
    std::string name;
    const Type* type = nullptr;
    bool hasDefault = false;
    Value defaultValue;
};

// A field or a property (a property has no address; its get/set run code).
struct Field {
    std::string name;
    const Type* declaringType = nullptr;
    const Type* type = nullptr;
    bool isStatic = false;
    bool isProperty = false;
    bool isPublic = true;                                   // non-public members are never listed for scripts
    bool scriptable = false;                                // on the script allow-list
    bool serialized = true;                                 // written to and read from JSON records
    std::function<Value(const void* target)> get;           // null when write-only
    std::function<void(void* target, const Value& v)> set;  // null when read-only
    std::function<void*(void* target)> address;             // data fields only

    bool canRead() const { return static_cast<bool>(get); }
    bool canWrite() const { return static_cast<bool>(set); }
    // Reads from a target value (an object reference or a struct); none for static members.
    Value GetValue(const Value& target = {}) const;
    void SetValue(const Value& target, const Value& v) const;
};

// A method, constructor, operator or cast. Targets are already cast to the declaring type.
struct Method {
    using Invoker = std::function<Value(void* target, std::span<const Value> args)>;

    std::string name;
    const Type* declaringType = nullptr;
    const Type* returnType = nullptr;  // the Void type for void methods
    std::vector<Parameter> parameters;
    bool isStatic = false;
    bool isConstructor = false;
    bool isPublic = true;
    bool scriptable = false;
    int genericArity = 0;  // a generic definition when above 0
    // Makes the method for given type arguments (generic definitions only); null when they do not fit.
    std::function<const Method*(std::span<const Type* const> typeArgs)> makeGeneric;
    Invoker invoker;

    // Fills missing trailing arguments from defaults, checks the count and calls. Instance methods take the
    // target as an object reference or struct (a struct target is changed in place).
    Value Invoke(const Value& target, std::span<const Value> args) const;
    Value InvokeStatic(std::span<const Value> args) const { return Invoke(Value(), args); }
    Value InvokeStatic(std::initializer_list<Value> args) const {
        return Invoke(Value(), std::span<const Value>(args.begin(), args.size()));
    }
    Value Invoke(const Value& target, std::initializer_list<Value> args) const {
        return Invoke(target, std::span<const Value>(args.begin(), args.size()));
    }
    // "Name(int a, float b = 1)" (return type first: "void Name(...)").
    std::string Signature() const;
    bool SameParameters(const Method& other) const;
};

// A property with index parameters (`list[i]`, `grid[x, y]`).
struct Indexer {
    const Type* declaringType = nullptr;
    const Type* type = nullptr;  // the element's type
    std::vector<Parameter> parameters;
    bool scriptable = false;
    std::function<Value(void* target, std::span<const Value> indices)> get;
    // Called with the indices followed by the value; null when read-only.
    std::function<Value(void* target, std::span<const Value> indicesThenValue)> set;

    Value Get(const Value& target, std::span<const Value> indices) const;
    void Set(const Value& target, std::span<const Value> indices, const Value& v) const;
};

struct EnumMember {
    std::string name;
    int64_t number = 0;
};

// How the registry reaches raw instances of a type: make, copy, move and free them.
struct TypeOps {
    size_t size = 0;
    void* (*newDefault)() = nullptr;  // null when there is no default constructor
    void* (*newCopy)(const void*) = nullptr;
    void (*destroy)(void*) = nullptr;
    void (*copyAssign)(void* dst, const void* src) = nullptr;
    void (*moveAssign)(void* dst, void* src) = nullptr;
    bool (*equals)(const void*, const void*) = nullptr;
    // Value <-> raw memory of this type.
    Value (*load)(const Type* self, const void* p) = nullptr;
    void (*store)(const Type* self, void* p, const Value& v) = nullptr;
};

// Access to a native container (std::vector, std::array, string-keyed maps, std::optional).
struct ContainerOps {
    size_t (*size)(const void*) = nullptr;
    void* (*at)(void*, size_t) = nullptr;  // lists and arrays
    void (*clear)(void*) = nullptr;
    void* (*appendDefault)(void*) = nullptr;                  // lists: a new default element, null when impossible
    void (*appendMove)(void*, void* elem) = nullptr;          // lists: moves an element in
    void (*appendValue)(void*, const Value& elem) = nullptr;  // lists: converts and appends
    void (*forEach)(const void*, const std::function<void(const std::string&, const void*)>&) = nullptr;  // maps
    void* (*insert)(void*, const std::string& key) = nullptr;  // maps: the slot of key, made if absent
    bool (*hasValue)(const void*) = nullptr;                   // nullable
    void* (*emplace)(void*) = nullptr;                         // nullable: makes the value, returns it
    void (*reset)(void*) = nullptr;                            // nullable
    Value (*loadAt)(const void*, size_t) = nullptr;            // lists and arrays, any element kind
    void (*storeAt)(void*, size_t, const Value&) = nullptr;
    // Maps: every entry as a Value (for elements that are pointers or handles).
    void (*forEachValue)(const void*, const std::function<void(const std::string&, const Value&)>&) = nullptr;
    bool inlineElements = true;  // false when elements are pointers or handles
};

struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

class Type {
public:
    Type() = default;
    Type(const Type&) = delete;
    Type& operator=(const Type&) = delete;

    // Containers made before their element was registered get their name when first asked.
    const std::string& fullName() const;
    // The part after the last '.', as usings and component lookups know it.
    const std::string& name() const { return _name; }
    Kind kind() const { return _kind; }
    const Type* base() const { return _base; }
    const std::vector<const Type*>& interfaces() const { return _interfaces; }
    bool scriptable() const { return _scriptable; }
    bool registered() const { return _registered; }
    std::type_index native() const { return _native; }

    bool IsPrimitive() const { return _kind >= Kind::Bool && _kind <= Kind::Double; }
    bool IsInteger() const { return _kind >= Kind::Int8 && _kind <= Kind::UInt64; }
    bool IsNumeric() const { return _kind >= Kind::Int8 && _kind <= Kind::Double; }
    bool IsEnum() const { return _kind == Kind::Enum; }
    bool IsStruct() const { return _kind == Kind::Struct; }
    bool IsValueType() const { return IsPrimitive() || IsEnum() || IsStruct(); }
    // Reference types: strings, the object root, classes, arrays, lists, maps and functions (not interfaces).
    bool IsClass() const;
    bool IsObjectType() const { return _kind == Kind::Object; }
    // Whether instances are engine objects (reached through handles that go null on destruction).
    bool IsEngineObject() const { return _isEngineObject; }

    // Arrays, lists, maps and nullables.
    const Type* elementType() const { return _element; }
    int rank() const { return _rank; }
    int fixedLength() const { return _fixedLength; }  // native fixed-size arrays, else -1

    // Enums.
    const Type* underlyingType() const { return _underlying; }
    bool isFlags() const { return _flags; }
    const std::vector<EnumMember>& enumMembers() const { return _enumMembers; }
    const EnumMember* FindEnumMember(std::string_view name, bool ignoreCase = false) const;
    // "A", "A, B" for flags, "0" for zero without a zero member, the number when bits are unknown.
    std::string EnumText(int64_t number) const;
    // Reads a member name, "A, B" for flags, or a number; false when it names no member.
    bool ParseEnum(std::string_view text, int64_t& number) const;

    // Same type, a base, an implemented interface, or the object root.
    bool IsAssignableTo(const Type* other) const;
    bool IsSubclassOf(const Type* other) const;
    // Casts a pointer to an instance of this type to a pointer to `to` (a base or interface); null when
    // unrelated.
    void* Upcast(void* p, const Type* to) const;

    // Own members in declaration order.
    const std::vector<std::unique_ptr<Field>>& fields() const { return _fields; }
    const std::vector<std::unique_ptr<Method>>& methods() const { return _methods; }
    const std::vector<std::unique_ptr<Method>>& constructors() const { return _constructors; }
    // Own indexers, then the base's.
    std::vector<const Indexer*> GetIndexers() const;

    // A field or property by exact name: own ones first, then the base chain. Non-public ones only when asked.
    const Field* FindField(std::string_view name, bool includeNonPublic = false) const;
    // Every field and property, the base's first, then own, in declaration order.
    std::vector<const Field*> AllFields() const;
    // Overloads of a name: own methods in declaration order, then inherited ones that no listed overload
    // overrides (same parameter types). Only public ones.
    std::vector<const Method*> GetMethods(std::string_view name, bool inherited = true) const;
    // The first overload whose parameters accept `args` by the registry's conversions.
    const Method* FindMethod(std::string_view name, std::span<const Value> args) const;
    const Method* FindConstructor(std::span<const Value> args) const;

    // Value operations.
    const TypeOps& ops() const { return _ops; }
    const ContainerOps& containerOps() const { return _container; }
    bool HasDefaultConstructor() const { return _ops.newDefault != nullptr; }
    // A default instance: zeros for value types, the parameterless constructor for classes (shared).
    Value CreateDefault() const;
    Value Load(const void* p) const { return _ops.load(this, p); }
    void Store(void* p, const Value& v) const { _ops.store(this, p, v); }

    // The text of an instance (struct and class text forms; falls back to the full name).
    std::string InstanceText(const void* p) const;
    // Text forms some types are written in (date-times in JSON, assets in the console); null when absent.
    const std::function<std::string(const void*)>& toText() const { return _toText; }
    const std::function<bool(std::string_view, void*)>& fromText() const { return _fromText; }
    // JSON writes this type as its text form (date-times).
    bool jsonAsText() const { return _jsonAsText; }
    // Runs after JSON reading set an instance's members (normalising, clamping); null when absent. It may
    // throw to refuse the value read.
    const std::function<void(void*)>& afterRead() const { return _afterRead; }

    // Set up by the registry and the builders.
    struct Setup;

private:
    friend class Registry;
    friend struct Setup;

    mutable std::string _fullName, _name;
    Kind _kind = Kind::Void;
    std::type_index _native = typeid(void);
    const Type* _base = nullptr;
    void* (*_toBase)(void*) = nullptr;
    std::vector<const Type*> _interfaces;
    std::vector<void* (*)(void*)> _toInterface;
    bool _scriptable = false;
    bool _registered = false;
    bool _isEngineObject = false;
    bool _flags = false;
    bool _jsonAsText = false;
    const Type* _element = nullptr;
    const Type* _underlying = nullptr;
    int _rank = 0;
    int _fixedLength = -1;
    std::vector<EnumMember> _enumMembers;
    std::vector<std::unique_ptr<Field>> _fields;
    std::vector<std::unique_ptr<Method>> _methods;
    std::vector<std::unique_ptr<Method>> _constructors;
    std::vector<std::unique_ptr<Indexer>> _indexers;
    std::unordered_map<std::string, const Field*, StringHash, std::equal_to<>> _fieldIndex;
    TypeOps _ops;
    ContainerOps _container;
    std::function<std::string(const void*)> _toText;
    std::function<bool(std::string_view, void*)> _fromText;
    std::function<void(void*)> _afterRead;
    // Engine objects: from the Object base to this type, and back.
    void* (*_fromObject)(Object*) = nullptr;
    Object* (*_toObject)(void*) = nullptr;

public:
    // Used by Value and the builders.
    void* FromObject(Object* o) const { return _fromObject ? _fromObject(o) : nullptr; }
    Object* ToObject(void* p) const { return _toObject ? _toObject(p) : nullptr; }
};

// Mutable access for the builders (not for general use).
struct Type::Setup {
    Type& t;
    void Name(std::string fullName);
    void SetKind(Kind k) { t._kind = k; }
    void SetBase(const Type* b, void* (*cast)(void*)) { t._base = b, t._toBase = cast; }
    void AddInterface(const Type* i, void* (*cast)(void*)) {
        t._interfaces.push_back(i);
        t._toInterface.push_back(cast);
    }
    void SetScriptable(bool v) { t._scriptable = v; }
    void SetRegistered() { t._registered = true; }
    void SetEngineObject(void* (*from)(Object*), Object* (*to)(void*)) {
        t._isEngineObject = true, t._fromObject = from, t._toObject = to;
    }
    void SetFlags(bool v) { t._flags = v; }
    void SetElement(const Type* e, int rank, int fixedLength = -1) {
        t._element = e, t._rank = rank, t._fixedLength = fixedLength;
    }
    void SetUnderlying(const Type* u) { t._underlying = u; }
    void AddEnumMember(std::string name, int64_t number) { t._enumMembers.push_back({std::move(name), number}); }
    Field& AddField(std::unique_ptr<Field> f);
    Method& AddMethod(std::unique_ptr<Method> m) { return *t._methods.emplace_back(std::move(m)); }
    Method& AddConstructor(std::unique_ptr<Method> m) { return *t._constructors.emplace_back(std::move(m)); }
    Indexer& AddIndexer(std::unique_ptr<Indexer> i) { return *t._indexers.emplace_back(std::move(i)); }
    TypeOps& Ops() { return t._ops; }
    ContainerOps& Container() { return t._container; }
    void SetToText(std::function<std::string(const void*)> f) { t._toText = std::move(f); }
    void SetFromText(std::function<bool(std::string_view, void*)> f) { t._fromText = std::move(f); }
    void SetJsonAsText(bool v) { t._jsonAsText = v; }
    void SetAfterRead(std::function<void(void*)> f) { t._afterRead = std::move(f); }
};

// Every type, by C++ identity and by name. A function-local static, so registrars in any file may use it
// during static initialisation.
class Registry {
public:
    static Registry& Instance();

    // The first type registered under a full name; array names "Elem[]" / "Elem[,]" are made on demand
    // for any registered element type.
    const Type* Find(std::string_view fullName);
    // The first registered type whose short name matches.
    const Type* FindByShortName(std::string_view name) const;
    const Type* FindNative(std::type_index t) const;
    // The run-time array type of an element type and rank (not a native container).
    const Type* ArrayOf(const Type* element, int rank = 1);
    // The run-time list and map types for an element type (used for lists built by scripts and JSON).
    const Type* ListOf(const Type* element);
    const Type* MapOf(const Type* element);
    // Types registered by name, in registration order.
    const std::vector<const Type*>& Types() const { return _named; }

    // The built-in types.
    const Type* Void() const { return _builtin[0]; }
    const Type* Primitive(Kind k) const { return _builtin[static_cast<int>(k)]; }
    const Type* String() const { return Primitive(Kind::String); }
    const Type* ObjectRoot() const { return Primitive(Kind::Object); }
    const Type* FunctionType() const { return Primitive(Kind::Function); }
    const Type* TypeType() const { return Primitive(Kind::TypeKind); }

    // For the builders: the type slot of a C++ type, created empty on first use so that registrars may
    // refer to types registered later.
    Type& Slot(std::type_index t, bool* created = nullptr);
    // Makes a named type findable (first registration of a name wins).
    void Publish(Type& t);
    Type& NewRuntimeType();
    // Native containers announce themselves so that ListOf/MapOf give the same type.
    void NoteContainer(Type& t);

private:
    Registry();
    std::unordered_map<std::type_index, std::unique_ptr<Type>> _native;
    std::vector<std::unique_ptr<Type>> _runtime;
    std::unordered_map<std::string, const Type*, StringHash, std::equal_to<>> _byName;
    std::map<std::pair<const Type*, int>, const Type*> _arrays;
    std::map<const Type*, const Type*> _lists, _maps;
    std::vector<const Type*> _named;
    std::vector<const Type*> _builtin;
};

}  // namespace engine::reflect
