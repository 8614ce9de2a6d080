#pragma once
// Aliases of the configuration document's scripts and the rewriting of big-number literals. An alias is a
// short name that stands, as a name of its own outside string literals, for longer script text (a scene
// path written from the root, "/World/Farm", becomes the script's scene-path identifier "@World/Farm").
// Big-number literals ("1.5#3": a mantissa, "#" and an exponent in powers of 1,000) become calls of
// HugeNumber.FromString, since the script grammar has no rule for them.

#include <string>
#include <utility>
#include <vector>

namespace farm {

class ReflectionPatcher {
public:
    // Passes of substitution at most, so an alias whose substitute holds itself stops growing.
    static constexpr int MAX_PASSES = 11;

    // Defines or redefines an alias (a redefinition keeps its first place).
    static void AddAlias(const std::string& alias, std::string substitutes);
    // The text with the aliases substituted and, when asked, the big-number literals rewritten.
    static std::string SubstitutesAliases(const std::string& str, bool hugeNumbersToCode);
    static void ClearAliases();

    // The table in definition order, and putting one back (a document that fails to parse leaves the
    // previous table in effect).
    using Table = std::vector<std::pair<std::string, std::string>>;
    static Table Aliases();
    static void RestoreAliases(Table table);
};

}  // namespace farm
