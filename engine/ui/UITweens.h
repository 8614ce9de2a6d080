// Tweens of UI values: anchored position, size, colour and alpha of graphics, canvas-group alpha, shadow
// colour and image fill. Each dies with the component it moves (use the engine's DOScale for scale).
#pragma once

#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace engine {

Tween DOAnchorPos(RectTransform* t, Vector2 to, float duration);
Tween DOAnchorPosX(RectTransform* t, float to, float duration);
Tween DOAnchorPosY(RectTransform* t, float to, float duration);
Tween DOAnchorPos3D(RectTransform* t, const Vector3& to, float duration);
Tween DOSizeDelta(RectTransform* t, Vector2 to, float duration);
Tween DOPunchAnchorPos(RectTransform* t, Vector2 punch, float duration, int vibrato = 10, float elasticity = 1.0f);
Tween DOColor(Graphic* g, const Color& to, float duration);
Tween DOFade(Graphic* g, float alpha, float duration);
Tween DOFade(CanvasGroup* g, float alpha, float duration);
Tween DOColor(Shadow* s, const Color& to, float duration);
Tween DOFade(Shadow* s, float alpha, float duration);
Tween DOFillAmount(Image* image, float to, float duration);

}  // namespace engine
