#pragma once
// The game's HUD root, derived from the framework's IdleUI: the one door to the screen.
//
// Sections (one source file each):
//   UIController.cpp         creation and start, the device layout, the counters, the per-frame work, the
//                            back key and the quit confirmation, the click ripple, binding the HUD prefab
//   UIControllerScreens.cpp  the shop and other full-screen panels, the mini-game screen, messages, the
//                            context-button requests forwarded to the tool box, world signs
//   UIControllerGains.cpp    the inventory column, the flying sprites, the floating gain texts

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "characters/FarmerHud.h"
#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/tween/Tween.h"
#include "framework/HugeNumber.h"
#include "framework/IdleUI.h"

namespace engine {
class Image;
class Sprite;
class Text;
class Transform;
class RectTransform;
class CanvasGroup;
}  // namespace engine

namespace farm {

class CropData;
class HumanController;
class CustomButton;
class Field;
class FieldSign;
class Barn;
class BarnHUD;
class FlySprite;
class HumanController;
class PopUpRecap;
class SkinSelector;
class InventoryCell;
class MerchandBubble;
class PopupWorker;
class ToolBox;
class IDetectable;
class IFishingSpotTarget;
class InteractionButtonRV;
class Tree;

using ToolBoxRef = engine::Ref<ToolBox>;

class UIController : public IdleUI, public IFarmerHud {
public:
    ENGINE_COMPONENT(UIController)
    UIController() = default;
    UIController(const UIController& other);
    ~UIController() override;

    // The scene's HUD; none until it exists.
    static UIController* Instance() { return _instance; }

    // ---- Elements (bound from the HUD prefab, see BindHud) ----
    ToolBoxRef ToolBox;
    engine::Ref<engine::GameObject> FlySpritePrefab;
    engine::Ref<engine::CanvasGroup> CanvasGroup;
    engine::Ref<engine::GameObject> GameScreen;
    engine::Ref<engine::RectTransform> Header;
    engine::Ref<engine::GameObject> MarchandGainPrefab;
    engine::Ref<engine::Transform> SpritesRoot;
    engine::Ref<engine::GameObject> ButtonRoot;
    engine::Ref<engine::GameObject> MiniGameScreen;
    engine::Ref<engine::GameObject> MiniGameProgressBar;
    engine::Ref<engine::GameObject> MiniGameButtonsRoot;
    engine::Ref<CustomButton> CloseMiniGameButton;
    engine::Ref<engine::Text> MinigameText;
    engine::Ref<engine::Image> MinigameFillBar;
    std::vector<engine::Ref<InventoryCell>> Inventory;
    engine::Ref<engine::GameObject> InventoryCellPrefab;
    engine::Ref<engine::RectTransform> InventoryContent;
    engine::Ref<engine::RectTransform> InventoryRoot;
    engine::Ref<engine::RectTransform> InventoryScaleRoot;
    engine::Ref<engine::GameObject> InventorySwapButton;
    engine::Ref<engine::GameObject> InventorySwapButtonBaseRoot;
    engine::Ref<engine::GameObject> InventorySwapButtonBackRoot;
    engine::Ref<engine::Text> CoinText;
    engine::Ref<engine::RectTransform> CoinRoot;
    engine::Ref<engine::Text> ParcelText;
    engine::Ref<engine::RectTransform> ParcelRoot;
    engine::Ref<engine::Text> HCText;
    engine::Ref<engine::RectTransform> HCRoot;
    engine::Ref<engine::GameObject> HCPlusIcon;
    engine::Ref<engine::Transform> SignRoot;
    // The template of a world sign (a FieldSign), copied under SignRoot.
    engine::Ref<engine::GameObject> Sign;
    // The barns' panels (BarnHUD) and their template.
    engine::Ref<engine::Transform> BarnHUDRoot;
    engine::Ref<engine::GameObject> BarnHUDPrefab;
    // The shop screen (a full-screen panel over the gameplay screen) and its HUD button.
    engine::Ref<engine::GameObject> ShopPanel;
    engine::Ref<engine::GameObject> ShopButton;
    engine::Ref<engine::GameObject> BikeButton;
    // The super-farmer boost's remaining time ("mm:ss") and its two bars: the first jumps to a bought
    // fill, the second catches up with it (TweenSFBars).
    engine::Ref<engine::Text> SFTimer;
    engine::Ref<engine::Image> SFFillBar1, SFFillBar2;
    // The free-chest badge on the shop button.
    engine::Ref<engine::GameObject> Pastille;
    engine::Ref<engine::GameObject> AsyncRoot;
    engine::Ref<engine::GameObject> PopUpSettings;
    // The welcome-back popup and the shop's skins tab (UIControllerPopups.cpp makes them when the HUD
    // prefab has none).
    engine::Ref<farm::PopUpRecap> PopUpRecap;
    engine::Ref<SkinSelector> SkinScreen;
    std::shared_ptr<engine::Sprite> CoinSprite, HCSprite;
    // The parcel counter's picture: what flies to it when a parcel unlocks.
    std::shared_ptr<engine::Sprite> ParcelSprite;
    // Pictures of messages: the account message (the farm's animals), the starter pack's gift and the
    // sign-in prompt; LoadMessagePictures fills those the scene leaves empty.
    std::shared_ptr<engine::Sprite> AnimalsSprite, StarterPackPopupIcon, LogInSprite;
    void LoadMessagePictures();
    // The HUD's one speech bubble (merchants, characters, the owl, workers).
    engine::Ref<MerchandBubble> Bubble;
    // The one worker popup.
    engine::Ref<farm::PopupWorker> PopupWorker;
    engine::Ref<engine::Image> RiddleImage;
    float RiddleSizeMin = 1, RiddleSizeMax = 2.5f, RiddleTime = 0.5f;
    bool IsTablet = false;

