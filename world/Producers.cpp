// The island's docks and final section (bridge progress, camera, the owl's call), and the small parcel
// helpers (bridge exit triggers, bending decorations).

#include "world/Producers.h"

#include <algorithm>

#include "characters/CameraRig.h"
#include "characters/PlayerController.h"
#include "engine/physics/Collider.h"
#include "engine/services/Log.h"
#include "engine/time/Clock.h"
#include "farm/GameController.h"
#include "framework/LocalizationManager.h"
#include "ui/MiniMap.h"
#include "ui/UIController.h"
#include "world/Grower.h"
#include "world/Parcel.h"
#include "world/Travel.h"

namespace farm {

using namespace engine;

// ---- the final section ----

Parcel* SectionFinal::NextBridgeParcel() const {
    // The count of leading unlocked parcels is also the index of the first locked one: with 2 of 3
    // unlocked this returns entry 2, and with all 3 unlocked the index equals the size and the
    // result is null. The answer is as fresh as the last RefreshEndSection.
    if (_unlockedParcelCount < 0 || _unlockedParcelCount >= static_cast<int>(LockedParcels.size())) return nullptr;
    return LockedParcels[_unlockedParcelCount].get();
}

void SectionFinal::RefreshEndSection() {
    _unlockedParcelCount = 0;
    for (auto& p : LockedParcels) {
        // A gap ends the count: unlocked, locked, unlocked counts as 1. An empty entry ends it
        // too.
        if (!p || p->IsLocked) break;
        ++_unlockedParcelCount;
    }
    // The line the farmer must reach before the owl may come moves 6 units along +Z per unlocked
    // parcel. With the section at z = 100 it lies at 94 for none unlocked and at 106 for two.
    _triggerZPos = transform()->position().z + 6.0f * static_cast<float>(_unlockedParcelCount) - 6.0f;
}

// Reads _isInFinalSection, so the flag must be set before the call. The signs are switched even
// when there is no camera rig or controller.
void SectionFinal::ApplyCameraPreset() {
    GameController* gc = GameController::Instance();
    if (CameraRig* rig = CameraRig::Instance(); rig && gc) {
        if (_isInFinalSection)
            rig->SetCameraPreset(gc->FinalSectionPreset, 1, Ease::Linear, true);
        else
            rig->SetCameraPreset(gc->GamePreset, 0.5f, Ease::InOutQuad, true);
    }
    if (UIController* ui = UIController::Instance())
        if (Transform* signs = ui->SignRoot.get()) signs->gameObject()->SetActive(!_isInFinalSection);
}

// Works on the passed values alone and touches no scene object, so the rule can be tried with
// plain numbers.
bool SectionFinal::ShouldCallOwl(const OwlCheck& c) {
    if (!c.inSection || c.alreadyCalled) return false;
    if (!c.nextLocked) return false;
    // One shortage is enough: a land balance of 3 against a price of 5 counts as unable to pay,
    // however much money there is.
    bool cannotPay = c.landBalance < c.landPrice || c.moneyShort;
    if (!cannotPay || c.owlPresent) return false;
    if (c.farmerZ < c.triggerZ) return false;
    // Strictly greater, so at exactly 6 seconds the owl still waits.
    return c.secondsSinceLastCall > OWL_COOLDOWN_SECONDS;
}

void SectionFinal::SetInSection(bool inside) {
    _isInFinalSection = inside;
    ApplyCameraPreset();
    GameController* gc = GameController::Instance();
    if (PlayerController* player = gc ? gc->Player.get() : nullptr)
        if (GameObject* dot = player->MiniMapDot.get()) dot->SetActive(!inside);
    if (GameObject* arrow = MiniMapArrow.get()) arrow->SetActive(inside);
    // Cleared on entering and on leaving, which allows one call per visit. _lastOwlTime is kept,
    // so stepping out and straight back in does not get around the cooldown.
    _triggerOwl = false;
}

void SectionFinal::OnTriggerEnter(Collider* other) {
    if (other && other->gameObject()->tag() == "Leader") SetInSection(true);
}

void SectionFinal::OnTriggerExit(Collider* other) {
    if (other && other->gameObject()->tag() == "Leader") SetInSection(false);
}

void SectionFinal::Update() {
    // A call already made in this visit ends here, which is why alreadyCalled is left at false in
    // the check below.
    if (!_isInFinalSection || _triggerOwl || !SummonOwl) return;
    Parcel* next = NextBridgeParcel();
    GameController* gc = GameController::Instance();
    FarmSave* save = GameController::GameSave();
    WorldSave* world = save ? save->CurrentWorld() : nullptr;
    PlayerController* player = gc ? gc->Player.get() : nullptr;
    if (!world || !player) return;
    OwlCheck c;
    c.inSection = true;
    c.nextLocked = next && next->IsLocked;
    // With the bridge complete there is no next parcel; nextLocked is then false and the rule
    // refuses before it looks at the amounts.
    if (next) {
        c.landBalance = world->LandBalance();
        c.landPrice = next->LandUnlockPrice;
        c.moneyShort = next->UnlockPrice > world->Balance;
    }
    c.owlPresent = IsOwlPresent && IsOwlPresent();
    c.farmerZ = player->transform()->position().z;
    c.triggerZ = _triggerZPos;
    DateTime now = Clock::Now();
    // MinValue stands for never called; 1e9 seconds is far past the cooldown, so the first call is
    // not held back.
    c.secondsSinceLastCall =
        _lastOwlTime == DateTime::MinValue() ? 1e9 : (now - _lastOwlTime).TotalSeconds();
    if (!ShouldCallOwl(c)) return;
    LocalizationManager* loc = LocalizationManager::Instance();
    // The target cannot be null here, because the rule passes only with nextLocked set, and that
    // needs a parcel.
    SummonOwl(loc ? loc->Localize("OwlMsgFinal") : std::string("OwlMsgFinal"), next);
    _triggerOwl = true;
    _lastOwlTime = now;
}

// ---- the dock ----

void Dock::OnTriggerEnter(Collider* other) {
    if (!Initialized || !other || other->gameObject()->tag() != "Leader") return;
    MiniMapController* map = MiniMapController::Instance();
    if (!map) return;
    Parcel* parcel = GetComponentInParent<Parcel>(true);
    map->FocusOnSection = true;
    map->SetVisible(true, parcel ? parcel->TrackingIndex() : std::string());
}

void Dock::OnTriggerExit(Collider* other) {
    if (!Initialized || !other || other->gameObject()->tag() != "Leader") return;
    if (MiniMapController* map = MiniMapController::Instance()) map->SetVisible(false, "");
}

// Returns the id to hand to RemoveExitHandler. The counter only goes up, so removing a handler
// does not free its id for another.
int TriggerReceiver::AddExitHandler(ReceiverEvent handler) {
    _handlers.emplace_back(_nextId, std::move(handler));
    return _nextId++;
}

void TriggerReceiver::RemoveExitHandler(int id) {
    std::erase_if(_handlers, [id](const auto& h) { return h.first == id; });
}

void TriggerReceiver::Start() {
    if (Collider* c = GetComponent<Collider>())
        c->SetIsTrigger(true);
    else
        Log::Error("Trigger Receiver on object " + gameObject()->name() + " doesn't have a Collider. Pls fix it");
}

void TriggerReceiver::OnTriggerExit(Collider* other) {
    // Goes through a copy of the list, so a handler may add or remove handlers while it runs. One
    // removed during the pass is still called in that pass.
    for (auto& [id, h] : std::vector<std::pair<int, ReceiverEvent>>(_handlers)) h(other);
}

// Puts two new nodes above the decoration, root and then rotated root, and returns the outer one.
// The mover sits on the root and is given the inner node as its visual, apart from the root that
// carries the collider.
GameObject* StuffMover::Init() {
    GameObject* deco = gameObject();
    Transform* parent = transform()->parent();
    GameObject* root = GameObject::Create(deco->name() + "_root", parent);
    root->transform()->SetPosition(transform()->position());
    GameObject* rotated = GameObject::Create(deco->name() + "_rotated_root", root->transform());
    rotated->transform()->SetLocalPosition(Vector3::zero());
    transform()->SetParent(rotated->transform(), true);
    // Brings the root down to y = 0 after the decoration was attached, so the decoration moves
    // with it: a root at y = 2 takes everything below it down by 2.
    root->transform()->SetPosition(root->transform()->position() - Vector3::up() * root->transform()->position().y);
    root->SetLayer(13);
    auto* mover = root->AddComponent<CropMover>();
    mover->VisualRoot = rotated->transform();
    mover->mult = mult;
    if (auto* capsule = GetComponent<CapsuleCollider>()) {
        auto* c = root->AddComponent<CapsuleCollider>();
        // The new capsule sits on the unscaled root, so the decoration's own scale has to be
        // worked into its sizes: radius 0.5 at scale 2 becomes 1. Radius and height both use the x
        // scale, which fits evenly scaled decorations.
        float s = transform()->localScale().x;
        c->SetDirection(capsule->direction());
        c->SetRadius(capsule->radius() * s);
        c->SetHeight(capsule->height() * s);
        c->SetCenter(Vector3::Scale(capsule->center(), transform()->localScale()));
        c->SetIsTrigger(true);
        // Switched off so that the root's trigger is the only one of the two capsules in effect.
        capsule->SetEnabled(false);
    }
    return root;
}

}  // namespace farm
