// Draws a sprite as a textured quad in the world (drops, markers, icons over the farm), optionally turned
// to face the camera.
#pragma once

#include <memory>

#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace engine {

class SpriteRenderer : public Renderer {
public:
    ENGINE_COMPONENT(SpriteRenderer)
    SpriteRenderer() = default;
    SpriteRenderer(const SpriteRenderer& other);

    const std::shared_ptr<Sprite>& sprite() const { return _sprite; }
    void SetSprite(std::shared_ptr<Sprite> sprite) { _sprite = std::move(sprite); }

    // Multiplies the sprite's pixels (and the material colour).
    Color color = Color::white();
    bool flipX = false;
    bool flipY = false;
    // Turned to face the drawing camera every frame, keeping position and scale.
    bool billboard = false;

    Bounds bounds() const override;
    void CollectDraws(const Camera& camera, std::vector<DrawItem>& out) const override;

private:
    void RebuildQuad() const;

    std::shared_ptr<Sprite> _sprite;
    mutable std::shared_ptr<Mesh> _quad;
    mutable const Sprite* _builtFor = nullptr;
    mutable bool _builtFlipX = false, _builtFlipY = false;
};

}  // namespace engine
