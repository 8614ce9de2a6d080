// The HUD's pieces of the fishing game: the offer of another throw and the flash of its start, and the
// full-screen fade.
#include "engine/core/GameObject.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "ui/MiniMap.h"
#include "ui/ToolBox.h"
#include "ui/UIController.h"

namespace farm {

using namespace engine;

void UIController::TryProposeFishAgain(IFishingSpotTarget* spot, std::function<void()> onClickDelegate) {
    GameObject* root = MiniGameButtonsRoot.get();
    if (!spot || !root) return;
    if (!MiniGameInteractionRVButton) {
        if (GameObject* tpl = Resources::Load<GameObject>("Prefabs/InteractionButtonRV")) {
            GameObject* go = GameObject::Instantiate(tpl, root->transform());
            go->SetActive(true);
            MiniGameInteractionRVButton = go->GetComponent<InteractionButtonRV>();
        }
    }
    if (InteractionButtonRV* button = MiniGameInteractionRVButton.get())
        button->Init(spot->FishingPicto(), std::move(onClickDelegate), "Fishing");
    root->SetActive(true);
}

// The one full-screen fade of the game: the map's (travels, the seaplane, the world buttons, the skin
// scene and the fishing start all fade through it); a scene without the map gets one over the HUD.
Image* UIController::TravelTransitionImage() {
    if (MiniMapController* map = MiniMapController::Instance(); map && map->TravelTransitionImage)
        return map->TravelTransitionImage.get();
    if (_travelTransitionImage) return _travelTransitionImage.get();
    GameObject* screen = MiniGameScreen.get();
    Transform* hud = screen ? screen->transform()->parent() : nullptr;
    if (!hud) return nullptr;
    GameObject* go = CreateUIObject("TravelTransition", hud);
    auto* rt = static_cast<RectTransform*>(go->transform());
    rt->SetAnchors({0, 0}, {1, 1});
    rt->SetOffsetMin({0, 0});
    rt->SetOffsetMax({0, 0});
    Image* image = go->AddComponent<Image>();
    image->raycastTarget = false;
    image->SetColor(Color(1, 1, 1, 0));
    _travelTransitionImage = image;
    return image;
}

}  // namespace farm
