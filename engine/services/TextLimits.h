// Limits on the nesting of the texts the game reads (packaged data, preferences, saves, downloaded
// documents). Readers that walk a parsed document by recursion (copies, the JSON record rules, prefab
// building) stay far from the end of the stack below these depths; a deeper text is refused before it
// is parsed.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// Arrays and objects in a JSON text nest at most this deep.
constexpr int MAX_JSON_DEPTH = 256;

// The deepest nesting of arrays and objects in a JSON text (brackets inside strings do not count); stops
// counting once `stop` is reached. Malformed texts are measured as far as they go (the parser reports
// them).
int JsonNestingDepth(std::string_view text, int stop = MAX_JSON_DEPTH + 1);

// "arrays and objects nest deeper than 256" when the text does, else empty.
std::string JsonDepthError(std::string_view text);

}  // namespace engine
