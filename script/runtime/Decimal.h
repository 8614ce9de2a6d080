#pragma once
// Arithmetic, conversions and texts of the script language's decimal numbers (see Decimal in Value.h), with
// C#'s results: sums, differences, products and quotients are exact where they fit and otherwise rounded
// once, half to even, to a 96-bit coefficient and a scale of at most 28.

#include "script/runtime/Value.h"

#include <string>
#include <string_view>

namespace script {

enum class DecimalRounding { HalfToEven, Floor, Ceiling, Truncate };

struct DecimalMath {
    static Decimal FromInt(int64_t n);
    static Decimal FromUInt(uint64_t n);
    // A double (or a single, with 7 digits) as C# converts it: rounded to 15 significant digits, trailing
    // zeros dropped; a value too small for the scale gives 0. Throws outside the range (see Fits).
    static Decimal FromDouble(double d, int digits = 15);
    // Whether a double lies inside the decimal range.
    static bool Fits(double d);
    // Reads an optional sign, digits with an optional "." and an optional exponent, white space around; false
    // for any other text. More digits than fit are rounded; throws when the value leaves the range.
    static bool Parse(std::string_view text, Decimal& out);
    static double ToDouble(const Decimal& d);
    // The nearest integer, a half going to the even neighbour; false when it is outside the 64-bit range.
    static bool ToInt64(const Decimal& d, int64_t& out);
    // All digits, the scale kept: "1.50", "-0.25", "100".
    static std::string ToText(const Decimal& d);
    static bool IsZero(const Decimal& d) { return d.low == 0 && d.high == 0; }
    // -1, 0 or 1; the scale does not count (1.5 equals 1.50).
    static int Compare(const Decimal& a, const Decimal& b);
    // Each throws a script error when the result leaves the range (or on division by zero).
    static Decimal Add(const Decimal& a, const Decimal& b);
    static Decimal Sub(const Decimal& a, const Decimal& b);
    static Decimal Mul(const Decimal& a, const Decimal& b);
    static Decimal Div(const Decimal& a, const Decimal& b);
    // What is left of a after taking b out of it a whole number of times toward zero: the sign of a, the
    // larger of the two scales. Exact.
    static Decimal Rem(const Decimal& a, const Decimal& b);
    // To `decimals` places (0 to 28; fewer places are left as they are), as Math.Round, Floor, Ceiling and
    // Truncate do.
    static Decimal Round(const Decimal& d, int decimals, DecimalRounding mode);
};

}  // namespace script
