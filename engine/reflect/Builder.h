// Registration builders and the conversions between C++ values and Values. A class registers itself in its
// own source file:
//   static const auto reg = engine::reflect::Class<Transform>("Transform").Base<Component>().Scriptable()
//       .Property("position", &Transform::position, &Transform::SetPosition)
//       .Method("Translate", &Transform::Translate).Defaults(Space::Self);
// Member types are deduced from the member pointers. `Scriptable()` before any member puts the type and the
// members that follow on the script allow-list; after a member it marks just that member.
#pragma once

#include <array>
#include <limits>
#include <map>
#include <optional>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include "engine/reflect/Type.h"

namespace engine::reflect {

// Declared ahead of its definition because the conversions and MakeType use it, while its own
// definition calls MakeType for a type it meets for the first time.
template <class T> const Type* TypeOf();

namespace detail {

// Compile-time tests that the conversions and MakeType branch on. Elem exists only in the matching
// specializations, so it may be named only in a branch where value is known to be true.
template <class T> struct IsVector : std::false_type {};
template <class E, class A> struct IsVector<std::vector<E, A>> : std::true_type { using Elem = E; };
template <class T> struct IsStdArray : std::false_type {};
template <class E, size_t N> struct IsStdArray<std::array<E, N>> : std::true_type {
    using Elem = E;
    static constexpr size_t LENGTH = N;
};
// Only maps keyed by std::string match, because the items of a ValueMap are string and Value
// pairs. A map with another key type is not treated as a container and takes the branch for plain
// classes.
template <class T> struct IsStringMap : std::false_type {};
template <class V, class C, class A> struct IsStringMap<std::map<std::string, V, C, A>> : std::true_type {
    using Elem = V;
};
template <class V, class H, class E, class A>
struct IsStringMap<std::unordered_map<std::string, V, H, E, A>> : std::true_type {
    using Elem = V;
};
template <class T> struct IsOptional : std::false_type {};
template <class E> struct IsOptional<std::optional<E>> : std::true_type { using Elem = E; };
template <class T> struct IsRef : std::false_type {};
template <class E> struct IsRef<Ref<E>> : std::true_type { using Elem = E; };
template <class T> struct IsShared : std::false_type {};
template <class E> struct IsShared<std::shared_ptr<E>> : std::true_type { using Elem = E; };

// The value_type of a map is a pair of key and value, so the two map specializations give the
// mapped type instead. The general form serves vectors, arrays and optionals.
template <class T> struct ElemOf { using type = typename T::value_type; };
template <class V, class C, class A> struct ElemOf<std::map<std::string, V, C, A>> { using type = V; };
template <class V, class H, class E, class A> struct ElemOf<std::unordered_map<std::string, V, H, E, A>> {
    using type = V;
};

// A C++ type that a Value refers to rather than holds: pointers, engine handles, shared pointers.
template <class T>
constexpr bool IS_REFERENCE_LIKE =
    (std::is_pointer_v<T> && std::is_class_v<std::remove_pointer_t<T>>) || IsRef<T>::value ||
    (IsShared<T>::value && !std::is_same_v<T, std::shared_ptr<Callable>> &&
     !std::is_same_v<T, std::shared_ptr<ValueList>> && !std::is_same_v<T, std::shared_ptr<ValueMap>>);

// Chooses the fixed-width integer of a given size and signedness. Where int64_t is long, long long
// is a different C++ type of the same size; SizedInt<8, true> brings both to int64_t, so they
// share one Type in the registry.
template <size_t S, bool SIGNED> struct SizedInt;
template <> struct SizedInt<1, true> { using type = int8_t; };
template <> struct SizedInt<1, false> { using type = uint8_t; };
template <> struct SizedInt<2, true> { using type = int16_t; };
template <> struct SizedInt<2, false> { using type = uint16_t; };
template <> struct SizedInt<4, true> { using type = int32_t; };
template <> struct SizedInt<4, false> { using type = uint32_t; };
template <> struct SizedInt<8, true> { using type = int64_t; };
template <> struct SizedInt<8, false> { using type = uint64_t; };
// bool and types that are not integers stay as they are. char and char16_t would be turned into
// plain integers here, which is why TypeOf rules them out before it uses FixedWidth.
template <class T, class = void> struct FixedWidthOf { using type = T; };
template <class T> struct FixedWidthOf<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    using type = typename SizedInt<sizeof(T), std::is_signed_v<T>>::type;
};
template <class T> using FixedWidth = typename FixedWidthOf<T>::type;

// Strips one level of pointer, Ref or shared_ptr and leaves other types alone. It keeps a const on
// the pointee, so TypeOf removes that itself.
template <class T> struct Pointee { using type = T; };
template <class E> struct Pointee<E*> { using type = E; };
template <class E> struct Pointee<Ref<E>> { using type = E; };
template <class E> struct Pointee<std::shared_ptr<E>> { using type = E; };

// Marked noreturn so that the branches of FromValue that end in this call need no return value
// after it.
[[noreturn]] void ThrowConvert(const Value& v, const Type* to);
// min and max are the limits of the type being read, as FromValue passes them. Unsigned types have
// a reader of their own because the largest uint64_t does not fit in an int64_t.
int64_t IntegerOf(const Value& v, const Type* to, int64_t min, int64_t max);
uint64_t UnsignedOf(const Value& v, const Type* to, uint64_t max);
double DoubleOf(const Value& v, const Type* to);
// The most derived registered type of a polymorphic instance, or null.
const Type* DynamicType(const std::type_info& t);

// The pointer to an instance of T that a Value holds (objects and structs), upcast as needed; null for null.
template <class T> T* PointerFrom(const Value& v) {
    // Tells three cases apart. A plain null gives nullptr at once. When Address finds no T, the
    // Value may still be a reference that is itself null, which also gives nullptr; anything else
    // is of an unsuitable type and throws. Callers that need an instance must therefore test the
    // result.
    if (v.tag() == Value::Tag::Null) return nullptr;
    const Type* want = TypeOf<T>();
    void* p = v.Address(want);
    if (!p) {
        if (v.IsNull()) return nullptr;
        ThrowConvert(v, want);
    }
    return static_cast<T*>(p);
}

// Makes a reference that does not own its target: owner stays unset here, and ToValue fills it in
// where a shared pointer or a fresh copy stands behind the instance. A null pointer becomes a null
// Value, not a reference holding null.
template <class T> Value MakeObjectRef(T* p) {
    if (!p) return Value();
    ObjectRef r;
    r.type = TypeOf<T>();
    r.ptr = p;
    if constexpr (std::is_polymorphic_v<T>) {
        // For a Base pointer to a registered Derived, the reference names Derived. Type and
        // address must change together: with several bases the Base part may lie inside the
        // object, and dynamic_cast<void*> moves back to the start of the whole object, where a
        // Derived pointer has to point.
        if (const Type* dyn = DynamicType(typeid(*p)); dyn && dyn != r.type) {
            r.type = dyn;
            r.ptr = dynamic_cast<void*>(p);
        }
    }
    if constexpr (std::is_base_of_v<Object, T>) r.handle = static_cast<Object*>(p)->handle();
    return Value(std::move(r));
}

}  // namespace detail

