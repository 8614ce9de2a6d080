// Host members of texts as C# gives them. Sections: registration helpers; composite formats; the text
// indexer; Split; string.Join and string.Format; Console's format writes.
#include "script/runtime/HostMembers.h"

#include "script/runtime/Generics.h"
#include "script/runtime/NumberFormat.h"
#include "script/runtime/ScriptContext.h"
#include "script/runtime/ScriptError.h"
#include "script/runtime/ScriptEvent.h"
#include "script/runtime/TypeConversions.h"
#include "script/grammar/Utf.h"

#include "engine/reflect/Builder.h"

namespace script {

using reflect::Kind;
using Args = std::span<const reflect::Value>;

// ---- Registration helpers ------------------------------------------------------------------------------

namespace host {

// Registers one callable member on t from a spec. Parameters are named arg0, arg1 and so on and
// get no default value, so ParamsCompatibilityScore accepts a call only with exactly as many
// arguments as the spec lists. A member that takes a varying number of arguments therefore needs
// one registration per count.
void AddMethod(Type& t, MethodSpec spec) {
    auto m = std::make_unique<reflect::Method>();
    m->name = spec.name;
    m->declaringType = &t;
    m->returnType = spec.returnType;
    m->isStatic = spec.isStatic;
    // Without this flag ResolveMethod leaves the method out of its group and scripts cannot call
    // it.
    m->scriptable = true;
    for (size_t i = 0; i < spec.params.size(); ++i)
        m->parameters.push_back({"arg" + std::to_string(i), spec.params[i], false, {}});
    // The spec was passed by value, so moving its invoker out leaves the caller's objects
    // untouched.
    m->invoker = std::move(spec.invoker);
    Type::Setup{t}.AddMethod(std::move(m));
}

void AddStaticField(Type& t, const char* name, const Type* type, std::function<reflect::Value()> get) {
    auto f = std::make_unique<reflect::Field>();
    f->name = name;
    f->declaringType = &t;
    f->type = type;
    f->isStatic = true;
    f->isProperty = true;  // read-only
    f->scriptable = true;
    f->serialized = false;
    // The field is static, so the wrapper ignores the instance pointer and asks the given function
    // anew at each read.
    f->get = [get = std::move(get)](const void*) { return get(); };
    Type::Setup{t}.AddField(std::move(f));
}

// Anything that is not a text, null included, throws the same null message. The result refers to
// the text inside v, so v has to outlive its use.
const std::string& RequireText(const reflect::Value& v, const char* parameter) {
    if (!v.IsString()) throw ScriptError(std::string("Value cannot be null. (Parameter '") + parameter + "')");
    return v.AsString();
}

}  // namespace host

bool HostMembers::Covers(const Type* type) { return type && (type->IsNumeric() || type == DecimalType()); }

// Numbers are settled by Covers before the switch, because the switch looks at kinds and has no
// case for them. A kind that is not listed gets no host members.
void HostMembers::Add(Type& type) {
    if (Covers(&type)) return host::AddNumberMembers(type);
    switch (type.kind()) {
        case Kind::String: host::AddTextMembers(type); break;
        case Kind::List: host::AddListMembers(type); break;
        case Kind::Object: host::AddRootMembers(type); break;
        default: break;
    }
}

namespace {

using host::Self;
reflect::Registry& Reg() { return reflect::Registry::Instance(); }
const Type* Prim(Kind k) { return Reg().Primitive(k); }

// UTF-16 code units in a UTF-8 text (what C# counts in a string's length).
size_t Utf16Length(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s) {
        // Continuation bytes have the form 10xxxxxx and add nothing, so each character is counted
        // at its lead byte. For a one-byte, a two-byte and a four-byte character in a row, 7 bytes
        // in all, the result is 1 + 1 + 2 = 4.
        if ((c & 0xC0) != 0x80) ++n;
        if (c >= 0xF0) ++n;  // four-byte forms are surrogate pairs
    }
    return n;
}

// ---- Composite formats --------------------------------------------------------------------------------

[[noreturn]] void BadFormat(std::string_view format, size_t at, const char* what) {
    throw ScriptError("Input string was not in a correct format: " + std::string(what) + " at position " +
                      std::to_string(at) + " of \"" + std::string(format) + "\"");
}

// One argument under a format item's format string: numbers and enumeration values take it, other
// values are written as their text.
std::string ItemText(const Value& arg, std::string_view spec) {
    // Only the first two cases look at spec. For a text argument "{0:X}" gives the text unchanged,
    // and a null argument becomes an empty text through ToText.
    if (NumberFormat::IsNumber(arg)) return NumberFormat::Format(arg, spec);
    if (arg.tag() == Value::Tag::Enum) return NumberFormat::FormatEnum(arg, spec);
    return TypeConversions::ToText(arg);
}

}  // namespace

