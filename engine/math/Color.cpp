/*
 * Converts colours between float and byte channels, between RGB and HSV, and to and from HTML
 * text. Color32 is the meeting point for text: parsing builds bytes and then widens them to
 * floats, while writing rounds floats to bytes and prints those. Text output therefore loses
 * anything outside 0..1 and finer than 1/255.
 */
#include "engine/math/Color.h"

#include <cmath>

#include "engine/math/AsciiText.h"

namespace engine {

namespace {

uint8_t ToByte(float f) { return static_cast<uint8_t>(std::nearbyint(Mathf::Clamp01(f) * 255.0f)); }

// Returns -1 for a character that is no hex digit, which the parser takes as failure.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct NamedColor {
    const char* name;
    Color32 value;
};

// These follow the HTML names, not Color's constants: "green" is half-bright here and "lime" is
// the full (0, 255, 0), while "yellow" is pure, unlike Color::yellow().
constexpr NamedColor NAMED_COLORS[] = {
    {"red", {255, 0, 0}},           {"cyan", {0, 255, 255}},    {"blue", {0, 0, 255}},       {"darkblue", {0, 0, 160}},
    {"lightblue", {173, 216, 230}}, {"purple", {128, 0, 128}},  {"yellow", {255, 255, 0}},   {"lime", {0, 255, 0}},
    {"fuchsia", {255, 0, 255}},     {"white", {255, 255, 255}}, {"silver", {192, 192, 192}}, {"grey", {128, 128, 128}},
    {"black", {0, 0, 0}},           {"orange", {255, 165, 0}},  {"brown", {165, 42, 42}},    {"maroon", {128, 0, 0}},
    {"green", {0, 128, 0}},         {"olive", {128, 128, 0}},   {"navy", {0, 0, 128}},       {"teal", {0, 128, 128}},
    {"aqua", {0, 255, 255}},        {"magenta", {255, 0, 255}},
};

std::string Hex(std::initializer_list<uint8_t> bytes) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string s;
    for (uint8_t v : bytes) {
        s += DIGITS[v >> 4];
        s += DIGITS[v & 15];
    }
    return s;
}

}  // namespace

Color32::Color32(Color c) : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a)) {}

// The mix drops the fraction instead of rounding: 0 to 255 at t = 0.5 gives 127. The difference q
// - p is an int, so falling channels work too.
Color32 Color32::Lerp(Color32 x, Color32 y, float t) {
    t = Mathf::Clamp01(t);
    auto mix = [t](uint8_t p, uint8_t q) { return static_cast<uint8_t>(p + (q - p) * t); };
    return {mix(x.r, y.r), mix(x.g, y.g), mix(x.b, y.b), mix(x.a, y.a)};
}

Color Color::HSVToRGB(float h, float s, float v, bool hdr) {
    if (s == 0.0f) {
        float c = hdr ? v : Mathf::Clamp01(v);
        return {c, c, c, 1.0f};
    }
    if (v == 0.0f) return black();
    // Only the fraction of the hue counts, so 1.25 equals 0.25. That gives hh = 1.5, sector 1 and
    // f = 0.5; with s = v = 1 the result is (0.5, 1, 0).
    float hh = (h - std::floor(h)) * 6.0f;
    int sector = static_cast<int>(std::floor(hh));
    float f = hh - static_cast<float>(sector);
    float p = v * (1.0f - s);
    float q = v * (1.0f - s * f);
    float t = v * (1.0f - s * (1.0f - f));
    Color c;
    switch (sector) {
        case 0: c = {v, t, p}; break;
        case 1: c = {q, v, p}; break;
        case 2: c = {p, v, t}; break;
        case 3: c = {p, q, v}; break;
        case 4: c = {t, p, v}; break;
        default: c = {v, p, q}; break;
    }
    if (!hdr) c = {Mathf::Clamp01(c.r), Mathf::Clamp01(c.g), Mathf::Clamp01(c.b), 1.0f};
    return c;
}

void Color::RGBToHSV(Color c, float& h, float& s, float& v) {
    float max = Mathf::Max(c.r, Mathf::Max(c.g, c.b));
    float min = Mathf::Min(c.r, Mathf::Min(c.g, c.b));
    float delta = max - min;
    v = max;
    s = max > 0.0f ? delta / max : 0.0f;
    // A grey has no hue; returning 0 here also avoids dividing by a zero delta below.
    if (delta <= 0.0f) {
        h = 0.0f;
        return;
    }
    float hh;
    // The largest channel picks the base 0, 2 or 4 on a circle of six, and the other two shift it
    // by up to 1. For (0.5, 1, 0) this is 2 - 0.5 = 1.5, or hue 0.25.
    if (max == c.r)
        hh = (c.g - c.b) / delta;
    else if (max == c.g)
        hh = 2.0f + (c.b - c.r) / delta;
    else
        hh = 4.0f + (c.r - c.g) / delta;
    hh /= 6.0f;
    // Reds that lean towards blue come out negative: (1, 0, 0.5) gives -0.083, which wraps to
    // 0.917.
    if (hh < 0.0f) hh += 1.0f;
    h = hh;
}

bool ColorUtility::TryParseHtmlString(std::string_view text, Color& out) {
    if (text.empty()) return false;
    if (text[0] != '#') {
        for (const NamedColor& named : NAMED_COLORS) {
            if (EqualsIgnoreCase(text, named.name)) {
                out = named.value.ToColor();
                return true;
            }
        }
        return false;
    }
    std::string_view hex = text.substr(1);
    int digits[8];
    // Checked before the loop, since digits has room for eight values at most.
    if (hex.size() != 3 && hex.size() != 4 && hex.size() != 6 && hex.size() != 8) return false;
    for (size_t i = 0; i < hex.size(); ++i) {
        digits[i] = HexValue(hex[i]);
        if (digits[i] < 0) return false;
    }
    // Alpha starts opaque and stays so when the text has only three or six digits.
    uint8_t ch[4] = {0, 0, 0, 255};
    if (hex.size() <= 4) {
        // Short forms repeat each digit: "#F80" is "#FF8800".
        for (size_t i = 0; i < hex.size(); ++i) ch[i] = static_cast<uint8_t>(digits[i] * 17);
    } else {
        // Each pair is one byte, high digit first: "80" is 8 * 16 + 0 = 128.
        for (size_t i = 0; i < hex.size() / 2; ++i)
            ch[i] = static_cast<uint8_t>(digits[2 * i] * 16 + digits[2 * i + 1]);
    }
    out = Color32(ch[0], ch[1], ch[2], ch[3]).ToColor();
    return true;
}

std::string ColorUtility::ToHtmlStringRGB(Color c) {
    Color32 c32(c);
    return Hex({c32.r, c32.g, c32.b});
}

std::string ColorUtility::ToHtmlStringRGBA(Color c) {
    Color32 c32(c);
    return Hex({c32.r, c32.g, c32.b, c32.a});
}

}  // namespace engine
