// Panel choice, application of the "global" set and the chosen panel, and the configuration dump.
#include "config/ConfigManager.h"

#include "engine/services/Log.h"
#include "script/runtime/ScriptContext.h"
#include "engine/services/Random.h"
#include "framework/GameManagerBase.h"
#include "framework/GenericSaveBase.h"

#include <algorithm>

namespace farm {

// The first of several panels with one name wins. The pointer leads into _panels and is valid only
// until the next ParseConfig replaces that list.
const ConfigPanel* ConfigManager::GetPanel(const std::string& id) const {
    for (const ConfigPanel& panel : _panels)
        if (panel.Name == id) return &panel;
    return nullptr;
}

std::string ConfigManager::DecidePanel(const std::string& previousPanel) const {
    if (GetPanel(previousPanel) || _panels.empty()) return previousPanel;
    // A player whose earlier panel has left the document gets the first one without a draw; only
    // the default value leads to a draw.
    if (previousPanel != GenericSaveBase::DEFAULT_PANEL) return _panels.front().Name;
    float total = 0;
    for (const ConfigPanel& panel : _panels) total += panel.Odds;
    // The game's seeded random source, both ends included.
    float r = engine::Random::Range(0.0f, total);
    float running = 0;
    for (const ConfigPanel& panel : _panels) {
        running += panel.Odds;
        // With odds 50, 0, 50 and r = 50 the sums are 50, 50, 100, so the third panel is taken;
        // the strict comparison passes over odds of 0.
        if (running > r) return panel.Name;
    }
    // Reached when r equals the total, as when all odds are 0.
    return _panels.back().Name;
}

void ConfigManager::ApplyPanel(const std::string& aBTestPanel) {
    // Items keep the document alive while they run, even if a script parses another one meanwhile.
    std::shared_ptr<ConfigSet> global = _globalSet;
    // With a time-out of 8, a download begun 3 seconds ago leaves 5, and one begun 10 seconds ago
    // gives the minimum of 1. Without a download the full 8 remain.
    double seconds = _downloadTimeout;
    if (_downloadStart)
        seconds = std::max(MIN_SCRIPT_SECONDS,
                           _downloadTimeout - std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                                                             *_downloadStart)
                                                  .count());
    script::RunGroup scripts("the configuration", seconds);
    global->Apply();
    if (const ConfigPanel* panel = GetPanel(aBTestPanel)) {
        // A script that parses another document replaces _panels and would leave the pointer
        // dangling; the copy also shares ownership of the items.
        ConfigPanel copy = *panel;
        copy.Apply();
    }
    // Must follow both applications, since the panel may run scripts named in the global set.
    ConfigScript::ClearNamedScripts();
    CacheAppliedDocument();
}

// Without a manager, a save or a known panel, the text is the global set alone.
std::string ConfigManager::DumpText(bool allPanels) const {
    std::string text = _globalSet->Dump(0);
    if (allPanels) {
        for (const ConfigPanel& panel : _panels) text += panel.Dump(0);
    } else if (GameManagerBase* manager = GameManagerBase::Instance()) {
        if (GenericSaveBase* save = manager->GetSave())
            if (const ConfigPanel* panel = GetPanel(save->ABTestPanel)) text += panel->Dump(0);
    }
    return text;
}

void ConfigManager::DumpConfig(bool allPanels) const { engine::Log::Message(DumpText(allPanels)); }

}  // namespace farm