// Copies the format in one pass and replaces its items. It can work on bytes because braces,
// digits and blanks are ASCII and never occur inside a longer UTF-8 sequence. Arguments may be
// used several times, in any order, or not at all.
std::string HostMembers::CompositeFormat(std::string_view format, std::span<const Value> args) {
    // Both limits are exclusive, so 999999 is the largest index or width. They are tested after
    // each digit, which keeps the running number far from overflow however many digits follow.
    constexpr size_t MAX_INDEX = 1'000'000, MAX_WIDTH = 1'000'000;
    run::ChargeWork(format.size());
    std::string out;
    out.reserve(format.size() + 16 * args.size());
    size_t pos = 0;
    // Tests the end of the format itself, so the parsing below can ask for a digit at any
    // position.
    auto digit = [&](size_t at) { return at < format.size() && format[at] >= '0' && format[at] <= '9'; };
    auto skipSpaces = [&] {
        while (pos < format.size() && format[pos] == ' ') ++pos;
    };
    // At the top of each turn pos stands outside any item. A turn consumes a doubled brace, a run
    // of plain characters or one whole item, so pos always moves forward.
    while (pos < format.size()) {
        char ch = format[pos];
        if (ch == '}') {
            // The '}' that ends an item is consumed with that item, so one seen here is either
            // half of "}}" or an error. "a}}b" gives "a}b".
            if (pos + 1 < format.size() && format[pos + 1] == '}') {
                out += '}';
                pos += 2;
                continue;
            }
            BadFormat(format, pos, "a '}' that closes no item");
        }
        if (ch != '{') {
            // ch is no brace, so the next brace lies beyond pos and the run copied here has at
            // least one character.
            size_t next = format.find_first_of("{}", pos);
            if (next == std::string_view::npos) next = format.size();
            out.append(format.substr(pos, next - pos));
            pos = next;
            continue;
        }
        // "{{0}}" passes here once, then copies "0", then meets "}}", and gives "{0}" without
        // looking at the arguments.
        if (pos + 1 < format.size() && format[pos + 1] == '{') {
            out += '{';
            pos += 2;
            continue;
        }
        // {index[,alignment][:format]}
        size_t item = pos++;
        // The index has to follow the brace directly: "{ 0}" fails. Errors inside an item report
        // the position of its opening brace, not the place where parsing stopped.
        if (!digit(pos)) BadFormat(format, item, "an item without an argument index");
        size_t index = 0;
        while (digit(pos)) {
            index = index * 10 + static_cast<size_t>(format[pos++] - '0');
            if (index >= MAX_INDEX) BadFormat(format, item, "an argument index too large");
        }
        skipSpaces();
        // The sign carries the side: positive widths pad before the text, negative ones after it,
        // and 0 means no padding.
        long width = 0;
        if (pos < format.size() && format[pos] == ',') {
            ++pos;
            skipSpaces();
            // The minus has to touch its digits, since no blanks are skipped after it. "{0,-5}"
            // with "ab" gives "ab" and three blanks, "{0,5}" gives three blanks and "ab".
            bool left = pos < format.size() && format[pos] == '-';
            if (left) ++pos;
            if (!digit(pos)) BadFormat(format, item, "an alignment without digits");
            size_t w = 0;
            while (digit(pos)) {
                w = w * 10 + static_cast<size_t>(format[pos++] - '0');
                if (w >= MAX_WIDTH) BadFormat(format, item, "an alignment too large");
            }
            width = left ? -static_cast<long>(w) : static_cast<long>(w);
            skipSpaces();
        }
        std::string_view spec;
        if (pos < format.size() && format[pos] == ':') {
            size_t start = ++pos;
            // The item's format runs to the first '}', so it cannot contain a brace of either
            // kind. Blanks in it are kept and handed on: "{0:0.00}" has the format "0.00".
            while (pos < format.size() && format[pos] != '}') {
                if (format[pos] == '{') BadFormat(format, item, "a '{' inside an item's format");
                ++pos;
            }
            spec = format.substr(start, pos - start);
        }
        if (pos >= format.size() || format[pos] != '}') BadFormat(format, item, "an item that is not closed");
        ++pos;
        // The index is compared with the arguments only once the item is complete, so a malformed
        // item is reported as such even when its index is also out of range.
        if (index >= args.size())
            throw ScriptError(
                "Index (zero based) must be greater than or equal to zero and less than the size of the argument "
                "list: {" +
                std::to_string(index) + "} with " + std::to_string(args.size()) + " arguments");
        std::string text = ItemText(args[index], spec);
        // Padding is measured in UTF-16 units, as scripts count lengths, not in bytes. A two-byte
        // letter under "{0,3}" has length 1 and gets 2 blanks.
        size_t length = Utf16Length(text);
        size_t span = static_cast<size_t>(std::labs(width));
        // A text longer than its width is written whole. The comparison also keeps the unsigned
        // subtraction from wrapping round.
        size_t pad = span > length ? span - length : 0;
        // Padding is charged before it is appended, because a few characters of format can ask for
        // almost a million blanks.
        run::ChargeWork(text.size() + pad);
        if (width > 0) out.append(pad, ' ');
        out += text;
        if (width < 0) out.append(pad, ' ');
    }
    return out;
}

