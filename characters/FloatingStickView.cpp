/*
 * Builds a canvas of its own with a ring and a knob, then after each frame's updates shows or
 * hides them from the player's stick state and places them. It only reads the player and never
 * steers it. Positions are worked out in screen pixels and divided by the canvas scale at the end.
 */
#include "characters/FloatingStickView.h"

#include <cmath>

#include "characters/PlayerController.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/reflect/Builder.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace farm {

using namespace engine;

namespace {
// A white disc (filled) or ring on a clear background, drawn once per kind.
std::shared_ptr<Sprite> Circle(bool filled) {
    // Shared by all views and kept for the life of the program: index 0 is the ring, 1 the disc.
    static std::shared_ptr<Sprite> sprites[2];
    auto& sprite = sprites[filled ? 1 : 0];
    if (sprite) return sprite;
    constexpr int SIZE = 128;
    auto texture = std::make_shared<Texture2D>(SIZE, SIZE);
    texture->SetName(filled ? "StickKnob" : "StickRing");
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            // Measured from pixel centres; r is 0 in the middle and 1 at the rim.
            float dx = x + 0.5f - SIZE / 2.0f, dy = y + 0.5f - SIZE / 2.0f;
            float r = std::sqrt(dx * dx + dy * dy) / (SIZE / 2.0f);
            // The factor 24 fades each edge over 1/24 of the radius. The ring's second term clears
            // the inside: at r = 0.5 alpha is 0, at 0.85 it is 0.24, at 0.9 it is 1.
            float a = filled ? Mathf::Clamp01((1.0f - r) * 24.0f)
                             : Mathf::Clamp01((1.0f - r) * 24.0f) * Mathf::Clamp01((r - 0.84f) * 24.0f);
            texture->SetPixel(x, y, Color(1, 1, 1, a));
        }
    texture->Apply();
    sprite = Sprite::Create(texture);
    return sprite;
}

Image* MakeImage(const char* name, Transform* parent, bool filled, float size, Color colour) {
    GameObject* go = CreateUIObject(name, parent);
    RectTransform* rt = RectTransform::Of(go->transform());
    // Both anchors sit at the canvas's (0, 0) corner, so LateUpdate can assign scaled screen
    // positions directly.
    rt->SetAnchors({0, 0}, {0, 0});
    rt->SetSizeDelta({size, size});
    Image* image = go->AddComponent<Image>();
    image->SetSprite(Circle(filled));
    image->SetColor(colour);
    image->raycastTarget = false;
    go->SetActive(false);
    return image;
}
}  // namespace

void FloatingStickView::Start() {
    _player = GetComponentInParent<PlayerController>(true);
    GameObject* canvas = CreateUIObject("StickCanvas");
    canvas->AddComponent<Canvas>()->sortingOrder = 10;
    _canvas = canvas;
    _ring = MakeImage("StickRing", canvas->transform(), false, RingRadius * 2, Color(1, 1, 1, 0.7f));
    // With a radius of 70 the ring is 140 across and the knob 56.
    _knob = MakeImage("StickKnob", canvas->transform(), true, RingRadius * 0.8f, Color(1, 1, 1, 0.85f));
}

void FloatingStickView::LateUpdate() {
    bool show = _player && _player->stickDown() && _player->canMove() && !_player->IsFreeze;
    if (_ring && _ring->gameObject()->activeSelf() != show) _ring->gameObject()->SetActive(show);
    if (_knob && _knob->gameObject()->activeSelf() != show) _knob->gameObject()->SetActive(show);
    if (!show || !_ring || !_knob) return;
    // The floor keeps the divisions below from meeting a zero scale.
    float scale = _canvas ? Mathf::Max(_canvas->GetComponent<Canvas>()->scaleFactor(), 0.0001f) : 1.0f;
    // Multiplying by the dpi gives pixels, the unit of the pointer position.
    Vector2 start = _player->stickStart() * Screen::dpi();
    Vector3 m = Input::mousePosition();
    Vector2 at = Input::touchCount() > 0 ? Input::GetTouch(0).position : Vector2(m.x, m.y);
    Vector2 d = at - start;
    // Limits the knob's centre to the ring's radius in pixels: at scale 2 that is 140, which
    // becomes 70 canvas units again below.
    if (d.magnitude() > RingRadius * scale) d = d.normalized() * (RingRadius * scale);
    RectTransform::Of(_ring->transform())->SetAnchoredPosition(start / scale);
    RectTransform::Of(_knob->transform())->SetAnchoredPosition((start + d) / scale);
}

void FloatingStickView::OnDestroy() {
    // The canvas was not created under this object, so it has to be destroyed explicitly.
    if (_canvas) Object::Destroy(_canvas.get());
}

namespace {
const auto VIEW = reflect::Class<FloatingStickView>("FloatingStickView")
                      .Base<Component>()
                      .Field("RingRadius", &FloatingStickView::RingRadius);
}  // namespace

}  // namespace farm
