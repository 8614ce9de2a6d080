/*
 * Keeps an editable string and shows it through a separate text component, with an optional
 * placeholder. Text set from code and typed characters both pass through Filter before they enter
 * _text, and Refresh then rebuilds what is displayed. Selection starts editing and deselection
 * ends it; while the field is focused, Update handles the keys of each frame. _focused guards both
 * transitions, so repeating either one does nothing.
 */
#include "engine/ui/InputField.h"

#include <cctype>

#include "engine/input/Input.h"
#include "engine/services/Utf8.h"
#include "engine/time/Time.h"

namespace engine {

namespace {
size_t CodePoints(const std::string& s) {
    size_t n = 0, i = 0;
    while (i < s.size()) {
        DecodeUtf8(s, i);
        ++n;
    }
    return n;
}
}  // namespace

void InputField::SetTextComponent(Text* t) {
    _textComponent = t;
    // What the player types is shown as typed, never read as markup.
    if (t) t->SetSupportRichText(false);
    Refresh();
}
void InputField::SetPlaceholder(Graphic* g) {
    _placeholder = g;
    Refresh();
}

std::string InputField::Filter(const std::string& typed) const {
    std::string out;
    size_t have = CodePoints(_text);
    size_t i = 0;
    while (i < typed.size()) {
        uint32_t cp = DecodeUtf8(typed, i);
        if (cp < 0x20 || cp == 0x7F || cp == 0xFFFD) continue;
        // The limit counts the code points already in _text plus those accepted here: with a limit
        // of 5 and "abc" held, typing "defg" yields "de".
        if (characterLimit > 0 && have >= static_cast<size_t>(characterLimit)) break;
        bool ok = true;
        switch (contentType) {
            case ContentType::IntegerNumber:
                ok = (cp >= '0' && cp <= '9') || (cp == '-' && _text.empty() && out.empty());
                break;
            case ContentType::DecimalNumber:
                ok = (cp >= '0' && cp <= '9') || (cp == '-' && _text.empty() && out.empty()) ||
                     (cp == '.' && _text.find('.') == std::string::npos && out.find('.') == std::string::npos);
                break;
            case ContentType::Alphanumeric: ok = cp < 0x80 && std::isalnum(static_cast<int>(cp)); break;
            default: break;
        }
        if (!ok) continue;
        AppendUtf8(out, cp);
        ++have;
    }
    return out;
}

void InputField::SetText(std::string text) { Set(std::move(text), true); }
void InputField::SetTextWithoutNotify(std::string text) { Set(std::move(text), false); }

void InputField::Set(std::string text, bool notify) {
    std::string old = std::move(_text);
    // Filter judges new input against _text, so it must be empty here; otherwise the old
    // characters would use up the limit and an old decimal point would bar a new one.
    _text.clear();
    // Text set from code obeys the same rules as typed text.
    _text = Filter(text);
    Refresh();
    if (notify && _text != old) onValueChanged.Invoke(_text);
}

void InputField::ActivateInputField() {
    if (!IsInteractable() || _focused) return;
    // Set before the selection changes: OnSelect calls this method, and the guard above then ends
    // the nested call.
    _focused = true;
    _original = _text;
    _blink = 0.0f;
    if (EventSystem::currentSelectedGameObject() != gameObject()) EventSystem::SetSelectedGameObject(gameObject());
    Refresh();
}

void InputField::DeactivateInputField() {
    if (!_focused) return;
    // Cleared before the event, so a handler that calls this method again returns at once.
    _focused = false;
    Refresh();
    onEndEdit.Invoke(_text);
}

void InputField::OnSelect(PointerEventData& d) {
    Selectable::OnSelect(d);
    ActivateInputField();
}
void InputField::OnDeselect(PointerEventData& d) {
    Selectable::OnDeselect(d);
    DeactivateInputField();
}
void InputField::OnDisable() {
    Selectable::OnDisable();
    _focused = false;
}

void InputField::Update() {
    Selectable::Update();
    if (!_focused) return;
    if (Input::GetKeyDown(KeyCode::Escape)) {
        // Escape gives the text back as it was.
        Set(_original, true);
        DeactivateInputField();
        return;
    }
    bool changed = false;
    if (Input::GetKeyDown(KeyCode::Backspace) && !_text.empty()) {
        // Steps back over UTF-8 continuation bytes (10xxxxxx) so that a whole code point goes: for
        // C3 A9 the cut moves from A9 to C3 and both bytes are erased.
        size_t cut = _text.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(_text[cut]) & 0xC0) == 0x80) --cut;
        _text.erase(cut);
        changed = true;
    }
    std::string typed = Filter(Input::inputString());
    if (!typed.empty()) {
        _text += typed;
        changed = true;
    }
    _blink += Time::unscaledDeltaTime();
    Refresh();
    if (changed) onValueChanged.Invoke(_text);
    if (Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::KeypadEnter)) DeactivateInputField();
}

void InputField::Refresh() {
    if (Graphic* p = _placeholder.get()) p->SetEnabled(_text.empty() && !_focused);
    Text* t = _textComponent.get();
    if (!t) return;
    std::string shown;
    if (contentType == ContentType::Password) {
        // One asterisk per code point, not per byte, so a two-byte letter shows as one.
        size_t n = CodePoints(_text);
        shown.assign(n, '*');
    } else {
        shown = _text;
    }
    // A caret that blinks twice a second.
    if (_focused && static_cast<int>(_blink * 2.0f) % 2 == 0) shown += "|";
    t->SetText(shown);
}

}  // namespace engine
