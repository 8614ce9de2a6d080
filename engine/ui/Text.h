// A UI text: size, colour, alignment, wrapping and rich-text markup, drawn with the UI fonts. Add a Shadow or
// Outline component for the effect.
#pragma once

#include <string>
#include <vector>

#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RichText.h"

namespace engine {

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

class Text : public Graphic {
public:
    ENGINE_COMPONENT(Text)
    Text() = default;
    Text(const Text&) = default;

    const std::string& text() const { return _text; }
    void SetText(std::string text);
    int fontSize() const { return _fontSize; }
    // At least 1.
    void SetFontSize(int size);
    FontStyle fontStyle() const { return _fontStyle; }
    void SetFontStyle(FontStyle s);
    TextAnchor alignment() const { return _alignment; }
    void SetAlignment(TextAnchor a);
    HorizontalWrapMode horizontalOverflow() const { return _hOverflow; }
    void SetHorizontalOverflow(HorizontalWrapMode m);
    // Truncate drops the lines that do not fit the rectangle's height; Overflow (the default) keeps them.
    VerticalWrapMode verticalOverflow() const { return _vOverflow; }
    void SetVerticalOverflow(VerticalWrapMode m);
    float lineSpacing() const { return _lineSpacing; }
    void SetLineSpacing(float s);
    bool supportRichText() const { return _richText; }
    void SetSupportRichText(bool v);

    // The text as styled runs (the markup parsed when rich text is on).
    std::vector<TextRun> runs() const;
    // Lines of the last layout.
    int lineCount();

    // Unwrapped width, and height wrapped at the current width.
    float preferredWidth() override;
    float preferredHeight() override;

protected:
    void OnPopulateMesh(UIMesh& mesh) override;
    bool NeedsRebuild() override;

private:
    struct Layout {
        int lines = 0;
        float width = 0.0f, height = 0.0f;
    };
    // Lays the text out in a box `width` wide (wrapping when asked); adds glyph quads when `mesh` is given.
    Layout Build(float width, UIMesh* mesh, const Rect* box);

    std::string _text;
    int _fontSize = 14;
    FontStyle _fontStyle = FontStyle::Normal;
    TextAnchor _alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode _hOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode _vOverflow = VerticalWrapMode::Overflow;
    float _lineSpacing = 1.0f;
    bool _richText = true;
    uint64_t _fontGeneration = 0;
    int _lines = 0;
    // Preferred sizes, remembered until the text, its style or the width change.
    float _prefWidth = -1.0f;
    float _prefHeight = -1.0f, _prefHeightForWidth = -1.0f;
};

}  // namespace engine
