// A dynamically typed value as data, scripts and the console pass it around: null, the primitive kinds with
// exact integer widths, text, enum values, object references, struct copies, lists, maps and functions.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/Object.h"

namespace engine::reflect {

class Type;
class Value;

// Raised by conversions, member access and invocation through the registry.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The value of an enum type, kept as its number.
struct EnumValue {
    const Type* type = nullptr;
    int64_t number = 0;
};

// A reference to an instance of a registered class. Engine objects are held through their handle, so the
// reference reads null once the object is destroyed; other instances are either shared (kept alive by
// `owner`) or borrowed (a raw pointer that the caller keeps valid, e.g. a field of another object).
struct ObjectRef {
    const Type* type = nullptr;  // the most derived registered type known for the instance
    void* ptr = nullptr;         // points at an instance of `type`
    std::shared_ptr<ObjectHandle> handle;
    std::shared_ptr<void> owner;

    void* get() const {
        if (handle) return handle->object ? ptr : nullptr;
        return ptr;
    }
};

// A struct value held by copy; copying the Value copies the struct.
class StructBox {
public:
    StructBox(const Type* type, void* data) : _type(type), _data(data) {}  // takes ownership of data
    StructBox(const StructBox& other);
    StructBox(StructBox&& other) noexcept : _type(other._type), _data(other._data) { other._data = nullptr; }
    StructBox& operator=(const StructBox& other);
    StructBox& operator=(StructBox&& other) noexcept;
    ~StructBox();

    const Type* type() const { return _type; }
    // The copy held here; writing through it changes this value only.
    void* data() const { return _data; }

private:
    const Type* _type;
    void* _data;
};

// A list or array made at run time (by scripts, JSON or the console): elements of one element type.
// A list of numbers may hold them unboxed (8 bytes each instead of a Value), while every element it is given
// is a number of one kind; Items() boxes them for good, so a caller may keep and write through the vector.
// Size, At, SetAt, Push and Clear keep an unboxed list unboxed when the value is a number of its kind.
struct ValueList {
    const Type* type = nullptr;  // a list or array type
    std::vector<int32_t> lengths;  // arrays of rank above 1: the length of each dimension

    std::vector<Value>& Items();
    const std::vector<Value>& Items() const { return const_cast<ValueList*>(this)->Items(); }
    size_t Size() const;
    Value At(size_t i) const;  // throws std::out_of_range past the end
    void SetAt(size_t i, Value v);
    void Push(Value v);
    void Clear();
    // Appends n copies of v.
    void Fill(size_t n, const Value& v);
    // An empty list whose element type is a number type starts holding its elements unboxed.
    void HoldUnboxed(const Type* element);
    // The kind held unboxed (0 when the elements are Values).
    uint8_t UnboxedTag() const { return _unboxed; }
    // Appends a number of the unboxed kind, as NumberBits gives it.
    void PushBits(uint64_t bits) { _numbers.push_back(bits); }
    // A number's bits as an unboxed list holds them: integers as 64 bits, floating values by their pattern.
    static uint64_t NumberBits(const Value& v);

private:
    void Box();
    std::vector<Value> _items;
    std::vector<uint64_t> _numbers;
    uint8_t _unboxed = 0;
};

// A string-keyed map made at run time, keys in insertion order. Entries may be appended to `items`
// directly (loaders fill maps that way; the first of two equal keys is the one found); removing entries
// goes through Erase and Clear. Lookups past a few entries go through a hash index of positions, caught up
// on demand with what was appended, so that filling a map costs linear time.
struct ValueMap {
    const Type* type = nullptr;  // a map type
    std::vector<std::pair<std::string, Value>> items;

