#include "config/ConfigManager.h"

#include "engine/services/Log.h"
#include "engine/services/Random.h"
#include "framework/GameManagerBase.h"
#include "framework/GenericSaveBase.h"

namespace farm {

ConfigManager* ConfigManager::_instance = nullptr;

ConfigManager::ConfigManager(const ConfigManager& other)
    : Component(other), GameConfiguration(), _globalSet(other._globalSet), _panels(other._panels) {}

ConfigManager::~ConfigManager() {
    if (_instance == this) _instance = nullptr;
}

void ConfigManager::Awake() {
    _instance = this;
    SetCurrent(this);
}

void ConfigManager::Start() {
    // Documents come from the configuration server or its cache; neither is read by this build yet, so
    // the load ends at once and the game starts on its scene values.
    GameManagerBase* manager = GameManagerBase::Instance();
    if (manager && !manager->ConfigUrl.empty())
        engine::Log::Warning("CFG> The configuration at " + manager->ConfigUrl + " is not read by this build");
    if (_panels.empty() && _globalSet.Items.empty()) engine::Log::Message("No configuration loaded");
    _isLoaded = true;
}

const ConfigPanel* ConfigManager::GetPanel(const std::string& id) const {
    for (const ConfigPanel& panel : _panels)
        if (panel.Name == id) return &panel;
    return nullptr;
}

std::string ConfigManager::DecidePanel(const std::string& previousPanel) const {
    if (GetPanel(previousPanel) || _panels.empty()) return previousPanel;
    if (previousPanel != GenericSaveBase::DEFAULT_PANEL) return _panels.front().Name;
    float total = 0;
    for (const ConfigPanel& panel : _panels) total += panel.Odds;
    float r = engine::Random::Range(0.0f, total);
    float running = 0;
    for (const ConfigPanel& panel : _panels) {
        running += panel.Odds;
        if (running > r) return panel.Name;
    }
    return _panels.back().Name;
}

void ConfigManager::ApplyPanel(const std::string& aBTestPanel) {
    _globalSet.Apply();
    for (ConfigPanel& panel : _panels)
        if (panel.Name == aBTestPanel) {
            panel.Apply();
            break;
        }
}

void ConfigManager::DumpConfig(bool allPanels) const {
    std::string text = _globalSet.Dump(0);
    if (allPanels) {
        for (const ConfigPanel& panel : _panels) text += panel.Dump(0);
    } else if (GameManagerBase* manager = GameManagerBase::Instance()) {
        if (GenericSaveBase* save = manager->GetSave())
            if (const ConfigPanel* panel = GetPanel(save->ABTestPanel)) text += panel->Dump(0);
    }
    engine::Log::Message(text);
}

}  // namespace farm
