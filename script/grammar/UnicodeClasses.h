#pragma once
// Character classes of the script lexer's identifier and blank rules. ASCII is answered from a table;
// outside ASCII the letter and decimal-digit classes follow the Unicode general categories (basic
// multilingual plane only) widened by the merged ranges the language keeps, and the small classes
// (NL, PC, MN, MC, CF, ZS) are the fixed lists of the language.

#include <cstdint>

namespace script::unicode {

// The ASCII classes, one bit each.
enum : uint8_t { A_LETTER = 1, A_DIGIT = 2, A_PART_OTHER = 4, A_START_OTHER = 8, A_SPACE = 16, A_NEWLINE = 32 };
struct AsciiTable {
    uint8_t bits[128] = {};
    constexpr AsciiTable() {
        for (int c = 'a'; c <= 'z'; ++c) bits[c] |= A_LETTER;
        for (int c = 'A'; c <= 'Z'; ++c) bits[c] |= A_LETTER;
        for (int c = '0'; c <= '9'; ++c) bits[c] |= A_DIGIT;
        bits['_'] |= A_PART_OTHER | A_START_OTHER;
        bits['/'] |= A_PART_OTHER;
        bits['$'] |= A_START_OTHER;
        bits['@'] |= A_START_OTHER;
        bits[' '] |= A_SPACE;
        bits['\t'] |= A_SPACE;
        bits[0x0B] |= A_SPACE;
        bits[0x0C] |= A_SPACE;
        bits['\n'] |= A_NEWLINE;
        bits['\r'] |= A_NEWLINE;
    }
};
inline constexpr AsciiTable ASCII;

// The classes outside ASCII (the inline tests below answer ASCII from the table).
bool IsSpaceSeparatorAbove127(char16_t c);
bool IsIdentifierStartAbove127(char16_t c);
bool IsIdentifierPartAbove127(char16_t c);

bool IsLetter(char16_t c);          // LU, LL, LT, LM, LO, NL
bool IsDecimalDigit(char16_t c);    // ND
bool IsConnecting(char16_t c);      // PC
bool IsCombining(char16_t c);       // MN, MC
bool IsFormatting(char16_t c);      // CF
bool IsSpaceSeparator(char16_t c);  // ZS (U+2007 is not in it)

// U+000A, U+000D, U+0085, U+2028, U+2029
inline bool IsNewLine(char16_t c) {
    if (c < 128) return ASCII.bits[c] & A_NEWLINE;
    return c == 0x0085 || c == 0x2028 || c == 0x2029;
}

// ZS or tab, vertical tab, form feed
inline bool IsWhitespace(char16_t c) {
    if (c < 128) return ASCII.bits[c] & A_SPACE;
    return IsSpaceSeparatorAbove127(c);
}

// letter, '$', '@', '_' (escapes are handled by the lexer)
inline bool IsIdentifierStart(char16_t c) {
    if (c < 128) return ASCII.bits[c] & (A_LETTER | A_START_OTHER);
    return IsIdentifierStartAbove127(c);
}

// letter, digit, connecting, combining, formatting, '/'
inline bool IsIdentifierPart(char16_t c) {
    if (c < 128) return ASCII.bits[c] & (A_LETTER | A_DIGIT | A_PART_OTHER);
    return IsIdentifierPartAbove127(c);
}

}  // namespace script::unicode