namespace {

// ---- The text indexer -----------------------------------------------------------------------------------

// The UTF-16 code unit at `index` of a UTF-8 text; false past its end.
bool CodeUnitAt(std::string_view s, int64_t index, char16_t& out) {
    if (index < 0) return false;
    // UTF-8 offers no direct way to a code unit, so the text is walked from its start and the cost
    // grows with the index. It is charged before the walk.
    run::ChargeWork(static_cast<size_t>(index));
    int64_t unit = 0;
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (unit == index) return out = c, true;
            ++unit, ++i;
            continue;
        }
        // The lead byte alone gives the length of the sequence. A continuation byte met in this
        // place leads nothing and gets length 1.
        size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        // A sequence cut off by the end of the text is treated the same way, one byte at a time,
        // so the walk neither reads past s nor stands still.
        if (len == 1 || i + len > s.size()) {  // a stray byte: one replacement character
            if (unit == index) return out = u'\uFFFD', true;
            ++unit, ++i;
            continue;
        }
        // A four-byte sequence yields two units, so an index can land on either half. With such a
        // character followed by 'a', indexes 0 and 1 are its halves and 2 is 'a'.
        std::u16string units = Utf8ToUtf16(s.substr(i, len));
        for (char16_t u : units) {
            if (unit == index) return out = u, true;
            ++unit;
        }
        i += len;
    }
    return false;
}

// ---- Split ------------------------------------------------------------------------------------------------

// Argument lists written out (C#'s params arrays) take up to this many values.
constexpr size_t MAX_WRITTEN_ARGS = 16;

enum SplitOptions : int32_t { SPLIT_NONE = 0, REMOVE_EMPTY = 1, TRIM_ENTRIES = 2 };
// The type scripts see. Its numbers have to stay equal to those of SplitOptions, because AddSplit
// passes the script's value to SplitText as a bare integer and the bits are tested there.
enum class StringSplitOptions : int32_t { None = 0, RemoveEmptyEntries = 1, TrimEntries = 2 };

const Type* SplitOptionsType() {
    static const Type* t = reflect::Enum<StringSplitOptions>("QuorScript.StringSplitOptions")
                               .Value("None", StringSplitOptions::None)
                               .Value("RemoveEmptyEntries", StringSplitOptions::RemoveEmptyEntries)
                               .Value("TrimEntries", StringSplitOptions::TrimEntries)
                               .Flags()
                               .Scriptable();
    return t;
}
// Runs the registration while the program's statics are set up, so the type does not have to wait
// for AddSplit.
const bool SPLIT_OPTIONS_MADE = (SplitOptionsType(), true);

