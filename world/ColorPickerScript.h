#pragma once
// Island colour presets: named colour slots of shared materials, set from a preset text when an island
// loads, and the developer's colour console (an ImGui panel, reachable from the debug console) that edits
// the slots live and saves or loads presets as files in the data directory.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Color.h"

namespace engine {
class Material;
}

namespace farm {

struct ColorPickerBinding {
    std::string Name;
    std::shared_ptr<engine::Material> Mat;
    std::vector<std::string> Colors;
};

// One entry of a preset.
struct ColorPickerSave {
    std::string Name;
    int ColorIndex = 0;
    std::string Color;  // "#RRGGBBAA"

    ColorPickerSave() = default;
    ColorPickerSave(std::string name, int index, const engine::Color& color);
    // Transparent black when the text does not parse.
    engine::Color GetColor() const;
    static std::string ToHex(const engine::Color& color);
};

class ColorPickerScript : public engine::Component {
public:
    ENGINE_COMPONENT(ColorPickerScript)

    std::vector<ColorPickerBinding> Bindings;
    // The preset names offered by the console.
    std::vector<std::string> PresetNames{"Preset0", "Preset1", "Preset2"};

    static ColorPickerScript* Instance();
    void Awake() override;
    void OnDestroy() override;

    void Apply(const std::string& preset);
    engine::Color GetColorByName(const std::string& name, int colorIndex) const;
    void SetCurrentColorBinding(const std::string& name);
    void SetCurrentColorIndex(int index);
    void OpenUAConsole();
    void OnCloseClicked();
    // Saves or loads <data dir>/<preset>.json; a name that is not a plain file name is refused.
    bool OnSaveClicked(const std::string& presetName);
    bool OnLoadClicked(const std::string& presetName);
    bool IsConsoleOpen() const { return _open; }
    void UAChangeColor(const engine::Color& color);

    // A preset file of the data directory, by its plain file name (anything else is refused).
    bool Load(const std::string& fileName);
    bool Save(const std::string& fileName) const;
    void SetColorByName(const std::string& name, int colorIndex, const engine::Color& color);
    const ColorPickerBinding* GetBindingByName(const std::string& name) const;
    int GetBindingIndexByName(const std::string& name) const;

    // Fills Bindings with every material under Materials/Island/ (the island's shared colours).
    void BindIslandMaterials();

    int _currentColorIndex = 0;
    std::string _currentBinding;

private:
    void ApplyEntries(const std::vector<ColorPickerSave>& entries);
    void DrawConsole();
    static ColorPickerScript* _instance;
    bool _open = false;
    int _drawHandler = -1;
    int _presetChoice = 0;
};

}  // namespace farm
