/*
 * Puts localized text on UI labels: StaticLocalization finds the text on its own object and passes
 * it with Key to SetLocText, which asks the LocalizationManager for the words.
 */
#include "framework/LocalizationExtentions.h"

#include "engine/services/Log.h"
#include "engine/reflect/Builder.h"
#include "framework/LocalizationManager.h"

namespace farm {

void LocalizationExtentions::SetLocText(engine::Text* text, const std::string& key,
                                        const std::vector<std::string>& formatvalues) {
    if (!text) return;
    LocalizationManager* loc = LocalizationManager::Instance();
    if (!loc) {
        text->SetText(key);
        return;
    }
    // Without values the text is not run through the formatter, so literal braces in it are shown
    // as they are.
    text->SetText(formatvalues.empty() ? loc->Localize(key) : loc->Format(key, formatvalues));
}

// Works from Key and not from the text on show, so it can be called repeatedly, for instance after
// the table has changed.
void StaticLocalization::Refresh() {
    engine::Text* text = GetComponent<engine::Text>();
    if (!text) {
        engine::Log::Warning("StaticLocalization on " + gameObject()->name() + " has no text to set");
        return;
    }
    LocalizationExtentions::SetLocText(text, Key);
}

namespace {
const auto STATIC_LOCALIZATION = engine::reflect::Class<StaticLocalization>("StaticLocalization")
                                     .Base<engine::Component>()
                                     .Field("Key", &StaticLocalization::Key);
}  // namespace

}  // namespace farm