// Used both for trimming and for splitting without separators. Each listed character is a single
// UTF-16 unit, so testing unit by unit misses none of them.
bool IsWhiteSpace(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Returns a view into the same text, which must stay alive while the result is used. A text of
// blanks only gives an empty view.
std::u16string_view TrimWhiteSpace(std::u16string_view s) {
    while (!s.empty() && IsWhiteSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsWhiteSpace(s.back())) s.remove_suffix(1);
    return s;
}

// What a text is split at: characters (none: white space), or texts.
struct Separators {
    // Says which of the two lists counts. With false and no chars the split is at white space, but
    // with true and no texts nothing matches and the text stays whole.
    bool byTexts = false;
    std::u16string chars;
    std::vector<std::u16string> texts;
};

// First finds the separators, then cuts between them. count limits the number of parts, and the
// last part keeps whatever is left, separators included. "a,,b" split at ',' with count 2 gives
// "a" and ",b", and with REMOVE_EMPTY it gives "a" and "b".
std::vector<std::u16string> SplitText(std::u16string_view s, const Separators& sep, int64_t count, int64_t options) {
    if (count < 0) throw ScriptError("Count cannot be less than zero. (Parameter 'count')");
    // Only the two known bits may be set, so values 0 to 3 pass and 4 throws.
    if (options & ~int64_t(REMOVE_EMPTY | TRIM_ENTRIES))
        throw ScriptError("Illegal enum value: " + std::to_string(options) + ". (Parameter 'options')");
    bool removeEmpty = options & REMOVE_EMPTY, trim = options & TRIM_ENTRIES;
    // The result when nothing is cut: the whole text as the only part. Trimming and the removal of
    // empty parts still apply to it, so the result may also have no part.
    auto soleValue = [&]() -> std::vector<std::u16string> {
        if (count == 0) return {};
        std::u16string_view candidate = trim ? TrimWhiteSpace(s) : s;
        if (removeEmpty && candidate.empty()) return {};
        return {std::u16string(candidate)};
    };
    // From here on count is at least 2 and s is not empty, which the count - 1 below and the
    // search rely on.
    if (count <= 1 || s.empty()) return soleValue();
    run::ChargeWork(s.size() * (sep.byTexts ? std::max<size_t>(sep.texts.size(), 1) : 1));

    // Where the separators are, and how long each is.
    std::vector<std::pair<size_t, size_t>> found;
    if (!sep.byTexts) {
        for (size_t i = 0; i < s.size(); ++i) {
            bool hit = sep.chars.empty() ? IsWhiteSpace(s[i]) : sep.chars.find(s[i]) != std::u16string::npos;
            if (hit) found.emplace_back(i, 1);
        }
    } else {
        for (size_t i = 0; i < s.size(); ++i)
            for (const std::u16string& t : sep.texts) {
                // An empty separator would match everywhere without moving forward, so it is
                // skipped. The first separator in list order that matches wins, not the longest:
                // with "a" before "ab", "xaby" gives "x" and "by".
                if (t.empty() || t.size() > s.size() - i || s.compare(i, t.size(), t) != 0) continue;
                found.emplace_back(i, t.size());
                // Together with the loop's own step this moves past the whole separator, so
                // matches never overlap. "aaa" split at "aa" gives "" and "a".
                i += t.size() - 1;
                break;
            }
    }
    if (found.empty()) return soleValue();

    std::vector<std::u16string> parts;
    size_t current = 0;
    if (!removeEmpty && !trim) {
        // count parts need count - 1 cuts: with five separators and count 3, two are used and the
        // third part runs to the end.
        size_t replaces = std::min<size_t>(found.size(), static_cast<size_t>(count - 1));
        for (size_t i = 0; i < replaces; ++i) {
            parts.emplace_back(s.substr(current, found[i].first - current));
            current = found[i].first + found[i].second;
        }
        parts.emplace_back(s.substr(current));
        return parts;
    }
    // Trims before the callers test for emptiness, so with both options set a part of blanks only
    // is dropped as well.
    auto entry = [&](size_t from, size_t to) {
        std::u16string_view e = s.substr(from, to - from);
        return trim ? TrimWhiteSpace(e) : e;
    };
    for (size_t i = 0; i < found.size(); ++i) {
        std::u16string_view e = entry(current, found[i].first);
        if (!e.empty() || !removeEmpty) parts.emplace_back(e);
        current = found[i].first + found[i].second;
        // Only parts that were kept count towards the limit. Once count - 1 of them exist, what
        // remains belongs to a single last part.
        if (static_cast<int64_t>(parts.size()) == count - 1) {
            // The rest is the last entry; empty entries before it are skipped.
            if (removeEmpty)
                while (++i < found.size()) {
                    if (!entry(current, found[i].first).empty()) break;
                    current = found[i].first + found[i].second;
                }
            break;
        }
    }
    // Nothing past current is cut any more. This part can be empty, as after the comma in "a,",
    // and is then kept only without REMOVE_EMPTY.
    std::u16string_view last = entry(current, s.size());
    if (!last.empty() || !removeEmpty) parts.emplace_back(last);
    return parts;
}

// Gives the parts the script type string[]. No parts give an empty array, not null.
reflect::Value TextArray(const std::vector<std::u16string>& parts) {
    const Type* arrayType = Reg().ArrayOf(Prim(Kind::String));
    Generics::EnsureMembers(arrayType);
    auto l = std::make_shared<reflect::ValueList>();
    l->type = arrayType;
    l->Items().reserve(parts.size());
    for (const std::u16string& p : parts) l->Items().emplace_back(Utf16ToUtf8(p));
    return reflect::Value(std::move(l));
}

// The elements of an array or list argument ("null" when the value is none).
std::vector<reflect::Value> Elements(const reflect::Value& v) {
    std::vector<reflect::Value> out;
    size_t n = Generics::Count(v);
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) out.push_back(Generics::Get(v, i));
    return out;
}

