// Colour presets: parsing and writing preset texts, applying them to the shared materials, and the colour
// console (an ImGui panel opened with the debug command "OpenUAConsole").
//
// Sections: 1. preset entries  2. applying, saving and loading  3. the console

#include "world/ColorPickerScript.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <imgui.h>
#include <nlohmann/json.hpp>

#include "engine/console/Console.h"
#include "engine/core/Engine.h"
#include "engine/render/Material.h"
#include "engine/resources/Resources.h"
#include "engine/services/Log.h"
#include "framework/JSONUtils.h"

namespace farm {

using namespace engine;

// A preset text is parsed into entries, and each entry's name and index are looked up in Bindings
// to find one colour property of one material; saving walks Bindings the other way and writes the
// same kind of text. Preset entries and console edits both reach the materials through
// SetColorByName, so its checks cover both. Bindings must be filled before a preset is applied,
// since entries that match no binding change nothing. The console holds only a selected name and
// slot and reads the colours back from the materials on every draw, so a loaded preset shows up at
// once.
ColorPickerScript* ColorPickerScript::_instance = nullptr;

// ------------------------------------------------------------------------------------- 1. preset entries

namespace {

// Rounds to the nearest step and clamps, so out-of-range colours still fit one byte: 1.2 gives
// 306, stored as 255.
int Channel(float c) { return std::clamp(static_cast<int>(std::nearbyint(c * 255.0f)), 0, 255); }

// Returns -1 for anything but a hex digit, which ParseHtmlColor uses to reject the text.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#RRGGBBAA", "#RRGGBB", "#RGBA" or "#RGB"; nothing for any other text.
std::optional<Color> ParseHtmlColor(const std::string& text) {
    // The shortest accepted text is "#RGB", four characters; the size test also guards the read of
    // text[0].
    if (text.size() < 4 || text[0] != '#') return std::nullopt;
    std::string h = text.substr(1);
    // Short forms double each digit: "#F80" becomes "FF8800", then gains "FF" below as opaque
    // alpha.
    if (h.size() == 3 || h.size() == 4) {
        std::string longer;
        for (char c : h) longer += std::string(2, c);
        h = longer;
    }
    if (h.size() == 6) h += "FF";
    // Exactly eight digits must remain here, because the loop reads h[0] to h[7] without further
    // checks.
    if (h.size() != 8) return std::nullopt;
    float v[4];
    for (int i = 0; i < 4; ++i) {
        int a = HexDigit(h[2 * i]), b = HexDigit(h[2 * i + 1]);
        if (a < 0 || b < 0) return std::nullopt;
        v[i] = static_cast<float>(a * 16 + b) / 255.0f;
    }
    return Color(v[0], v[1], v[2], v[3]);
}

// The entries of a preset text; nothing (with the parser's warning) when the text is not a preset.
std::optional<std::vector<ColorPickerSave>> ParsePreset(const std::string& text) {
    // The parser and the typed reads below report errors by throwing, so a single field of the
    // wrong type discards the whole preset, not just its entry.
    try {
        nlohmann::json j = nlohmann::json::parse(text);
        if (!j.is_array()) throw std::runtime_error("a preset is an array");
        std::vector<ColorPickerSave> out;
        for (const auto& e : j) {
            // Null entries are skipped first, because value() throws on anything that is not an
            // object.
            if (e.is_null()) continue;
            ColorPickerSave s;
            s.Name = e.value("Name", std::string());
            // A missing index means slot 0.
            s.ColorIndex = e.value("ColorIndex", 0);
            s.Color = e.value("Color", std::string());
            out.push_back(std::move(s));
        }
        return out;
    } catch (const std::exception& e) {
        Log::Warning(std::string("Failed parsing json : ") + e.what());
        return std::nullopt;
    }
}

}  // namespace

// The colour is kept as text, so it is rounded to 8 bits per channel here.
ColorPickerSave::ColorPickerSave(std::string name, int index, const engine::Color& color)
    : Name(std::move(name)), ColorIndex(index), Color(ToHex(color)) {}

// Channel keeps each value within two hex digits, so the text is always nine characters plus the
// terminator. For example, (1, 0.5, 0, 1) gives "#FF8000FF".
std::string ColorPickerSave::ToHex(const engine::Color& c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a));
    return buf;
}

engine::Color ColorPickerSave::GetColor() const { return ParseHtmlColor(Color).value_or(engine::Color(0, 0, 0, 0)); }

// ------------------------------------------------------------------------ 2. applying, saving and loading

ColorPickerScript* ColorPickerScript::Instance() { return _instance; }

void ColorPickerScript::Awake() {
    _instance = this;
    // Bindings that are already set are kept; the material folder is scanned only when there are
    // none.
    if (Bindings.empty()) BindIslandMaterials();
    Console::Register(this, "OpenUAConsole", &ColorPickerScript::OpenUAConsole);
}

