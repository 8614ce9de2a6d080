// The HUD hub: creation and start, binding the HUD prefab, the device layout, the counters, the per-frame
// work, the back key and the quit confirmation, the click ripple.
//
// Sections: creation and start; binding the HUD prefab; device layout; counters; per frame (with the
// super-farmer timer and bars and the free-chest badge); back key; end of the tutorial; click ripple;
// reflection.

#include "ui/UIController.h"
#include "ui/PopupWorker.h"

#include <algorithm>

#include "characters/PlayerController.h"
#include "engine/anim/Animation.h"
#include "engine/console/Console.h"
#include "engine/resources/Resources.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/reflect/Builder.h"
#include "engine/services/Application.h"
#include "engine/services/Format.h"
#include "engine/time/Time.h"
#include "engine/tween/TransformTweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UITweens.h"
#include "farm/GameController.h"
#include "framework/GameManagerBase.h"
#include "framework/LocalizationManager.h"
#include "ui/CustomButton.h"
#include "ui/FlySprite.h"
#include "ui/HudArt.h"
#include "ui/InventoryCell.h"
#include "ui/PoppingTextGain.h"
#include "ui/ToolBox.h"
#include "ui/TutoArrow.h"
#include "ui/TutoManager.h"
#include "world/MerchandBubble.h"

