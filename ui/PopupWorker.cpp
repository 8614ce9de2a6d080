// The worker popup and its upgrade lines. Sections: 1. the ads seam, 2. the line's looks, 3. the line's
// button, 4. opening and closing the popup, 5. the lines' visuals, 6. the upgrade, 7. the HUD's door,
// 8. registration.
#include "ui/PopupWorker.h"

#include <cstdio>

#include "characters/PlayerController.h"
#include "characters/WorkerController.h"
#include "engine/core/GameObject.h"
#include "engine/reflect/Builder.h"
#include "engine/services/Application.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "farm/CropData.h"
#include "farm/FarmSave.h"
#include "farm/GameController.h"
#include "framework/FarmSoundManager.h"
#include "framework/LocalizationManager.h"
#include "online/AnalyticsManager.h"
#include "ui/TutoManager.h"
#include "ui/MiniMap.h"
#include "ui/UIController.h"
#include "world/Barn.h"

namespace farm {

using namespace engine;

namespace {

std::string Loc(std::string_view key) {
    LocalizationManager* loc = LocalizationManager::Instance();
    // Without a localization manager the key itself is shown, so a label is not left blank.
    return loc ? loc->Localize(key) : std::string(key);
}

std::string LocFormat(std::string_view key, const std::string& value) {
    LocalizationManager* loc = LocalizationManager::Instance();
    // The fallback keeps the value visible: "WorkerX" with 1 becomes "WorkerX 1".
    return loc ? loc->Format(key, {value}) : std::string(key) + " " + value;
}

std::string F1(double v) {
    char buf[64];
    // Rounds to one decimal, so 149.96 gives "150.0". This also hides the small errors left by
    // float speeds.
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

bool Online() {
    return Application::internetReachability() != Application::NetworkReachability::NotReachable;
}

void SetText(const Ref<Text>& t, const std::string& s) {
    if (Text* text = t.get()) text->SetText(s);
}

void Show(const Ref<GameObject>& go, bool on) {
    // Compares the object's own flag, not whether its parents are active, and skips the call when
    // nothing would change.
    if (GameObject* g = go.get(); g && g->activeSelf() != on) g->SetActive(on);
}

void Raise(const BarnUpgradeLine::UpgradeEvent& e, int idx) {
    // As a result, a handler added during the raise first runs at the next one, and a handler
    // removed during it still runs this time.
    auto copy = e;  // a handler may change the subscriptions
    for (auto& f : copy)
        if (f) f(idx);
}

}  // namespace

// ------------------------------------------------------------------------------------------ 1. the ads seam

RewardedAdsSeam& RewardedAdsSeam::Current() {
    // One instance shared by the lines, built on first use. Until its functions are set, no ad
    // counts as available and a click on an ad line ends after the punch.
    static RewardedAdsSeam seam;
    return seam;
}

// ------------------------------------------------------------------------------------------ 2. the line's looks

BarnUpgradeLine::BarnUpgradeLine(const BarnUpgradeLine& o)
    : Component(o),
      Title(o.Title),
      CostText(o.CostText),
      LevelText(o.LevelText),
      ButtonText(o.ButtonText),
      CropUpgradeText(o.CropUpgradeText),
      CropIcon(o.CropIcon),
      Crop(o.Crop),
      UpgradeLineIcon(o.UpgradeLineIcon),
      MaxedText(o.MaxedText),
      Background(o.Background),
      PlayIcon(o.PlayIcon),
      UnlockColor(o.UnlockColor),
      UpgradeColor(o.UpgradeColor),
      GrayedButtonColor(o.GrayedButtonColor),
      AdGateColors(o.AdGateColors),
      AdGateNoAdColors(o.AdGateNoAdColors),
      PopupBackgroundColor(o.PopupBackgroundColor),
      PopupLockedBackgroundColor(o.PopupLockedBackgroundColor),
      PictoLockedColor(o.PictoLockedColor),
      HCGainRoot(o.HCGainRoot),
      HCGainText(o.HCGainText),
      UpgradeButton(o.UpgradeButton),
      SkinButton(o.SkinButton),
      Cost(o.Cost),
      PriceRoot(o.PriceRoot),
      SkinButtonRoot(o.SkinButtonRoot) {}

void BarnUpgradeLine::Awake() {
    // PopupWorker::Open calls Awake by hand as well, so the flag keeps the listeners from being
    // added twice, which would charge twice for one click.
    if (_bound) return;
    _bound = true;
    if (Button* b = UpgradeButton.get()) b->onClick.AddListener([this] { OnButtonClicked(); });
    if (Button* b = SkinButton.get()) b->onClick.AddListener([this] { OnSKinButtonClicked(); });
}

void BarnUpgradeLine::Init(int idx, const std::string& title) {
    // The index is what the line's events carry: 0 to 2 for the workers, 3 for the barn's
    // capacity.
    _upgradeIdx = idx;
    SetText(Title, title);
}

void BarnUpgradeLine::SetButtonColor(const Color& c) {
    if (Button* b = UpgradeButton.get())
        if (Image* img = b->GetComponent<Image>()) img->SetColor(c);
}

void BarnUpgradeLine::RefreshBase(const std::string& levelString) {
    // The premium gain badge belongs to a loaded ad. It is hidden first, and
    // RefreshAdButtonVisuals brings it back if an ad is ready.
    Show(HCGainRoot, false);
    SetText(LevelText, levelString.empty() ? std::string() : LocFormat("LvlX", levelString));
}

void BarnUpgradeLine::Refresh(const std::string& levelString, int upgradeLvl, bool isMaxed, bool canBeEnabled) {
    RefreshBase(levelString);
    // Back to Regular, which also stops Update from repainting the button as an ad button.
    _type = BehaviourType::Regular;
    if (Image* p = PlayIcon.get()) p->gameObject()->SetActive(false);
    Show(PriceRoot, true);
    SetText(CostText, Cost.ToString(1, true));
    if (Image* icon = UpgradeLineIcon.get()) icon->SetColor(canBeEnabled ? Color::white() : PictoLockedColor);
    if (Image* bg = Background.get()) bg->SetColor(canBeEnabled ? PopupBackgroundColor : PopupLockedBackgroundColor);
    Show(MaxedText, isMaxed);
    // A locked or maxed line loses its button altogether. A line that is merely too expensive
    // keeps it, greyed by the colour chosen below.
    if (Button* b = UpgradeButton.get()) b->gameObject()->SetActive(canBeEnabled && !isMaxed);
    GameController* gc = GameController::Instance();
    Color c = upgradeLvl == -1 ? UnlockColor : UpgradeColor;
    // Lack of money wins over both the unlock and the upgrade colour. A cost equal to the balance
    // is affordable, matching the test in OnButtonClicked.
    if (gc && Cost > gc->CurrencyAmount()) c = GrayedButtonColor;
    SetButtonColor(c);
}

void BarnUpgradeLine::RefreshAdButton(const std::string& levelString, bool isThirdWorkerAd) {
    RefreshBase(levelString);
    // Cleared before the visuals are drawn, because they set it again when an ad is already
    // available. The other order would lose that result and keep Update polling.
    _adLoaded = false;
    RefreshAdButtonVisuals();
    if (Image* icon = UpgradeLineIcon.get()) icon->SetColor(Color::white());
    if (Image* bg = Background.get()) bg->SetColor(PopupBackgroundColor);
    Show(MaxedText, false);
    if (Button* b = UpgradeButton.get()) b->gameObject()->SetActive(true);
    Show(PriceRoot, false);
    // The type selects the ad placement at click time and, being other than Regular, turns on the
    // polling in Update.
    _type = isThirdWorkerAd ? BehaviourType::ThirdWorkerAd : BehaviourType::AdGate;
}

void BarnUpgradeLine::RefreshAdButtonVisuals() {
    Image* play = PlayIcon.get();
    // Offline is tested first, since it replaces both the button's text and its play icon.
    if (!Online()) {
        if (play) play->gameObject()->SetActive(false);
        SetButtonColor(GrayedButtonColor);
        SetText(ButtonText, Loc("InternetNeeded"));
        return;
    }
    if (play) play->gameObject()->SetActive(true);
    SetText(ButtonText, Loc("Free"));
    const RewardedAdsSeam& ads = RewardedAdsSeam::Current();
    // The badge shows RVHCGainAmount, the same value the reward callback drops, so the promise and
    // the payment stay together.
    if (ads.IsRewardedAdAvailable && ads.IsRewardedAdAvailable()) {
        GameController* gc = GameController::Instance();
        SetText(HCGainText, "+" + std::to_string(gc ? gc->RVHCGainAmount : 0));
        Show(HCGainRoot, true);
        SetButtonColor(AdGateColors.Background);
        if (play) play->SetColor(AdGateColors.PlayButton);
        // Ends the polling. The look then stays until the next refresh, which is why
        // OnButtonClicked tests the connection again.
        _adLoaded = true;
    } else {
        SetButtonColor(AdGateNoAdColors.Background);
        // No ad yet: the button takes its waiting colours and _adLoaded stays false, so Update
        // tries again on the next frame.
        if (play) play->SetColor(AdGateNoAdColors.PlayButton);
    }
}

void BarnUpgradeLine::Update() {
    if (_type != BehaviourType::Regular && !_adLoaded) RefreshAdButtonVisuals();
}

// ------------------------------------------------------------------------------------------ 3. the line's button

void BarnUpgradeLine::Punch() {
    Transform* t = transform();
    // A click during a running punch would otherwise take the swollen scale as its resting size,
    // and repeated clicks would make the line drift. Killing the tween and restoring scale 1 gives
    // each punch the same start.
    Tweens::Kill(t);
    t->SetLocalScale(Vector3::one());
    DOPunchScale(t, Vector3::one() * 0.1f, 0.3f, 1, 1).SetLink(gameObject());
}

void BarnUpgradeLine::OnButtonClicked() {
    GameController* gc = GameController::Instance();
    if (!gc) return;
    if (_type == BehaviourType::Regular) {
        // A greyed button can still be pressed, so the price is tested here and the click simply
        // ends.
        if (gc->CurrencyAmount() < Cost) return;
        FarmSave* save = GameController::GameSave();
        // The first worker's purchase also moves the tutorial on. UnlockedWorker is set before the
        // event is raised, so the refresh that follows does not schedule the pointing hand again.
        if (save && !save->UnlockedWorker && _upgradeIdx == 0) {
            save->UnlockedWorker = true;
            if (AnalyticsManager* a = AnalyticsManager::Instance())
                a->TrackDesignEvent("Upgrade:BuyFirstWorker", static_cast<float>(save->PlayTime));
            if (TutoManager* tuto = TutoManager::Instance()) {
                tuto->ChoseNextTarget();
                tuto->HideUIHand();
            }
        }
        Punch();
        // The money is taken before the event, because the popup's handler does not charge and its
        // refresh colours the buttons by the remaining balance.
        gc->SpendMoney(Cost);
        Raise(OnUpgradeButtonClicked, _upgradeIdx);
        return;
    }
    if (!Online()) return;
    Punch();
    const RewardedAdsSeam& ads = RewardedAdsSeam::Current();
    if (!ads.ShowRewarded) return;
    // The ad's callback may come much later. It holds a Ref, not a bare pointer, and the index by
    // value, so it can tell whether the line still exists.
    Ref<BarnUpgradeLine> self(this);
    const int idx = _upgradeIdx;
    ads.ShowRewarded(_type == BehaviourType::ThirdWorkerAd ? "ThirdWorkerAd" : "AdGate", [self, idx](bool success) {
        // An ad that did not pay gives neither the premium drop nor the upgrade.
        if (!success || !self) return;
        if (GameController* g = GameController::Instance()) {
            // The drop appears at the farmer, or at the world origin if there is none.
            PlayerController* farmer = g->Player.get();
            g->SpawnHCDrop(g->RVHCGainAmount, farmer ? farmer->transform()->position() : Vector3::zero(), false, 1);
        }
        // From here an ad upgrade takes the same path as a paid one, without SpendMoney.
        Raise(self->OnUpgradeButtonClicked, idx);
    });
}

void BarnUpgradeLine::OnSKinButtonClicked() { Raise(OnSkinButtonClicked, _upgradeIdx); }

// ------------------------------------------------------------------------------- 4. opening and closing the popup

PopupWorker::PopupWorker(const PopupWorker& o) : PopUp(o), Lines(o.Lines), Window(o.Window), CloseButton(o.CloseButton) {}

void PopupWorker::Awake() {
    if (Button* b = CloseButton.get()) b->onClick.AddListener([this] { OnCloseButtonClicked(); });
}

bool PopupWorker::Open(Barn* barn) {
    GameController* gc = GameController::Instance();
    PlayerController* farmer = gc ? gc->Player.get() : nullptr;
    // Refused before anything is changed, so a false result leaves the HUD, the camera and the
    // popup as they were.
    if (!barn || !farmer || !GameController::IsInNormalGameplay()) return false;
    gameObject()->SetActive(true);
    farmer->ReleaseStick();
    // Set before RefreshLinesVisuals, which reads prices and levels from this barn and returns
    // early without one.
    _barn = Ref<Barn>(barn);
    // The lines are wired once and serve whichever barn is opened later; the handlers look up
    // _barn when they run. Wiring again at each opening would buy several levels with one click.
    if (!_initialized) {
        for (size_t i = 0; i < Lines.size(); ++i) {
            BarnUpgradeLine* line = Lines[i].get();
            if (!line) continue;
            // The line may not have been awake yet. If it was, its own flag makes this call
            // harmless.
            line->Awake();
            line->Init(static_cast<int>(i), i < 3 ? LocFormat("WorkerX", std::to_string(i + 1)) : Loc("BarnCapacity"));
            line->OnUpgradeButtonClicked.push_back([this](int idx) { OnUpgradeButtonClicked(idx); });
            line->OnSkinButtonClicked.push_back([this](int idx) { OnSkinButtonClicked(idx); });
        }
        _initialized = true;
    }
    if (MiniMapController* map = MiniMapController::Instance()) map->SetVisible(false, "");
    if (UIController* ui = UIController::Instance()) {
        // The inventory and the HUD buttons are hidden while the popup is up; Close brings both
        // back.
        if (ui->InventoryRoot) ui->InventoryRoot->gameObject()->SetActive(false);
        if (ui->ButtonRoot) ui->ButtonRoot->SetActive(false);
    }
    if (CameraRig* rig = CameraRig::Instance()) rig->SetCameraPreset(barn->BarnPreset, 0.8f, Ease::InOutQuad, true);
    RefreshLinesVisuals();
    return true;
}

void PopupWorker::OnCloseButtonClicked() {
    // Written before Close, which clears _barn. The cross and the back button both come through
    // here, so the barn can tell the player's own closing from other ones.
    if (Barn* b = _barn.get()) b->PopupHasBeenClosedByCross = true;
    Close();
}

void PopupWorker::CloseWithBackButton() { OnCloseButtonClicked(); }

void PopupWorker::Close() {
    // Remembered before _barn is cleared below. A Close without an open barn must not pull the
    // camera back to the game preset.
    const bool wasOpen = _barn;
    PopUp::Close();
    _barn = nullptr;
    GameController* gc = GameController::Instance();
    if (CameraRig* rig = CameraRig::Instance(); rig && gc && wasOpen)
        rig->SetCameraPreset(gc->GamePreset, 0.5f, Ease::Linear, true);
    // Drops a hand that is still waiting for its delay; HideUIHand further down removes one
    // already shown.
    _handDelay.Kill();
    if (UIController* ui = UIController::Instance()) {
        if (ui->InventoryRoot) ui->InventoryRoot->gameObject()->SetActive(true);
        if (ui->ButtonRoot) ui->ButtonRoot->SetActive(true);
    }
    if (TutoManager* tuto = TutoManager::Instance()) tuto->HideUIHand();
}

// ------------------------------------------------------------------------------------------ 5. the lines' visuals

void PopupWorker::RefreshLinesVisuals() {
    Barn* barn = _barn.get();
    BarnSave* save = barn ? barn->Save() : nullptr;
    GameController* gc = GameController::Instance();
    FarmSave* farm = GameController::GameSave();
    // Nothing is drawn without a barn, its save and the controller, so the lines keep their former
    // state.
    if (!barn || !save || !gc) return;
    TutoManager* tuto = TutoManager::Instance();
    const bool inTuto = tuto && tuto->IsInTutorial();
    const int workerLevels = gc->WorkersNbUpgrades;
    int hired = 0;
    for (int i = 0; i < 3 && i < static_cast<int>(Lines.size()); ++i) {
        BarnUpgradeLine* line = Lines[i].get();
        if (!line) continue;
        const int level = save->WorkersUpgradesIndexes[i];
        // A missing worker or one of another type gives null, and the line is then drawn as
        // locked.
        auto* worker = i < static_cast<int>(barn->Workers.size()) ? dynamic_cast<WorkerController*>(barn->Workers[i].get())
                                                                  : nullptr;
        // Until the first worker is bought, each refresh restarts the half-second wait, so there
        // is at most one pending hand. The Ref covers a button that disappears in the meantime.
        if (i == 0 && farm && !farm->UnlockedWorker && tuto && line->UpgradeButton) {
            // Tied to the popup: a close within the delay leaves no hand behind.
            _handDelay.Kill();
            Ref<Transform> at(line->UpgradeButton->transform());
            _handDelay = Tweens::DelayedCall(0.5f, [at] {
                if (TutoManager* t = TutoManager::Instance(); t && at) t->ShowUIHand(at.get(), 0);
            }).SetLink(gameObject());
        }
        // Levels count from 0 and -1 means not hired. With 5 worker levels, level 4 is the last
        // one and is maxed.
        const bool isMaxed = level >= workerLevels - 1;
        bool canBeEnabled = worker && worker->CanReachMasterField(barn);
        // In the tutorial just one purchase is open: hiring the first worker.
        if (inTuto) canBeEnabled = canBeEnabled && i == 0 && level == -1;
        line->Cost = barn->GetWorkerPriceAtLevel(i, level);
        std::string levelText, lineText;
        if (level == -1) {
            lineText = canBeEnabled ? std::string() : Loc("FieldsNeeded");
            // Written before the refresh at the end of the loop, because an ad button replaces
            // this text with its own.
            SetText(line->ButtonText, Loc("Buy"));
        } else {
            levelText = std::to_string(level + 1);
            auto speed = [i](int l) { return static_cast<double>(Barn::GetWorkerSpeedCapacityAtLevel(l, i)); };
            // The minimum speed reads as 100%. With a minimum of 2.0, a speed of 2.5 gives 150.0%,
            // and a next level of 2.7 adds (+20.0%). The gain is in points of that scale, not
            // relative to the present speed, and is left out at the last level, which has no next
            // one.
            lineText = LocFormat("SpeedX", F1((speed(level) + 1 - gc->WorkerSpeedMin) * 100) + "%");
            if (!isMaxed) lineText += "<color=#279C4C>(+" + F1((speed(level + 1) - speed(level)) * 100) + "%)</color>";
            SetText(line->ButtonText, Loc("Upgrade"));
            ++hired;
        }
        CropData* crop = worker ? worker->Crop() : nullptr;
        if (!line->CropIcon.empty() && line->CropIcon[0] && crop) line->CropIcon[0]->SetSprite(crop->Icon);
        if (!line->CropUpgradeText.empty()) SetText(line->CropUpgradeText[0], lineText);
        // A skin needs a hired worker, and the shop stays out of the way until the tutorial is
        // finished.
        Show(line->SkinButtonRoot, level >= 0 && farm && farm->TutoFinished);
        // An ad gate never takes a worker past its highest level.
        if (canBeEnabled && save->UpgradeIsAd[i] && !(level >= 0 && isMaxed))
            line->RefreshAdButton(levelText, level == -1);
        else
            line->Refresh(levelText, level, isMaxed, canBeEnabled);
    }
    if (Lines.size() < 4 || !Lines[3]) return;
    BarnUpgradeLine* line = Lines[3].get();
    // Capacity is offered once somebody is hired to use the barn. Before that the line is hidden
    // and the window shrinks to fit the worker lines.
    if (hired == 0) {
        line->gameObject()->SetActive(false);
        if (RectTransform* w = Window.get()) w->SetSizeDelta(Vector2(WIDTH, FRESH_HEIGHT));
        return;
    }
    const int level = save->BarnUpgrade;
    const int capacity = barn->Capacity();
    // The tutorial counts as maxed here, which removes the button and the gain while the player is
    // led to the first worker.
    const bool isMaxed = level >= gc->BarnNbUpgrades - 1 || inTuto;
    // The next level is not looked up when there is none. With a capacity of 20 now and 30 next,
    // the text is 20 followed by (+10).
    const int gain = isMaxed ? 0 : Barn::GetCapacityAtLevel(level + 1) - capacity;
    // The barn line has one icon and one text per worker. Every text shows the same capacity, and
    // the indexes are checked against the worker and text lists since their lengths may differ.
    for (size_t j = 0; j < line->CropIcon.size(); ++j) {
        auto* worker = j < barn->Workers.size() ? dynamic_cast<WorkerController*>(barn->Workers[j].get()) : nullptr;
        CropData* crop = worker ? worker->Crop() : nullptr;
        if (line->CropIcon[j] && crop) line->CropIcon[j]->SetSprite(crop->Icon);
        if (j < line->CropUpgradeText.size())
            SetText(line->CropUpgradeText[j], std::to_string(capacity) +
                                                  (isMaxed ? std::string()
                                                           : "<color=#279C4C>(+" + std::to_string(gain) + ")</color>"));
    }
    line->Cost = barn->GetBarnCapacityPriceAtLevel(level);
    SetText(line->ButtonText, Loc("Upgrade"));
    // Needed because an earlier refresh for a barn without workers may have hidden the line.
    line->gameObject()->SetActive(true);
    if (RectTransform* w = Window.get()) w->SetSizeDelta(Vector2(WIDTH, HIRED_HEIGHT));
    Show(line->SkinButtonRoot, false);
    // The capacity line has no reachability condition, so it is passed as enabled and its price
    // alone decides the button's colour.
    line->Refresh(std::to_string(level + 1), level, isMaxed, true);
}

// ------------------------------------------------------------------------------------------------ 6. the upgrade

void PopupWorker::OnUpgradeButtonClicked(int i) {
    // A reward that lands after the popup closed has no barn to go to: it is dropped.
    Barn* barn = _barn.get();
    BarnSave* save = barn ? barn->Save() : nullptr;
    GameController* gc = GameController::Instance();
    // Index 3 is the barn; a higher or negative one would run outside the saved worker arrays.
    if (!save || !gc || i < 0 || i > 3) return;
    if (i == 3) {
        save->BarnUpgrade += 1;
    } else {
        // Hiring moves the index from -1 to 0. The new value then decides how the following
        // upgrade is paid.
        const int level = ++save->WorkersUpgradesIndexes[i];
        // While the third worker is still to be hired by ad, the other workers get no ad gates.
        if (save->WorkersUpgradesIndexes[2] < 0 && gc->UseAdOnThirdWorker)
            save->UpgradeIsAd[i] = false;
        else if (gc->AdGatesFrequency > 0)
            save->UpgradeIsAd[i] = (level + 1) % gc->AdGatesFrequency == 0;
        else
            save->UpgradeIsAd[i] = false;
    }
    // The save is raised first, so the barn and the refresh after it both work from the new level.
    barn->UpgradeBought(i);
    if (FarmSoundManager* s = FarmSoundManager::Instance()) s->Play("Upgrade", true, 0.7f, 1);
    GameController::TriggerHaptics(HapticFeedbackType::SelectionChange);
    RefreshLinesVisuals();
    // Saved last, once the level, the ad flag and the barn's own reaction are in place.
    gc->SaveGame();
}

void PopupWorker::OnSkinButtonClicked(int i) {
    // The capacity line stands for no worker and has no skin.
    if (i == 3) return;
    Barn* barn = _barn.get();
    HumanController* worker =
        barn && i < static_cast<int>(barn->Workers.size()) ? dynamic_cast<HumanController*>(barn->Workers[i].get()) : nullptr;
    // The shop opens even when no worker is found; it then receives null.
    if (UIController* ui = UIController::Instance()) ui->OpenShop(3, worker);
}

// ------------------------------------------------------------------------------------------------ 7. the HUD's door

bool UIController::IsWorkerPopupOpen() const { return PopupWorker && PopupWorker->IsOpened(); }

// True only if the popup exists and accepted the barn, so the caller can tell a refusal from an
// opening.
bool UIController::OpenWorkerPopup(Barn* barn) { return PopupWorker && PopupWorker->Open(barn); }

void UIController::CloseWorkerPopup() {
    // Tested first, so a call while the popup is closed does not run the closing steps on the HUD.
    if (PopupWorker && PopupWorker->IsOpened()) PopupWorker->ClosePopup();
}

// ------------------------------------------------------------------------------------------------ 8. registration

namespace {
// ColorPair and the enum are registered ahead of the line class, whose ad colours are of this
// type. Within one source file these constants are initialized from top to bottom.
const auto COLOR_PAIR = reflect::Struct<BarnUpgradeLine::ColorPair>("BarnUpgradeLine.ColorPair")
                            .Field("Background", &BarnUpgradeLine::ColorPair::Background)
                            .Field("PlayButton", &BarnUpgradeLine::ColorPair::PlayButton);
const auto BEHAVIOUR = reflect::Enum<BarnUpgradeLine::BehaviourType>("BarnUpgradeLine.BehaviourType")
                           .Value("Regular", BarnUpgradeLine::BehaviourType::Regular)
                           .Value("AdGate", BarnUpgradeLine::BehaviourType::AdGate)
                           .Value("ThirdWorkerAd", BarnUpgradeLine::BehaviourType::ThirdWorkerAd);
// Cost, the events and the ad state are left out, as they are filled in while the popup runs. The
// method name keeps the capital K of OnSKinButtonClicked, and a lookup by name has to match it.
const auto LINE = reflect::Class<BarnUpgradeLine>("BarnUpgradeLine")
                      .Base<Component>()
                      .Field("Title", &BarnUpgradeLine::Title)
                      .Field("CostText", &BarnUpgradeLine::CostText)
                      .Field("LevelText", &BarnUpgradeLine::LevelText)
                      .Field("ButtonText", &BarnUpgradeLine::ButtonText)
                      .Field("CropUpgradeText", &BarnUpgradeLine::CropUpgradeText)
                      .Field("CropIcon", &BarnUpgradeLine::CropIcon)
                      .Field("Crop", &BarnUpgradeLine::Crop)
                      .Field("UpgradeLineIcon", &BarnUpgradeLine::UpgradeLineIcon)
                      .Field("MaxedText", &BarnUpgradeLine::MaxedText)
                      .Field("Background", &BarnUpgradeLine::Background)
                      .Field("PlayIcon", &BarnUpgradeLine::PlayIcon)
                      .Field("UnlockColor", &BarnUpgradeLine::UnlockColor)
                      .Field("UpgradeColor", &BarnUpgradeLine::UpgradeColor)
                      .Field("GrayedButtonColor", &BarnUpgradeLine::GrayedButtonColor)
                      .Field("AdGateColors", &BarnUpgradeLine::AdGateColors)
                      .Field("AdGateNoAdColors", &BarnUpgradeLine::AdGateNoAdColors)
                      .Field("PopupBackgroundColor", &BarnUpgradeLine::PopupBackgroundColor)
                      .Field("PopupLockedBackgroundColor", &BarnUpgradeLine::PopupLockedBackgroundColor)
                      .Field("PictoLockedColor", &BarnUpgradeLine::PictoLockedColor)
                      .Field("HCGainRoot", &BarnUpgradeLine::HCGainRoot)
                      .Field("HCGainText", &BarnUpgradeLine::HCGainText)
                      .Field("UpgradeButton", &BarnUpgradeLine::UpgradeButton)
                      .Field("SkinButton", &BarnUpgradeLine::SkinButton)
                      .Field("PriceRoot", &BarnUpgradeLine::PriceRoot)
                      .Field("SkinButtonRoot", &BarnUpgradeLine::SkinButtonRoot)
                      .Method("OnButtonClicked", &BarnUpgradeLine::OnButtonClicked)
                      .Method("OnSKinButtonClicked", &BarnUpgradeLine::OnSKinButtonClicked);
// Only the layout's references and the two closing methods are registered. The open barn, the
// pending hand and the wiring flag belong to the running popup.
const auto POPUP = reflect::Class<PopupWorker>("PopupWorker")
                       .Base<PopUp>()
                       .Field("Lines", &PopupWorker::Lines)
                       .Field("Window", &PopupWorker::Window)
                       .Field("CloseButton", &PopupWorker::CloseButton)
                       .Method("OnCloseButtonClicked", &PopupWorker::OnCloseButtonClicked)
                       .Method("ClosePopup", &PopupWorker::ClosePopup);
}  // namespace

}  // namespace farm