// Elements that are not characters are passed over. If no character is collected the set stays
// empty, which SplitText reads as white space.
Separators CharSeparators(const reflect::Value& array) {
    Separators sep;
    for (const reflect::Value& c : Elements(array))
        if (auto* ch = c.TryGet<char16_t>()) sep.chars += *ch;
    return sep;
}

Separators TextSeparators(const reflect::Value& array) {
    Separators sep;
    // A null or empty array leaves byTexts false. An array that holds only nulls or empty texts
    // does not fall back like this: byTexts is set, nothing matches, and the text stays whole.
    if (array.IsNull() || Generics::Count(array) == 0) return sep;  // white space
    sep.byTexts = true;
    for (const reflect::Value& t : Elements(array))
        if (t.IsString()) sep.texts.push_back(Utf8ToUtf16(t.AsString()));
    return sep;
}

// byTexts is set even when the text is null or empty, so such a separator leaves the text uncut
// instead of splitting at white space.
Separators OneText(const reflect::Value& text) {
    Separators sep;
    sep.byTexts = true;
    if (text.IsString()) sep.texts.push_back(Utf8ToUtf16(text.AsString()));
    return sep;
}

void AddSplit(Type& t) {
    const Type* s = Prim(Kind::String);
    const Type* c = Prim(Kind::Char);
    const Type* i32 = Prim(Kind::Int32);
    const Type* opts = SplitOptionsType();
    const Type* chars = Reg().ArrayOf(c);
    const Type* texts = Reg().ArrayOf(s);
    const Type* result = Reg().ArrayOf(s);
    // The cutting is done in UTF-16, where separator characters and positions are single units,
    // and TextArray turns the parts back into UTF-8.
    auto split = [](void* p, const Separators& sep, int64_t count, int64_t options) {
        return TextArray(SplitText(Utf8ToUtf16(Self(p).AsString()), sep, count, options));
    };
    auto one = [](const reflect::Value& ch) {
        Separators sep;
        sep.chars += ch.Get<char16_t>();
        return sep;
    };
    // Stands for no limit in the overloads without a count.
    const int64_t ALL = INT32_MAX;
    using host::AddMethod;
    AddMethod(t, {"Split", result, {}, [split](void* p, Args) { return split(p, Separators{}, ALL, 0); }});
    AddMethod(t, {"Split", result, {c}, [=](void* p, Args a) { return split(p, one(a[0]), ALL, 0); }});
    // Several separator characters written as arguments (C#'s params char[]).
    for (size_t n = 2; n <= MAX_WRITTEN_ARGS; ++n)
        AddMethod(t, {"Split", result, std::vector<const Type*>(n, c), [split](void* p, Args a) {
                          // The arguments form one set of separators: Split(',', ';') cuts "a,b;c"
                          // into three parts.
                          Separators sep;
                          for (const reflect::Value& ch : a) sep.chars += ch.Get<char16_t>();
                          return split(p, sep, ALL, 0);
                      }});
    AddMethod(t, {"Split", result, {chars},
                  [split](void* p, Args a) { return split(p, CharSeparators(a[0]), ALL, 0); }});
    AddMethod(t, {"Split", result, {c, opts},
                  [=](void* p, Args a) { return split(p, one(a[0]), ALL, a[1].AsInt64()); }});
    // Integer literals are 64-bit, so for Split(',', 2) this overload scores 0 + 2, while the one
    // with two characters scores 0 + 8 by numeric rank. The count is therefore not taken for a
    // separator.
    AddMethod(t, {"Split", result, {c, i32},
                  [=](void* p, Args a) { return split(p, one(a[0]), a[1].AsInt64(), 0); }});
    AddMethod(t, {"Split", result, {c, i32, opts},
                  [=](void* p, Args a) { return split(p, one(a[0]), a[1].AsInt64(), a[2].AsInt64()); }});
    AddMethod(t, {"Split", result, {chars, i32},
                  [split](void* p, Args a) { return split(p, CharSeparators(a[0]), a[1].AsInt64(), 0); }});
    AddMethod(t, {"Split", result, {chars, opts},
                  [split](void* p, Args a) { return split(p, CharSeparators(a[0]), ALL, a[1].AsInt64()); }});
    AddMethod(t, {"Split", result, {chars, i32, opts}, [split](void* p, Args a) {
                      return split(p, CharSeparators(a[0]), a[1].AsInt64(), a[2].AsInt64());
                  }});
    AddMethod(t, {"Split", result, {s}, [split](void* p, Args a) { return split(p, OneText(a[0]), ALL, 0); }});
    AddMethod(t, {"Split", result, {s, opts},
                  [split](void* p, Args a) { return split(p, OneText(a[0]), ALL, a[1].AsInt64()); }});
    AddMethod(t, {"Split", result, {s, i32},
                  [split](void* p, Args a) { return split(p, OneText(a[0]), a[1].AsInt64(), 0); }});
    AddMethod(t, {"Split", result, {s, i32, opts}, [split](void* p, Args a) {
                      return split(p, OneText(a[0]), a[1].AsInt64(), a[2].AsInt64());
                  }});
    AddMethod(t, {"Split", result, {texts, opts},
                  [split](void* p, Args a) { return split(p, TextSeparators(a[0]), ALL, a[1].AsInt64()); }});
    AddMethod(t, {"Split", result, {texts, i32, opts}, [split](void* p, Args a) {
                      return split(p, TextSeparators(a[0]), a[1].AsInt64(), a[2].AsInt64());
                  }});
}

