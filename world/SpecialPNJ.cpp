// Special characters. Sections: the base (bubble while touched, the reward's dance), the cowboy, the tree
// keeper, the super merchant and its sale over frames, the barn keeper, registration.

#include "world/SpecialPNJ.h"

#include <algorithm>
#include <map>

#include "characters/AnimalController.h"
#include "characters/PetController.h"
#include "characters/PlayerController.h"
#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/reflect/Builder.h"
#include "engine/render/Texture.h"
#include "engine/services/Log.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"
#include "farm/CropData.h"
#include "farm/GameController.h"
#include "framework/FarmSoundManager.h"
#include "framework/LocalizationManager.h"
#include "ui/UIController.h"
#include "world/Merchand.h"
#include "world/MerchandBubble.h"
#include "world/Parcel.h"
#include "world/World.h"
#include "world/WorldController.h"

namespace farm {

using namespace engine;

// ---- the base ----

SpecialPNJ::SpecialPNJ(const SpecialPNJ& other)
    : Component(other),
      RVPlacement(other.RVPlacement),
      MinimapPicto(other.MinimapPicto),
      RVPicto(other.RVPicto),
      Animator(other.Animator),
      DanceDuration(other.DanceDuration),
      DefaultCaption(other.DefaultCaption),
      CanInterract(other.CanInterract) {}

// All characters share a single bubble, so the question is whether it currently points at this
// one. Nothing is stored here that could disagree with the bubble.
bool SpecialPNJ::IsShowingBubble() const {
    MerchandBubble* b = UIController::Instance() ? MerchandBubble::Instance() : nullptr;
    return b && b->Target() == transform();
}

// Does nothing when the state already matches. This also protects the others: if the bubble has
// moved on to another character, a late request to hide finds it not showing here and leaves it
// alone.
void SpecialPNJ::SetIsShowingBubble(bool value) {
    if (!UIController::Instance() || !MerchandBubble::Instance() || value == IsShowingBubble()) return;
    if (value)
        ActivateBubble();
    else
        DesactivateBubble();
}

void SpecialPNJ::ActivateBubble() {
    if (MerchandBubble* b = MerchandBubble::Instance()) b->Active(GetCaption(), transform());
}

void SpecialPNJ::DesactivateBubble() {
    if (MerchandBubble* b = MerchandBubble::Instance()) b->Desactive();
}

// Every touch pushes the hiding time to one second ahead, so the bubble stays while touches keep
// coming. With the last touch at 12.0, Update hides it on the first frame at 13.0 or later.
void SpecialPNJ::Interact(Component*) {
    if (!CanInterract) return;
    SetIsShowingBubble(true);
    _isInterracting = true;
    _hideBubbleAfter = Time::time() + 1;
}

void SpecialPNJ::Update() {
    if (!_isInterracting || Time::time() < _hideBubbleAfter) return;
    SetIsShowingBubble(false);
    _isInterracting = false;
}

// A disabled component gets no more updates, so the timer in Update could not take the bubble
// down.
void SpecialPNJ::OnDisable() { SetIsShowingBubble(false); }

void SpecialPNJ::BaseReward() {
    // Off and on again on purpose: asking for a bubble that is already showing does nothing, and
    // its content would remain as it was before the reward.
    SetIsShowingBubble(false);
    SetIsShowingBubble(true);
    if (engine::Animator* a = Animator.get()) a->CrossFadeInFixedTime("Happy", 0.2f);
    Ref<SpecialPNJ> self(this);
    // The way back to the idle pose is tied to the game object, and both character and animator
    // are checked again when the delay is over.
    Tweens::DelayedCall(DanceDuration, [self] {
        if (self && self->Animator) self->Animator->CrossFadeInFixedTime("Idle", 0.2f);
    }).SetLink(gameObject());
}

void SpecialPNJ::OnRVWatched() { BaseReward(); }

// Touches are ignored until the delay has passed. Calls do not add up: the first delay to run out
// makes the character available again.
void SpecialPNJ::BusyFor(float seconds) {
    CanInterract = false;
    Ref<SpecialPNJ> self(this);
    Tweens::DelayedCall(seconds, [self] {
        if (self) self->CanInterract = true;
    }).SetLink(gameObject());
}

// ---- the cowboy ----

bool CowboyPNJ::HasWork() const {
    GameController* gc = GameController::Instance();
    return gc && gc->AreAnimalsReady();
}

void CowboyPNJ::OnRVWatched() {
    Log::Message("Cowboy watched");
    // The animals are collected before BaseReward because that reopens the bubble, which counts
    // the ready animals anew.
    if (GameController* gc = GameController::Instance()) gc->CollectAllAnimals(transform());
    BaseReward();
}

// Adds up, per crop name, the largest drop of each animal ready in the unlocked parcels of the
// current world. Two ready animals dropping at most 3 of one crop and one dropping at most 2 of
// another give 6 and 2. Without a world the list is empty.
std::vector<std::pair<std::string, int>> CowboyPNJ::ReadyAnimalCounts() {
    std::vector<std::pair<std::string, int>> counts;
    WorldController* wc = WorldController::Instance();
    World* world = wc ? wc->CurrentWorld() : nullptr;
    if (!world) return counts;
    for (const Ref<WorldSection>& s : world->Sections) {
        if (!s) continue;
        for (Parcel* p : s->UnlockedParcels()) {
            AnimalController* a = p ? p->Animal.get() : nullptr;
            // Loot has to be tested before its name and amount are read below; an animal without
            // it is left out.
            if (!a || !a->Loot || !a->ReadyToCollect()) continue;
            const std::string& name = a->Loot->cropName;
            // A plain search in a vector keeps the crops in the order they are first met, where a
            // map would sort them by name.
            auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == name; });
            if (it == counts.end())
                counts.emplace_back(name, a->Loot->DropAmount.Max);
            else
                it->second += a->Loot->DropAmount.Max;
        }
    }
    return counts;
}

