// Numbers as texts and texts as numbers in the invariant culture. Sections: digits of a number; rounding;
// the standard formats; the custom formats; integers in hex and binary; Format; Parse.
//
// A number is first turned into its decimal digits (Digits), then laid out by the format. Floating values
// give correctly rounded digits for the standard formats (ties to even on the exact binary value), and
// 15 significant digits (7 for singles) that the custom formats round again, half up, as C# does.
#include "script/runtime/NumberFormat.h"

#include "script/runtime/Decimal.h"
#include "script/runtime/ScriptContext.h"
#include "script/runtime/ScriptError.h"
#include "script/runtime/TypeConversions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace script {

using Tag = Value::Tag;
using reflect::Kind;

namespace {

// ---- Digits of a number -------------------------------------------------------------------------------

enum class NumKind { Integer, Floating, Decimal };

// value = 0.d1 d2 d3... x 10^scale; no leading or trailing zeros in `digits`, which is empty for zero.
struct Digits {
    // Scale counts places from the front of the digits: 1234.5 is "12345" with scale 4, and 0.0012
    // is "12" with scale -2. The layouts and RoundNumber rely on the digits having no zeros at
    // either end.
    std::string digits;
    int scale = 0;
    bool negative = false;
    NumKind kind = NumKind::Integer;

    // Reading past the end gives '\0', which compares below '5', so a missing digit never rounds
    // up.
    char At(size_t i) const { return i < digits.size() ? digits[i] : '\0'; }
    bool IsZero() const { return digits.empty(); }
};

// Marked noreturn so that callers such as NumberToString may end in it without returning a value.
[[noreturn]] void BadSpecifier() { throw ScriptError("Format specifier was invalid."); }

// Digits from a decimal text: an optional "-", digits with an optional ".", an optional exponent.
Digits FromText(std::string_view text, NumKind kind) {
    // Collects all digits and notes how many stood before the point, then strips zeros from both
    // ends and moves the scale by those stripped in front. "0.0450e3" collects "00450" with the
    // point after 1 digit; the scale is 1 + 3 - 2 = 2 and the digits are "45", so 0.45 x 10^2 =
    // 45.
    Digits d;
    d.kind = kind;
    size_t i = 0;
    if (i < text.size() && text[i] == '-') d.negative = true, ++i;
    int point = -1;
    std::string all;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9')
            all += c;
        else if (c == '.')
            point = static_cast<int>(all.size());
        else
            break;
    }
    int exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        // from_chars takes a minus but no plus, so the plus of "1e+20" has to be skipped first.
        if (i < text.size() && text[i] == '+') ++i;
        std::from_chars(text.data() + i, text.data() + text.size(), exponent);
    }
    int scale = (point < 0 ? static_cast<int>(all.size()) : point) + exponent;
    size_t first = all.find_first_not_of('0');
    // The sign read above stays on the zero; RoundNumber later drops it for integers and decimals.
    if (first == std::string::npos) return d;  // zero: no digits, scale 0
    size_t last = all.find_last_not_of('0');
    d.digits = all.substr(first, last - first + 1);
    d.scale = scale - static_cast<int>(first);
    return d;
}

// Takes the magnitude apart from the sign, since the smallest Int64 has no positive counterpart in
// its own type.
Digits FromInteger(uint64_t magnitude, bool negative) {
    Digits d = FromText(std::to_string(magnitude), NumKind::Integer);
    d.negative = negative && magnitude != 0;
    return d;
}

// The exact binary value of a double or single can have up to 767 significant digits and 1074 decimals;
// past those every digit is a zero, which the layouts below write themselves.
constexpr int MAX_DECIMALS = 1100;
constexpr int MAX_SIGNIFICANT = 800;

// Correctly rounded to `decimals` places after the point.
Digits FloatingFixed(double v, bool single, int decimals) {
    // The cap bounds the buffer only. FormatFixed still gets the full precision and pads the
    // remaining places with zeros.
    decimals = std::min(decimals, MAX_DECIMALS);
    // The largest double has 309 whole digits, so 330 leaves room for those, the sign and the
    // point.
    std::string buf(static_cast<size_t>(decimals) + 330, '\0');
    auto r = single ? std::to_chars(buf.data(), buf.data() + buf.size(), static_cast<float>(v),
                                    std::chars_format::fixed, decimals)
                    : std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, decimals);
    Digits d = FromText(std::string_view(buf.data(), static_cast<size_t>(r.ptr - buf.data())), NumKind::Floating);
    // The sign is taken from the value itself, so -0.001 at two places gives no digits but stays
    // negative and prints as "-0.00".
    d.negative = std::signbit(v);
    return d;
}

// Correctly rounded to `significant` digits.
Digits FloatingSignificant(double v, bool single, int significant) {
    // At least one digit is needed, as the precision passed to to_chars below is one less and must
    // not be negative.
    significant = std::clamp(significant, 1, MAX_SIGNIFICANT);
    std::string buf(static_cast<size_t>(significant) + 32, '\0');
    // Scientific precision counts the digits after the point and one more stands before it, hence
    // the significant - 1.
    auto r = single ? std::to_chars(buf.data(), buf.data() + buf.size(), static_cast<float>(v),
                                    std::chars_format::scientific, significant - 1)
                    : std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::scientific,
                                    significant - 1);
    Digits d = FromText(std::string_view(buf.data(), static_cast<size_t>(r.ptr - buf.data())), NumKind::Floating);
    d.negative = std::signbit(v);
    return d;
}

