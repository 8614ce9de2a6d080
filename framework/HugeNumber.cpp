/*
 * Does arithmetic on numbers stored as a mantissa times 1000 to the power of an exponent, and
 * writes them as short, long or exact text. Each operation works on raw mantissas and exponents
 * and then calls Reduce, which restores the normal form: a magnitude from 1 up to but not
 * including 1000, or a smaller one at exponent 0. Comparable display lengths and the exponent
 * letters depend on that form. Arithmetic that fails is logged and gives 0, while text that does
 * not parse throws. The registration at the end exposes the type to scripts and to saved records.
 */
#include "framework/HugeNumber.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "engine/reflect/Builder.h"
#include "engine/services/Log.h"

namespace farm {

namespace {

// 1000^d for every d whose power is a finite double; beyond it the power is infinite.
constexpr int POWER_COUNT = 103;  // 1000^102 = 1e306, 1000^103 overflows
constexpr std::array<double, POWER_COUNT> MakePowers() {
    std::array<double, POWER_COUNT> powers{};
    // Built from exact decimal literals so that every entry is the correctly rounded power.
    constexpr double tens[] = {
        1e0,   1e3,   1e6,   1e9,   1e12,  1e15,  1e18,  1e21,  1e24,  1e27,  1e30,  1e33,  1e36,  1e39,  1e42,
        1e45,  1e48,  1e51,  1e54,  1e57,  1e60,  1e63,  1e66,  1e69,  1e72,  1e75,  1e78,  1e81,  1e84,  1e87,
        1e90,  1e93,  1e96,  1e99,  1e102, 1e105, 1e108, 1e111, 1e114, 1e117, 1e120, 1e123, 1e126, 1e129, 1e132,
        1e135, 1e138, 1e141, 1e144, 1e147, 1e150, 1e153, 1e156, 1e159, 1e162, 1e165, 1e168, 1e171, 1e174, 1e177,
        1e180, 1e183, 1e186, 1e189, 1e192, 1e195, 1e198, 1e201, 1e204, 1e207, 1e210, 1e213, 1e216, 1e219, 1e222,
        1e225, 1e228, 1e231, 1e234, 1e237, 1e240, 1e243, 1e246, 1e249, 1e252, 1e255, 1e258, 1e261, 1e264, 1e267,
        1e270, 1e273, 1e276, 1e279, 1e282, 1e285, 1e288, 1e291, 1e294, 1e297, 1e300, 1e303, 1e306};
    for (int i = 0; i < POWER_COUNT; ++i) powers[i] = tens[i];
    return powers;
}
// Computed at compile time, so arithmetic in the static initialisers of other source files can
// already use the table.
constexpr std::array<double, POWER_COUNT> POWERS = MakePowers();

// Dividing by the infinity returned past the table gives 0, so an operand 103 or more exponents
// smaller simply vanishes from a sum.
inline double P(uint64_t d) { return d < POWER_COUNT ? POWERS[d] : std::numeric_limits<double>::infinity(); }

// Stops at the largest exponent, because wrapping around would turn an enormous product into a
// tiny one.
inline uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
    uint64_t sum;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<uint64_t>::max() : sum;
}

void Refuse(const char* what) { engine::Log::Error(std::string("HugeNumber: ") + what + ", using 0"); }

std::string_view Trim(std::string_view s) {
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// The culture's general number form (15 significant digits, as FormatGeneral writes it), without the
// printf machinery: money texts are made every frame.
void AppendGeneral(std::string& out, double value, const engine::CultureInfo& culture) {
    // Also true for negative zero, which is therefore written without a sign.
    if (value == 0) {
        out += '0';
        return;
    }
    char buffer[64];
    // Fifteen digits hide the noise of binary fractions: 0.1 + 0.2 is written as 0.3.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    for (const char* p = buffer; p != end; ++p) {
        switch (*p) {
            case '.': out += culture.NumberDecimalSeparator(); break;
            // Only a leading minus is the number's sign; one further on belongs to the exponent
            // and stays a plain "-".
            case '-': out += p == buffer ? culture.NegativeSign() : std::string("-"); break;
            case 'e': out += 'E'; break;
            default: out += *p;
        }
    }
}

}  // namespace