void ColorPickerScript::OnDestroy() {
    Console::UnregisterAll(this);
    // The draw handler is registered with the engine, not owned by this component, so it has to be
    // removed here.
    if (_drawHandler >= 0) Engine::RemovePhaseHandler(_drawHandler);
    _drawHandler = -1;
    // Cleared only if it still points here, so a later instance that took over in Awake stays
    // registered.
    if (_instance == this) _instance = nullptr;
}

void ColorPickerScript::BindIslandMaterials() {
    std::error_code ec;
    std::filesystem::path dir = Resources::Root() / "Materials" / "Island";
    std::vector<std::string> names;
    // With the error code, a folder that cannot be opened yields no names instead of throwing.
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
    // Directory order is unspecified; sorting keeps the console list and the saved entries in a
    // stable order.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        auto mat = std::static_pointer_cast<Material>(
            Resources::SharedOwner("Materials/Island/" + n, reflect::TypeOf<Material>()));
        // When there is no shared owner yet, the material is loaded and the owner is asked for
        // again.
        if (!mat) {
            Resources::Load<Material>("Materials/Island/" + n);
            mat = std::static_pointer_cast<Material>(
                Resources::SharedOwner("Materials/Island/" + n, reflect::TypeOf<Material>()));
        }
        // Each material gets a single slot, so only index 0 is valid for bindings made here.
        if (mat) Bindings.push_back({n, mat, {"_Color"}});
    }
}

// The first binding of that name wins. The pointer goes into Bindings, so it must not be kept
// across a change to that vector.
const ColorPickerBinding* ColorPickerScript::GetBindingByName(const std::string& name) const {
    for (const auto& b : Bindings)
        if (b.Name == name) return &b;
    return nullptr;
}

int ColorPickerScript::GetBindingIndexByName(const std::string& name) const {
    for (size_t i = 0; i < Bindings.size(); ++i)
        if (Bindings[i].Name == name) return static_cast<int>(i);
    return -1;
}

void ColorPickerScript::SetColorByName(const std::string& name, int colorIndex, const engine::Color& color) {
    const ColorPickerBinding* b = GetBindingByName(name);
    // Unknown names, missing materials and out-of-range slots are ignored, so a preset may mention
    // materials that are not bound.
    if (!b || !b->Mat || colorIndex < 0 || colorIndex >= static_cast<int>(b->Colors.size())) return;
    b->Mat->SetColor(b->Colors[colorIndex], color);
}

engine::Color ColorPickerScript::GetColorByName(const std::string& name, int colorIndex) const {
    const ColorPickerBinding* b = GetBindingByName(name);
    if (!b || !b->Mat || colorIndex < 0 || colorIndex >= static_cast<int>(b->Colors.size()))
        return engine::Color::white();
    return b->Mat->GetColor(b->Colors[colorIndex]);
}

void ColorPickerScript::ApplyEntries(const std::vector<ColorPickerSave>& entries) {
    // Entries apply in order, so the last one for a slot wins.
    for (const ColorPickerSave& e : entries) SetColorByName(e.Name, e.ColorIndex, e.GetColor());
}

void ColorPickerScript::Apply(const std::string& preset) {
    // The whole text is parsed before anything is applied, so a malformed preset leaves every
    // colour as it was.
    if (auto entries = ParsePreset(preset)) ApplyEntries(*entries);
}

bool ColorPickerScript::Load(const std::string& path) {
    auto full = JSONUtils::DataPath(path);
    std::error_code ec;
    if (!full || !std::filesystem::exists(*full, ec)) return false;
    auto text = JSONUtils::ReadText(path);
    if (!text) return false;
    auto entries = ParsePreset(*text);
    if (!entries) return false;
    ApplyEntries(*entries);
    // True means the file was read and parsed, even if no entry matched a binding.
    return true;
}

bool ColorPickerScript::Save(const std::string& path) const {
    // The ordered variant keeps the keys in insertion order; the plain json type would sort them.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& b : Bindings)
        for (size_t i = 0; i < b.Colors.size(); ++i) {
            ColorPickerSave s(b.Name, static_cast<int>(i), GetColorByName(b.Name, static_cast<int>(i)));
            nlohmann::ordered_json e;
            e["Name"] = s.Name;
            e["ColorIndex"] = s.ColorIndex;
            e["Color"] = s.Color;
            list.push_back(std::move(e));
        }
    return JSONUtils::WriteText(list.dump(), path, false);
}

bool ColorPickerScript::OnSaveClicked(const std::string& presetName) { return Save(presetName + ".json"); }

bool ColorPickerScript::OnLoadClicked(const std::string& presetName) { return Load(presetName + ".json"); }