void CowboyPNJ::ActivateBubble() {
    if (MerchandBubble* b = MerchandBubble::Instance()) b->ActivateCowBoyBubble(ReadyAnimalCounts(), transform());
}

// ---- the tree keeper ----

bool TreePNJ::HasWork() const {
    GameController* gc = GameController::Instance();
    return gc && gc->AreTreesReady();
}

void TreePNJ::OnRVWatched() {
    Log::Message("Tree PNJ watched");
    BaseReward();
    GameController* gc = GameController::Instance();
    // CollectAllTrees returns the number of seconds the keeper is then kept busy, 0 without a
    // controller. The bubble that BaseReward has just opened is closed again for that time.
    float d = gc ? gc->CollectAllTrees(transform()) : 0;
    SetIsShowingBubble(false);
    BusyFor(d);
}

void TreePNJ::ActivateBubble() {
    LocalizationManager* loc = LocalizationManager::Instance();
    WorldController* wc = WorldController::Instance();
    if (MerchandBubble* b = MerchandBubble::Instance())
        b->ActivateTreeManBubble(loc ? loc->Localize("IPickAllYourFruits") : "IPickAllYourFruits",
                                 wc ? wc->GetTreeFulnessRatio() : 0, transform());
}

// ---- the super merchant ----

float SuperMerchandPNJ::SaleSpeed(int itemsCarried) {
    // One extra step of speed per 1000 items, held between 1 and 6: 500 items give 1.5, and from
    // 5000 on it stays at 6.
    return std::clamp(static_cast<float>(itemsCarried) / 1000.0f + 1.0f, 1.0f, 6.0f);
}

bool SuperMerchandPNJ::HasWork() const {
    GameController* gc = GameController::Instance();
    return gc && gc->GetInventoryTotalCount() > 0;
}

void SuperMerchandPNJ::ActivateBubble() {
    GameController* gc = GameController::Instance();
    if (MerchandBubble* b = MerchandBubble::Instance())
        b->ActivateSuperMerchandBubble(gc ? gc->GetInventoryValue() : HugeNumber(0), transform());
}

void SuperMerchandPNJ::OnRVWatched() {
    // A second reward during a sale is ignored. Two routines at once would share _totalSold and
    // _merchandIndex and spoil each other's count.
    if (_sale.IsRunning()) return;
    _sale = Routines::Start(this, Sale());
}