// C++ value -> Value. `borrow` makes class instances held by value referenced rather than copied (for
// fields and returned references).
template <class T> Value ToValue(const T& v, bool borrow = false) {
    using D = std::decay_t<T>;
    // The order of the branches matters, since a narrow case must come before the wider one that
    // also matches it: bool and char before the integers, C strings before pointers, Callable,
    // ValueList and ValueMap before other shared pointers, containers before classes. A new case
    // has to be placed with the same care.
    if constexpr (std::is_same_v<D, Value>) {
        return v;
    } else if constexpr (std::is_same_v<D, bool> || std::is_same_v<D, char16_t> || std::is_same_v<D, float> ||
                         std::is_same_v<D, double> || std::is_same_v<D, std::string> ||
                         std::is_same_v<D, std::string_view>) {
        return Value(v);
    } else if constexpr (std::is_same_v<D, char>) {
        // Goes through unsigned char because char may be signed: the byte 0xE9 has to become
        // 0x00E9, and sign extension would make it 0xFFE9.
        return Value(static_cast<char16_t>(static_cast<unsigned char>(v)));
    } else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
        // Building a std::string from a null pointer is undefined, so a null C string becomes a
        // null Value.
        return v ? Value(std::string(v)) : Value();
    } else if constexpr (std::is_integral_v<D>) {
        // Chosen by size and signedness rather than by type name, so long and long long of the
        // same width end up as the same kind of Value.
        if constexpr (sizeof(D) == 1)
            return std::is_signed_v<D> ? Value(static_cast<int8_t>(v)) : Value(static_cast<uint8_t>(v));
        else if constexpr (sizeof(D) == 2)
            return std::is_signed_v<D> ? Value(static_cast<int16_t>(v)) : Value(static_cast<uint16_t>(v));
        else if constexpr (sizeof(D) == 4)
            return std::is_signed_v<D> ? Value(static_cast<int32_t>(v)) : Value(static_cast<uint32_t>(v));
        else
            return std::is_signed_v<D> ? Value(static_cast<int64_t>(v)) : Value(static_cast<uint64_t>(v));
    } else if constexpr (std::is_enum_v<D>) {
        return Value(EnumValue{TypeOf<D>(), static_cast<int64_t>(v)});
    } else if constexpr (std::is_same_v<D, const Type*>) {
        return Value(TypeValue{v});
    } else if constexpr (std::is_same_v<D, std::shared_ptr<Callable>> ||
                         std::is_same_v<D, std::shared_ptr<ValueList>> ||
                         std::is_same_v<D, std::shared_ptr<ValueMap>>) {
        return v ? Value(v) : Value();
    } else if constexpr (std::is_pointer_v<D>) {
        return detail::MakeObjectRef(const_cast<std::remove_const_t<std::remove_pointer_t<D>>*>(v));
    } else if constexpr (detail::IsRef<D>::value) {
        return detail::MakeObjectRef(v.get());
    } else if constexpr (detail::IsShared<D>::value) {
        Value r = detail::MakeObjectRef(const_cast<std::remove_const_t<typename D::element_type>*>(v.get()));
        // The owner shares the count of v, so the instance lives at least as long as the Value. It
        // is also what lets FromValue hand out a shared_ptr again. A null v gave a null Value, in
        // which there is no ObjectRef to fill.
        if (auto* o = const_cast<ObjectRef*>(r.TryGet<ObjectRef>())) o->owner = v;
        return r;
    } else if constexpr (detail::IsOptional<D>::value) {
        // An empty optional becomes null and a filled one becomes its content, so the Value shows
        // no trace of the optional itself. FromValue reverses this by reading null as nullopt.
        return v ? ToValue(*v, borrow) : Value();
    } else if constexpr (detail::IsVector<D>::value || detail::IsStdArray<D>::value || detail::IsStringMap<D>::value) {
        const Type* t = TypeOf<D>();
        // A borrowed container is referenced where it lies: no element is converted, and writes
        // through the reference reach the original. The reference owns nothing, so the container
        // must outlive it.
        if (borrow) return Value(ObjectRef{t, const_cast<D*>(&v), nullptr, nullptr});
        if constexpr (detail::IsStringMap<D>::value) {
            auto m = std::make_shared<ValueMap>();
            m->type = t;
            // The elements are converted without borrow, so containers nested in a copied
            // container are copied too and later changes to v do not show in the result.
            for (auto& [k, e] : v) m->items.emplace_back(k, ToValue(e));
            return Value(std::move(m));
        } else {
            auto l = std::make_shared<ValueList>();
            l->type = t;
            l->Items().reserve(v.size());
            // Iterating a vector<bool> yields proxies for packed bits. They are read as bool
            // first, since ToValue has no branch that suits a proxy.
            if constexpr (std::is_same_v<D, std::vector<bool>>)
                for (bool e : v) l->Items().push_back(Value(e));
            else
                for (auto& e : v) l->Items().push_back(ToValue(e));
            return Value(std::move(l));
        }
    } else if constexpr (std::is_class_v<D>) {
        // A copyable type registered as a struct is boxed as a copy even when borrow is set. A
        // copyable class is referenced when borrowed and copied otherwise. Engine objects,
        // abstract classes and types without a copy constructor are referenced in both cases. The
        // kind is read at run time because registration sets it; until then the type counts as a
        // class.
        const Type* t = TypeOf<D>();
        if constexpr (std::is_copy_constructible_v<D> && !std::is_abstract_v<D> && !std::is_base_of_v<Object, D>) {
            if (t->kind() == Kind::Struct) return Value(StructBox(t, new D(v)));
            if (!borrow) {
                auto owned = std::make_shared<D>(v);
                Value r = detail::MakeObjectRef(owned.get());
                // The copy is held only by the local owned, so without an owner in the reference
                // it would be destroyed on return and the Value would point to freed memory.
                if (auto* o = const_cast<ObjectRef*>(r.TryGet<ObjectRef>())) o->owner = owned;
                return r;
            }
        }
        return detail::MakeObjectRef(const_cast<D*>(&v));
    } else {
        static_assert(sizeof(D) == 0, "type cannot be held in a Value");
    }
}

