/*
 * Swaps borderless sprites whose name starts with "Round" for bordered copies. SliceRoundSprites
 * walks an object's images and asks Sliced for each replacement.
 */
#include "ui/HudArt.h"

#include <map>

#include "engine/core/GameObject.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"

namespace farm::HudArt {

using namespace engine;

std::shared_ptr<Sprite> Sliced(const std::shared_ptr<Sprite>& sprite) {
    if (!sprite || sprite->name().rfind("Round", 0) != 0) return sprite;
    const Vector4& b = sprite->border();
    // A border on one side is enough to leave the sprite as it is.
    if (b.x > 0 || b.y > 0 || b.z > 0 || b.w > 0) return sprite;
    // Weak entries do not keep a copy alive: once nothing uses it, the next request builds
    // another.
    static std::map<const Sprite*, std::weak_ptr<Sprite>> cache;
    if (auto it = cache.find(sprite.get()); it != cache.end())
        if (auto cached = it->second.lock()) return cached;
    auto sliced = Sprite::Create(sprite->texture(), sprite->rect(), sprite->pivot(), sprite->pixelsPerUnit(),
                                 {ROUND_BORDER, ROUND_BORDER, ROUND_BORDER, ROUND_BORDER});
    sliced->SetName(sprite->name());
    cache[sprite.get()] = sliced;
    return sliced;
}

void SliceRoundSprites(GameObject* root) {
    if (!root) return;
    for (Image* image : root->GetComponentsInChildren<Image>(true))
        if (auto s = Sliced(image->sprite()); s != image->sprite()) image->SetSprite(s);
}

}  // namespace farm::HudArt
