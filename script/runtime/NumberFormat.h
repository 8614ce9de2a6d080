#pragma once
// Numbers as texts and texts as numbers, written and read as C# does in the invariant culture: the
// standard format strings ("F2", "N0", "D3", "X8", "P1", "E", "G4", "C", "R", "B"), the custom ones
// ("0.00", "#,##0", "0.#%", "0.00E+0", "+0;-0;zero") and the Parse of each numeric type.

#include "script/runtime/Value.h"

#include <string>
#include <string_view>

namespace script {

struct NumberFormat {
    // Integers, singles, doubles and decimals: the values that ToString(format) and "{0:F2}" format.
    static bool IsNumber(const Value& v);
    // A number under a format string; an empty one gives the number's text (TypeConversions::ToText).
    // A format its type does not take ("D" of a double, "R" of an integer, an unknown letter) fails
    // with "Format specifier was invalid.".
    static std::string Format(const Value& v, std::string_view format);
    // An enumeration value under "G", "F", "D" or "X" (empty: "G").
    static std::string FormatEnum(const Value& v, std::string_view format);
    // `text` read as a value of `type` (a numeric type or decimal), as type.Parse reads it: white space
    // around, a sign, and for floating types a decimal point, an exponent, group separators, "NaN" and
    // "Infinity". A text that does not read, and a number outside the range of an integer type, fail.
    static Value Parse(std::string_view text, const Type* type);
};

}  // namespace script
