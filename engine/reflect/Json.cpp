#include "engine/reflect/Json.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <cctype>
#include <cmath>
#include <memory>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/math/AsciiText.h"
#include "engine/reflect/JsonTape.h"

namespace engine::json {

using reflect::Field;
using reflect::Kind;
using reflect::Type;
using reflect::Value;

namespace {

// Deep enough for any record; stops a cycle of references from running away.
constexpr int MAX_DEPTH = 64;

const std::string NO_POINTER;

// Values read without reaching below themselves: numbers, texts, enums, and types written as text.
bool IsLeaf(const Type* type) {
    return (type->jsonAsText() && type->fromText()) || (type->kind() >= Kind::Bool && type->kind() <= Kind::String) ||
           type->kind() == Kind::Enum;
}

// `base` + "/" + the escaped key into `out`, whose storage is reused from one member to the next.
void AssignPointer(std::string& out, const std::string& base, std::string_view key) {
    out.assign(base);
    AppendPointerKey(out, key);
}

// `base` + "/" + the index into `out`.
void AssignPointer(std::string& out, const std::string& base, size_t index) {
    out.assign(base);
    out += '/';
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, index);
    out.append(buf, r.ptr);
}

// Storage for the pointers of the members and elements one record or container reads, taken from and
// given back to a per-thread pool, so that deep pointers ("/GameSave/WorldSaves/3/Fields/12") are not
// allocated anew for every record.
class PointerBuffer {
public:
    std::string text;
    PointerBuffer() {
        if (!pool().empty()) {
            text = std::move(pool().back());
            pool().pop_back();
        }
    }
    ~PointerBuffer() {
        if (pool().size() < 64) pool().push_back(std::move(text));
    }
    PointerBuffer(const PointerBuffer&) = delete;
    PointerBuffer& operator=(const PointerBuffer&) = delete;

private:
    static std::vector<std::string>& pool() {
        thread_local std::vector<std::string> strings;
        return strings;
    }
};

// A number as records hold it: the game's number text, with ".0" on a whole number and the non-finite
// ones quoted.
template <class F> void AppendFloating(std::string& out, F v) {
    char buf[reflect::NUMBER_TEXT_MAX];
    std::string_view text(buf, static_cast<size_t>(reflect::WriteNumberText(buf, v) - buf));
    if (!std::isfinite(v)) {
        out += '"';
        out += text;
        out += '"';
        return;
    }
    out += text;
    if (text.find_first_of(".E") == std::string_view::npos) out += ".0";
}

template <class I> void AppendInt(std::string& out, I v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void AppendQuoted(std::string& out, char before, std::string_view s, char after);

// What writing a record's members takes, worked out at its first write and kept per thread: each
// member's key text and where its value sits from the record's start (members are at fixed places, as no
// registered type inherits virtually), so that a write walks one short list and not the registry's fields
// and their accessors. Members without an address (properties) go through their getter.
struct MemberPlan {
    std::string key;  // the quoted name and ':'
    const Type* type = nullptr;
    ptrdiff_t offset = 0;
    const Field* viaGetter = nullptr;  // set for members read through their getter
};
struct RecordPlan {
    bool made = false;
    size_t fieldCount = 0;  // of the type and its bases when made: a type given members later gets a new plan
    std::vector<MemberPlan> members;
};

size_t FieldCount(const Type* type) {
    size_t n = 0;
    for (const Type* t = type; t; t = t->base()) n += t->fields().size();
    return n;
}

void PlanMembers(const Type* type, const Type* level, const void* p, RecordPlan& plan) {
    if (level->base()) PlanMembers(type, level->base(), p, plan);
    for (const auto& owned : level->fields()) {
        const Field* f = owned.get();
        if (f->isStatic || !f->serialized || !f->canRead()) continue;
        MemberPlan& m = plan.members.emplace_back();
        AppendString(m.key, f->name);
        m.key += ':';
        m.type = f->type;
        void* base = type->Upcast(const_cast<void*>(p), f->declaringType);
        void* at = f->address && base ? f->address(base) : nullptr;
        if (at)
            m.offset = static_cast<const char*>(at) - static_cast<const char*>(p);
        else
            m.viaGetter = f;
    }
}

const RecordPlan& PlanOf(const Type* type, const void* p) {
    thread_local std::unordered_map<const Type*, RecordPlan> plans;
    RecordPlan& plan = plans[type];
    size_t count = FieldCount(type);
    if (!plan.made || plan.fieldCount != count) {
        plan = RecordPlan{true, count, {}};
        PlanMembers(type, type, p, plan);
    }
    return plan;
}

class Writer {
public:
    std::string out;

    void WriteTyped(const Type* type, const void* p, int depth) {
        if (depth > MAX_DEPTH) throw JsonError("", "the record nests too deeply (a reference cycle?)");
        if (type->jsonAsText() && type->toText()) {
            AppendString(out, type->toText()(p));
            return;
        }
        switch (type->kind()) {
            case Kind::String: AppendString(out, *static_cast<const std::string*>(p)); return;
            case Kind::Object: WriteDynamic(*static_cast<const Value*>(p), depth); return;
            case Kind::Struct:
            case Kind::Class:
            case Kind::Interface: WriteRecord(type, p, depth); return;
            case Kind::List:
            case Kind::Array: {
                const auto& c = type->containerOps();
                out += '[';
                size_t n = c.size(p);
                for (size_t i = 0; i < n; ++i) {
                    if (i) out += ',';
                    if (c.inlineElements)
                        WriteTyped(type->elementType(), c.at(const_cast<void*>(p), i), depth + 1);
                    else
                        WriteDynamic(c.loadAt(p, i), depth + 1);
                }
                out += ']';
                return;
            }
            case Kind::Map: {
                const auto& c = type->containerOps();
                out += '{';
                bool first = true;
                if (c.inlineElements) {
                    c.forEach(p, [&](const std::string& k, const void* e) {
                        if (!first) out += ',';
                        first = false;
                        AppendString(out, k);
                        out += ':';
                        WriteTyped(type->elementType(), e, depth + 1);
                    });
                } else {
                    c.forEachValue(p, [&](const std::string& k, const Value& e) {
                        if (!first) out += ',';
                        first = false;
                        AppendString(out, k);
                        out += ':';
                        WriteDynamic(e, depth + 1);
                    });
                }
                out += '}';
                return;
            }
            case Kind::Nullable: {
                const auto& c = type->containerOps();
                if (!c.hasValue(p))
                    out += "null";
                else if (c.inlineElements)
                    WriteTyped(type->elementType(), c.at(const_cast<void*>(p), 0), depth + 1);
                else
                    WriteDynamic(type->Load(p), depth + 1);
                return;
            }
            // Numbers and flags straight from their storage, without a value between.
            case Kind::Bool: out += *static_cast<const bool*>(p) ? "true" : "false"; return;
            case Kind::Int8: AppendInt(out, *static_cast<const int8_t*>(p)); return;
            case Kind::UInt8: AppendInt(out, *static_cast<const uint8_t*>(p)); return;
            case Kind::Int16: AppendInt(out, *static_cast<const int16_t*>(p)); return;
            case Kind::UInt16: AppendInt(out, *static_cast<const uint16_t*>(p)); return;
            case Kind::Int32: AppendInt(out, *static_cast<const int32_t*>(p)); return;
            case Kind::UInt32: AppendInt(out, *static_cast<const uint32_t*>(p)); return;
            case Kind::Int64: AppendInt(out, *static_cast<const int64_t*>(p)); return;
            case Kind::UInt64: AppendInt(out, *static_cast<const uint64_t*>(p)); return;
            case Kind::Float: AppendFloat(out, *static_cast<const float*>(p)); return;
            case Kind::Double: AppendDouble(out, *static_cast<const double*>(p)); return;
            case Kind::Enum:
                if (const Type* u = type->underlyingType(); u && u->kind() >= Kind::Int8 && u->kind() <= Kind::UInt64)
                    return WriteTyped(u, p, depth);
                return WriteDynamic(type->Load(p), depth);
            default: WriteDynamic(type->Load(p), depth);
        }
    }

    void WriteRecord(const Type* type, const void* p, int depth) {
        if (type->IsEngineObject()) {
            // Scene objects are not records; references to them are not written.
            out += "null";
            return;
        }
        out += '{';
        bool first = true;
        for (const MemberPlan& m : PlanOf(type, p).members) {
            if (!first) out += ',';
            first = false;
            out += m.key;
            if (m.viaGetter)
                WriteDynamic(m.viaGetter->get(type->Upcast(const_cast<void*>(p), m.viaGetter->declaringType)), depth + 1);
            else
                WriteTyped(m.type, static_cast<const char*>(p) + m.offset, depth + 1);
        }
        out += '}';
    }

    void WriteDynamic(const Value& v, int depth) {
        using Tag = Value::Tag;
        switch (v.tag()) {
            case Tag::Null: out += "null"; return;
            case Tag::Bool: out += v.Get<bool>() ? "true" : "false"; return;
            case Tag::Char: {
                std::string s = v.ToString();
                AppendString(out, s);
                return;
            }
            case Tag::Int8:
            case Tag::Int16:
            case Tag::Int32:
            case Tag::Int64:
            case Tag::UInt8:
            case Tag::UInt16:
            case Tag::UInt32: AppendInt(out, v.AsInt64()); return;
            case Tag::UInt64: AppendInt(out, v.Get<uint64_t>()); return;
            case Tag::Float: AppendFloat(out, v.Get<float>()); return;
            case Tag::Double: AppendDouble(out, v.Get<double>()); return;
            case Tag::String: AppendString(out, v.AsString()); return;
            case Tag::Enum: AppendInt(out, v.Get<reflect::EnumValue>().number); return;
            case Tag::Object: {
                const auto& r = v.Get<reflect::ObjectRef>();
                void* p = r.get();
                if (!p || r.type->IsEngineObject())
                    out += "null";
                else
                    WriteTyped(r.type, p, depth + 1);
                return;
            }
            case Tag::Struct: WriteTyped(v.type(), v.Address(), depth + 1); return;
            case Tag::List: {
                out += '[';
                bool first = true;
                for (const Value& e : v.Get<std::shared_ptr<reflect::ValueList>>()->Items()) {
                    if (!first) out += ',';
                    first = false;
                    WriteDynamic(e, depth + 1);
                }
                out += ']';
                return;
            }
            case Tag::Map: {
                out += '{';
                bool first = true;
                for (const auto& [k, e] : v.Get<std::shared_ptr<reflect::ValueMap>>()->items) {
                    if (!first) out += ',';
                    first = false;
                    AppendString(out, k);
                    out += ':';
                    WriteDynamic(e, depth + 1);
                }
                out += '}';
                return;
            }
            default: out += "null"; return;
        }
    }
};

// The record rules below read a parsed nlohmann document (prefabs, assets, ReadValue) and the flat tape of
// the save reader alike: J is either's value type.
std::string_view Str(const nlohmann::json& j) { return j.get_ref<const std::string&>(); }
std::string_view Str(const tape::Value& j) { return j.text(); }
const std::string& KeyString(const std::string& key) { return key; }
std::string KeyString(std::string_view key) { return std::string(key); }

template <class J> void ReadValueOf(const J& j, const Type* type, void* p, const std::string& pointer);
template <class J> Value ToValueOf(const J& j, const Type* type, const std::string& pointer);
template <class J> Value DynamicValueOf(const J& j);

template <class J> const char* JsonKind(const J& j) {
    switch (j.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::boolean: return "a boolean";
        case nlohmann::json::value_t::string: return "a string";
        case nlohmann::json::value_t::array: return "an array";
        case nlohmann::json::value_t::object: return "an object";
        default: return "a number";
    }
}

template <class J> [[noreturn]] void Expected(const std::string& pointer, const std::string& what, const J& j) {
    throw JsonError(pointer, "expected " + what + ", got " + JsonKind(j));
}

// A number element as a Value of the widest fitting kind.
template <class J> Value NumberValue(const J& j) {
    if (j.is_number_unsigned()) return Value(j.template get<uint64_t>());
    if (j.is_number_integer()) return Value(j.template get<int64_t>());
    return Value(j.template get<double>());
}

void StoreChecked(const Type* type, void* p, const Value& v, const std::string& pointer) {
    try {
        type->Store(p, v);
    } catch (const reflect::Error& e) {
        throw JsonError(pointer, std::string("does not fit ") + type->fullName() + " (" + e.what() + ")");
    }
}

// A record's readable members by name in byte order, the order in which a parsed object holds its keys,
// so that reading walks both side by side. Made once per type (again when members were added since).
struct MemberTable {
    size_t fieldCount = 0;
    std::vector<std::pair<std::string_view, const Field*>> members;
};

// Byte order, as std::string orders keys; most keys differ in their first letter.
inline bool KeyLess(std::string_view a, std::string_view b) {
    if (!a.empty() && !b.empty() && a[0] != b[0])
        return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
    return a < b;
}

const MemberTable& MembersOf(const Type* type) {
    thread_local std::unordered_map<const Type*, MemberTable> tables;
    // Lists hold records of one type: the last table asked for is asked for again.
    thread_local const Type* lastType = nullptr;
    thread_local MemberTable* lastTable = nullptr;
    size_t count = FieldCount(type);
    if (type == lastType && lastTable->fieldCount == count) return *lastTable;
    MemberTable& table = tables[type];
    lastType = type;
    lastTable = &table;
    if (table.fieldCount == count && (count == 0 || !table.members.empty())) return table;
    table.fieldCount = count;
    table.members.clear();
    // The type's own members before its base's, so that a name declared again hides the base's.
    for (const Type* t = type; t; t = t->base())
        for (const auto& f : t->fields())
            if (!f->isStatic && f->serialized) table.members.emplace_back(f->name, f.get());
    std::stable_sort(table.members.begin(), table.members.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    table.members.erase(std::unique(table.members.begin(), table.members.end(),
                                    [](const auto& a, const auto& b) { return a.first == b.first; }),
                        table.members.end());
    return table;
}

const Field* FindMember(const Type* type, std::string_view key) {
    if (const Field* f = type->FindField(key, true); f && !f->isStatic && f->serialized) return f;
    for (const Field* f : type->AllFields())
        if (!f->isStatic && f->serialized && EqualsIgnoreCase(f->name, key)) return f;
    return nullptr;
}

template <class J> Value NewRecord(const J& j, const Type* type, const std::string& pointer);

// Set by ScopedSkipBadValues: where bad values go instead of being thrown.
thread_local std::vector<JsonError>* g_skipped = nullptr;

// One member, element or map entry. Reading a value changes its target only once the value has been read
// whole, so a value refused here leaves the place as it was.
template <class F> void ReadSlot(const std::string& pointer, F&& read) {
    if (!g_skipped) {
        read();
        return;
    }
    try {
        read();
    } catch (const JsonError& e) {
        g_skipped->push_back(e);
    } catch (const reflect::Error& e) {
        g_skipped->push_back(JsonError(pointer, e.what()));
    }
}

// The game never writes null for a record, a list or a map: one read while bad values are skipped (a
// save) is such a value, reported with the others; elsewhere null keeps the place as it was (a list or a
// map emptied).
bool NullIsBadValue(const std::string& pointer, const char* what) {
    if (!g_skipped) return false;
    throw JsonError(pointer, std::string("null in place of ") + what);
}

bool HasAfterRead(const Type* type) {
    for (const Type* t = type; t; t = t->base())
        if (t->afterRead()) return true;
    return false;
}

// The checks of the type's base chain, the furthest base first.
void RunAfterRead(const Type* type, void* p, const std::string& pointer) {
    if (type->base()) RunAfterRead(type->base(), type->Upcast(p, type->base()), pointer);
    if (!type->afterRead()) return;
    try {
        type->afterRead()(p);
    } catch (const JsonError&) {
        throw;
    } catch (const std::exception& e) {
        throw JsonError(pointer, e.what());
    }
}

template <class J> void ReadRecord(const J& j, const Type* type, void* p, const std::string& pointer) {
    if (type->IsEngineObject()) return;  // references to scene objects are not read from records
    // An embedded record cannot be null: it keeps its values.
    if (j.is_null() && !NullIsBadValue(pointer, "a record")) return;
    if (j.is_array() && type->kind() == Kind::Struct) {
        // Small structs may be written as their fields in order: [x, y, z].
        std::vector<const Field*> fields;
        for (const Field* f : type->AllFields())
            if (!f->isStatic && !f->isProperty && f->serialized && f->canWrite()) fields.push_back(f);
        if (j.size() != fields.size())
            throw JsonError(pointer, "expected " + std::to_string(fields.size()) + " numbers for " + type->fullName());
        for (size_t i = 0; i < fields.size(); ++i) {
            void* base = type->Upcast(p, fields[i]->declaringType);
            std::string at = Pointer(pointer, i);
            ReadSlot(at, [&] {
                if (fields[i]->address)
                    ReadValueOf(j[i], fields[i]->type, fields[i]->address(base), at);
                else
                    fields[i]->set(base, ToValueOf(j[i], fields[i]->type, at));
            });
        }
        RunAfterRead(type, p, pointer);
        return;
    }
    if (!j.is_object()) Expected(pointer, "an object", j);
    const auto& members = MembersOf(type).members;
    size_t next = 0;
    PointerBuffer buffer;
    std::string& at = buffer.text;
    for (auto it = j.begin(); it != j.end(); ++it) {
        // Keys come in byte order: the member table is walked alongside; other keys are looked up.
        std::string_view key = it.key();
        while (next < members.size() && KeyLess(members[next].first, key)) ++next;
        const Field* f =
            next < members.size() && members[next].first == key ? members[next].second : FindMember(type, it.key());
        if (!f || !f->canWrite()) continue;
        void* base = type->Upcast(p, f->declaringType);
        if (f->address && IsLeaf(f->type)) {
            // A leaf names no place below itself: its pointer is only made when it is refused.
            try {
                ReadValueOf(it.value(), f->type, f->address(base), NO_POINTER);
            } catch (const JsonError& e) {
                AssignPointer(at, pointer, key);
                ReadSlot(at, [&] { throw JsonError(at, e.message()); });
            }
            continue;
        }
        AssignPointer(at, pointer, key);
        ReadSlot(at, [&] {
            if (f->address) {
                ReadValueOf(it.value(), f->type, f->address(base), at);
            } else {
                Value v = ToValueOf(it.value(), f->type, at);
                try {
                    f->set(base, v);
                } catch (const reflect::Error& e) {
                    throw JsonError(at, e.what());
                }
            }
        });
    }
    RunAfterRead(type, p, pointer);
}

// A new record: the parameterless constructor, else the first constructor with its arguments taken from
// the keys of the same names (letter case aside); then the members the element holds.
template <class J> Value NewRecord(const J& j, const Type* type, const std::string& pointer) {
    Value made;
    if (type->HasDefaultConstructor() || type->constructors().empty()) {
        try {
            made = type->CreateDefault();
        } catch (const reflect::Error& e) {
            throw JsonError(pointer, e.what());
        }
    } else {
        if (!j.is_object()) Expected(pointer, "an object", j);
        const reflect::Method* ctor = type->constructors().front().get();
        std::vector<Value> args;
        for (const auto& param : ctor->parameters) {
            auto arg = j.end();
            for (auto it = j.begin(); it != j.end(); ++it)
                if (EqualsIgnoreCase(it.key(), param.name)) arg = it;
            if (arg != j.end())
                args.push_back(ToValueOf(arg.value(), param.type, Pointer(pointer, param.name)));
            else if (param.hasDefault)
                args.push_back(param.defaultValue);
            else
                args.push_back(param.type->CreateDefault());
        }
        try {
            made = ctor->InvokeStatic(args);
        } catch (const reflect::Error& e) {
            throw JsonError(pointer, e.what());
        }
    }
    ReadRecord(j, type, made.Address(type), pointer);
    return made;
}

thread_local const ScopedReferenceResolver::Resolve* g_resolver = nullptr;

}  // namespace

ScopedReferenceResolver::ScopedReferenceResolver(Resolve resolve)
    : _resolve(std::move(resolve)), _previous(g_resolver) {
    g_resolver = &_resolve;
}
ScopedReferenceResolver::~ScopedReferenceResolver() { g_resolver = _previous; }
const ScopedReferenceResolver::Resolve* ScopedReferenceResolver::Current() { return g_resolver; }

ScopedSkipBadValues::ScopedSkipBadValues() : _previous(g_skipped) { g_skipped = &_skipped; }
ScopedSkipBadValues::~ScopedSkipBadValues() { g_skipped = _previous; }

std::string Pointer(const std::string& base, std::string_view key) {
    std::string out = base;
    AppendPointerKey(out, key);
    return out;
}

void Place::AppendTo(std::string& out) const {
    if (up) up->AppendTo(out);
    switch (step) {
        case Step::Root: return;
        case Step::Key:
            out += '/';
            out += key;
            return;
        case Step::EscapedKey: AppendPointerKey(out, key); return;
        case Step::Index: {
            char digits[24];
            out += '/';
            out.append(digits, std::to_chars(digits, digits + sizeof digits, index).ptr);
            return;
        }
    }
}

std::string Place::Pointer() const {
    std::string out;
    AppendTo(out);
    return out;
}

void AppendPointerKey(std::string& out, std::string_view key) {
    out += '/';
    if (key.find_first_of("~/") == std::string_view::npos) {
        out += key;
        return;
    }
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
}

std::string Pointer(const std::string& base, size_t index) { return base + "/" + std::to_string(index); }

void AppendDouble(std::string& out, double v) { AppendFloating(out, v); }
void AppendFloat(std::string& out, float v) { AppendFloating(out, v); }

namespace {

bool NeedsEscape(std::string_view s) {
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == '"' || c == '\\') return true;
    }
    return false;
}

// `before`, the quoted text, then `after` (0 for none), in one step where the text needs no escapes.
void AppendQuoted(std::string& out, char before, std::string_view s, char after) {
    if (NeedsEscape(s)) {
        if (before) out += before;
        AppendString(out, s);
        if (after) out += after;
        return;
    }
    size_t at = out.size();
    out.resize(at + s.size() + 2 + (before != 0) + (after != 0));
    char* p = out.data() + at;
    if (before) *p++ = before;
    *p++ = '"';
    std::memcpy(p, s.data(), s.size());
    p += s.size();
    *p++ = '"';
    if (after) *p = after;
}

}  // namespace

