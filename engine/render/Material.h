// How a surface is drawn: a shader kind, a main colour and texture, and named float and colour parameters
// ("_Color", "_EmissionColor", "_ExtrusionZ"...). Materials are shared by pointer; a renderer's material()
// makes its own copy, sharedMaterial() is the one every user sees. A MaterialPropertyBlock overrides
// parameters for one renderer without a copy.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/math/Color.h"

namespace engine {

class Texture2D;

// Lit: the directional light, ambient, shadows and fog, times the vertex colours. Unlit: colour, texture
// and vertex colours as they are. Sprite: unlit, alpha blended, drawn after opaque geometry.
// VertexColor: lit, for meshes whose look lives in their vertex colours.
enum class ShaderKind { Lit, Unlit, Sprite, VertexColor };

class Material : public std::enable_shared_from_this<Material> {
public:
    explicit Material(ShaderKind shader = ShaderKind::Lit, Color color = Color::white());
    Material(const Material&) = default;
    Material& operator=(const Material&) = default;

    static std::shared_ptr<Material> Create(ShaderKind shader = ShaderKind::Lit, Color color = Color::white()) {
        return std::make_shared<Material>(shader, color);
    }

    const std::string& name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    ShaderKind shader() const { return _shader; }
    void SetShader(ShaderKind shader) { _shader = shader; }

    // The "_Color" parameter.
    Color color() const { return GetColor("_Color"); }
    void SetColor(Color c) { SetColor("_Color", c); }

    void SetFloat(std::string_view name, float value);
    // 0 for a parameter that was never set.
    float GetFloat(std::string_view name) const;
    void SetColor(std::string_view name, Color value);
    // Clear (0, 0, 0, 0) for a parameter that was never set; "_Color" always exists.
    Color GetColor(std::string_view name) const;
    bool HasProperty(std::string_view name) const;

    const std::shared_ptr<Texture2D>& mainTexture() const { return _mainTexture; }
    void SetMainTexture(std::shared_ptr<Texture2D> texture) { _mainTexture = std::move(texture); }

    // Drawn blended after opaque geometry: sprites, and any material whose colour is not fully opaque.
    bool isTransparent() const { return _shader == ShaderKind::Sprite || color().a < 0.999f; }

    const std::map<std::string, float, std::less<>>& floats() const { return _floats; }
    const std::map<std::string, Color, std::less<>>& colors() const { return _colors; }

private:
    std::string _name;
    ShaderKind _shader;
    std::map<std::string, float, std::less<>> _floats;
    std::map<std::string, Color, std::less<>> _colors;
    std::shared_ptr<Texture2D> _mainTexture;
};

// Per-renderer overrides of material parameters, read back and written without copying the material.
class MaterialPropertyBlock {
public:
    void SetFloat(std::string_view name, float value) { _floats.insert_or_assign(std::string(name), value); }
    void SetColor(std::string_view name, Color value) { _colors.insert_or_assign(std::string(name), value); }
    // 0 / clear when not set in the block.
    float GetFloat(std::string_view name) const;
    Color GetColor(std::string_view name) const;
    bool HasFloat(std::string_view name) const { return _floats.find(name) != _floats.end(); }
    bool HasColor(std::string_view name) const { return _colors.find(name) != _colors.end(); }
    bool isEmpty() const { return _floats.empty() && _colors.empty(); }
    void Clear() { _floats.clear(), _colors.clear(); }

private:
    std::map<std::string, float, std::less<>> _floats;
    std::map<std::string, Color, std::less<>> _colors;
};

}  // namespace engine