// Decimals go through their text, so that any decimal the value model holds is formatted the same way.
Digits FromDecimal(const Value& v) { return FromText(DecimalMath::ToText(v.AsDecimal()), NumKind::Decimal); }

// ---- Rounding -----------------------------------------------------------------------------------------

// Keeps `pos` digits. Digits already correctly rounded are cut there; others round half up.
void RoundNumber(Digits& n, int pos, bool correctlyRounded) {
    // A negative `pos` leaves i at 0 without matching `pos`, so the number becomes zero with no
    // rounding up. This happens when the first digit lies beyond the place after the last one
    // kept: 0.004 at one place has scale -2 and pos -1.
    int i = 0;
    int count = static_cast<int>(n.digits.size());
    while (i < pos && i < count) ++i;
    // Half up looks only at the first dropped digit. A carry runs back over the nines, which are
    // dropped because they would become trailing zeros.
    if (i == pos && !correctlyRounded && n.At(static_cast<size_t>(i)) >= '5') {
        while (i > 0 && n.digits[static_cast<size_t>(i - 1)] == '9') --i;
        if (i > 0) {
            ++n.digits[static_cast<size_t>(i - 1)];
        } else {
            // Every kept digit was a nine, or none was kept, so the number becomes a single 1 one
            // place higher. 9.96 at one place is "996" with scale 1 and pos 2; the carry passes
            // both nines and leaves "1" with scale 2, which is 10. The write to digits[0] is in
            // bounds because a digit of at least '5' was just read.
            ++n.scale;
            n.digits[0] = '1';
            i = 1;
        }
    } else {
        while (i > 0 && n.digits[static_cast<size_t>(i - 1)] == '0') --i;
    }
    if (i == 0) {
        // Integers and decimals have no negative zero; floating values keep their sign.
        if (n.kind != NumKind::Floating) n.negative = false;
        // A zero must have scale 0, or the layouts would write extra zeros: the percent format
        // adds 2 to the scale first, and a zero would print as "00.00 %".
        n.scale = 0;
    }
    // Cutting here also removes the trailing zeros passed over above, which keeps the rule stated
    // at Digits.
    n.digits.resize(static_cast<size_t>(i));
}

// ---- The standard formats -----------------------------------------------------------------------------

// The invariant culture's number, currency and percent settings.
constexpr int DEFAULT_DECIMALS = 2;
constexpr int DEFAULT_EXPONENT_DECIMALS = 6;
// Symbols are written as UTF-8 bytes, so output and format strings are handled as UTF-8
// throughout.
constexpr const char* CURRENCY_SYMBOL = "\xC2\xA4";  // ¤
constexpr const char* PER_MILLE_SYMBOL = "\xE2\x80\xB0";

// A comma follows a digit when a multiple of three digits is still to come: in "1234567" six are
// left after the 1 and three after the 4, giving "1,234,567".
void AppendGrouped(std::string& out, const std::string& whole) {
    size_t n = whole.size();
    for (size_t i = 0; i < n; ++i) {
        out += whole[i];
        size_t left = n - 1 - i;
        if (left > 0 && left % 3 == 0) out += ',';
    }
}

// The whole part (grouped by threes when asked), then `decimals` places.
void FormatFixed(std::string& out, const Digits& n, int decimals, bool grouped) {
    // Expects digits already rounded to `decimals` places by RoundNumber; anything left beyond
    // them is simply not written. The sign is the caller's job.
    int digPos = n.scale;
    size_t di = 0;
    if (digPos > 0) {
        std::string whole;
        whole.reserve(static_cast<size_t>(digPos));
        // Places past the last digit are zeros, as a number like 1e20 holds one digit with scale
        // 21.
        for (int i = 0; i < digPos; ++i) whole += di < n.digits.size() ? n.digits[di++] : '0';
        if (grouped)
            AppendGrouped(out, whole);
        else
            out += whole;
        digPos = 0;
    } else {
        out += '0';
    }
    if (decimals > 0) {
        out += '.';
        if (digPos < 0) {
            // A negative scale means zeros between the point and the first digit. 0.05 at three
            // places is "5" with scale -1: one zero here, then "5" and a padding "0", giving
            // "0.050".
            int zeros = std::min(-digPos, decimals);
            out.append(static_cast<size_t>(zeros), '0');
            decimals -= zeros;
        }
        for (; decimals > 0; --decimals) out += di < n.digits.size() ? n.digits[di++] : '0';
    }
}

// `minDigits` pads the exponent with zeros but never cuts it, so a width of 2 still writes 308 in
// full.
void FormatExponent(std::string& out, int value, char expChar, int minDigits, bool positiveSign) {
    out += expChar;
    if (value < 0) {
        out += '-';
        value = -value;
    } else if (positiveSign) {
        out += '+';
    }
    std::string e = std::to_string(value);
    if (static_cast<int>(e.size()) < minDigits) out.append(static_cast<size_t>(minDigits) - e.size(), '0');
    out += e;
}