// Value -> C++ value. Numbers convert between widths when the value fits exactly; enums take their own
// values, numbers or member names; objects are upcast. Throws reflect::Error otherwise.
template <class T> T FromValue(const Value& v) {
    using D = std::decay_t<T>;
    // Follows the same branch order as ToValue, for the same reason. Most branches first try the
    // alternative that matches exactly and then the wider conversions.
    if constexpr (std::is_same_v<D, Value>) {
        return v;
    } else if constexpr (std::is_same_v<D, bool>) {
        // Only a bool is taken: the numbers 0 and 1 are refused rather than read as false and
        // true.
        if (auto* b = v.TryGet<bool>()) return *b;
        detail::ThrowConvert(v, TypeOf<bool>());
    } else if constexpr (std::is_same_v<D, char16_t> || std::is_same_v<D, char>) {
        if (auto* c = v.TryGet<char16_t>()) return static_cast<D>(*c);
        // A string of length one stands for its character, so "A" reads as 'A'. The size counts
        // bytes, so a character encoded in several bytes does not match here.
        if (auto* s = v.TryGet<std::string>(); s && s->size() == 1) return static_cast<D>((*s)[0]);
        return static_cast<D>(detail::IntegerOf(v, TypeOf<D>(), 0, std::is_same_v<D, char> ? 255 : 65535));
    } else if constexpr (std::is_integral_v<D>) {
        // The exact type is returned without a range check. Other values go through the widest
        // integer with the limits of D: 300 held as an int32_t and read as uint8_t is checked
        // against 255 and throws.
        if (auto* x = v.TryGet<D>()) return *x;
        if constexpr (std::is_signed_v<D>)
            return static_cast<D>(
                detail::IntegerOf(v, TypeOf<D>(), std::numeric_limits<D>::min(), std::numeric_limits<D>::max()));
        else
            return static_cast<D>(detail::UnsignedOf(v, TypeOf<D>(), std::numeric_limits<D>::max()));
    } else if constexpr (std::is_floating_point_v<D>) {
        if (auto* x = v.TryGet<D>()) return *x;
        return static_cast<D>(detail::DoubleOf(v, TypeOf<D>()));
    } else if constexpr (std::is_same_v<D, std::string_view>) {
        // A view into the argument, which outlives the call it is passed to.
        if (auto* s = v.TryGet<std::string>()) return std::string_view(*s);
        // Null reads as an empty view, as it reads as an empty string further down; the callee
        // cannot tell null from empty text.
        if (v.tag() == Value::Tag::Null) return std::string_view();
        detail::ThrowConvert(v, TypeOf<std::string>());
    } else if constexpr (std::is_same_v<D, std::string>) {
        if (auto* s = v.TryGet<std::string>()) return *s;
        if (v.tag() == Value::Tag::Null) return std::string();
        detail::ThrowConvert(v, TypeOf<std::string>());
    } else if constexpr (std::is_enum_v<D>) {
        const Type* t = TypeOf<D>();
        // Tried in order: a value of this very enum, a member name, an integer, and last the
        // number of a value from another enum. A string that is no member name throws at once, so
        // the later attempts do not see strings.
        if (auto* e = v.TryGet<EnumValue>(); e && e->type == t) return static_cast<D>(e->number);
        if (auto* s = v.TryGet<std::string>()) {
            int64_t n;
            if (t->ParseEnum(*s, n)) return static_cast<D>(n);
            detail::ThrowConvert(v, t);
        }
        using U = std::underlying_type_t<D>;
        // Reading through the underlying type applies its range: for an enum over uint8_t, 300
        // throws. A number in range is accepted even when no member has it, which combined flags
        // rely on.
        if (v.IsInteger()) return static_cast<D>(FromValue<U>(v));
        if (auto* e = v.TryGet<EnumValue>()) return static_cast<D>(e->number);
        detail::ThrowConvert(v, t);
    } else if constexpr (std::is_same_v<D, const Type*>) {
        if (auto* t = v.TryGet<TypeValue>()) return t->type;
        if (v.tag() == Value::Tag::Null) return nullptr;
        detail::ThrowConvert(v, Registry::Instance().TypeType());
    } else if constexpr (std::is_same_v<D, std::shared_ptr<Callable>> ||
                         std::is_same_v<D, std::shared_ptr<ValueList>> ||
                         std::is_same_v<D, std::shared_ptr<ValueMap>>) {
        // The shared pointer itself is handed over, so the caller and the Value then refer to the
        // same list, map or callable, and a change made through one shows in the other.
        if (auto* f = v.TryGet<D>()) return *f;
        if (v.tag() == Value::Tag::Null) return nullptr;
        detail::ThrowConvert(v, Registry::Instance().FunctionType());
    } else if constexpr (std::is_pointer_v<D>) {
        return detail::PointerFrom<std::remove_const_t<std::remove_pointer_t<D>>>(v);
    } else if constexpr (detail::IsRef<D>::value) {
        return D(detail::PointerFrom<typename detail::IsRef<D>::Elem>(v));
    } else if constexpr (detail::IsShared<D>::value) {
        using E = typename D::element_type;
        E* p = detail::PointerFrom<E>(v);
        if (!p) return nullptr;
        const ObjectRef& r = v.Get<ObjectRef>();
        // Only a reference with an owner can become a shared_ptr. A borrowed field, or an object
        // converted from a raw pointer, has none, and counting references to it would delete
        // something that belongs to someone else.
        if (!r.owner) throw Error("a shared " + TypeOf<E>()->fullName() + " was expected, the value is not shared");
        // The aliasing constructor shares the count of r.owner but points to p. The two addresses
        // may differ when p was upcast to a base that is not at the start of the object.
        return std::shared_ptr<E>(r.owner, p);
    } else if constexpr (detail::IsOptional<D>::value) {
        // Uses IsNull rather than the Null tag, so a reference that holds null also gives nullopt.
        if (v.IsNull()) return std::nullopt;
        return FromValue<typename D::value_type>(v);
    } else if constexpr (detail::IsVector<D>::value || detail::IsStdArray<D>::value || detail::IsStringMap<D>::value) {
        const Type* t = TypeOf<D>();
        if (v.tag() == Value::Tag::Null) return D{};
        // A reference to a container of exactly this type, such as a borrowed field gives, is
        // copied whole. Other inputs must be a ValueList or ValueMap, whose elements are converted
        // one by one; the first that does not fit throws.
        if (auto* r = v.TryGet<ObjectRef>(); r && r->type == t && r->get()) return *static_cast<const D*>(r->get());
        D out{};
        if constexpr (detail::IsStringMap<D>::value) {
            auto* m = v.TryGet<std::shared_ptr<ValueMap>>();
            if (!m || !*m) detail::ThrowConvert(v, t);
            // If a key occurs twice in items, the later value replaces the earlier one.
            for (auto& [k, e] : (*m)->items) out[k] = FromValue<typename detail::IsStringMap<D>::Elem>(e);
        } else {
            auto* l = v.TryGet<std::shared_ptr<ValueList>>();
            if (!l || !*l) detail::ThrowConvert(v, t);
            if constexpr (detail::IsVector<D>::value) {
                out.reserve((*l)->Items().size());
                for (auto& e : (*l)->Items()) out.push_back(FromValue<typename D::value_type>(e));
            } else {
                // A std::array cannot grow or shrink, so the lengths must match exactly: three
                // values for an array of four throw instead of leaving the last element at its
                // default.
                if ((*l)->Items().size() != out.size())
                    throw Error("an array of " + std::to_string(out.size()) + " elements was expected");
                for (size_t i = 0; i < out.size(); ++i) out[i] = FromValue<typename D::value_type>((*l)->Items()[i]);
            }
        }
        return out;
    } else if constexpr (std::is_class_v<D>) {
        // The caller gets a copy of the instance. A plain class value has no form for null, so
        // null throws here, while the pointer branch above returns nullptr for it.
        D* p = detail::PointerFrom<D>(v);
        if (!p) detail::ThrowConvert(v, TypeOf<D>());
        return *p;
    } else {
        static_assert(sizeof(D) == 0, "type cannot be read from a Value");
    }
}

// Defined here because the bodies need ToValue and FromValue. A source file that calls From or To
// with a type of its own has to include this header, not just the one that declares Value.
template <class T> Value Value::From(const T& v) { return ToValue(v); }
template <class T> T Value::To() const { return FromValue<T>(*this); }

