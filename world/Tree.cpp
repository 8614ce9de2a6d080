// A fruit tree's growth and what it shows. Sections: 1. the rules, 2. the save repair, 3. growth and the
// shown fruit, 4. set-up and the frame, 5. the sign, 6. the record and the ready time.
#include "world/Tree.h"

#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>

#include "characters/PlayerController.h"
#include "engine/core/GameObject.h"
#include "engine/math/Mathf.h"
#include "engine/services/Log.h"
#include "engine/time/Time.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TransformTweens.h"
#include "farm/FarmSave.h"
#include "farm/GameController.h"
#include "framework/ExtensionMethods.h"
#include "ui/FieldSign.h"
#include "ui/TutoManager.h"
#include "ui/UIController.h"
#include "world/Parcel.h"
#include "world/World.h"
#include "world/WorldController.h"

namespace farm {

using namespace engine;

// ------------------------------------------------------------------------------------------ 1. the rules

namespace TreeRules {

namespace {
// Keeps the divisor positive: zero, a negative number and NaN all fail the comparison and become
// one second.
float Period(float productionSeconds) { return productionSeconds > 0 ? productionSeconds : 1.0f; }
}  // namespace

// Growth is the share held at the last check-in plus the time since then. With a share of 0.25, a
// period of 60 s and 30 s elapsed, the result is 0.25 + 0.5 = 0.75. A check-in of MinValue means
// none was made, and the tree counts as full.
float GrownShare(DateTime lastCheckin, float lastRatio, DateTime now, float productionSeconds) {
    if (lastCheckin == DateTime::MinValue()) return 1;
    // A clock set back would give a negative time; it is held at 0, so the share never drops below
    // the one stored.
    double elapsed = std::max(0.0, (now - lastCheckin).TotalSeconds());
    double share = elapsed / Period(productionSeconds) + (std::isfinite(lastRatio) ? lastRatio : 0.0f);
    // The cap at 2 is applied while the value is still a double, so an absence of years is brought
    // into a small range before narrowing to float. The clamp then gives 0 to 1.
    return Mathf::Clamp01(static_cast<float>(std::min(share, 2.0)));
}

// Rounds down, so a fruit counts only when its whole part of the share has grown: ten slots at
// 0.59 give 5, and all ten need a share of 1.
int FruitsFor(float share, int slots) {
    if (slots <= 0) return 0;
    return std::clamp(Mathf::FloorToInt(Mathf::Clamp01(share) * static_cast<float>(slots)), 0, slots);
}

// Solves the growth formula for a share of 1: from 0.25 with a 60 s period, 45 s are missing, so
// the time is the check-in plus 45 s. For a tree already full the result lies in the past.
std::optional<DateTime> ReadyTime(DateTime lastCheckin, float lastRatio, DateTime now, float productionSeconds) {
    // GrownShare returns 1 for MinValue, so a tree with no check-in is ready now.
    if (lastCheckin == DateTime::MinValue())
        return GrownShare(lastCheckin, lastRatio, now, productionSeconds) > 0.95f ? std::optional(now) : std::nullopt;
    double missing = 1.0 - Mathf::Clamp01(std::isfinite(lastRatio) ? lastRatio : 0.0f);
    try {
        return lastCheckin.AddSeconds(missing * Period(productionSeconds));
    } catch (const std::out_of_range&) {
        // A period too long for the date range makes AddSeconds throw; the latest possible date
        // stands in for it.
        return DateTime::MaxValue();
    }
}

// ------------------------------------------------------------------------------------- 2. the save repair

std::vector<std::string> RepairSaves(std::vector<TreeSave>& records, const std::set<std::string>& treeNames) {
    std::vector<std::string> messages;
    std::map<std::string, size_t> lastOf;
    // Later entries overwrite earlier ones, leaving each name's last index. For the names A, B, A
    // the map holds A at 2 and B at 1, so the A at 0 is dropped and the result is B, A.
    for (size_t i = 0; i < records.size(); ++i) lastOf[records[i].Name] = i;
    std::vector<TreeSave> kept;
    for (size_t i = 0; i < records.size(); ++i) {
        TreeSave& r = records[i];
        // Tested before the duplicate check, so each record with an unknown name is reported as
        // unknown, even when the name occurs twice.
        if (!treeNames.contains(r.Name)) {
            messages.push_back("Tree record \"" + r.Name + "\" names no tree of this island: dropped");
            continue;
        }
        if (lastOf[r.Name] != i) {
            messages.push_back("Tree record \"" + r.Name + "\" appears again later: the earlier one is dropped");
            continue;
        }
        // Finite values are clamped, so 1.4 becomes 1 and -0.2 becomes 0; NaN and infinity have no
        // nearest share and become 0. The record itself is kept with its check-in time.
        if (!std::isfinite(r.LastCheckinRatio) || r.LastCheckinRatio < 0 || r.LastCheckinRatio > 1) {
            float fixed = std::isfinite(r.LastCheckinRatio) ? Mathf::Clamp01(r.LastCheckinRatio) : 0.0f;
            messages.push_back("Tree record \"" + r.Name + "\": share " + std::to_string(r.LastCheckinRatio) +
                               " is out of range: " + std::to_string(fixed) + " kept");
            r.LastCheckinRatio = fixed;
        }
        // The record is moved from here, so nothing after this line may read it. The map has its
        // own copies of the names.
        kept.push_back(std::move(r));
    }
    records = std::move(kept);
    return messages;
}

}  // namespace TreeRules

// ------------------------------------------------------------------------------ 3. growth and the shown fruit

float Tree::ProductionTime() const {
    // Without a current world or crop data the period falls back to one second, which keeps the
    // growth formula usable.
    WorldController* wc = WorldController::Instance();
    World* world = wc ? wc->CurrentWorld() : nullptr;
    return world && Data ? world->GetCropDropGenericTime(Data) : 1.0f;
}

float Tree::FruitsRatio() const {
    // Nothing is added up per frame. The share is worked out from the clock at each call, so
    // growth also covers the time the game was closed.
    return TreeRules::GrownShare(_lastCheckinTime, _lastCheckinRatio, DateTime::Now(), ProductionTime());
}

void Tree::SetFruitsRatio(float v) {
    // The ratio and the time form a pair, the share as it was at that moment, so they must change
    // together. Setting 0.5 means growth continues from half as of now. The save is not written
    // here; UpdateSave does that.
    _lastCheckinRatio = std::isfinite(v) ? Mathf::Clamp01(v) : 0.0f;
    _lastCheckinTime = DateTime::Now();
}

int Tree::TheoricalNbFruits() const { return TreeRules::FruitsFor(FruitsRatio(), SlotCount()); }

bool Tree::IsShakeable() const {
    const farm::Parcel* p = Parcel.get();
    if (!p || p->IsInUnlockAnim) return false;
    GameController* gc = GameController::Instance();
    // Counts the fruits shown, not the theoretical number, and the comparison is strict: with the
    // fallback of 4, five fruits are needed.
    return _fruitsActiveCount > (gc ? gc->MinFruitNumberToHarvest : 4);
}

// The first child is what gets animated, or the slot itself when it has no child. An index out of
// range or an empty slot gives null.
Transform* Tree::VisualOf(int slot) const {
    GameObject* go = slot >= 0 && slot < SlotCount() ? Fruits[slot].get() : nullptr;
    if (!go) return nullptr;
    Transform* t = go->transform();
    return t->childCount() > 0 ? t->GetChild(0) : t;
}

// The count and Fillratio are set together here so that they cannot drift apart; a tree with no
// slots has a ratio of 0.
void Tree::SetShown(int count) {
    _fruitsActiveCount = count;
    Fillratio = SlotCount() > 0 ? static_cast<float>(count) / static_cast<float>(SlotCount()) : 0.0f;
}

// Every slot hidden and both the slots and the poses shuffled by one generator: the order in which the
// slots fill and the pose each index carries are both new.
void Tree::ResetFruits() {
    for (auto& f : Fruits)
        if (f) f->SetActive(false);
    SetShown(0);
    SystemRandom rand;
    ExtensionMethods::Shuffle(Fruits, rand);
    ExtensionMethods::Shuffle(_fruitSave, rand);
}

void Tree::UpdateFruits(bool instant) {
    // Read once, so both loops aim at the same number. FruitsFor never exceeds the slot count, and
    // the first loop relies on this: GrowFruit does nothing when all slots are used, so a larger
    // target would never be reached.
    const int target = TheoricalNbFruits();
    while (_fruitsActiveCount < target) GrowFruit(instant);
    while (_fruitsActiveCount > target) HideLastFruit();
}

void Tree::GrowFruit(bool instant) {
    if (_fruitsActiveCount >= SlotCount()) return;
    // Shown fruits fill indices 0 to count - 1, so the count is also the index of the next slot to
    // fill.
    const int i = _fruitsActiveCount;
    if (GameObject* slot = Fruits[i].get()) {
        slot->SetActive(true);
        Transform* t = slot->transform();
        Transform* visual = VisualOf(i);
        // An older punch still running would keep writing the scale, so it is stopped before the
        // saved scale is set and a new punch starts from that.
        Tweens::Kill(t);
        if (i < static_cast<int>(_fruitSave.size())) t->SetLocalScale(_fruitSave[i].Scale);
        // Skipped when the fruits are filled in instantly, as at loading, so they do not all
        // bounce at once.
        if (!instant) {
            DOPunchScale(t, Vector3::one() * 0.2f, 0.2f, 5, 0.5f).SetEase(Ease::OutElastic).SetLink(slot);
            if (visual)
                DOPunchRotation(visual, Vector3(0.2f, 0.2f, 0.2f), 0.4f, 10, 1.0f)
                    .SetEase(Ease::OutElastic)
                    .SetLink(slot);
        }
    }
    // Counted even when the slot's object is gone; otherwise the loop in UpdateFruits would try
    // the same index forever.
    SetShown(i + 1);
}

void Tree::HideLastFruit() {
    if (_fruitsActiveCount <= 0) return;
    // Takes the fruit added last, which keeps the shown ones in an unbroken run from index 0.
    if (GameObject* slot = Fruits[_fruitsActiveCount - 1].get()) slot->SetActive(false);
    SetShown(_fruitsActiveCount - 1);
}

// ------------------------------------------------------------------------------------ 4. set-up and the frame

void Tree::Init(bool fromInit) {
    if (!fromInit) farm::Parcel::PopTween(transform(), nullptr, 1.0f);
    if (!Parcel) Parcel = GetComponentInParent<farm::Parcel>(true);
    // Empty references go first, because the loop below uses each slot and its visual without
    // checking for null.
    std::erase_if(Fruits, [](const Ref<GameObject>& f) { return !f; });
    if (Fruits.empty()) Log::Error("Tree " + gameObject()->name() + " has no fruit slot");
    _fruitSave.clear();
    for (int i = 0; i < SlotCount(); ++i) {
        Transform* visual = VisualOf(i);
        // The poses are read before ResetFruits shuffles and before any punch alters them, so they
        // hold the scene's own values.
        _fruitSave.push_back(
            {visual->localPosition(), visual->localEulerAngles(), Fruits[i]->transform()->localScale()});
    }
    ResetFruits();
    if (FarmSave* save = GameController::GameSave()) {
        WorldController* wc = WorldController::Instance();
        if (WorldSave* ws = save->GetWorldSave(wc ? wc->CurrentWorldIndex : 0, false))
            for (const TreeSave& r : ws->Trees)
                if (r.Name == gameObject()->name()) {
                    // The record is read before UpdateFruits, so the first fruits shown already
                    // match the saved growth. With no record, the tree keeps the values it has.
                    _lastCheckinTime = r.LastCheckinTime;
                    _lastCheckinRatio = r.LastCheckinRatio;
                }
    }
    UpdateFruits(fromInit);
    // Update does nothing until this is set, since it needs the poses and the growth loaded above.
    _initialized = true;
}

void Tree::Update() {
    if (!_initialized) return;
    // Counts down before the mini game check, so the pause between shakes keeps running during a
    // mini game, while growth and the sign stand still.
    _timeBetweenShakesTimer -= Time::deltaTime();
    if (MiniGameOngoing) return;
    UpdateFruits(false);
    GameController* gc = GameController::Instance();
    PlayerController* farmer = gc ? gc->Player.get() : nullptr;
    bool farmerHere = farmer && farmer->CurrentTree.get() == this;
    // The sign is for a tree the farmer is not at: it goes when the farmer arrives or when too few
    // fruits are left. One of the two calls is made every frame, so both must tolerate repetition.
    if (!farmerHere && IsShakeable())
        ShowFieldSign();
    else
        HideFieldSign();
}

// A disabled tree gets no Update, so nothing else would take its sign away.
void Tree::OnDisable() { HideFieldSign(); }

// -------------------------------------------------------------------------------------------- 5. the sign

void Tree::ShowFieldSign() {
    if (_sign) return;
    // Update asks again on the next frame, so a sign held back by the tutorial or by the pop-in
    // appears once that is over.
    if (TutoManager* tuto = TutoManager::Instance(); tuto && tuto->IsInTutorial()) return;
    // The sign keeps the point it is made at: a tree still popping in would set it too low.
    if (Tweens::IsTweening(transform())) return;
    if (UIController* ui = UIController::Instance())
        _sign = ui->ShowSign(this, SignRoot ? SignRoot.get() : transform());
}

// Asked every frame while the sign should be gone: it fades out once and is gone 0.3 s after the first
// call, when a new one can be made.
void Tree::HideFieldSign() {
    if (FieldSign* sign = _sign.get()) sign->Destroy();
}

FieldSign* Tree::Sign() const { return _sign.get(); }

// ------------------------------------------------------------------------------ 6. the record and the ready time

// The first record of the current island with the tree's name (the island's load leaves at most one).
TreeSave* Tree::FindSave(bool create) {
    // With create false a missing world save or record gives null and nothing is added. With
    // create true both may be made, and the new record starts with the tree's present pair of
    // values.
    FarmSave* save = GameController::GameSave();
    WorldController* wc = WorldController::Instance();
    WorldSave* ws = save ? save->GetWorldSave(wc ? wc->CurrentWorldIndex : 0, create) : nullptr;
    if (!ws) return nullptr;
    const std::string& name = gameObject()->name();
    for (TreeSave& r : ws->Trees)
        if (r.Name == name) return &r;
    if (!create) return nullptr;
    return &ws->Trees.emplace_back(name, _lastCheckinRatio, _lastCheckinTime);
}

// The record is looked up at each write, never kept: other trees' records appended to the same list, or a
// save loaded afresh, would leave a kept one pointing at nothing.
void Tree::UpdateSave() {
    if (TreeSave* r = FindSave(true)) {
        // Writes the stored pair, not the share as of now; the current share can be worked out
        // again from these two after loading.
        r->LastCheckinRatio = _lastCheckinRatio;
        r->LastCheckinTime = _lastCheckinTime;
    }
}

std::optional<DateTime> Tree::GetETA() const {
    // Takes the same pair and period as FruitsRatio, so the time given agrees with the growth on
    // show.
    return TreeRules::ReadyTime(_lastCheckinTime, _lastCheckinRatio, DateTime::Now(), ProductionTime());
}

size_t Tree::DroppedFruitCount() const {
    size_t n = 0;
    // Counts only references that still point to an object; entries whose fruit is gone stay in
    // the list but add nothing.
    for (auto& d : _droppedFruits) n += d ? 1 : 0;
    return n;
}

}  // namespace farm