// 1234.5 as "E2" arrives as "123" with scale 4 and three significant digits, and is written as
// "1.23E+003". The exponent is scale - 1 because Digits puts the point before the first digit and
// this layout puts it after.
void FormatScientific(std::string& out, const Digits& n, int significant, char expChar) {
    size_t di = 0;
    out += n.IsZero() ? '0' : n.digits[di++];
    if (significant != 1) out += '.';
    while (--significant > 0) out += di < n.digits.size() ? n.digits[di++] : '0';
    FormatExponent(out, n.IsZero() ? 0 : n.scale - 1, expChar, 3, true);
}

void FormatGeneral(std::string& out, const Digits& n, int maxDigits, char expChar) {
    int digPos = n.scale;
    bool scientific = false;
    // Plain notation is kept while the whole part fits in `maxDigits` and at most three zeros
    // follow the point. 0.0001234 has scale -3 and stays plain; 0.00001234 has scale -4 and
    // becomes "1.234E-05".
    if (digPos > maxDigits || digPos < -3) {
        digPos = 1;
        scientific = true;
    }
    size_t di = 0;
    if (digPos > 0) {
        do out += di < n.digits.size() ? n.digits[di++] : '0';
        while (--digPos > 0);
    } else {
        out += '0';
    }
    // The point is written only when something follows it, so whole numbers end without one.
    if (di < n.digits.size() || digPos < 0) {
        out += '.';
        for (; digPos < 0; ++digPos) out += '0';
        while (di < n.digits.size()) out += n.digits[di++];
    }
    if (scientific) FormatExponent(out, n.scale - 1, expChar, 2, true);
}

// A standard format letter with its precision (-1 when none) over a number's digits. For floating
// values the digits were made for this format already (see FloatingDigitsFor).
std::string NumberToString(Digits n, char fmt, int precision) {
    // Takes its digits by value because rounding changes them. Floating digits already came
    // correctly rounded from FloatingDigitsFor, and rounding them half up again could change the
    // last place.
    bool correct = n.kind == NumKind::Floating;
    std::string out;
    switch (fmt) {
        case 'C':
        case 'c':
            if (precision < 0) precision = DEFAULT_DECIMALS;
            // Scale plus precision is the number of digits from the first one to the last place
            // shown. The sign is tested after rounding in every case here, since a decimal such as
            // -0.001 loses its minus when it rounds to zero.
            RoundNumber(n, n.scale + precision, correct);
            if (n.negative) out += '(';
            out += CURRENCY_SYMBOL;
            FormatFixed(out, n, precision, true);
            if (n.negative) out += ')';
            return out;
        case 'F':
        case 'f':
        case 'N':
        case 'n':  // N is F with group separators
            if (precision < 0) precision = DEFAULT_DECIMALS;
            RoundNumber(n, n.scale + precision, correct);
            if (n.negative) out += '-';
            FormatFixed(out, n, precision, fmt == 'N' || fmt == 'n');
            return out;
        case 'E':
        case 'e':
            if (precision < 0) precision = DEFAULT_EXPONENT_DECIMALS;
            // The precision of E counts digits after the point, and one more stands before it.
            ++precision;
            RoundNumber(n, precision, correct);
            if (n.negative) out += '-';
            FormatScientific(out, n, precision, fmt);
            return out;
        case 'G':
        case 'g':
            if (precision < 1) precision = static_cast<int>(n.digits.size());
            RoundNumber(n, precision, correct);
            if (n.negative) out += '-';
            FormatGeneral(out, n, precision, fmt == 'G' ? 'E' : 'e');
            return out;
        case 'P':
        case 'p':
            if (precision < 0) precision = DEFAULT_DECIMALS;
            // Two more on the scale multiplies by 100 without touching the digits: 0.1234 goes
            // from scale 0 to 2 and prints as "12.34 %".
            n.scale += 2;
            RoundNumber(n, n.scale + precision, correct);
            if (n.negative) out += '-';
            FormatFixed(out, n, precision, true);
            out += " %";
            return out;
        default: BadSpecifier();
    }
}

// The digits a floating value needs for a standard format; false for a letter floating values do not take.
bool FloatingDigitsFor(double v, bool single, char fmt, int precision, Digits& out) {
    // The precisions here must match those NumberToString uses for the same letter, since it cuts
    // these digits without rounding them again.
    switch (fmt) {
        case 'C':
        case 'c':
        case 'F':
        case 'f':
        case 'N':
        case 'n': out = FloatingFixed(v, single, precision < 0 ? DEFAULT_DECIMALS : precision); return true;
        case 'P':
        // Two extra places are needed because the percent format moves the point two to the right:
        // "P1" on 0.1234 needs 0.123 to show "12.3 %".
        case 'p': out = FloatingFixed(v, single, (precision < 0 ? DEFAULT_DECIMALS : precision) + 2); return true;
        case 'E':
        case 'e':
            out = FloatingSignificant(v, single, (precision < 0 ? DEFAULT_EXPONENT_DECIMALS : precision) + 1);
            return true;
        case 'G':
        case 'g': out = FloatingSignificant(v, single, precision); return true;
        default: return false;
    }
}

// ---- The custom formats -------------------------------------------------------------------------------

