#pragma once
// The scene's remote-configuration manager: reports when its start-up load has ended (with or without a
// configuration), chooses the player's A/B panel and applies the "global" set and that panel. It is the
// framework's GameConfiguration while it is awake.

#include <string>
#include <vector>

#include "config/ConfigItem.h"
#include "engine/core/Component.h"
#include "framework/GameConfiguration.h"

namespace farm {

class ConfigManager : public engine::Component, public GameConfiguration {
public:
    ENGINE_COMPONENT(ConfigManager)

    ConfigManager() = default;
    ConfigManager(const ConfigManager& other);
    ~ConfigManager() override;

    static ConfigManager* Instance() { return _instance; }

    // False until the start-up load has ended, then true for the rest of the scene.
    bool IsLoaded() const override { return _isLoaded; }

    // The panel to store: the previous one while the configuration has it (or has no panels), else the
    // first panel when one was chosen before, else a draw by the panels' odds.
    std::string DecidePanel(const std::string& previousPanel) const override;
    // The "global" set, then the named panel's items (none for an unknown name).
    void ApplyPanel(const std::string& aBTestPanel) override;
    // Logs the "global" set and every panel, or only the save's panel.
    void DumpConfig(bool allPanels) const override;

    // The configuration in effect, in document order.
    ConfigSet& GlobalSet() { return _globalSet; }
    std::vector<ConfigPanel>& Panels() { return _panels; }
    const ConfigPanel* GetPanel(const std::string& id) const;

    void Awake() override;
    void Start() override;

private:
    static ConfigManager* _instance;

    bool _isLoaded = false;
    ConfigSet _globalSet{"global"};
    std::vector<ConfigPanel> _panels;
};

}  // namespace farm
