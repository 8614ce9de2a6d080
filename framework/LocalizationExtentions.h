// Localized labels: a UI text set from a key (with optional format values), and the label component
// whose key is set in the scene.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/Text.h"

namespace farm {

class LocalizationExtentions {
public:
    // With format values the text becomes Format(key, values), else Localize(key). Without a
    // localization manager the key itself shows.
    static void SetLocText(engine::Text* text, const std::string& key,
                           const std::vector<std::string>& formatvalues = {});
};

// Gives the text on its object the localized text of Key when the scene starts and on every Refresh.
class StaticLocalization : public engine::Component {
public:
    ENGINE_COMPONENT(StaticLocalization)

    std::string Key;

    void Start() override { Refresh(); }
    void Refresh();
};

}  // namespace farm
