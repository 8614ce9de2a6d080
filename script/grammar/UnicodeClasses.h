#pragma once
// Character classes of the script lexer's identifier and blank rules. ASCII is answered from a table;
// outside ASCII the letter and decimal-digit classes follow the Unicode general categories (basic
// multilingual plane only) widened by the merged ranges the language keeps, and the small classes
// (NL, PC, MN, MC, CF, ZS) are the fixed lists of the language.

#include <cstdint>

namespace script::unicode {

bool IsLetter(char16_t c);          // LU, LL, LT, LM, LO, NL
bool IsDecimalDigit(char16_t c);    // ND
bool IsConnecting(char16_t c);      // PC
bool IsCombining(char16_t c);       // MN, MC
bool IsFormatting(char16_t c);      // CF
bool IsSpaceSeparator(char16_t c);  // ZS (U+2007 is not in it)

bool IsNewLine(char16_t c);     // U+000A, U+000D, U+0085, U+2028, U+2029
bool IsWhitespace(char16_t c);  // ZS or tab, vertical tab, form feed

bool IsIdentifierStart(char16_t c);  // letter, '$', '@', '_' (escapes are handled by the lexer)
bool IsIdentifierPart(char16_t c);   // letter, digit, connecting, combining, formatting, '/'

}  // namespace script::unicode