// ---- string.Join and string.Format ----------------------------------------------------------------------

std::string JoinTexts(const std::string& separator, std::span<const reflect::Value> items) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        // A null item is written as nothing but keeps its separator: "a", null, "b" joined with
        // "-" gives "a--b".
        if (i) out += separator;
        out += TypeConversions::ToText(Value::FromReflect(items[i]));
        // Charged in each turn, so a long list is accounted for while it is joined and not only at
        // the end.
        run::ChargeWork(separator.size() + 16);
    }
    run::ChargeWork(out.size());
    return out;
}

// The values one Join argument stands for: the elements of an array, list or dictionary, else itself.
std::vector<reflect::Value> JoinedValues(const reflect::Value& v) {
    if (v.IsNull()) throw ScriptError("Value cannot be null. (Parameter 'values')");
    Value sv = Value::FromReflect(v);
    const Type* t = sv.GetType();
    // Only lists and arrays are spread. A text is one value, so it is not taken apart into
    // characters.
    if (t && (t->kind() == Kind::List || t->kind() == Kind::Array)) return Elements(v);
    if (sv.tag() == Value::Tag::Map) {
        std::vector<reflect::Value> out;
        for (const Value& e : HostMembers::Entries(sv, nullptr)) out.push_back(e.ToReflect());
        return out;
    }
    return {v};
}

// Takes both separator types that Join is registered with. A null separator joins the values
// without anything between them.
std::string SeparatorText(const reflect::Value& v) {
    if (auto* c = v.TryGet<char16_t>()) return Utf16ToUtf8(std::u16string(1, *c));
    return v.IsString() ? v.AsString() : std::string();
}

std::vector<Value> ScriptValues(std::span<const reflect::Value> values) {
    std::vector<Value> out;
    out.reserve(values.size());
    for (const reflect::Value& v : values) out.push_back(Value::FromReflect(v));
    return out;
}

