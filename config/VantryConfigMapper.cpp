/*
 * Runs small scripts that carry stored preference values into the game's settings. Bind records an
 * expression for a key; Apply looks up each key's preference, has MakeLiteral turn the text into a
 * script literal, joins it with the expression, substitutes aliases and runs the result. A binding
 * that has no usable value or throws a standard exception is passed over, and the rest still run.
 * AfterVantryApply is called once at the end, so bindings have to be in place before Apply.
 */
#include "config/VantryConfigMapper.h"

#include <cctype>
#include <cstdio>
#include <exception>

#include "config/ReflectionPatcher.h"
#include "engine/reflect/Builder.h"
#include "engine/services/Log.h"
#include "engine/services/PlayerPrefs.h"
#include "script/runtime/Script.h"

namespace farm {

VantryConfigMapper* VantryConfigMapper::_instance = nullptr;

namespace {

std::string Upper(std::string s) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes above 0x7F are where char is signed.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// Optional sign, digits, optional decimal point with digits, optional exponent.
bool IsNumber(const std::string& v) {
    // The whole text must match: "-1.5e3" passes, while "5.", ".5" and " 5" fail. "1.5#3" stops at
    // index 3 of 5 and fails too.
    size_t i = 0, n = v.size();
    auto digits = [&] {
        size_t start = i;
        while (i < n && std::isdigit(static_cast<unsigned char>(v[i]))) ++i;
        return i > start;
    };
    if (i < n && (v[i] == '+' || v[i] == '-')) ++i;
    if (!digits()) return false;
    if (i < n && v[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < n && (v[i] == 'e' || v[i] == 'E')) {
        ++i;
        if (i < n && (v[i] == '+' || v[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == n;
}

std::string Escape(unsigned code) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04X", code);
    return buffer;
}

// A string literal of the text: backslashes and quotes escaped, and every control character (the line
// breaks U+0085, U+2028 and U+2029 too) written as \uXXXX, so that the text cannot leave its literal.
std::string StringLiteral(const std::string& v) {
    std::string out = "\"";
    for (size_t i = 0; i < v.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(v[i]);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            out += Escape(c);
        } else if (c == 0xC2 && i + 1 < v.size() && static_cast<unsigned char>(v[i + 1]) == 0x85) {
            out += Escape(0x85);
            // The character takes two bytes in UTF-8; this skips the second so it is not copied
            // after its escape.
            ++i;
        } else if (c == 0xE2 && i + 2 < v.size() && static_cast<unsigned char>(v[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(v[i + 2]) == 0xA8 || static_cast<unsigned char>(v[i + 2]) == 0xA9)) {
            out += Escape(static_cast<unsigned char>(v[i + 2]) == 0xA8 ? 0x2028 : 0x2029);
            i += 2;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

void ReplaceAll(std::string& s, std::string_view what, const std::string& with) {
    // The search resumes behind the inserted text, so a value that itself contains "$val" is not
    // expanded again.
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
}

}  // namespace

// Copies the bindings but leaves _instance alone, so copying does not change which object is the
// instance.
VantryConfigMapper::VantryConfigMapper(const VantryConfigMapper& other)
    : Component(other), _expressions(other._expressions) {}

VantryConfigMapper::~VantryConfigMapper() {
    // Destroying another object, such as a copy, must not clear the registered instance.
    if (_instance == this) _instance = nullptr;
}

// Rebinding a key keeps its place, which matters because Apply runs the bindings in this order.
void VantryConfigMapper::Bind(const std::string& key, const std::string& expression) {
    for (auto& [k, e] : _expressions)
        if (k == key) {
            e = expression;
            return;
        }
    _expressions.emplace_back(key, expression);
}

// The key's prefix picks the form, in either case. Booleans are trimmed and lowercased, so " TRUE
// " gives true; numbers must match exactly and are returned as written. An empty result tells
// Apply to skip the binding.
std::optional<std::string> VantryConfigMapper::MakeLiteral(const std::string& key, const std::string& value) {
    std::string upper = Upper(key);
    if (upper.starts_with("S_")) return StringLiteral(value);
    if (upper.starts_with("B_")) {
        std::string b = Trim(value);
        for (char& c : b) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (b == "true" || b == "false") return b;
        return std::nullopt;
    }
    if (IsNumber(value)) return value;
    return std::nullopt;
}

void VantryConfigMapper::Apply() {
    engine::Log::Message("Applying Vantry Config");
    // Bindings made by the scripts run here apply from the next Apply.
    std::vector<std::pair<std::string, std::string>> bindings = _expressions;
    // Walks the copy because a script calling Bind could reallocate _expressions and invalidate
    // these references.
    for (const auto& [key, expression] : bindings) {
        std::string pref = "DV_" + Upper(key);
        if (!engine::PlayerPrefs::HasKey(pref)) {
            engine::Log::Message("Vantry binding > " + pref + " not found");
            continue;
        }
        std::string value = engine::PlayerPrefs::GetString(pref);
        if (value.empty()) continue;
        std::optional<std::string> literal = MakeLiteral(key, value);
        if (!literal) {
            engine::Log::Warning("Vantry binding > " + pref + " is not a value of its type; skipped");
            continue;
        }
        std::string code = expression;
        // With value 2, "DVR.GAINS_MULTIPLIER" becomes "DVR.GAINS_MULTIPLIER = 2"; an expression
        // with "$val" has each occurrence replaced instead and gets no assignment added.
        if (code.find("$val") != std::string::npos)
            ReplaceAll(code, "$val", *literal);
        else
            code += " = " + *literal;
        code = ReflectionPatcher::SubstitutesAliases(code, false);
        engine::Log::Message("Vantry binding > " + pref + " = " + value);
        // Covers building the script as well as running it.
        try {
            script::Script s(code, script::Script::Default);
            s.Run();
        } catch (const std::exception& e) {
            engine::Log::Exception(e, "Vantry binding > " + pref);
        }
    }
    AfterVantryApply.Call({});
}

namespace {

const auto VANTRY_TYPE = engine::reflect::Class<VantryConfigMapper>("VantryConfigMapper")
                             .Base<engine::Component>()
                             .Scriptable()
                             .StaticProperty("Instance", [] { return VantryConfigMapper::Instance(); })
                             .Method("Bind", &VantryConfigMapper::Bind)
                             .Method("Apply", &VantryConfigMapper::Apply)
                             .Field("AfterVantryApply", &VantryConfigMapper::AfterVantryApply);

}  // namespace

}  // namespace farm
