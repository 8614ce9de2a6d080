#pragma once
// The HUD's generated art (tools/uiart): the rounded rectangles are drawn nine-sliced with their corner
// radius as the border.

#include <memory>

namespace engine {
class GameObject;
class Sprite;
}  // namespace engine

namespace farm::HudArt {

// The corner radius, in pixels, of every "Round*" sprite the art tool draws.
inline constexpr float ROUND_BORDER = 28.0f;

// The bordered form of a "Round*" sprite (the same sprite for any other).
std::shared_ptr<engine::Sprite> Sliced(const std::shared_ptr<engine::Sprite>& sprite);
// Gives every image under `root` showing a "Round*" sprite its bordered form.
void SliceRoundSprites(engine::GameObject* root);

}  // namespace farm::HudArt