// Where section `section` (0 positive, 1 negative, 2 zero) starts; 0 when the format has no such section
// (or it is empty).
size_t FindSection(std::string_view format, int section) {
    // A 0 doubles as "use the first section", which CustomFormat relies on: a negative number that
    // falls back there gets a minus sign.
    if (section == 0) return 0;
    size_t src = 0;
    while (src < format.size()) {
        char ch = format[src++];
        switch (ch) {
            case '\'':
            case '"':
                // Quoted text and the character after a backslash are skipped, so a semicolon
                // inside them does not end a section.
                while (src < format.size() && format[src++] != ch) {
                }
                break;
            case '\\':
                if (src < format.size()) ++src;
                break;
            case ';':
                // Each separator counts down towards the wanted section. In "0.0;(0.0);zero" the
                // negative section starts at 4 and the zero section at 10.
                if (--section != 0) break;
                if (src < format.size() && format[src] != ';') return src;
                return 0;
            default: break;
        }
    }
    return 0;
}

bool StartsWith(std::string_view s, size_t at, std::string_view what) { return s.substr(at, what.size()) == what; }

// Works in two passes over the chosen section: the first counts placeholders and finds the
// scaling, after which the number is rounded; the second writes the text. Both must skip quotes,
// escapes and exponents in the same way, or the digit positions would no longer agree.
std::string CustomFormat(Digits n, std::string_view format) {
    size_t section = FindSection(format, n.IsZero() ? 2 : n.negative ? 1 : 0);
    // While scanning, firstDigit is the number of placeholders before the first '0', lastDigit the
    // number up to and including the last '0', and decimalPos the number before the point.
    // thousandCount needs no reset in the loop, as it is read only once thousandPos has been set,
    // which sets it too.
    int digitCount, decimalPos, firstDigit, lastDigit, thousandPos, thousandCount = 0, scaleAdjust;
    bool scientific, thousandSeps;
    // Runs a second time when rounding turns the number into zero and that selects another
    // section, because the counts belong to one section only.
    while (true) {
        digitCount = 0;
        decimalPos = -1;
        firstDigit = 0x7FFFFFFF;
        lastDigit = 0;
        scientific = false;
        thousandPos = -1;
        thousandSeps = false;
        scaleAdjust = 0;
        size_t src = section;
        while (src < format.size() && format[src] != ';') {
            char ch = format[src++];
            switch (ch) {
                case '#': ++digitCount; break;
                case '0':
                    if (firstDigit == 0x7FFFFFFF) firstDigit = digitCount;
                    ++digitCount;
                    lastDigit = digitCount;
                    break;
                case '.':
                    if (decimalPos < 0) decimalPos = digitCount;
                    break;
                case ',':
                    // Commas count only after a placeholder and before the point. Repeated commas
                    // at one position add up; a comma at a new position shows that the earlier one
                    // stood between digits and so asks for grouping.
                    if (digitCount > 0 && decimalPos < 0) {
                        if (thousandPos >= 0) {
                            if (thousandPos == digitCount) {
                                ++thousandCount;
                                break;
                            }
                            thousandSeps = true;
                        }
                        thousandPos = digitCount;
                        thousandCount = 1;
                    }
                    break;
                case '%': scaleAdjust += 2; break;
                case '\'':
                case '"':
                    while (src < format.size() && format[src++] != ch) {
                    }
                    break;
                case '\\':
                    if (src < format.size()) ++src;
                    break;
                case 'E':
                case 'e':
                    // An E is an exponent only when a 0 follows, directly or after a sign. Its
                    // zeros are skipped here so that they are not counted as digit placeholders.
                    if ((src < format.size() && format[src] == '0') ||
                        (src + 1 < format.size() && (format[src] == '+' || format[src] == '-') &&
                         format[src + 1] == '0')) {
                        while (++src < format.size() && format[src] == '0') {
                        }
                        scientific = true;
                    }
                    break;
                default:
                    // The per mille sign is three bytes; one is already consumed, so two more are
                    // skipped. The writing pass copies the bytes one by one as ordinary text.
                    if (StartsWith(format, src - 1, PER_MILLE_SYMBOL)) scaleAdjust += 3, src += 2;
                    break;
            }
        }
        if (decimalPos < 0) decimalPos = digitCount;
        // Commas right before the point each divide by 1000, others ask for grouping. "0,," has
        // two at the end, so the scale drops by 6 and 12345678 prints as "12".
        if (thousandPos >= 0) {
            if (thousandPos == decimalPos)
                scaleAdjust -= thousandCount * 3;
            else
                thousandSeps = true;
        }
        if (!n.IsZero()) {
            n.scale += scaleAdjust;
            // With an exponent every placeholder takes a significant digit. Otherwise the digits
            // kept are the whole part plus the placeholders after the point: 1234.567 with "0.00"
            // keeps 4 + 3 - 1 = 6.
            int pos = scientific ? digitCount : n.scale + digitCount - decimalPos;
            RoundNumber(n, pos, false);
            if (n.IsZero()) {
                size_t zeroSection = FindSection(format, 2);
                // A number that has become zero takes the zero section, or the first when there is
                // none: the decimal -0.3 with "0;(0)" leaves the negative section and prints "0".
                // The scaling is not applied twice, as the next round finds a zero.
                if (zeroSection != section) {
                    section = zeroSection;
                    continue;
                }
            }
        } else {
            if (n.kind != NumKind::Floating) n.negative = false;
            n.scale = 0;
        }
        break;
    }

    // Both now become positions relative to the point, positive before it and zero or less after
    // it. For "#,##0.00" firstDigit goes from 3 to 1 and lastDigit from 6 to -2: at least one
    // whole digit and two places.
    firstDigit = firstDigit < decimalPos ? decimalPos - firstDigit : 0;
    lastDigit = lastDigit > decimalPos ? decimalPos - lastDigit : 0;
    int digPos, adjust;
    if (scientific) {
        digPos = decimalPos;
        adjust = 0;
    } else {
        // digPos is the position of the next digit, counting down to 1 just before the point. A
        // positive `adjust` is the number of whole digits without a placeholder; a negative one is
        // the number of placeholders that come before the first digit.
        digPos = n.scale > decimalPos ? n.scale : decimalPos;
        adjust = n.scale - decimalPos;
    }

    // Positions (counted from the decimal point) after which a group separator is written.
    std::vector<int> separators;
    if (thousandSeps) {
        // Grouping depends on the whole digits really written: those of the number, or more when
        // '0' placeholders force leading zeros. Seven digits give separators at 3 and 6.
        int totalDigits = digPos + (adjust < 0 ? adjust : 0);
        int numDigits = firstDigit > totalDigits ? firstDigit : totalDigits;
        for (int at = 3; numDigits > at; at += 3) separators.push_back(at);
    }
    int sepIndex = static_cast<int>(separators.size()) - 1;

    std::string out;
    // Only the first section gets an automatic minus; a negative section carries its own marks.
    // With scale 0 the minus waits until the end, where it is known whether any text was written.
    if (n.negative && section == 0 && n.scale != 0) out += '-';
    bool decimalWritten = false;
    size_t cur = 0;
    // Must run after a digit is written and before digPos is lowered. For 1234567 the first digit
    // has digPos 7, which is 6 + 1, so a comma follows it and the next separator is 3.
    auto groupAfterDigit = [&] {
        if (thousandSeps && digPos > 1 && sepIndex >= 0 && digPos == separators[static_cast<size_t>(sepIndex)] + 1) {
            out += ',';
            --sepIndex;
        }
    };
    size_t src = section;
    while (src < format.size() && format[src] != ';') {
        char ch = format[src++];
        // The point counts too, since a format may have no placeholder before it: 12.5 with ".00"
        // writes "12" here and ends as "12.50". Literal text ahead of the first placeholder stays
        // in front of the number.
        if (adjust > 0 && (ch == '#' || ch == '0' || ch == '.')) {
            // Digits beyond the placeholders before the point are written before the first one.
            while (adjust > 0) {
                out += cur < n.digits.size() ? n.digits[cur++] : '0';
                groupAfterDigit();
                --digPos;
                --adjust;
            }
        }
        switch (ch) {
            case '#':
            case '0': {
                char d;
                // This placeholder lies before the number's first digit. It writes a zero only
                // from the first '0' onwards, so 5 is "005" with "000" and "5" with "###".
                if (adjust < 0) {
                    ++adjust;
                    d = digPos <= firstDigit ? '0' : '\0';
                } else {
                    // Once the digits run out, zeros are written only up to the last '0'
                    // placeholder: with "0.0#", 1 gives "1.0" and the '#' stays blank.
                    d = cur < n.digits.size() ? n.digits[cur++] : digPos > lastDigit ? '0' : '\0';
                }
                if (d != '\0') {
                    out += d;
                    groupAfterDigit();
                }
                // The position moves on even when the placeholder wrote nothing, otherwise the
                // point and the separators would land in the wrong place.
                --digPos;
                break;
            }
            case '.':
                if (digPos != 0 || decimalWritten) break;
                // The point needs something after it: a '0' placeholder, or a further placeholder
                // with digits left. "#.##" therefore writes 5 as "5".
                if (lastDigit < 0 || (decimalPos < digitCount && cur < n.digits.size())) {
                    out += '.';
                    decimalWritten = true;
                }
                break;
            case '%': out += '%'; break;
            case ',': break;
            case '\'':
            case '"':
                while (src < format.size() && format[src] != ch) out += format[src++];
                if (src < format.size()) ++src;
                break;
            case '\\':
                if (src < format.size()) out += format[src++];
                break;
            case 'E':
            case 'e': {
                bool positiveSign = false;
                int zeros = 0;
                if (scientific) {
                    // "E0" and "E-0" show a sign only for negative exponents, "E+0" shows one for
                    // both. The number of zeros is the least width of the exponent.
                    if (src < format.size() && format[src] == '0') {
                        ++zeros;
                    } else if (src + 1 < format.size() && format[src] == '+' && format[src + 1] == '0') {
                        positiveSign = true;
                    } else if (src + 1 < format.size() && format[src] == '-' && format[src + 1] == '0') {
                    } else {
                        out += ch;
                        break;
                    }
                    while (++src < format.size() && format[src] == '0') ++zeros;
                    zeros = std::min(zeros, 10);
                    // The placeholders before the point have used decimalPos digits, so the
                    // exponent is what remains of the scale. 12345 with "0.00E+0" has scale 5 and
                    // one such placeholder, giving "1.23E+4".
                    int exp = n.IsZero() ? 0 : n.scale - decimalPos;
                    FormatExponent(out, exp, ch, zeros, positiveSign);
                    // The exponent is written once; a later E is copied as text.
                    scientific = false;
                } else {
                    // The sign and zeros after a literal E are copied with it, so the zeros do not
                    // take digits of the number.
                    out += ch;
                    if (src < format.size()) {
                        if (format[src] == '+' || format[src] == '-') out += format[src++];
                        while (src < format.size() && format[src] == '0') out += format[src++];
                    }
                }
                break;
            }
            default: out += ch; break;
        }
    }
    // The minus left out above goes in front now. With no text written, as for a negative zero
    // under "#", no lone minus appears.
    if (n.negative && section == 0 && n.scale == 0 && !out.empty()) out.insert(0, 1, '-');
    return out;
}

