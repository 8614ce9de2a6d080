// A button that opens a list of options over everything else; picking one sets the value.
#pragma once

#include <string>
#include <vector>

#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace engine {

class Dropdown : public Selectable {
public:
    ENGINE_COMPONENT(Dropdown)
    struct OptionData {
        std::string text;
    };

    Text* captionText() const { return _caption.get(); }
    void SetCaptionText(Text* t);

    const std::vector<OptionData>& options() const { return _options; }
    void AddOptions(const std::vector<std::string>& texts);
    void ClearOptions();

    int value() const { return _value; }
    // Clamped to the options; notifies when it changes.
    void SetValue(int v);
    void SetValueWithoutNotify(int v);
    void RefreshShownValue();

    Event<int> onValueChanged;

    // The opened list: rows this high, with this font size and colours.
    float itemHeight = 60.0f;
    int itemFontSize = 28;
    Color listColor = Color::white();
    Color itemTextColor = Color::black();

    void Show();
    void Hide();
    bool IsExpanded() const { return _list.get() != nullptr; }
    // The opened list (null when closed): row i is its child i.
    GameObject* list() const { return _list.get(); }

    uint32_t HandledEvents() const override { return Selectable::HandledEvents() | EVT_POINTER_CLICK; }
    void OnPointerClick(PointerEventData& d) override;
    void OnDisable() override;

private:
    void Set(int v, bool notify);
    Ref<Text> _caption;
    std::vector<OptionData> _options;
    int _value = 0;
    Ref<GameObject> _list, _blocker;
};

}  // namespace engine
