#pragma once
// Conversions between the UTF-8 texts of files and logs and the UTF-16 texts the script language reads.

#include <string>
#include <string_view>

namespace script {

// Malformed UTF-8 (a stray or truncated byte, an overlong form, a surrogate) becomes U+FFFD per bad byte.
std::u16string Utf8ToUtf16(std::string_view text);
// A lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace script
