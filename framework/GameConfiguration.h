#pragma once
// What the start-up needs of the remote configuration: whether its load has ended, the player's A/B
// panel, applying it and dumping it. The configuration library (config/) implements it and registers the
// scene's instance; the framework reaches it only through here, so it builds without that library.

#include <string>

namespace farm {

class GameConfiguration {
public:
    virtual ~GameConfiguration();

    // False until the start-up load has ended (with or without a configuration), then true.
    virtual bool IsLoaded() const = 0;
    // The panel to store for a player whose save holds `previousPanel`.
    virtual std::string DecidePanel(const std::string& previousPanel) const = 0;
    // The "global" set, then the named panel's items.
    virtual void ApplyPanel(const std::string& aBTestPanel) = 0;
    // Logs the configuration: every panel, or only the save's.
    virtual void DumpConfig(bool allPanels) const = 0;

    // The scene's configuration; none when the scene has none.
    static GameConfiguration* Current() { return _current; }
    // Called by the implementation when it wakes; a destroyed current one is forgotten on its own.
    static void SetCurrent(GameConfiguration* configuration) { _current = configuration; }

private:
    static GameConfiguration* _current;
};

}  // namespace farm
