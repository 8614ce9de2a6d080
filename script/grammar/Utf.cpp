/*
 * Converts text between UTF-8 and UTF-16 in one pass; input that cannot be decoded is replaced by
 * U+FFFD and the scan goes on. Both directions copy the leading ASCII run in bulk and return at
 * once when nothing else is left. The rest is decoded one code point at a time and written out in
 * the other form.
 */
#include "script/grammar/Utf.h"

#include <cstdint>

namespace script {

std::u16string Utf8ToUtf16(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    // The ASCII run at the start (most often the whole text) is copied unit for unit.
    size_t i = 0;
    while (i < n && p[i] < 0x80) ++i;
    std::u16string out(p, p + i);
    if (i == n) return out;
    // Enough for the whole result: each unit written uses up at least one byte, and a four-byte
    // sequence gives only two units.
    out.reserve(n);
    while (i < n) {
        unsigned char b = p[i];
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        int extra;
        uint32_t cp;
        // C0 and C1 could only start overlong forms, so two-byte leads begin at C2. A continuation
        // byte met here has no lead and falls to the last branch.
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2;
            cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3;
            cp = b & 0x07;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; ok && k <= extra; ++k) {
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // The bit pattern was right, but the value may still be forbidden: E0 80 80 decodes to 0,
        // which must not take three bytes.
        if (ok && ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                   (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (!ok) {
            out.push_back(0xFFFD);
            // Only the lead byte is skipped, so its continuation bytes are looked at again: a text
            // ending in E2 82 gives two U+FFFD.
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            // U+1F600 leaves F600 here; its upper bits, 3D, give D83D and its lower ten bits, 200,
            // give DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += extra + 1;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    const size_t n = text.size();
    // The ASCII run at the start (most often the whole text) is copied unit for unit.
    size_t ascii = 0;
    while (ascii < n && text[ascii] < 0x80) ++ascii;
    std::string out(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(ascii));
    if (ascii == n) return out;
    out.reserve(n);
    for (size_t i = ascii; i < n; ++i) {
        uint32_t cp = text[i];
        // A high half counts only with a low half right after it: D83D DE00 gives 10000 + F400 +
        // 200 = 1F600 in hexadecimal. A high half at the end of the text fails the length test and
        // is replaced below.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

}  // namespace script
