/*
 * Holds the behaviour behind reflected types: naming, enum text, casts, member lookup, calls
 * through Value, and the process-wide Registry that owns the Type records. A Type is reached by
 * native type, by published name, or as an array, list or map of an element, and is then asked for
 * a field, method, constructor or indexer. Those members turn a target Value into an address of
 * their declaring type before they run the stored getter, setter or invoker. Slot can create a
 * Type before anything has filled it in, so code that needs a complete one tests registered().
 * Failures in access and conversion are thrown as Error, while lookups give null.
 */
#include <algorithm>
#include <cctype>

#include "engine/math/AsciiText.h"
#include "engine/reflect/Builder.h"

namespace engine::reflect {

namespace {

// The result is a view into the caller's text, so it lives no longer than that text. The casts
// matter because std::isspace is undefined for a negative char, which UTF-8 bytes can be.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

}  // namespace

const char* KindName(Kind kind) {
    // The enum's number is the index, so the names must stand in the order of Kind's values, and a
    // new Kind needs its name at the same position.
    static const char* const NAMES[] = {"void",   "bool",     "char",     "sbyte", "byte",      "short",  "ushort",
                                        "int",    "uint",     "long",     "ulong", "float",     "double", "string",
                                        "object", "enum",     "struct",   "class", "interface", "array",  "list",
                                        "map",    "nullable", "function", "type"};
    return NAMES[static_cast<int>(kind)];
}

// ---- Type ----

const std::string& Type::fullName() const {
    // Named types return here, as do types without an element. Only arrays, lists, maps and
    // nullables go on to compose a name from their element.
    if (!_fullName.empty() || !_element) return _fullName;
    std::string name;
    switch (_kind) {
        // The commas number one less than the rank: rank 1 of int gives "int[]", rank 2 gives
        // "int[,]". The max keeps a rank of 0 from becoming a huge unsigned length.
        case Kind::Array:
            name = _element->fullName() + "[" + std::string(static_cast<size_t>(std::max(0, _rank - 1)), ',') + "]";
            break;
        case Kind::List: name = "List<" + _element->fullName() + ">"; break;
        case Kind::Map: name = "Dictionary<string," + _element->fullName() + ">"; break;
        case Kind::Nullable: name = _element->fullName() + "?"; break;
        default: break;
    }
    // Keep the name only once the element has its own (registrars may run in any order).
    if (_element->registered() || _element->IsPrimitive() || _element->kind() == Kind::Object) {
        _fullName = name;
        _name = name;
        return _fullName;
    }
    // An unfinished name is composed again on each call. The reference returned is overwritten by
    // the next such call on this thread, so a caller that keeps the name must copy it.
    thread_local std::string scratch;
    scratch = name;
    return scratch;
}

// Accepts uses this to decide whether null can be passed for a parameter, so a kind added here
// also starts to take null arguments.
bool Type::IsClass() const {
    switch (_kind) {
        case Kind::String:
        case Kind::Object:
        case Kind::Class:
        case Kind::Array:
        case Kind::List:
        case Kind::Map:
        case Kind::Function:
        case Kind::TypeKind: return true;
        default: return false;
    }
}

// The exact pass runs over all members before case is ignored, so with members "red" and "Red" the
// text "Red" finds the second. Otherwise the first member in list order wins. The pointer leads
// into the member list and holds only while that list is unchanged.
const EnumMember* Type::FindEnumMember(std::string_view name, bool ignoreCase) const {
    for (auto& m : _enumMembers)
        if (m.name == name) return &m;
    if (ignoreCase)
        for (auto& m : _enumMembers)
            if (EqualsIgnoreCase(m.name, name)) return &m;
    return nullptr;
}

// A member equal to the whole number wins before any splitting. For flags A=1, B=2, AB=3, C=4, the
// number 3 gives "AB". For 7, C claims 4, AB claims the remaining 3, B and A find nothing left,
// and the text is "AB, C".
std::string Type::EnumText(int64_t number) const {
    for (auto& m : _enumMembers)
        if (m.number == number) return m.name;
    if (!_flags || number == 0) return std::to_string(number);
    // Flags: the set members in ascending order of value; a bit that no member covers gives the number.
    std::vector<const EnumMember*> sorted;
    // A zero member must stay out: its empty bit set would match any number in the test below and
    // add its name to every text.
    for (auto& m : _enumMembers)
        if (m.number != 0) sorted.push_back(&m);
    // Comparing as unsigned puts a member with the top bit set last, as the largest, rather than
    // first as a negative. Members of equal value keep their order, so the walk from the back lets
    // the later one claim the bits.
    std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) {
        return static_cast<uint64_t>(a->number) < static_cast<uint64_t>(b->number);
    });
    uint64_t rest = static_cast<uint64_t>(number);
    std::vector<const EnumMember*> used;
    // Larger members first claim their bits, as composite members would.
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
        uint64_t bits = static_cast<uint64_t>((*it)->number);
        if ((rest & bits) == bits) {
            rest &= ~bits;
            used.push_back(*it);
        }
    }
    // With only A=1 and B=2, the number 9 leaves 8 uncovered, so the text is "9" and not a partial
    // "A".
    if (rest != 0) return std::to_string(number);
    std::string out;
    // The members were collected largest first, so walking backwards gives the ascending order.
    for (auto it = used.rbegin(); it != used.rend(); ++it) {
        if (!out.empty()) out += ", ";
        out += (*it)->name;
    }
    return out;
}