// Adds `name`(first, object...) for one to MAX_WRITTEN_ARGS values, then `name`(first, object[]); `call`
// gets the first argument and the values.
template <class F> void AddWrittenArgs(Type& t, const char* name, const Type* first, const Type* result, F call) {
    const Type* object = Reg().ObjectRoot();
    // Each count gets a method of its own, with `first` followed by n parameters of type object.
    // The closing true marks it as static.
    for (size_t n = 1; n <= MAX_WRITTEN_ARGS; ++n) {
        std::vector<const Type*> params{first};
        params.insert(params.end(), n, object);
        host::AddMethod(t, {name, result, params, [call](void*, Args a) { return call(a[0], a.subspan(1)); }, true});
    }
    // An object[] matches this parameter type exactly and scores 0 for it, so its elements become
    // the values and not the array as a single one.
    host::AddMethod(t, {name, result, {first, Reg().ArrayOf(object)}, [call](void*, Args a) {
                            if (a[1].IsNull()) throw ScriptError("Value cannot be null. (Parameter 'args')");
                            // The span passed on points into this vector, which has to live until
                            // call returns.
                            std::vector<reflect::Value> items = Elements(a[1]);
                            return call(a[0], std::span<const reflect::Value>(items));
                        },
                        true});
}

reflect::Value Formatted(const reflect::Value& format, std::span<const reflect::Value> values) {
    return reflect::Value(
        HostMembers::CompositeFormat(host::RequireText(format, "format"), ScriptValues(values)));
}

void AddJoinAndFormat(Type& t) {
    const Type* s = Prim(Kind::String);
    const Type* object = Reg().ObjectRoot();
    for (const Type* sepType : {s, Prim(Kind::Char)}) {
        // With a single value after the separator, JoinedValues decides whether it stands for its
        // elements or for itself.
        host::AddMethod(t, {"Join", s, {sepType, object}, [](void*, Args a) {
                                return reflect::Value(JoinTexts(SeparatorText(a[0]), JoinedValues(a[1])));
                            },
                            true});
        for (size_t n = 2; n <= MAX_WRITTEN_ARGS; ++n)
            host::AddMethod(t, {"Join", s, [&] {
                                    std::vector<const Type*> params{sepType};
                                    params.insert(params.end(), n, object);
                                    return params;
                                }(),
                                [](void*, Args a) {
                                    // Two or more values are taken as they are. A list among them
                                    // is written as one text and not spread.
                                    return reflect::Value(JoinTexts(SeparatorText(a[0]), a.subspan(1)));
                                },
                                true});
    }
    AddWrittenArgs(t, "Format", s, s, Formatted);
}

}  // namespace

namespace host {

void AddTextMembers(Type& t) {
    const Type* i32 = Prim(Kind::Int32);
    auto i = std::make_unique<reflect::Indexer>();
    i->declaringType = &t;
    i->type = Prim(Kind::Char);
    i->parameters.push_back({"index", i32, false, {}});
    i->scriptable = true;
    // The index counts UTF-16 units, as the rest of the script's text members do. Negative indexes
    // and those past the end both throw here.
    i->get = [](void* p, Args a) {
        char16_t unit = 0;
        if (!CodeUnitAt(Self(p).AsString(), a[0].AsInt64(), unit))
            throw ScriptError("Index was outside the bounds of the array.");
        return reflect::Value(unit);
    };
    Type::Setup{t}.AddIndexer(std::move(i));
    AddSplit(t);
    AddJoinAndFormat(t);
}

}  // namespace host

// ---- Console's format writes ----------------------------------------------------------------------------

void HostMembers::AddConsoleFormats(Type& console) {
    const Type* s = Prim(Kind::String);
    const Type* v = Reg().Void();
    // The text is complete before the stream gets any of it, so a bad format or a missing argument
    // throws without leaving half a line behind.
    AddWrittenArgs(console, "WriteLine", s, v, [](const reflect::Value& f, std::span<const reflect::Value> values) {
        ScriptConsole::Output() << Formatted(f, values).AsString() << '\n';
        return reflect::Value();
    });
    AddWrittenArgs(console, "Write", s, v, [](const reflect::Value& f, std::span<const reflect::Value> values) {
        ScriptConsole::Output() << Formatted(f, values).AsString();
        return reflect::Value();
    });
}

}  // namespace script
