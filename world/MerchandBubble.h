#pragma once
// The HUD's one speech bubble: a screen panel that follows one world object 4 units above it, with a plain
// message, a merchant's crop list or a special character's layout. Whoever opens it for its own
// transform takes it over; whoever closes it closes it for everybody.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "framework/HugeNumber.h"

namespace engine {
class Image;
class Sprite;
class Text;
}  // namespace engine

namespace farm {

class CropData;

// The UI holder of a crop's icon, price and level in the bubble.
class CropIcon : public engine::Component {
public:
    ENGINE_COMPONENT(CropIcon)
    engine::Ref<engine::Image> BG;
    engine::Ref<engine::Image> Icon;
    engine::Ref<engine::Text> Text;
    engine::Ref<engine::Text> CropLevelText;
    engine::Ref<engine::Image> CropLevelRoot;
};

class MerchandBubble : public engine::Component {
public:
    ENGINE_COMPONENT(MerchandBubble)

    engine::Ref<engine::GameObject> StringAndIconRoot;
    std::vector<engine::Ref<CropIcon>> Icons;
    engine::Ref<engine::Transform> IconsRoot;
    engine::Ref<engine::GameObject> StringOnlyRoot;
    engine::Ref<engine::Text> MessageText;
    engine::Ref<engine::GameObject> SpecialPNJRoot;
    engine::Ref<engine::Transform> StuffRoot;
    engine::Ref<engine::Text> SpecialPNJMessageText;
    engine::Ref<engine::GameObject> StuffTextPrefab;
    engine::Ref<engine::GameObject> StuffPictoPrefab;
    std::shared_ptr<engine::Sprite> CoinSprite;
    std::shared_ptr<engine::Sprite> BarnSprite;
    std::shared_ptr<engine::Sprite> TreeSprite;
    std::vector<std::shared_ptr<engine::Sprite>> ResourcesSprites;

    // The HUD's bubble (the last one created).
    static MerchandBubble* Instance();
    void Awake() override;

    engine::Transform* Target() const { return _target.get(); }
    void Active(const std::string& text, engine::Transform* target);
    void Active(const std::vector<CropData*>& crops, engine::Transform* target);
    void ActivateCowBoyBubble(const std::vector<std::pair<std::string, int>>& cbd, engine::Transform* target);
    void ActivateBarnManBubble(float ratio, engine::Transform* target);
    void ActivateTreeManBubble(const std::string& text, float treeFullnessRatio, engine::Transform* target);
    void ActivateSuperMerchandBubble(const HugeNumber& amount, engine::Transform* target);
    void ActivateFishermanBubble(const std::string& text, float ratio, engine::Transform* target);
    void Desactive();

    // The localized "X%Full" with ratio x 100 to the nearest whole number (0 for not a number).
    static std::string PercentageText(float ratio);

    void LateUpdate() override;

private:
    bool SpecialPNJInit(const std::string& text, engine::Transform* target);
    void ClearStuff();
    void AddPicto(const std::shared_ptr<engine::Sprite>& sprite, bool first);
    engine::Text* AddFigure(const std::string& text, bool first);
    void Place();

    engine::Ref<engine::Transform> _target;
};

}  // namespace farm
