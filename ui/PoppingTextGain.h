#pragma once
// The HUD's floating gain label: the element of the controller's gain pool (a copy of the HUD's
// MarchandGainPrefab under its SpritesRoot). It fades in, grows, rises and fades out, then goes back to
// the pool.

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/tween/Tween.h"

namespace engine {
class CanvasGroup;
class Image;
class Sprite;
class Text;
}  // namespace engine

namespace farm {

class CropData;

class PoppingTextGain : public engine::Component {
public:
    ENGINE_COMPONENT(PoppingTextGain)

    engine::Ref<engine::Text> TextAmount;
    engine::Ref<engine::Image> Icon;
    engine::Ref<engine::CanvasGroup> Group;
    std::shared_ptr<engine::Sprite> CoinPicto;

    // "New!" for a product at level 1, else "LevelUp!", with the product's outlined icon.
    void Init(CropData* data, const engine::Vector3& worldSpacePosition);
    void Init(const std::string& amount, const engine::Vector3& worldSpacePosition);
    void Init(const std::string& amount, const engine::Vector3& worldSpacePosition, const engine::Color& color,
              float scale = 1.4f, bool useCoinPicto = true);
    // 60 for a text of at most 10 characters, else 40.
    static int FontSizeFor(const std::string& text);

private:
    void Init(std::shared_ptr<engine::Sprite> picto, const std::string& text, const engine::Color& textColor,
              const engine::Vector3& worldSpacePosition, float scale);
    engine::Tween _fade;
};

}  // namespace farm
