#pragma once
// The members of the host library that scripts use as C# gives them, beside the core ones of Generics:
// texts (indexer, Split, string.Join, string.Format), Console's format writes, numbers (Parse, MaxValue,
// MinValue, NaN..., ToString(format)), List.Sort, and dictionaries enumerated as KeyValuePair values.
// Generics::EnsureMembers adds them to a type the first time a script reaches it.
//
// Sources: TextMembers.cpp (texts, composite formats, Console), NumberMembers.cpp (numbers),
// CollectionMembers.cpp (Sort, KeyValuePair).

#include "script/runtime/Value.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace script {

struct HostMembers {
    // Types that get members here and none from Generics (the numeric types and decimal).
    static bool Covers(const Type* type);
    // Adds this file's members for the type's kind (texts, lists, numbers, the object root).
    static void Add(Type& type);
    // Console.WriteLine(format, arg...) and Console.Write(format, arg...).
    static void AddConsoleFormats(Type& console);

    // C#'s composite format: "{0}", "{1,5}", "{0,-8:F2}", "{{" and "}}"; a malformed format, or an index
    // past the arguments, fails with a script error.
    static std::string CompositeFormat(std::string_view format, std::span<const Value> args);

    // KeyValuePair`2 closed over a key and a value type; null for another definition.
    static const Type* MakeGeneric(const Type* definition, std::span<const Type* const> args);
    // The entries of a script dictionary in insertion order, as KeyValuePair values: of `wanted` when it
    // is a KeyValuePair type (keys and values converted to its types), else over string keys.
    static std::vector<Value> Entries(const Value& map, const Type* wanted);
};

// Shared by the member files.
namespace host {

struct MethodSpec {
    const char* name;
    const Type* returnType;
    std::vector<const Type*> params;
    reflect::Method::Invoker invoker;
    bool isStatic = false;
};
void AddMethod(Type& t, MethodSpec spec);
// A read-only static field whose value `get` gives.
void AddStaticField(Type& t, const char* name, const Type* type, std::function<reflect::Value()> get);
// The registry value an instance member of a text, list or the object root works on.
inline reflect::Value& Self(void* target) { return *static_cast<reflect::Value*>(target); }
// A text argument that may not be null (C#'s ArgumentNullException).
const std::string& RequireText(const reflect::Value& v, const char* parameter);

void AddTextMembers(Type& string);
void AddNumberMembers(Type& number);
void AddRootMembers(Type& root);
void AddListMembers(Type& list);

}  // namespace host

}  // namespace script