namespace detail {

// Raw-memory operations of a C++ type.
template <class T> TypeOps MakeOps() {
    // Fills in the operations T supports and leaves the others unset, so code that uses one of the
    // optional entries has to check it first. load and store are set for each T.
    TypeOps ops;
    // Engine objects are never copied or assigned through the registry (Instantiate copies them).
    constexpr bool VALUE_LIKE = !std::is_base_of_v<Object, T>;
    ops.size = sizeof(T);
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
        ops.newDefault = []() -> void* { return new T(); };
    if constexpr (VALUE_LIKE && std::is_copy_constructible_v<T> && !std::is_abstract_v<T>)
        ops.newCopy = [](const void* p) -> void* { return new T(*static_cast<const T*>(p)); };
    // Matches the plain new in newDefault and newCopy, so it may only be given pointers obtained
    // that way.
    if constexpr (std::is_destructible_v<T>) ops.destroy = [](void* p) { delete static_cast<T*>(p); };
    if constexpr (VALUE_LIKE && std::is_copy_assignable_v<T>)
        ops.copyAssign = [](void* d, const void* s) { *static_cast<T*>(d) = *static_cast<const T*>(s); };
    if constexpr (VALUE_LIKE && std::is_move_assignable_v<T>)
        ops.moveAssign = [](void* d, void* s) { *static_cast<T*>(d) = std::move(*static_cast<T*>(s)); };
    // Containers declare == whether or not their elements have one, so they are left out.
    constexpr bool CONTAINER =
        IsVector<T>::value || IsStdArray<T>::value || IsStringMap<T>::value || IsOptional<T>::value;
    // The requires test sees only the declaration of ==. For a vector whose element type has none
    // it would still succeed, and the lambda body would then fail to compile; excluding containers
    // avoids that.
    if constexpr (VALUE_LIKE && !CONTAINER && requires(const T& a, const T& b) {
                      { a == b } -> std::convertible_to<bool>;
                  })
        ops.equals = [](const void* a, const void* b) {
            return *static_cast<const T*>(a) == *static_cast<const T*>(b);
        };
    // Loads with borrow, so class instances and containers are referenced in place and a nested
    // member can be changed through the result. A struct still arrives as a copy, and changing it
    // has no effect until it is stored back.
    ops.load = [](const Type*, const void* p) { return ToValue(*static_cast<const T*>(p), true); };
    // Types that cannot be assigned get a store that throws with the type's name, so callers may
    // call store without testing for it.
    if constexpr (VALUE_LIKE && std::is_copy_assignable_v<T> && !std::is_abstract_v<T>)
        ops.store = [](const Type*, void* p, const Value& v) { *static_cast<T*>(p) = FromValue<T>(v); };
    else
        ops.store = [](const Type* t, void*, const Value&) { throw Error(t->fullName() + " cannot be assigned"); };
    return ops;
}

// Sets only the operations that make sense for the kind of container: an array has no clear or
// append because its length is fixed, and a map has no access by index. Unset entries tell the
// caller what is not possible.
template <class T> ContainerOps MakeContainerOps() {
    ContainerOps c;
    if constexpr (std::is_same_v<T, std::vector<bool>>) {
        // Packed bits have no addresses: reached through values only.
        c.size = [](const void* p) { return static_cast<const T*>(p)->size(); };
        c.clear = [](void* p) { static_cast<T*>(p)->clear(); };
        c.loadAt = [](const void* p, size_t i) { return Value(static_cast<bool>((*static_cast<const T*>(p))[i])); };
        c.storeAt = [](void* p, size_t i, const Value& v) { (*static_cast<T*>(p))[i] = FromValue<bool>(v); };
        c.appendValue = [](void* p, const Value& v) { static_cast<T*>(p)->push_back(FromValue<bool>(v)); };
    } else if constexpr (IsVector<T>::value) {
        using E = typename T::value_type;
        // The index operations do not check i, which must be below size(). Pointers from at and
        // appendDefault hold only until the vector next reallocates, so an address must not be
        // kept across an append.
        c.size = [](const void* p) { return static_cast<const T*>(p)->size(); };
        c.at = [](void* p, size_t i) -> void* { return &(*static_cast<T*>(p))[i]; };
        c.clear = [](void* p) { static_cast<T*>(p)->clear(); };
        c.loadAt = [](const void* p, size_t i) { return ToValue((*static_cast<const T*>(p))[i], true); };
        c.storeAt = [](void* p, size_t i, const Value& v) { (*static_cast<T*>(p))[i] = FromValue<E>(v); };
        c.appendValue = [](void* p, const Value& v) { static_cast<T*>(p)->push_back(FromValue<E>(v)); };
        // Gives the address of the new element so that the caller can fill it in place. Without a
        // default constructor for E this stays unset, and elements have to come through
        // appendValue or appendMove.
        if constexpr (std::is_default_constructible_v<E>)
            c.appendDefault = [](void* p) -> void* { return &static_cast<T*>(p)->emplace_back(); };
        // Moves the content out of e but does not free it: the caller still has to destroy the
        // element it passed.
        if constexpr (std::is_move_constructible_v<E>)
            c.appendMove = [](void* p, void* e) { static_cast<T*>(p)->push_back(std::move(*static_cast<E*>(e))); };
    } else if constexpr (IsStdArray<T>::value) {
        // The length is part of the type, so the pointer is not used.
        c.size = [](const void*) { return IsStdArray<T>::LENGTH; };
        c.loadAt = [](const void* p, size_t i) { return ToValue((*static_cast<const T*>(p))[i], true); };
        c.storeAt = [](void* p, size_t i, const Value& v) {
            (*static_cast<T*>(p))[i] = FromValue<typename T::value_type>(v);
        };
        c.at = [](void* p, size_t i) -> void* { return &(*static_cast<T*>(p))[i]; };
    } else if constexpr (IsStringMap<T>::value) {
        c.size = [](const void* p) { return static_cast<const T*>(p)->size(); };
        c.clear = [](void* p) { static_cast<T*>(p)->clear(); };
        // The keys come in sorted order for a std::map with the usual comparison, but in no fixed
        // order for an unordered_map. The callback must not add or remove entries while the loop
        // runs.
        c.forEach = [](const void* p, const std::function<void(const std::string&, const void*)>& f) {
            for (auto& [k, e] : *static_cast<const T*>(p)) f(k, &e);
        };
        // The values are borrowed, so containers and class instances passed to f refer to the
        // map's own storage and are valid only while the entry exists.
        c.forEachValue = [](const void* p, const std::function<void(const std::string&, const Value&)>& f) {
            for (auto& [k, e] : *static_cast<const T*>(p)) f(k, ToValue(e, true));
        };
        // operator[] adds a default value for a new key and returns the existing one untouched for
        // a known key, so inserting twice does not reset an entry.
        if constexpr (std::is_default_constructible_v<typename T::mapped_type>)
            c.insert = [](void* p, const std::string& k) -> void* { return &(*static_cast<T*>(p))[k]; };
    } else if constexpr (IsOptional<T>::value) {
        c.hasValue = [](const void* p) { return static_cast<const T*>(p)->has_value(); };
        // The index is ignored, as there is at most one value. hasValue must be true first,
        // because reading through an empty optional is undefined.
        c.at = [](void* p, size_t) -> void* { return &**static_cast<T*>(p); };
        // emplace destroys a value already held and puts a default one in its place, so it is not
        // a way to reach the current value.
        if constexpr (std::is_default_constructible_v<typename T::value_type>)
            c.emplace = [](void* p) -> void* { return &static_cast<T*>(p)->emplace(); };
        c.reset = [](void* p) { static_cast<T*>(p)->reset(); };
    }
    return c;
}

// Element types held inline in a container (not pointers), so JSON can walk them in place.
template <class E> constexpr bool INLINE_ELEMENT = !IS_REFERENCE_LIKE<E> && !std::is_pointer_v<E>;

// Finds or creates the registry entry of T and gives it what can be deduced from the C++ type
// alone. Names and members of classes and enums come later from the builders, which fill in the
// same Type object, so pointers to it taken earlier remain good.
template <class T> const Type* MakeType() {
    Registry& reg = Registry::Instance();
    if constexpr (std::is_same_v<T, void>) {
        return reg.Void();
    } else {
        bool created = false;
        Type& t = reg.Slot(typeid(T), &created);
        // An entry that existed already is returned as it is, so that a name, members or
        // operations set by a builder are not overwritten.
        if (!created) return &t;
        Type::Setup s{t};
        s.Ops() = MakeOps<T>();
        if constexpr (std::is_same_v<T, char>) {
            s.SetKind(Kind::Char);
            s.Name("char");
        } else if constexpr (std::is_integral_v<T>) {
            static constexpr Kind KINDS[2][4] = {{Kind::UInt8, Kind::UInt16, Kind::UInt32, Kind::UInt64},
                                                 {Kind::Int8, Kind::Int16, Kind::Int32, Kind::Int64}};
            // Turns the size into a column of KINDS: four bytes give 2, so a signed type picks
            // KINDS[1][2], which is Int32. Kind and name are then taken from the registry's
            // primitive of that kind.
            constexpr int W = sizeof(T) == 1 ? 0 : sizeof(T) == 2 ? 1 : sizeof(T) == 4 ? 2 : 3;
            const Type* same = reg.Primitive(KINDS[std::is_signed_v<T>][W]);
            s.SetKind(same->kind());
            s.Name(same->fullName());
        } else if constexpr (std::is_enum_v<T>) {
            s.SetKind(Kind::Enum);
            s.SetUnderlying(TypeOf<std::underlying_type_t<T>>());
        } else if constexpr (IsVector<T>::value || IsStdArray<T>::value || IsStringMap<T>::value ||
                             IsOptional<T>::value) {
            s.Container() = MakeContainerOps<T>();
            using E = typename ElemOf<T>::type;
            // The element type is that of the pointee: a vector of Ref<X> has X as its element,
            // just as a vector of X does. inlineElements below keeps the two apart.
            const Type* e = TypeOf<typename Pointee<E>::type>();
            if constexpr (IsVector<T>::value)
                s.SetKind(Kind::List), s.SetElement(e, 1);
            else if constexpr (IsStdArray<T>::value)
                s.SetKind(Kind::Array), s.SetElement(e, 1, int(IsStdArray<T>::LENGTH));
            else if constexpr (IsStringMap<T>::value)
                s.SetKind(Kind::Map), s.SetElement(e, 1);
            else
                s.SetKind(Kind::Nullable), s.SetElement(e, 0);
            // False means that the storage does not hold elements of the stated type at usable
            // addresses, either because it holds pointers or handles or because vector<bool> packs
            // its bits. Walking such a container in place would read a pointer as if it were the
            // object.
            if constexpr (!INLINE_ELEMENT<E> || std::is_same_v<T, std::vector<bool>>)
                s.Container().inlineElements = false;
            reg.NoteContainer(t);
        } else if constexpr (std::is_class_v<T>) {
            // Filled in by the type's registrar; until then an unnamed class.
            s.SetKind(Kind::Class);
            // Converts between Object* and T* with casts the compiler adjusts, as the two
            // addresses may differ. The dynamic_cast gives null for an object that is not a T; the
            // way back cannot fail.
            if constexpr (std::is_base_of_v<Object, T>)
                s.SetEngineObject([](Object* o) -> void* { return dynamic_cast<T*>(o); },
                                  [](void* p) -> Object* { return static_cast<T*>(p); });
        }
        return &t;
    }
}

}  // namespace detail

