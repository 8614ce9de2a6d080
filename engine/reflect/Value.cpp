/*
 * Implements how a value is stored, converted, compared and written as text. A value holds one
 * tagged alternative, and most operations switch on that tag, turning to the registry's types for
 * struct copies, enum names, casts and instance text. Structs are boxed with sole ownership of
 * their memory. Maps keep entries in order and add a hash index once they grow, while lists of one
 * number kind are held as raw 64-bit words until something needs real values. Number text goes
 * through one template, so floats and doubles share a layout.
 */
#include "engine/reflect/Value.h"

#include <algorithm>
#include <bit>
#include <functional>

#include <charconv>
#include <cmath>
#include <cstring>
#include <concepts>

#include "engine/reflect/Type.h"
#include "engine/services/Utf8.h"

namespace engine::reflect {

// ---- StructBox ----

namespace {
// Null data gives null without touching the type, so copying an emptied box is allowed even for a
// type that has no copy operation.
void* CopyStruct(const Type* type, const void* data) {
    if (!data) return nullptr;
    if (!type->ops().newCopy) throw Error(type->fullName() + " cannot be copied");
    return type->ops().newCopy(data);
}
}  // namespace

StructBox::StructBox(const StructBox& other) : _type(other._type), _data(CopyStruct(other._type, other._data)) {}

// Copies into a temporary first and then moves it in. If the copy throws, this box still holds its
// old struct.
StructBox& StructBox::operator=(const StructBox& other) {
    if (this != &other) {
        StructBox copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// Takes over the other box's memory and leaves it with null data, which the destructor and copying
// both accept. The moved-from box keeps its type.
StructBox& StructBox::operator=(StructBox&& other) noexcept {
    if (this != &other) {
        // Must run before _type is overwritten, because the old data has to be freed by the
        // operations of its own type.
        if (_data) _type->ops().destroy(_data);
        _type = other._type;
        _data = other._data;
        other._data = nullptr;
    }
    return *this;
}

StructBox::~StructBox() {
    if (_data) _type->ops().destroy(_data);
}

namespace {
// Maps this small are searched in order; an index pays from here on.
constexpr size_t MAP_INDEX_FROM = 8;
size_t KeyHash(std::string_view key) { return std::hash<std::string_view>{}(key); }
}  // namespace

// Drops the index and builds it anew from the entries. Below the size threshold it simply stays
// empty, since lookups then scan the entries.
void ValueMap::Rebuild() {
    _slots.clear();
    _indexed = 0;
    IndexUpTo(items.size());
}

// Brings the open-addressing index up to the first count entries, continuing from _indexed. A slot
// holds an entry's position plus one, so that 0 can mean empty.
void ValueMap::IndexUpTo(size_t count) {
    if (count < MAP_INDEX_FROM) return;
    // Rebuild sets _indexed to 0 before calling back here, so this branch cannot recurse twice.
    if (_indexed > items.size()) return Rebuild();  // entries went without Erase/Clear: start again
    // Keeps the table at most half full, so a probe is sure to reach an empty slot and stop. 8
    // entries fit 16 slots; the 9th needs 18, so the table grows to 32. Growing changes the mask
    // and with it each key's home slot, so indexing restarts from entry 0.
    if (_slots.size() < count * 2) {
        size_t capacity = 16;
        while (capacity < count * 2) capacity *= 2;
        _slots.assign(capacity, 0);
        _indexed = 0;
    }
    // The capacity is a power of two, so the mask does the work of a modulo, also when a probe
    // wraps past the last slot.
    size_t mask = _slots.size() - 1;
    for (; _indexed < count; ++_indexed) {
        const std::string& key = items[_indexed].first;
        for (size_t at = KeyHash(key) & mask;; at = (at + 1) & mask) {
            uint32_t slot = _slots[at];
            if (slot == 0) {
                _slots[at] = static_cast<uint32_t>(_indexed + 1);
                break;
            }
            if (items[slot - 1].first == key) break;  // an appended copy of a key: the first stays the one found
        }
    }
}

// Returns the first entry with the key, or null. Small maps are scanned and never look at the
// index.
Value* ValueMap::Find(std::string_view key) {
    if (items.size() < MAP_INDEX_FROM) {
        for (auto& [k, v] : items)
            if (k == key) return &v;
        return nullptr;
    }
    // Catches up with entries added to items directly rather than through Append. From the
    // threshold on this also guarantees a non-empty table, which the mask below depends on.
    if (_indexed != items.size()) IndexUpTo(items.size());
    size_t mask = _slots.size() - 1;
    for (size_t at = KeyHash(key) & mask;; at = (at + 1) & mask) {
        uint32_t slot = _slots[at];
        if (slot == 0) return nullptr;
        if (items[slot - 1].first == key) return &items[slot - 1].second;
    }
}

// Does not check for an existing key: a duplicate is stored as a further entry, but Find keeps
// returning the earlier one.
Value& ValueMap::Append(std::string key, Value value) {
    items.emplace_back(std::move(key), std::move(value));
    if (items.size() >= MAP_INDEX_FROM) IndexUpTo(items.size());
    return items.back().second;
}

// Removes only the first entry with the key; a later duplicate then becomes the one found.
bool ValueMap::Erase(std::string_view key) {
    auto it = std::find_if(items.begin(), items.end(), [&](const auto& kv) { return kv.first == key; });
    if (it == items.end()) return false;
    items.erase(it);
    // Entries behind the erased one moved down by one, so the positions stored in the slots no
    // longer match.
    Rebuild();
    return true;
}

void ValueMap::Clear() {
    items.clear();
    _slots.clear();
    _indexed = 0;
}

// ---- ValueList ----

namespace {
using Tag = Value::Tag;

// Reverses NumberBits. Narrowing drops the sign extension: an Int8 of -1 is stored as 64 one-bits,
// and its low 8 bits read back as -1. The default case serves Double, the one number tag without
// its own case.
Value FromBits(uint8_t tag, uint64_t bits) {
    switch (static_cast<Tag>(tag)) {
        case Tag::Int8: return Value(static_cast<int8_t>(bits));
        case Tag::UInt8: return Value(static_cast<uint8_t>(bits));
        case Tag::Int16: return Value(static_cast<int16_t>(bits));
        case Tag::UInt16: return Value(static_cast<uint16_t>(bits));
        case Tag::Int32: return Value(static_cast<int32_t>(bits));
        case Tag::UInt32: return Value(static_cast<uint32_t>(bits));
        case Tag::Int64: return Value(static_cast<int64_t>(bits));
        case Tag::UInt64: return Value(bits);
        case Tag::Float: return Value(std::bit_cast<float>(static_cast<uint32_t>(bits)));
        default: return Value(std::bit_cast<double>(bits));
    }
}
}  // namespace

// Packs a number into 64 bits without loss: integers are widened, while floats and doubles keep
// their bit pattern. Non-numbers give 0, so callers first check that the tag matches the list's.
uint64_t ValueList::NumberBits(const Value& v) {
    switch (v.tag()) {
        case Tag::Int8: return static_cast<uint64_t>(v.Get<int8_t>());
        case Tag::UInt8: return v.Get<uint8_t>();
        case Tag::Int16: return static_cast<uint64_t>(v.Get<int16_t>());
        case Tag::UInt16: return v.Get<uint16_t>();
        case Tag::Int32: return static_cast<uint64_t>(v.Get<int32_t>());
        case Tag::UInt32: return v.Get<uint32_t>();
        case Tag::Int64: return static_cast<uint64_t>(v.Get<int64_t>());
        case Tag::UInt64: return v.Get<uint64_t>();
        case Tag::Float: return std::bit_cast<uint32_t>(v.Get<float>());
        case Tag::Double: return std::bit_cast<uint64_t>(v.Get<double>());
        default: return 0;
    }
}

// Turns the packed numbers into ordinary values, in order, and leaves the packed mode. Does
// nothing when the list is already boxed.
void ValueList::Box() {
    if (!_unboxed) return;
    _items.reserve(_items.size() + _numbers.size());
    for (uint64_t bits : _numbers) _items.push_back(FromBits(_unboxed, bits));
    _numbers = {};
    _unboxed = 0;
}

// Boxes the list, because callers get a reference to real values. Use At and Size for reading if
// the list should stay packed.
std::vector<Value>& ValueList::Items() {
    Box();
    return _items;
}

size_t ValueList::Size() const { return _unboxed ? _numbers.size() : _items.size(); }

Value ValueList::At(size_t i) const {
    if (!_unboxed) return _items.at(i);
    return FromBits(_unboxed, _numbers.at(i));
}

// A value of exactly the packed kind is written in place. Any other tag boxes the whole list
// first, so an Int64 put into an Int32 list keeps its own kind instead of being converted.
void ValueList::SetAt(size_t i, Value v) {
    if (_unboxed && uint8_t(v.tag()) == _unboxed) {
        _numbers.at(i) = NumberBits(v);
        return;
    }
    Items().at(i) = std::move(v);
}

void ValueList::Push(Value v) {
    if (_unboxed && uint8_t(v.tag()) == _unboxed) return _numbers.push_back(NumberBits(v));
    Items().push_back(std::move(v));
}

// Leaves _unboxed as it is, so an emptied packed list goes on packing numbers of the same kind.
void ValueList::Clear() {
    _items.clear();
    _numbers.clear();
}

// Appends n copies at the end; existing elements are not overwritten.
void ValueList::Fill(size_t n, const Value& v) {
    if (_unboxed && uint8_t(v.tag()) == _unboxed) return (void)_numbers.insert(_numbers.end(), n, NumberBits(v));
    Items().insert(Items().end(), n, v);
}

// The kinds of number types and of number values are numbered alike.
static_assert(uint8_t(Kind::Int8) == uint8_t(Tag::Int8) && uint8_t(Kind::Double) == uint8_t(Tag::Double));

// Switches an empty list to packed storage for a numeric element type. A list that has boxed items
// or is already packed is left alone, as are element types such as Bool and Char, which IsNumeric
// excludes.
void ValueList::HoldUnboxed(const Type* element) {
    if (_unboxed || !_items.empty() || !element || !element->IsNumeric()) return;
    // The kind is stored as if it were a value tag, which the assertion above is there to protect.
    _unboxed = uint8_t(element->kind());
}

// ---- numbers as text ----

namespace {

// Digits and exponent of the shortest round-trip form, laid out as the game's texts show numbers: plain
// digits for exponents from -5 to 14, else "d.dddE+XX". Written into a buffer, as saves write thousands.
template <class F> char* WriteNumberTextOf(char* o, F v) {
    // Captures o as it is here, so it serves only the early returns, before any character is
    // written.
    auto put = [o](std::string_view t) { return std::copy(t.begin(), t.end(), o); };
    if (std::isnan(v)) return put("NaN");
    if (std::isinf(v)) return put(v > 0 ? "Infinity" : "-Infinity");
    if (v == 0) return put(std::signbit(v) ? "-0" : "0");
    char sci[48];
    const char* end = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific).ptr;
    const char* s = sci;
    // Writes the sign at once, so the rest deals with the magnitude only.
    if (*s == '-') *o++ = *s++;
    char digits[24];
    size_t n = 0;
    for (; *s != 'e'; ++s)
        if (*s != '.') digits[n++] = *s;
    // Digits and exponent are now separate: 123.45 gives "12345" and 2.
    int exp = 0;
    // from_chars accepts a minus but no plus sign, so a plus is skipped by hand.
    std::from_chars(s + 1 + (s[1] == '+' ? 1 : 0), end, exp);
    // 0.0001 has exponent -4 and stays plain, while 0.00001 becomes "1E-05". At the other end,
    // 1e14 is written out and 1e15 becomes "1E+15".
    if (exp >= 15 || exp < -4) {
        *o++ = digits[0];
        if (n > 1) {
            *o++ = '.';
            o = std::copy(digits + 1, digits + n, o);
        }
        *o++ = 'E';
        *o++ = exp < 0 ? '-' : '+';
        int a = std::abs(exp);
        // Pads the exponent to at least two digits; three-digit ones are written as they are.
        if (a < 10) *o++ = '0';
        return std::to_chars(o, o + 8, a).ptr;
    }
    if (exp < 0) {
        *o++ = '0';
        *o++ = '.';
        // 0.00123 has digits "123" and exponent -3, so two zeros follow the point.
        o = std::fill_n(o, -exp - 1, '0');
        return std::copy(digits, digits + n, o);
    }
    // The number of digits before the point. 1200 has digits "12" and needs 4, so two zeros are
    // added and no point; 123.45 needs 3, leaving "45" behind the point.
    size_t whole = static_cast<size_t>(exp) + 1;
    if (n <= whole) return std::fill_n(std::copy(digits, digits + n, o), whole - n, '0');
    o = std::copy(digits, digits + whole, o);
    *o++ = '.';
    return std::copy(digits + whole, digits + n, o);
}

template <class F> std::string NumberTextOf(F v) {
    char buf[NUMBER_TEXT_MAX];
    return std::string(buf, WriteNumberTextOf(buf, v));
}

}  // namespace

std::string NumberText(double v) { return NumberTextOf(v); }
// Kept apart from the double version because the shortest form depends on the type: 0.1f gives
// "0.1", but widened to double it would give "0.10000000149011612".
std::string NumberText(float v) { return NumberTextOf(v); }
// Returns the end of the text and writes no terminating zero. The buffer must have room for the
// longest form, as NumberTextOf provides with NUMBER_TEXT_MAX.
char* WriteNumberText(char* buf, double v) { return WriteNumberTextOf(buf, v); }
char* WriteNumberText(char* buf, float v) { return WriteNumberTextOf(buf, v); }

// ---- Value ----

bool Value::IsNull() const {
    if (tag() == Tag::Null) return true;
    if (auto* r = TryGet<ObjectRef>()) return r->get() == nullptr;
    return false;
}

// Accepts bools, characters, integers and enums. Floats and doubles throw rather than being
// truncated.
int64_t Value::AsInt64() const {
    switch (tag()) {
        case Tag::Bool: return Get<bool>() ? 1 : 0;
        case Tag::Char: return Get<char16_t>();
        case Tag::Int8: return Get<int8_t>();
        case Tag::UInt8: return Get<uint8_t>();
        case Tag::Int16: return Get<int16_t>();
        case Tag::UInt16: return Get<uint16_t>();
        case Tag::Int32: return Get<int32_t>();
        case Tag::UInt32: return Get<uint32_t>();
        case Tag::Int64: return Get<int64_t>();
        case Tag::UInt64:
            if (Get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) throw Error("value too large for a 64-bit integer");
            return static_cast<int64_t>(Get<uint64_t>());
        case Tag::Enum: return Get<EnumValue>().number;
        default: throw Error("an integer was expected, got " + (type() ? type()->fullName() : std::string("null")));
    }
}

// Stricter than AsInt64 about bools and characters, which throw here. 64-bit integers beyond 2^53
// may be rounded.
double Value::AsDouble() const {
    switch (tag()) {
        case Tag::Float: return Get<float>();
        case Tag::Double: return Get<double>();
        // Converted directly, since AsInt64 would throw for values above INT64_MAX.
        case Tag::UInt64: return static_cast<double>(Get<uint64_t>());
        case Tag::Int8:
        case Tag::UInt8:
        case Tag::Int16:
        case Tag::UInt16:
        case Tag::Int32:
        case Tag::UInt32:
        case Tag::Int64:
        case Tag::Enum: return static_cast<double>(AsInt64());
        default: throw Error("a number was expected, got " + (type() ? type()->fullName() : std::string("null")));
    }
}

// Null for a null value, and also for a list or map that has no pointer or no type set, so callers
// must check the result before using it.
const Type* Value::type() const {
    Registry& reg = Registry::Instance();
    switch (tag()) {
        case Tag::Null: return nullptr;
        case Tag::Bool: return reg.Primitive(Kind::Bool);
        case Tag::Char: return reg.Primitive(Kind::Char);
        case Tag::Int8: return reg.Primitive(Kind::Int8);
        case Tag::UInt8: return reg.Primitive(Kind::UInt8);
        case Tag::Int16: return reg.Primitive(Kind::Int16);
        case Tag::UInt16: return reg.Primitive(Kind::UInt16);
        case Tag::Int32: return reg.Primitive(Kind::Int32);
        case Tag::UInt32: return reg.Primitive(Kind::UInt32);
        case Tag::Int64: return reg.Primitive(Kind::Int64);
        case Tag::UInt64: return reg.Primitive(Kind::UInt64);
        case Tag::Float: return reg.Primitive(Kind::Float);
        case Tag::Double: return reg.Primitive(Kind::Double);
        case Tag::String: return reg.String();
        case Tag::Enum: return Get<EnumValue>().type;
        case Tag::Object: return Get<ObjectRef>().type;
        case Tag::Struct: return Get<StructBox>().type();
        case Tag::List: return Get<std::shared_ptr<ValueList>>() ? Get<std::shared_ptr<ValueList>>()->type : nullptr;
        case Tag::Map: return Get<std::shared_ptr<ValueMap>>() ? Get<std::shared_ptr<ValueMap>>()->type : nullptr;
        case Tag::Function: return reg.FunctionType();
        case Tag::Type: return reg.TypeType();
    }
    return nullptr;
}

// The address of the referenced object or boxed struct, cast to `as` when one is given. Gives null
// for a dead reference, an unrelated type, or a value of any other tag.
void* Value::Address(const Type* as) const {
    if (auto* r = TryGet<ObjectRef>()) {
        void* p = r->get();
        if (!p || !as || as == r->type) return p;
        return r->type->Upcast(p, as);
    }
    if (auto* s = TryGet<StructBox>()) {
        if (!as || as == s->type()) return s->data();
        return s->type()->Upcast(s->data(), as);
    }
    return nullptr;
}

// Lists and maps show their type's name, not their contents.
std::string Value::ToString() const {
    switch (tag()) {
        case Tag::Null: return "null";
        case Tag::Bool: return Get<bool>() ? "True" : "False";
        case Tag::Char: {
            std::string s;
            AppendUtf8(s, Get<char16_t>());
            return s;
        }
        case Tag::UInt64: return std::to_string(Get<uint64_t>());
        case Tag::Int8:
        case Tag::UInt8:
        case Tag::Int16:
        case Tag::UInt16:
        case Tag::Int32:
        case Tag::UInt32:
        case Tag::Int64: return std::to_string(AsInt64());
        case Tag::Float: return NumberText(Get<float>());
        case Tag::Double: return NumberText(Get<double>());
        case Tag::String: return AsString();
        case Tag::Enum: return Get<EnumValue>().type->EnumText(Get<EnumValue>().number);
        case Tag::Object: {
            const ObjectRef& r = Get<ObjectRef>();
            void* p = r.get();
            return p ? r.type->InstanceText(p) : "null";
        }
        case Tag::Struct: return Get<StructBox>().type()->InstanceText(Get<StructBox>().data());
        case Tag::List:
        case Tag::Map: return type() ? type()->fullName() : "null";
        case Tag::Function:
            return Get<std::shared_ptr<Callable>>() ? Get<std::shared_ptr<Callable>>()->ToString() : "null";
        case Tag::Type: return Get<TypeValue>().type ? Get<TypeValue>().type->fullName() : "null";
    }
    return {};
}

// Tags must match first, so no numeric conversion takes place: an Int32 of 1 does not equal an
// Int64 of 1.
bool Value::operator==(const Value& o) const {
    if (tag() != o.tag()) return false;
    switch (tag()) {
        case Tag::Enum:
            return Get<EnumValue>().type == o.Get<EnumValue>().type &&
                   Get<EnumValue>().number == o.Get<EnumValue>().number;
        // Compares identity, not contents. Two references whose objects are gone are equal,
        // whatever their types.
        case Tag::Object: return Get<ObjectRef>().get() == o.Get<ObjectRef>().get();
        case Tag::Struct: {
            const StructBox &a = Get<StructBox>(), &b = o.Get<StructBox>();
            if (a.type() != b.type()) return false;
            if (a.type()->ops().equals) return a.type()->ops().equals(a.data(), b.data());
            // Without an equality operation, structs are compared by their readable instance
            // fields, inherited ones included. Properties are skipped because reading them runs
            // code.
            for (const Field* f : a.type()->AllFields())
                if (!f->isStatic && !f->isProperty && f->get && !(f->get(a.data()) == f->get(b.data()))) return false;
            return true;
        }
        case Tag::Type: return Get<TypeValue>().type == o.Get<TypeValue>().type;
        default:
            // Lists, maps and functions are held by shared pointer, so they are equal only when
            // both sides share the same instance. A NaN does not equal itself.
            return std::visit(
                [&](const auto& a) -> bool {
                    using A = std::decay_t<decltype(a)>;
                    if constexpr (std::equality_comparable<A>)
                        return a == std::get<A>(o._v);
                    else
                        return false;
                },
                _v);
    }
}

}  // namespace engine::reflect
