#pragma once
// The interpreter's value toolbox: type names to types, literal texts to values, conversions between
// types, the binary operators, and the scores that choose overloads, indexers, constructors and casts.
// Only types and members on the registry's script allow-list are visible here.

#include "script/runtime/Value.h"

#include <climits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace script {

// A method group: the overloads of one name on one type, and the choice among them.
class MethodDesc {
public:
    MethodDesc(const Type* parentType, std::string name);

    std::vector<const reflect::Method*> overloads;
    const Type* _parentType = nullptr;
    std::string _name = "(Anonymous)";

    // The best overload for the argument types (null for a null argument); generic definitions take
    // `genericParams` when their count fits. `returnType` is wanted by cast operators only.
    const reflect::Method* resolveMethod(std::span<const Type* const> types, std::span<const Type* const> genericParams,
                                         const Type* returnType) const;
    std::string ToString() const;
};

class TypeConversions {
public:
    static constexpr int32_t IMPOSSIBLE = INT32_MAX;

    static const Type* ResolveType(const std::string& typeName);
    static const Type* MakeArrayType(const Type* ta, int v);
    // Generic types: a definition ("List`1") closed over type arguments; null when they do not fit.
    static const Type* MakeGenericType(const Type* definition, std::span<const Type* const> args);

    static Value ParseLitteral(std::u16string_view litteral);
    static std::string StripTypeQualifiers(const std::string& str);
    static std::u16string StringSubstitutions(std::u16string_view str);

    static Value Operation(const Value& a, const Value& b, std::string_view operatorStr);
    static bool InstancesAreEqual(const Value& a, const Value& b);
    // `a.Equals(b)`: texts, numbers, booleans, characters and enum values by value, structs field by field,
    // everything else by identity.
    static bool ValueEquals(const Value& a, const Value& b);
    static Value ConvertType(const Value& obj, const Type* wantedType);
    // The common changes between numbers (the same results as ConvertType); false when not one of them.
    static bool QuickConvert(const Value& v, const Type* t, Value& out) {
        using K = reflect::Kind;
        using T = Value::Tag;
        T tag = v.tag();
        switch (t->kind()) {
            case K::Int32:
                if (tag == T::Int32) return out = v, true;
                if (tag == T::Int64 && v.RawInt() >= INT32_MIN && v.RawInt() <= INT32_MAX)
                    return out = Value::Int32(static_cast<int32_t>(v.RawInt())), true;
                return false;
            case K::Int64:
                if (tag == T::Int64) return out = v, true;
                if (tag == T::Int32) return out = Value::Int64(v.RawInt()), true;
                return false;
            case K::Double:
                if (tag == T::Double) return out = v, true;
                if (tag == T::Int32 || tag == T::Int64)
                    return out = Value::Double(static_cast<double>(v.RawInt())), true;
                return false;
            case K::Float:
                if (tag == T::Float) return out = v, true;
                if (tag == T::Int32 || tag == T::Int64) return out = Value::Float(static_cast<float>(v.RawInt())), true;
                if (tag == T::Double) return out = Value::Float(static_cast<float>(v.AsDouble())), true;
                return false;
            case K::Bool:
                if (tag == T::Bool) return out = v, true;
                return false;
            case K::Object:
                if (tag != T::Object) return out = v, true;
                return false;
            default: return false;
        }
    }
    static Value Convert(const Value& obj, const Type* wantedType) {
        Value out;
        if (wantedType && QuickConvert(obj, wantedType, out)) return out;
        return ConvertType(obj, wantedType);
    }
    static int32_t ConversionScore(const Type* ta, const Type* tb);
    static int32_t ParamsCompatibilityScore(std::span<const reflect::Parameter> pis,
                                            std::span<const Type* const> types);

    static MethodDesc* ResolveMethod(const Type* parentType, const std::string& name);
    static MethodDesc* ResolveOperator(std::string_view operatorStr, const Type* type);
    static const reflect::Indexer* ResolveIndexer(const Type* type, std::span<const Type* const> paramsTypes);
    static const reflect::Method* ResolveConstructor(const Type* type, std::span<const Type* const> paramsTypes);

    static bool CanConvertCast(const Type* startType, const Type* endType);
    static const reflect::Method* GetCast(const Type* startType, const Type* endType);
    static Value ConvertCast(const Value& startObject, const Type* endType);

    static bool isStruct(const Type* t);
    static Value ShallowCopyValues(const Value& obj, const Value& dest);
    static const Type* GetType(const Value& v) { return v.IsNull() ? nullptr : v.GetType(); }
    static std::vector<const Type*> GetTypes(std::span<const Value> v);

    // Standard views of a value.
    static bool TruthValue(const Value& v);
    static int32_t ToInt32(const Value& v);
    static int64_t ToInt64(const Value& v);
    static double ToDouble(const Value& v);
    // The text of a value, as "+" on texts, conversion to text and messages write it.
    static std::string ToText(const Value& v);

    // A default instance of a type: zeros for value types, null for reference types.
    static Value DefaultValue(const Type* t);
    // Invokes a registry method with converted arguments (defaults fill missing ones).
    static Value Invoke(const reflect::Method* m, const Value& target, std::span<const Value> args);

    // Members on the allow-list.
    static const reflect::Field* FindField(const Type* t, std::string_view name);
    static bool Visible(const Type* t);
};

// Full name of a type for messages ("null" when absent).
std::string TypeName(const Type* t);

}  // namespace script
