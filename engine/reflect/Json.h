// Records as JSON through the type registry: keys are member names in declaration order (base members
// first), compact text, doubles in round-trip form with ".0" on whole numbers, enums as numbers, date-times
// as round-trip text, nullable values and unset optionals as null. Reading starts from the record's
// defaults (or its constructor, its arguments taken from the keys of the same names, letter case aside),
// sets the members the text holds and ignores unknown keys. Members registered NotSerialized() are left out.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/reflect/Builder.h"

namespace engine::json {

namespace tape {
class Value;
}

// A text that does not parse or does not fit the record; says where ("/Buckets/0/StartTime: ...").
class JsonError : public std::runtime_error {
public:
    JsonError(std::string pointer, std::string message)
        : std::runtime_error(pointer.empty() ? message : pointer + ": " + message),
          _pointer(std::move(pointer)),
          _message(std::move(message)) {}
    const std::string& pointer() const { return _pointer; }
    const std::string& message() const { return _message; }

private:
    std::string _pointer, _message;
};

// Writing.
std::string Write(const reflect::Type* type, const void* instance);
std::string Write(const reflect::Value& value);
// Write's text appended to `out`, whose storage a caller may keep from one text to the next (saves are
// written again and again at much the same size). On a throw `out` is left as it was.
void WriteTo(std::string& out, const reflect::Type* type, const void* instance);
template <class T> std::string ToJson(const T& value) {
    if constexpr (std::is_same_v<T, reflect::Value>)
        return Write(value);
    else
        return Write(reflect::TypeOf<T>(), &value);
}

// Reading. Each throws JsonError and leaves its target unchanged on any error.
// Reads into an existing instance: members the text holds are set, the others keep their values.
void ReadInto(std::string_view text, const reflect::Type* type, void* instance);
template <class T> void FromJsonInto(std::string_view text, T& out) { ReadInto(text, reflect::TypeOf<T>(), &out); }
// A new record of the type built from the text.
reflect::Value Read(std::string_view text, const reflect::Type* type);
template <class T> T FromJson(std::string_view text) {
    if constexpr (std::is_default_constructible_v<T>) {
        T out{};
        ReadInto(text, reflect::TypeOf<T>(), &out);
        return out;
    } else {
        return Read(text, reflect::TypeOf<T>()).template To<T>();
    }
}

// For loaders that hold a parsed document (prefabs, assets): `pointer` is where `j` sits in it.
void ReadValue(const nlohmann::json& j, const reflect::Type* type, void* instance, const std::string& pointer);
// A new value of the type from a parsed element (an owned instance for classes and containers).
reflect::Value ToValue(const nlohmann::json& j, const reflect::Type* type, const std::string& pointer);
// A value of no particular type: null, bool, long, double, string, list or map.
reflect::Value DynamicValue(const nlohmann::json& j);
// The same two for a value of a flat table (below); the table and its text must outlive the reading.
void ReadFlatValue(const tape::Value& j, const reflect::Type* type, void* instance, const std::string& pointer);
reflect::Value FlatToValue(const tape::Value& j, const reflect::Type* type, const std::string& pointer);
// Save texts: parsed without a document tree, into one flat table of values (engine/reflect/JsonTape.h),
// and read by the same rules as ReadValue reads a parsed document, with the same results, pointers and
// skipped values. Strings are views of the text where they hold no escapes: the text must outlive the
// reading.
class FlatDocument {
public:
    FlatDocument();
    ~FlatDocument();
    FlatDocument(const FlatDocument&) = delete;
    FlatDocument& operator=(const FlatDocument&) = delete;
    // False for a text that is not JSON, holds a number beyond a double's range or nests deeper than
    // MAX_JSON_DEPTH: such a text is for nlohmann's parser, whose error (or document) is the one to use.
    bool Parse(std::string_view text);
    // The top value's kind as nlohmann names it: "object", "array", "string", "number", "boolean", "null".
    const char* TopTypeName() const;
    bool TopIsObject() const;
    // As ReadValue(top, type, instance, ""). These three throw JsonError unless Parse succeeded.
    void ReadInto(const reflect::Type* type, void* instance) const;

private:
    tape::Value Top() const;
    std::unique_ptr<struct FlatTape> _tape;
    bool _parsed = false;
};
// While alive, strings read where a class instance or scene object is expected are passed to `resolve`
// (prefab and asset loaders turn "#Path" and "@Sprites/coin" into references). Nests.
class ScopedReferenceResolver {
public:
    using Resolve =
        std::function<reflect::Value(const std::string& text, const reflect::Type* type, const std::string& pointer)>;
    explicit ScopedReferenceResolver(Resolve resolve);
    ~ScopedReferenceResolver();
    ScopedReferenceResolver(const ScopedReferenceResolver&) = delete;
    ScopedReferenceResolver& operator=(const ScopedReferenceResolver&) = delete;
    static const Resolve* Current();

private:
    Resolve _resolve;
    const Resolve* _previous;
};

// Reading that keeps going (save files): while alive, a value below the top of the text that does not fit
// its member, element or map entry (a wrong type, a number out of range, a text that is no date-time, a
// value its type's AfterRead check refuses) is listed here and that one place keeps what it held: a
// member its default, a new list element or map entry its type's default. Only a text that does not parse
// or whose top does not have the record's shape still throws. Nests; the innermost one collects.
class ScopedSkipBadValues {
public:
    ScopedSkipBadValues();
    ~ScopedSkipBadValues();
    ScopedSkipBadValues(const ScopedSkipBadValues&) = delete;
    ScopedSkipBadValues& operator=(const ScopedSkipBadValues&) = delete;
    // In the order met; each error's pointer names the place.
    const std::vector<JsonError>& skipped() const { return _skipped; }

private:
    std::vector<JsonError> _skipped;
    std::vector<JsonError>* _previous;
};

// Appends a JSON pointer segment, escaping '~' and '/'.
std::string Pointer(const std::string& base, std::string_view key);
// Appends "/" and the key, '~' and '/' escaped, to `out`.
void AppendPointerKey(std::string& out, std::string_view key);

// Where a value stands in a document: the place holding it and its key or index there, made into a JSON
// pointer only when an error names it, so that reading a well-formed file builds no pointer text. Places
// chain on the stack: each outlives those made below it.
struct Place {
    enum class Step { Root, Key, EscapedKey, Index };
    const Place* up = nullptr;
    Step step = Step::Root;
    std::string_view key;  // Key and EscapedKey: the member's name
    size_t index = 0;

    // A member of the document's top object ("/colors").
    static Place Key(std::string_view key) { return {nullptr, Step::Key, key, 0}; }
    static Place Key(const Place& up, std::string_view key) { return {&up, Step::Key, key, 0}; }
    // '~' and '/' written as "~0" and "~1", as Pointer writes them.
    static Place Escaped(const Place& up, std::string_view key) { return {&up, Step::EscapedKey, key, 0}; }
    static Place Index(const Place& up, size_t index) { return {&up, Step::Index, {}, index}; }

    void AppendTo(std::string& out) const;
    std::string Pointer() const;
};
std::string Pointer(const std::string& base, size_t index);

// Number texts as records hold them: "1.0", "0.1", "1E+20"; NaN and infinities as the strings "NaN",
// "Infinity" and "-Infinity".
void AppendDouble(std::string& out, double v);
void AppendFloat(std::string& out, float v);
void AppendString(std::string& out, std::string_view s);

}  // namespace engine::json