// ---- Integers in hex and binary -----------------------------------------------------------------------

// The two's complement bits of an integer value, as wide as its type.
uint64_t Bits(const Value& v) {
    // A negative value is sign-extended when widened to 64 bits, so the mask cuts it back: -1 as
    // Int8 gives "FF" and not sixteen Fs.
    switch (v.tag()) {
        case Tag::Int8:
        case Tag::UInt8: return static_cast<uint64_t>(v.RawInt()) & 0xFFu;
        case Tag::Int16:
        case Tag::UInt16: return static_cast<uint64_t>(v.RawInt()) & 0xFFFFu;
        case Tag::Int32:
        case Tag::UInt32: return static_cast<uint64_t>(v.RawInt()) & 0xFFFFFFFFu;
        default: return v.RawUInt();
    }
}

// Digits come out lowest first, so padding zeros are appended and the whole is then reversed.
// `shift` is the number of bits per digit: 4 for hex, 1 for binary.
std::string InBase(uint64_t bits, int shift, bool upper, int minDigits) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    uint64_t mask = (uint64_t(1) << shift) - 1;
    std::string out;
    // The body runs before the test so that zero still gives one digit.
    do {
        out += digits[bits & mask];
        bits >>= shift;
    } while (bits);
    if (static_cast<int>(out.size()) < minDigits) out.append(static_cast<size_t>(minDigits) - out.size(), '0');
    std::reverse(out.begin(), out.end());
    return out;
}