void HugeNumber::Reduce() {
    // Has to come before the loops. A NaN fails their comparisons and would pass through
    // unchanged, and an infinity divided by 1000 stays infinite, so the second loop would keep
    // counting the exponent up.
    if (!std::isfinite(_mantis)) [[unlikely]] {
        Refuse(std::isnan(_mantis) ? "not a number" : "infinite value");
        _mantis = 0;
        _exponent = 0;
        return;
    }
    if (_mantis == 0) {
        // The step-by-step lowering of the exponent would end here too, only later.
        _mantis = 0;  // no negative zero
        _exponent = 0;
        return;
    }
    // Example: 0.002 at exponent 3 becomes 2 at exponent 2, and in the loop below 1500 at exponent
    // 0 becomes 1.5 at exponent 1. The exponent is unsigned, so 0.5 at exponent 0 stays as it is.
    while (std::fabs(_mantis) < 1 && _exponent > 0) {
        _mantis *= 1000;
        --_exponent;
    }
    // At the largest exponent there is, the mantissa is left as it is.
    while (std::fabs(_mantis) >= 1000 && _exponent < std::numeric_limits<uint64_t>::max()) {
        _mantis /= 1000;
        ++_exponent;
    }
}

// Reads the form that ToPreciseString writes, such as "1.5#3". The parts are checked before
// anything is assigned, so a text that throws leaves the number unchanged.
void HugeNumber::Set(std::string_view preciseString) {
    size_t hash = preciseString.find('#');
    if (hash == std::string_view::npos || preciseString.find('#', hash + 1) != std::string_view::npos)
        throw std::invalid_argument("HugeNumber: \"" + std::string(preciseString) +
                                    "\" is not a mantissa and an exponent separated by '#'");
    std::optional<double> mantis = engine::ParseDouble(preciseString.substr(0, hash), engine::CultureInfo::Invariant());
    // std::from_chars accepts neither leading spaces nor a plus sign, so both are removed first.
    std::string_view expText = Trim(preciseString.substr(hash + 1));
    if (!expText.empty() && expText.front() == '+') expText.remove_prefix(1);
    uint64_t exp = 0;
    auto [end, ec] = std::from_chars(expText.data(), expText.data() + expText.size(), exp);
    // Comparing end with the end of the text refuses trailing characters, as in "1.5#3x". A
    // negative exponent fails as well, because from_chars takes no minus for an unsigned type.
    if (!mantis || !std::isfinite(*mantis) || expText.empty() || ec != std::errc() ||
        end != expText.data() + expText.size())
        throw std::invalid_argument("HugeNumber: \"" + std::string(preciseString) + "\" does not read as a number");
    Set(*mantis, exp);
}

HugeNumber HugeNumber::FromString(std::string_view preciseString) {
    HugeNumber n;
    n.Set(preciseString);
    return n;
}

HugeNumber HugeNumber::Add(const HugeNumber& second) const {
    HugeNumber r;
    // The smaller operand is scaled to the larger exponent: 1.5#2 plus 500#1 is 1.5 + 500 / 1000,
    // which gives 2#2. Choosing the branch by size also keeps the unsigned difference from
    // wrapping. Equal exponents take the second branch, where the divisor is 1.
    if (_exponent > second._exponent) {
        r._mantis = _mantis + second._mantis / P(_exponent - second._exponent);
        r._exponent = _exponent;
    } else {
        r._mantis = second._mantis + _mantis / P(second._exponent - _exponent);
        r._exponent = second._exponent;
    }
    r.Reduce();
    return r;
}

HugeNumber HugeNumber::Sub(const HugeNumber& b) const {
    HugeNumber r;
    // Aligned as in Add. 1#1 minus 999#0 leaves about 0.001 at exponent 1, which Reduce brings
    // back to about 1#0.
    if (_exponent >= b._exponent) {
        r._mantis = _mantis - b._mantis / P(_exponent - b._exponent);
        r._exponent = _exponent;
    } else {
        // The right operand is the larger in magnitude: the true (negative) difference.
        r._mantis = _mantis / P(b._exponent - _exponent) - b._mantis;
        r._exponent = b._exponent;
    }
    r.Reduce();
    return r;
}

HugeNumber HugeNumber::Multiply(const HugeNumber& second) const {
    HugeNumber r;
    // Example: 200#1 times 30#2 is 6000 at exponent 3, which reduces to 6#4.
    r._mantis = _mantis * second._mantis;
    r._exponent = SaturatingAdd(_exponent, second._exponent);
    r.Reduce();
    return r;
}

