#include "config/ConfigItem.h"

#include <exception>

#include "engine/services/Log.h"

namespace farm {

namespace {
void ApplyItems(const std::vector<std::shared_ptr<ConfigItem>>& items, const std::string& owner) {
    for (const auto& item : items) {
        if (!item) continue;
        // A failure of one item never stops the others.
        try {
            item->Apply();
        } catch (const std::exception& e) {
            engine::Log::Exception(e, "CFG> " + owner);
        }
    }
}

std::string DumpItems(const std::string& head, const std::vector<std::shared_ptr<ConfigItem>>& items, int indent) {
    std::string text(static_cast<size_t>(indent) * 2, ' ');
    text += head + "\n";
    for (const auto& item : items)
        if (item) text += item->Dump(indent + 1);
    return text;
}
}  // namespace

void ConfigSet::Apply() { ApplyItems(Items, "set " + Name); }

std::string ConfigSet::Dump(int indent) const { return DumpItems("[set " + Name + "]", Items, indent); }

void ConfigPanel::Apply() { ApplyItems(Patches, "panel " + Name); }

std::string ConfigPanel::Dump(int indent) const {
    char odds[32];
    std::snprintf(odds, sizeof odds, "%g", static_cast<double>(Odds));
    return DumpItems("[panel " + Name + " odds " + odds + "]", Patches, indent);
}

}  // namespace farm