// The registry's type of a C++ type (pointers, handles and shared pointers give the pointee's type).
template <class T> const Type* TypeOf() {
    using D = std::remove_cv_t<std::remove_reference_t<T>>;
    // Drops references and const first, so that const T& and T lead to the same instantiation and
    // to one static pointer.
    if constexpr (!std::is_same_v<D, T>) {
        return TypeOf<D>();
    } else if constexpr (std::is_same_v<T, Value>) {
        return Registry::Instance().ObjectRoot();
    } else if constexpr (std::is_same_v<T, const Type*>) {
        return Registry::Instance().TypeType();
    } else if constexpr (std::is_same_v<T, std::string_view> || std::is_same_v<T, const char*> ||
                         std::is_same_v<T, char*>) {
        return Registry::Instance().String();
    } else if constexpr (std::is_same_v<T, std::shared_ptr<Callable>>) {
        return Registry::Instance().FunctionType();
    } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
                         !std::is_same_v<T, char16_t> && !std::is_same_v<T, detail::FixedWidth<T>>) {
        return TypeOf<detail::FixedWidth<T>>();  // long long and long are one 64-bit type
    } else if constexpr (detail::IS_REFERENCE_LIKE<T>) {
        return TypeOf<std::remove_const_t<typename detail::Pointee<T>::type>>();
    } else {
        // MakeType runs on the first call for T, and later calls return the stored pointer.
        // Registrations run as static initializers, whose order across source files is not
        // defined; creating the type on first use lets one refer to another that has not run yet.
        static const Type* t = detail::MakeType<T>();
        return t;
    }
}

namespace detail {

// Functors and lambdas: the call operator's parameters, not the closure.
template <class M> struct CallOp;
// IS_MEMBER is false although operator() is a member function: from outside, a lambda is called
// like a plain function, and its closure class must not be taken for the class that declares the
// method.
template <class R, class L, class... A> struct CallOp<R (L::*)(A...) const> {
    using Ret = R;
    using Args = std::tuple<A...>;
    static constexpr bool IS_MEMBER = false;
};
// Covers mutable lambdas, whose call operator is not const.
template <class R, class L, class... A> struct CallOp<R (L::*)(A...)> : CallOp<R (L::*)(A...) const> {};
// Gives the return type and the parameters of anything that can be registered. The general form
// takes the address of operator(), so a generic lambda or a functor with several call operators
// does not compile here.
template <class F> struct Fn : CallOp<decltype(&F::operator())> {};
template <class R, class... A> struct Fn<R (*)(A...)> {
    using Ret = R;
    using Args = std::tuple<A...>;
    static constexpr bool IS_MEMBER = false;
};
// noexcept is part of a function's type since C++17, so without specializations of their own such
// functions would fall to the general form and fail for lack of an operator().
template <class R, class... A> struct Fn<R (*)(A...) noexcept> : Fn<R (*)(A...)> {};
// Class is the class that declares the function. For an inherited method that is a base of the
// registered type, which is why MakeInvoker casts in two steps.
template <class R, class C, class... A> struct Fn<R (C::*)(A...)> {
    using Ret = R;
    using Args = std::tuple<A...>;
    using Class = C;
    static constexpr bool IS_MEMBER = true;
};
template <class R, class C, class... A> struct Fn<R (C::*)(A...) const> : Fn<R (C::*)(A...)> {};
template <class R, class C, class... A> struct Fn<R (C::*)(A...) noexcept> : Fn<R (C::*)(A...)> {};
template <class R, class C, class... A> struct Fn<R (C::*)(A...) const noexcept> : Fn<R (C::*)(A...)> {};

template <class F> constexpr bool IS_MEMBER_FN = std::is_member_function_pointer_v<F>;

// An argument as the callee takes it: non-const references to objects and structs bind to the instance.
template <class A> decltype(auto) Arg(const Value& v) {
    if constexpr (std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>) {
        using E = std::remove_reference_t<A>;
        // Binds to the instance inside the Value, so changes the callee makes are seen by whoever
        // holds it. A C++ reference cannot be null, so null throws before the call.
        E* p = PointerFrom<E>(v);
        if (!p) throw Error("a " + TypeOf<E>()->fullName() + " was expected, got null");
        return static_cast<E&>(*p);
    } else {
        // Const references land here too: the callee gets a temporary converted from the Value,
        // which lives only until the call is over. It must not keep the reference.
        return FromValue<std::decay_t<A>>(v);
    }
}

// Callers name R explicitly, so that a function returning a reference is recognised: its result is
// borrowed and still refers to the original. A result returned by value is a temporary and has to
// be copied.
template <class R> Value Return(R&& r) {
    if constexpr (std::is_lvalue_reference_v<R>)
        return ToValue(r, true);
    else
        return ToValue(r);
}

// skip drops leading parameters that are not arguments, namely the instance a lambda takes first.
// The rest are renumbered: (T&, int, float) with skip 1 gives arg0 for the int and arg1 for the
// float. Params can replace these names later.
template <class Args> std::vector<Parameter> ParametersOf(size_t skip) {
    std::vector<Parameter> out;
    [&]<size_t... I>(std::index_sequence<I...>) {
        (out.push_back(Parameter{"arg" + std::to_string(I), TypeOf<std::tuple_element_t<I, Args>>(), false, {}}), ...);
    }
    (std::make_index_sequence<std::tuple_size_v<Args>>{});
    out.erase(out.begin(), out.begin() + static_cast<long>(std::min(skip, out.size())));
    for (size_t i = 0; i < out.size(); ++i) out[i].name = "arg" + std::to_string(i);
    return out;
}

// Calls f on a target of type T (instance) or none (static), arguments converted from Values.
template <class T, bool INSTANCE, class F> Method::Invoker MakeInvoker(F f) {
    using Tr = Fn<F>;
    using Args = typename Tr::Args;
    using R = typename Tr::Ret;
    // The invoker does not check the number of arguments: the span must hold a value for each
    // declared parameter, so defaults have to be filled in before the call. C++ leaves open in
    // which order the arguments are converted.
    constexpr size_t N = std::tuple_size_v<Args>;
    if constexpr (IS_MEMBER_FN<F>) {
        using C = typename Tr::Class;
        return [f](void* target, std::span<const Value> a) -> Value {
            // A void pointer may only be cast back to the type it came from, here T. The second
            // cast then moves to the base C, which need not lie at the start of T; casting
            // straight to C would skip that shift.
            C* self = static_cast<C*>(static_cast<T*>(target));
            return [&]<size_t... I>(std::index_sequence<I...>)->Value {
                if constexpr (std::is_void_v<R>) {
                    (self->*f)(Arg<std::tuple_element_t<I, Args>>(a[I])...);
                    return Value();
                } else {
                    return Return<R>((self->*f)(Arg<std::tuple_element_t<I, Args>>(a[I])...));
                }
            }
            (std::make_index_sequence<N>{});
        };
    } else if constexpr (INSTANCE) {
        static_assert(N >= 1, "an instance method needs the instance as its first parameter");
        {
            using Self = std::tuple_element_t<0, Args>;
            return [f](void* target, std::span<const Value> a) -> Value {
                T* self = static_cast<T*>(target);
                return [&]<size_t... I>(std::index_sequence<I...>)->Value {
                    // decltype(auto) keeps a reference result a reference, so that Return can
                    // borrow it; plain auto would make a copy here.
                    auto call = [&]() -> decltype(auto) {
                        if constexpr (std::is_pointer_v<Self>)
                            return f(self, Arg<std::tuple_element_t<I + 1, Args>>(a[I])...);
                        else
                            return f(*self, Arg<std::tuple_element_t<I + 1, Args>>(a[I])...);
                    };
                    if constexpr (std::is_void_v<R>) {
                        call();
                        return Value();
                    } else {
                        return Return<R>(call());
                    }
                }
                (std::make_index_sequence<N - 1>{});
            };
        }
    } else {
        // A static function has no instance, so the target is ignored and may be null.
        return [f](void*, std::span<const Value> a) -> Value {
            return [&]<size_t... I>(std::index_sequence<I...>)->Value {
                if constexpr (std::is_void_v<R>) {
                    f(Arg<std::tuple_element_t<I, Args>>(a[I])...);
                    return Value();
                } else {
                    return Return<R>(f(Arg<std::tuple_element_t<I, Args>>(a[I])...));
                }
            }
            (std::make_index_sequence<N>{});
        };
    }
}

template <class T> void SetUpClassOps(Type& t) {
    Type::Setup s{t};
    s.Ops() = MakeOps<T>();
    // A ToString member that returns text becomes the type's text form by itself, so a
    // registration needs ToText only when T has none or another form is wanted.
    if constexpr (requires(const T& v) {
                      { v.ToString() } -> std::convertible_to<std::string>;
                  })
        s.SetToText([](const void* p) { return static_cast<const T*>(p)->ToString(); });
}

}  // namespace detail

