// The HUD's screens: the shop and the other full-screen panels, the mini-game screen, localized messages,
// the farmer's context-button requests (forwarded to the tool box) and the world signs.

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/services/Log.h"
#include "farm/GameController.h"
#include "framework/LocalizationManager.h"
#include "monetization/Shop.h"
#include "ui/BarnHUD.h"
#include "ui/CustomButton.h"
#include "ui/FieldSign.h"
#include "ui/ToolBox.h"
#include "ui/TutoManager.h"
#include "ui/MiniMap.h"
#include "ui/UIController.h"
#include "ui/UnlockSkinTuto.h"
#include "world/Barn.h"

namespace farm {

using namespace engine;

namespace {
// The tap hand goes far off screen while a full-screen panel covers the HUD.
void ParkTapHand() {
    // Outside the tutorial the hand is left untouched. CloseShop switches it on again but doesn't
    // restore its position.
    TutoManager* tuto = TutoManager::Instance();
    if (!tuto || !tuto->IsInTutorial() || !tuto->Hand) return;
    tuto->Hand->SetActive(false);
    tuto->Hand->transform()->SetPosition({2000, 0, 0});
}
}  // namespace

// ---- shop ----

void UIController::OpenShop(int panelIdx, HumanController* skinOwner) {
    // The tutorial hand is hidden before the panel opens. A panel with a ShopPanel component opens
    // itself and receives the tab and skin owner; one without it is only switched on, and both
    // arguments go unused.
    if (TutoManager* tuto = TutoManager::Instance()) tuto->HideTutoHand();
    if (farm::ShopPanel* shop = ShopPanel ? ShopPanel->GetComponent<farm::ShopPanel>() : nullptr)
        shop->Open(panelIdx, skinOwner);
    else if (ShopPanel)
        ShopPanel->SetActive(true);
    if (GameScreen) GameScreen->SetActive(false);
    ParkTapHand();
}

void UIController::CloseShop() {
    // The skins tab is closed while the shop is still open; the call does nothing if the tab isn't
    // open.
    CloseSkinScreen();
    if (farm::ShopPanel* shop = ShopPanel ? ShopPanel->GetComponent<farm::ShopPanel>() : nullptr)
        shop->Close();
    else if (ShopPanel)
        ShopPanel->SetActive(false);
    if (GameScreen) GameScreen->SetActive(true);
    TutoManager* tuto = TutoManager::Instance();
    farm::ToolBox* tools = ToolBox.get();
    // The hand comes back only in the tutorial and only while the tool box holds a button for it
    // to point at.
    if (tuto && tuto->IsInTutorial() && tools && !tools->InteractionButtons.empty() && tuto->Hand)
        tuto->Hand->SetActive(true);
}

// Reads the panel's own active flag, so a hidden parent doesn't make the shop count as closed.
bool UIController::IsShopOpened() const { return ShopPanel && ShopPanel->activeSelf(); }

void UIController::OpenPopUpSettings() {
    if (PopUpSettings) PopUpSettings->SetActive(true);
}

void UIController::ShowUnlockSkinTuto() {
    if (UnlockSkinTuto* tuto = GetComponentInChildren<UnlockSkinTuto>(true)) tuto->LaunchTuto();
}

// ---- messages ----

PopUpInfo* UIController::ShowLocMessage(const std::string& description, const std::string& acceptButton,
                                        PopUpInfo::PopupCompleteCallback callback) {
    return ShowLocMessage(description, acceptButton, {}, nullptr, std::move(callback));
}

PopUpInfo* UIController::ShowLocMessage(const std::string& description, const std::string& acceptButton,
                                        const std::string& declineButton, std::shared_ptr<Sprite> sprite,
                                        PopUpInfo::PopupCompleteCallback callback) {
    // Without a localization manager the key itself is shown, so the message still appears. The
    // title is always empty.
    LocalizationManager* loc = LocalizationManager::Instance();
    // An absent key (none or empty) gives an empty text, so a message without a decline key has one button.
    auto text = [loc](const std::string& key) { return key.empty() ? std::string() : loc ? loc->Localize(key) : key; };
    return ShowMessage("", text(description), text(acceptButton), text(declineButton), std::move(sprite),
                       std::move(callback));
}

// ---- mini-game screen ----

void UIController::HideAll() {
    // The list may hold nulls, which the loop skips. The shop and the map aren't touched here.
    for (GameObject* go :
         {GameScreen.get(), MiniGameScreen.get(), MiniGameButtonsRoot.get(),
          CloseMiniGameButton ? CloseMiniGameButton->gameObject() : nullptr})
        if (go) go->SetActive(false);
    if (SignRoot) SignRoot->gameObject()->SetActive(false);
}

void UIController::ShowMiniGameScreen() {
    if (MiniGameScreen) MiniGameScreen->SetActive(true);
    // The map is closed at once so that it doesn't stay open over the mini-game.
    if (MiniMapController* map = MiniMapController::Instance()) map->CloseInstant();
}

void UIController::OnClick_CloseMiniGame() {
    // Only asks the game controller to end the game; the HUD is switched back in
    // QuitMiniGameScreen.
    if (GameController* gc = GameController::Instance()) gc->CloseMiniGame();
}

// Brings back the game screen and the signs that HideAll switched off. The mini-game's buttons
// root and close button keep the state they have.
void UIController::QuitMiniGameScreen() {
    if (GameScreen) GameScreen->SetActive(true);
    if (MiniGameScreen) MiniGameScreen->SetActive(false);
    if (MiniGameProgressBar) MiniGameProgressBar->SetActive(true);
    if (SignRoot) SignRoot->gameObject()->SetActive(true);
    if (MiniMapController* map = MiniMapController::Instance()) map->CloseInstant();
}

// ---- context buttons ----

void UIController::ProposeTool(Component* target, ToolState tool) {
    if (farm::ToolBox* tools = ToolBox.get()) tools->ShowTools(target, static_cast<int>(tool));
}

void UIController::TryProposeFishing(Component* spot) {
    // Fishing has no ToolState of its own here: -1 takes the place of the tool number that
    // ProposeTool passes.
    if (farm::ToolBox* tools = ToolBox.get()) tools->ShowTools(spot, -1);
}

void UIController::ProposeHydravion(Component* seaplane) {
    if (farm::ToolBox* tools = ToolBox.get()) tools->TryShowHydravion(seaplane);
}

void UIController::TryProposePNJButton(Component* character) {
    if (farm::ToolBox* tools = ToolBox.get()) tools->TryProposePNJButton(character);
}

void UIController::Hidetool() {
    if (farm::ToolBox* tools = ToolBox.get()) tools->HideTools();
}

// False when there is no tool box.
bool UIController::WasContainingPNJ() const { return ToolBox && ToolBox->WasContainingPNJ; }

void UIController::HideTutoHand() {
    if (TutoManager* tuto = TutoManager::Instance()) tuto->HideTutoHand();
}

// ---- world signs ----

namespace {
// Gives null when the template, the root or the sign component is missing, and the ShowSign
// methods pass that on. The sign is active before its Init runs.
FieldSign* NewSign(GameObject* tpl, Transform* root) {
    if (!tpl || !root) return nullptr;
    FieldSign* sign = GameObject::Instantiate(tpl, root)->GetComponent<FieldSign>();
    if (sign) sign->gameObject()->SetActive(true);
    return sign;
}
}  // namespace

FieldSign* UIController::ShowSign(Field* field) {
    FieldSign* sign = NewSign(Sign.get(), SignRoot.get());
    if (sign) sign->Init(field);
    return sign;
}

FieldSign* UIController::ShowSign(Tree* tree, Transform* root) {
    // The sign still hangs under SignRoot; the root argument goes only to Init.
    FieldSign* sign = NewSign(Sign.get(), SignRoot.get());
    if (sign) sign->Init(tree, root);
    return sign;
}

BarnHUD* UIController::SpawnHUDForBarn(Barn* barn) {
    GameObject* tpl = BarnHUDPrefab.get();
    // Without a root of their own the barn HUDs share SignRoot, and ClearFieldsSigns then destroys
    // them along with the signs.
    Transform* root = BarnHUDRoot ? BarnHUDRoot.get() : SignRoot.get();
    if (!tpl || !root || !barn) return nullptr;
    GameObject* go = GameObject::Instantiate(tpl, root);
    go->SetName(tpl->name() + "_" + barn->gameObject()->name());
    // A far-off place to wait in, so the HUD doesn't show at the template's position before it is
    // placed.
    go->transform()->SetPosition({1000, 1000, 1000});
    BarnHUD* hud = go->GetComponent<BarnHUD>();
    // Init runs while the object is still active; it is switched off afterwards.
    if (hud) hud->Init(barn);
    // Shown by its barn while the farmer is near.
    go->SetActive(false);
    return hud;
}

void UIController::ClearFieldsSigns() {
    Transform* root = SignRoot.get();
    if (!root) return;
    // Counts down so that a child leaving the list can't shift the indexes still to be visited.
    // Everything under the root goes, whatever its type.
    for (int i = root->childCount() - 1; i >= 0; --i) GameObject::Destroy(root->GetChild(i)->gameObject());
}

}  // namespace farm