namespace farm {

using namespace engine;

// Ties the HUD prefab to the running game. Awake publishes this object both as the UIController
// instance and as the farmer's HUD; BindHud looks up the elements by path, and the refresh methods
// then write to whichever of them were found. The references Start needs have to be set before it
// runs, because it builds the sprite pool from them. Update does nothing until the game is
// initialized, then keeps the boost timer and chest badge current and runs the queued landing
// callbacks. HandleBackButton closes one layer per press and asks about quitting when none is
// left.
UIController* UIController::_instance = nullptr;

// A copied HUD shares no pool or pending work with its original.
UIController::UIController(const UIController& other) : IdleUI(other), IFarmerHud() {
    // Copying does not touch _instance or the installed farmer HUD: a copy becomes the current HUD
    // only when its own Awake runs.
    ToolBox = other.ToolBox;
    FlySpritePrefab = other.FlySpritePrefab;
    GameScreen = other.GameScreen;
    SpritesRoot = other.SpritesRoot;
    MarchandGainPrefab = other.MarchandGainPrefab;
    CoinText = other.CoinText;
    HCText = other.HCText;
    ParcelText = other.ParcelText;
}

// Clears the same two registrations as OnDestroy, for an object deleted without it. The
// comparisons matter when a second HUD has already taken over: deleting the first one must not
// unregister the second.
UIController::~UIController() {
    if (_instance == this) _instance = nullptr;
    if (IFarmerHud::Current() == this) IFarmerHud::Install(nullptr);
}

// ---- creation and start ----

void UIController::Awake() {
    IdleUI::Awake();
    _instance = this;
    IFarmerHud::Install(this);
    // Header and inventory may still be unbound here, in which case their offsets are skipped;
    // BindHud calls this again once it has found them.
    CheckDevice();
    LoadMessagePictures();
    // The lambda narrows OpenShop to its panel index, since the skin owner cannot be typed in a
    // console. The commands are registered under this object, which is the key OnDisable uses to
    // remove them.
    Console::Register(this, "OpenShop", [this](int panelIdx) { OpenShop(panelIdx); }).Params({"panelIdx"}).Defaults(0);
    Console::Register(this, "ShowUnlockSkinTuto", &UIController::ShowUnlockSkinTuto);
    Console::Register(this, "OpenPopUpSettings", &UIController::OpenPopUpSettings);
}

void UIController::Start() {
    if (farm::ToolBox* tools = ToolBox.get()) tools->HideTools();
    if (MiniGameScreen) MiniGameScreen->SetActive(false);
    if (InventorySwapButtonBackRoot) InventorySwapButtonBackRoot->SetActive(false);
    if (InventorySwapButtonBaseRoot) InventorySwapButtonBaseRoot->SetActive(true);
    // The pool is built once. Its factory captures the prefab and root as they are now, so
    // assigning other references later does not change where new sprites come from.
    if (!_flySpritePool) {
        GameObject* prefab = FlySpritePrefab.get();
        Transform* root = SpritesRoot.get();
        _flySpritePool = std::make_unique<Pool<farm::FlySprite*>>(
            [prefab, root]() -> farm::FlySprite* {
                // Without a prefab the factory yields null, which is why both callbacks below test
                // their sprite.
                if (!prefab) return nullptr;
                GameObject* go = GameObject::Instantiate(prefab, root);
                go->SetActive(false);
                farm::FlySprite* sprite = go->GetComponent<farm::FlySprite>();
                // A prefab lacking the FlySprite component still works: the component is added to
                // each copy.
                return sprite ? sprite : go->AddComponent<farm::FlySprite>();
            },
            [](farm::FlySprite* s) {
                if (s) s->gameObject()->SetActive(true);
            },
            [](farm::FlySprite* s) {
                if (s) s->gameObject()->SetActive(false);
            },
            30, "FlySprite", INT32_MAX);
    }
    // The localized text serves as a format string in HandleBackButton, which puts the product
    // name into it.
    if (LocalizationManager* loc = LocalizationManager::Instance()) STRING_EXITMSG = loc->Localize("ExitMsg");
    HudArt::SliceRoundSprites(PopUpInfoPrefab.get());
}

void UIController::OnDisable() { Console::UnregisterAll(this); }

void UIController::OnDestroy() {
    // The tween's completion callback holds this object, so the tween has to stop before the
    // object goes away.
    _sfFillTween.Kill();
    IdleUI::OnDestroy();
    if (_instance == this) _instance = nullptr;
    if (IFarmerHud::Current() == this) IFarmerHud::Install(nullptr);
}

void UIController::OnInitialized() {
    // Sets the badge at once instead of waiting for the next 60th frame in Update.
    RefreshFreeChestBadge();
    RefreshHC();
    // The bike button's colour follows the save, which the button's own start came before.
    if (GameController* gc = GameController::Instance()) gc->RefreshBikeButton();
}

// ---- binding the HUD prefab ----

namespace {
// Gives null when either the path or the component is missing, so an absent element turns into an
// empty reference rather than an error. The hud itself must not be null.
template <class T> T* At(GameObject* hud, std::string_view path) {
    Transform* t = hud->transform()->Find(path);
    return t ? t->gameObject()->GetComponent<T>() : nullptr;
}
// Same lookup for elements that are shown and hidden as whole objects, whatever components they
// carry.
GameObject* Obj(GameObject* hud, std::string_view path) {
    Transform* t = hud->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
}
}  // namespace

// The paths must match the prefab's hierarchy: renaming or moving an object there silently leaves
// its reference empty. Call this once per HUD, because the button listeners are added and not
// replaced; a second call on the same HUD would make one tap on the swap button toggle twice. A
// null hud changes nothing.
void UIController::BindHud(GameObject* hud) {
    if (!hud) return;
    HudArt::SliceRoundSprites(hud);
    CanvasGroup = hud->GetComponent<engine::CanvasGroup>();
    GameScreen = Obj(hud, "GameScreen");
    Header = At<RectTransform>(hud, "GameScreen/Header");
    CoinRoot = At<RectTransform>(hud, "GameScreen/Header/Coins/Icon");
    CoinText = At<Text>(hud, "GameScreen/Header/Coins/Amount");
    ParcelRoot = At<RectTransform>(hud, "GameScreen/Header/Parcels/Icon");
    ParcelText = At<Text>(hud, "GameScreen/Header/Parcels/Amount");
    HCRoot = At<RectTransform>(hud, "GameScreen/Header/Gems/Icon");
    HCText = At<Text>(hud, "GameScreen/Header/Gems/Amount");
    HCPlusIcon = Obj(hud, "GameScreen/Header/Gems/Plus");
    InventoryRoot = At<RectTransform>(hud, "GameScreen/InventoryArea/InventoryRoot");
    InventoryScaleRoot = At<RectTransform>(hud, "GameScreen/InventoryArea/InventoryRoot/ScaleRoot");
    InventoryContent = At<RectTransform>(hud, "GameScreen/InventoryArea/InventoryRoot/ScaleRoot/Column/Content");
    InventorySwapButton = Obj(hud, "GameScreen/InventoryArea/InventoryRoot/Swap");
    InventorySwapButtonBaseRoot = Obj(hud, "GameScreen/InventoryArea/InventoryRoot/Swap/Base");
    InventorySwapButtonBackRoot = Obj(hud, "GameScreen/InventoryArea/InventoryRoot/Swap/Back");
    ButtonRoot = Obj(hud, "GameScreen/ButtonRoot");
    ShopButton = Obj(hud, "GameScreen/ButtonRoot/Shop");
    BikeButton = Obj(hud, "GameScreen/ButtonRoot/Bike");
    Pastille = Obj(hud, "GameScreen/ButtonRoot/Shop/Pastille");
    SFTimer = At<Text>(hud, "GameScreen/ToolBox/SuperFarmer/Timer");
    SFFillBar1 = At<Image>(hud, "GameScreen/ToolBox/SuperFarmer/Bar/Fill1");
    SFFillBar2 = At<Image>(hud, "GameScreen/ToolBox/SuperFarmer/Bar/Fill2");
    ToolBox = At<farm::ToolBox>(hud, "GameScreen/ToolBox");
    SignRoot = hud->transform()->Find("SignRoot");
    BarnHUDRoot = hud->transform()->Find("BarnHUDRoot");
    MiniGameScreen = Obj(hud, "MiniGameScreen");
    MiniGameProgressBar = Obj(hud, "MiniGameScreen/Progress");
    MinigameFillBar = At<Image>(hud, "MiniGameScreen/Progress/Fill");
    MinigameText = At<Text>(hud, "MiniGameScreen/Caption");
    MiniGameButtonsRoot = Obj(hud, "MiniGameScreen/Buttons");
    CloseMiniGameButton = At<CustomButton>(hud, "MiniGameScreen/Close");
    ShopPanel = Obj(hud, "ShopPanel");
    AsyncRoot = Obj(hud, "AsyncRoot");
    SpritesRoot = hud->transform()->Find("SpritesRoot");
    RiddleImage = At<Image>(hud, "Riddle");
    // The counter pictures are taken from the header icons themselves, so changing an icon in the
    // prefab changes these sprites too.
    if (Image* coin = At<Image>(hud, "GameScreen/Header/Coins/Icon")) CoinSprite = coin->sprite();
    if (Image* gem = At<Image>(hud, "GameScreen/Header/Gems/Icon")) HCSprite = gem->sprite();
    if (Image* parcel = At<Image>(hud, "GameScreen/Header/Parcels/Icon")) ParcelSprite = parcel->sprite();
    Bubble = At<MerchandBubble>(hud, "Bubble");
    PopupWorker = At<farm::PopupWorker>(hud, "PopupWorker");
    // The tutorial's arrow stands in the world.
    if (TutoManager* tuto = At<TutoManager>(hud, "Tuto"); tuto && !tuto->Arrow)
        if (GameObject* arrow = Resources::Load<GameObject>("Prefabs/TutoArrow"))
            tuto->Arrow = GameObject::Instantiate(arrow)->GetComponent<TutoArrow>();
    // The column's swap button flips counts and gains.
    if (Button* swap = At<Button>(hud, "GameScreen/InventoryArea/InventoryRoot/Swap"))
        swap->onClick.AddListener([this] { ToggleInventoryGains(); });
    if (Button* shop = At<Button>(hud, "GameScreen/ButtonRoot/Shop")) shop->onClick.AddListener([this] { OpenShop(0); });
    if (Button* close = At<Button>(hud, "ShopPanel/Window/Close")) close->onClick.AddListener([this] { CloseShop(); });
    if (Button* settings = At<Button>(hud, "GameScreen/ButtonRoot/Settings"))
        settings->onClick.AddListener([this] { OpenPopUpSettings(); });
    MarchandGainPrefab = Resources::Load<GameObject>("Prefabs/PoppingTextGain");
    InventoryCellPrefab = Resources::Load<GameObject>("Prefabs/InventoryCell");
    FlySpritePrefab = Resources::Load<GameObject>("Prefabs/FlySprite");
    Sign = Resources::Load<GameObject>("Prefabs/FieldSign");
    BarnHUDPrefab = Resources::Load<GameObject>("Prefabs/BarnHUD");
    PopUpSettings = Obj(hud, "PopUpSettings");
    // Adds popups only where the HUD prefab has none, so the PopUpSettings lookup has to come
    // first.
    SpawnPopups(hud);
    // These templates lie outside the HUD hierarchy handled at the top, so they are treated here,
    // before copies are made from them. ToolBox must already be bound, as two of the templates are
    // read from it.
    for (GameObject* t : {InventoryCellPrefab.get(), FlySpritePrefab.get(), MarchandGainPrefab.get(),
                          ToolBox ? ToolBox->InteractionButtonPrefab.get() : nullptr,
                          ToolBox ? ToolBox->InteractionButtonRVPrefab.get() : nullptr})
        HudArt::SliceRoundSprites(t);
    CheckDevice();
}

// ---- device layout ----

void UIController::CheckDevice() {
    IdleUI::CheckDevice();
    // The casts avoid integer division, which would turn 1920 / 1080 into 1 instead of 1.78. The
    // lower bound of 1 prevents a division by zero when the screen reports no width.
    float ratio = static_cast<float>(Screen::height()) / static_cast<float>(std::max(1, Screen::width()));
    IsTablet = IsTabletRatio(ratio);
    if (_canvasScaler) _canvasScaler->matchWidthOrHeight = IsTablet ? 1.0f : 0.0f;
    bool tall = IsTallRatio(ratio);
    // A 1080 x 2400 screen has a ratio of 2.22 and counts as tall, so header and inventory move
    // down by 50; at 1.78 both go to 0. Writing the 0 explicitly lets a later check undo an
    // earlier offset.
    if (RectTransform* header = Header.get()) header->SetAnchoredPosition({0, tall ? -50.0f : 0.0f});
    if (RectTransform* inventory = InventoryRoot.get()) inventory->SetAnchoredPosition3D({0, tall ? -50.0f : 0.0f, 0});
}

// ---- counters ----

void UIController::RefreshCoin(const HugeNumber& newAmount) {
    if (Text* t = CoinText.get()) t->SetText(newAmount.ToString(1, true));
}

void UIController::RefreshParcel(int newAmount) {
    if (Text* t = ParcelText.get()) t->SetText(std::to_string(newAmount));
}

void UIController::RefreshHC() {
    // The plus icon follows the shop button's own active flag, not its visibility in the
    // hierarchy, so hiding the whole game screen does not affect it.
    if (GameObject* plus = HCPlusIcon.get()) plus->SetActive(ShopButton && ShopButton->activeSelf());
    FarmSave* save = GameController::GameSave();
    if (Text* t = HCText.get()) t->SetText(std::to_string(save ? save->HCBalance : 0));
}

// ---- per frame ----

void UIController::Update() {
    // Landings queued before initialization are kept and run on the first update after it.
    if (!GameManagerBase::IsGameInitialized()) return;
    IdleUI::Update();
    RefreshSuperFarmerTimer();
    if (Time::frameCount() % 60 == 0) RefreshFreeChestBadge();
    if (!_pendingLanding.empty()) {
        // The queue is moved to a local list first, because a callback may queue another landing.
        // That one runs next frame, and the loop never walks a vector that is growing.
        auto landed = std::move(_pendingLanding);
        _pendingLanding.clear();
        for (auto& f : landed) f();
    }
}

// Leaves early when the boost is off or the timer is hidden; text and bars then keep their last
// values.
void UIController::RefreshSuperFarmerTimer() {
    GameController* gc = GameController::Instance();
    farm::SuperFarmerManager* boost = gc ? gc->SuperFarmerManager.get() : nullptr;
    Text* timer = SFTimer.get();
    if (!boost || !timer || !timer->gameObject()->activeInHierarchy()) return;
    const SuperFarmerSave* save = boost->Save();
    if (!save || !save->IsSuperFarmerModeOn()) return;
    // Minutes and seconds only: the hours are not shown.
    TimeSpan left = save->RemainingSuperFarmerTime();
    // With 1 h 5 min 9 s left this shows "05:09".
    timer->SetText(FormatComposite("{0:00}:{1:00}", {left.Minutes(), left.Seconds()}));
    // The text is already updated at this point. Only the bars wait, otherwise this refresh would
    // overwrite the second bar's catch-up movement.
    if (_sfFillTween.IsActive()) return;
    float fill = boost->RemainingTimePerFrac();
    if (Image* bar = SFFillBar1.get()) bar->SetFillAmount(fill);
    if (Image* bar = SFFillBar2.get()) bar->SetFillAmount(fill);
}

// If both bars stand at 0.3 and the new fill is 0.8, the first shows 0.8 immediately while the
// second travels there from 0.3.
void UIController::TweenSFBars(float fillAmount) {
    if (Image* bar = SFFillBar1.get()) bar->SetFillAmount(fillAmount);
    // A second purchase during the movement replaces the running tween, and the new one starts
    // from the fill reached so far. Resetting the handle also lets the per-frame refresh resume if
    // there is no second bar.
    _sfFillTween.Kill();
    _sfFillTween = Tween();
    Image* bar = SFFillBar2.get();
    if (!bar) return;
    // The lambdas hold a raw pointer to the bar, so the tween is linked to the bar's object and
    // does not outlive it.
    _sfFillTween = Tweens::To<float>([bar] { return bar->fillAmount(); },
                                     [bar](const float& v) { bar->SetFillAmount(v); }, fillAmount, 0.5f)
                       .SetClock(TweenClock::Fixed)
                       .SetLink(bar->gameObject())
                       .OnComplete([this] { _sfFillTween = Tween(); });
}

// Without a game controller the badge is hidden.
void UIController::RefreshFreeChestBadge() {
    GameController* gc = GameController::Instance();
    if (GameObject* badge = Pastille.get()) badge->SetActive(gc && gc->IsFreeChestClaimable());
}

// ---- back key ----

// First matching rule: the popup on top (the one opened last) closes; then an open screen (the shop)
// closes; a running mini-game ends only while its close button shows; otherwise the player is asked
// whether to quit.
void UIController::HandleBackButton() {
    if (IsPopupOpened()) {
        // Walks from the last opened popup backwards, skipping null entries and popups that are
        // already closed, and closes just one per press.
        for (auto it = OpenedPopUps.rbegin(); it != OpenedPopUps.rend(); ++it) {
            PopUp* popup = *it;
            if (popup && popup->IsOpened()) {
                popup->CloseWithBackButton();
                return;
            }
        }
        // The key press stops here while popups count as open, so nothing behind them reacts.
        return;
    }
    if (IsShopOpened()) {
        CloseShop();
        return;
    }
    // An open map also uses up the key press; the call returns false when there was no map to
    // close.
    if (CloseMiniMapWithBackButton()) return;
    GameController* gc = GameController::Instance();
    if (gc && gc->IsInMiniGame) {
        if (CloseMiniGameButton && CloseMiniGameButton->gameObject()->activeInHierarchy()) OnClick_CloseMiniGame();
        // The press is consumed even when the close button is hidden, so the quit question never
        // appears during a mini-game.
        return;
    }
    if (gc && gc->Player) gc->Player->ReleaseStick();
    std::string description = FormatComposite(STRING_EXITMSG, {Application::productName()});
    // The callback captures nothing, so the answer does not depend on this HUD still existing.
    ShowMessage("", description, GameManagerBase::STRING_YES, GameManagerBase::STRING_NO, nullptr, [](bool accepted) {
        if (!accepted) return;
        // Saving comes before Quit so that the progress is written while the game is still
        // running.
        if (GameManagerBase* manager = GameManagerBase::Instance()) manager->SaveGame();
        Application::Quit();
    });
}

// ---- end of the tutorial ----

void UIController::OnTutoEnded() {
    GameController::TriggerHaptics(HapticFeedbackType::Success);
    if (ShopButton) {
        ShopButton->SetActive(true);
        if (auto* anim = ShopButton->GetComponent<Animation>()) anim->Play();
    }
    if (BikeButton) BikeButton->SetActive(true);
    // Has to follow the shop button's activation, because RefreshHC derives the plus icon from it.
    RefreshHC();
}

// ---- click ripple ----

void UIController::TriggerRiddle() {
    Vector3 p = Input::mousePosition();
    TriggerRiddle({p.x, p.y, 0});
}

// Restarts the single ripple image at the given point, so a quick second tap moves the ripple
// instead of adding another one.
void UIController::TriggerRiddle(const Vector3& position) {
    Image* ripple = RiddleImage.get();
    if (!ripple) return;
    ripple->transform()->SetPosition(position);
    ripple->transform()->SetAsLastSibling();
    ripple->gameObject()->SetActive(true);
    // The fade targets the image and the scaling targets its transform, so both need stopping. A
    // fade left over from the previous tap would otherwise hide the new ripple partway through.
    Tweens::Kill(ripple);
    Tweens::Kill(ripple->transform());
    ripple->transform()->SetLocalScale(Vector3::one() * RiddleSizeMin);
    DOScale(ripple->transform(), Vector3::one() * RiddleSizeMax, RiddleTime)
        .SetUpdate(true)
        .SetLink(ripple->gameObject());
    // The previous fade left the alpha at or on its way to 0, so it must return to 1 before fading
    // again.
    Color c = ripple->color();
    c.a = 1;
    ripple->SetColor(c);
    // Fade and growth share the same duration, so the image is switched off when it is both fully
    // transparent and at its largest.
    DOFade(ripple, 0, RiddleTime).SetUpdate(true).SetLink(ripple->gameObject()).OnComplete([ripple] {
        ripple->gameObject()->SetActive(false);
    });
}

// ---- reflection ----

namespace {
// This constant exists for its initialization, which registers the class and the listed fields at
// program start. The names are plain strings, so renaming a member in C++ does not rename its
// registered field. Elements not listed here, such as Header, get their value from BindHud.
const auto UI_CONTROLLER = engine::reflect::Class<UIController>("UIController")
                               .Base<IdleUI>()
                               .Field("GameScreen", &UIController::GameScreen)
                               .Field("SpritesRoot", &UIController::SpritesRoot)
                               .Field("MarchandGainPrefab", &UIController::MarchandGainPrefab)
                               .Field("CoinText", &UIController::CoinText)
                               .Field("HCText", &UIController::HCText)
                               .Field("ParcelText", &UIController::ParcelText)
                               .Field("RiddleSizeMin", &UIController::RiddleSizeMin)
                               .Field("RiddleSizeMax", &UIController::RiddleSizeMax)
                               .Field("RiddleTime", &UIController::RiddleTime);
}  // namespace

}  // namespace farm
