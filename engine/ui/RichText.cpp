/*
 * Splits text with inline bold, italic, color and size tags into styled runs, or reduces it to the
 * text alone, and decodes UTF-8 one code point at a time. Parse and Strip both hand a callback to
 * Walk, which asks ReadTag about each opening bracket and emits a piece of text whenever the style
 * is about to change. Whatever ReadTag rejects stays in the text as ordinary characters.
 */
#include "engine/ui/RichText.h"

#include <charconv>

namespace engine {

// The caller must keep i below s.size(). A bad lead byte, a cut-off sequence or a wrong
// continuation byte yields U+FFFD and advances one byte, so a decoding loop still moves forward.
uint32_t DecodeUtf8(std::string_view s, size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + static_cast<size_t>(len) > s.size()) {
        ++i;
        return 0xFFFD;
    }
    uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len; ++k) {
        auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if ((c & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits: C3 A9 starts as 3, then (3 << 6) | 0x29 = 0xE9.
        cp = (cp << 6) | (c & 0x3F);
    }
    i += static_cast<size_t>(len);
    return cp;
}

namespace {

enum class Tag { None, Color, Size, Bold, Italic };

struct Style {
    bool hasColor = false;
    Color color;
    float size = -1.0f;
    bool bold = false;
    bool italic = false;
};

// Reads a tag at `i` ('<'); on success gives its kind, whether it closes, its value, and its length.
bool ReadTag(std::string_view s, size_t i, Tag& tag, bool& closing, Style& value, size_t& length) {
    size_t end = s.find('>', i);
    if (end == std::string_view::npos) return false;
    std::string_view body = s.substr(i + 1, end - i - 1);
    length = end - i + 1;
    closing = !body.empty() && body[0] == '/';
    if (closing) body.remove_prefix(1);
    std::string_view name = body, arg;
    size_t eq = body.find('=');
    if (eq != std::string_view::npos) {
        name = body.substr(0, eq);
        arg = body.substr(eq + 1);
        if (arg.size() >= 2 && (arg.front() == '"' || arg.front() == '\'') && arg.back() == arg.front())
            arg = arg.substr(1, arg.size() - 2);
    }
    if (closing && eq != std::string_view::npos) return false;
    if (name == "b")
        tag = Tag::Bold;
    else if (name == "i")
        tag = Tag::Italic;
    else if (name == "color")
        tag = Tag::Color;
    else if (name == "size")
        tag = Tag::Size;
    else
        return false;
    if (closing) return true;
    switch (tag) {
        case Tag::Bold:
        case Tag::Italic: return eq == std::string_view::npos;
        case Tag::Color: return ColorUtility::TryParseHtmlString(arg, value.color);
        case Tag::Size: {
            float v = 0.0f;
            auto r = std::from_chars(arg.data(), arg.data() + arg.size(), v);
            // The whole argument must be a number, so 12px is refused; writing the test as !(v >
            // 0) also refuses NaN.
            if (r.ec != std::errc() || r.ptr != arg.data() + arg.size() || !(v > 0.0f) || v > 1000.0f) return false;
            value.size = v;
            return true;
        }
        default: return false;
    }
}

// The stack holds the style in force before each open tag, so closing one restores that style and
// drops the tags opened inside it. If italic opens inside bold and bold closes first, the text
// after it is plain, and a later italic closing tag finds no match and is kept as text.
template <class Out> void Walk(std::string_view s, Out&& out) {
    std::vector<std::pair<Tag, Style>> stack;
    Style current;
    std::string pending;
    auto flush = [&] {
        if (!pending.empty()) out(pending, current);
        pending.clear();
    };
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '<') {
            Tag tag = Tag::None;
            bool closing = false;
            Style value;
            size_t len = 0;
            if (ReadTag(s, i, tag, closing, value, len)) {
                if (!closing) {
                    flush();
                    stack.push_back({tag, current});
                    if (tag == Tag::Bold) current.bold = true;
                    if (tag == Tag::Italic) current.italic = true;
                    if (tag == Tag::Color) current.hasColor = true, current.color = value.color;
                    if (tag == Tag::Size) current.size = value.size;
                    i += len;
                    continue;
                }
                // A closing tag closes the innermost open tag of its kind (and the ones opened inside it).
                for (size_t k = stack.size(); k-- > 0;) {
                    if (stack[k].first != tag) continue;
                    flush();
                    current = stack[k].second;
                    stack.resize(k);
                    i += len;
                    // Leaves both the search and the literal copy below, since i is already past
                    // the tag.
                    goto next;
                }
            }
        }
        pending.push_back(s[i]);
        ++i;
    next:;
    }
    flush();
}

}  // namespace

std::vector<TextRun> RichText::Parse(std::string_view text) {
    std::vector<TextRun> runs;
    Walk(text, [&](const std::string& t, const Style& st) {
        // Walk also splits where a tag pair encloses nothing, so a neighbour with an equal style
        // is joined to the last run. Colors are compared only when set.
        if (!runs.empty()) {
            TextRun& last = runs.back();
            if (last.hasColor == st.hasColor && (!st.hasColor || last.color == st.color) && last.size == st.size &&
                last.bold == st.bold && last.italic == st.italic) {
                last.text += t;
                return;
            }
        }
        runs.push_back({t, st.hasColor, st.color, st.size, st.bold, st.italic});
    });
    return runs;
}

std::string RichText::Strip(std::string_view text) {
    std::string out;
    // Sharing Walk with Parse makes this equal to the texts of its runs joined together.
    Walk(text, [&](const std::string& t, const Style&) { out += t; });
    return out;
}

}  // namespace engine