// "F2" -> ('F', 2); "F" -> ('F', -1); anything else -> '\0' (a custom format).
char StandardSpecifier(std::string_view format, int& precision) {
    precision = -1;
    if (format.empty()) return 'G';
    char c = format[0];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return '\0';
    int64_t n = 0;
    size_t i = 1;
    for (; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i) {
        n = n * 10 + (format[i] - '0');
        // Checked at each digit, which keeps the precision within an int and leaves callers room
        // to add one or two.
        if (n > 999'999'999) BadSpecifier();
    }
    // Something other than digits after the letter makes it a custom format. A single letter
    // always counts as a standard specifier, and an unknown one is rejected later.
    if (i != format.size()) return '\0';
    if (format.size() > 1) precision = static_cast<int>(n);
    return c;
}

// ---- Parse --------------------------------------------------------------------------------------------

bool IsWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Returns a view into the caller's text. NUL characters are trimmed only at the end.
std::string_view TrimWhite(std::string_view s) {
    while (!s.empty() && IsWhite(s.front())) s.remove_prefix(1);
    while (!s.empty() && (IsWhite(s.back()) || s.back() == '\0')) s.remove_suffix(1);
    return s;
}

// Callers pass the text as it was given, before trimming, so that the message quotes the script's
// own input.
[[noreturn]] void BadText(std::string_view text) {
    throw ScriptError("The input string '" + std::string(text) + "' was not in a correct format.");
}

[[noreturn]] void TooLarge(const char* what) {
    throw ScriptError(std::string("Value was either too large or too small for ") + what + ".");
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x + 32);
        if (y >= 'A' && y <= 'Z') y = char(y + 32);
        if (x != y) return false;
    }
    return true;
}

Value ParseInteger(std::string_view original, Kind kind) {
    std::string_view s = TrimWhite(original);
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) negative = s[0] == '-', s.remove_prefix(1);
    if (s.empty()) BadText(original);
    // 128 bits hold every range below together with its sign, so one comparison serves all the
    // integer kinds.
    unsigned __int128 magnitude = 0;
    for (char c : s) {
        if (c < '0' || c > '9') BadText(original);
        // The magnitude stops growing once it passes 2^80, which cannot overflow and is already
        // out of range for each kind. The loop still goes on, so a bad character after a very long
        // number is reported as a format error.
        if (magnitude <= (static_cast<unsigned __int128>(1) << 80)) magnitude = magnitude * 10 + (c - '0');
    }
    struct Range {
        __int128 min, max;
        const char* name;
    };
    Range r{};
    switch (kind) {
        case Kind::Int8: r = {INT8_MIN, INT8_MAX, "a signed byte"}; break;
        case Kind::UInt8: r = {0, UINT8_MAX, "an unsigned byte"}; break;
        case Kind::Int16: r = {INT16_MIN, INT16_MAX, "an Int16"}; break;
        case Kind::UInt16: r = {0, UINT16_MAX, "a UInt16"}; break;
        case Kind::Int32: r = {INT32_MIN, INT32_MAX, "an Int32"}; break;
        case Kind::UInt32: r = {0, UINT32_MAX, "a UInt32"}; break;
        case Kind::Int64: r = {INT64_MIN, INT64_MAX, "an Int64"}; break;
        // Kinds not listed above are read as UInt64, both here and in the switch that builds the
        // result.
        default: r = {0, static_cast<__int128>(UINT64_MAX), "a UInt64"}; break;
    }
    __int128 value = negative ? -static_cast<__int128>(magnitude) : static_cast<__int128>(magnitude);
    // The range test comes before the narrowing casts below, which would otherwise wrap silently.
    // "-0" is accepted for unsigned kinds, while "-1" is out of range.
    if (magnitude > (static_cast<unsigned __int128>(1) << 80) || value < r.min || value > r.max) TooLarge(r.name);
    switch (kind) {
        case Kind::Int8: return Value::Int8(static_cast<int8_t>(value));
        case Kind::UInt8: return Value::UInt8(static_cast<uint8_t>(value));
        case Kind::Int16: return Value::Int16(static_cast<int16_t>(value));
        case Kind::UInt16: return Value::UInt16(static_cast<uint16_t>(value));
        case Kind::Int32: return Value::Int32(static_cast<int32_t>(value));
        case Kind::UInt32: return Value::UInt32(static_cast<uint32_t>(value));
        case Kind::Int64: return Value::Int64(static_cast<int64_t>(value));
        default: return Value::UInt64(static_cast<uint64_t>(value));
    }
}

