// The tutorial: its start, the choice of the next step, where the arrow points each frame, and the two
// hands.
//
// Sections: the plug; life; steps; the arrow's target; the resource choice; the hands; reflection.

#include "ui/TutoManager.h"

#include <cmath>

#include "engine/reflect/Builder.h"
#include "engine/resources/Resources.h"
#include "engine/services/Log.h"
#include "engine/time/Time.h"
#include "farm/GameController.h"
#include "ui/TutoArrow.h"
#include "ui/UIController.h"
#include "world/Field.h"
#include "world/Parcel.h"
#include "world/Producers.h"
#include "world/World.h"
#include "world/WorldController.h"

namespace farm {

using namespace engine;

namespace {
World* LoadedWorld() {
    WorldController* wc = WorldController::Instance();
    return wc ? wc->CurrentWorld() : nullptr;
}
// A missing tree or one without fruits counts as 0, so it fails the "full enough" tests and passes
// the "nearly empty" test in RefreshTarget.
float FruitShare(const Tree* tree) { return tree && !tree->Fruits.empty() ? tree->Fillratio : 0.0f; }
// Searches the world's parcels for the one that holds this tree; null when the tree, the world or
// a match is missing, which callers have to check.
Parcel* ParcelOf(const Tree* tree, World* world) {
    if (!tree || !world) return nullptr;
    for (const Ref<Parcel>& p : world->Parcels)
        if (p && p->Tree.get() == tree) return p.get();
    return nullptr;
}
Parcel* ParcelOf(const Barn* barn, World* world) {
    if (!barn || !world) return nullptr;
    for (const Ref<Parcel>& p : world->Parcels)
        if (p && p->Barn.get() == barn) return p.get();
    return nullptr;
}
}  // namespace

// ---- the plug ----

void TutoPlug::Resolve(World* world) {
    if (!world) return;
    // Reads the flat list as index pairs: {3, 4, 5, 6} gives the parcels at (3, 4) and (5, 6), and
    // an odd last number is ignored. An empty list leaves the references already set untouched;
    // otherwise clearing first keeps a second Resolve from adding duplicates.
    auto resolve = [world](const std::vector<int>& flat, std::vector<Ref<Parcel>>& out) {
        if (flat.empty()) return;
        out.clear();
        for (size_t i = 0; i + 1 < flat.size(); i += 2) out.emplace_back(world->GetParcelAtIndex(flat[i], flat[i + 1]));
    };
    resolve(TutoParcelIndices, TutoParcels);
    resolve(ResourceParcelIndices, ResourceParcels);
    if (MerchantParcelIndex.size() >= 2)
        MerchantParcel = world->GetParcelAtIndex(MerchantParcelIndex[0], MerchantParcelIndex[1]);
    if (TutoTreeParcelIndex.size() >= 2)
        if (Parcel* p = world->GetParcelAtIndex(TutoTreeParcelIndex[0], TutoTreeParcelIndex[1])) TutoTree = p->Tree;
}

// ---- life ----

Parcel* TutoManager::TutoTargetParcel() const { return _target.get(); }
bool TutoManager::IsInTutorial() const { return static_cast<bool>(_target); }
Parcel* TutoManager::ArrowParcel() const { return _arrowParcel.get(); }

void TutoManager::Awake() {
    _instance = this;
    HideTutoHand();
}

void TutoManager::Start() { HideUIHand(); }

void TutoManager::OnDestroy() {
    // Another instance may have taken over the pointer in its own Awake, so only the current owner
    // clears it.
    if (_instance == this) _instance = nullptr;
}

// The farm's start-up starts the tutorial (Init) and shows the gesture hand; a step ends when its parcel
// is bought (the parcel tells, OnParcelUnlocked), a barn's step when its first worker is hired.
void TutoManager::Update() {
    // OnParcelUnlocked skips parcels with a barn, so their step is polled here once the parcel is
    // unlocked. With CornData set, only a worker of that crop ends the step; without it any hired
    // worker does.
    if (Parcel* target = _target.get(); target && !target->IsLocked)
        if (Barn* barn = target->Barn.get()) {
            TutoPlug* plug = _tutoPlug.get();
            if ((plug && plug->CornData && barn->IsWorkerOfCropTypeUnlocked(plug->CornData)) ||
                (plug && !plug->CornData && barn->AnyWorkerHired()))
                ChoseNextTarget();
        }
    // An inactive plug drops the step. Neither this method nor OnParcelUnlocked picks a new one
    // while the target is null; Init does.
    if (_tutoPlug && !_tutoPlug->gameObject()->activeInHierarchy()) _target = nullptr;
    if (_target)
        RefreshTarget();
    else
        _arrowParcel = nullptr;
    if (TutoArrow* arrow = Arrow.get()) {
        Parcel* p = _arrowParcel.get();
        // Sent every frame, even with null, because a null target is what hides the arrow. The
        // offset goes in as TutoArrow's override point.
        arrow->SetTarget(p ? p->transform() : nullptr, _arrowOffset.x, _arrowOffset.y, _arrowOffset.z);
    }
    AnimateHands();
}

void TutoManager::Init() {
    World* world = LoadedWorld();
    if (!world) return;
    TutoPlug* plug = world->GetComponent<TutoPlug>();
    // A world without its own plug gets one whose settings are copied from the prefab. It stays on
    // the world, so a later Init finds it there and doesn't add a second.
    if (!plug) {
        if (GameObject* data = Resources::Load<GameObject>("Prefabs/TutoPlug"))
            if (TutoPlug* from = data->GetComponent<TutoPlug>()) {
                plug = world->gameObject()->AddComponent<TutoPlug>();
                plug->TutoParcelIndices = from->TutoParcelIndices;
                plug->ResourceParcelIndices = from->ResourceParcelIndices;
                plug->MerchantParcelIndex = from->MerchantParcelIndex;
                plug->TutoTreeParcelIndex = from->TutoTreeParcelIndex;
                plug->CornData = from->CornData;
            }
    }
    if (!plug) return;
    // Has to come before ChoseNextTarget, which walks the parcel list that Resolve fills from the
    // indices.
    plug->Resolve(world);
    _tutoPlug = plug;
    ChoseNextTarget();
}

// ---- steps ----

void TutoManager::OnParcelUnlocked(Parcel* parcel) {
    if (parcel && parcel == _target.get() && !parcel->Barn) ChoseNextTarget();
}

void TutoManager::ChoseNextTarget() {
    TutoPlug* plug = _tutoPlug.get();
    if (!plug) return;
    FarmSave* save = GameController::GameSave();
    _target = nullptr;
    bool found = false;
    // Starts from the first parcel each time, so parcels unlocked out of order are passed over:
    // with 0, 1 and 3 unlocked the step is 2. A null entry also stops the scan, which leaves no
    // target but doesn't mark the tutorial as finished.
    for (size_t i = 0; i < plug->TutoParcels.size(); ++i) {
        Parcel* p = plug->TutoParcels[i].get();
        if (!p || p->IsLocked) {
            if (save) save->LastTutoStep = static_cast<int>(i);
            _target = p;
            found = true;
            break;
        }
    }
    UIController* ui = UIController::Instance();
    if (!found) {
        // The saved flag makes OnTutoEnded run once, not again whenever a finished save finds no
        // locked parcel.
        if (save && !save->TutoFinished) {
            if (ui) ui->OnTutoEnded();
            save->TutoFinished = true;
        }
        _target = nullptr;
    }
    GameController* gc = GameController::Instance();
    // While the tutorial is unfinished, the shop and bike buttons are hidden as long as there is a
    // target, unless ShowButtonInTuto is set.
    if (save && !save->TutoFinished && !(gc && gc->ShowButtonInTuto) && ui) {
        bool show = !_target;
        if (ui->ShopButton) ui->ShopButton->SetActive(show);
        if (ui->BikeButton) ui->BikeButton->SetActive(show);
    }
    if (ui) ui->RefreshHC();
    Log::Message("[Tuto] Next target is: " + (_target ? _target->gameObject()->name() : std::string()));
}

// ---- the arrow's target ----

void TutoManager::PointAt(Parcel* parcel, const Vector3& offset) {
    _arrowParcel = parcel;
    _arrowOffset = offset;
}

// Picks the arrow's parcel by priority, the first match winning: a nearly full tutorial tree, then
// an unlocked barn still waiting for its worker, then the target parcel if the money suffices,
// then gathering or selling. Paths that don't call PointAt keep the previous parcel, so the arrow
// doesn't flicker between choices.
void TutoManager::RefreshTarget() {
    TargetField = false;
    TargetTree = false;
    _targetTreeOrBarn = false;
    TutoPlug* plug = _tutoPlug.get();
    Parcel* target = _target.get();
    GameController* gc = GameController::Instance();
    if (!plug || !target || !gc) return;
    World* world = LoadedWorld();
    const HugeNumber& money = gc->CurrencyAmount();

    Tree* tutoTree = plug->TutoTree.get();
    Parcel* treeParcel = ParcelOf(tutoTree, world);
    if (tutoTree && treeParcel && !treeParcel->IsLocked && FruitShare(tutoTree) > 0.9f) {
        _lastField = nullptr;
        _lastTree = tutoTree;
        _targetTreeOrBarn = TargetTree = true;
        PointAt(treeParcel);
        return;
    }
    Barn* barn = plug->TutoBarn.get();
    Parcel* barnParcel = ParcelOf(barn, world);
    // Also true when there is no barn or its parcel is still locked, since no worker can be waited
    // for then; the arrow goes on to the normal buying and gathering steps.
    bool barnDone = !barn || !barnParcel || barnParcel->IsLocked ||
                    (plug->CornData && barn->IsWorkerOfCropTypeUnlocked(plug->CornData));
    if (barnDone) {
        if (money >= target->UnlockPriceWithInflation()) {
            if (target->Barn) _targetTreeOrBarn = true;
            PointAt(target);
            return;
        }
        if (gc->Inventory.empty()) {
            ResourceChoice();
            return;
        }
        // With goods in hand, the arrow turns to the merchant only once the last source is used
        // up: the field is in its Seed state, or the tree is below 0.1. Until then it stays on
        // that source. Wherever one of _lastField and _lastTree is set, the other is cleared, so a
        // stale source can't trigger this.
        if (Field* f = _lastField.get(); f && f->FieldState() == Field::State::Seed)
            PointAt(plug->MerchantParcel.get());
        if (Tree* t = _lastTree.get(); t && FruitShare(t) < 0.1f) PointAt(plug->MerchantParcel.get());
        return;
    }
    // With 14 or more the arrow leads to the barn; with 13 it leads to a resource first.
    if (money >= HugeNumber(14)) {
        _targetTreeOrBarn = true;
        PointAt(barnParcel);
    } else {
        ResourceChoice();
    }
}

// ---- the resource choice ----

// A tree more than half full wins; otherwise the unlocked field whose crop is worth most on this island
// (the first of equal values; a crop without a value is never taken). Without either the arrow stays.
void TutoManager::ResourceChoice() {
    TutoPlug* plug = _tutoPlug.get();
    World* world = LoadedWorld();
    if (!plug) return;
    // Trees are checked before any field, and the first match in list order ends the search, even
    // if a later tree is fuller. A share of exactly 0.5 isn't enough.
    for (const Ref<Parcel>& ref : plug->ResourceParcels) {
        Parcel* p = ref.get();
        if (p && !p->IsLocked && p->Tree && FruitShare(p->Tree.get()) > 0.5f) {
            PointAt(p);
            _lastField = nullptr;
            _lastTree = p->Tree.get();
            _targetTreeOrBarn = TargetTree = true;
            return;
        }
    }
    Parcel* best = nullptr;
    // Starting at -1 lets a crop worth 0 still be chosen. With values 3, 5, 5 the second field
    // wins, because only a strictly greater value replaces it.
    int bestValue = -1;
    for (const Ref<Parcel>& ref : plug->ResourceParcels) {
        Parcel* p = ref.get();
        if (!p || p->IsLocked || !p->Field || !world) continue;
        int value = world->GetCropDropValue(p->Field->Crop);
        if (value > bestValue) {
            bestValue = value;
            best = p;
        }
    }
    if (!best) return;
    _lastField = best->Field.get();
    _lastTree = nullptr;
    TargetField = true;
    // The sign's position is a world position, not a distance from the parcel: TutoArrow puts the
    // arrow there instead of at the parcel's centre, while its near test still uses the parcel.
    PointAt(best, best->Field->GetSignPosition());
}

// ---- the hands ----

void TutoManager::ShowTutoHand(TutoState state) {
    CurrentTutoState = state;
    if (TutoHandRoot) TutoHandRoot->SetActive(true);
    // Only the tap gesture needs Hand and TapFeedback; for the other states the root alone is
    // switched on and AnimateHands moves its first child.
    if (state == TutoState::TapTap) {
        if (Hand) Hand->SetActive(true);
        if (TapFeedback) TapFeedback->SetActive(true);
    }
}

void TutoManager::HideTutoHand() {
    // Must be read before the state is reset below, or the tap parts would stay on.
    if (CurrentTutoState == TutoState::TapTap) {
        if (Hand) Hand->SetActive(false);
        if (TapFeedback) TapFeedback->SetActive(false);
    }
    // Hand is shared with the UI hand, so it's moved away only while that one isn't showing.
    if (Hand && !_uiHandShown) Hand->transform()->SetPosition({-900, 0, 0});
    CurrentTutoState = TutoState::None;
    if (TutoHandRoot) TutoHandRoot->SetActive(false);
}

void TutoManager::ShowUIHand(Transform* element, float delay) {
    if (!element) return;
    ShowUIHand(element->position(), delay);
    // Set after the call, because the position overload clears _handTarget. From then on
    // AnimateHands follows the element if it moves.
    _handTarget = element;
}

void TutoManager::ShowUIHand(const Vector3& position, float delay) {
    // A pending show is dropped even when the new one has no delay; otherwise the older callback
    // would later move the hand back to its own position.
    if (_delayTween.IsActive() && _delayTween.IsPlaying()) _delayTween.Kill();
    _handTarget = nullptr;
    if (delay <= 0) {
        ShowUIHandNow(position);
        return;
    }
    // The callback captures this, so the tween is linked to the game object that owns it.
    _delayTween = Tweens::DelayedCall(
                      delay, [this, position] { ShowUIHandNow(position); }, true)
                      .SetLink(gameObject());
}

void TutoManager::ShowUIHandNow(const Vector3& position) {
    if (!Hand) return;
    // The resting point is kept apart from the hand's transform, so the press offsets in
    // AnimateHands start from it each frame and don't add up.
    _handBase = position;
    Hand->transform()->SetPosition(position);
    Hand->SetActive(true);
    _uiHandShown = true;
}

void TutoManager::HideUIHand() {
    if (Hand) Hand->SetActive(false);
    _handTarget = nullptr;
    _uiHandShown = false;
    // Without this a delayed show could still fire and bring the hand back after it was hidden.
    if (_delayTween.IsActive()) _delayTween.Kill();
}

// The gestures drawn in code: the stick gesture traces a figure of eight; the tap hand presses on its
// button.
void TutoManager::AnimateHands() {
    // Unscaled time keeps the hands moving while the game's time scale is 0.
    float t = Time::unscaledTime();
    if (_uiHandShown && Hand) {
        if (Transform* target = _handTarget.get()) _handBase = target->position();
        // Runs from 0 to 1: at 0 the hand sits at (4, -6) from its base at full size, at 1 it sits
        // at (4, -18) with scale 0.88.
        float press = 0.5f + 0.5f * std::sin(t * 8.0f);
        Hand->transform()->SetPosition(_handBase + Vector3(4, -6 - 12 * press, 0));
        Hand->transform()->SetLocalScale(Vector3::one() * (1.0f - 0.12f * press));
    }
    if (CurrentTutoState == TutoState::None || !TutoHandRoot) return;
    // Moving the first child and not the root leaves the root's own placement on the screen alone.
    Transform* gesture = TutoHandRoot->transform()->childCount() > 0 ? TutoHandRoot->transform()->GetChild(0) : nullptr;
    if (!gesture) return;
    Vector3 p;
    switch (CurrentTutoState) {
        // The vertical sine runs twice as fast as the horizontal one, which closes the path into
        // an eight 240 wide and 100 high.
        case TutoState::Infinity: p = {std::sin(t * 2.0f) * 120.0f, std::sin(t * 4.0f) * 50.0f, 0}; break;
        case TutoState::Horizontal: p = {std::sin(t * 3.0f) * 140.0f, 0, 0}; break;
        case TutoState::Vertical: p = {0, std::sin(t * 3.0f) * 140.0f, 0}; break;
        // Serves the tap: the absolute value turns the sine into repeated dips between 0 and -20,
        // never above the start.
        default: p = {0, -std::abs(std::sin(t * 6.0f)) * 20.0f, 0}; break;
    }
    gesture->SetLocalPosition(p);
}

// ---- reflection ----

namespace {
// Both the direct references and the index lists are registered, so a plug can be filled either
// way; Resolve replaces references only where indices are given.
const auto TUTO_PLUG = reflect::Class<TutoPlug>("TutoPlug")
                           .Base<Component>()
                           .Field("TutoParcels", &TutoPlug::TutoParcels)
                           .Field("ResourceParcels", &TutoPlug::ResourceParcels)
                           .Field("TutoTree", &TutoPlug::TutoTree)
                           .Field("TutoBarn", &TutoPlug::TutoBarn)
                           .Field("MerchantParcel", &TutoPlug::MerchantParcel)
                           .Field("CornData", &TutoPlug::CornData)
                           .Field("TutoParcelIndices", &TutoPlug::TutoParcelIndices)
                           .Field("ResourceParcelIndices", &TutoPlug::ResourceParcelIndices)
                           .Field("MerchantParcelIndex", &TutoPlug::MerchantParcelIndex)
                           .Field("TutoTreeParcelIndex", &TutoPlug::TutoTreeParcelIndex);
const auto TUTO_MANAGER = reflect::Class<TutoManager>("TutoManager")
                              .Base<Component>()
                              .Field("Arrow", &TutoManager::Arrow)
                              .Field("TutoHandRoot", &TutoManager::TutoHandRoot)
                              .Field("Hand", &TutoManager::Hand)
                              .Field("TapFeedback", &TutoManager::TapFeedback);
}  // namespace

}  // namespace farm
