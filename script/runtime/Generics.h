#pragma once
// The generic List`1 and Dictionary`2 of scripts, and the members scripts use on lists, arrays,
// dictionaries, texts and every value (ToString). Lists are the registry's list types (ListOf), arrays its
// array types (ArrayOf), dictionaries its string-keyed map types (MapOf: keys of other types are held as
// their texts).

#include "script/runtime/Value.h"

#include <span>

namespace script {

struct Generics {
    static const Type* Make(const Type* definition, std::span<const Type* const> args);
    // Adds the interpreter's members to a list, array, map or text type on first use.
    static void EnsureMembers(const Type* type);

    // Element access of lists and arrays held by a registry value (script-made lists, or native containers
    // reached through a field).
    static size_t Count(const reflect::Value& list);
    static reflect::Value Get(const reflect::Value& list, size_t i);
    static void SetAt(const reflect::Value& list, size_t i, const reflect::Value& v);
    static void Append(const reflect::Value& list, const reflect::Value& v);
    // Whether `m` is the Add of a list type made here, which calls Append on its target.
    static bool IsListAdd(const reflect::Method* m);
    // A new array of an array type with the given lengths, every element the default of the element type.
    static Value NewArray(const Type* arrayType, std::span<const int32_t> lengths);
    // The lengths of an array's dimensions.
    static std::vector<int32_t> Lengths(const reflect::Value& array);
};

}  // namespace script
