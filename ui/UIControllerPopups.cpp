// The HUD's settings and recap popups and the shop's skins tab: made from their own prefabs under the HUD
// when the HUD prefab holds none, and the skins tab opened and closed with the shop; the booths the skins
// tab and the VIP popup film.

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/resources/Resources.h"
#include "characters/HumanController.h"
#include "monetization/Offers.h"
#include "ui/HudArt.h"
#include "ui/PopUpRecap.h"
#include "ui/SkinSelector.h"
#include "ui/UIController.h"

namespace farm {

using namespace engine;

namespace {
// Each is made once for a HUD: its template goes live.
GameObject* Spawn(const char* prefab, Transform* parent) {
    GameObject* go = Resources::TakePrefab(prefab, parent);
    if (!go) return nullptr;
    HudArt::SliceRoundSprites(go);
    return go;
}
}  // namespace

void UIController::SpawnPopups(GameObject* hud) {
    if (!hud) return;
    if (!PopUpSettings) PopUpSettings = Spawn("Prefabs/PopUpSettings", hud->transform());
    if (!PopUpRecap)
        if (GameObject* go = Spawn("Prefabs/PopUpRecap", hud->transform()))
            PopUpRecap = go->GetComponent<farm::PopUpRecap>();
    if (!SkinScreen) {
        Transform* shop = ShopPanel ? ShopPanel->transform() : hud->transform();
        if (GameObject* go = Spawn("Prefabs/SkinSelector", shop)) {
            SkinScreen = go->GetComponent<SkinSelector>();
            // The booth stands in the scene, far from the island; the tab shows what its camera films.
            if (SkinScreen) SkinScreen->UseBooth(Spawn("Prefabs/SkinBooth", nullptr));
        }
    }
    // The VIP popup's diorama stands beside it, hidden until the popup opens.
    if (farm::VIPPopUp* vip = hud->GetComponentInChildren<farm::VIPPopUp>(true))
        if (!GameObject::FindObjectOfType<farm::VIPBooth>(true)) vip->UseBooth(Spawn("Prefabs/VIPBooth", nullptr));
}

void UIController::OpenSkinScreen(HumanController* skinOwner) {
    if (SkinSelector* skins = SkinScreen.get()) skins->Open(skinOwner);
}

void UIController::CloseSkinScreen() {
    if (SkinSelector* skins = SkinScreen.get(); skins && skins->opened()) skins->Close();
}

}  // namespace farm
