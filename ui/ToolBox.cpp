// The context buttons beside the farmer and the gold interaction.
//
// Sections: the tool box's life; proposals; the gold interaction's rules; hiding; the plain button; the
// golden button; reflection.

#include "ui/ToolBox.h"

#include <sstream>

#include "characters/PlayerController.h"
#include "engine/anim/Animator.h"
#include "engine/reflect/Builder.h"
#include "engine/render/Texture.h"
#include "engine/time/DateTime.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "farm/CropData.h"
#include "engine/services/Application.h"
#include "engine/time/Time.h"
#include "farm/GameController.h"
#include "monetization/AdsManager.h"
#include "framework/LocalizationManager.h"
#include "online/AnalyticsManager.h"
#include "ui/TutoManager.h"
#include "ui/UIUtility.h"
#include "world/Field.h"
#include "world/FieldCell.h"

namespace farm {

using namespace engine;

namespace {
// False when there is no TutoManager, so after a true result callers may use
// TutoManager::Instance() without a null test.
bool InTutorial() {
    TutoManager* tuto = TutoManager::Instance();
    return tuto && tuto->IsInTutorial();
}
void ShowTapHandAt(Component* button) {
    if (TutoManager* tuto = TutoManager::Instance()) tuto->ShowUIHand(button->transform(), 1.0f);
}
}  // namespace

// ---- the tool box's life ----

ToolBox::ToolBox(const ToolBox& other)
    : Component(other),
      InteractionButtonPrefab(other.InteractionButtonPrefab),
      InteractionButtonRVPrefab(other.InteractionButtonRVPrefab),
      FieldToolSprites(other.FieldToolSprites),
      GoldFieldToolSprites(other.GoldFieldToolSprites),
      InteractionButtonsRoot(other.InteractionButtonsRoot),
      SuperFarmerRoot(other.SuperFarmerRoot) {}

// The last tool box to wake is the one Instance-based callers reach.
void ToolBox::Awake() { _instance = this; }

void ToolBox::OnDestroy() {
    // A box that was already replaced leaves the newer one's pointer alone.
    if (_instance == this) _instance = nullptr;
}

// The proposal methods call MakeButtons too, so an offer that comes before Start still finds its
// buttons.
void ToolBox::Start() { MakeButtons(); }

// The golden button first among the siblings, then the plain one; both hidden.
void ToolBox::MakeButtons() {
    // One existing button is enough to stop here, which makes repeated calls harmless: the pair is
    // built once and then reused.
    if (_interactionButton || _interactionButtonRV) return;
    Transform* root = InteractionButtonsRoot ? InteractionButtonsRoot.get() : transform();
    if (GameObject* prefab = InteractionButtonRVPrefab.get()) {
        GameObject* go = GameObject::Instantiate(prefab, root);
        _interactionButtonRV = go->GetComponent<InteractionButtonRV>();
        // A prefab without the component still yields a working button, because one is added to
        // the clone.
        if (!_interactionButtonRV) _interactionButtonRV = go->AddComponent<InteractionButtonRV>();
        go->SetActive(false);
    }
    if (GameObject* prefab = InteractionButtonPrefab.get()) {
        GameObject* go = GameObject::Instantiate(prefab, root);
        _interactionButton = go->GetComponent<InteractionButton>();
        if (!_interactionButton) _interactionButton = go->AddComponent<InteractionButton>();
        go->SetActive(false);
    }
}

// Activates the button before its Init runs. The order matters for the plain field button, whose
// Init may switch it off again. The list entry is what lets HideTools find the button later.
void ToolBox::Show(InteractionButtonBase* button) {
    if (!button) return;
    button->gameObject()->SetActive(true);
    InteractionButtons.push_back(button);
}

bool ToolBox::IsShowing(const InteractionButtonBase* b) const {
    // Both tests are needed: a button that its own Init switched off stays in the list until
    // HideTools clears it.
    return b && b->gameObject()->activeSelf() &&
           std::find(InteractionButtons.begin(), InteractionButtons.end(), b) != InteractionButtons.end();
}

// ---- proposals ----

void ToolBox::ShowTools(Component* detectable, int toolIndex) {
    MakeButtons();
    // One proposal at a time: until HideTools resets the flag, further calls change nothing.
    if (_displayed) return;
    // The golden offer goes first because the plain field button's Init checks whether a golden
    // one is showing before it decides to appear.
    if (!GameController::_creaMode) TryShowRVTool(toolIndex, detectable);
    if (!detectable) return;
    if (auto* tree = dynamic_cast<IShakeableTree*>(detectable)) {
        bool shakeable = tree->IsShakeable();
        if (shakeable && _interactionButton) {
            Show(_interactionButton);
            _interactionButton->Init(tree);
            TutoManager* tuto = TutoManager::Instance();
            if (InTutorial() && tuto->TargetTree) ShowTapHandAt(_interactionButton);
        }
        // A tree that cannot be shaken leaves the flag false, so the next call looks at the tree
        // again. A golden offer made above is not repeated meanwhile, as TryShowRVTool has a flag
        // of its own.
        _displayed = shakeable;
        return;
    }
    if (auto* cell = dynamic_cast<FieldCell*>(detectable)) {
        FarmSave* save = GameController::GameSave();
        bool unlimited = save && save->IsUnlimitedPowerActive();
        GameController* gc = GameController::Instance();
        const SuperFarmerSave* boostSave = gc && gc->SuperFarmerManager ? gc->SuperFarmerManager->Save() : nullptr;
        bool boost = boostSave && boostSave->IsSuperFarmerModeOn();
        // Marks the timed boost only: with unlimited power active it stays hidden, even if the
        // boost is running as well.
        if (SuperFarmerRoot) SuperFarmerRoot->SetActive(boost && !unlimited);
        if (_interactionButton) {
            Show(_interactionButton);
            // Either power gives the golden tool picture, but only unlimited power turns on the
            // button's unlimited mark.
            _interactionButton->Init(toolIndex, cell, unlimited || boost, unlimited);
            TutoManager* tuto = TutoManager::Instance();
            // Init may have switched the button off in favour of the golden one, and the hand must
            // not point at a hidden button.
            if (InTutorial() && tuto->TargetField && _interactionButton->gameObject()->activeSelf())
                ShowTapHandAt(_interactionButton);
        }
        _displayed = true;
        return;
    }
    if (auto* spot = dynamic_cast<IFishingSpotTarget*>(detectable)) {
        if (_interactionButton) {
            Show(_interactionButton);
            _interactionButton->Init(spot);
        }
        _displayed = true;
    }
}

// Shows the golden button for a field cell or a tree and returns whether it did. It sets only
// _rvToolsDisplayed, not _displayed, so ShowTools can go on to put the plain button beside it.
bool ToolBox::TryShowRVTool(int toolIndex, Component* detectable) {
    if (_rvToolsDisplayed) return false;
    GameController* gc = GameController::Instance();
    // Without a GameController golden offers count as enabled, and the tree cooldown below falls
    // back to 60 seconds.
    bool useGold = gc ? gc->UseGoldInteractions : true;
    if (!useGold || InTutorial() || !detectable || !_interactionButtonRV) return false;
    if (dynamic_cast<FieldCell*>(detectable)) {
        // The hook decides whether the boost can be bought; while it is unset, fields get no
        // golden offer.
        if (!CanBuySuperFarmer || !CanBuySuperFarmer()) return false;
        _rvToolsDisplayed = true;
        Show(_interactionButtonRV);
        _interactionButtonRV->Init(toolIndex);
        return true;
    }
    if (auto* tree = dynamic_cast<IShakeableTree*>(detectable)) {
        int cooldown = gc ? gc->SecondsBetweenTreeGoldAction : 60;
        DateTime last = gc ? gc->LastTreeGolded : DateTime();
        // A default DateTime means no tree has been golded yet, so there is nothing to wait for.
        // Otherwise, with a cooldown of 60 s and a tree golded at 12:00:00, offers return from
        // 12:01:00 on.
        bool cooled = last == DateTime() || last + TimeSpan::FromSeconds(cooldown) <= DateTime::Now();
        // The reward grows fruit, so a nearly full tree gets no offer: a ratio of 0.85 is refused,
        // 0.5 passes if the cooldown is over.
        if (tree->FruitFillRatio() > 0.8f || !cooled) return false;
        _rvToolsDisplayed = true;
        Show(_interactionButtonRV);
        _interactionButtonRV->Init(tree);
        return true;
    }
    return false;
}

// Puts up the golden button with a reward supplied by the caller. It uses the same _displayed flag
// as the plain proposals, so whichever comes first blocks the other until HideTools.
void ToolBox::TryShowRVInteractionButton(std::shared_ptr<Sprite> sprite, std::function<void()> onClickedDelegate,
                                         const std::string& placement, bool isFromPNJ) {
    MakeButtons();
    if (_displayed || !_interactionButtonRV) return;
    _displayed = true;
    WasContainingPNJ = isFromPNJ;
    Show(_interactionButtonRV);
    _interactionButtonRV->Init(std::move(sprite), std::move(onClickedDelegate), placement);
}

void ToolBox::TryProposePNJButton(Component* character) {
    auto* pnj = dynamic_cast<ISpecialCharacter*>(character);
    // Characters of kind Other and those without work get no button, and neither does a component
    // that is no special character.
    if (!pnj || pnj->CharacterKind() == ISpecialCharacter::Kind::Other || !pnj->HasWork()) return;
    TryShowRVInteractionButton(
        pnj->RVButtonPicto(), [pnj] { pnj->OnRVWatched(); }, pnj->RVButtonPlacement(), true);
}

void ToolBox::TryShowHydravion(Component* detectable) {
    MakeButtons();
    if (_displayed) return;
    auto* plane = dynamic_cast<ISeaplane*>(detectable);
    if (!plane) return;
    // With the bridge unfinished the player is sent back and no flag is set, so the next approach
    // is handled the same way.
    if (!plane->BridgeCompleted()) {
        plane->SendPlayerBack();
        return;
    }
    if (FarmSave* save = GameController::GameSave()) {
        int index = plane->WorldIndex();
        // The world is recorded only if it is not in the list yet, so the save and the analytics
        // event happen once per world, not on every visit to the plane.
        if (std::find(save->LandsCompleted.begin(), save->LandsCompleted.end(), index) == save->LandsCompleted.end()) {
            save->LandsCompleted.push_back(index);
            if (GameController* gc = GameController::Instance()) gc->SaveGame();
            if (AnalyticsManager* analytics = AnalyticsManager::Instance())
                analytics->TrackDesignEvent("World:Unlock:" + std::to_string(index), 0);
        }
    }
    _displayed = true;
    if (_interactionButton) {
        Show(_interactionButton);
        // At the last world the button still appears, but as unavailable: it shows the offline
        // text and has no action.
        _interactionButton->Init(plane, !plane->IsLastWorld());
    }
}

// ---- the gold interaction's rules ----

// "Fishing" and every offer in the tutorial ask for an ad. A field offer is free once, when no field offer
// was pressed yet and enough field encounters were counted before this call (each call counts one); a
// tree offer always asks for an ad; any other (a character's) is free the first time.
bool ToolBox::IsRvToolFree(const std::string& placement) {
    if (placement == "Fishing" || InTutorial()) return false;
    FarmSave* save = GameController::GameSave();
    if (!save) return false;
    // The number of presses so far on this placement; InteractionButtonRV::OnDown raises it.
    int t = save->GetGIPlacementTriggers(placement);
    if (placement.find("Field") != std::string::npos) {
        GameController* gc = GameController::Instance();
        int threshold = gc ? gc->FieldGoldInteractionThreshold : 0;
        // Compared before the increment. With a threshold of 2, a counter at 0 and no press yet,
        // the first two calls return false and the third, which sees 2, returns true. After one
        // press t is 1 and field offers are no longer free.
        bool free = t == 0 && save->GIFieldEncounter >= threshold;
        ++save->GIFieldEncounter;
        return free;
    }
    // A placement that contains both "Tree" and "PNJ" belongs to a character and falls through to
    // the free first time.
    if (placement.find("Tree") != std::string::npos && placement.find("PNJ") == std::string::npos) return false;
    return t == 0;
}

// ---- hiding ----

void ToolBox::HideTools() {
    // Either flag alone is enough to go on, since a golden offer can be up without a plain one.
    if (!_displayed && !_rvToolsDisplayed) return;
    WasContainingPNJ = false;
    _rvToolsDisplayed = false;
    _displayed = false;
    if (SuperFarmerRoot) SuperFarmerRoot->SetActive(false);
    for (InteractionButtonBase* b : InteractionButtons)
        if (b) b->gameObject()->SetActive(false);
    // The buttons are only switched off and dropped from the list; the same objects serve the next
    // proposal.
    InteractionButtons.clear();
    if (TutoManager* tuto = TutoManager::Instance(); tuto && tuto->IsInTutorial()) tuto->HideUIHand();
}

// ---- the plain button ----

// A context button reacts to the press itself, not to a release: its object's pointer-down runs OnDown.
template <class B>
static void WirePress(B* button) {
    EventTrigger* trigger = button->template GetComponent<EventTrigger>();
    if (!trigger) trigger = button->gameObject()->template AddComponent<EventTrigger>();
    // The listener keeps a Ref and tests it on each press instead of holding on to the bare
    // pointer.
    trigger->AddListener(EventTriggerType::PointerDown, [ref = Ref<B>(button)](PointerEventData&) {
        if (B* b = ref.get()) b->OnDown();
    });
}

void InteractionButton::Awake() {
    if (!ToolImage) ToolImage = GetComponent<Image>();
    WirePress(this);
}

// Sets up the button for a field tool. The index picks the sprite and is also cast to the
// ToolState the farmer takes when the button is pressed.
void InteractionButton::Init(int index, FieldCell* cell, bool overrideWithGold, bool isUnlimited) {
    _toolIndex = index;
    ToolBox* box = ToolBox::Instance();
    // The plain button gives way only to a golden field offer that is actually shown (a free offer that
    // cannot show would otherwise leave the field without any button).
    bool goldenShown = box && box->Golden() && box->IsShowing(box->Golden()) && box->Golden()->Placement() == "Field";
    // IsRvToolFree counts a field encounter each time it is asked, so the visibility test stands
    // first and keeps the counter still when no golden field offer is up.
    if (goldenShown && ToolBox::IsRvToolFree("Field")) {
        gameObject()->SetActive(false);
        // Drops the action of the previous proposal, so the hidden button has nothing left to run.
        _onClickEvent = nullptr;
        return;
    }
    // The button object is reused, so every part an earlier proposal may have changed is set again
    // from here on.
    gameObject()->SetActive(true);
    if (CropImage) CropImage->gameObject()->SetActive(false);
    if (UnlimitedRoot) UnlimitedRoot->SetActive(isUnlimited);
    if (OfflineTextRoot) OfflineTextRoot->SetActive(false);
    if (box && ToolImage && index >= 0) {
        const auto& sprites = overrideWithGold ? box->GoldFieldToolSprites : box->FieldToolSprites;
        // An index past the end of the list keeps the sprite the image already has.
        if (static_cast<size_t>(index) < sprites.size()) ToolImage->SetSprite(sprites[index]);
    }
    Field* field = cell ? cell->ParentField() : nullptr;
    // Only tool 0 also shows the crop's icon, and only when the field has a crop.
    if (index == 0 && CropImage && field && field->Crop) {
        CropImage->SetSprite(field->Crop->OutlinedIcon);
        CropImage->gameObject()->SetActive(true);
    }
    // Captures the index alone and looks up the controller and the tool box when pressed, so it
    // uses those that exist at that moment.
    _onClickEvent = [index] {
        GameController* gc = GameController::Instance();
        if (gc && gc->Player) gc->Player->TakeTool(static_cast<ToolState>(index));
        if (ToolBox* tools = ToolBox::Instance()) tools->HideTools();
    };
}

void InteractionButton::Init(IShakeableTree* tree) {
    // -1 stands for no field tool; the tree, seaplane and fishing versions all set it.
    _toolIndex = -1;
    if (ToolImage) ToolImage->SetSprite(tree->EmptySprite());
    if (CropImage) {
        CropImage->SetSprite(tree->FruitIcon());
        CropImage->gameObject()->SetActive(true);
    }
    if (UnlimitedRoot) UnlimitedRoot->SetActive(false);
    if (OfflineTextRoot) OfflineTextRoot->SetActive(false);
    _onClickEvent = [tree] { tree->StartMiniGame(); };
}

void InteractionButton::Init(ISeaplane* plane, bool available) {
    _toolIndex = -1;
    if (ToolImage && plane) ToolImage->SetSprite(plane->Sprite());
    if (CropImage) CropImage->gameObject()->SetActive(false);
    if (OfflineTextRoot) OfflineTextRoot->SetActive(!available);
    if (!available && OfflineText) {
        LocalizationManager* loc = LocalizationManager::Instance();
        // Without a LocalizationManager the key itself is shown as the text.
        OfflineText->SetText(loc ? loc->Localize("ComingSoon") : "ComingSoon");
    }
    if (UnlimitedRoot) UnlimitedRoot->SetActive(false);
    // An unavailable plane gets an empty function, so a press gives the click feedback and nothing
    // more.
    _onClickEvent = available && plane ? std::function<void()>([plane] { plane->Travel(); }) : std::function<void()>();
}

void InteractionButton::Init(IFishingSpotTarget* spot) {
    _toolIndex = -1;
    if (ToolImage) ToolImage->SetSprite(spot->FishingPicto());
    if (CropImage) {
        CropImage->SetSprite(spot->FishingPicto());
        // The crop image is hidden here because the fishing picture is already on the tool image.
        CropImage->gameObject()->SetActive(false);
    }
    if (UnlimitedRoot) UnlimitedRoot->SetActive(false);
    if (OfflineTextRoot) OfflineTextRoot->SetActive(false);
    _onClickEvent = [spot] { spot->StartMiniGame(); };
}

void InteractionButton::OnDown() {
    UIUtility::OnButtonClicked(nullptr, false);
    if (_onClickEvent) {
        // Runs a copy, because the action may lead to a new Init that replaces _onClickEvent while
        // it is still executing.
        auto action = _onClickEvent;
        action();
    }
}

// ---- the golden button ----

void InteractionButtonRV::Awake() {
    if (!ToolImage) ToolImage = GetComponent<Image>();
    WirePress(this);
}

// The field offer: its reward extends the super farmer boost. The sprite is set first and then
// handed to the general Init, so an index outside the golden list simply keeps the current
// picture.
void InteractionButtonRV::Init(int toolIndex) {
    ToolBox* box = ToolBox::Instance();
    GameController* controller = GameController::Instance();
    const farm::SuperFarmerManager* manager = controller ? controller->SuperFarmerManager.get() : nullptr;
    if (HCAmountText && controller) HCAmountText->SetText("+" + std::to_string(controller->RVHCGainAmount));
    if (box && ToolImage && toolIndex >= 0 && static_cast<size_t>(toolIndex) < box->GoldFieldToolSprites.size())
        ToolImage->SetSprite(box->GoldFieldToolSprites[toolIndex]);
    // Must come before the time text is filled in, because the general Init hides TimeText.
    Init(
        ToolImage ? ToolImage->sprite() : nullptr,
        [] {
            GameController* gc = GameController::Instance();
            if (farm::SuperFarmerManager* boost = gc ? gc->SuperFarmerManager.get() : nullptr)
                boost->OnSuperFarmerBought(boost->GetNextExtraTime());
        },
        "Field");
    if (TimeText) {
        const SuperFarmerSave* boost = manager ? manager->Save() : nullptr;
        std::string text;
        // The extra minutes are written only while a boost is running; otherwise the text is
        // empty. With 5 extra minutes and no LocalizationManager it becomes
        // "+5<size=30>min</size>".
        if (boost && boost->IsSuperFarmerModeOn()) {
            LocalizationManager* loc = LocalizationManager::Instance();
            std::ostringstream minutes;
            minutes << manager->GetNextExtraTime();
            text = "+" + minutes.str() + "<size=30>" + (loc ? loc->Localize("MinuteShort") : "min") + "</size>";
        }
        TimeText->SetText(text);
        TimeText->gameObject()->SetActive(true);
    }
}

void InteractionButtonRV::Init(IShakeableTree* tree) {
    Init(
        tree->EmptySprite(),
        [tree] {
            tree->GrowFruitAnimation();
            // The cooldown that TryShowRVTool checks starts when the reward is given, so an offer
            // the player ignores does not delay the next one.
            if (GameController* gc = GameController::Instance()) gc->LastTreeGolded = DateTime::Now();
        },
        "Tree");
}

// The shared end of all golden offers: stores the reward and the placement, settles whether the
// offer is free and then refreshes the look.
void InteractionButtonRV::Init(std::shared_ptr<Sprite> sprite, std::function<void()> onClickedDelegate,
                               const std::string& placement) {
    // A null sprite leaves the current picture in place.
    if (ToolImage && sprite) ToolImage->SetSprite(std::move(sprite));
    if (TimeText) TimeText->gameObject()->SetActive(false);  // the field offer shows it again
    _reward = std::move(onClickedDelegate);
    _placement = placement;
    FarmSave* save = GameController::GameSave();
    // With unlimited power a field offer is never free, and the && then skips IsRvToolFree, so the
    // encounter is not counted here.
    _free = !(placement == "Field" && save && save->IsUnlimitedPowerActive()) && ToolBox::IsRvToolFree(placement);
    if (RVIconRoot) RVIconRoot->SetActive(!_free);
    if (FreeIconRoot) FreeIconRoot->SetActive(_free);
    // Has to follow the assignment of _free, which decides both whether the button can be pressed
    // and which parts are shown.
    RefreshClickable();
}

void InteractionButtonRV::Update() {
    // The connection and the ads can change while the button is up, so they are checked again
    // about once a second instead of every frame.
    if (engine::Time::time() >= _nextCheck) RefreshClickable();
}

void InteractionButtonRV::RefreshClickable() {
    bool online = engine::Application::internetReachability() !=
                  engine::Application::NetworkReachability::NotReachable;
    AdsManager* ads = AdsManager::Instance();
    // Without an ads facade (a bare tool box) the press goes to the tool box's own ad hook.
    bool ready = !ads || ads->IsRewardedAdAvailable();
    // A free offer needs neither network nor ad. A paid one needs both: online without a loaded ad
    // still gives a grey button.
    _clickable = _free || (online && ready);
    if (ToolImage) ToolImage->SetColor(_clickable ? Color::white() : Color(0.6f, 0.6f, 0.6f, 1));
    // The animator is touched only when its state really changes.
    if (engine::Animator* anim = Animator.get(); anim && anim->enabled() != _clickable) anim->SetEnabled(_clickable);
    if (OutlineImage) OutlineImage->SetColor(_clickable ? ActiveOutlineColor : UnactiveOutlineColor);
    if (BgImage) BgImage->SetColor(_clickable ? ActiveBGColor : UnactiveBGColor);
    if (ShineRoot) ShineRoot->SetActive(_clickable);
    // The ad and gem marks belong to a paid offer that can be pressed right now; a free offer
    // shows neither.
    if (AdRoot) AdRoot->SetActive(_clickable && !_free);
    if (HCRoot) HCRoot->SetActive(_clickable && !_free);
    // Appears only for a missing connection. When the device is online but no ad is ready, the
    // button is grey without this notice.
    if (InternetNeededRoot) InternetNeededRoot->SetActive(!online && !_free);
    _nextCheck = engine::Time::time() + 1;
}

void InteractionButtonRV::OnDown() {
    if (!_clickable) return;
    UIUtility::OnButtonClicked(nullptr, false);
    // Counted at the press, before the outcome of an ad is known, so a skipped ad also uses up the
    // placement's free first time.
    if (FarmSave* save = GameController::GameSave()) save->IncreaseGIPlacementTriggers(_placement);
    // A copy, so the reward survives a later Init of this button and can be carried into the ad's
    // callback.
    auto reward = _reward;
    if (_free) {
        // A free offer gives its reward at once and ends here, without the gems that come with a
        // watched ad.
        if (reward) reward();
        if (ToolBox* tools = ToolBox::Instance()) tools->HideTools();
        return;
    }
    ToolBox* tools = ToolBox::Instance();
    if (!tools || !tools->ShowRewarded) return;
    // The gems of a paid offer come with a watched ad (a skipped or failed one gives nothing), a
    // moment after it: 3 s for the golden tool, 0.5 s for the others, on real time.
    const float gemsDelay = _placement == "Field" ? 3.0f : 0.5f;
    // The callback captures the reward and the delay by value and not the button, as it may run
    // long after the press. The tools are hidden whether or not the ad succeeded.
    tools->ShowRewarded("InterBut_" + _placement, [reward, gemsDelay](bool success) {
        if (success && reward) reward();
        if (ToolBox* box = ToolBox::Instance()) box->HideTools();
        if (!success) return;
        engine::Tweens::DelayedCall(gemsDelay, [] {
            // The controller and the farmer are looked up after the delay, so the gems drop where
            // the farmer stands by then, or at the origin when there is no farmer.
            GameController* gc = GameController::Instance();
            PlayerController* farmer = gc ? gc->Player.get() : nullptr;
            if (gc) gc->SpawnHCDrop(gc->RVHCGainAmount, farmer ? farmer->transform()->position() : engine::Vector3::zero(), false, 1);
        }, true);
    });
}

// ---- reflection ----

namespace {
const auto INTERACTION_BUTTON_BASE = reflect::Class<InteractionButtonBase>("InteractionButtonBase")
                                         .Base<Component>()
                                         .Field("ToolImage", &InteractionButtonBase::ToolImage);
// Builds on the base registration, so ToolImage is not listed again here.
const auto INTERACTION_BUTTON = reflect::Class<InteractionButton>("InteractionButton")
                                    .Base<InteractionButtonBase>()
                                    .Field("CropImage", &InteractionButton::CropImage)
                                    .Field("OfflineTextRoot", &InteractionButton::OfflineTextRoot)
                                    .Field("OfflineText", &InteractionButton::OfflineText)
                                    .Field("UnlimitedRoot", &InteractionButton::UnlimitedRoot);
const auto INTERACTION_BUTTON_RV = reflect::Class<InteractionButtonRV>("InteractionButtonRV")
                                       .Base<InteractionButtonBase>()
                                       .Field("CropImage", &InteractionButtonRV::CropImage)
                                       .Field("TimeText", &InteractionButtonRV::TimeText)
                                       .Field("HCAmountText", &InteractionButtonRV::HCAmountText)
                                       .Field("RVIconRoot", &InteractionButtonRV::RVIconRoot)
                                       .Field("FreeIconRoot", &InteractionButtonRV::FreeIconRoot)
                                       .Field("Animator", &InteractionButtonRV::Animator)
                                       .Field("OutlineImage", &InteractionButtonRV::OutlineImage)
                                       .Field("BgImage", &InteractionButtonRV::BgImage)
                                       .Field("ActiveOutlineColor", &InteractionButtonRV::ActiveOutlineColor)
                                       .Field("ActiveBGColor", &InteractionButtonRV::ActiveBGColor)
                                       .Field("UnactiveOutlineColor", &InteractionButtonRV::UnactiveOutlineColor)
                                       .Field("UnactiveBGColor", &InteractionButtonRV::UnactiveBGColor)
                                       .Field("ShineRoot", &InteractionButtonRV::ShineRoot)
                                       .Field("AdRoot", &InteractionButtonRV::AdRoot)
                                       .Field("HCRoot", &InteractionButtonRV::HCRoot)
                                       .Field("InternetNeededRoot", &InteractionButtonRV::InternetNeededRoot);
// Lists the same six members the copy constructor copies; the buttons made at run time and the
// display flags are in neither.
const auto TOOL_BOX = reflect::Class<ToolBox>("ToolBox")
                          .Base<Component>()
                          .Field("InteractionButtonPrefab", &ToolBox::InteractionButtonPrefab)
                          .Field("InteractionButtonRVPrefab", &ToolBox::InteractionButtonRVPrefab)
                          .Field("FieldToolSprites", &ToolBox::FieldToolSprites)
                          .Field("GoldFieldToolSprites", &ToolBox::GoldFieldToolSprites)
                          .Field("InteractionButtonsRoot", &ToolBox::InteractionButtonsRoot)
                          .Field("SuperFarmerRoot", &ToolBox::SuperFarmerRoot);
}  // namespace

}  // namespace farm