HugeNumber HugeNumber::Divivde(const HugeNumber& second) const {
    if (second._mantis == 0) [[unlikely]] {
        Refuse("division by zero");
        return HugeNumber();
    }
    HugeNumber q;
    q._mantis = _mantis / second._mantis;
    q._exponent = _exponent;
    // Reduced before the exponents are compared, because the quotient of the mantissas may lower
    // the exponent. For 1#2 divided by 4#1, 0.25 at exponent 2 becomes 250#1, and taking off
    // exponent 1 leaves 250#0.
    q.Reduce();
    // The exponent cannot go below 0, so the remaining difference moves into the mantissa: 3#0
    // divided by 2#1 is 1.5 / 1000 = 0.0015 at exponent 0.
    if (q._exponent < second._exponent) {
        q._mantis /= P(second._exponent - q._exponent);
        q._exponent = 0;
    } else {
        q._exponent -= second._exponent;
    }
    q.Reduce();
    return q;
}

double HugeNumber::Ratio(const HugeNumber& b) const {
    if (b._mantis == 0) [[unlikely]] {
        Refuse("ratio to zero");
        return 0;
    }
    // Taking off the common exponent leaves at least one power equal to 1, so two huge numbers of
    // similar size still compare. 6#501 to 3#500 is 6 * 1000 / 3 = 2000, although neither value
    // fits a double.
    uint64_t m = std::min(_exponent, b._exponent);
    return (_mantis * P(_exponent - m)) / (P(b._exponent - m) * b._mantis);
}

void HugeNumber::Round() {
    // Above exponent 0 one decimal is kept, so 1.26#3 becomes 1.3#3. Halves go to the even
    // neighbour in the default rounding mode.
    if (_exponent > 0)
        _mantis = std::nearbyint(_mantis * 10) / 10;
    else
        _mantis = std::nearbyint(_mantis);
    // Rounding can reach 1000: 999.96#1 becomes 1000 at exponent 1 and then 1#2.
    Reduce();
}

void HugeNumber::RoundNoDecimal() {
    _mantis = std::nearbyint(_mantis);
    Reduce();
}

// Gives infinity from exponent 103 on. Reduce keeps zero at exponent 0, which avoids multiplying 0
// by infinity.
double HugeNumber::ToLossyDouble() const { return _mantis * P(_exponent); }

