// Host members of numbers as C# gives them: MaxValue and MinValue of every numeric type and decimal,
// the special values of float and double, Parse, and ToString(format) of every number.
#include "script/runtime/HostMembers.h"

#include "script/runtime/NumberFormat.h"
#include "script/runtime/ScriptError.h"
#include "script/runtime/TypeConversions.h"

#include "engine/reflect/Builder.h"

#include <cmath>
#include <limits>

namespace script {

using reflect::Kind;
using Args = std::span<const reflect::Value>;

namespace {

reflect::Registry& Reg() { return reflect::Registry::Instance(); }

// The value is moved into the getter's closure and copied out on each read, so a constant needs no
// storage of its own besides the registered field. The field's type is the number type itself, as
// in C#, where int.MaxValue is an int.
void AddConstant(Type& t, const char* name, reflect::Value value) {
    host::AddStaticField(t, name, &t, [value = std::move(value)] { return value; });
}

// Uses lowest() for MinValue because min() of a floating type is its smallest positive normal
// value: for float that is about 1.18e-38, where C# gives about -3.40e38. For integer types the
// two agree, as with -128 for int8_t.
template <class T> void AddRange(Type& t) {
    AddConstant(t, "MaxValue", reflect::Value(std::numeric_limits<T>::max()));
    AddConstant(t, "MinValue", reflect::Value(std::numeric_limits<T>::lowest()));
}

template <class T> void AddFloatingMembers(Type& t) {
    using L = std::numeric_limits<T>;
    AddConstant(t, "NaN", reflect::Value(L::quiet_NaN()));
    AddConstant(t, "PositiveInfinity", reflect::Value(L::infinity()));
    AddConstant(t, "NegativeInfinity", reflect::Value(-L::infinity()));
    // In C# Epsilon is the smallest positive value, about 1.4e-45 for float, so it comes from
    // denorm_min(). The C++ epsilon() is the gap after 1, about 1.19e-7, and would be wrong here.
    AddConstant(t, "Epsilon", reflect::Value(L::denorm_min()));
    const Type* b = Reg().Primitive(Kind::Bool);
    // Widening a float to double keeps NaN and the infinities, so one body serves both floating
    // types.
    host::AddMethod(t, {"IsNaN", b, {&t}, [](void*, Args a) { return reflect::Value(std::isnan(a[0].AsDouble())); },
                        true});
    host::AddMethod(t, {"IsInfinity", b, {&t},
                        [](void*, Args a) { return reflect::Value(std::isinf(a[0].AsDouble())); }, true});
}

}  // namespace

namespace host {

// The switch adds the constants that depend on the C++ type, and Parse follows for whatever type
// was passed in, decimal included.
void AddNumberMembers(Type& t) {
    switch (t.kind()) {
        case Kind::Int8: AddRange<int8_t>(t); break;
        case Kind::UInt8: AddRange<uint8_t>(t); break;
        case Kind::Int16: AddRange<int16_t>(t); break;
        case Kind::UInt16: AddRange<uint16_t>(t); break;
        case Kind::Int32: AddRange<int32_t>(t); break;
        case Kind::UInt32: AddRange<uint32_t>(t); break;
        case Kind::Int64: AddRange<int64_t>(t); break;
        case Kind::UInt64: AddRange<uint64_t>(t); break;
        case Kind::Float:
            AddRange<float>(t);
            AddFloatingMembers<float>(t);
            break;
        case Kind::Double:
            AddRange<double>(t);
            AddFloatingMembers<double>(t);
            break;
        default:
            // Decimal is recognised by the identity of its type object, not by a kind. Another
            // type that lands here gets no constants.
            if (&t == DecimalType()) {
                // Read through the value model's own conversion, which decides the range it holds.
                for (auto [name, text] : {std::pair{"MaxValue", "79228162514264337593543950335"},
                                          std::pair{"MinValue", "-79228162514264337593543950335"}})
                    AddStaticField(t, name, &t, [text] {
                        // The conversion runs at each read of the field, not at registration.
                        // Capturing the bare pointer is enough, since a string literal lives as
                        // long as the process.
                        return TypeConversions::ConvertType(Value::String(text), DecimalType()).ToReflect();
                    });
            }
            break;
    }
    const Type* self = &t;
    AddMethod(t, {"Parse", &t, {Reg().String()}, [self](void*, Args a) {
                      return NumberFormat::Parse(RequireText(a[0], "s"), self).ToReflect();
                  },
                  true});
}

// ToString(format) sits on the object root, beside ToString(), so that every value's call site reaches it:
// numbers and enumeration values take a format, other values have none.
void AddRootMembers(Type& root) {
    // A format argument that is not a string counts as the empty format, which gives a number's
    // plain text and an enumeration value's "G" form.
    AddMethod(root, {"ToString", Reg().String(), {Reg().String()}, [](void* p, Args a) {
                         Value v = Value::FromReflect(Self(p));
                         std::string_view format = a[0].IsString() ? std::string_view(a[0].AsString()) : "";
                         if (NumberFormat::IsNumber(v)) return reflect::Value(NumberFormat::Format(v, format));
                         if (v.tag() == Value::Tag::Enum) return reflect::Value(NumberFormat::FormatEnum(v, format));
                         throw ScriptError(TypeName(TypeConversions::GetType(v)) +
                                           " has no ToString(format): only numbers and enumeration values take "
                                           "a format");
                     }});
}

}  // namespace host

}  // namespace script