    // Binds the elements above from a HUD made from the HUD prefab, by their paths in it.
    void BindHud(engine::GameObject* hud);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

    // ---- Hub ----
    void OnInitialized();
    void OnTutoEnded();
    void RefreshCoin(const HugeNumber& newAmount);
    void RefreshParcel(int newAmount);
    void RefreshHC();
    // Super-farmer time was bought: the first bar at the new fill at once, the second following it over
    // 0.5 s on the fixed-step clock; meanwhile the per-frame refresh leaves both bars alone.
    void TweenSFBars(float fillAmount);
    bool IsTweeningSFBars() const { return _sfFillTween.IsActive(); }
    void TriggerRiddle();
    void TriggerRiddle(const engine::Vector3& position);
    void CheckDevice() override;
    // The screen shape's classes: a tablet up to 1.61 (height / width, inclusive), tall above 2.0444443.
    static bool IsTabletRatio(float ratio) { return ratio <= 1.61f; }
    static bool IsTallRatio(float ratio) { return ratio > TALL_PHONE_RATIO; }
    void HandleBackButton() override;

    // ---- Screens ----
    // The shop on a panel (0 offers, 1 hard currency, 2 soft currency, 3 the skins of `skinOwner`).
    void OpenShop(int panelIdx = 0, HumanController* skinOwner = nullptr);
    void CloseShop();
    bool IsShopOpened() const;
    void OpenPopUpSettings();
    void ShowUnlockSkinTuto();
    void OpenSkinScreen(HumanController* skinOwner);
    void CloseSkinScreen();
    PopUpInfo* ShowLocMessage(const std::string& description, const std::string& acceptButton,
                              PopUpInfo::PopupCompleteCallback callback);
    PopUpInfo* ShowLocMessage(const std::string& description, const std::string& acceptButton,
                              const std::string& declineButton, std::shared_ptr<engine::Sprite> sprite,
                              PopUpInfo::PopupCompleteCallback callback);
    void HideAll();
    void ShowMiniGameScreen();
    void QuitMiniGameScreen();
    // The back key's way out of a mini-game: the farm controller ends the running one.
    void OnClick_CloseMiniGame();
    // A new world sign for a field or a fruit tree; its owner removes it with FieldSign::Destroy.
    FieldSign* ShowSign(Field* field);
    FieldSign* ShowSign(Tree* tree, engine::Transform* root);
    void ClearFieldsSigns();
    // A barn's panel under BarnHUDRoot, off screen until the barn places it; the barn keeps it.
    BarnHUD* SpawnHUDForBarn(Barn* barn);
    // The barn upgrade popup (PopupWorker.cpp): opens in normal play only.
    bool IsWorkerPopupOpen() const;
    bool OpenWorkerPopup(Barn* barn);
    void CloseWorkerPopup();

    // ---- Context buttons (what the farmer asks) ----
    void ProposeTool(engine::Component* target, ToolState tool) override;
    void ProposeHydravion(engine::Component* seaplane) override;
    void TryProposePNJButton(engine::Component* character) override;
    void TryProposeFishing(engine::Component* spot) override;
    void Hidetool() override;
    bool WasContainingPNJ() const override;
    void HideTutoHand() override;
    bool IsPointerOverMiniMap() const override;  // UIControllerMiniMap.cpp
    // The back key closes the open map (with its sound); false when the map is closed.
    bool CloseMiniMapWithBackButton();

