// A JSON text read into one flat table of values (no allocation per value), for the record reader: the
// values, and for each array and object its elements in a shared list, object keys in byte order with the
// last of a repeated key kept, which is what a parsed nlohmann document holds. A value answers the same
// questions as an nlohmann::json (is_string(), get<double>(), size(), [i], key()/value() iteration), so
// the record rules in Json.cpp read either.
//
// Sections: the table; a value's view; parsing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine::json::tape {

using Kind = nlohmann::json::value_t;

// ---- The table ----

struct Node {
    Kind kind = Kind::null;
    uint32_t count = 0;  // a string's length, a container's element count
    union {
        bool b;
        int64_t i;
        uint64_t u;
        double d;
        const char* s;
        uint32_t first;  // a container's first element in `elements`
    };
    Node() : u(0) {}
};

struct Element {
    std::string_view key;  // empty for array elements
    uint32_t node;
};

struct Tape {
    std::vector<Node> nodes;
    std::vector<Element> elements;
    std::string decoded;  // strings with escapes, decoded; reserved once, so views into it stay valid
};

// ---- A value's view ----

class Value {
public:
    Value(const Tape* t, uint32_t n) : _t(t), _n(&t->nodes[n]) {}

    Kind type() const { return _n->kind; }
    bool is_null() const { return _n->kind == Kind::null; }
    bool is_boolean() const { return _n->kind == Kind::boolean; }
    bool is_string() const { return _n->kind == Kind::string; }
    bool is_array() const { return _n->kind == Kind::array; }
    bool is_object() const { return _n->kind == Kind::object; }
    bool is_number() const { return is_number_integer() || _n->kind == Kind::number_float; }
    bool is_number_integer() const { return _n->kind == Kind::number_integer || is_number_unsigned(); }
    bool is_number_unsigned() const { return _n->kind == Kind::number_unsigned; }
    const char* type_name() const { return nlohmann::json(_n->kind).type_name(); }

    std::string_view text() const { return {_n->s, _n->count}; }
    // Numbers convert as nlohmann's get<T>() converts them; a string gives its text.
    template <class T> T get() const {
        if constexpr (std::is_same_v<T, std::string>) {
            return std::string(text());
        } else {
            switch (_n->kind) {
                case Kind::boolean: return static_cast<T>(_n->b);
                case Kind::number_integer: return static_cast<T>(_n->i);
                case Kind::number_unsigned: return static_cast<T>(_n->u);
                case Kind::number_float: return static_cast<T>(_n->d);
                default: return T{};
            }
        }
    }

    size_t size() const { return is_array() || is_object() ? _n->count : is_null() ? 0 : 1; }
    Value operator[](size_t i) const { return Value(_t, _t->elements[_n->first + i].node); }

    class Iterator {
    public:
        Iterator(const Tape* t, const Element* e) : _t(t), _e(e) {}
        std::string_view key() const { return _e->key; }
        Value value() const { return Value(_t, _e->node); }
        Value operator*() const { return value(); }
        Iterator& operator++() {
            ++_e;
            return *this;
        }
        bool operator!=(const Iterator& o) const { return _e != o._e; }
        bool operator==(const Iterator& o) const { return _e == o._e; }

    private:
        const Tape* _t;
        const Element* _e;
    };
    Iterator begin() const { return Iterator(_t, Elements()); }
    Iterator end() const { return Iterator(_t, Elements() + size()); }

private:
    const Element* Elements() const {
        return (is_array() || is_object()) && _n->count ? &_t->elements[_n->first] : nullptr;
    }
    const Tape* _t;
    const Node* _n;
};

// ---- Parsing ----

// Strict RFC 8259 (a leading UTF-8 byte order mark skipped, as nlohmann does), nesting at most
// MAX_JSON_DEPTH deep. False for a text that is not JSON, a number beyond a double's range, or deeper
// nesting: such a text is left to nlohmann's parser, whose error (or document) is the one to use.
bool Parse(std::string_view text, Tape& out);

// For loaders of data files: reads `text` as nlohmann's parser reads it. False with `error` set (the depth
// limit's message or nlohmann's) for a text that is not JSON. A text nlohmann takes and the table refuses
// (a number below a double's smallest) is read from its document's text, which `spare` then holds.
bool ParseAsDocument(std::string_view text, Tape& out, std::string& spare, std::string& error);

// The member `key` of an object value, if it has one (the last, if the key is given twice).
std::optional<Value> Member(const Value& object, std::string_view key);

}  // namespace engine::json::tape
