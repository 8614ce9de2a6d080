// Decimal numbers. Sections: the 96-bit form and its rounding; decimal128 round trips; conversions and texts;
// arithmetic; the operators scripts reach.
//
// The arithmetic is the compiler runtime's IEEE 754 decimal128 (34 digits, the same preferred scales as
// C#: a sum keeps the larger scale, a product adds the scales, a quotient is exact at the smallest scale that
// holds it). Its operations run rounding toward zero with the inexact flag watched, so that the one rounding
// to C#'s limits (a 96-bit coefficient, a scale of at most 28, half to even) sees every digit that counts.
#include "script/runtime/Decimal.h"

#include "script/runtime/ScriptError.h"

#include "engine/reflect/Builder.h"

#include <decimal/decimal>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fenv.h>

#ifndef __DECIMAL_BID_FORMAT__
#error "Decimal numbers read and write decimal128 in the binary integer encoding (x86-64)"
#endif

// The rounding mode and the status flags of decimal floating point arithmetic (libgcc). Rounding modes:
// 0 to nearest with ties to even, 1 downward, 2 upward, 3 toward zero.
extern "C" {
int __dfp_get_round(void);
void __dfp_set_round(int mode);
int __dfp_test_except(int mask);
void __dfp_clear_except(int mask);
}