locale_t CLocale() {
    // Created once on first use and kept for the life of the process. Under the process's own
    // locale strtod might expect a decimal comma.
    static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    return c;
}

// The number of a floating or decimal text in plain form ("-123.45e-6"), or false when the text is no
// number. Group separators may follow the first digit of the whole part; an exponent is read only when
// `exponent` is allowed, a trailing sign only when `trailingSign` is.
bool PlainNumber(std::string_view s, bool exponent, bool trailingSign, std::string& plain) {
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) negative = s[0] == '-', s.remove_prefix(1);
    std::string digits;
    size_t i = 0, count = 0;
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9')
            digits += s[i], ++count;
        else if (s[i] != ',' || count == 0)
            break;
    }
    if (i < s.size() && s[i] == '.') {
        digits += '.';
        for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) digits += s[i], ++count;
    }
    // At least one digit is required on either side of the point: ".5" and "5." pass, "." does
    // not.
    if (count == 0) return false;
    if (exponent && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        std::string e = "e";
        if (j < s.size() && (s[j] == '-' || s[j] == '+')) e += s[j++];
        size_t start = j;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') e += s[j++];
        // The exponent is consumed only when it has digits. For "1e" the position stays at the e,
        // and the check for leftover text below rejects it.
        if (j > start) digits += e, i = j;
    }
    if (trailingSign && !negative && i + 1 == s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i] == '-', ++i;
    if (i != s.size()) return false;
    plain = (negative ? "-" : "") + digits;
    return true;
}

Value ParseFloating(std::string_view original, bool single) {
    std::string_view s = TrimWhite(original);
    // The names are compared without their sign, but `s` keeps it because PlainNumber reads the
    // sign itself.
    std::string_view unsigned_ = s;
    bool negative = false;
    if (!unsigned_.empty() && (unsigned_[0] == '-' || unsigned_[0] == '+'))
        negative = unsigned_[0] == '-', unsigned_.remove_prefix(1);
    double special = 0;
    bool isSpecial = true;
    if (EqualsIgnoreCase(unsigned_, "Infinity") || unsigned_ == "\xE2\x88\x9E")
        special = negative ? -HUGE_VAL : HUGE_VAL;
    else if (EqualsIgnoreCase(unsigned_, "NaN"))
        special = std::nan("");
    else
        isSpecial = false;
    if (isSpecial) return single ? Value::Float(static_cast<float>(special)) : Value::Double(special);
    std::string plain;
    // strtod also takes forms such as hex floats, so only text rebuilt by PlainNumber reaches it.
    if (!PlainNumber(s, true, false, plain)) BadText(original);
    // Out of range reads as an infinity (or zero), as C# reads it.
    if (single) return Value::Float(strtof_l(plain.c_str(), nullptr, CLocale()));
    return Value::Double(strtod_l(plain.c_str(), nullptr, CLocale()));
}

Value ParseDecimal(std::string_view original) {
    std::string plain;
    // Decimals take no exponent but may have the sign at the end, so "5-" reads as -5.
    if (!PlainNumber(TrimWhite(original), false, true, plain)) BadText(original);
    return TypeConversions::ConvertType(Value::String(plain), DecimalType());
}

}  // namespace

// ---- Format -------------------------------------------------------------------------------------------

bool NumberFormat::IsNumber(const Value& v) { return v.IsInteger() || v.IsFloating(); }