// Builds one class or struct type. Members are added in declaration order.
template <class T> class Class {
public:
    // TypeOf hands out const types, and the builder is what completes them, hence the const_cast.
    // The entry may exist already because another registration referred to T first; it is then
    // filled in, not replaced.
    explicit Class(std::string fullName, Kind kind = Kind::Class) : _t(const_cast<Type&>(*TypeOf<T>())) {
        Type::Setup s{_t};
        s.Name(std::move(fullName));
        s.SetKind(kind);
        s.SetRegistered();
        detail::SetUpClassOps<T>(_t);
        // Published once name, kind and operations are set. The members are added by the calls
        // chained after the constructor, so they are not there yet at this point.
        Registry::Instance().Publish(_t);
    }

    template <class B> Class& Base() {
        static_assert(std::is_base_of_v<B, T>);
        // The cast goes through T so that the compiler can shift the address: when B is the second
        // base of T, its part usually starts behind the first one, and an unshifted pointer would
        // read the wrong data.
        Type::Setup{_t}.SetBase(TypeOf<B>(), [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); });
        return *this;
    }
    template <class I> Class& Interface() {
        static_assert(std::is_base_of_v<I, T>);
        Type::Setup{_t}.AddInterface(TypeOf<I>(), [](void* p) -> void* { return static_cast<I*>(static_cast<T*>(p)); });
        return *this;
    }

    // Before any member: the type and the members added after are reachable by scripts. After a member:
    // that member only.
    Class& Scriptable(bool on = true) {
        // Acts on whatever was added last. An indexer clears both pointers, so a call right after
        // one again changes the type and the default for later members, not the indexer.
        if (_lastField) {
            _lastField->scriptable = on;
        } else if (_lastMethod) {
            for (reflect::Method* m : _lastMethods) m->scriptable = on;
        } else {
            Type::Setup{_t}.SetScriptable(on);
            _defaultScriptable = on;
        }
        return *this;
    }
    // The last field or property is left out of JSON records.
    Class& NotSerialized() {
        // Does nothing when the last member is a method, a constructor or an indexer.
        if (_lastField) _lastField->serialized = false;
        return *this;
    }
    // The last member is hidden from scripts and lookups (still written to JSON when it is a field).
    Class& Private() {
        // Also takes the member off the script allow-list, so a Scriptable() chained after this
        // would put it back there while isPublic stays false.
        if (_lastField) _lastField->isPublic = false, _lastField->scriptable = false;
        if (_lastMethod) _lastMethod->isPublic = false, _lastMethod->scriptable = false;
        return *this;
    }

    // Instance data member (possibly of a base) or static data member.
    template <class M, class C> Class& Field(std::string name, M C::*pm) {
        // C is deduced from the pointer and may be a base: &T::x has a type that names the class
        // declaring x. M C::* converts to a member pointer of T where it is used.
        static_assert(std::is_base_of_v<C, T> || std::is_same_v<C, T>);
        auto f = NewField(std::move(name), TypeOf<M>(), false, false);
        f->get = [pm](const void* t) { return ToValue(static_cast<const T*>(t)->*pm, true); };
        // A const member, or one that cannot be assigned, gets no setter. An unset set therefore
        // means that the field is read-only.
        if constexpr (!std::is_const_v<M> && std::is_copy_assignable_v<M>)
            f->set = [pm](void* t, const Value& v) { static_cast<T*>(t)->*pm = FromValue<M>(v); };
        // Direct access only where the registry's type is exactly the member's C++ type.
        if constexpr (detail::INLINE_ELEMENT<M>)
            if (TypeOf<M>()->native() == typeid(std::remove_cv_t<M>))
                f->address = [pm](void* t) -> void* {
                    return const_cast<std::remove_const_t<M>*>(&(static_cast<T*>(t)->*pm));
                };
        return AddField(std::move(f));
    }
    template <class M> Class& Field(std::string name, M* p) {
        auto f = NewField(std::move(name), TypeOf<M>(), true, false);
        f->get = [p](const void*) { return ToValue(*p, true); };
        if constexpr (!std::is_const_v<M> && std::is_copy_assignable_v<M>)
            f->set = [p](void*, const Value& v) { *p = FromValue<M>(v); };
        // Where int64_t is long, a long long has the Type of int64_t, whose native type differs,
        // so it gets no address and is reached through get and set. Members holding pointers or
        // handles get none either, as their Type is that of the pointee.
        if constexpr (detail::INLINE_ELEMENT<M>)
            if (TypeOf<M>()->native() == typeid(std::remove_cv_t<M>))
                f->address = [p](void*) -> void* { return const_cast<std::remove_const_t<M>*>(p); };
        return AddField(std::move(f));
    }

    // Instance property: a const member getter or a lambda (const T&) -> R; an optional setter, a member
    // function or a lambda (T&, V).
    template <class G> Class& Property(std::string name, G getter) {
        return Prop(std::move(name), getter, nullptr, false);
    }
    template <class G, class S> Class& Property(std::string name, G getter, S setter) {
        return Prop(std::move(name), getter, setter, false);
    }
    // Static property: getter () -> R and optional setter (V).
    template <class G> Class& StaticProperty(std::string name, G getter) {
        return Prop(std::move(name), getter, nullptr, true);
    }
    template <class G, class S> Class& StaticProperty(std::string name, G getter, S setter) {
        return Prop(std::move(name), getter, setter, true);
    }

    // A member function (instance), a plain function pointer (static), or a lambda whose first parameter is
    // the instance (T&, const T& or T*).
    template <class F> Class& Method(std::string name, F f) {
        // A captureless lambda is still a class object and not a function pointer, so it counts as
        // an instance method and needs the instance as its first parameter. To register one as
        // static, use StaticMethod.
        constexpr bool INSTANCE = detail::IS_MEMBER_FN<F> || !std::is_pointer_v<F>;
        return AddMethod<INSTANCE>(std::move(name), f, INSTANCE && !detail::IS_MEMBER_FN<F> ? 1 : 0);
    }
    // A member function picked by signature among overloads: Overload<void(const Vector3&, Space)>("Translate", &T::Translate).
    template <class Sig, class C> Class& Overload(std::string name, Sig C::*f) { return Method(std::move(name), f); }
    // Naming Sig fixes the signature, which lets the compiler choose one function from an
    // overloaded name; Method alone could not deduce F there.
    template <class Sig> Class& Overload(std::string name, Sig* f) { return Method(std::move(name), f); }
    // Any callable as a static method (operators such as "op_Addition", casts "op_Implicit"/"op_Explicit").
    template <class F> Class& StaticMethod(std::string name, F f) { return AddMethod<false>(std::move(name), f, 0); }
    // A generic method definition: `make` gets the type arguments and returns the invoker, or null when
    // they do not fit. Parameters are given as types.
    Class& GenericMethod(std::string name, int arity, const Type* returnType, std::vector<const Type*> params,
                         std::function<reflect::Method::Invoker(std::span<const Type* const>)> make,
                         bool isStatic = false);

    // Indexed access: a getter (member function or lambda (const T&, I...) -> R) and an optional setter
    // (lambda (T&, I..., V)).
    template <class G> Class& Indexer(G getter) { return AddIndexer(getter, nullptr); }
    template <class G, class S> Class& Indexer(G getter, S setter) { return AddIndexer(getter, setter); }

    // Constructor T(A...).
    template <class... A> Class& Constructor() {
        auto m = std::make_unique<reflect::Method>();
        m->name = ".ctor";
        m->declaringType = &_t;
        m->returnType = &_t;
        // Constructors are static: the invoker makes the instance and ignores its target.
        m->isStatic = true;
        m->isConstructor = true;
        m->scriptable = _defaultScriptable;
        m->parameters = detail::ParametersOf<std::tuple<A...>>(0);
        const Type* self = &_t;
        m->invoker = [self](void*, std::span<const Value> a) -> Value {
            return [&]<size_t... I>(std::index_sequence<I...>)->Value {
                // The new instance passes straight to Construct, which takes ownership. If
                // converting an argument throws, no instance has been constructed.
                return Construct(self, new T(detail::Arg<A>(a[I])...));
            }
            (std::index_sequence_for<A...>{});
        };
        Last(&Type::Setup{_t}.AddConstructor(std::move(m)));
        return *this;
    }

    // Names of the last method's (or constructor's) parameters.
    Class& Params(std::initializer_list<const char*> names) {
        // Surplus names are ignored, and parameters without a name here keep their argN.
        if (_lastMethod) {
            size_t i = 0;
            for (const char* n : names)
                if (i < _lastMethod->parameters.size()) _lastMethod->parameters[i++].name = n;
        }
        return *this;
    }
    // Default values of the last method's trailing parameters, in order.
    template <class... D> Class& Defaults(D&&... values) {
        if (_lastMethod) {
            std::vector<Value> vs{ToValue(values)...};
            auto& ps = _lastMethod->parameters;
            // Aligns the values with the end of the list: with three parameters and one value,
            // first is 2 and only the last parameter gets a default. With more values than
            // parameters, first is 0 and the surplus at the end is dropped.
            size_t first = ps.size() >= vs.size() ? ps.size() - vs.size() : 0;
            for (size_t i = 0; i < vs.size() && first + i < ps.size(); ++i) {
                ps[first + i].hasDefault = true;
                ps[first + i].defaultValue = std::move(vs[i]);
            }
        }
        return *this;
    }

    // A text form (the struct's ToString, a date-time's ISO text) and its reverse.
    Class& ToText(std::function<std::string(const T&)> f) {
        Type::Setup{_t}.SetToText([f](const void* p) { return f(*static_cast<const T*>(p)); });
        return *this;
    }
    Class& FromText(std::function<bool(std::string_view, T&)> f) {
        // f writes into an instance that already exists and reports by its result whether the text
        // could be read.
        Type::Setup{_t}.SetFromText([f](std::string_view s, void* p) { return f(s, *static_cast<T*>(p)); });
        return *this;
    }
    // JSON holds the type as its text form.
    Class& JsonAsText() {
        Type::Setup{_t}.SetJsonAsText(true);
        return *this;
    }
    // Runs when JSON reading has set an instance's members (a base's check runs before the type's own).
    // Throwing refuses the value: a struct then keeps what it held before the read.
    Class& AfterRead(std::function<void(T&)> f) {
        Type::Setup{_t}.SetAfterRead([f](void* p) { f(*static_cast<T*>(p)); });
        return *this;
    }

    const Type* type() const { return &_t; }
    operator const Type*() const { return &_t; }

