#include "engine/services/TextLimits.h"

namespace engine {

int JsonNestingDepth(std::string_view text, int stop) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest && (deepest = depth) >= stop) return deepest;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

std::string JsonDepthError(std::string_view text) {
    if (JsonNestingDepth(text) <= MAX_JSON_DEPTH) return {};
    return "arrays and objects nest deeper than " + std::to_string(MAX_JSON_DEPTH);
}

}  // namespace engine