std::string NumberFormat::Format(const Value& v, std::string_view format) {
    if (v.tag() == Tag::Float || v.tag() == Tag::Double) {
        double d = v.tag() == Tag::Float ? v.AsFloat() : v.AsDouble();
        if (!std::isfinite(d)) return TypeConversions::ToText(v);  // "NaN", "Infinity" under every format
    }
    int precision;
    char fmt = StandardSpecifier(format, precision);
    // The precision can set the length of the result, so the work is charged before text of that
    // length is built.
    if (precision > 0) run::ChargeWork(static_cast<size_t>(precision));
    bool single = v.tag() == Tag::Float;

    if (fmt == '\0') {
        run::ChargeWork(format.size());
        if (v.IsInteger()) {
            bool negative = v.tag() != Tag::UInt64 && v.RawInt() < 0;
            return CustomFormat(
                FromInteger(negative ? 0 - static_cast<uint64_t>(v.RawInt()) : v.RawUInt(), negative), format);
        }
        if (v.tag() == Tag::Decimal) return CustomFormat(FromDecimal(v), format);
        double d = single ? v.AsFloat() : v.AsDouble();
        // Zero has no digits, so only its sign is carried over; CustomFormat uses the empty digits
        // to choose the zero section.
        Digits n = d == 0 ? Digits{{}, 0, std::signbit(d), NumKind::Floating}
                          : FloatingSignificant(d, single, single ? 7 : 15);
        return CustomFormat(n, format);
    }

    // Clearing bit 0x20 turns an ASCII letter into upper case, which is enough because
    // StandardSpecifier returned a letter.
    char upper = static_cast<char>(fmt & ~0x20);
    // The shortest text that reads back as the same number: the value's own text.
    bool floating = v.tag() == Tag::Float || v.tag() == Tag::Double;
    // "G0" counts as having no precision. R means the shortest text for floating values only;
    // integers and decimals reject it.
    bool shortest = (upper == 'G' && precision < 1) || (upper == 'R' && floating);
    if (v.IsInteger()) {
        bool negative = v.tag() != Tag::UInt64 && v.RawInt() < 0;
        // Negating as unsigned is well defined for the smallest Int64 too. UInt64 is left out of
        // the sign test because its values from 2^63 up would look negative.
        uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(v.RawInt()) : v.RawUInt();
        if (upper == 'D' || shortest) {
            std::string digits = std::to_string(magnitude);
            // The padding counts digits without the sign, so -42 as "D5" is "-00042".
            if (static_cast<int>(digits.size()) < precision)
                digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
            return negative ? "-" + digits : digits;
        }
        // The case of the letter chooses the case of the hex digits. The sign shows only in the
        // two's complement bits, so `magnitude` is not used.
        if (upper == 'X') return InBase(Bits(v), 4, fmt == 'X', precision);
        if (upper == 'B') return InBase(Bits(v), 1, true, precision);
        if (upper == 'R') BadSpecifier();
        return NumberToString(FromInteger(magnitude, negative), fmt, precision);
    }
    if (v.tag() == Tag::Decimal) {
        if (shortest) return TypeConversions::ToText(v);
        if (upper == 'D' || upper == 'X' || upper == 'B' || upper == 'R') BadSpecifier();
        return NumberToString(FromDecimal(v), fmt, precision);
    }
    if (shortest) {
        std::string text = TypeConversions::ToText(v);
        if (fmt == 'g' || fmt == 'r') std::replace(text.begin(), text.end(), 'E', 'e');
        return text;
    }
    double d = single ? v.AsFloat() : v.AsDouble();
    Digits n;
    // Runs before zero is handled, so an invalid letter is rejected for zero as well.
    if (!FloatingDigitsFor(d, single, fmt, precision, n)) BadSpecifier();
    if (d == 0) n = Digits{{}, 0, std::signbit(d), NumKind::Floating};
    return NumberToString(n, fmt, precision);
}

std::string NumberFormat::FormatEnum(const Value& v, std::string_view format) {
    // Only these exact specifiers are accepted for enums; one with a precision, such as "D2", ends
    // in the error below.
    if (format.empty() || format == "G" || format == "g" || format == "F" || format == "f")
        return TypeConversions::ToText(v);
    if (format == "D" || format == "d") return std::to_string(v.RawInt());
    if (format == "X" || format == "x") {
        const Type* u = v.EnumType() ? v.EnumType()->underlyingType() : nullptr;
        // Hex output has the full width of the underlying type, two digits per byte. Eight digits
        // serve 32-bit types and enums without a known underlying type.
        int width = 8;
        if (u) {
            switch (u->kind()) {
                case Kind::Int8:
                case Kind::UInt8: width = 2; break;
                case Kind::Int16:
                case Kind::UInt16: width = 4; break;
                case Kind::Int64:
                case Kind::UInt64: width = 16; break;
                default: break;
            }
        }
        uint64_t bits = static_cast<uint64_t>(v.RawInt());
        // Cuts a sign-extended negative value to its width, so -1 in a one-byte enum prints as
        // "FF". Width 16 is left out because shifting a 64-bit value by 64 is undefined.
        if (width < 16) bits &= (uint64_t(1) << (width * 4)) - 1;
        return InBase(bits, 4, true, width);
    }
    throw ScriptError("Format string can be only \"G\", \"g\", \"X\", \"x\", \"F\", \"f\", \"D\" or \"d\".");
}

Value NumberFormat::Parse(std::string_view text, const Type* type) {
    // Decimal is recognised by the identity of its type before the switch on kinds. Every kind
    // other than Float and Double goes to ParseInteger.
    if (type == DecimalType()) return ParseDecimal(text);
    switch (type->kind()) {
        case Kind::Float: return ParseFloating(text, true);
        case Kind::Double: return ParseFloating(text, false);
        default: return ParseInteger(text, type->kind());
    }
}

}  // namespace script
