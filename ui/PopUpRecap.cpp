// The welcome-back popup.
//
// Contents:
//   shares    the island's three shares and when the popup is due
//   opening   Init: the shares counted up, the buttons chosen
//   buttons   which kinds the special characters offer
//   collects  the ads' results, queued until closing

#include "ui/PopUpRecap.h"

#include <algorithm>

#include "characters/PlayerController.h"
#include "engine/core/Transform.h"
#include "engine/reflect/Builder.h"
#include "engine/ui/UITweens.h"
#include "farm/GameController.h"
#include "framework/ExtensionMethods.h"
#include "ui/CustomButton.h"
#include "world/Parcel.h"
#include "world/WorldController.h"

namespace farm {

using namespace engine;

// Copies the references and placements only. The queued collects stay with the original, so a copy
// cannot pay out rewards that were earned there.
PopUpRecap::PopUpRecap(const PopUpRecap& other)
    : PopUp(other),
      BarnsPercentageText(other.BarnsPercentageText),
      TreesPercentageText(other.TreesPercentageText),
      AnimalsPercentageText(other.AnimalsPercentageText),
      BarnsFillImage(other.BarnsFillImage),
      TreesFillImage(other.TreesFillImage),
      AnimalsFillImage(other.AnimalsFillImage),
      BarnButton(other.BarnButton),
      AnimalButton(other.AnimalButton),
      TreeButton(other.TreeButton),
      BarnPlacement(other.BarnPlacement),
      AnimalPlacement(other.AnimalPlacement),
      TreePlacement(other.TreePlacement),
      BarnFAKEButton(other.BarnFAKEButton),
      AnimalFAKEButton(other.AnimalFAKEButton),
      TreeFAKEButton(other.TreeFAKEButton),
      CloseButton(other.CloseButton) {}

// ---- Shares ----

PopUpRecap::Shares PopUpRecap::CurrentShares(WorldController* world) {
    // Without a world the shares keep their defaults. Trees and animals are limited to 0..1 here,
    // while the barns' ratio is passed on as the world reports it.
    Shares s;
    if (!world) return s;
    s.barns = world->GetBarnsFullnessRatio();
    s.trees = std::clamp(world->GetTreeFulnessRatio(), 0.0f, 1.0f);
    s.animals = std::clamp(world->GetAnimalFulnessRatio(), 0.0f, 1.0f);
    return s;
}

// Needs both enough time away and something to collect. Both comparisons are strict: with 3600
// seconds between, a save at 12:00:00 is not yet due at 13:00:00, and shares of 0.25, 0.25 and
// 0.25 are not enough, while 0.3 in one of them is.
bool PopUpRecap::IsDue(DateTime lastSaved, DateTime now, float secondsBetween, const Shares& shares) {
    if (!(lastSaved.AddSeconds(secondsBetween) < now)) return false;
    return shares.barns > 0.25f || shares.trees > 0.25f || shares.animals > 0.25f;
}

// ---- Opening ----

namespace {
// Asks for an ad and hands its result to the given handler. The result may arrive after the popup
// is gone, so the callback holds a Ref and tests it instead of using the raw pointer. With no
// WatchRewarded set, the handler gets false at once and nothing is collected.
void ShowRewarded(const std::string& placement, PopUpRecap* popup, void (PopUpRecap::*handler)(bool)) {
    Ref<PopUpRecap> self(popup);
    auto done = [self, handler](bool success) {
        if (self) (self.get()->*handler)(success);
    };
    if (PopUpRecap::WatchRewarded)
        PopUpRecap::WatchRewarded(placement, done);
    else
        done(false);
}
}  // namespace

// The handlers read the placement at the time of the click, not here, so a placement changed after
// Awake still takes effect.
void PopUpRecap::Awake() {
    if (BarnButton)
        BarnButton->AddClickHandler(
            [this] { ShowRewarded(BarnPlacement, this, &PopUpRecap::OnBarnCollectButtonClicked); });
    if (AnimalButton)
        AnimalButton->AddClickHandler(
            [this] { ShowRewarded(AnimalPlacement, this, &PopUpRecap::OnAnimalCollectButtonClicked); });
    if (TreeButton)
        TreeButton->AddClickHandler(
            [this] { ShowRewarded(TreePlacement, this, &PopUpRecap::OnTreeCollectButtonClicked); });
    if (CloseButton) CloseButton->AddClickHandler([this] { OnCloseButtonClicked(); });
}

void PopUpRecap::Init(float barnsRatio, float treesRatio, float animalsRatio) {
    // Drops collects left from an earlier opening, so they cannot run when this one closes.
    _onCloseAction.clear();
    gameObject()->SetActive(true);
    GameController* gc = GameController::Instance();
    if (PlayerController* farmer = gc ? gc->Player.get() : nullptr) farmer->ReleaseStick();
    const std::pair<Ref<Text>*, float> texts[] = {
        {&BarnsPercentageText, barnsRatio}, {&TreesPercentageText, treesRatio}, {&AnimalsPercentageText, animalsRatio}};
    for (const auto& [text, ratio] : texts)
        if (Text* t = text->get()) {
            // Text and bar both restart from zero and share one duration, so a share of 0.6
            // reaches its end in both at the same moment.
            t->SetText("0%");
            ExtensionMethods::TweenPercentageText(t, 0, ratio, _tweenDuration);
        }
    const std::pair<Ref<Image>*, float> bars[] = {
        {&BarnsFillImage, barnsRatio}, {&TreesFillImage, treesRatio}, {&AnimalsFillImage, animalsRatio}};
    for (const auto& [bar, ratio] : bars)
        if (Image* image = bar->get()) {
            image->SetFillAmount(0);
            DOFillAmount(image, ratio, _tweenDuration).SetLink(gameObject());
        }
    RefreshButtonsAvailability();
}

// ---- Buttons ----

void PopUpRecap::RefreshButtonsAvailability() {
    // The met flags are kept apart from the unlocked ones, because a character on a locked parcel
    // has been found too and must count towards ending the search early. If a kind occurs twice
    // before all three are met, the later parcel decides.
    bool barnMet = false, treeMet = false, animalMet = false;
    _barn = _tree = _animal = false;
    if (WorldController* wc = WorldController::Instance())
        for (Parcel* parcel : wc->Parcels) {
            if (!parcel) continue;
            auto* character = dynamic_cast<Component*>(parcel->SpecialPNJ.object());
            // Parcels without a special character, or whose character is not a component, are
            // passed over.
            if (!character) continue;
            std::string_view kind = character->TypeName();
            bool unlocked = !parcel->IsLocked;
            if (kind == "BarnPNJ") barnMet = true, _barn = unlocked;
            if (kind == "TreePNJ") treeMet = true, _tree = unlocked;
            if (kind == "CowboyPNJ") animalMet = true, _animal = unlocked;
            if (barnMet && treeMet && animalMet) break;
        }
    auto show = [](const auto& go, bool shown) {
        if (go) go->SetActive(shown);
    };
    // Each real button and its FAKE counterpart are shown in opposition. Without a world all three
    // flags stay false, so only the FAKE ones appear.
    show(BarnButton ? BarnButton->gameObject() : nullptr, _barn);
    show(BarnFAKEButton.get(), !_barn);
    show(TreeButton ? TreeButton->gameObject() : nullptr, _tree);
    show(TreeFAKEButton.get(), !_tree);
    show(AnimalButton ? AnimalButton->gameObject() : nullptr, _animal);
    show(AnimalFAKEButton.get(), !_animal);
}

// ---- Collects ----

namespace {
// Called from the queued collects, so the farmer is looked up when the popup closes and not when
// the ad ends. Gives null when there is no controller or player.
Transform* FarmerTransform() {
    GameController* gc = GameController::Instance();
    return gc && gc->Player ? gc->Player->transform() : nullptr;
}
}  // namespace

// A finished ad only queues the collect; Close carries it out. Hiding the button keeps the same
// reward from being queued twice in one opening, and the FAKE button is not brought up in its
// place. The next Init decides the buttons afresh. The tree and animal handlers follow the same
// pattern.
void PopUpRecap::OnBarnCollectButtonClicked(bool success) {
    if (!success) return;
    _onCloseAction.push_back([] {
        if (GameController* gc = GameController::Instance()) gc->CollectAllBarns(FarmerTransform());
    });
    if (BarnButton) BarnButton->gameObject()->SetActive(false);
}

void PopUpRecap::OnTreeCollectButtonClicked(bool success) {
    if (!success) return;
    _onCloseAction.push_back([] {
        if (GameController* gc = GameController::Instance()) gc->CollectAllTrees(FarmerTransform());
    });
    if (TreeButton) TreeButton->gameObject()->SetActive(false);
}

void PopUpRecap::OnAnimalCollectButtonClicked(bool success) {
    if (!success) return;
    _onCloseAction.push_back([] {
        if (GameController* gc = GameController::Instance()) gc->CollectAllAnimals(FarmerTransform());
    });
    if (AnimalButton) AnimalButton->gameObject()->SetActive(false);
}

// The popup closes first and the collects run after it, in the order their ads were finished. The
// queue is moved to a local list beforehand, so an action that reopens the popup or queues another
// collect does not disturb the loop, and a second Close finds nothing left to repeat.
void PopUpRecap::Close() {
    PopUp::Close();
    std::vector<std::function<void()>> actions = std::move(_onCloseAction);
    _onCloseAction.clear();
    for (auto& action : actions)
        if (action) action();
}

namespace {
// Lists the same fields as the copy constructor; a field added to the popup has to be entered in
// both places.
const auto POPUP_RECAP = reflect::Class<PopUpRecap>("PopUpRecap")
                             .Base<PopUp>()
                             .Field("BarnsPercentageText", &PopUpRecap::BarnsPercentageText)
                             .Field("TreesPercentageText", &PopUpRecap::TreesPercentageText)
                             .Field("AnimalsPercentageText", &PopUpRecap::AnimalsPercentageText)
                             .Field("BarnsFillImage", &PopUpRecap::BarnsFillImage)
                             .Field("TreesFillImage", &PopUpRecap::TreesFillImage)
                             .Field("AnimalsFillImage", &PopUpRecap::AnimalsFillImage)
                             .Field("BarnButton", &PopUpRecap::BarnButton)
                             .Field("AnimalButton", &PopUpRecap::AnimalButton)
                             .Field("TreeButton", &PopUpRecap::TreeButton)
                             .Field("BarnPlacement", &PopUpRecap::BarnPlacement)
                             .Field("AnimalPlacement", &PopUpRecap::AnimalPlacement)
                             .Field("TreePlacement", &PopUpRecap::TreePlacement)
                             .Field("BarnFAKEButton", &PopUpRecap::BarnFAKEButton)
                             .Field("AnimalFAKEButton", &PopUpRecap::AnimalFAKEButton)
                             .Field("TreeFAKEButton", &PopUpRecap::TreeFAKEButton)
                             .Field("CloseButton", &PopUpRecap::CloseButton);
}  // namespace

}  // namespace farm