void AppendString(std::string& out, std::string_view s) {
    static const char HEX[] = "0123456789abcdef";
    if (!NeedsEscape(s)) return AppendQuoted(out, 0, s, 0);
    out += '"';
    // Runs of characters that need no escape are copied whole: save texts are mostly names.
    size_t run = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                out += "\\u00";
                out += HEX[c >> 4];
                out += HEX[c & 15];
        }
    }
    out.append(s.data() + run, s.size() - run);
    out += '"';
}

namespace {

// Room for the next text: the size of the last one written on this thread (saves are written again and
// again at much the same size), so that the text is not copied as it grows.
size_t& LastWrittenSize() {
    thread_local size_t size = 0;
    return size;
}

template <class F> std::string WriteReserved(F&& write) {
    Writer w;
    w.out.reserve(LastWrittenSize() + LastWrittenSize() / 8 + 64);
    write(w);
    LastWrittenSize() = w.out.size();
    return std::move(w.out);
}

}  // namespace

std::string Write(const Type* type, const void* instance) {
    return WriteReserved([&](Writer& w) { w.WriteTyped(type, instance, 0); });
}

std::string Write(const Value& value) {
    return WriteReserved([&](Writer& w) { w.WriteDynamic(value, 0); });
}

void WriteTo(std::string& out, const Type* type, const void* instance) {
    Writer w;
    w.out = std::move(out);
    size_t start = w.out.size();
    // A buffer with room kept from an earlier text is used as it is; growing it would copy it.
    if (w.out.capacity() < start + 64) w.out.reserve(start + LastWrittenSize() + LastWrittenSize() / 8 + 64);
    try {
        w.WriteTyped(type, instance, 0);
    } catch (...) {
        w.out.resize(start);
        out = std::move(w.out);
        throw;
    }
    LastWrittenSize() = w.out.size() - start;
    out = std::move(w.out);
}

