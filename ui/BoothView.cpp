/*
 * Links a booth's camera to a UI image through one shared render texture, with two free functions
 * that keep no state.
 */
#include "ui/BoothView.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace farm {

using namespace engine;

void FilmInto(Camera* camera, Image* view) {
    if (!camera || !view) return;
    RectTransform* rt = RectTransform::Of(view->transform());
    Vector2 size = rt ? rt->sizeDelta() : Vector2{512, 512};
    // The size is read once, so a view resized later needs another call. A 300.7 by 0 rectangle
    // gives 300 by 16.
    auto texture =
        RenderTexture::Create(std::max(16, static_cast<int>(size.x)), std::max(16, static_cast<int>(size.y)));
    camera->targetTexture = texture;
    view->SetSprite(Sprite::Create(texture));
}

Camera* BoothCameraOf(GameObject* booth) { return booth ? booth->GetComponentInChildren<Camera>(true) : nullptr; }

}  // namespace farm