namespace script {

namespace {

using u128 = unsigned __int128;
using std::decimal::decimal128;

constexpr u128 MAX_COEFFICIENT = (u128(1) << 96) - 1;
constexpr int BID_BIAS = 6176;
constexpr int TOWARD_ZERO = 3;

[[noreturn]] void OutOfRange() { throw ScriptError("Value was either too large or too small for a Decimal."); }

// ---- The 96-bit form and its rounding ----

u128 Pow10(int k) {
    u128 p = 1;
    while (k-- > 0) p *= 10;
    return p;
}

u128 Coefficient(const Decimal& d) { return (u128(d.high) << 64) | d.low; }

Decimal Make(bool negative, u128 coefficient, int scale) {
    Decimal d;
    d.low = static_cast<uint64_t>(coefficient);
    d.high = static_cast<uint32_t>(coefficient >> 64);
    d.scale = static_cast<uint8_t>(scale);
    d.negative = negative;
    return d;
}

// The number coefficient * 10^exponent (less than one unit of the last digit more when `sticky`), rounded
// once, half to even, to a coefficient that fits 96 bits and a scale from 0 to 28. `coefficient` is below
// 10^35.
Decimal Fit(bool negative, u128 coefficient, int exponent, bool sticky) {
    for (; exponent > 0; --exponent) {
        if (coefficient > MAX_COEFFICIENT / 10) OutOfRange();
        coefficient *= 10;
    }
    int scale = -exponent;
    for (int k = scale > Decimal::MAX_SCALE ? scale - Decimal::MAX_SCALE : 0;; ++k) {
        if (scale - k < 0) OutOfRange();
        u128 q = coefficient;
        if (k >= 36) {
            q = 0;  // every digit is below the half of the last one kept
        } else if (k > 0) {
            u128 p = Pow10(k), r = coefficient % p;
            q = coefficient / p;
            if (r > p / 2 || (r == p / 2 && (sticky || (q & 1)))) ++q;
        }
        if (q <= MAX_COEFFICIENT) return Make(negative, q, scale - k);
    }
}

// ---- decimal128 round trips (the binary integer encoding of x86-64) ----

decimal128 To128(const Decimal& d) {
    u128 bits = Coefficient(d) | (u128(BID_BIAS - d.scale) << 113) | (u128(d.negative) << 127);
    decimal128 r;
    static_assert(sizeof r == sizeof bits);
    std::memcpy(static_cast<void*>(&r), &bits, sizeof bits);
    return r;
}

Decimal From128(const decimal128& x, bool sticky) {
    u128 bits;
    std::memcpy(&bits, static_cast<const void*>(&x), sizeof bits);
    bool negative = (bits >> 127) != 0;
    if (((bits >> 125) & 3) == 3) OutOfRange();  // infinities and NaNs
    int exponent = static_cast<int>((bits >> 113) & 0x3FFF) - BID_BIAS;
    u128 coefficient = bits & ((u128(1) << 113) - 1);
    if (coefficient >= Pow10(34)) coefficient = 0;  // a non-canonical encoding is zero
    return Fit(negative, coefficient, exponent, sticky);
}

// One decimal128 operation cut toward zero, then rounded once to the decimal's limits.
template <class Op> Decimal Rounded(const Decimal& a, const Decimal& b, Op op) {
    decimal128 x = To128(a), y = To128(b);
    int mode = __dfp_get_round();
    __dfp_set_round(TOWARD_ZERO);
    __dfp_clear_except(FE_INEXACT);
    asm volatile("" : "+m"(x), "+m"(y) : : "memory");  // the operation stays between the mode changes
    decimal128 r = op(x, y);
    asm volatile("" : "+m"(r) : : "memory");
    bool inexact = __dfp_test_except(FE_INEXACT) != 0;
    __dfp_set_round(mode);
    return From128(r, inexact);
}

}  // namespace

// ---- Conversions and texts ----

Decimal DecimalMath::FromInt(int64_t n) {
    uint64_t magnitude = n < 0 ? uint64_t(0) - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    return Make(n < 0, magnitude, 0);
}

Decimal DecimalMath::FromUInt(uint64_t n) { return Make(false, n, 0); }

bool DecimalMath::Fits(double d) { return std::isfinite(d) && std::fabs(d) < 79228162514264337593543950336.0; }

Decimal DecimalMath::FromDouble(double d, int digits) {
    if (!Fits(d)) OutOfRange();
    if (d == 0) return Decimal{};
    char text[40];
    std::snprintf(text, sizeof text, "%.*e", digits - 1, d);  // "-d.ddde+XX", correctly rounded
    const char* p = text;
    bool negative = *p == '-';
    if (negative) ++p;
    u128 coefficient = 0;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') coefficient = coefficient * 10 + u128(*p - '0');
    int exponent = std::atoi(p + 1) - (digits - 1);
    while (coefficient % 10 == 0) coefficient /= 10, ++exponent;
    Decimal r = Fit(negative, coefficient, exponent, false);
    return IsZero(r) ? Decimal{} : r;
}

bool DecimalMath::Parse(std::string_view s, Decimal& out) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    u128 coefficient = 0;
    int kept = 0, dropped = 0, fraction = 0, digits = 0;
    bool sticky = false, point = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') break;
        ++digits;
        if (point) ++fraction;
        if (kept < 34) {
            if (coefficient != 0 || c != '0') coefficient = coefficient * 10 + u128(c - '0'), ++kept;
        } else {
            ++dropped;
            sticky |= c != '0';
        }
    }
    if (digits == 0) return false;
    long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool minus = i < s.size() && s[i] == '-';
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (i == s.size()) return false;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
            exponent = std::min(exponent * 10 + (s[i] - '0'), 100000L);
        if (minus) exponent = -exponent;
    }
    if (i != s.size()) return false;
    out = Fit(negative, coefficient, static_cast<int>(exponent) - fraction + dropped, sticky);
    return true;
}

std::string DecimalMath::ToText(const Decimal& d) {
    u128 c = Coefficient(d);
    std::string digits;
    do {
        digits.insert(digits.begin(), char('0' + int(c % 10)));
        c /= 10;
    } while (c);
    if (digits.size() <= d.scale) digits.insert(0, d.scale + 1 - digits.size(), '0');
    if (d.scale > 0) digits.insert(digits.size() - d.scale, 1, '.');
    return (d.negative && !IsZero(d) ? "-" : "") + digits;
}

double DecimalMath::ToDouble(const Decimal& d) {
    std::string text = ToText(d);
    double r = 0;
    std::from_chars(text.data(), text.data() + text.size(), r);
    return r;
}

bool DecimalMath::ToInt64(const Decimal& d, int64_t& out) {
    u128 p = Pow10(d.scale), c = Coefficient(d), q = c / p, r = c % p;
    if (r > p / 2 || (r == p / 2 && r != 0 && (q & 1))) ++q;
    if (q > (u128(1) << 63) - (d.negative ? 0 : 1)) return false;
    out = d.negative ? static_cast<int64_t>(u128(0) - q) : static_cast<int64_t>(q);
    return true;
}