    Value* Find(std::string_view key);
    // Appends an entry whose key the caller found absent.
    Value& Append(std::string key, Value value);
    // Removes the entry of `key`; false when there is none.
    bool Erase(std::string_view key);
    void Clear();

private:
    void IndexUpTo(size_t count);
    void Rebuild();
    // Open addressing over positions in `items` (position + 1; 0 is an empty slot); covers items[0, _indexed).
    std::vector<uint32_t> _slots;
    size_t _indexed = 0;
};

// Something callable from native code, e.g. a script function.
class Callable {
public:
    virtual ~Callable() = default;
    virtual Value Call(std::span<const Value> args) = 0;
    virtual std::string ToString() const { return "function"; }
};

// A type named as a value (scripts write `Vector3.zero`).
struct TypeValue {
    const Type* type = nullptr;
};

class Value {
public:
    // The order follows the variant's alternatives.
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
        String,
        Enum,
        Object,
        Struct,
        List,
        Map,
        Function,
        Type
    };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool v) : _v(v) {}
    Value(char16_t v) : _v(v) {}
    Value(int8_t v) : _v(v) {}
    Value(uint8_t v) : _v(v) {}
    Value(int16_t v) : _v(v) {}
    Value(uint16_t v) : _v(v) {}
    Value(int32_t v) : _v(v) {}
    Value(uint32_t v) : _v(v) {}
    Value(int64_t v) : _v(v) {}
    Value(uint64_t v) : _v(v) {}
    Value(long long v) : _v(static_cast<int64_t>(v)) {}
    Value(unsigned long long v) : _v(static_cast<uint64_t>(v)) {}
    Value(float v) : _v(v) {}
    Value(double v) : _v(v) {}
    Value(std::string v) : _v(std::move(v)) {}
    Value(std::string_view v) : _v(std::string(v)) {}
    Value(const char* v) : _v(std::string(v)) {}
    Value(EnumValue v) : _v(v) {}
    Value(ObjectRef v) : _v(std::move(v)) {}
    Value(StructBox v) : _v(std::move(v)) {}
    Value(std::shared_ptr<ValueList> v) : _v(std::move(v)) {}
    Value(std::shared_ptr<ValueMap> v) : _v(std::move(v)) {}
    Value(std::shared_ptr<Callable> v) : _v(std::move(v)) {}
    Value(TypeValue v) : _v(v) {}

    // Boxes any registered C++ value (see Builder.h for the conversions).
    template <class T> static Value From(const T& v);
    // Converts to a C++ value; throws reflect::Error when the value does not fit.
    template <class T> T To() const;

    Tag tag() const { return static_cast<Tag>(_v.index()); }
    bool IsNull() const;  // also true for a reference to a destroyed object
    bool IsNumber() const { return tag() >= Tag::Int8 && tag() <= Tag::Double; }
    bool IsInteger() const { return tag() >= Tag::Int8 && tag() <= Tag::UInt64; }
    bool IsString() const { return tag() == Tag::String; }

    template <class T> bool Is() const { return std::holds_alternative<T>(_v); }
    template <class T> const T& Get() const { return std::get<T>(_v); }
    template <class T> T& Get() { return std::get<T>(_v); }
    template <class T> const T* TryGet() const { return std::get_if<T>(&_v); }

    const std::string& AsString() const { return std::get<std::string>(_v); }
    // Integers, chars, bools and enum numbers as a 64-bit integer; throws on anything else or when an
    // unsigned value does not fit.
    int64_t AsInt64() const;
    // Numbers (and enum numbers) as a double; throws on anything else.
    double AsDouble() const;

    // The registered type of the value (the dynamic type for objects); null for null.
    const Type* type() const;
    // The address of the instance for objects and structs (upcast to `as` when given and related), else null.
    void* Address(const Type* as = nullptr) const;

    // The text of the value: "True"/"False", numbers in their shortest round-trip form, enum member names
    // (flags as "A, B"), a struct's own text, an object's name.
    std::string ToString() const;

    // Exact equality of kind and content (structs compare by their registered equality or bytes of their
    // fields, objects by identity).
    bool operator==(const Value& other) const;

    using Storage =
        std::variant<std::monostate, bool, char16_t, int8_t, uint8_t, int16_t, uint16_t, int32_t, uint32_t, int64_t,
                     uint64_t, float, double, std::string, EnumValue, ObjectRef, StructBox, std::shared_ptr<ValueList>,
                     std::shared_ptr<ValueMap>, std::shared_ptr<Callable>, TypeValue>;
    const Storage& storage() const { return _v; }

private:
    Storage _v;
};

// Shortest round-trip text of a number as the game writes it in texts ("1", "0.1", "1E+20", "NaN").
std::string NumberText(double v);
std::string NumberText(float v);
// The same text written into `buf`, which holds at least NUMBER_TEXT_MAX characters, without allocating;
// returns the end of the text.
constexpr size_t NUMBER_TEXT_MAX = 64;
char* WriteNumberText(char* buf, double v);
char* WriteNumberText(char* buf, float v);

}  // namespace engine::reflect
