#include "engine/ui/Text.h"

#include <imgui.h>

#include <cmath>

#include "engine/ui/UIFonts.h"

namespace engine {

namespace {

bool IsCjk(uint32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFF00 && cp <= 0xFFEF);
}

struct Ch {
    uint32_t cp;
    ImFont* font;
    float scale;
    float advance;
    Color32 color;
    bool italic;
};

// Slant of italic glyphs (there is no italic face): the top moves right by this share of the height.
constexpr float ITALIC_SLANT = 0.2f;

struct Line {
    size_t begin, end;  // chars [begin, end)
    float width;
    float ascent, descent;
};

}  // namespace

void Text::SetText(std::string text) {
    if (text == _text) return;
    SetLayoutInputDirty();  // before the change: the sizes layout read are measured first
    _text = std::move(text);
    UIFonts::RequireGlyphs(_text);
    _prefWidth = _prefHeight = -1.0f;
    SetVerticesDirty();
}
void Text::SetFontSize(int size) {
    size = size < 1 ? 1 : size;
    if (size == _fontSize) return;
    SetLayoutInputDirty();
    _fontSize = size;
    _prefWidth = _prefHeight = -1.0f;
    SetVerticesDirty();
}
void Text::SetFontStyle(FontStyle s) {
    SetLayoutInputDirty();
    _fontStyle = s;
    _prefWidth = _prefHeight = -1.0f;
    SetVerticesDirty();
}
void Text::SetAlignment(TextAnchor a) {
    _alignment = a;
    SetVerticesDirty();
}
void Text::SetHorizontalOverflow(HorizontalWrapMode m) {
    SetLayoutInputDirty();
    _hOverflow = m;
    _prefHeight = -1.0f;
    SetVerticesDirty();
}
void Text::SetVerticalOverflow(VerticalWrapMode m) {
    _vOverflow = m;
    SetVerticesDirty();
}
void Text::SetLineSpacing(float s) {
    SetLayoutInputDirty();
    _lineSpacing = std::isfinite(s) ? s : 1.0f;
    _prefHeight = -1.0f;
    SetVerticesDirty();
}
void Text::SetSupportRichText(bool v) {
    SetLayoutInputDirty();
    _richText = v;
    _prefWidth = _prefHeight = -1.0f;
    SetVerticesDirty();
}

std::vector<TextRun> Text::runs() const {
    if (_richText) return RichText::Parse(_text);
    TextRun run;
    run.text = _text;
    return {run};
}

bool Text::NeedsRebuild() { return _fontGeneration != UIFonts::generation(); }

int Text::lineCount() {
    GetMesh();
    return _lines;
}

float Text::preferredWidth() {
    if (_fontGeneration != UIFonts::generation()) _prefWidth = _prefHeight = -1.0f;
    if (_prefWidth < 0.0f) _prefWidth = Build(INFINITY, nullptr, nullptr).width;
    return _prefWidth;
}

float Text::preferredHeight() {
    if (_fontGeneration != UIFonts::generation()) _prefWidth = _prefHeight = -1.0f;
    RectTransform* rt = rectTransform();
    float w = rt && _hOverflow == HorizontalWrapMode::Wrap ? rt->size().x : INFINITY;
    if (_prefHeight < 0.0f || w != _prefHeightForWidth) {
        _prefHeight = Build(w, nullptr, nullptr).height;
        _prefHeightForWidth = w;
    }
    return _prefHeight;
}

