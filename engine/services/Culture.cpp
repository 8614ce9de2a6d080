/*
 * Formats and parses numbers by a culture's rules, maps letter case without regard to culture, and
 * works out the device's language from the environment. A culture is built from a language tag,
 * checked and filled in from ICU; the current one sits in a process-wide slot, set explicitly or
 * from the device on first use. The ICU-backed formatting functions describe their formatter in a
 * key and share one cache of built formatters. The slot and the cache each have their own mutex.
 */
#include "engine/services/Culture.h"

#include <unicode/currunit.h>
#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <map>
#include <memory>
#include <mutex>

#include "engine/services/Log.h"

namespace engine {

namespace {

bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The list ends with a null pointer, as ICU's ISO code lists do.
bool InList(const char* const* list, const char* code) {
    for (; *list; ++list)
        if (std::strcmp(*list, code) == 0) return true;
    return false;
}

std::string Utf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

std::mutex& CultureMutex() {
    static std::mutex mutex;
    return mutex;
}

// Null until Current or SetCurrent first fills it. Read and write it only while holding
// CultureMutex.
std::shared_ptr<const CultureInfo>& CurrentSlot() {
    static std::shared_ptr<const CultureInfo> current;
    return current;
}

// ICU formatters are costly to build and safe to share; one per culture and form.
class FormatterCache {
public:
    // build runs only when the key is new, so the key must spell out everything build depends on:
    // two forms sharing a key would both get the formatter built first. The lock is held through
    // the formatting as well. An ICU failure gives an empty string.
    template <typename Build> std::string Format(const std::string& key, double value, Build build) {
        std::lock_guard lock(_mutex);
        auto it = _formatters.find(key);
        if (it == _formatters.end()) it = _formatters.emplace(key, build()).first;
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString text = it->second.formatDouble(value, status).toString(status);
        if (U_FAILURE(status)) return {};
        return Utf8(text);
    }

private:
    std::mutex _mutex;
    std::map<std::string, icu::number::LocalizedNumberFormatter> _formatters;
};

FormatterCache& Formatters() {
    static FormatterCache cache;
    return cache;
}

std::string NonFinite(double value) {
    if (std::isnan(value)) return "NaN";
    return value < 0 ? "-Infinity" : "Infinity";
}

// Looking at ASCII digits is enough because each culture's locale id asks for Latin digits.
bool HasNonZeroDigit(const std::string& s) {
    for (char c : s)
        if (c >= '1' && c <= '9') return true;
    return false;
}

std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
    if (from == to) return s;
    // The search goes on after the inserted text, so a replacement that contains the searched text
    // is not replaced again.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// "fr_FR.UTF-8@euro" -> "fr-FR"; empty when the value names no language.
std::string TagFromPosixLocale(std::string_view value) {
    value = value.substr(0, value.find_first_of(".@"));
    if (value.empty() || value == "C" || value == "POSIX") return {};
    std::string_view language = value.substr(0, value.find_first_of("_-"));
    // ISO 639 language codes have two or three letters; anything else is taken as naming no
    // language.
    if (language.size() < 2 || language.size() > 3 || !std::all_of(language.begin(), language.end(), IsAsciiAlpha))
        return {};
    std::string tag;
    for (char c : language) tag += char(std::tolower(static_cast<unsigned char>(c)));
    if (language.size() < value.size()) {
        // Skips the separator as well. Only a two-letter region is used; with any other the
        // language stands alone and gets its region below.
        std::string_view region = value.substr(language.size() + 1);
        if (region.size() == 2 && std::all_of(region.begin(), region.end(), IsAsciiAlpha)) {
            tag += '-';
            for (char c : region) tag += char(std::toupper(static_cast<unsigned char>(c)));
            return tag;
        }
    }
    // Without a usable region ICU supplies the likeliest one: "ja" becomes "ja-JP". If it has
    // none, the bare language is returned.
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale(tag.c_str());
    locale.addLikelySubtags(status);
    if (U_SUCCESS(status) && *locale.getCountry()) tag = tag + '-' + locale.getCountry();
    return tag;
}

// Made once and kept for the life of the process, so that strtod_l reads '.' as the decimal point
// whatever locale the process has set.
locale_t CLocale() {
    static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    return c;
}

}  // namespace

const CultureInfo& CultureInfo::Invariant() {
    static const CultureInfo invariant = [] {
        CultureInfo c;
        c._localeId = "en_US_POSIX@numbers=latn";
        return c;
    }();
    return invariant;
}

// An empty name means the invariant culture. The ISO lists are consulted because forLanguageTag
// accepts any well-formed tag, even one whose language or country does not exist.
std::optional<CultureInfo> CultureInfo::Create(std::string_view name) {
    if (name.empty()) return Invariant();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(std::string(name), status);
    if (U_FAILURE(status) || locale.isBogus() || !*locale.getLanguage()) return std::nullopt;
    if (!InList(icu::Locale::getISOLanguages(), locale.getLanguage())) return std::nullopt;
    if (*locale.getCountry() && !InList(icu::Locale::getISOCountries(), locale.getCountry())) return std::nullopt;

    CultureInfo c;
    // The name is taken before the numbers keyword is set, so that the keyword shows up in the
    // locale id but not in the tag. Latin digits are what HasNonZeroDigit and ParseDouble look
    // for.
    c._name = locale.toLanguageTag<std::string>(status);
    locale.setKeywordValue("numbers", "latn", status);
    c._localeId = locale.getName();
    icu::DecimalFormatSymbols symbols(locale, status);
    // One check covers the ICU calls above, since they do nothing once status holds a failure.
    if (U_FAILURE(status)) return std::nullopt;
    c._decimalSeparator = Utf8(symbols.getConstSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
    c._groupSeparator = Utf8(symbols.getConstSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
    c._negativeSign = Utf8(symbols.getConstSymbol(icu::DecimalFormatSymbols::kMinusSignSymbol));
    return c;
}

// Returns a copy, so a later SetCurrent does not change a culture the caller already holds.
CultureInfo CultureInfo::Current() {
    {
        std::lock_guard lock(CultureMutex());
        if (CurrentSlot()) return *CurrentSlot();
    }
    // The device's culture is built without the lock, so the slot is checked again afterwards: a
    // culture that another thread set in the meantime is kept.
    std::optional<CultureInfo> device = Create(DeviceLanguageTag());
    std::lock_guard lock(CultureMutex());
    if (!CurrentSlot()) CurrentSlot() = std::make_shared<const CultureInfo>(device ? *device : Invariant());
    return *CurrentSlot();
}

// An unknown name leaves the current culture as it was.
bool CultureInfo::SetCurrent(std::string_view name) {
    std::optional<CultureInfo> culture = Create(name);
    if (!culture) {
        Log::Error("Culture: unknown culture \"" + std::string(name) + "\"");
        return false;
    }
    std::lock_guard lock(CultureMutex());
    CurrentSlot() = std::make_shared<const CultureInfo>(std::move(*culture));
    return true;
}

// Here precision counts significant digits, not decimals, and large or small values get an
// exponent: 1234567 at precision 6 is 1.23457E+06, with a decimal comma in German. Only the
// leading sign is swapped for the culture's; the exponent keeps its own.
std::string FormatGeneral(double value, const CultureInfo& culture, int precision) {
    if (!std::isfinite(value)) return NonFinite(value);
    if (value == 0) return "0";  // negative zero too
    precision = std::clamp(precision, 1, 17);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*G", precision, value);
    std::string text = buffer;
    text = ReplaceAll(std::move(text), ".", culture.NumberDecimalSeparator());
    if (text.front() == '-') text.replace(0, 1, culture.NegativeSign());
    return text;
}

std::string FormatNumber(double value, int decimals, const CultureInfo& culture) {
    if (!std::isfinite(value)) return NonFinite(value);
    decimals = std::clamp(decimals, 0, 15);
    // The key carries the form, the decimals and the locale, which is all that the builder below
    // uses. The leading letter keeps the three forms apart in the shared cache.
    std::string key = "N";
    key += std::to_string(decimals);
    key += '|';
    key += culture.LocaleId();
    // Halves round away from zero: 2.5 without decimals gives 3, and -2.5 gives -3. ON_ALIGNED
    // groups from four digits up even in locales that by habit leave four-digit numbers ungrouped,
    // such as Spanish.
    auto format = [&](double v) {
        return Formatters().Format(key, v, [&] {
            return icu::number::NumberFormatter::withLocale(icu::Locale(culture.LocaleId().c_str()))
                .precision(icu::number::Precision::fixedFraction(decimals))
                .roundingMode(UNUM_ROUND_HALFUP)
                .grouping(UNUM_GROUPING_ON_ALIGNED);
        });
    };
    std::string text = format(value);
    // A negative value that rounds to zero shows as plain zero.
    if (value < 0 && !HasNonZeroDigit(text)) text = format(0.0);
    return text;
}

// Like FormatNumber but without group separators, and with zeros filled in on the left: 7.5 with
// one decimal and three integer digits gives "007.5" where the decimal separator is a point. The
// width is part of the key because it changes the formatter.
std::string FormatFixed(double value, int decimals, const CultureInfo& culture, int minIntegerDigits) {
    if (!std::isfinite(value)) return NonFinite(value);
    decimals = std::clamp(decimals, 0, 15);
    minIntegerDigits = std::clamp(minIntegerDigits, 1, 32);
    std::string key = "F";
    key += std::to_string(decimals);
    key += ',';
    key += std::to_string(minIntegerDigits);
    key += '|';
    key += culture.LocaleId();
    auto format = [&](double v) {
        return Formatters().Format(key, v, [&] {
            return icu::number::NumberFormatter::withLocale(icu::Locale(culture.LocaleId().c_str()))
                .precision(icu::number::Precision::fixedFraction(decimals))
                .roundingMode(UNUM_ROUND_HALFUP)
                .grouping(UNUM_GROUPING_OFF)
                .integerWidth(icu::number::IntegerWidth::zeroFillTo(minIntegerDigits));
        });
    };
    std::string text = format(value);
    if (value < 0 && !HasNonZeroDigit(text)) text = format(0.0);
    return text;
}

// An invalid code is logged and the amount still shown, as a plain number with two decimals. No
// precision is set for a valid code, so the currency's own applies: two decimals for USD, none for
// JPY.
std::string FormatCurrency(double amount, std::string_view isoCode, const CultureInfo& culture) {
    bool valid =
        isoCode.size() == 3 && std::all_of(isoCode.begin(), isoCode.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    UErrorCode status = U_ZERO_ERROR;
    std::u16string code(isoCode.begin(), isoCode.end());
    std::optional<icu::CurrencyUnit> unit;
    if (valid) {
        unit.emplace(code.c_str(), status);
        if (U_FAILURE(status)) valid = false;
    }
    if (!valid) {
        Log::Error("Culture: invalid currency code \"" + std::string(isoCode) + "\"");
        return FormatNumber(amount, 2, culture);
    }
    if (!std::isfinite(amount)) return NonFinite(amount);
    std::string key = "C";
    key += isoCode;
    key += '|';
    key += culture.LocaleId();
    return Formatters().Format(key, amount, [&] {
        return icu::number::NumberFormatter::withLocale(icu::Locale(culture.LocaleId().c_str()))
            .unit(*unit)
            .roundingMode(UNUM_ROUND_HALFUP)
            .grouping(UNUM_GROUPING_ON_ALIGNED);
    });
}

// Rewrites the text into plain ASCII form and lets strtod_l do the conversion. In German
// "-1.234,5" is collected as "-1234.5". Whatever remains unread at the end makes the whole text
// invalid.
std::optional<double> ParseDouble(std::string_view text, const CultureInfo& culture) {
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;

    // Removes token from the front of text if it is there. An empty token never matches; otherwise
    // an empty group separator would keep the digit loop running forever.
    auto take = [&](std::string_view token) {
        if (token.empty() || text.substr(0, token.size()) != token) return false;
        text.remove_prefix(token.size());
        return true;
    };
    std::string ascii;
    // The plain '-' is accepted in every culture, besides the culture's own sign, which may be
    // another character.
    if (take("-") || (culture.NegativeSign() != "-" && take(culture.NegativeSign())))
        ascii += '-';
    else
        take("+");
    // ascii holds at most the sign at this point, so being empty means positive.
    if (text == "Infinity" || text == "\xE2\x88\x9E") return ascii.empty() ? HUGE_VAL : -HUGE_VAL;
    if (text == "NaN" && ascii.empty()) return std::nan("");

    const std::string& group = culture.NumberGroupSeparator();
    // Where groups are some kind of space, a plain or no-break space is accepted as well.
    bool spaceGroups = group == "\xC2\xA0" || group == "\xE2\x80\xAF" || group == " ";
    auto takeGroup = [&] {
        return take(group) || (spaceGroups && (take(" ") || take("\xC2\xA0") || take("\xE2\x80\xAF")));
    };
    auto isDigit = [&] { return !text.empty() && text.front() >= '0' && text.front() <= '9'; };

    size_t digits = 0;
    // A group separator counts only after a first digit. The digits between separators are not
    // counted, so with comma groups "1,2,3" reads as 123.
    while (true) {
        if (isDigit()) {
            ascii += text.front();
            text.remove_prefix(1);
            ++digits;
        } else if (digits == 0 || !takeGroup()) {
            break;
        }
    }
    if (take(culture.NumberDecimalSeparator())) {
        ascii += '.';
        while (isDigit()) {
            ascii += text.front();
            text.remove_prefix(1);
            ++digits;
        }
    }
    // Digits on either side of the separator will do: ".5" and "5." pass where the separator is a
    // point, while the separator alone does not.
    if (digits == 0) return std::nullopt;
    if (take("e") || take("E")) {
        ascii += 'e';
        if (take("-"))
            ascii += '-';
        else
            take("+");
        if (!isDigit()) return std::nullopt;
        while (isDigit()) {
            ascii += text.front();
            text.remove_prefix(1);
        }
    }
    if (!text.empty()) return std::nullopt;
    // strtod_l sets errno only on error, so it is cleared first. Overflow is refused, as with
    // "1e400"; underflow also reports ERANGE but keeps its tiny or zero result.
    errno = 0;
    double value = strtod_l(ascii.c_str(), nullptr, CLocale());
    if (errno == ERANGE && std::isinf(value)) return std::nullopt;
    return value;
}

namespace {

// Maps one code point at a time with ICU's simple mappings, which do not depend on a language and
// never turn one character into several: "ß" stays as it is in upper case.
std::string MapCase(std::string_view text, bool upper) {
    std::string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    int32_t length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        // U8_NEXT has already moved i past the malformed bytes; they are copied unchanged.
        if (c < 0) {
            out.append(text.substr(start, i - start));
            continue;
        }
        UChar32 m = upper ? (c == 0x0131 ? c : u_toupper(c)) : (c == 0x0130 ? c : u_tolower(c));
        // A mapping that would change the length in UTF-16 units is dropped. The UTF-8 length may
        // still change, so the result can differ in size from text.
        if (U16_LENGTH(m) != U16_LENGTH(c)) m = c;
        char buffer[U8_MAX_LENGTH];
        int32_t n = 0;
        U8_APPEND_UNSAFE(buffer, n, m);
        out.append(buffer, n);
    }
    return out;
}

}  // namespace

std::string ToUpperInvariant(std::string_view text) { return MapCase(text, true); }
std::string ToLowerInvariant(std::string_view text) { return MapCase(text, false); }

// The first of the three variables that is set and not empty settles the answer, and LANGUAGE is
// consulted only when there is none. LANGUAGE is a list whose first entry alone is tried: "de:en"
// gives "de-DE".
std::string DeviceLanguageTag() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        std::string tag = TagFromPosixLocale(value);
        // A set variable decides, even when it is "C".
        return tag.empty() ? "en-US" : tag;
    }
    if (const char* value = std::getenv("LANGUAGE"); value && *value) {
        std::string_view first(value);
        std::string tag = TagFromPosixLocale(first.substr(0, first.find(':')));
        if (!tag.empty()) return tag;
    }
    return "en-US";
}

}  // namespace engine
