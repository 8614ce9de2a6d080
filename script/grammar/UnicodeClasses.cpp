/*
 * Sorts single UTF-16 units into the classes that identifiers and blanks are built from. Letters
 * and decimal digits take ASCII from the shared table and the rest from ICU's general category,
 * while the other classes are searches through short fixed lists. The functions for characters
 * above 127 finish the header's inline tests, which have already answered ASCII. The classes
 * overlap, so one character may pass several tests.
 */
#include "script/grammar/UnicodeClasses.h"

#include <unicode/uchar.h>

namespace script::unicode {

namespace {

// Both ends belong to the range, so a single character is written with the same value twice.
struct Range {
    char16_t first, last;
};

template <size_t N> bool InRanges(const Range (&ranges)[N], char16_t c) {
    for (const Range& r : ranges)
        if (c >= r.first && c <= r.last) return true;
    return false;
}

// Ranges that count as letters whatever their category (the language's merged letter ranges).
constexpr Range MERGED_LETTERS[] = {{0x01F2, 0x1F8F}, {0x0971, 0x0E46}, {0x2CF2, 0xA640}};
constexpr Range CLASS_NL[] = {{0x16EE, 0x16F0}, {0x2160, 0x216F}};
constexpr Range CLASS_PC[] = {{0x005F, 0x005F}, {0x203F, 0x2040}, {0x2054, 0x2054},
                              {0xFE33, 0xFE34}, {0xFE4D, 0xFE4F}, {0xFF3F, 0xFF3F}};
constexpr Range CLASS_MN[] = {{0x0300, 0x0310}};
constexpr Range CLASS_MC[] = {{0x0903, 0x0903}, {0x093E, 0x0940}, {0x0949, 0x094C}};
constexpr Range CLASS_CF[] = {{0x00AD, 0x00AD}, {0x0600, 0x0603}, {0x06DD, 0x06DD}};
constexpr Range CLASS_ZS[] = {{0x0020, 0x0020}, {0x00A0, 0x00A0}, {0x1680, 0x1680}, {0x180E, 0x180E}, {0x2000, 0x2006},
                              {0x2008, 0x200A}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000}};

bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

}  // namespace

bool IsLetter(char16_t c) {
    if (c < 128) return ASCII.bits[c] & A_LETTER;
    if (IsSurrogate(c)) return false;
    // The first merged range alone runs from U+01F2 to U+1F8F, so U+0300 and U+1680 are letters
    // here although the combining and blank lists hold them too.
    if (InRanges(MERGED_LETTERS, c) || InRanges(CLASS_NL, c)) return true;
    switch (u_charType(c)) {
        case U_UPPERCASE_LETTER:
        case U_LOWERCASE_LETTER:
        case U_TITLECASE_LETTER:
        case U_MODIFIER_LETTER:
        case U_OTHER_LETTER: return true;
        default: return false;
    }
}

bool IsDecimalDigit(char16_t c) {
    if (c < 128) return ASCII.bits[c] & A_DIGIT;
    return !IsSurrogate(c) && u_charType(c) == U_DECIMAL_DIGIT_NUMBER;
}

bool IsConnecting(char16_t c) { return InRanges(CLASS_PC, c); }
bool IsCombining(char16_t c) { return InRanges(CLASS_MN, c) || InRanges(CLASS_MC, c); }
bool IsFormatting(char16_t c) { return InRanges(CLASS_CF, c); }
bool IsSpaceSeparator(char16_t c) { return InRanges(CLASS_ZS, c); }

bool IsSpaceSeparatorAbove127(char16_t c) { return IsSpaceSeparator(c); }
bool IsIdentifierStartAbove127(char16_t c) { return IsLetter(c); }
// A slash is accepted through the ASCII table only, so no test for it appears here.
bool IsIdentifierPartAbove127(char16_t c) {
    return IsLetter(c) || IsDecimalDigit(c) || IsConnecting(c) || IsCombining(c) || IsFormatting(c);
}

}  // namespace script::unicode