    // ---- The fishing game's screen pieces (UIControllerFishing.cpp) ----
    // Another throw, for a rewarded ad: the mini-game screen's golden button with the spot's picture.
    void TryProposeFishAgain(IFishingSpotTarget* spot, std::function<void()> onClickDelegate);
    // The full-screen fade image of the fishing start (made on first use, above the rest of the HUD).
    engine::Image* TravelTransitionImage();
    engine::Ref<InteractionButtonRV> MiniGameInteractionRVButton;

    // ---- Inventory column ----
    void RefreshInventory(CropData* type, int amount);
    // Most valuable first, by the loaded island's prices.
    void ReorderInventory();
    void ToggleInventoryGains();
    void CloseInventoryGains();
    void RefreshGains();
    bool HasInventoryCell(CropData* data) const;
    InventoryCell* CellOf(CropData* data) const;
    void RemoveCell(CropData* type, bool reorder);
    void ClearInventory();
    bool ShowsInventoryGains() const { return _isShowingGainInInventory; }
    // The column's scale for `cells` cells of `spacing` in a parent `height` high (1 without cells).
    static float ColumnScale(float height, float spacing, int cells);

    // ---- Flights and floating texts ----
    using TweenCallback = std::function<void()>;
    void FlySprite(const engine::Vector3& startPosWorld, engine::RectTransform* endPosRT,
                   std::shared_ptr<engine::Sprite> sprite, float scale, float duration, float delay, bool backWard,
                   bool tweenScaleToOne, TweenCallback onComplete);
    void FlySprite(engine::RectTransform* startRT, engine::RectTransform* endPosRT,
                   std::shared_ptr<engine::Sprite> sprite, float scale, float duration, float delay, bool backWard,
                   bool tweenScaleToOne, TweenCallback onComplete);
    // The product's icon flies between a world point and its inventory cell; onComplete runs on arrival.
    void FlyCrop(CropData* type, const engine::Vector3& startPosWorld, float duration, float delay, bool toInventory,
                 bool tweenScale, std::function<void()> onComplete);
    void FlyCoin(const engine::Vector3& startPosWorld, float scale, float duration, float delay);
    void FlyParcel(const engine::Vector3& startPosWorld, std::shared_ptr<engine::Sprite> sprite, float scale,
                   float duration, float delay);
    void FlyHC(const engine::Vector3& startPosWorld, std::shared_ptr<engine::Sprite> sprite, float scale,
               float duration, float delay);
    farm::FlySprite* GrabFlySprite();
    void DropFlySprite(farm::FlySprite* flySprite);
    // The anchored position in `to`'s space of `from`'s pivot.
    static engine::Vector2 switchToRectTransform(engine::RectTransform* from, engine::RectTransform* to);
    // A point of a flight: each axis moves by its own power of the progress f, so the path curves.
    static engine::Vector2 FlightPoint(engine::Vector2 start, engine::Vector2 end, float f, float px, float py);
    void SpawnPoppingText(const std::string& amount, const engine::Vector3& position);
    void SpawnPoppingText(const std::string& amount, const engine::Vector3& position, const engine::Color& color,
                          float scale, bool useCoinPicto);
    void SpawnProduceLevelText(CropData* data, const engine::Vector3& position);
    int FlyingSprites() const { return _flying; }

private:
    // The settings, recap and skin-tab prefabs under the HUD, for a HUD prefab that has none.
    void SpawnPopups(engine::GameObject* hud);
    engine::Ref<engine::Image> _travelTransitionImage;
    // The badge shows exactly while the free chest can be claimed.
    void RefreshFreeChestBadge();
    // The boost's timer and bars, while the boost runs and the timer shows.
    void RefreshSuperFarmerTimer();
    // A flight whose start is the screen point `startScreen` gives (read once, and at each step with
    // backWard).
    void FlyFromScreen(std::function<engine::Vector3()> startScreen, engine::RectTransform* endPosRT,
                       std::shared_ptr<engine::Sprite> sprite, float scale, float duration, float delay, bool backWard,
                       bool tweenScaleToOne, TweenCallback onComplete);

    static UIController* _instance;
    engine::Tween _sfFillTween;  // the running bar tween; none when idle
    bool _isShowingGainInInventory = false;
    std::unique_ptr<Pool<farm::FlySprite*>> _flySpritePool;
    int _flying = 0;
    std::vector<std::function<void()>> _pendingLanding;
};

}  // namespace farm
