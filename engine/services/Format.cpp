/*
 * Turns typed arguments into culture-aware text and fills the placeholders of a composite format
 * with them. FormatComposite scans the format once from left to right, parses each
 * "{index,alignment:spec}" by hand and asks FormatArg::ToString for the value. ToString lets
 * StandardSpec and ZeroPattern read the specifier, then picks a number routine by the stored type
 * and by which of the two matched. A number's specifier that fits no branch falls back to the
 * default form, while a placeholder that does not parse is copied as written.
 */
#include "engine/services/Format.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>

namespace engine {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "D2" -> ('D', 2); no digits -> ('D', -1); anything else after the letter -> nullopt.
std::optional<std::pair<char, int>> StandardSpec(std::string_view spec) {
    // At most two digits may follow the letter, so atoi stays within 0 to 99. "00" passes as well,
    // as ('0', 0), but no branch of ToString takes that letter, so ZeroPattern decides there.
    if (spec.empty() || spec.size() > 3) return std::nullopt;
    char letter = char(std::toupper(static_cast<unsigned char>(spec[0])));
    std::string_view digits = spec.substr(1);
    if (!std::all_of(digits.begin(), digits.end(), IsDigit)) return std::nullopt;
    return std::pair{letter, digits.empty() ? -1 : std::atoi(std::string(digits).c_str())};
}

// Custom zero patterns such as "00" or "0.00": (integer digits, decimals).
std::optional<std::pair<int, int>> ZeroPattern(std::string_view spec) {
    // "0.00" gives (1, 2) and "000" gives (3, 0). "0." and ".00" give nullopt, because a dot needs
    // a zero on both sides.
    size_t dot = spec.find('.');
    std::string_view whole = spec.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? std::string_view() : spec.substr(dot + 1);
    auto zeros = [](std::string_view s) { return std::all_of(s.begin(), s.end(), [](char c) { return c == '0'; }); };
    if (whole.empty() || !zeros(whole) || !zeros(fraction) || whole.size() > 32 || fraction.size() > 15)
        return std::nullopt;
    if (dot != std::string_view::npos && fraction.empty()) return std::nullopt;
    return std::pair{int(whole.size()), int(fraction.size())};
}

// Pads with zeros up to minDigits, the sign not counted: -5 with 2 gives "-05". The -1 that comes
// from a bare "D" pads nothing.
std::string Integer(int64_t value, int minDigits, const CultureInfo& culture) {
    // Negated as unsigned, since the lowest int64_t has no positive counterpart and negating it as
    // signed would overflow.
    uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
    std::string digits = std::to_string(magnitude);
    if (int(digits.size()) < minDigits) digits.insert(0, size_t(minDigits) - digits.size(), '0');
    return value < 0 ? culture.NegativeSign() + digits : digits;
}

// Counts the bytes that do not continue a UTF-8 sequence (10xxxxxx), so a two-byte letter fills
// one column of an alignment.
size_t CodePoints(std::string_view s) {
    return size_t(
        std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

std::string FormatArg::ToString(std::string_view spec, const CultureInfo& culture) const {
    if (const std::string* text = std::get_if<std::string>(&_value)) return *text;
    auto standard = StandardSpec(spec);
    auto zeros = ZeroPattern(spec);

    if (const int64_t* number = std::get_if<int64_t>(&_value)) {
        if (standard && standard->first == 'D') return Integer(*number, standard->second, culture);
        if (standard && standard->first == 'N')
            return FormatNumber(double(*number), standard->second < 0 ? 2 : standard->second, culture);
        if (standard && standard->first == 'F')
            return FormatFixed(double(*number), standard->second < 0 ? 2 : standard->second, culture);
        if (zeros && zeros->second == 0) return Integer(*number, zeros->first, culture);
        if (zeros) return FormatFixed(double(*number), zeros->second, culture, zeros->first);
        return Integer(*number, 1, culture);
    }

    double value = std::get<double>(_value);
    int defaultPrecision = _isFloat ? 7 : 15;
    if (standard && standard->first == 'N')
        return FormatNumber(value, standard->second < 0 ? 2 : standard->second, culture);
    if (standard && standard->first == 'F')
        return FormatFixed(value, standard->second < 0 ? 2 : standard->second, culture);
    // "G" without digits and "G0" go on to the default precision below, and so does a "D" given
    // for a floating value.
    if (standard && standard->first == 'G' && standard->second > 0)
        return FormatGeneral(value, culture, standard->second);
    if (zeros) return FormatFixed(value, zeros->second, culture, zeros->first);
    return FormatGeneral(value, culture, defaultPrecision);
}

std::string FormatComposite(std::string_view format, std::span<const FormatArg> args, const CultureInfo& culture) {
    std::string out;
    out.reserve(format.size() + 16);
    size_t i = 0;
    while (i < format.size()) {
        char c = format[i];
        if (c == '}') {
            out.push_back('}');
            i += i + 1 < format.size() && format[i + 1] == '}' ? 2 : 1;
            continue;
        }
        if (c != '{') {
            out.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '{') {
            out.push_back('{');
            i += 2;
            continue;
        }
        // {index[,alignment][:format]}
        size_t close = format.find('}', i);
        // Without a closing brace the item is empty, so it fails the index check and the rest of
        // the format is copied as it stands.
        std::string_view item =
            close == std::string_view::npos ? std::string_view() : format.substr(i + 1, close - i - 1);
        size_t p = 0;
        while (p < item.size() && IsDigit(item[p])) ++p;
        // Six digits at most keep atoi within the range of int; a longer index makes the
        // placeholder malformed.
        bool valid = p > 0 && p <= 6;
        size_t index = valid ? size_t(std::atoi(std::string(item.substr(0, p)).c_str())) : 0;
        while (p < item.size() && item[p] == ' ') ++p;
        int alignment = 0;
        if (valid && p < item.size() && item[p] == ',') {
            ++p;
            while (p < item.size() && item[p] == ' ') ++p;
            bool negative = p < item.size() && item[p] == '-';
            if (negative) ++p;
            size_t start = p;
            while (p < item.size() && IsDigit(item[p])) ++p;
            valid = p > start && p - start <= 4;
            if (valid) alignment = std::atoi(std::string(item.substr(start, p - start)).c_str()) * (negative ? -1 : 1);
            while (p < item.size() && item[p] == ' ') ++p;
        }
        std::string_view spec;
        if (valid && p < item.size()) {
            // Only a ':' may follow the index and alignment. In "{0:}" the specifier is empty,
            // which selects the default form.
            valid = item[p] == ':';
            spec = item.substr(p + 1);
        }
        if (!valid || index >= args.size()) {
            // Kept as written, so a missing argument shows where it belongs.
            size_t end = close == std::string_view::npos ? format.size() : close + 1;
            out.append(format.substr(i, end - i));
            i = end;
            continue;
        }
        std::string text = args[index].ToString(spec, culture);
        size_t width = CodePoints(text);
        // Compared before subtracting, since size_t would wrap for a text wider than its field.
        // "ab" under "{0,5}" gets three spaces in front, under "{0,-5}" three behind.
        size_t pad = size_t(std::abs(alignment)) > width ? size_t(std::abs(alignment)) - width : 0;
        if (alignment > 0) out.append(pad, ' ');
        out.append(text);
        if (alignment < 0) out.append(pad, ' ');
        // Scanning goes on in the format, not in the inserted text, so braces inside an argument
        // are not read as placeholders.
        i = close + 1;
    }
    return out;
}

}  // namespace engine