// Reads what EnumText writes: a decimal number, or member names with any case, joined by commas
// for flags. `number` is written only on success, so a caller's earlier value survives a failure.
bool Type::ParseEnum(std::string_view text, int64_t& number) const {
    text = Trim(text);
    if (text.empty()) return false;
    // A number is taken whether or not a member has it. The whole text must be used, so "3x" and
    // "1, 2" fail, and a value too large for long long makes stoll throw, which also counts as a
    // failure.
    if (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-') {
        try {
            size_t used = 0;
            long long n = std::stoll(std::string(text), &used);
            if (used != text.size()) return false;
            number = n;
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    // Names are combined bit by bit: "A, B" with A=1 and B=2 gives 3. An empty name between two
    // commas matches no member and fails the whole text.
    int64_t result = 0;
    while (!text.empty()) {
        size_t comma = text.find(',');
        std::string_view part = Trim(text.substr(0, comma));
        const EnumMember* m = FindEnumMember(part, true);
        if (!m) return false;
        result |= m->number;
        if (comma == std::string_view::npos) break;
        // A comma is an error for an enum without flags, even when the name before it was found.
        if (!_flags) return false;
        text = text.substr(comma + 1);
    }
    number = result;
    return true;
}

// The walk starts at the base, so a type is not a subclass of itself, and interfaces do not count.
// IsAssignableTo covers both.
bool Type::IsSubclassOf(const Type* other) const {
    for (const Type* t = _base; t; t = t->_base)
        if (t == other) return true;
    return false;
}

// The recursion passes through the base and each interface, so interfaces of a base and bases of
// an interface count too. Every type is assignable to object.
bool Type::IsAssignableTo(const Type* other) const {
    if (!other) return false;
    if (other == this || other->_kind == Kind::Object) return true;
    if (_base && _base->IsAssignableTo(other)) return true;
    for (const Type* i : _interfaces)
        if (i->IsAssignableTo(other)) return true;
    return false;
}

// Follows the same paths as IsAssignableTo but moves the pointer at each step, since a base or
// interface part may lie at another address than the whole object. Null comes back both for a null
// `p` and when no path leads to `to`; a null `to` means no cast.
void* Type::Upcast(void* p, const Type* to) const {
    if (!p) return nullptr;
    if (to == this || !to || to->_kind == Kind::Object) return p;
    if (_base && _toBase)
        if (void* r = _base->Upcast(_toBase(p), to)) return r;
    // _toInterface runs parallel to _interfaces: the cast at index i belongs to the interface at
    // index i, so both must grow together.
    for (size_t i = 0; i < _interfaces.size(); ++i)
        if (void* r = _interfaces[i]->Upcast(_toInterface[i](p), to)) return r;
    return nullptr;
}

// The most derived type is searched first, so its field hides a base field of the same name. A
// non-public one that is not asked for is passed over, and the search goes on in the base.
const Field* Type::FindField(std::string_view name, bool includeNonPublic) const {
    for (const Type* t = this; t; t = t->_base) {
        auto it = t->_fieldIndex.find(name);
        if (it != t->_fieldIndex.end() && (includeNonPublic || it->second->isPublic)) return it->second;
    }
    return nullptr;
}

// Base fields come before a type's own, in the order they were added. A hidden field is not
// removed, so a name may appear twice.
std::vector<const Field*> Type::AllFields() const {
    std::vector<const Field*> out;
    if (_base) out = _base->AllFields();
    for (auto& f : _fields) out.push_back(f.get());
    return out;
}

// Goes from the derived type to its bases, so overrides are seen before what they replace. If
// Derived has F(int) and Base has F(int) and F(string), the result is Derived's F(int) and Base's
// F(string). With `inherited` false the loop ends after this type.
std::vector<const Method*> Type::GetMethods(std::string_view name, bool inherited) const {
    std::vector<const Method*> out;
    for (const Type* t = this; t; t = inherited ? t->_base : nullptr) {
        for (auto& m : t->_methods) {
            if (m->name != name || !m->isPublic) continue;
            bool overridden = false;
            for (const Method* seen : out)
                if (seen->isStatic == m->isStatic && seen->SameParameters(*m)) overridden = true;
            if (!overridden) out.push_back(m.get());
        }
    }
    return out;
}

namespace {

// Whether a value can be passed for a parameter of type `p` by FromValue's conversions.
bool Accepts(const Type* p, const Value& v) {
    if (p->kind() == Kind::Object) return true;
    const Type* vt = v.type();
    // Null has no type to compare, so it is settled here and the tests below can rely on `vt`.
    if (!vt) return p->IsClass() || p->kind() == Kind::Nullable || p->kind() == Kind::String;
    if (vt == p || vt->IsAssignableTo(p)) return true;
    if (p->kind() == Kind::Nullable) return Accepts(p->elementType(), v);
    // Only the sort of value is judged, not its range: 300 passes here for a byte parameter,
    // though it does not fit one.
    if (p->IsNumeric()) return v.IsNumber() || v.tag() == Value::Tag::Char;
    if (p->kind() == Kind::Char) return v.tag() == Value::Tag::Char || (v.IsString() && v.AsString().size() == 1);
    if (p->IsEnum()) return v.IsInteger() || v.IsString();
    // Any value list or map is accepted by its container alone; the elements are not looked at.
    if (p->kind() == Kind::List || p->kind() == Kind::Array) return v.Is<std::shared_ptr<ValueList>>();
    if (p->kind() == Kind::Map) return v.Is<std::shared_ptr<ValueMap>>();
    return false;
}

// The loop runs over the parameters, not the arguments, so each one left out is checked for a
// default. For (int a, int b = 5), one int fits and an empty list does not.
bool Fits(const Method& m, std::span<const Value> args) {
    if (args.size() > m.parameters.size()) return false;
    for (size_t i = 0; i < m.parameters.size(); ++i) {
        if (i >= args.size()) {
            if (!m.parameters[i].hasDefault) return false;
        } else if (!Accepts(m.parameters[i].type, args[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

// The first fit wins and there is no ranking of conversions: if F(double) is listed before F(int),
// a call with an int gets F(double). Generic methods are skipped because Invoke refuses them.
const Method* Type::FindMethod(std::string_view name, std::span<const Value> args) const {
    for (const Method* m : GetMethods(name))
        if (m->genericArity == 0 && Fits(*m, args)) return m;
    return nullptr;
}

// Only this type's own public constructors are tried, in the order they were added; those of a
// base are not.
const Method* Type::FindConstructor(std::span<const Value> args) const {
    for (auto& m : _constructors)
        if (m->isPublic && Fits(*m, args)) return m.get();
    return nullptr;
}

Value Type::CreateDefault() const {
    switch (_kind) {
        case Kind::Bool: return Value(false);
        case Kind::Char: return Value(char16_t{0});
        case Kind::Int8: return Value(int8_t{0});
        case Kind::UInt8: return Value(uint8_t{0});
        case Kind::Int16: return Value(int16_t{0});
        case Kind::UInt16: return Value(uint16_t{0});
        case Kind::Int32: return Value(int32_t{0});
        case Kind::UInt32: return Value(uint32_t{0});
        case Kind::Int64: return Value(int64_t{0});
        case Kind::UInt64: return Value(uint64_t{0});
        case Kind::Float: return Value(0.0f);
        case Kind::Double: return Value(0.0);
        // The number is 0 even if no member has that value.
        case Kind::Enum: return Value(EnumValue{this, 0});
        case Kind::Struct:
            if (!_ops.newDefault) throw Error(fullName() + " has no default value");
            return Value(StructBox(this, _ops.newDefault()));
        case Kind::Class: {
            if (!_ops.newDefault) throw Error(fullName() + " has no parameterless constructor");
            void* p = _ops.newDefault();
            ObjectRef r;
            r.type = this;
            r.ptr = p;
            // The function is copied into the deleter, so destroying the object later does not
            // need to go back through this Type.
            auto destroy = _ops.destroy;
            r.owner = std::shared_ptr<void>(p, [destroy](void* q) { destroy(q); });
            // Engine objects also carry their handle beside the owning pointer.
            if (_isEngineObject) r.handle = ToObject(p)->handle();
            return Value(std::move(r));
        }
        case Kind::List:
        // A default list or array is empty but not null, and carries this type so that it can be
        // told from a list of other elements.
        case Kind::Array: {
            auto l = std::make_shared<ValueList>();
            l->type = this;
            l->HoldUnboxed(elementType());
            return Value(std::move(l));
        }
        case Kind::Map: {
            auto m = std::make_shared<ValueMap>();
            m->type = this;
            return Value(std::move(m));
        }
        // The remaining kinds, string, object and nullable among them, start as an empty Value; a
        // default string is therefore not "".
        default: return Value();
    }
}

// The nearest type in the base chain with a text function decides. That function expects a pointer
// to its own type, hence the Upcast. Without one, an engine object gives "name (type)" and
// anything else its type name.
std::string Type::InstanceText(const void* p) const {
    if (!p) return "null";
    for (const Type* t = this; t; t = t->_base) {
        if (t->_toText) return t->_toText(Upcast(const_cast<void*>(p), t));
    }
    if (_isEngineObject) {
        Object* o = ToObject(const_cast<void*>(p));
        return o->name() + " (" + fullName() + ")";
    }
    return fullName();
}

// Indexers of derived types come first. Unlike GetMethods, nothing is dropped when a base has one
// with the same parameters.
std::vector<const Indexer*> Type::GetIndexers() const {
    std::vector<const Indexer*> out;
    for (const Type* t = this; t; t = t->_base)
        for (auto& i : t->_indexers) out.push_back(i.get());
    return out;
}

Value Indexer::Get(const Value& target, std::span<const Value> indices) const {
    if (indices.size() != parameters.size())
        throw Error("the indexer of " + declaringType->fullName() + " takes " + std::to_string(parameters.size()) +
                    " indices");
    // The getter works on the declaring type, which may be a base of the target's type, so the
    // address is asked for as that type.
    void* p = target.Address(declaringType);
    if (!p) throw Error("cannot index null");
    return get(p, indices);
}

void Indexer::Set(const Value& target, std::span<const Value> indices, const Value& v) const {
    if (!set) throw Error("the indexer of " + declaringType->fullName() + " is read-only");
    if (indices.size() != parameters.size())
        throw Error("the indexer of " + declaringType->fullName() + " takes " + std::to_string(parameters.size()) +
                    " indices");
    void* p = target.Address(declaringType);
    if (!p) throw Error("cannot index null");
    // The setter takes the new value as the last argument after the indices: for index 2 and value
    // x it gets {2, x}.
    std::vector<Value> args(indices.begin(), indices.end());
    args.push_back(v);
    set(p, args);
}

// ---- Type::Setup ----

void Type::Setup::Name(std::string fullName) {
    // The short name is what follows the last dot: "Game.Ui.Panel" gives "Panel", and a name
    // without a dot is used whole. It is taken before the full text is moved away. Publish files a
    // type under the name it has at that moment, so the name must be set first.
    size_t dot = fullName.rfind('.');
    t._name = dot == std::string::npos ? fullName : fullName.substr(dot + 1);
    t._fullName = std::move(fullName);
}

// Each field is held by its own pointer, so the reference returned and the addresses in the index
// stay valid as the list grows. The field needs its name before it comes here, because the index
// is keyed by it at once.
Field& Type::Setup::AddField(std::unique_ptr<Field> f) {
    Field& ref = *t._fields.emplace_back(std::move(f));
    t._fieldIndex.emplace(ref.name, &ref);  // a repeated name keeps the first
    return ref;
}

// ---- Members ----

Value Field::GetValue(const Value& target) const {
    if (!get) throw Error(declaringType->fullName() + "." + name + " cannot be read");
    // A static field has no instance, so the target is ignored and may be null.
    if (isStatic) return get(nullptr);
    void* p = target.Address(declaringType);
    // IsNull is tested first because a null target has no type to name in the message.
    if (!p)
        throw Error("cannot read " + declaringType->fullName() + "." + name + " of " +
                    (target.IsNull() ? "null" : target.type()->fullName()));
    return get(p);
}

void Field::SetValue(const Value& target, const Value& v) const {
    if (!set) throw Error(declaringType->fullName() + "." + name + " cannot be written");
    if (isStatic) return set(nullptr, v);
    void* p = target.Address(declaringType);
    if (!p)
        throw Error("cannot write " + declaringType->fullName() + "." + name + " of " +
                    (target.IsNull() ? "null" : target.type()->fullName()));
    set(p, v);
}

// Arguments are matched by count alone here; the check of types and the choice between overloads
// belong to FindMethod and FindConstructor.
Value Method::Invoke(const Value& target, std::span<const Value> args) const {
    if (genericArity > 0) throw Error(Signature() + " needs type arguments");
    if (args.size() > parameters.size())
        throw Error(Signature() + ": " + std::to_string(args.size()) + " arguments given");
    void* self = nullptr;
    if (!isStatic) {
        self = target.Address(declaringType);
        if (!self) throw Error(Signature() + " called on " + (target.IsNull() ? "null" : target.type()->fullName()));
    }
    if (args.size() == parameters.size()) return invoker(self, args);
    // Missing trailing arguments are filled from the defaults: (int a, int b = 2) called with {1}
    // runs with {1, 2}. The given list is copied only in this case.
    std::vector<Value> full(args.begin(), args.end());
    for (size_t i = args.size(); i < parameters.size(); ++i) {
        if (!parameters[i].hasDefault) throw Error(Signature() + ": missing argument " + parameters[i].name);
        full.push_back(parameters[i].defaultValue);
    }
    return invoker(self, full);
}

// Gives text such as "int Add(int a, int b = 2)". A constructor shows its type's name in place of
// a return type and name, and a missing return type reads as "void".
std::string Method::Signature() const {
    std::string s =
        isConstructor ? declaringType->fullName() : (returnType ? returnType->fullName() : "void") + " " + name;
    s += "(";
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (i) s += ", ";
        s += parameters[i].type->fullName() + " " + parameters[i].name;
        if (parameters[i].hasDefault) s += " = " + parameters[i].defaultValue.ToString();
    }
    return s + ")";
}

// Comparing addresses is enough because Registry keeps one Type for each native type and for each
// array, list or map it makes of an element. Return types, names and defaults play no part.
bool Method::SameParameters(const Method& other) const {
    if (parameters.size() != other.parameters.size()) return false;
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].type != other.parameters[i].type) return false;
    return true;
}

// ---- Registry ----

namespace {

// Fills the slot of a C++ type and also files it under its kind. `builtin` must already be large
// enough to hold that kind's index.
template <class T> void Builtin(Registry& reg, Kind kind, const char* name, std::vector<const Type*>& builtin) {
    bool created = false;
    Type& t = reg.Slot(typeid(T), &created);
    Type::Setup s{t};
    s.SetKind(kind);
    s.Name(name);
    s.SetRegistered();
    s.SetScriptable(true);
    s.Ops() = detail::MakeOps<T>();
    builtin[static_cast<size_t>(kind)] = &t;
}

// Slot needs a distinct C++ type as its key, and these empty structs give the function and type
// kinds one each.
struct FunctionTag {};
struct TypeTag {};

}  // namespace

Registry::Registry() {
    // One entry for each kind up to TypeKind. Kinds without a single built-in type, such as enum
    // or list, stay null, which is why the loop at the end tests for it.
    _builtin.assign(static_cast<size_t>(Kind::TypeKind) + 1, nullptr);
    {
        // void has no slot under a native type and is left out of publishing below, so neither
        // FindNative nor Find gives it; it is kept only at index 0.
        Type& v = NewRuntimeType();
        Type::Setup s{v};
        s.SetKind(Kind::Void);
        s.Name("void");
        s.SetRegistered();
        _builtin[0] = &v;
    }
    // The registry is passed as *this because Instance() may still be constructing it: calling
    // Instance() again from here would re-enter the initialisation of its static, which is
    // undefined.
    Builtin<bool>(*this, Kind::Bool, "bool", _builtin);
    Builtin<char16_t>(*this, Kind::Char, "char", _builtin);
    Builtin<int8_t>(*this, Kind::Int8, "sbyte", _builtin);
    Builtin<uint8_t>(*this, Kind::UInt8, "byte", _builtin);
    Builtin<int16_t>(*this, Kind::Int16, "short", _builtin);
    Builtin<uint16_t>(*this, Kind::UInt16, "ushort", _builtin);
    Builtin<int32_t>(*this, Kind::Int32, "int", _builtin);
    Builtin<uint32_t>(*this, Kind::UInt32, "uint", _builtin);
    Builtin<int64_t>(*this, Kind::Int64, "long", _builtin);
    Builtin<uint64_t>(*this, Kind::UInt64, "ulong", _builtin);
    Builtin<float>(*this, Kind::Float, "float", _builtin);
    Builtin<double>(*this, Kind::Double, "double", _builtin);
    Builtin<std::string>(*this, Kind::String, "string", _builtin);
    Builtin<Value>(*this, Kind::Object, "object", _builtin);
    Builtin<FunctionTag>(*this, Kind::Function, "function", _builtin);
    Builtin<TypeTag>(*this, Kind::TypeKind, "type", _builtin);
    for (const Type* t : _builtin)
        if (t && t->kind() != Kind::Void) Publish(const_cast<Type&>(*t));
}

// Built on the first call, so registrars that run during static initialisation can use it whatever
// the order of their source files.
Registry& Registry::Instance() {
    static Registry registry;
    return registry;
}

// Gives the one Type of a native type, creating an empty, unregistered one on first mention, so a
// type can be referred to before its registrar has run. Each Type is allocated on its own, so
// references stay valid as the table grows.
Type& Registry::Slot(std::type_index t, bool* created) {
    auto it = _native.find(t);
    if (it != _native.end()) {
        if (created) *created = false;
        return *it->second;
    }
    auto type = std::make_unique<Type>();
    type->_native = t;
    Type& ref = *type;
    _native.emplace(t, std::move(type));
    if (created) *created = true;
    return ref;
}

// The registry owns these too, but they have no native key, so FindNative does not give them.
Type& Registry::NewRuntimeType() { return *_runtime.emplace_back(std::make_unique<Type>()); }

// The first type with a name keeps it; a later one is ignored and does not enter _named either, so
// that list stays free of repeated names and in order of publishing.
void Registry::Publish(Type& t) {
    if (_byName.emplace(t.fullName(), &t).second) _named.push_back(&t);
}

// Makes ListOf and MapOf return this type instead of building one. It has to come before their
// first call for the element, since emplace leaves an existing entry in place.
void Registry::NoteContainer(Type& t) {
    if (t.kind() == Kind::List) _lists.emplace(t.elementType(), &t);
    if (t.kind() == Kind::Map) _maps.emplace(t.elementType(), &t);
}

const Type* Registry::Find(std::string_view fullName) {
    auto it = _byName.find(fullName);
    if (it != _byName.end()) return it->second;
    // An array name not filed is taken apart at its last bracket. For "int[,]", `open` is 3 and
    // `inside` is ",", so the element is "int" and the rank 2. The recursion handles "int[][]",
    // and ArrayOf may create the type, so a lookup can add to the registry.
    if (fullName.size() > 2 && fullName.back() == ']') {
        size_t open = fullName.rfind('[');
        if (open == std::string_view::npos || open == 0) return nullptr;
        std::string_view inside = fullName.substr(open + 1, fullName.size() - open - 2);
        if (inside.find_first_not_of(',') != std::string_view::npos) return nullptr;
        const Type* element = Find(fullName.substr(0, open));
        return element ? ArrayOf(element, static_cast<int>(inside.size()) + 1) : nullptr;
    }
    return nullptr;
}

// Where two namespaces share a short name, the type published first is found. This scans every
// published type, unlike Find, which looks its name up in a map.
const Type* Registry::FindByShortName(std::string_view name) const {
    for (const Type* t : _named)
        if (t->name() == name) return t;
    return nullptr;
}

// Unlike Slot this creates nothing, but the type it gives may still be unregistered.
const Type* Registry::FindNative(std::type_index t) const {
    auto it = _native.find(t);
    return it == _native.end() ? nullptr : it->second.get();
}

// Made once for each pair of element and rank, so that equal array types have equal addresses,
// which Accepts and SameParameters rely on. `element` must not be null.
const Type* Registry::ArrayOf(const Type* element, int rank) {
    auto key = std::make_pair(element, rank);
    auto it = _arrays.find(key);
    if (it != _arrays.end()) return it->second;
    Type& t = NewRuntimeType();
    Type::Setup s{t};
    s.SetKind(Kind::Array);
    s.SetElement(element, rank);
    s.SetRegistered();
    // The flag is copied when the array type is made, so a later change to the element's flag does
    // not reach it.
    s.SetScriptable(element->scriptable());
    _arrays.emplace(key, &t);
    return &t;
}

// Returns the type noted by NoteContainer or made by an earlier call, so there is one list type
// for each element. A new one gets no name here; fullName composes it.
const Type* Registry::ListOf(const Type* element) {
    auto it = _lists.find(element);
    if (it != _lists.end()) return it->second;
    Type& t = NewRuntimeType();
    Type::Setup s{t};
    s.SetKind(Kind::List);
    s.SetElement(element, 1);
    s.SetRegistered();
    _lists.emplace(element, &t);
    return &t;
}

// The map counterpart of ListOf. Only the value type varies, as the keys are strings.
const Type* Registry::MapOf(const Type* element) {
    auto it = _maps.find(element);
    if (it != _maps.end()) return it->second;
    Type& t = NewRuntimeType();
    Type::Setup s{t};
    s.SetKind(Kind::Map);
    s.SetElement(element, 1);
    s.SetRegistered();
    _maps.emplace(element, &t);
    return &t;
}

namespace detail {

// Always throws, and callers count on that: DoubleOf has no return after it. Strings are quoted in
// the message, as in: Cannot convert string "abc" to int.
void ThrowConvert(const Value& v, const Type* to) {
    std::string from = v.tag() == Value::Tag::Null ? "null" : (v.type() ? v.type()->fullName() : "?");
    std::string text = v.tag() == Value::Tag::String ? " \"" + v.AsString() + "\"" : "";
    throw Error("Cannot convert " + from + text + " to " + (to ? to->fullName() : "?"));
}

// Whole numbers pass and fractions do not: 3.0 gives 3, while 3.5 throws. The kinds not listed,
// such as bool and string, are refused, not parsed. `min` and `max` are the target's limits, so
// 300 with 0 to 255 throws.
int64_t IntegerOf(const Value& v, const Type* to, int64_t min, int64_t max) {
    int64_t n = 0;
    switch (v.tag()) {
        case Value::Tag::Float:
        case Value::Tag::Double: {
            double d = v.AsDouble();
            if (!(d == static_cast<double>(static_cast<int64_t>(d))) || d < -9.2233720368547758e18 ||
                d >= 9.2233720368547758e18)
                ThrowConvert(v, to);
            n = static_cast<int64_t>(d);
            break;
        }
        case Value::Tag::UInt64:
            // Tested before the cast, since a larger value would turn negative and could then pass
            // the range check below.
            if (v.Get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) ThrowConvert(v, to);
            n = static_cast<int64_t>(v.Get<uint64_t>());
            break;
        case Value::Tag::Int8:
        case Value::Tag::UInt8:
        case Value::Tag::Int16:
        case Value::Tag::UInt16:
        case Value::Tag::Int32:
        case Value::Tag::UInt32:
        case Value::Tag::Int64:
        case Value::Tag::Char:
        case Value::Tag::Enum: n = v.AsInt64(); break;
        default: ThrowConvert(v, to);
    }
    if (n < min || n > max) ThrowConvert(v, to);
    return n;
}

uint64_t UnsignedOf(const Value& v, const Type* to, uint64_t max) {
    // Handled apart from IntegerOf because values above INT64_MAX do not fit its signed result.
    if (auto* u = v.TryGet<uint64_t>()) {
        if (*u > max) ThrowConvert(v, to);
        return *u;
    }
    if (v.tag() == Value::Tag::Double || v.tag() == Value::Tag::Float) {
        double d = v.AsDouble();
        // The upper bound is 2^64. The range tests come first so that the cast sees only values it
        // can represent; NaN fails the first of them.
        if (!(d >= 0 && d < 1.8446744073709552e19 && d == static_cast<double>(static_cast<uint64_t>(d))))
            ThrowConvert(v, to);
        uint64_t n = static_cast<uint64_t>(d);
        if (n > max) ThrowConvert(v, to);
        return n;
    }
    // The minimum of 0 makes IntegerOf refuse negative values, so the casts below keep the number.
    int64_t n = IntegerOf(v, to, 0, INT64_MAX);
    if (static_cast<uint64_t>(n) > max) ThrowConvert(v, to);
    return static_cast<uint64_t>(n);
}

// Large integers are rounded to the nearest double: 9007199254740993 becomes 9007199254740992.
double DoubleOf(const Value& v, const Type* to) {
    if (v.IsNumber()) return v.AsDouble();
    ThrowConvert(v, to);
}

// A slot that was only mentioned and not yet registered counts as unknown, so callers do not get a
// half-filled type.
const Type* DynamicType(const std::type_info& t) {
    const Type* type = Registry::Instance().FindNative(t);
    return type && type->registered() ? type : nullptr;
}

}  // namespace detail

}  // namespace engine::reflect