namespace {

template <class J> void ReadValueOf(const J& j, const Type* type, void* p, const std::string& pointer) {
    if (type->jsonAsText() && type->fromText()) {
        if (!j.is_string()) Expected(pointer, type->fullName() + " text", j);
        if (!type->fromText()(Str(j), p))
            throw JsonError(pointer, "\"" + j.template get<std::string>() + "\" is not a valid " + type->fullName());
        return;
    }
    switch (type->kind()) {
        case Kind::Bool:
            if (!j.is_boolean()) Expected(pointer, "true or false", j);
            *static_cast<bool*>(p) = j.template get<bool>();
            return;
        case Kind::Char:
            if (j.is_string() && Str(j).size() == 1)
                StoreChecked(type, p, Value(j.template get<std::string>()), pointer);
            else if (j.is_number_integer())
                StoreChecked(type, p, NumberValue(j), pointer);
            else
                Expected(pointer, "a character", j);
            return;
        case Kind::Int8:
        case Kind::UInt8:
        case Kind::Int16:
        case Kind::UInt16:
        case Kind::Int32:
        case Kind::UInt32:
        case Kind::Int64:
        case Kind::UInt64:
            if (!j.is_number()) Expected(pointer, "an integer", j);
            // The common widths directly; the others (and fractions that are whole) through the registry's
            // conversions, which check the range.
            if (type->kind() == Kind::Int32 && j.is_number_integer()) {
                bool fits = j.is_number_unsigned()
                                ? j.template get<uint64_t>() <= uint64_t{INT32_MAX}
                                : j.template get<int64_t>() >= INT32_MIN && j.template get<int64_t>() <= INT32_MAX;
                if (fits) {
                    *static_cast<int32_t*>(p) = static_cast<int32_t>(j.template get<int64_t>());
                    return;
                }
            }
            StoreChecked(type, p, NumberValue(j), pointer);
            return;
        case Kind::Float:
        case Kind::Double:
            if (j.is_string()) {
                std::string_view s = Str(j);
                double special = s == "NaN"         ? std::nan("")
                                 : s == "Infinity"  ? HUGE_VAL
                                 : s == "-Infinity" ? -HUGE_VAL
                                                    : 0;
                if (special == 0) Expected(pointer, "a number", j);
                StoreChecked(type, p, Value(special), pointer);
                return;
            }
            if (!j.is_number()) Expected(pointer, "a number", j);
            StoreChecked(type, p, Value(j.template get<double>()), pointer);
            return;
        case Kind::String:
            if (j.is_null())
                static_cast<std::string*>(p)->clear();
            else if (j.is_string())
                *static_cast<std::string*>(p) = Str(j);
            else
                Expected(pointer, "a string", j);
            return;
        case Kind::Enum: {
            int64_t n = 0;
            if (j.is_number_integer()) {
                n = j.template get<int64_t>();
            } else if (j.is_string()) {
                if (!type->ParseEnum(Str(j), n))
                    throw JsonError(pointer,
                                    "\"" + j.template get<std::string>() + "\" is no member of " + type->fullName());
            } else {
                Expected(pointer, "a member of " + type->fullName(), j);
            }
            StoreChecked(type, p, Value(reflect::EnumValue{type, n}), pointer);
            return;
        }
        case Kind::Object: *static_cast<Value*>(p) = DynamicValueOf(j); return;
        case Kind::Struct:
        case Kind::Class:
        case Kind::Interface: {
            const auto& ops = type->ops();
            if (type->kind() == Kind::Struct && ops.newCopy && ops.copyAssign && HasAfterRead(type)) {
                // A value its check may refuse is read into a copy, so that refusing it changes nothing.
                std::unique_ptr<void, void (*)(void*)> copy(ops.newCopy(p), ops.destroy);
                ReadRecord(j, type, copy.get(), pointer);
                ops.copyAssign(p, copy.get());
            } else {
                ReadRecord(j, type, p, pointer);
            }
            return;
        }
        case Kind::List: {
            const auto& c = type->containerOps();
            if (j.is_null() && !NullIsBadValue(pointer, "a list")) {
                c.clear(p);
                return;
            }
            if (!j.is_array()) Expected(pointer, "an array", j);
            const Type* e = type->elementType();
            if (!c.inlineElements) {
                // Elements reached through values (references, packed bits): convert them all first.
                // An element refused while skipping bad values is left out.
                std::vector<std::pair<size_t, Value>> items;
                for (size_t i = 0; i < j.size(); ++i)
                    ReadSlot(Pointer(pointer, i),
                             [&] { items.emplace_back(i, ToValueOf(j[i], e, Pointer(pointer, i))); });
                c.clear(p);
                for (auto& [i, item] : items) {
                    ReadSlot(Pointer(pointer, i), [&] {
                        try {
                            c.appendValue(p, item);
                        } catch (const reflect::Error& err) {
                            throw JsonError(Pointer(pointer, i), err.what());
                        }
                    });
                }
                return;
            }
            c.clear(p);
            const bool leaf = c.appendDefault && IsLeaf(e);
            PointerBuffer buffer;
            std::string& at = buffer.text;
            for (size_t i = 0; i < j.size(); ++i) {
                if (leaf) {
                    void* slot = c.appendDefault(p);
                    try {
                        ReadValueOf(j[i], e, slot, NO_POINTER);
                    } catch (const JsonError& err) {
                        std::string at = Pointer(pointer, i);
                        ReadSlot(at, [&] { throw JsonError(at, err.message()); });
                    }
                    continue;
                }
                AssignPointer(at, pointer, i);
                // A refused element keeps its place as a default one, so positions do not shift.
                ReadSlot(at, [&] {
                    if (c.appendDefault) {
                        ReadValueOf(j[i], e, c.appendDefault(p), at);
                    } else {
                        Value made = NewRecord(j[i], e, at);
                        c.appendMove(p, made.Address(e));
                    }
                });
            }
            return;
        }
        case Kind::Array: {
            const auto& c = type->containerOps();
            if (j.is_null() && !NullIsBadValue(pointer, "a list")) return;
            if (!j.is_array()) Expected(pointer, "an array", j);
            if (!c.inlineElements) throw JsonError(pointer, type->fullName() + " cannot be read from JSON");
            size_t n = std::min(j.size(), c.size(p));
            for (size_t i = 0; i < n; ++i) {
                std::string at = Pointer(pointer, i);
                ReadSlot(at, [&] { ReadValueOf(j[i], type->elementType(), c.at(p, i), at); });
            }
            return;
        }
        case Kind::Map: {
            const auto& c = type->containerOps();
            if (j.is_null() && !NullIsBadValue(pointer, "a map")) {
                c.clear(p);
                return;
            }
            if (!j.is_object()) Expected(pointer, "an object", j);
            if (!c.insert || !c.inlineElements)
                throw JsonError(pointer, type->fullName() + " cannot be read from JSON");
            c.clear(p);
            PointerBuffer buffer;
            std::string& at = buffer.text;
            for (auto it = j.begin(); it != j.end(); ++it) {
                AssignPointer(at, pointer, it.key());
                ReadSlot(at,
                         [&] { ReadValueOf(it.value(), type->elementType(), c.insert(p, KeyString(it.key())), at); });
            }
            return;
        }
        case Kind::Nullable: {
            const auto& c = type->containerOps();
            if (j.is_null()) {
                c.reset(p);
                return;
            }
            if (!c.emplace || !c.inlineElements)
                throw JsonError(pointer, type->fullName() + " cannot be read from JSON");
            // Read into a fresh value so that a failure leaves the old one.
            Value v = ToValueOf(j, type->elementType(), pointer);
            void* slot = c.emplace(p);
            type->elementType()->Store(slot, v);
            return;
        }
        default: throw JsonError(pointer, type->fullName() + " cannot be read from JSON");
    }
}

template <class J> Value ToValueOf(const J& j, const Type* type, const std::string& pointer) {
    switch (type->kind()) {
        case Kind::Nullable: return j.is_null() ? Value() : ToValueOf(j, type->elementType(), pointer);
        case Kind::Object: return DynamicValueOf(j);
        case Kind::Class:
        case Kind::Interface:
            if (j.is_null()) return Value();
            if (j.is_string() && g_resolver) return (*g_resolver)(j.template get<std::string>(), type, pointer);
            if (type->IsEngineObject() || type->kind() == Kind::Interface)
                throw JsonError(pointer, type->fullName() + " cannot be read from JSON");
            return NewRecord(j, type, pointer);
        case Kind::Struct:
            if (!type->HasDefaultConstructor()) return NewRecord(j, type, pointer);
            break;
        default: break;
    }
    const auto& ops = type->ops();
    if (!ops.newDefault) throw JsonError(pointer, type->fullName() + " cannot be read from JSON");
    void* tmp = ops.newDefault();
    std::shared_ptr<void> owner(tmp, [destroy = ops.destroy](void* q) { destroy(q); });
    ReadValueOf(j, type, tmp, pointer);
    if (type->kind() == Kind::List || type->kind() == Kind::Array || type->kind() == Kind::Map)
        return Value(reflect::ObjectRef{type, tmp, nullptr, owner});
    return type->Load(tmp);
}

template <class J> Value DynamicValueOf(const J& j) {
    switch (j.type()) {
        case nlohmann::json::value_t::null: return Value();
        case nlohmann::json::value_t::boolean: return Value(j.template get<bool>());
        case nlohmann::json::value_t::number_integer: return Value(j.template get<int64_t>());
        case nlohmann::json::value_t::number_unsigned: {
            uint64_t u = j.template get<uint64_t>();
            return u <= static_cast<uint64_t>(INT64_MAX) ? Value(static_cast<int64_t>(u)) : Value(u);
        }
        case nlohmann::json::value_t::number_float: return Value(j.template get<double>());
        case nlohmann::json::value_t::string: return Value(j.template get<std::string>());
        case nlohmann::json::value_t::array: {
            auto l = std::make_shared<reflect::ValueList>();
            l->type = reflect::Registry::Instance().ListOf(reflect::Registry::Instance().ObjectRoot());
            for (const auto& e : j) l->Items().push_back(DynamicValueOf(e));
            return Value(std::move(l));
        }
        case nlohmann::json::value_t::object: {
            auto m = std::make_shared<reflect::ValueMap>();
            m->type = reflect::Registry::Instance().MapOf(reflect::Registry::Instance().ObjectRoot());
            for (auto it = j.begin(); it != j.end(); ++it)
                m->items.emplace_back(std::string(it.key()), DynamicValueOf(it.value()));
            return Value(std::move(m));
        }
        default: return Value();
    }
}

}  // namespace