private:
    // Takes ownership of p. A struct goes into a box and travels by value; another type goes into
    // a shared_ptr, which ToValue records as the owner, so the instance lives as long as something
    // refers to it.
    static Value Construct(const Type* self, T* p) {
        if (self->kind() == Kind::Struct) return Value(StructBox(self, p));
        std::shared_ptr<T> owned(p);
        Value r = ToValue(owned);
        return r;
    }

    std::unique_ptr<reflect::Field> NewField(std::string name, const Type* type, bool isStatic, bool isProperty) {
        auto f = std::make_unique<reflect::Field>();
        f->name = std::move(name);
        f->declaringType = &_t;
        f->type = type;
        f->isStatic = isStatic;
        f->isProperty = isProperty;
        // Copied at the time of adding: a later change of the default does not reach members that
        // exist already.
        f->scriptable = _defaultScriptable;
        return f;
    }
    Class& AddField(std::unique_ptr<reflect::Field> f) {
        // The type owns the field from here on. The builder keeps a bare pointer so that calls
        // chained after this one can still adjust it.
        _lastField = &Type::Setup{_t}.AddField(std::move(f));
        _lastMethod = nullptr;
        _lastMethods.clear();
        return *this;
    }
    // At most one of _lastField and _lastMethod is set. Scriptable looks at the field first, so a
    // field left in place here would receive settings meant for the method.
    void Last(reflect::Method* m) {
        _lastField = nullptr;
        _lastMethod = m;
        _lastMethods = {m};
    }

    template <class G, class S> Class& AddIndexer(G getter, S setter) {
        constexpr bool MEMBER = detail::IS_MEMBER_FN<G>;
        auto i = std::make_unique<reflect::Indexer>();
        i->declaringType = &_t;
        i->type = TypeOf<std::decay_t<typename detail::Fn<G>::Ret>>();
        // The index parameters come from the getter alone. A member getter has no instance among
        // its parameters, while a lambda takes it first and has it skipped.
        i->parameters = detail::ParametersOf<typename detail::Fn<G>::Args>(MEMBER ? 0 : 1);
        i->scriptable = _defaultScriptable;
        i->get = detail::MakeInvoker<T, true>(getter);
        // The setter receives the indices followed by the new value: for (T&, int, float), a[0] is
        // the index and a[1] the value. A nullptr setter leaves set empty and the indexer
        // read-only.
        if constexpr (!std::is_same_v<S, std::nullptr_t>) i->set = detail::MakeInvoker<T, true>(setter);
        Type::Setup{_t}.AddIndexer(std::move(i));
        _lastField = nullptr;
        _lastMethod = nullptr;
        _lastMethods.clear();
        return *this;
    }

    template <class G, class S> Class& Prop(std::string name, G getter, S setter, bool isStatic) {
        using GR = std::decay_t<typename detail::Fn<G>::Ret>;
        auto f = NewField(std::move(name), TypeOf<GR>(), isStatic, true);
        // The shape of the getter decides the call: a member function runs on the instance, a
        // function without parameters is static, and anything else gets the instance as const T&.
        f->get = [getter](const void* t) -> Value {
            if constexpr (detail::IS_MEMBER_FN<G>) {
                using C = typename detail::Fn<G>::Class;
                return detail::Return<typename detail::Fn<G>::Ret>(
                    (static_cast<C*>(static_cast<T*>(const_cast<void*>(t)))->*getter)());
            } else if constexpr (std::tuple_size_v<typename detail::Fn<G>::Args> == 0) {
                return detail::Return<typename detail::Fn<G>::Ret>(getter());
            } else {
                return detail::Return<typename detail::Fn<G>::Ret>(getter(*static_cast<const T*>(t)));
            }
        };
        if constexpr (!std::is_same_v<S, std::nullptr_t>) {
            f->set = [setter](void* t, const Value& v) {
                using SArgs = typename detail::Fn<S>::Args;
                // The number of parameters tells static from instance setters: one parameter is
                // just the value, two are the instance and the value. An instance lambda that
                // leaves out T& would be called as a static one.
                if constexpr (detail::IS_MEMBER_FN<S>) {
                    using C = typename detail::Fn<S>::Class;
                    (static_cast<C*>(static_cast<T*>(t))->*setter)(
                        FromValue<std::decay_t<std::tuple_element_t<0, SArgs>>>(v));
                } else if constexpr (std::tuple_size_v<SArgs> == 1) {
                    setter(FromValue<std::decay_t<std::tuple_element_t<0, SArgs>>>(v));
                } else {
                    setter(*static_cast<T*>(t), FromValue<std::decay_t<std::tuple_element_t<1, SArgs>>>(v));
                }
            };
        }
        return AddField(std::move(f));
    }

    template <bool INSTANCE, class F> Class& AddMethod(std::string name, F f, size_t skip) {
        using Tr = detail::Fn<F>;
        auto m = std::make_unique<reflect::Method>();
        m->name = std::move(name);
        m->declaringType = &_t;
        // Decayed, so a method returning const X& has the same return type as one returning X.
        // Whether the result is borrowed is settled in the invoker.
        m->returnType = TypeOf<std::decay_t<typename Tr::Ret>>();
        m->isStatic = !INSTANCE;
        m->scriptable = _defaultScriptable;
        m->parameters = detail::ParametersOf<typename Tr::Args>(skip);
        m->invoker = detail::MakeInvoker<T, INSTANCE>(f);
        Last(&Type::Setup{_t}.AddMethod(std::move(m)));
        return *this;
    }

    // Refers to the registry's own entry, so nothing is lost when the builder goes away at the end
    // of the registration.
    Type& _t;
    reflect::Field* _lastField = nullptr;
    reflect::Method* _lastMethod = nullptr;
    // The methods Scriptable marks after a method was added; Last leaves just the newest one in
    // it.
    std::vector<reflect::Method*> _lastMethods;
    bool _defaultScriptable = false;
};

