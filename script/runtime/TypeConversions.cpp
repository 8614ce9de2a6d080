// TypeConversions. Sections: names and types; literals; views and texts; conversions and scores; operators;
// method groups, indexers, constructors and casts; structs and invocation.
#include "script/runtime/TypeConversions.h"

#include "script/runtime/Decimal.h"
#include "script/runtime/Generics.h"
#include "script/runtime/ScriptContext.h"
#include "script/runtime/ScriptError.h"
#include "script/grammar/Utf.h"

#include "engine/reflect/Builder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <unordered_map>

namespace script {

using reflect::Kind;
using Tag = Value::Tag;

// Accepts null, the type of a null value, so the error messages below can name any operand.
std::string TypeName(const Type* t) { return t ? t->fullName() : "null"; }

namespace {

reflect::Registry& Reg() { return reflect::Registry::Instance(); }

// Decimal is recognised by its type object and not by a kind, so functions that switch on kind()
// have to ask this first.
bool IsDecimal(const Type* t) { return t && t == DecimalType(); }

// Position in the numeric rank list, -1 when the type is not in it.
int Rank(const Type* t) {
    if (!t) return -1;
    if (IsDecimal(t)) return 0;
    // The order is used in two ways: PlainScore takes the distance between two ranks as the cost
    // of a conversion, and Loss takes ranks 0 to 2 as the kinds with a fraction. Moving an entry
    // changes which overloads are chosen.
    switch (t->kind()) {
        case Kind::Double: return 1;
        case Kind::Float: return 2;
        case Kind::Int64: return 3;
        case Kind::UInt64: return 4;
        case Kind::Int32: return 5;
        case Kind::UInt32: return 6;
        case Kind::Int16: return 7;
        case Kind::UInt16: return 8;
        case Kind::Int8: return 9;
        case Kind::UInt8: return 10;
        case Kind::Char: return 11;
        default: return -1;
    }
}

// This test and the next rely on the order in which Tag is declared: the integer tags, Char among
// them, form one run inside the run from Bool to Double. Enum and Decimal are asked for separately
// where they matter.
bool InIntList(Tag t) { return t >= Tag::Char && t <= Tag::UInt64; }
bool IsPrimitiveTag(Tag t) { return t >= Tag::Bool && t <= Tag::Double; }

[[noreturn]] void Overflow(const Value& v, const Type* to) {
    throw ScriptError("Value was either too large or too small for " + TypeName(to) + ": " +
                      TypeConversions::ToText(v));
}
[[noreturn]] void CannotConvert(const Value& v, const Type* to) {
    throw ScriptError("Cannot convert " + TypeName(TypeConversions::GetType(v)) + " to " + TypeName(to));
}

// Strips four ASCII blanks only, fewer than the white space Split knows, and returns a view into
// s.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool ParseInteger(std::string_view s, int64_t& out) {
    s = Trim(s);
    // std::from_chars does not accept a leading plus sign, so it is taken off first.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole text has to be used up, so "12a" fails, and a number too large for 64 bits fails
    // through the error code.
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool ParseNumber(std::string_view s, double& out) {
    s = Trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    // std::from_chars ignores the locale, so the decimal separator is a point on every machine.
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Half to even, as the game rounds everywhere.
double RoundEven(double d) { return std::nearbyint(d); }

}  // namespace

// ---- Names and types ----------------------------------------------------------------------------------

bool TypeConversions::Visible(const Type* t) {
    if (!t) return false;
    if (t->scriptable()) return true;
    switch (t->kind()) {
        case Kind::Array:
        case Kind::List:
        case Kind::Map:
        // A container is as visible as its element type, at any depth: a list of lists of T can be
        // named exactly when T can.
        case Kind::Nullable: return Visible(t->elementType());
        default: return false;
    }
}

// Keywords come first and skip both the using directives and the visibility test, so no other type
// can take the name "int". A registered type that is not visible gives the same null as an unknown
// name.
const Type* TypeConversions::ResolveType(const std::string& typeName) {
    static const std::unordered_map<std::string, Kind> KEYWORDS = {
        {"bool", Kind::Bool},     {"char", Kind::Char},     {"sbyte", Kind::Int8},  {"byte", Kind::UInt8},
        {"short", Kind::Int16},   {"ushort", Kind::UInt16}, {"int", Kind::Int32},   {"uint", Kind::UInt32},
        {"long", Kind::Int64},    {"ulong", Kind::UInt64},  {"float", Kind::Float}, {"double", Kind::Double},
        {"string", Kind::String}, {"object", Kind::Object}};
    if (auto it = KEYWORDS.find(typeName); it != KEYWORDS.end()) return Reg().Primitive(it->second);
    if (typeName == "decimal") return DecimalType();
    std::string name = ScriptContext::ResolveUsing(typeName);
    const Type* t = Reg().Find(name);
    return Visible(t) ? t : nullptr;
}

const Type* TypeConversions::MakeArrayType(const Type* ta, int v) {
    return ta ? Reg().ArrayOf(ta, v < 1 ? 1 : v) : nullptr;
}

const Type* TypeConversions::MakeGenericType(const Type* definition, std::span<const Type* const> args) {
    return Generics::Make(definition, args);
}

// ---- Literals -----------------------------------------------------------------------------------------

std::string TypeConversions::StripTypeQualifiers(const std::string& str) {
    // Removes every trailing letter of the set, so "1.5f" becomes "1.5". It must not see
    // hexadecimal literals, where D and F are digits.
    size_t end = str.size();
    while (end > 0 && std::string_view("FfDdMm").find(str[end - 1]) != std::string_view::npos) --end;
    return str.substr(0, end);
}

// Resolves backslash escapes unit by unit. In the loop i is left on the last unit an escape has
// used, because the loop's own step moves past it.
std::u16string TypeConversions::StringSubstitutions(std::u16string_view str) {
    if (str.find(u'\\') == std::u16string_view::npos) return std::u16string(str);
    auto hex = [](char16_t c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    auto bad = [&](size_t at) -> std::u16string {
        throw ScriptError("Unrecognized escape sequence \\" + Utf16ToUtf8(str.substr(at, 1)));
    };
    std::u16string out;
    for (size_t i = 0; i < str.size(); ++i) {
        char16_t c = str[i];
        if (c != u'\\') {
            out += c;
            continue;
        }
        // Moves to the unit after the backslash. A backslash with nothing behind it throws.
        if (++i >= str.size()) throw ScriptError("Illegal \\ at end of pattern");
        char16_t e = str[i];
        switch (e) {
            case 'a': out += char16_t(7); continue;
            case 'b': out += char16_t(8); continue;
            case 't': out += char16_t(9); continue;
            case 'n': out += char16_t(10); continue;
            case 'v': out += char16_t(11); continue;
            case 'f': out += char16_t(12); continue;
            case 'r': out += char16_t(13); continue;
            case 'e': out += char16_t(27); continue;
            case 'x':
            case 'u': {
                size_t n = e == 'x' ? 2 : 4;
                if (i + n >= str.size() + 0 && i + n > str.size() - 1 + 1) bad(i);
                int code = 0;
                for (size_t k = 1; k <= n; ++k) {
                    // A position past the end counts as a wrong digit, so an escape that is cut
                    // short throws.
                    int h = i + k < str.size() ? hex(str[i + k]) : -1;
                    if (h < 0) bad(i);
                    code = code * 16 + h;
                }
                out += char16_t(code);
                i += n;
                continue;
            }
            case 'c': {
                if (i + 1 >= str.size()) bad(i);
                char16_t x = str[++i];
                // Lower case is folded first, so \ca and \cA both give 65 - 64 = 1. The accepted
                // results are 0 to 31.
                if (x >= 'a' && x <= 'z') x = char16_t(x - 'a' + 'A');
                int code = int(x) - 64;
                if (code < 0 || code >= 32) bad(i);
                out += char16_t(code);
                continue;
            }
            default: break;
        }
        if (e >= '0' && e <= '7') {
            int code = 0;
            size_t k = 0;
            // k starts at 0 on the digit already read, so up to three octal digits are used, that
            // one included. \101 gives 65, and \777 gives 511, which the modulus below turns into
            // 255.
            while (k < 3 && i + k < str.size() && str[i + k] >= '0' && str[i + k] <= '7')
                code = code * 8 + (str[i + k++] - '0');
            out += char16_t(code % 256);
            // At least one digit was used, so k - 1 does not wrap.
            i += k - 1;
            continue;
        }
        bool word = (e >= 'a' && e <= 'z') || (e >= 'A' && e <= 'Z') || (e >= '0' && e <= '9') || e == '_';
        // Letters and digits without a meaning, 8 and 9 among them, are errors. Any other
        // character stands for itself, which covers the escaped quotes and the backslash.
        if (word) bad(i);
        out += e;
    }
    return out;
}

// Decides the type by the form of the text, and the order of the tests matters: quoted texts
// first, then the words, then hexadecimal before any suffix is stripped. Integers come out as
// Int64 and numbers with a point as Double.
Value TypeConversions::ParseLitteral(std::u16string_view text) {
    auto fail = [&]() -> Value { throw ScriptError("Invalid literal " + Utf16ToUtf8(text)); };
    if (text.empty()) return fail();
    if (text[0] == u'"') {
        // Both quotes have to be there. The last character is taken as the closing quote without
        // being looked at, so the caller must pass a complete literal.
        if (text.size() < 2) return fail();
        std::u16string_view inner = text.substr(1, text.size() - 2);
        if (inner.find(u'\\') == std::u16string_view::npos) return Value::String(Utf16ToUtf8(inner));
        return Value::String(Utf16ToUtf8(StringSubstitutions(inner)));
    }
    if (text.size() >= 2 && text[0] == u'@' && text[1] == u'"') {
        if (text.size() < 3) return fail();
        // The verbatim form takes no escapes: in @"a\n" the backslash and the n remain two
        // characters.
        return Value::String(Utf16ToUtf8(text.substr(2, text.size() - 3)));
    }
    if (text[0] == u'\'') {
        if (text.size() < 3) return fail();
        std::u16string inner = StringSubstitutions(text.substr(1, text.size() - 2));
        if (inner.empty()) return fail();
        return Value::Char(inner[0]);
    }
    // Plain decimal digits, too few to overflow: the commonest literal, read in place.
    if (text.size() <= 18 && std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
        // Eighteen nines are below the 64-bit limit of about 9.22e18, so the sum cannot overflow.
        // Longer digit strings go on to ParseInteger, which checks.
        int64_t n = 0;
        for (char16_t c : text) n = n * 10 + (c - u'0');
        return Value::Int64(n);
    }
    std::string s = Utf16ToUtf8(text);
    if (s == "true") return Value::Bool(true);
    if (s == "false") return Value::Bool(false);
    if (s == "null") return Value();
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        std::string_view digits(s.data() + 2, s.size() - 2);
        // Sixteen digits fill 64 bits. The bits are then read as a signed number, so
        // 0xFFFFFFFFFFFFFFFF gives -1.
        if (digits.size() > 16) return fail();
        uint64_t u = 0;
        auto r = std::from_chars(digits.data(), digits.data() + digits.size(), u, 16);
        if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return fail();
        return Value::Int64(static_cast<int64_t>(u));
    }
    // A point makes the literal a Double whatever its suffix, so "1.5f" and "1.5m" give the same
    // value and type.
    if (s.find('.') != std::string::npos) {
        std::string body = StripTypeQualifiers(s);
        double d = 0;
        if (!ParseNumber(body, d) || body.find_first_of("xXnN") != std::string::npos) return fail();
        return Value::Double(d);
    }
    std::string body = StripTypeQualifiers(s);
    int64_t n = 0;
    // ParseInteger tolerates blanks round the number, a literal does not, hence the second test. A
    // suffix without a point keeps the integer: "5f" gives the Int64 5.
    if (!ParseInteger(body, n) || body != Trim(body)) return fail();
    return Value::Int64(n);
}

// ---- Views and texts ----------------------------------------------------------------------------------

bool TypeConversions::TruthValue(const Value& v) {
    switch (v.tag()) {
        case Tag::Null: return false;
        case Tag::Bool: return v.AsBool();
        case Tag::Int8:
        case Tag::UInt8:
        case Tag::Int16:
        case Tag::UInt16:
        case Tag::Int32:
        case Tag::UInt32:
        case Tag::Int64:
        case Tag::UInt64:
        case Tag::Enum: return v.RawInt() != 0;
        // NaN differs from zero and so counts as true, here and for doubles.
        case Tag::Float: return v.AsFloat() != 0.0f;
        case Tag::Double: return v.AsDouble() != 0.0;
        case Tag::Decimal: return !DecimalMath::IsZero(v.AsDecimal());
        case Tag::String: {
            // Accepts "true" and "false" in any case, with blanks round them. The | 32 turns an
            // ASCII capital into its small letter, as 'T' 0x54 becomes 0x74. Any other text
            // throws, the empty one too.
            std::string_view t = Trim(v.AsString());
            if (t.size() == 4 && (t[0] | 32) == 't' && (t[1] | 32) == 'r' && (t[2] | 32) == 'u' && (t[3] | 32) == 'e')
                return true;
            if (t.size() == 5 && (t[0] | 32) == 'f' && (t[1] | 32) == 'a' && (t[2] | 32) == 'l' && (t[3] | 32) == 's' &&
                (t[4] | 32) == 'e')
                return false;
            throw ScriptError("String was not recognized as a valid Boolean: " + v.AsString());
        }
        case Tag::Object:
            // A null reference counts as false, but one that points to something throws: existence
            // is not a truth value here.
            if (v.IsNull()) return false;
            [[fallthrough]];
        default: throw ScriptError("Cannot convert " + TypeName(GetType(v)) + " to bool");
    }
}

namespace {

// A value as an integer within [min, max]; `to` names the wanted type in messages.
int64_t IntegerView(const Value& v, int64_t min, int64_t max, const Type* to) {
    int64_t n = 0;
    switch (v.tag()) {
        // Returns before the range test, which changes nothing for the callers here because each
        // of their ranges contains 0.
        case Tag::Null: return 0;
        case Tag::Bool: n = v.AsBool() ? 1 : 0; break;
        case Tag::Char: n = v.AsChar(); break;
        case Tag::Int8:
        case Tag::UInt8:
        case Tag::Int16:
        case Tag::UInt16:
        case Tag::Int32:
        case Tag::UInt32:
        case Tag::Int64:
        case Tag::Enum: n = v.RawInt(); break;
        case Tag::UInt64:
            // The result travels as a signed 64-bit number, so larger unsigned values have to be
            // refused before the cast.
            if (v.RawUInt() > static_cast<uint64_t>(INT64_MAX)) Overflow(v, to);
            n = static_cast<int64_t>(v.RawUInt());
            break;
        case Tag::Decimal:
            if (!DecimalMath::ToInt64(v.AsDecimal(), n)) Overflow(v, to);
            break;
        case Tag::Float:
        case Tag::Double: {
            double d = v.tag() == Tag::Float ? v.AsFloat() : v.AsDouble();
            // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
            d = RoundEven(d);
            // Written as a negated range so that NaN, for which both comparisons are false, throws
            // as well. The upper bound is exclusive because 2^63 is a double but INT64_MAX is not.
            // Casting a value outside the range would be undefined.
            if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) Overflow(v, to);
            n = static_cast<int64_t>(d);
            break;
        }
        case Tag::String:
            if (!ParseInteger(v.AsString(), n))
                throw ScriptError("Input string was not in a correct format: " + v.AsString());
            break;
        default: CannotConvert(v, to);
    }
    // One test for all sources, after the value is a plain integer: 300 wanted as a byte, with the
    // range 0 to 255, throws here.
    if (n < min || n > max) Overflow(v, to);
    return n;
}

}  // namespace

int32_t TypeConversions::ToInt32(const Value& v) {
    if (v.tag() == Tag::Int32) return static_cast<int32_t>(v.RawInt());
    return static_cast<int32_t>(IntegerView(v, INT32_MIN, INT32_MAX, Reg().Primitive(Kind::Int32)));
}

int64_t TypeConversions::ToInt64(const Value& v) {
    // A 32-bit integer fits as it is, so both tags skip the general path.
    if (v.tag() == Tag::Int64 || v.tag() == Tag::Int32) return v.RawInt();
    return IntegerView(v, INT64_MIN, INT64_MAX, Reg().Primitive(Kind::Int64));
}

double TypeConversions::ToDouble(const Value& v) {
    switch (v.tag()) {
        case Tag::Null: return 0;
        case Tag::Bool: return v.AsBool() ? 1 : 0;
        case Tag::Int8:
        case Tag::UInt8:
        case Tag::Int16:
        case Tag::UInt16:
        case Tag::Int32:
        case Tag::UInt32:
        case Tag::Int64:
        // A double holds integers exactly up to 2^53, so larger ones may lose their last digits.
        case Tag::Enum: return static_cast<double>(v.RawInt());
        case Tag::UInt64: return static_cast<double>(v.RawUInt());
        case Tag::Float: return v.AsFloat();
        case Tag::Double: return v.AsDouble();
        case Tag::Decimal: return DecimalMath::ToDouble(v.AsDecimal());
        case Tag::String: {
            double d = 0;
            if (!ParseNumber(v.AsString(), d))
                throw ScriptError("Input string was not in a correct format: " + v.AsString());
            return d;
        }
        // Char ends here too: a character has an integer view but no floating one. DoubleViewable
        // excludes it for the same reason.
        default: CannotConvert(v, Reg().Primitive(Kind::Double));
    }
}

// The text used for concatenation, for comparison with texts, for Join and for plain format items.
// Null becomes the empty text, and booleans are written as C# does, with a capital.
std::string TypeConversions::ToText(const Value& v) {
    switch (v.tag()) {
        case Tag::Null: return "";
        case Tag::Bool: return v.AsBool() ? "True" : "False";
        case Tag::Char: return Utf16ToUtf8(std::u16string(1, v.AsChar()));
        case Tag::Int8:
        case Tag::UInt8:
        case Tag::Int16:
        case Tag::UInt16:
        case Tag::Int32:
        case Tag::UInt32:
        case Tag::Int64: return std::to_string(v.RawInt());
        case Tag::UInt64: return std::to_string(v.RawUInt());
        case Tag::Float: return reflect::NumberText(v.AsFloat());
        case Tag::Double: return reflect::NumberText(v.AsDouble());
        case Tag::Decimal: return DecimalMath::ToText(v.AsDecimal());
        case Tag::Enum: return v.EnumType()->EnumText(v.RawInt());
        case Tag::Type: return TypeName(v.TypeValue());
        case Tag::Method: return v.AsMethod()->ToString();
        case Tag::Function: return v.AsFunction()->ToString();
        case Tag::String: return v.AsString();
        default: return v.Box().ToString();
    }
}

// ---- Conversions and scores ------------------------------------------------------------------------------

bool TypeConversions::isStruct(const Type* t) { return t && (t->kind() == Kind::Struct || IsDecimal(t)); }

Value TypeConversions::DefaultValue(const Type* t) {
    if (!t) return Value();
    // Decimals have a tag of their own in Value, so they are made directly and not through the
    // registry. Types that are no value types default to null.
    if (IsDecimal(t)) return Value::Dec(Decimal{});
    if (t->IsValueType()) return Value::FromReflect(t->CreateDefault());
    return Value();
}

namespace {

Value ToPrimitive(const Value& v, const Type* to) {
    Kind k = to->kind();
    if (IsDecimal(to)) {
        if (v.tag() == Tag::Char) CannotConvert(v, to);
        if (v.tag() == Tag::Bool) return Value::Dec(DecimalMath::FromInt(v.AsBool() ? 1 : 0));
        if (v.IsInteger() || v.tag() == Tag::Enum) {
            // Unsigned 64-bit values take their own path, because read as signed the upper half of
            // their range would turn negative.
            if (v.tag() == Tag::UInt64) return Value::Dec(DecimalMath::FromUInt(v.RawUInt()));
            return Value::Dec(DecimalMath::FromInt(v.RawInt()));
        }
        if (v.tag() == Tag::String) {
            // Texts are parsed as decimals directly. Going through a double would lose the digits
            // a double cannot hold.
            Decimal d;
            if (!DecimalMath::Parse(v.AsString(), d))
                throw ScriptError("Input string was not in a correct format: " + v.AsString());
            return Value::Dec(d);
        }
        double d = TypeConversions::ToDouble(v);
        // The range is tested before FromDouble is called, so a double beyond it ends in the
        // overflow message.
        if (!DecimalMath::Fits(d)) Overflow(v, to);
        return Value::Dec(DecimalMath::FromDouble(d, v.tag() == Tag::Float ? 7 : 15));
    }
    switch (k) {
        case Kind::Bool:
            if (v.tag() == Tag::Char) CannotConvert(v, to);
            return Value::Bool(TypeConversions::TruthValue(v));
        case Kind::Char:
            if (v.tag() == Tag::String) {
                std::u16string u = Utf8ToUtf16(v.AsString());
                // The length is counted in UTF-16 units, so a character that needs a surrogate
                // pair is refused like any longer text.
                if (u.size() != 1) throw ScriptError("String must be exactly one character long: " + v.AsString());
                return Value::Char(u[0]);
            }
            // Only integers, characters and enumeration values become characters. Booleans and
            // fractions do not, though IntegerView itself would take them.
            if (!v.IsIntegerOrChar() && v.tag() != Tag::Enum) CannotConvert(v, to);
            return Value::Char(static_cast<char16_t>(IntegerView(v, 0, 65535, to)));
        // IntegerView has already enforced the limits, so this cast and those below never cut off
        // bits.
        case Kind::Int8: return Value::Int8(static_cast<int8_t>(IntegerView(v, INT8_MIN, INT8_MAX, to)));
        case Kind::UInt8: return Value::UInt8(static_cast<uint8_t>(IntegerView(v, 0, UINT8_MAX, to)));
        case Kind::Int16: return Value::Int16(static_cast<int16_t>(IntegerView(v, INT16_MIN, INT16_MAX, to)));
        case Kind::UInt16: return Value::UInt16(static_cast<uint16_t>(IntegerView(v, 0, UINT16_MAX, to)));
        case Kind::Int32: return Value::Int32(static_cast<int32_t>(IntegerView(v, INT32_MIN, INT32_MAX, to)));
        case Kind::UInt32: return Value::UInt32(static_cast<uint32_t>(IntegerView(v, 0, UINT32_MAX, to)));
        case Kind::Int64: return Value::Int64(IntegerView(v, INT64_MIN, INT64_MAX, to));
        case Kind::UInt64: {
            // IntegerView reaches only to INT64_MAX, so values of this type are returned as they
            // are.
            if (v.tag() == Tag::UInt64) return v;
            if (v.tag() == Tag::Decimal && !v.AsDecimal().negative) {
                int64_t n = 0;
                if (DecimalMath::ToInt64(v.AsDecimal(), n)) return Value::UInt64(static_cast<uint64_t>(n));
            }
            if (v.IsFloating()) {
                double d = RoundEven(TypeConversions::ToDouble(v));
                // The range is 0 up to, but without, 2^64. A small negative fraction passes: -0.4
                // rounds to negative zero, which is not less than 0, and gives 0.
                if (!(d >= 0 && d < 18446744073709551616.0)) Overflow(v, to);
                return Value::UInt64(static_cast<uint64_t>(d));
            }
            return Value::UInt64(static_cast<uint64_t>(IntegerView(v, 0, INT64_MAX, to)));
        }
        case Kind::Float:
            if (v.tag() == Tag::Char) CannotConvert(v, to);
            return Value::Float(static_cast<float>(TypeConversions::ToDouble(v)));
        case Kind::Double:
            if (v.tag() == Tag::Char) CannotConvert(v, to);
            return Value::Double(TypeConversions::ToDouble(v));
        default: CannotConvert(v, to);
    }
}

}  // namespace

// Tries the ways from the cheapest to the most general: the quick path, the same type, text,
// enumeration, number, assignability and last a cast operator. Null stays null for any wanted
// type, even a value type.
Value TypeConversions::ConvertType(const Value& obj, const Type* wantedType) {
    if (obj.tag() == Tag::Null || !wantedType) return obj.IsNull() ? Value() : obj;
    Value quick;
    if (QuickConvert(obj, wantedType, quick)) return quick;
    if (obj.IsNull()) return Value();
    const Type* have = obj.GetType();
    if (have == wantedType) return obj;
    // Any value that is not null can become a text, which is why PlainScore has a score for String
    // for each type.
    if (wantedType->kind() == Kind::String) return Value::String(ToText(obj));
    if (wantedType->IsEnum()) {
        switch (obj.tag()) {
            case Tag::Bool: return Value::Enum(wantedType, obj.AsBool() ? 1 : 0);
            case Tag::Char: return Value::Enum(wantedType, obj.AsChar());
            case Tag::Enum: return Value::Enum(wantedType, obj.RawInt());
            default:
                // Integers become enumeration values by number, without a test that a member has
                // that number. Texts and fractions are refused.
                if (obj.IsInteger()) return Value::Enum(wantedType, ToInt64(obj));
                CannotConvert(obj, wantedType);
        }
    }
    bool wantPrimitive = wantedType->IsPrimitive() || IsDecimal(wantedType);
    // Texts count as convertible here, so "12" becomes 12 when an int is wanted. PlainScore gives
    // text to number no score, so this alone does not make an overload match.
    bool havePrimitive =
        IsPrimitiveTag(obj.tag()) || obj.tag() == Tag::Decimal || obj.tag() == Tag::String || obj.tag() == Tag::Enum;
    if (wantPrimitive && havePrimitive) return ToPrimitive(obj, wantedType);
    if (have && have->IsAssignableTo(wantedType)) return obj;
    // Cast operators are tried only when nothing else fits. The lookup before guarantees that
    // ConvertCast finds its method and does not return null for want of one.
    if (CanConvertCast(have, wantedType)) return ConvertCast(obj, wantedType);
    CannotConvert(obj, wantedType);
}

namespace {

// The score without cast operators (used to test which casts accept a type).
int32_t PlainScore(const Type* ta, const Type* tb) {
    if (ta == tb) return 0;
    // A null argument has no type. It fits any class without cost and nothing else.
    if (!ta) return tb && tb->IsClass() ? 0 : TypeConversions::IMPOSSIBLE;
    if (!tb) return TypeConversions::IMPOSSIBLE;
    if (tb->kind() == Kind::String) return 10;
    if (ta->IsAssignableTo(tb)) return 1;
    int ra = Rank(ta), rb = Rank(tb);
    // The distance is the same in both directions: int to long and long to int both cost 2. Since
    // integer literals are Int64, this is what lets them reach int parameters.
    if (ra >= 0 && rb >= 0) return std::abs(ra - rb);
    return TypeConversions::IMPOSSIBLE;
}

int castDepth = 0;

}  // namespace

int32_t TypeConversions::ConversionScore(const Type* ta, const Type* tb) {
    int32_t s = PlainScore(ta, tb);
    if (s != IMPOSSIBLE || !ta || !tb) return s;
    // 50 is more than any score PlainScore gives a possible conversion, at most 11, so a parameter
    // that needs a cast operator loses to one that does not.
    if (CanConvertCast(ta, tb)) return 50;
    return IMPOSSIBLE;
}

int32_t TypeConversions::ParamsCompatibilityScore(std::span<const reflect::Parameter> pis,
                                                  std::span<const Type* const> types) {
    // Surplus arguments rule a candidate out. Missing ones are allowed only where the parameter
    // has a default, and they add nothing to the score.
    if (types.size() > pis.size()) return IMPOSSIBLE;
    int64_t sum = 0;
    for (size_t i = 0; i < pis.size(); ++i) {
        if (i < types.size()) {
            int32_t s = ConversionScore(types[i], pis[i].type);
            if (s == IMPOSSIBLE) return IMPOSSIBLE;
            sum += s;
        } else if (!pis[i].hasDefault) {
            return IMPOSSIBLE;
        }
    }
    // Keeps a large sum from being read as IMPOSSIBLE. The sum is 64 bits wide, so it does not
    // overflow on the way.
    return sum >= IMPOSSIBLE ? IMPOSSIBLE - 1 : static_cast<int32_t>(sum);
}

namespace {

// What passing a value of `from` where `to` is expected may lose: 2 for a fraction (a floating value to an
// integer), 1 for digits (between floating kinds, but for a single to a double), 0 otherwise.
int Loss(const Type* from, const Type* to) {
    int ra = Rank(from), rb = Rank(to);
    if (ra < 0 || rb < 0 || ra == rb) return 0;
    // Ranks 0 to 2 are decimal, double and single. So double to int gives 2, double to float 1,
    // float to double 0, and any integer to a floating kind 0.
    bool fromFloating = ra <= 2, toFloating = rb <= 2;
    if (fromFloating && !toFloating) return 2;
    if (fromFloating && toFloating && !(from->kind() == Kind::Float && to->kind() == Kind::Double)) return 1;
    return 0;
}

int ParamsLoss(std::span<const reflect::Parameter> pis, std::span<const Type* const> types) {
    int loss = 0;
    // Parameters filled from their defaults lose nothing and are left out.
    for (size_t i = 0; i < types.size() && i < pis.size(); ++i) loss += Loss(types[i], pis[i].type);
    return loss;
}

// The choice among candidates: the lowest score below the bound, of equal scores the one that loses least
// of its arguments, then the first.
class Choice {
public:
    bool Take(int32_t score, int loss) {
        // A float argument costs 1 both for double and for long, but long would lose the fraction,
        // so double wins in either order. With equal score and equal loss the earlier candidate
        // stays.
        if (!(score < _bound || (score == _bound && _taken && loss < _loss))) return false;
        _bound = score;
        _loss = loss;
        _taken = true;
        return true;
    }
    // A score of 0 means that each argument has the parameter's own type or is null, so the loss
    // is 0 too and no later candidate can win. The loops may stop.
    bool Done() const { return _bound == 0; }

private:
    // Starts as an exclusive bound: a score has to be below IMPOSSIBLE - 10 to be taken at all.
    // Afterwards it holds the best score so far.
    int32_t _bound = TypeConversions::IMPOSSIBLE - 10;
    int _loss = 0;
    bool _taken = false;
};

}  // namespace

std::vector<const Type*> TypeConversions::GetTypes(std::span<const Value> v) {
    std::vector<const Type*> out;
    out.reserve(v.size());
    for (auto& x : v) out.push_back(GetType(x));
    return out;
}

// ---- Operators -----------------------------------------------------------------------------------------

namespace {

[[noreturn]] void InvalidOperation(std::string_view op, const Value& a, const Value& b) {
    throw ScriptError("Invalid " + std::string(op) + " operation between " + TypeName(TypeConversions::GetType(a)) +
                      " and " + TypeName(TypeConversions::GetType(b)));
}

bool DoubleViewable(const Value& v) {
    return (IsPrimitiveTag(v.tag()) && v.tag() != Tag::Char) || v.tag() == Tag::Enum || v.tag() == Tag::Decimal;
}

}  // namespace

// The branches are tried in order: null, then text on either side, then a primitive or enumeration
// on the left, then operator methods of the left operand's type. Arithmetic on integers gives
// Int64 and on floating values Double, whatever the operands' widths.
Value TypeConversions::Operation(const Value& a, const Value& b, std::string_view op) {
    bool aNull = a.IsNull(), bNull = b.IsNull();
    // Settled first, so no branch below meets a null. Only == and != accept one.
    if (aNull || bNull) {
        if (op == "==") return Value::Bool(aNull && bNull);
        if (op == "!=") return Value::Bool(!(aNull && bNull));
        throw ScriptError("Unhandled null operation");
    }
    if (a.tag() == Tag::String || b.tag() == Tag::String) {
        if (op == "+") {
            std::string joined = ToText(a);
            std::string right = ToText(b);
            run::ChargeWork(joined.size() + right.size());  // the characters copied, before the copy
            joined += right;
            return Value::String(std::move(joined));
        }
        // Comparison goes by the written form: 1 == "1" is true. ValueEquals is stricter and calls
        // these two different.
        if (op == "==") return Value::Bool(ToText(a) == ToText(b));
        if (op == "!=") return Value::Bool(ToText(a) != ToText(b));
        throw ScriptError("Unhandled string operator");
    }
    // The left operand decides. A decimal on the left is not in this branch and goes to its
    // operator methods, while one on the right of a number is computed as a double, so 1 + 2.5m
    // gives the Double 3.5.
    if (IsPrimitiveTag(a.tag()) || a.tag() == Tag::Enum) {
        bool floating = a.tag() == Tag::Float || a.tag() == Tag::Double || b.tag() == Tag::Float ||
                        b.tag() == Tag::Double || b.tag() == Tag::Decimal;
        if (floating) {
            if (!DoubleViewable(a) || !DoubleViewable(b)) InvalidOperation(op, a, b);
            double x = ToDouble(a), y = ToDouble(b);
            if (op == "+") return Value::Double(x + y);
            if (op == "-") return Value::Double(x - y);
            if (op == "*") return Value::Double(x * y);
            // Division by zero gives an infinity or NaN here, whereas the integer branch throws.
            if (op == "/") return Value::Double(x / y);
            // The remainder takes the sign of the left operand: -5.5 % 2 gives -1.5.
            if (op == "%") return Value::Double(std::fmod(x, y));
            if (op == "==") return Value::Bool(x == y);
            if (op == "!=") return Value::Bool(x != y);
            if (op == "<") return Value::Bool(x < y);
            if (op == ">") return Value::Bool(x > y);
            if (op == "<=") return Value::Bool(x <= y);
            if (op == ">=") return Value::Bool(x >= y);
            InvalidOperation(op, a, b);
        }
        // Characters count as integers, so 'a' + 1 gives the Int64 98. Enumeration values join
        // only with values of the same enumeration.
        bool integers = (InIntList(a.tag()) && InIntList(b.tag())) ||
                        (a.tag() == Tag::Enum && b.tag() == Tag::Enum && a.EnumType() == b.EnumType());
        if (integers) {
            int64_t x = ToInt64(a), y = ToInt64(b);
            // Sums, differences and products are computed unsigned, because signed overflow is
            // undefined in C++. They wrap round: INT64_MAX + 1 gives INT64_MIN.
            uint64_t ux = static_cast<uint64_t>(x), uy = static_cast<uint64_t>(y);
            if (op == "+") return Value::Int64(static_cast<int64_t>(ux + uy));
            if (op == "-") return Value::Int64(static_cast<int64_t>(ux - uy));
            if (op == "*") return Value::Int64(static_cast<int64_t>(ux * uy));
            if (op == "/" || op == "%") {
                if (y == 0) throw ScriptError("Attempted to divide by zero.");
                // INT64_MIN divided by -1 does not fit in 64 bits, and in C++ the remainder is
                // undefined along with it. So -1 never reaches the division below: the remainder
                // is 0, and the quotient is a negation or an overflow error.
                if (y == -1)
                    return Value::Int64(
                        op == "%" ? 0
                                  : (x == INT64_MIN ? throw ScriptError("Arithmetic operation resulted in an overflow.")
                                                    : -x));
                // The quotient is cut towards zero: -7 / 2 gives -3 and -7 % 2 gives -1.
                return Value::Int64(op == "/" ? x / y : x % y);
            }
            if (op == "&") return Value::Int64(x & y);
            if (op == "|") return Value::Int64(x | y);
            if (op == "^") return Value::Int64(x ^ y);
            // Only the low six bits of the count are used, as C# does for 64-bit values: 1 << 65
            // gives 2. A larger count would be undefined.
            if (op == "<<") return Value::Int64(static_cast<int64_t>(ux << (uy & 63)));
            if (op == ">>") return Value::Int64(x >> (uy & 63));
            if (op == "==") return Value::Bool(x == y);
            if (op == "!=") return Value::Bool(x != y);
            if (op == "<") return Value::Bool(x < y);
            if (op == ">") return Value::Bool(x > y);
            if (op == "<=") return Value::Bool(x <= y);
            if (op == ">=") return Value::Bool(x >= y);
            InvalidOperation(op, a, b);
        }
        // What is left are two booleans and pairs of unlike types. Unlike types are never equal,
        // so an enumeration value and a plain integer differ even when their numbers agree. Other
        // operators throw.
        bool same =
            GetType(a) == GetType(b) && (a.tag() == Tag::Bool ? a.AsBool() == b.AsBool() : a.RawInt() == b.RawInt());
        if (op == "==") return Value::Bool(same);
        if (op == "!=") return Value::Bool(!same);
        InvalidOperation(op, a, b);
    }
    const Type* ta = GetType(a);
    const Type* tb = GetType(b);
    // Only the left operand's type is searched for operator methods. The group may be empty but is
    // never null, and then resolveMethod returns null.
    MethodDesc* group = ResolveOperator(op, ta);
    const Type* types[2] = {ta, tb};
    if (const reflect::Method* m = group->resolveMethod(types, {}, nullptr)) {
        Value args[2] = {a, b};
        return Invoke(m, Value(), args);
    }
    // Without an operator method equality still works, by identity for references and field by
    // field for structs.
    if (op == "==") return Value::Bool(InstancesAreEqual(a, b));
    if (op == "!=") return Value::Bool(!InstancesAreEqual(a, b));
    throw ScriptError("Invalid operator " + std::string(op) + " between " + TypeName(ta) + " and " + TypeName(tb));
}

namespace {

// The object a reference value stands for: the engine object, the list or map itself (many boxes may hold
// the same one), or the heap object of a text or function.
const void* Referent(const Value& v) {
    switch (v.tag()) {
        case Tag::Object: return v.ObjectPointer();
        case Tag::List:
            // The box holds a shared pointer, and comparing boxes would make two holders of the
            // same list unequal. If the box holds something else, the heap object stands in.
            if (auto* l = v.Box().TryGet<std::shared_ptr<reflect::ValueList>>()) return l->get();
            return v.Heap();
        case Tag::Map:
            if (auto* m = v.Box().TryGet<std::shared_ptr<reflect::ValueMap>>()) return m->get();
            return v.Heap();
        default: return v.Heap();
    }
}

}  // namespace

bool TypeConversions::InstancesAreEqual(const Value& a, const Value& b) {
    const Type* ta = GetType(a);
    // Values of different types are never equal here, and no conversion is tried. Two nulls have
    // the same missing type and are equal.
    if (ta != GetType(b)) return false;
    if (!ta) return true;
    if (!isStruct(ta)) {
        // References are equal when they stand for the same thing, not when their contents agree:
        // two lists with equal elements differ.
        if (a.IsHeap() && b.IsHeap()) return Referent(a) == Referent(b);
        return a.tag() == b.tag() && a.RawInt() == b.RawInt() && a.TypeValue() == b.TypeValue();
    }
    if (IsDecimal(ta)) return DecimalMath::Compare(a.AsDecimal(), b.AsDecimal()) == 0;
    for (const reflect::Field* f : ta->AllFields()) {
        // Only stored instance fields count. Properties are skipped, so no script-visible getter
        // has to run for a comparison.
        if (f->isStatic || f->isProperty || !f->get) continue;
        Value fa = Value::FromReflect(f->get(a.ObjectPointer()));
        Value fb = Value::FromReflect(f->get(b.ObjectPointer()));
        // Goes through Operation, so two null fields are equal, nested structs are compared in
        // turn, and a field type's own equality operator is respected.
        if (!TruthValue(Operation(fa, fb, "=="))) return false;
    }
    return true;
}

// Equality without the conversions of the == operator: a text equals only a text. It depends on
// the order of its arguments in places, with a as the receiver.
bool TypeConversions::ValueEquals(const Value& a, const Value& b) {
    if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull();
    Tag ta = a.tag(), tb = b.tag();
    bool bInteger = b.IsInteger(), bBinary = tb == Tag::Float || tb == Tag::Double;
    auto sameInteger = [&] {
        // When one side is unsigned, a negative number on the other must not match by its bits: -1
        // has the same 64 bits as the largest unsigned value.
        if (ta == Tag::UInt64 || tb == Tag::UInt64)
            return (ta == Tag::UInt64 || a.RawInt() >= 0) && (tb == Tag::UInt64 || b.RawInt() >= 0) &&
                   a.RawUInt() == b.RawUInt();
        return a.RawInt() == b.RawInt();
    };
    // Numbers: equal when the argument's value, taken as the receiver's kind of number, is the receiver's.
    // Script literals are 64-bit integers and doubles, so their width and suffix do not count.
    if (a.IsInteger()) {
        if (bInteger) return sameInteger();
        // An integer equals the character with its code, so 65 equals 'A', but the other way round
        // the Char case below accepts only a character.
        if (tb == Tag::Char) return a.RawInt() == static_cast<int64_t>(b.AsChar());
        return false;
    }
    switch (ta) {
        case Tag::Char: return tb == Tag::Char && a.AsChar() == b.AsChar();
        case Tag::Bool: return tb == Tag::Bool && a.AsBool() == b.AsBool();
        case Tag::Float:
            // The double is narrowed to the receiver's kind, so 0.1f equals the literal 0.1.
            // Widened instead, 0.1f would be about 0.1000000015 and differ.
            if (tb == Tag::Double) return a.AsFloat() == static_cast<float>(b.AsDouble());
            return (bInteger || tb == Tag::Float) && static_cast<double>(a.AsFloat()) == ToDouble(b);
        case Tag::Double: return (bInteger || bBinary) && a.AsDouble() == ToDouble(b);
        case Tag::Decimal: {
            if (!bInteger && !bBinary && tb != Tag::Decimal) return false;
            // A double outside the decimal range cannot be equal. Asking first keeps ConvertType
            // from throwing an overflow out of a comparison.
            if (bBinary && !DecimalMath::Fits(ToDouble(b))) return false;
            return DecimalMath::Compare(a.AsDecimal(), ConvertType(b, DecimalType()).AsDecimal()) == 0;
        }
        case Tag::Enum: return tb == Tag::Enum && a.EnumType() == b.EnumType() && a.RawInt() == b.RawInt();
        case Tag::String: return tb == Tag::String && a.AsString() == b.AsString();
        case Tag::Type: return tb == Tag::Type && a.TypeValue() == b.TypeValue();
        // Comparing pointers is enough, since ResolveMethod hands out one group per type and name.
        case Tag::Method: return tb == Tag::Method && a.AsMethod() == b.AsMethod();
        default: return InstancesAreEqual(a, b);
    }
}

// ---- Method groups, indexers, constructors, casts -----------------------------------------------------------

MethodDesc::MethodDesc(const Type* parentType, std::string name) : _parentType(parentType), _name(std::move(name)) {}

std::string MethodDesc::ToString() const {
    return TypeName(_parentType) + "." + _name + " (" + std::to_string(overloads.size()) + " overloads)";
}

// Picks an overload by the argument types and, if given, by how well its result converts to
// returnType. Returns null when none fits. Of equally good ones the one declared first in the
// group wins.
const reflect::Method* MethodDesc::resolveMethod(std::span<const Type* const> types,
                                                 std::span<const Type* const> genericParams,
                                                 const Type* returnType) const {
    Choice choice;
    const reflect::Method* chosen = nullptr;
    for (const reflect::Method* m : overloads) {
        const reflect::Method* candidate = m;
        if (m->genericArity > 0) {
            // Generic methods are considered only with type arguments written out in the right
            // number, since nothing is inferred from the arguments. makeGeneric then gives the
            // closed method that is scored.
            if (genericParams.empty() || static_cast<int>(genericParams.size()) != m->genericArity || !m->makeGeneric)
                continue;
            candidate = m->makeGeneric(genericParams);
            if (!candidate) continue;
        }
        int32_t score = TypeConversions::ParamsCompatibilityScore(candidate->parameters, types);
        if (score == TypeConversions::IMPOSSIBLE) continue;
        if (returnType) {
            // The result's conversion costs like one more argument. GetCast needs this to tell
            // apart implicit operators that take the same type and differ only in what they
            // return.
            int32_t rs = TypeConversions::ConversionScore(candidate->returnType, returnType);
            if (rs == TypeConversions::IMPOSSIBLE) continue;
            score += rs;
        }
        if (choice.Take(score, ParamsLoss(candidate->parameters, types))) {
            chosen = candidate;
            if (choice.Done()) break;
        }
    }
    return chosen;
}

MethodDesc* TypeConversions::ResolveMethod(const Type* parentType, const std::string& name) {
    // Groups are owned by the cache and never removed, so the returned pointers stay valid. A
    // group is filled once, at the first request: methods registered later under the same type and
    // name are not seen, and an empty group is remembered too.
    static std::map<std::pair<const Type*, std::string>, std::unique_ptr<MethodDesc>> cache;
    auto key = std::make_pair(parentType, name);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second.get();
    auto desc = std::make_unique<MethodDesc>(parentType, name);
    if (parentType) {
        // Has to come before the overloads are read, because the group is not filled again.
        Generics::EnsureMembers(parentType);
        for (const reflect::Method* m : parentType->GetMethods(name))
            if (m->scriptable && m->isPublic) desc->overloads.push_back(m);
    }
    return cache.emplace(key, std::move(desc)).first->second.get();
}

MethodDesc* TypeConversions::ResolveOperator(std::string_view op, const Type* type) {
    static const std::unordered_map<std::string_view, const char*> NAMES = {
        {"++", "op_Increment"}, {"--", "op_Decrement"},  {"!", "op_LogicalNot"},       {"~", "op_OnesComplement"},
        {"+", "op_Addition"},   {"-", "op_Subtraction"}, {"*", "op_Multiply"},         {"/", "op_Division"},
        {"%", "op_Modulus"},    {"&", "op_BitwiseAnd"},  {"|", "op_BitwiseOr"},        {"^", "op_ExclusiveOr"},
        {"<<", "op_LeftShift"}, {">>", "op_RightShift"}, {"==", "op_Equality"},        {"!=", "op_Inequality"},
        {"<", "op_LessThan"},   {">", "op_GreaterThan"}, {"<=", "op_LessThanOrEqual"}, {">=", "op_GreaterThanOrEqual"}};
    auto it = NAMES.find(op);
    // An operator that is not in the table throws, but a known one that the type does not define
    // gives an empty group.
    if (it == NAMES.end()) throw ScriptError("Unknown operator " + std::string(op));
    return ResolveMethod(type, it->second);
}

const reflect::Indexer* TypeConversions::ResolveIndexer(const Type* type, std::span<const Type* const> paramsTypes) {
    if (!type) return nullptr;
    Generics::EnsureMembers(type);
    Choice choice;
    const reflect::Indexer* chosen = nullptr;
    for (const reflect::Indexer* i : type->GetIndexers()) {
        // An indexer without parameters could not take an index and is passed over, as are those
        // not open to scripts.
        if (!i->scriptable || i->parameters.empty()) continue;
        int32_t s = ParamsCompatibilityScore(i->parameters, paramsTypes);
        // The same rule as for methods: the lowest score, then the smallest loss, then the first.
        // Constructors are chosen in the same way below.
        if (s != IMPOSSIBLE && choice.Take(s, ParamsLoss(i->parameters, paramsTypes))) {
            chosen = i;
            if (choice.Done()) break;
        }
    }
    return chosen;
}

const reflect::Method* TypeConversions::ResolveConstructor(const Type* type, std::span<const Type* const> paramsTypes) {
    if (!type) return nullptr;
    Choice choice;
    const reflect::Method* chosen = nullptr;
    for (auto& c : type->constructors()) {
        if (!c->scriptable || !c->isPublic) continue;
        int32_t s = ParamsCompatibilityScore(c->parameters, paramsTypes);
        if (s != IMPOSSIBLE && choice.Take(s, ParamsLoss(c->parameters, paramsTypes))) {
            chosen = c.get();
            if (choice.Done()) break;
        }
    }
    return chosen;
}

const reflect::Method* TypeConversions::GetCast(const Type* from, const Type* to) {
    // Scoring an operator's parameters can ask for a cast, which leads back here. The counter
    // allows four nested searches and then reports that there is none, which ends an otherwise
    // endless recursion.
    if (!from || !to || castDepth > 3) return nullptr;
    ++castDepth;
    struct Leave {
        // Runs on each way out, exceptions included, so the counter always returns to its former
        // value.
        ~Leave() { --castDepth; }
    } leave;
    // Takes the first static operator with one parameter that accepts `from` by PlainScore.
    // Leaving casts out of that test keeps a cast from being built on another cast.
    auto single = [&](const Type* owner, const char* name) -> const reflect::Method* {
        for (const reflect::Method* m : ResolveMethod(owner, name)->overloads)
            if (m->isStatic && m->parameters.size() == 1 && PlainScore(from, m->parameters[0].type) != IMPOSSIBLE &&
                m->returnType && m->returnType->IsAssignableTo(to))
                return m;
        return nullptr;
    };
    // The wanted type's own operators come first, explicit before implicit. Last come the implicit
    // operators of the source type, where the wanted return type decides among several.
    if (auto* m = single(to, "op_Explicit")) return m;
    if (auto* m = single(to, "op_Implicit")) return m;
    const Type* types[1] = {from};
    return ResolveMethod(from, "op_Implicit")->resolveMethod(types, {}, to);
}

bool TypeConversions::CanConvertCast(const Type* startType, const Type* endType) {
    return GetCast(startType, endType) != nullptr;
}

Value TypeConversions::ConvertCast(const Value& startObject, const Type* endType) {
    const reflect::Method* m = GetCast(GetType(startObject), endType);
    // Null here can mean that no cast exists, so callers that need to know ask CanConvertCast
    // first, as ConvertType does.
    if (!m) return Value();
    reflect::Value arg = startObject.ToReflect();
    return Value::FromReflect(m->invoker(nullptr, std::span<const reflect::Value>(&arg, 1)));
}

// ---- Structs and invocation ---------------------------------------------------------------------------------

Value TypeConversions::ShallowCopyValues(const Value& obj, const Value& dest) {
    if (obj.tag() == Tag::Decimal) return Value::Dec(obj.AsDecimal());
    const Type* t = GetType(obj);
    // An existing struct of the same type is reused when its type can be assigned in place, which
    // saves a new box.
    if (!dest.IsNull() && GetType(dest) == t && dest.tag() == Tag::Struct && dest.Heap()->RefCount() >= 1 &&
        t->ops().copyAssign) {
        // Writes into the storage dest already has, so each Value that shares it sees the new
        // contents.
        t->ops().copyAssign(dest.ObjectPointer(), obj.ObjectPointer());
        return dest;
    }
    return Value::FromReflect(reflect::Value(obj.Box()));  // a copy of the struct
}

const reflect::Field* TypeConversions::FindField(const Type* t, std::string_view name) {
    const reflect::Field* f = t->FindField(name);
    // A field that is hidden from scripts looks the same to the caller as one that does not exist.
    return f && f->scriptable ? f : nullptr;
}

namespace {

// The address an instance member of `declaring` works on: the instance for objects and structs, the boxed
// registry value for texts, lists, arrays and maps (their members are the interpreter's own).
void* TargetAddress(const Value& target, const Type* declaring) {
    switch (target.tag()) {
        case Tag::Object:
        case Tag::Struct: {
            const Type* tk = target.GetType();
            // A value tagged as an object or struct can still have a list, array or map type. Its
            // members then expect the box, like those of texts.
            if (tk && (tk->kind() == Kind::List || tk->kind() == Kind::Array || tk->kind() == Kind::Map))
                return &target.Box();
            return target.Box().Address(declaring);
        }
        case Tag::String:
        case Tag::List:
        case Tag::Map: return &target.Box();
        // Numbers, booleans and the other remaining tags have no address to work on. Invoke turns
        // this null into an error.
        default: return nullptr;
    }
}

}  // namespace

// Converts the arguments to the parameter types, finds the address of the target and calls the
// method. The choice of the overload is already made, so a conversion that fails throws instead of
// trying another.
Value TypeConversions::Invoke(const reflect::Method* m, const Value& target, std::span<const Value> args) {
    std::vector<reflect::Value> converted;
    converted.reserve(m->parameters.size());
    // Runs over the parameters, not the arguments: a missing argument takes the parameter's
    // default, and without one the call throws before the method runs.
    for (size_t i = 0; i < m->parameters.size(); ++i) {
        if (i < args.size())
            converted.push_back(ConvertType(args[i], m->parameters[i].type).ToReflect());
        else if (m->parameters[i].hasDefault)
            converted.push_back(m->parameters[i].defaultValue);
        else
            throw ScriptError("Parameter count mismatch: " + m->Signature());
    }
    void* self = nullptr;
    // Declared out here because self may point to it until the invoker has returned.
    reflect::Value rootSelf;
    // Members of the root type work on any value, null included, so they get the value in a box
    // and skip the target checks below.
    if (!m->isStatic && m->declaringType->kind() == Kind::Object) {
        rootSelf = target.ToReflect();
        self = &rootSelf;
    } else if (!m->isStatic) {
        if (target.IsNull()) throw ScriptError("Non-static method requires a target: " + m->Signature());
        const Type* tt = GetType(target);
        // The address is handed over untyped, so this test is what ensures that the method gets an
        // instance of its own type.
        if (!tt || !tt->IsAssignableTo(m->declaringType))
            throw ScriptError("Object does not match target type: " + m->Signature());
        self = TargetAddress(target, m->declaringType);
        if (!self) throw ScriptError("Object does not match target type: " + m->Signature());
    }
    return Value::FromReflect(m->invoker(self, converted));
}

}  // namespace script