// Sells over many frames: it visits the merchants in turn, stays with each until a frame sells
// nothing, and repeats the round while something was sold and somebody can still buy. The dance,
// the sound and the popping total follow after the last round.
Routine SuperMerchandPNJ::Sale() {
    _totalSold = HugeNumber(0);
    GameController* gc = GameController::Instance();
    // Fixed once from the stock at the start, so the sale does not slow down as the inventory
    // empties.
    _speedMultiplier = SaleSpeed(gc ? gc->GetInventoryTotalCount() : 0);
    auto merchants = [] {
        WorldController* wc = WorldController::Instance();
        World* world = wc ? wc->CurrentWorld() : nullptr;
        return world ? world->Merchants : std::vector<Ref<Merchand>>{};
    };
    auto anyCanBuy = [&] {
        for (const Ref<Merchand>& m : merchants())
            if (m && m->CanSellToThisMerchand()) return true;
        return false;
    };
    // A pass over the merchants that sells nothing ends the sale (whatever is left, nobody takes).
    bool soldInPass = true;
    while (soldInPass && anyCanBuy()) {
        soldInPass = false;
        // A copy held for the whole pass, because the world's own list may change while the
        // routine waits between frames.
        std::vector<Ref<Merchand>> list = merchants();
        for (_merchandIndex = 0; _merchandIndex < list.size(); ++_merchandIndex) {
            Merchand* m = list[_merchandIndex].get();
            if (!m) continue;
            while (true) {
                // Fetched again on each round, since a frame has passed since the last one and the
                // earlier pointer may be out of date.
                gc = GameController::Instance();
                Component* farmer = gc ? static_cast<Component*>(gc->Player.get()) : nullptr;
                _lastAmountSold = m->SellFrame(farmer, transform(), _speedMultiplier);
                _totalSold += _lastAmountSold;
                if (!(_lastAmountSold == HugeNumber(0))) soldInPass = true;
                co_await WaitForEndOfFrame();
                // The merchant may have gone during the wait, so its reference is checked before m
                // is used again. The wait comes before this test, so even a merchant who buys
                // nothing takes one frame.
                if (!list[_merchandIndex] || _lastAmountSold == HugeNumber(0)) break;
            }
        }
    }
    BaseReward();
    // BaseReward opens the bubble along with the dance; only the dance is wanted here.
    SetIsShowingBubble(false);
    CanInterract = false;
    std::string text = "+" + _totalSold.ToString(1, true);
    // The text is captured by value because the routine and its locals are finished when this runs
    // 0.2 seconds later. The farmer is looked up at that moment, so the text appears where he is
    // then.
    Tweens::DelayedCall(0.2f, [text] {
        GameController* g = GameController::Instance();
        PlayerController* farmer = g ? g->Player.get() : nullptr;
        if (UIController* ui = UIController::Instance(); ui && farmer)
            ui->SpawnPoppingText(text, farmer->transform()->position() + Vector3::up());
    });
    gc = GameController::Instance();
    PetController* cat = nullptr;
    if (gc && gc->TryGetPet("Cat", cat)) cat->Celebrate();
    if (auto* s = FarmSoundManager::Instance()) s->PlayOnce("Money", false, 1, 1, 1.0f);
    BusyFor(1.5f);
}

// ---- the barn keeper ----

bool BarnPNJ::HasWork() const {
    GameController* gc = GameController::Instance();
    return gc && gc->AreBarnsCollectible();
}

void BarnPNJ::OnRVWatched() {
    Log::Message("Barn PNJ watched");
    GameController* gc = GameController::Instance();
    // As with the trees, the collection tells how many seconds the keeper is busy. BaseReward
    // comes last here, so the bubble it opens is still up when this method returns and shows the
    // fullness asked for after the collection.
    float d = gc ? gc->CollectAllBarns(transform()) : 0;
    SetIsShowingBubble(false);
    BusyFor(d);
    BaseReward();
}

void BarnPNJ::ActivateBubble() {
    WorldController* wc = WorldController::Instance();
    if (MerchandBubble* b = MerchandBubble::Instance())
        b->ActivateBarnManBubble(wc ? wc->GetBarnsFullnessRatio() : 0, transform());
}

// ---- registration ----

namespace {
const auto SPECIAL = reflect::Class<SpecialPNJ>("SpecialPNJ")
                         .Base<Component>()
                         .Field("RVPlacement", &SpecialPNJ::RVPlacement)
                         .Field("MinimapPicto", &SpecialPNJ::MinimapPicto)
                         .Field("RVPicto", &SpecialPNJ::RVPicto)
                         .Field("Animator", &SpecialPNJ::Animator)
                         .Field("DanceDuration", &SpecialPNJ::DanceDuration)
                         .Field("DefaultCaption", &SpecialPNJ::DefaultCaption)
                         .Field("CanInterract", &SpecialPNJ::CanInterract)
                         .Method("OnRVWatched", &SpecialPNJ::OnRVWatched);
// The four characters register no fields of their own and name SpecialPNJ as their base, where the
// shared fields and OnRVWatched are registered.
const auto COWBOY = reflect::Class<CowboyPNJ>("CowboyPNJ").Base<SpecialPNJ>();
const auto TREE_PNJ = reflect::Class<TreePNJ>("TreePNJ").Base<SpecialPNJ>();
const auto SUPER_MERCHAND = reflect::Class<SuperMerchandPNJ>("SuperMerchandPNJ").Base<SpecialPNJ>();
const auto BARN_PNJ = reflect::Class<BarnPNJ>("BarnPNJ").Base<SpecialPNJ>();
const auto REST_SPOT = reflect::Class<RestSpot>("RestSpot")
                           .Base<Component>()
                           .Field("Spot", &RestSpot::Spot)
                           .Field("AnimName", &RestSpot::AnimName)
                           .Field("Occupied", &RestSpot::Occupied);
}  // namespace

}  // namespace farm
