#pragma once
// Items of the remote configuration (value patches, scripts, sets) and the A/B panels that hold them.

#include <memory>
#include <string>
#include <vector>

namespace farm {

class ConfigItem {
public:
    virtual ~ConfigItem() = default;
    // Applies the item; an item catches and logs its own failures.
    virtual void Apply() = 0;
    // The item's text for the configuration dump, indented by `indent` levels.
    virtual std::string Dump(int indent) const = 0;
};

// A named list of items applied in order; "global" is applied before every panel.
class ConfigSet : public ConfigItem {
public:
    explicit ConfigSet(std::string name = {}) : Name(std::move(name)) {}
    void Apply() override;
    std::string Dump(int indent) const override;

    std::string Name;
    std::vector<std::shared_ptr<ConfigItem>> Items;
};

// One A/B test panel: its name, its odds in the first draw, and its items.
class ConfigPanel {
public:
    ConfigPanel(std::string name, float odds) : Name(std::move(name)), Odds(odds) {}
    void Apply();
    std::string Dump(int indent) const;

    std::string Name;
    float Odds = 0;
    std::vector<std::shared_ptr<ConfigItem>> Patches;
};

}  // namespace farm
