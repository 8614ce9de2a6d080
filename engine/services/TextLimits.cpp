#include "engine/services/TextLimits.h"

namespace engine {

int JsonNestingDepth(std::string_view text, int stop) {
    int depth = 0, deepest = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            // Strings are most of a file: jump to the quote that ends this one, the next quote not escaped
            // by an odd run of backslashes (the run stops at the opening quote at the latest).
            size_t end = i;
            while (true) {
                end = text.find('"', end + 1);
                if (end == std::string_view::npos) return deepest;
                size_t slashes = 0;
                while (text[end - 1 - slashes] == '\\') ++slashes;
                if (slashes % 2 == 0) break;
            }
            i = end;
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