Text::Layout Text::Build(float width, UIMesh* mesh, const Rect* box) {
    Layout out;
    bool baseBold = _fontStyle == FontStyle::Bold || _fontStyle == FontStyle::BoldAndItalic;
    bool baseItalic = _fontStyle == FontStyle::Italic || _fontStyle == FontStyle::BoldAndItalic;
    float base = static_cast<float>(_fontSize);
    Color own = color();

    std::vector<Ch> chars;
    chars.reserve(_text.size());
    for (const TextRun& run : runs()) {
        float size = run.size > 0.0f ? run.size : base;
        ImFont* font = UIFonts::Get(size, baseBold || run.bold);
        if (!font) return out;
        float scale = size / font->FontSize;
        Color c = run.hasColor ? Color(run.color.r, run.color.g, run.color.b, run.color.a * own.a) : own;
        Color32 c32(c);
        size_t i = 0;
        while (i < run.text.size()) {
            uint32_t cp = DecodeUtf8(run.text, i);
            if (cp == '\r') continue;
            float adv = 0.0f;
            if (cp != '\n') {
                const ImFontGlyph* g = font->FindGlyph(static_cast<ImWchar>(cp > 0xFFFF ? 0xFFFD : cp));
                adv = g ? g->AdvanceX * scale : 0.0f;
            }
            chars.push_back({cp, font, scale, adv, c32, baseItalic || run.italic});
        }
    }

    ImFont* baseFont = UIFonts::Get(base, baseBold);
    if (!baseFont) return out;
    float baseScale = base / baseFont->FontSize;
    bool wrap = _hOverflow == HorizontalWrapMode::Wrap && std::isfinite(width);

    std::vector<Line> lines;
    size_t start = 0, lastBreak = 0;
    float lineWidth = 0.0f, widthAtBreak = 0.0f;
    auto endLine = [&](size_t end, size_t next) {
        lines.push_back({start, end, 0.0f, 0.0f, 0.0f});
        start = next;
        lastBreak = next;
        widthAtBreak = 0.0f;
    };
    for (size_t i = 0; i < chars.size(); ++i) {
        const Ch& c = chars[i];
        if (c.cp == '\n') {
            endLine(i, i + 1);
            lineWidth = 0.0f;
            continue;
        }
        bool space = c.cp == ' ' || c.cp == '\t';
        if (wrap && !space && i > start && lineWidth + c.advance > width + 0.01f) {
            if (lastBreak > start) {
                float carried = lineWidth - widthAtBreak;
                endLine(lastBreak, lastBreak);
                lineWidth = carried;
            } else {
                endLine(i, i);
                lineWidth = 0.0f;
            }
        }
        lineWidth += c.advance;
        if (space || IsCjk(c.cp)) {
            lastBreak = i + 1;
            widthAtBreak = lineWidth;
        }
    }
    lines.push_back({start, chars.size(), 0.0f, 0.0f, 0.0f});

    for (Line& l : lines) {
        size_t e = l.end;
        // Trailing spaces take no room.
        while (e > l.begin && (chars[e - 1].cp == ' ' || chars[e - 1].cp == '\t')) --e;
        float w = 0.0f;
        for (size_t i = l.begin; i < e; ++i) w += chars[i].advance;
        l.width = w;
        l.ascent = baseFont->Ascent * baseScale;
        l.descent = -baseFont->Descent * baseScale;
        if (l.end > l.begin) {
            l.ascent = l.descent = 0.0f;
            for (size_t i = l.begin; i < l.end; ++i) {
                l.ascent = std::max(l.ascent, chars[i].font->Ascent * chars[i].scale);
                l.descent = std::max(l.descent, -chars[i].font->Descent * chars[i].scale);
            }
        }
        out.width = std::max(out.width, w);
        out.height += (l.ascent + l.descent) * _lineSpacing;
    }
    out.lines = static_cast<int>(lines.size());
    if (!mesh || !box) return out;

    int a = static_cast<int>(_alignment);
    float alignH = (a % 3) * 0.5f, alignV = (a / 3) * 0.5f;
    float top = box->yMax() - (box->height - out.height) * alignV;
    float y = top;
    int shown = 0;
    for (const Line& l : lines) {
        float h = (l.ascent + l.descent) * _lineSpacing;
        if (_vOverflow == VerticalWrapMode::Truncate && (top - (y - h)) > box->height + 0.5f) break;
        ++shown;
        float baseline = y - l.ascent;
        float pen = box->xMin() + (box->width - l.width) * alignH;
        for (size_t i = l.begin; i < l.end; ++i) {
            const Ch& c = chars[i];
            const ImFontGlyph* g = c.font->FindGlyph(static_cast<ImWchar>(c.cp > 0xFFFF ? 0xFFFD : c.cp));
            if (g && g->Visible) {
                float charTop = baseline + c.font->Ascent * c.scale;
                Vector2 mn(pen + g->X0 * c.scale, charTop - g->Y1 * c.scale);
                Vector2 mx(pen + g->X1 * c.scale, charTop - g->Y0 * c.scale);
                mesh->AddQuad(mn, mx, {g->U0, g->V1}, {g->U1, g->V0}, c.color);
                if (c.italic) {
                    // Slanted about the baseline: the two upper corners of the quad just added.
                    size_t n = mesh->vertices.size();
                    mesh->vertices[n - 4].position.x += (mn.y - baseline) * ITALIC_SLANT;
                    mesh->vertices[n - 3].position.x += (mx.y - baseline) * ITALIC_SLANT;
                    mesh->vertices[n - 2].position.x += (mx.y - baseline) * ITALIC_SLANT;
                    mesh->vertices[n - 1].position.x += (mn.y - baseline) * ITALIC_SLANT;
                }
            }
            pen += c.advance;
        }
        y -= h;
    }
    out.lines = shown;
    return out;
}

void Text::OnPopulateMesh(UIMesh& mesh) {
    _fontGeneration = UIFonts::generation();
    mesh.fontAtlas = true;
    RectTransform* rt = rectTransform();
    if (!rt) return;
    Rect r = rt->rect();
    _lines = Build(r.width, &mesh, &r).lines;
}

}  // namespace engine