int DecimalMath::Compare(const Decimal& a, const Decimal& b) {
    decimal128 x = To128(a), y = To128(b);
    return x < y ? -1 : y < x ? 1 : 0;
}

// ---- Arithmetic ----

Decimal DecimalMath::Add(const Decimal& a, const Decimal& b) {
    return Rounded(a, b, [](decimal128 x, decimal128 y) { return x + y; });
}

Decimal DecimalMath::Sub(const Decimal& a, const Decimal& b) {
    return Rounded(a, b, [](decimal128 x, decimal128 y) { return x - y; });
}

Decimal DecimalMath::Mul(const Decimal& a, const Decimal& b) {
    return Rounded(a, b, [](decimal128 x, decimal128 y) { return x * y; });
}

Decimal DecimalMath::Div(const Decimal& a, const Decimal& b) {
    if (IsZero(b)) throw ScriptError("Attempted to divide by zero.");
    return Rounded(a, b, [](decimal128 x, decimal128 y) { return x / y; });
}

Decimal DecimalMath::Rem(const Decimal& a, const Decimal& b) {
    if (IsZero(b)) throw ScriptError("Attempted to divide by zero.");
    int scale = std::max(a.scale, b.scale);
    u128 x = Coefficient(a), y = Coefficient(b), r;
    if (a.scale >= b.scale) {
        // x against y * 10^k: when that is beyond x, x is all that is left.
        int k = a.scale - b.scale;
        u128 p = Pow10(k);
        r = y > x / p ? x : x % (y * p);
    } else {
        // x * 10^k modulo y, one digit at a time (everything stays below 2^100).
        r = x % y;
        for (int k = b.scale - a.scale; k > 0; --k) r = (r * 10) % y;
    }
    return Make(a.negative, r, scale);
}

Decimal DecimalMath::Round(const Decimal& d, int decimals, DecimalRounding mode) {
    if (decimals < 0 || decimals > Decimal::MAX_SCALE)
        throw ScriptError("Rounding digits must be between 0 and 28, inclusive.");
    if (d.scale <= decimals) return d;
    u128 p = Pow10(d.scale - decimals), c = Coefficient(d), q = c / p, r = c % p;
    bool up = false;
    switch (mode) {
        case DecimalRounding::HalfToEven: up = r > p / 2 || (r == p / 2 && (q & 1)); break;
        case DecimalRounding::Floor: up = d.negative && r != 0; break;
        case DecimalRounding::Ceiling: up = !d.negative && r != 0; break;
        case DecimalRounding::Truncate: break;
    }
    return Make(d.negative, q + (up ? 1 : 0), decimals);
}

// ---- The operators scripts reach ----

namespace {

using reflect::Struct;

const auto DECIMAL_OPS =
    Struct<Decimal>("decimal")
        .Scriptable()
        .StaticMethod("op_Addition", [](Decimal a, Decimal b) { return DecimalMath::Add(a, b); })
        .StaticMethod("op_Subtraction", [](Decimal a, Decimal b) { return DecimalMath::Sub(a, b); })
        .StaticMethod("op_Multiply", [](Decimal a, Decimal b) { return DecimalMath::Mul(a, b); })
        .StaticMethod("op_Division", [](Decimal a, Decimal b) { return DecimalMath::Div(a, b); })
        .StaticMethod("op_Modulus", [](Decimal a, Decimal b) { return DecimalMath::Rem(a, b); })
        .StaticMethod("op_Equality", [](Decimal a, Decimal b) { return DecimalMath::Compare(a, b) == 0; })
        .StaticMethod("op_Inequality", [](Decimal a, Decimal b) { return DecimalMath::Compare(a, b) != 0; })
        .StaticMethod("op_LessThan", [](Decimal a, Decimal b) { return DecimalMath::Compare(a, b) < 0; })
        .StaticMethod("op_GreaterThan", [](Decimal a, Decimal b) { return DecimalMath::Compare(a, b) > 0; })
        .StaticMethod("op_LessThanOrEqual", [](Decimal a, Decimal b) { return DecimalMath::Compare(a, b) <= 0; })
        .StaticMethod("op_GreaterThanOrEqual", [](Decimal a, Decimal b) { return DecimalMath::Compare(a, b) >= 0; })
        .ToText([](const Decimal& d) { return DecimalMath::ToText(d); });

}  // namespace

}  // namespace script
