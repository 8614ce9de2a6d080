#pragma once
// Arithmetic and texts of the script language's decimal numbers (see Decimal in Value.h).

#include "script/runtime/Value.h"

#include <string>

namespace script {

struct DecimalMath {
    static Decimal FromInt(int64_t n);
    static Decimal FromDouble(double d);
    // Whether a double lies inside the decimal range.
    static bool Fits(double d);
    static double ToDouble(const Decimal& d);
    static std::string ToText(const Decimal& d);
    // Each throws a script error when the result leaves the range (or on division by zero).
    static Decimal Add(const Decimal& a, const Decimal& b);
    static Decimal Sub(const Decimal& a, const Decimal& b);
    static Decimal Mul(const Decimal& a, const Decimal& b);
    static Decimal Div(const Decimal& a, const Decimal& b);
};

}  // namespace script