// A value type: copied on assignment, fields compared member-wise.
template <class T> class Struct : public Class<T> {
public:
    // Kind::Struct is what changes the behaviour: ToValue and Construct then box copies where a
    // class would be held by reference.
    explicit Struct(std::string fullName) : Class<T>(std::move(fullName), Kind::Struct) {}
};

// An interface type (an abstract base that classes list with Interface<I>()).
template <class T> class Interface : public Class<T> {
public:
    explicit Interface(std::string fullName) : Class<T>(std::move(fullName), Kind::Interface) {}
};

template <class E> class Enum {
public:
    // Sets no kind, unlike Class, because MakeType has already marked the type as an enum and
    // recorded its underlying type.
    explicit Enum(std::string fullName) : _t(const_cast<Type&>(*TypeOf<E>())) {
        Type::Setup s{_t};
        s.Name(std::move(fullName));
        s.SetRegistered();
        Registry::Instance().Publish(_t);
    }
    Enum& Value(std::string name, E v);
    Enum& Flags() {
        Type::Setup{_t}.SetFlags(true);
        return *this;
    }
    Enum& Scriptable(bool on = true) {
        Type::Setup{_t}.SetScriptable(on);
        // Marks the members added so far; Value copies the flag of the type into those that
        // follow. Scriptable may therefore stand before or after the members.
        for (auto& f : _t.fields()) f->scriptable = on;
        return *this;
    }
    operator const Type*() const { return &_t; }

private:
    Type& _t;
};

template <class E> Enum<E>& Enum<E>::Value(std::string name, E v) {
    Type::Setup s{_t};
    // Runs before the name is moved into the field below; in the other order the member would be
    // recorded with an emptied name.
    s.AddEnumMember(name, static_cast<int64_t>(v));
    // Members are also static fields of the enum type, so `TestEnum.A` resolves like any static field.
    auto f = std::make_unique<reflect::Field>();
    f->name = std::move(name);
    f->declaringType = &_t;
    f->type = &_t;
    f->isStatic = true;
    f->scriptable = _t.scriptable();
    f->serialized = false;
    const Type* t = &_t;
    int64_t n = static_cast<int64_t>(v);
    // Inside this class the plain name Value means the member function, so the value type has to
    // be written as reflect::Value. The number is captured, so reading the member needs no
    // instance.
    f->get = [t, n](const void*) { return reflect::Value(EnumValue{t, n}); };
    s.AddField(std::move(f));
    return *this;
}

template <class T>
Class<T>& Class<T>::GenericMethod(std::string name, int arity, const Type* returnType, std::vector<const Type*> params,
                                  std::function<reflect::Method::Invoker(std::span<const Type* const>)> make,
                                  bool isStatic) {
    auto m = std::make_unique<reflect::Method>();
    m->name = std::move(name);
    m->declaringType = &_t;
    m->returnType = returnType;
    m->isStatic = isStatic;
    m->scriptable = _defaultScriptable;
    // A definition has no invoker and cannot be called itself. Callers first pass the type
    // arguments to makeGeneric and then invoke the method it returns.
    m->genericArity = arity;
    for (size_t i = 0; i < params.size(); ++i)
        m->parameters.push_back({"arg" + std::to_string(i), params[i], false, {}});
    // Taken before m is moved away. Moving a unique_ptr does not move the Method, so the pointer
    // stays right while the type keeps the method.
    reflect::Method* def = m.get();
    // Made methods are kept for the life of the process, one per list of type arguments.
    auto made = std::make_shared<std::vector<std::pair<std::vector<const Type*>, std::unique_ptr<reflect::Method>>>>();
    // Returns the same Method for the same type arguments. The store is held by shared_ptr because
    // a std::function must be copyable, which a list of unique_ptrs is not. The search and the
    // insertion take no lock.
    m->makeGeneric = [def, make, made](std::span<const Type* const> args) -> const reflect::Method* {
        if (static_cast<int>(args.size()) != def->genericArity) return nullptr;
        std::vector<const Type*> key(args.begin(), args.end());
        for (auto& [k, mm] : *made)
            if (k == key) return mm.get();
        reflect::Method::Invoker inv = make(args);
        // A refusal is not stored, so make is asked again the next time the same arguments come.
        if (!inv) return nullptr;
        // Copies the definition when the method is first made, so names, defaults and script
        // access set after GenericMethod returned are included. Changes after that no longer reach
        // it. Arity 0 and no makeGeneric mark it as an ordinary method.
        auto mm = std::make_unique<reflect::Method>(*def);
        mm->genericArity = 0;
        mm->makeGeneric = nullptr;
        mm->invoker = std::move(inv);
        made->emplace_back(std::move(key), std::move(mm));
        // The list may reallocate as it grows, but that moves only the unique_ptrs. Method
        // pointers handed out earlier stay valid.
        return made->back().second.get();
    };
    Last(&Type::Setup{_t}.AddMethod(std::move(m)));
    return *this;
}

}  // namespace engine::reflect
