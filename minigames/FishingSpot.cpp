// A fishing spot. Sections: the spot's axis and ends; the school; the game; paying a catch; debug
// command and reflection.
#include "minigames/FishingSpot.h"

#include "characters/PlayerController.h"
#include "engine/anim/Animator.h"
#include "engine/console/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/reflect/Builder.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/services/Log.h"
#include "engine/services/Random.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tween.h"
#include "farm/CropData.h"
#include "farm/GameController.h"
#include "minigames/FishingRules.h"
#include "ui/UIController.h"
#include "world/Drop.h"
#include "world/Parcel.h"
#include "world/WorldController.h"

namespace farm {

using namespace engine;

// Copies the six set-up fields and leaves the running state at its defaults: IsReady is false, no
// school, no game, no end parcels. A copy therefore never shares a school or a running game with
// its source. A new set-up field must be added here as well as to the reflection list at the end.
FishingSpot::FishingSpot(const FishingSpot& other)
    : Component(other),
      Picto(other.Picto),
      MiniGameTemplate(other.MiniGameTemplate),
      SpotSides(other.SpotSides),
      FishSchoolPrefab(other.FishSchoolPrefab),
      Spots(other.Spots),
      PlayerSpots(other.PlayerSpots) {}

// OnDisable takes the command back, so the console holds no command bound to a disabled spot.
void FishingSpot::OnEnable() { Console::Register(this, "TestSpawnFish", &FishingSpot::TestSpawnFish); }

void FishingSpot::OnDisable() { Console::UnregisterAll(this); }

// ---- the spot's axis and ends ----

bool FishingSpot::Horizontal() const { return FishingRules::IsHorizontal(transform()->eulerAngles().y); }

// Besides answering, this refreshes _p1 and _p2, which EndParcel hands out. An end with no parcel
// counts as locked. Without a world controller it returns false and leaves the parcels of the
// previous call in place.
bool FishingSpot::BothEndsUnlocked() {
    WorldController* wc = WorldController::Instance();
    if (!wc) return false;
    auto ends = FishingRules::EndPoints(transform()->position(), Horizontal());
    _p1 = wc->GetParcelAtPosition(ends[0].x, ends[0].z);
    _p2 = wc->GetParcelAtPosition(ends[1].x, ends[1].z);
    return _p1 && _p2 && !_p1->IsLocked && !_p2->IsLocked;
}

// Null until BothEndsUnlocked has found a parcel at that end. An index other than 0 gives the
// second end.
Parcel* FishingSpot::EndParcel(int i) const { return i == 0 ? _p1.get() : _p2.get(); }

// ---- the school ----

void FishingSpot::SpawnSchool() {
    IsReady = true;
    // The side setting goes in as its enum number (-1 to 2) together with a random draw. The
    // result indexes Spots, so it is checked against both bounds before use.
    int bank = FishingRules::BankFor(static_cast<int>(SpotSides), Random::Range(0, 2));
    if (bank < 0 || bank >= static_cast<int>(Spots.size()) || !Spots[bank] || !FishSchoolPrefab) return;
    Transform* anchor = Spots[bank].get();
    GameObject* school = GameObject::Instantiate(FishSchoolPrefab.get(), anchor);
    school->SetActive(true);
    // The school is a child of the anchor, but its position is worked out from the anchor and the
    // spot together. Its rotation is local: a quarter turn relative to the anchor.
    school->transform()->SetPosition(FishingRules::SchoolPosition(anchor->position(), transform()->position()));
    school->transform()->SetLocalRotation(Quaternion::Euler(0, 90, 0));
    _school = school;
}

// The spot stops being ready at once, while the fish take half a second to shrink. Safe to call
// without a school: only the flag changes then.
void FishingSpot::DespawnSchool() {
    IsReady = false;
    GameObject* school = _school.get();
    if (!school) return;
    if (Animator* anim = school->GetComponent<Animator>()) anim->SetEnabled(false);
    Transform* root = school->transform();
    // The children are not destroyed inside the loop, only when their tweens complete, so the
    // child count and indices hold while it runs. The Ref covers a fish that is gone before its
    // tween ends.
    for (int i = 0; i < root->childCount(); ++i) {
        GameObject* fish = root->GetChild(i)->gameObject();
        Ref<GameObject> ref(fish);
        DOScale(fish->transform(), 0.2f, 0.5f).SetLink(fish).OnComplete([ref] {
            if (ref) Object::Destroy(ref.get());
        });
    }
    // One second outlasts the half-second shrink, so the parent does not take the fish away
    // halfway through it.
    Ref<GameObject> ref(school);
    Tweens::DelayedCall(1.0f, [ref] {
        if (ref) Object::Destroy(ref.get());
    }).SetLink(school);
    // Forgotten right away, so a new school can be spawned while the old one is still fading, and
    // the delayed call destroys the old one through its own Ref.
    _school = nullptr;
}

// ---- the game ----

MiniGame* FishingSpot::MiniGameInstance() const { return static_cast<MiniGame*>(_minigameInstance.get()); }

void FishingSpot::StartMiniGame() {
    // _miniGameOngoing is set by the game itself, through SetMiniGameOngoing in
    // MiniGame::StartMiniGame, and cleared by its end. It blocks a second game on this spot.
    if (_miniGameOngoing || !MiniGameTemplate) return;
    GameObject* go = GameObject::Instantiate(MiniGameTemplate.get(), transform());
    go->SetActive(true);
    MiniGame* game = go->GetComponent<MiniGame>();
    if (!game) {
        Log::Error("FishingSpot: the mini-game template has no mini-game");
        Object::Destroy(go);
        return;
    }
    // This is the one place that fills _minigameInstance, and with a MiniGame, which is what makes
    // the static_cast in MiniGameInstance valid. It is set before the start call, so code reached
    // from there can already find the game.
    _minigameInstance = game;
    game->StartMiniGame(this, false);
    if (GameController* gc = GameController::Instance()) gc->SaveGame();
}

// Reached from MiniGame::EndMiniGameBase for a won game only. A game that was closed leaves the
// school and IsReady as they are. The school goes at once here, without the shrinking of
// DespawnSchool.
void FishingSpot::OnMiniGameCompleted() {
    if (UIController* ui = UIController::Instance()) ui->Hidetool();
    IsReady = false;
    if (GameObject* school = _school.get()) Object::Destroy(school);
    _school = nullptr;
}

// ---- paying a catch ----

std::vector<std::vector<int>> FishingSpot::RollDrops(const Catch& fishCatch) {
    // The result mirrors the catch: one list per entry, one number per unit. A null crop still
    // gets its list, filled with zeros, so the indices stay aligned. A catch of {A, 2}, {null, 1}
    // gives {{a1, a2}, {0}}.
    std::vector<std::vector<int>> out;
    for (const auto& [crop, count] : fishCatch) {
        std::vector<int>& units = out.emplace_back();
        for (int i = 0; i < count; ++i) units.push_back(crop ? std::max(0, crop->DropAmount.GetRandom()) : 0);
    }
    return out;
}

void FishingSpot::SpawnLoot(const Catch& fishCatch, bool hasBonusDrops, const std::vector<std::vector<int>>* drops) {
    GameController* gc = GameController::Instance();
    FarmSave* save = GameController::GameSave();
    std::vector<int> counts;
    // A null crop counts as zero units, yet keeps its slot so that u.entry still indexes
    // fishCatch.
    for (const auto& entry : fishCatch) counts.push_back(entry.first ? entry.second : 0);
    int multiplier = save ? save->AnimalLootMultiplier : 1;
    std::vector<int> unitIndex(fishCatch.size(), 0);
    Transform* from = gc && gc->Player ? gc->Player->transform() : nullptr;
    for (const FishingRules::LootUnit& u : FishingRules::LootSchedule(counts, hasBonusDrops, multiplier)) {
        CropData* crop = fishCatch[u.entry].first;
        // The crop gets an inventory entry with amount 0 before its drops are on their way.
        if (gc && gc->Inventory.find(crop) == gc->Inventory.end()) gc->AddToInventory(crop, 0, false);
        // Counts the units seen so far for each entry, to pair a scheduled unit with its rolled
        // number. With two rolled numbers, a third unit has i = 2, falls outside the list and
        // takes the unrolled branch, where DropLoot picks the count and each drop carries a value
        // of 1.
        int i = unitIndex[u.entry]++;
        bool rolled = drops && u.entry < static_cast<int>(drops->size()) && i < static_cast<int>((*drops)[u.entry].size());
        if (rolled)
            DropLoot(u.delay, crop, from, false, u.bonus, (*drops)[u.entry][i], 0);
        else
            DropLoot(u.delay, crop, from, false, u.bonus);
    }
}

void FishingSpot::DropLoot(float delay, CropData* loot, Transform* fromTransform, bool forceMax, bool bonusDrop,
                           int count, int value) {
    if (!loot) return;
    // Without a farmer the drops start at the spot itself.
    Ref<Transform> from(fromTransform ? fromTransform : transform());
    Tweens::DelayedCall(delay, [from, loot, forceMax, bonusDrop, count, value] {
        // A count of 0 or more wins, and 0 throws nothing; the default of -1 leaves the choice to
        // forceMax or a random roll. This runs after the delay, so the roll and the origin belong
        // to the moment of the throw.
        int n = count >= 0 ? count : forceMax ? loot->DropAmount.Max : loot->DropAmount.GetRandom();
        GameController* gc = GameController::Instance();
        if (n <= 0 || !from || !gc) return;
        Vector3 origin = from->position();
        for (int k = 0; k < n; ++k) {
            Drop* drop = MakeCropDrop(loot);
            if (!drop) continue;
            drop->transform()->SetPosition(origin);
            drop->Init(loot, bonusDrop);
            // The drop may be gone by the time its flight ends, so the callback checks the Ref
            // before collecting.
            Ref<Drop> ref(drop);
            gc->SpawnDrop(drop->transform(), [ref, value] {
                if (ref) ref->Collect(0.2f, value);
            }, origin);
        }
    }).SetLink(gameObject());
}

// ---- debug command and reflection ----

void FishingSpot::TestSpawnFish() {
    Catch fishCatch;
    // A name without crop data is skipped. No rolled numbers are passed, so DropLoot rolls each
    // unit itself.
    for (auto [name, count] : {std::pair{"SmallFish", 3}, {"MediumFish", 2}, {"RareFish", 1}})
        if (CropData* crop = GameController::GetCropDataByName(name)) fishCatch.emplace_back(crop, count);
    SpawnLoot(fishCatch, false);
}

namespace {
const auto SPOT_SIDE = reflect::Enum<FishingSpot::SpotSide>("FishingSpot.SpotSide")
                           .Value("none", FishingSpot::SpotSide::none)
                           .Value("right", FishingSpot::SpotSide::right)
                           .Value("left", FishingSpot::SpotSide::left)
                           .Value("both", FishingSpot::SpotSide::both);
// The strings are the names used by reflection and need not match the members: Picto is
// "FishingPicto" and MiniGameTemplate is "MiniGame". Renaming a member does not change them.
const auto FISHING_SPOT = reflect::Class<FishingSpot>("FishingSpot")
                              .Base<Component>()
                              .Field("FishingPicto", &FishingSpot::Picto)
                              .Field("MiniGame", &FishingSpot::MiniGameTemplate)
                              .Field("SpotSides", &FishingSpot::SpotSides)
                              .Field("FishSchoolPrefab", &FishingSpot::FishSchoolPrefab)
                              .Field("Spots", &FishingSpot::Spots)
                              .Field("PlayerSpots", &FishingSpot::PlayerSpots)
                              .Field("IsReady", &FishingSpot::IsReady);
}  // namespace

}  // namespace farm
