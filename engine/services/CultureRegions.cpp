// Regions and their currencies, from the platform's (ICU's) culture data: the currency of a culture's
// region and the list of specific cultures (a language and a region) in the platform's order.

#include <unicode/locid.h>
#include <unicode/ucurr.h>
#include <unicode/uloc.h>

#include "engine/services/Culture.h"

namespace engine {

std::string RegionCurrencyCode(const CultureInfo& culture) {
    if (culture.IsInvariant()) return "";
    icu::Locale locale(culture.LocaleId().c_str());
    if (!*locale.getCountry()) return "";
    UErrorCode status = U_ZERO_ERROR;
    UChar code[4] = {0};
    int32_t n = ucurr_forLocale(locale.getName(), code, 4, &status);
    if (U_FAILURE(status) || n != 3) return "";
    return std::string{char(code[0]), char(code[1]), char(code[2])};
}

std::vector<std::string> SpecificCultureNames() {
    std::vector<std::string> names;
    int32_t count = uloc_countAvailable();
    for (int32_t i = 0; i < count; ++i) {
        icu::Locale locale(uloc_getAvailable(i));
        if (!*locale.getCountry() || *locale.getVariant()) continue;
        UErrorCode status = U_ZERO_ERROR;
        std::string tag = locale.toLanguageTag<std::string>(status);
        if (U_SUCCESS(status) && !tag.empty()) names.push_back(tag);
    }
    return names;
}

}  // namespace engine
