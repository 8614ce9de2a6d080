#pragma once
// Cultures for numbers shown to the player (ICU data: separators, grouping, currencies) and the invariant
// culture for every text that is data (saves, configuration, big-number texts).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class CultureInfo {
public:
    // "." decimal separator, "," groups of three, "-" sign; its name is empty.
    static const CultureInfo& Invariant();
    // The player's culture: the device language until SetCurrent is called.
    static CultureInfo Current();
    // false (and a logged error) for a name that is not a known language tag such as "fr-FR".
    static bool SetCurrent(std::string_view name);
    // nullopt for an unknown language or region; "" gives the invariant culture.
    static std::optional<CultureInfo> Create(std::string_view name);

    const std::string& Name() const { return _name; }
    bool IsInvariant() const { return _name.empty(); }
    const std::string& NumberDecimalSeparator() const { return _decimalSeparator; }
    const std::string& NumberGroupSeparator() const { return _groupSeparator; }
    const std::string& NegativeSign() const { return _negativeSign; }
    // ICU's locale id, with Latin digits forced (the game never shows native digits).
    const std::string& LocaleId() const { return _localeId; }

private:
    CultureInfo() = default;

    std::string _name;
    std::string _localeId;
    std::string _decimalSeparator = ".";
    std::string _groupSeparator = ",";
    std::string _negativeSign = "-";
};

// The general form: at most `precision` significant digits (15 for double, 7 for float), no trailing
// zeros, "E+XX" notation when the exponent is below -4 or reaches the precision.
std::string FormatGeneral(double value, const CultureInfo& culture = CultureInfo::Invariant(), int precision = 15);
// The grouped form with a fixed number of decimals (halves away from zero): 1234.5 -> "1,234.50".
std::string FormatNumber(double value, int decimals, const CultureInfo& culture = CultureInfo::Invariant());
// The fixed form: no groups, `decimals` decimals (halves away from zero), the whole part padded with
// zeros to minIntegerDigits: 3.14159 with 2 -> "3.14".
std::string FormatFixed(double value, int decimals, const CultureInfo& culture = CultureInfo::Invariant(),
                        int minIntegerDigits = 1);
// A price in the culture's currency layout for the ISO 4217 code ("EUR", "USD"); an invalid code is
// logged and the amount is shown in the grouped form with two decimals.
std::string FormatCurrency(double amount, std::string_view isoCode,
                           const CultureInfo& culture = CultureInfo::Invariant());
// Reads a number written in the culture: white space around, a leading sign, group separators in the
// whole part, the decimal separator and an exponent. nullopt for anything else or an overflow.
std::optional<double> ParseDouble(std::string_view text, const CultureInfo& culture = CultureInfo::Invariant());

// The ISO 4217 code of the currency of the culture's region ("" for the invariant culture, a culture without
// a region or a region without a currency).
std::string RegionCurrencyCode(const CultureInfo& culture);
// Every specific culture (a language with a region) of the platform's culture data, in its order.
std::vector<std::string> SpecificCultureNames();

// Case mapping of the invariant culture, for texts of every language: each character mapped one for one
// ("ß" stays "ß", so a text keeps its length in UTF-16 units), the dotless i and the dotted capital I left
// as they are. Bytes that are not UTF-8 are kept.
std::string ToUpperInvariant(std::string_view text);
std::string ToLowerInvariant(std::string_view text);

// The device language as "ll-RR" from LC_ALL, LC_MESSAGES, LANG, then LANGUAGE; "en-US" when none is set
// or the locale is "C" or "POSIX". A language without a region gets its most likely region.
std::string DeviceLanguageTag();

}  // namespace engine
