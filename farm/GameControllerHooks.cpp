// The controller's small services: the normal-play test, the HUD and scene switches, the skin cut-scene
// entry points, the pets' switch, and the debug commands that go with them.
//
// Contents:
//   normal play    IsInNormalGameplay
//   switches       the VIP diorama, the HUD, the world signs, the hat, the simple character, the rating
//   cut-scene      ShowSkinDiorama, CloseSkinDiorama
//   pets           the save's switch
//   commands       registration, with the haptic kinds by name

#include "characters/PlayerController.h"
#include "engine/console/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/reflect/Builder.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/services/Log.h"
#include "engine/ui/Canvas.h"
#include "characters/HumanSkin.h"
#include "farm/GameController.h"
#include "monetization/AdsManager.h"
#include "monetization/Offers.h"
#include "ui/GachaRoot.h"
#include "ui/MiniMap.h"
#include "ui/UIController.h"

namespace farm {

using engine::Console;
using engine::GameObject;

// ---- Normal play ----

bool GameController::IsInNormalGameplay() {
    GameController* gc = Instance();
    PlayerController* player = gc ? gc->Player.get() : nullptr;
    MiniMapController* map = MiniMapController::Instance();
    return player && !player->IsFreeze && !gc->IsInMiniGame && !(map && map->IsActive());
}

// ---- Switches ----

void GameController::SetVIPDioramaState(bool state) {
    // The diorama is the booth the VIP popup films (the HUD spawns it with its popups).
    if (!Diorama.get())
        if (VIPBooth* booth = GameObject::FindObjectOfType<VIPBooth>(true)) Diorama = booth->transform()->root()->gameObject();
    if (GameObject* diorama = Diorama.get()) diorama->SetActive(state);
}

void GameController::HideUI(bool hide) {
    UIController* ui = UIController::Instance();
    if (ui && ui->CanvasGroup) ui->CanvasGroup->SetAlpha(hide ? 0.0f : 1.0f);
    if (hide)
        if (AdsManager* ads = AdsManager::Instance()) ads->StopBanner();
}

void GameController::ToggleSigns(bool on) {
    UIController* ui = UIController::Instance();
    if (ui && ui->SignRoot) ui->SignRoot->gameObject()->SetActive(on);
}

void GameController::SetHatVisible(bool visible) {
    GameObject* hat = GameObject::Find("Hat");
    if (!hat) return;
    if (engine::MeshRenderer* renderer = hat->GetComponent<engine::MeshRenderer>()) renderer->SetEnabled(visible);
}

void GameController::TryShowRating() { TryShowingRating(true); }

void GameController::SetSimpleCharacter(const std::string& color) {
    if (GameObject* hat = GameObject::Find("Hat")) hat->SetActive(false);
    engine::Color c;
    if (!engine::ColorUtility::TryParseHtmlString(color, c)) return;
    PlayerController* player = Player.get();
    HumanSkin* skin = player ? player->SkinInstance.get() : nullptr;
    if (engine::Renderer* body = skin ? skin->SMRenderer.get() : nullptr)
        if (const std::shared_ptr<engine::Material>& m = body->material()) m->SetColor(c);
}

// ---- The skin cut-scene ----

void GameController::ShowSkinDiorama(const std::string& skinID, std::function<void()> callback) {
    GameObject* go = GachaDiorama.get();
    GachaRoot* gacha = go ? go->GetComponent<GachaRoot>() : nullptr;
    if (!gacha) {
        engine::Log::Warning("GameController> No skin cut-scene in the scene");
        if (callback) callback();
        return;
    }
    gacha->Init(skinID, std::move(callback));
}

void GameController::CloseSkinDiorama() {
    GameObject* go = GachaDiorama.get();
    if (GachaRoot* gacha = go ? go->GetComponent<GachaRoot>() : nullptr) gacha->Close();
}

// ---- Commands ----

void GameController::RegisterHookCommands() {
    Console::Register(this, "HideUI", &GameController::HideUI).Params({"hide"});
    Console::Register(this, "ToggleSigns", &GameController::ToggleSigns).Params({"on"});
    Console::Register(this, "SetHatVisible", &GameController::SetHatVisible).Params({"visible"});
    Console::Register(this, "TryShowRating", &GameController::TryShowRating);
    Console::Register(this, "SetSimpleCharacter", &GameController::SetSimpleCharacter).Params({"color"});
    Console::Register(this, "TriggerHaptics", &GameController::TriggerHaptics).Params({"kind"});
    // A console line cannot give the callback: the scene simply ends.
    Console::Register(this, "ShowSkinDiorama", [this](const std::string& skinID) { ShowSkinDiorama(skinID, nullptr); })
        .Params({"skinID"})
        .Choices(0, [] { return AllSkins(); });
    Console::Register(this, "CloseSkinDiorama", &GameController::CloseSkinDiorama);
}

namespace {
const auto HAPTIC_FEEDBACK_TYPE = engine::reflect::Enum<HapticFeedbackType>("HapticFeedbackType")
                                      .Value("SelectionChange", HapticFeedbackType::SelectionChange)
                                      .Value("ImpactLight", HapticFeedbackType::ImpactLight)
                                      .Value("ImpactMedium", HapticFeedbackType::ImpactMedium)
                                      .Value("ImpactHeavy", HapticFeedbackType::ImpactHeavy)
                                      .Value("Success", HapticFeedbackType::Success)
                                      .Value("Warning", HapticFeedbackType::Warning)
                                      .Value("Failure", HapticFeedbackType::Failure)
                                      .Value("None", HapticFeedbackType::None);
}  // namespace

}  // namespace farm
