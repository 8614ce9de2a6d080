// Decimal numbers as 128-bit counts of 10^-SCALE units, and their operators for scripts.
#include "script/runtime/Decimal.h"

#include "script/runtime/ScriptError.h"

#include "engine/reflect/Builder.h"

#include <cmath>

namespace script {

namespace {
constexpr __int128 ONE = 10000000000;  // 10^SCALE
constexpr double LIMIT = 1.7e28;
[[noreturn]] void OutOfRange() { throw ScriptError("Value was either too large or too small for a Decimal."); }
}  // namespace

Decimal DecimalMath::FromInt(int64_t n) { return Decimal{static_cast<__int128>(n) * ONE}; }

bool DecimalMath::Fits(double d) { return std::isfinite(d) && std::fabs(d) < LIMIT; }

Decimal DecimalMath::FromDouble(double d) {
    if (!Fits(d)) OutOfRange();
    double whole = std::trunc(d);
    double frac = d - whole;
    return Decimal{static_cast<__int128>(whole) * ONE + static_cast<__int128>(std::nearbyint(frac * 1e10))};
}

double DecimalMath::ToDouble(const Decimal& d) {
    __int128 whole = d.units / ONE, frac = d.units % ONE;
    return static_cast<double>(whole) + static_cast<double>(frac) / 1e10;
}

std::string DecimalMath::ToText(const Decimal& d) {
    __int128 u = d.units;
    bool negative = u < 0;
    unsigned __int128 m = negative ? static_cast<unsigned __int128>(-(u + 1)) + 1 : static_cast<unsigned __int128>(u);
    unsigned __int128 whole = m / static_cast<unsigned __int128>(ONE), frac = m % static_cast<unsigned __int128>(ONE);
    std::string w;
    do {
        w.insert(w.begin(), char('0' + int(whole % 10)));
        whole /= 10;
    } while (whole);
    std::string f;
    for (int i = 0; i < Decimal::SCALE; ++i) {
        f.insert(f.begin(), char('0' + int(frac % 10)));
        frac /= 10;
    }
    while (!f.empty() && f.back() == '0') f.pop_back();
    return (negative ? "-" : "") + w + (f.empty() ? "" : "." + f);
}

Decimal DecimalMath::Add(const Decimal& a, const Decimal& b) {
    __int128 r;
    if (__builtin_add_overflow(a.units, b.units, &r)) OutOfRange();
    return Decimal{r};
}

Decimal DecimalMath::Sub(const Decimal& a, const Decimal& b) {
    __int128 r;
    if (__builtin_sub_overflow(a.units, b.units, &r)) OutOfRange();
    return Decimal{r};
}

Decimal DecimalMath::Mul(const Decimal& a, const Decimal& b) {
    __int128 whole = a.units / ONE, frac = a.units % ONE, hi, lo;
    if (__builtin_mul_overflow(whole, b.units, &hi)) OutOfRange();
    if (__builtin_mul_overflow(frac, b.units / ONE, &lo)) OutOfRange();
    __int128 r = hi + lo + (frac * (b.units % ONE)) / ONE;
    return Decimal{r};
}

Decimal DecimalMath::Div(const Decimal& a, const Decimal& b) {
    if (b.units == 0) throw ScriptError("Attempted to divide by zero.");
    __int128 scaled;
    if (!__builtin_mul_overflow(a.units, ONE, &scaled)) return Decimal{scaled / b.units};
    return FromDouble(ToDouble(a) / ToDouble(b));
}

namespace {

using reflect::Struct;
bool Less(const Decimal& a, const Decimal& b) { return a.units < b.units; }

const auto DECIMAL_OPS =
    Struct<Decimal>("decimal")
        .Scriptable()
        .StaticMethod("op_Addition", [](Decimal a, Decimal b) { return DecimalMath::Add(a, b); })
        .StaticMethod("op_Subtraction", [](Decimal a, Decimal b) { return DecimalMath::Sub(a, b); })
        .StaticMethod("op_Multiply", [](Decimal a, Decimal b) { return DecimalMath::Mul(a, b); })
        .StaticMethod("op_Division", [](Decimal a, Decimal b) { return DecimalMath::Div(a, b); })
        .StaticMethod("op_Equality", [](Decimal a, Decimal b) { return a.units == b.units; })
        .StaticMethod("op_Inequality", [](Decimal a, Decimal b) { return a.units != b.units; })
        .StaticMethod("op_LessThan", [](Decimal a, Decimal b) { return Less(a, b); })
        .StaticMethod("op_GreaterThan", [](Decimal a, Decimal b) { return Less(b, a); })
        .StaticMethod("op_LessThanOrEqual", [](Decimal a, Decimal b) { return !Less(b, a); })
        .StaticMethod("op_GreaterThanOrEqual", [](Decimal a, Decimal b) { return !Less(a, b); })
        .ToText([](const Decimal& d) { return DecimalMath::ToText(d); });

}  // namespace

}  // namespace script