int64_t HugeNumber::ToLossyLong() const {
    double v = std::nearbyint(ToLossyDouble());
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double LIMIT = 9223372036854775808.0;
    // The limits are tested before the cast, because converting a double outside the range of
    // int64_t is undefined. The lower test is strict since -2^63 itself fits.
    if (v >= LIMIT) return std::numeric_limits<int64_t>::max();
    if (v < -LIMIT) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

std::string HugeNumber::ToString(int decimals, bool noDecimalunderThousand) const {
    return ToString(decimals, noDecimalunderThousand, engine::CultureInfo::Current());
}

std::string HugeNumber::ToString(int decimals, bool noDecimalunderThousand, const engine::CultureInfo& culture) const {
    std::string text;
    // This path rounds to the nearest whole number, whereas the one below rounds down.
    if (noDecimalunderThousand && _exponent == 0) {
        AppendGeneral(text, std::nearbyint(_mantis), culture);
        return text;
    }
    double f = decimals == 1 ? 10.0 : static_cast<double>(std::pow(10.0f, static_cast<float>(decimals)));
    // Rounding down keeps the text from showing more than there is: 1.29 with one decimal is
    // floor(12.9) / 10 = 1.2.
    AppendGeneral(text, std::floor(_mantis * f) / f, culture);
    if (_exponent > 0) text += ExponentString(_exponent);
    return text;
}

std::string HugeNumber::ToLongString(int powers) const { return ToLongString(powers, engine::CultureInfo::Current()); }

std::string HugeNumber::ToLongString(int powers, const engine::CultureInfo& culture) const {
    double m = _mantis;
    uint64_t e = _exponent;
    // Moves up to the given number of powers into the digits. 1.5#2 is "1,500,000" with 2 powers,
    // and "1,500" followed by the symbol of exponent 1 with 1 power.
    for (int i = 0; i < powers && e > 0; ++i) {
        m *= 1000;
        --e;
    }
    double whole = std::floor(m) + 0.0;
    // All the whole part's digits (the general form would switch to an exponent past 15 of them).
    char digits[400];
    // The largest finite double has 309 digits before the point, so it fits the buffer.
    int n = std::snprintf(digits, sizeof digits, "%.0f", std::fabs(whole));
    std::string text;
    if (whole < 0) text = culture.NegativeSign();
    for (int i = 0; i < n; ++i) {
        // A comma goes wherever the digits left are a multiple of three: with 7 digits, before the
        // second and the fifth.
        if (i > 0 && (n - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    text += ExponentString(e);
    return text;
}

std::string HugeNumber::ExponentString(uint64_t exp) {
    if (exp == 0) return {};
    if (exp <= 5) return std::string(1, powerSymbols[exp - 1]);
    // From exponent 6 on, one letter is repeated once more for each full alphabet: 6 is "A", 31 is
    // "Z", 32 is "AA" and 33 is "BB".
    uint64_t n = (exp - 6) / 26;
    char letter = static_cast<char>('A' + (exp - 6) - 26 * n);
    // Beyond any money a game reaches; keeps an absurd exponent from asking for gigabytes.
    constexpr uint64_t MAX_REPEAT = 64;
    return std::string(static_cast<size_t>(std::min(n + 1, MAX_REPEAT)), letter);
}

std::string HugeNumber::ToPreciseString() const {
    char buffer[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // independent of culture, so FromString recovers the exact mantissa.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, _mantis);
    std::string text(buffer, end);
    for (char& c : text)
        if (c == 'e') c = 'E';
    text += '#';
    text += std::to_string(_exponent);
    return text;
}

// Scripts of the remote configuration compute with money and write it as "1.5#3" texts.
struct HugeNumberReflection {
    static bool Register() {
        using engine::reflect::Struct;
        // A function-local static, so calling Register again does not register the type twice.
        static const auto reg =
            Struct<HugeNumber>("HugeNumber")
                .Scriptable()
                .Field("mantis", &HugeNumber::_mantis)
                .Private()
                .Field("exponent", &HugeNumber::_exponent)
                .Private()
                // Records hold {"mantis": 7.0, "exponent": 0}; what is read is normalised, and a mantissa
                // that is not a finite number is refused (the record keeps its value).
                .AfterRead([](HugeNumber& n) {
                    // Tested here because Reduce would turn such a mantissa into 0, and the record
                    // would lose its value instead of keeping it.
                    if (!std::isfinite(n._mantis)) throw std::invalid_argument("the mantissa is not a finite number");
                    n.Set(n._mantis, n._exponent);
                })
                .Constructor<double>()
                .Constructor<double, uint64_t>()
                .StaticMethod("FromString", [](std::string text) { return HugeNumber::FromString(text); })
                .Method("ToString", [](const HugeNumber& n) { return n.ToString(); })
                .Method("ToPreciseString", &HugeNumber::ToPreciseString)
                .Method("Ratio", &HugeNumber::Ratio)
                .Method("ToLossyDouble", &HugeNumber::ToLossyDouble)
                .Method("CompareTo", &HugeNumber::CompareTo)
                .Property("Rounded", &HugeNumber::Rounded)
                .NotSerialized()
                .StaticMethod("op_Addition", [](HugeNumber a, HugeNumber b) { return a + b; })
                .StaticMethod("op_Subtraction", [](HugeNumber a, HugeNumber b) { return a - b; })
                .StaticMethod("op_Multiply", [](HugeNumber a, HugeNumber b) { return a * b; })
                .StaticMethod("op_Division", [](HugeNumber a, HugeNumber b) { return a / b; })
                .StaticMethod("op_Equality", [](HugeNumber a, HugeNumber b) { return a == b; })
                .StaticMethod("op_Inequality", [](HugeNumber a, HugeNumber b) { return a != b; })
                .StaticMethod("op_LessThan", [](HugeNumber a, HugeNumber b) { return a < b; })
                .StaticMethod("op_LessThanOrEqual", [](HugeNumber a, HugeNumber b) { return a <= b; })
                .StaticMethod("op_GreaterThan", [](HugeNumber a, HugeNumber b) { return a > b; })
                .StaticMethod("op_GreaterThanOrEqual", [](HugeNumber a, HugeNumber b) { return a >= b; })
                .StaticMethod("op_Implicit", [](double v) { return HugeNumber(v); })
                .ToText([](const HugeNumber& n) { return n.ToString(); });
        return true;
    }
};
// Initialising this constant runs the registration during static initialisation; the bool exists
// only to trigger it.
static const bool HUGE_NUMBER_REGISTERED = HugeNumberReflection::Register();

}  // namespace farm
