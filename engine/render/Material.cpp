/*
 * Keeps named float and colour parameters in sorted maps, for materials and property blocks alike.
 * Setters overwrite an existing entry, while getters return a fallback for an unknown name and
 * insert nothing.
 */
#include "engine/render/Material.h"

namespace engine {

Material::Material(ShaderKind shader, Color color) : _shader(shader) { _colors["_Color"] = color; }

void Material::SetFloat(std::string_view name, float value) { _floats.insert_or_assign(std::string(name), value); }

float Material::GetFloat(std::string_view name) const {
    auto it = _floats.find(name);
    return it == _floats.end() ? 0.0f : it->second;
}

void Material::SetColor(std::string_view name, Color value) { _colors.insert_or_assign(std::string(name), value); }

Color Material::GetColor(std::string_view name) const {
    auto it = _colors.find(name);
    return it == _colors.end() ? Color::clear() : it->second;
}

// A name counts once it has been set, even to 0 or clear, which the getters alone cannot tell from
// a missing one.
bool Material::HasProperty(std::string_view name) const {
    return _floats.find(name) != _floats.end() || _colors.find(name) != _colors.end();
}

float MaterialPropertyBlock::GetFloat(std::string_view name) const {
    auto it = _floats.find(name);
    return it == _floats.end() ? 0.0f : it->second;
}

Color MaterialPropertyBlock::GetColor(std::string_view name) const {
    auto it = _colors.find(name);
    return it == _colors.end() ? Color::clear() : it->second;
}

}  // namespace engine