// ------------------------------------------------------------------------------------------ 3. the console

void ColorPickerScript::SetCurrentColorBinding(const std::string& name) {
    // Back to the first slot, as the newly selected binding may have fewer slots than the previous
    // one.
    _currentColorIndex = 0;
    _currentBinding = name;
}

void ColorPickerScript::SetCurrentColorIndex(int index) { _currentColorIndex = index; }

void ColorPickerScript::UAChangeColor(const engine::Color& color) {
    if (_currentBinding.empty()) return;
    SetColorByName(_currentBinding, _currentColorIndex, color);
}

void ColorPickerScript::OpenUAConsole() {
    _open = true;
    // The handler is added once and stays after the console closes; DrawConsole then returns
    // early, and reopening only sets the flag.
    if (_drawHandler < 0) {
        Ref<ColorPickerScript> self(this);
        _drawHandler = Engine::AddPhaseHandler(
            FramePhase::Draw,
            [self] {
                // The reference is tested on each call, so nothing is drawn through a component
                // that is gone.
                if (self) self->DrawConsole();
            },
            50);
    }
}

void ColorPickerScript::OnCloseClicked() { _open = false; }

void ColorPickerScript::DrawConsole() {
    if (!_open || !ImGui::GetCurrentContext()) return;
    ImGui::SetNextWindowSize(ImVec2(440, 420), ImGuiCond_FirstUseEver);
    // ImGui clears this local flag when the window's close button is pressed; it is acted on after
    // End().
    bool open = true;
    if (ImGui::Begin("Island colours", &open)) {
        // The negative height leaves room for two rows of widgets under the list, where the preset
        // controls go.
        ImGui::BeginChild("bindings", ImVec2(160, -ImGui::GetFrameHeightWithSpacing() * 2), true);
        for (const auto& b : Bindings) {
            engine::Color c = GetColorByName(b.Name, 0);
            // The "##" prefix hides the label while still giving each swatch its own ImGui id.
            ImGui::ColorButton(("##" + b.Name).c_str(), ImVec4(c.r, c.g, c.b, c.a), ImGuiColorEditFlags_NoTooltip,
                               ImVec2(14, 14));
            ImGui::SameLine();
            if (ImGui::Selectable(b.Name.c_str(), b.Name == _currentBinding)) SetCurrentColorBinding(b.Name);
        }
        ImGui::EndChild();
        ImGui::SameLine();
        ImGui::BeginGroup();
        // Looked up by name on every draw; the hint below appears when nothing is selected or the
        // name is not bound.
        if (const ColorPickerBinding* b = GetBindingByName(_currentBinding)) {
            for (size_t i = 0; i < b->Colors.size(); ++i) {
                if (i) ImGui::SameLine();
                if (ImGui::RadioButton(std::to_string(i).c_str(), _currentColorIndex == static_cast<int>(i)))
                    SetCurrentColorIndex(static_cast<int>(i));
            }
            engine::Color c = GetColorByName(_currentBinding, _currentColorIndex);
            float rgba[4] = {c.r, c.g, c.b, c.a};
            // ColorPicker4 returns true only when the user changes the value, so the material is
            // written only then.
            if (ImGui::ColorPicker4("##picker", rgba, ImGuiColorEditFlags_AlphaBar))
                UAChangeColor(engine::Color(rgba[0], rgba[1], rgba[2], rgba[3]));
        } else {
            ImGui::TextUnformatted("Pick a colour on the left.");
        }
        ImGui::EndGroup();
        if (!PresetNames.empty()) {
            // PresetNames is public and may shrink between draws, so the choice is brought back
            // into range before it is used as an index. The emptiness test above keeps the upper
            // bound from being -1.
            _presetChoice = std::clamp(_presetChoice, 0, static_cast<int>(PresetNames.size()) - 1);
            ImGui::SetNextItemWidth(160);
            if (ImGui::BeginCombo("##preset", PresetNames[_presetChoice].c_str())) {
                for (size_t i = 0; i < PresetNames.size(); ++i)
                    if (ImGui::Selectable(PresetNames[i].c_str(), static_cast<int>(i) == _presetChoice))
                        _presetChoice = static_cast<int>(i);
                // ImGui requires EndCombo only when BeginCombo returned true.
                ImGui::EndCombo();
            }
            ImGui::SameLine();
            if (ImGui::Button("Save")) OnSaveClicked(PresetNames[_presetChoice]);
            ImGui::SameLine();
            if (ImGui::Button("Load")) OnLoadClicked(PresetNames[_presetChoice]);
        }
    }
    // End() must match Begin() even when Begin() returned false for a collapsed window, so it
    // stays outside the if.
    ImGui::End();
    if (!open) OnCloseClicked();
}

}  // namespace farm
