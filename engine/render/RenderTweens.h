// Tweens of drawing values: camera field of view and orthographic size, material colours and floats by
// parameter name, sprite colour and alpha, light intensity, the shadow distance.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/tween/Tween.h"

namespace engine {

class Camera;
class Light;
class Material;
class SpriteRenderer;

Tween DOFieldOfView(Camera* camera, float to, float duration);
Tween DOOrthoSize(Camera* camera, float to, float duration);
Tween DOIntensity(Light* light, float to, float duration);
Tween DOColor(SpriteRenderer* sprite, const Color& to, float duration);
Tween DOFade(SpriteRenderer* sprite, float to, float duration);

// Material tweens hold the material weakly (a material that goes away ends its tween's effect) and carry
// the material's tween id, so KillMaterialTweens stops them all.
Tween DOColor(const std::shared_ptr<Material>& material, const Color& to, float duration,
              std::string property = "_Color");
Tween DOFade(const std::shared_ptr<Material>& material, float to, float duration, std::string property = "_Color");
Tween DOFloat(const std::shared_ptr<Material>& material, float to, std::string property, float duration);
int KillMaterialTweens(const Material* material, bool complete = false);
std::string MaterialTweenId(const Material* material);

// RenderSettings::shadowDistance.
Tween DOShadowDistance(float to, float duration);

}  // namespace engine
