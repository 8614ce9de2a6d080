// A one-line text entry: focused by a press, fed by the typed text of each frame, with a character limit
// and a content type that filters what may be typed.
#pragma once

#include <string>

#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace engine {

class InputField : public Selectable {
public:
    ENGINE_COMPONENT(InputField)
    enum class ContentType { Standard, IntegerNumber, DecimalNumber, Alphanumeric, Password };

    Text* textComponent() const { return _textComponent.get(); }
    void SetTextComponent(Text* t);
    // Shown while the field is empty.
    Graphic* placeholder() const { return _placeholder.get(); }
    void SetPlaceholder(Graphic* g);

    const std::string& text() const { return _text; }
    void SetText(std::string text);
    void SetTextWithoutNotify(std::string text);
    // Code points; 0 means no limit.
    int characterLimit = 0;
    ContentType contentType = ContentType::Standard;

    Event<const std::string&> onValueChanged;
    // When editing ends: Return, a press elsewhere, or DeactivateInputField.
    Event<const std::string&> onEndEdit;

    bool isFocused() const { return _focused; }
    void ActivateInputField();
    void DeactivateInputField();

    uint32_t HandledEvents() const override { return Selectable::HandledEvents() | EVT_POINTER_CLICK; }
    void OnPointerClick(PointerEventData&) override { ActivateInputField(); }
    void OnSelect(PointerEventData& d) override;
    void OnDeselect(PointerEventData& d) override;
    void Update() override;
    void OnDisable() override;

private:
    // Keeps what the content type and the limit allow; control characters never get in.
    std::string Filter(const std::string& typed) const;
    void Set(std::string text, bool notify);
    void Refresh();

    Ref<Text> _textComponent;
    Ref<Graphic> _placeholder;
    std::string _text, _original;
    bool _focused = false;
    float _blink = 0.0f;
};

}  // namespace engine
