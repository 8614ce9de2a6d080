// Rich-text markup of UI texts: <color=#RRGGBB[AA]|name>, <size=N>, <b>, <i>, each closed by its </tag>.
// A tag that is not well formed stays in the text as written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"

namespace engine {

struct TextRun {
    std::string text;
    bool hasColor = false;
    Color color;
    float size = -1.0f;  // -1: the text's own size
    bool bold = false;
    bool italic = false;
};

struct RichText {
    // Consecutive runs of one style; empty runs are dropped.
    static std::vector<TextRun> Parse(std::string_view text);
    // The text without its (well-formed) tags.
    static std::string Strip(std::string_view text);
};

// Decodes one UTF-8 code point at `i` and moves past it; malformed bytes give U+FFFD.
uint32_t DecodeUtf8(std::string_view s, size_t& i);

}  // namespace engine