void ReadValue(const nlohmann::json& j, const Type* type, void* p, const std::string& pointer) {
    ReadValueOf(j, type, p, pointer);
}
Value ToValue(const nlohmann::json& j, const Type* type, const std::string& pointer) {
    return ToValueOf(j, type, pointer);
}
Value DynamicValue(const nlohmann::json& j) { return DynamicValueOf(j); }
void ReadFlatValue(const tape::Value& j, const Type* type, void* p, const std::string& pointer) {
    ReadValueOf(j, type, p, pointer);
}
Value FlatToValue(const tape::Value& j, const Type* type, const std::string& pointer) { return ToValueOf(j, type, pointer); }

struct FlatTape : tape::Tape {};

namespace {
// The last document's table, kept for the next one on this thread: its storage is then already there
// (a save reads into tens of thousands of values). One above the limit is let go.
thread_local std::unique_ptr<FlatTape> g_spareTape;
constexpr size_t KEPT_TAPE_VALUES = size_t{1} << 16;
constexpr size_t KEPT_TAPE_BYTES = size_t{1} << 20;
}  // namespace

FlatDocument::FlatDocument() : _tape(g_spareTape ? std::move(g_spareTape) : std::make_unique<FlatTape>()) {}
FlatDocument::~FlatDocument() {
    if (_tape->nodes.capacity() <= KEPT_TAPE_VALUES && _tape->elements.capacity() <= KEPT_TAPE_VALUES &&
        _tape->decoded.capacity() <= KEPT_TAPE_BYTES)
        g_spareTape = std::move(_tape);
}
bool FlatDocument::Parse(std::string_view text) {
    // Positions in the table are 32 bits wide.
    _parsed = text.size() < UINT32_MAX && tape::Parse(text, *_tape);
    return _parsed;
}
tape::Value FlatDocument::Top() const {
    if (!_parsed) throw JsonError("", "no text was parsed");
    return tape::Value(_tape.get(), 0);
}
const char* FlatDocument::TopTypeName() const { return Top().type_name(); }
bool FlatDocument::TopIsObject() const { return Top().is_object(); }
void FlatDocument::ReadInto(const Type* type, void* instance) const { ReadValueOf(Top(), type, instance, ""); }

namespace {

nlohmann::json Parse(std::string_view text) {
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        throw JsonError("", e.what());
    }
}

}  // namespace

void ReadInto(std::string_view text, const Type* type, void* instance) {
    nlohmann::json j = Parse(text);
    const auto& ops = type->ops();
    if (ops.newCopy && ops.copyAssign && ops.destroy) {
        // Work on a copy so that a text that fails half-way changes nothing.
        void* copy = ops.newCopy(instance);
        std::unique_ptr<void, void (*)(void*)> guard(copy, ops.destroy);
        ReadValue(j, type, copy, "");
        if (ops.moveAssign)
            ops.moveAssign(instance, copy);
        else
            ops.copyAssign(instance, copy);
    } else {
        ReadValue(j, type, instance, "");
    }
}

Value Read(std::string_view text, const Type* type) { return ToValue(Parse(text), type, ""); }

}  // namespace engine::json
