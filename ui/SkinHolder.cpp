/*
 * Keeps one slot's skin instance in step with the slot's id and its active, locked and current
 * flags. The instance exists only while the slot is active: activation takes one from SkinsLoader,
 * poses it, then applies the lock and the animation, and deactivation hands it back. Flags set
 * without an instance are kept and take effect at the next activation.
 */
#include "ui/SkinHolder.h"

#include "characters/HumanSkin.h"
#include "characters/HumanSounds.h"
#include "characters/SceneLayers.h"
#include "engine/core/GameObject.h"
#include "engine/reflect/Builder.h"
#include "ui/SkinsLoader.h"

namespace farm {

using namespace engine;

void SkinHolder::SetIsCurrent(bool value) {
    _isCurrent = value;
    RefreshAnimation();
}

void SkinHolder::SetIsActive(bool value) {
    // The carousel calls this every frame, so an unchanged value must neither make a second
    // instance nor restart the pose.
    if (value == _isActive) return;
    _isActive = value;
    if (value) {
        _skinInstance = SkinsLoader::Instance()->InstantiateSkin(_skinID, transform());
        IdleStand();
        DisplaySetup();
        RefreshLock();
        RefreshAnimation();
    } else {
        if (_skinInstance && SkinsLoader::Existing()) SkinsLoader::Existing()->ReleaseSkin(_skinInstance.get());
        _skinInstance = nullptr;
        _walking = false;
    }
}

void SkinHolder::SetLocked(bool value) {
    if (value == _locked) return;
    _locked = value;
    RefreshLock();
}

void SkinHolder::SetSkin(const std::string& id) {
    if (id == _skinID) return;
    // A showing slot is switched off and on around the change, which releases the old instance and
    // makes one for the new id. An inactive slot just stores the id.
    bool wasActive = _isActive;
    SetIsActive(false);
    _skinID = id;
    SetIsActive(wasActive);
}

void SkinHolder::OnDisable() { SetIsActive(false); }

void SkinHolder::IdleStand() {
    HumanSkin* skin = _skinInstance.get();
    if (!skin || !skin->Animator) return;
    if (skin->Animator->layerCount() > 1) skin->Animator->SetLayerWeight(1, 0);
    skin->Animator->Play("IdleStand", 0);
    _walking = false;
}

void SkinHolder::DisplaySetup() {
    HumanSkin* skin = _skinInstance.get();
    if (!skin) return;
    Transform* t = skin->transform();
    t->SetLocalPosition(Vector3::zero());
    t->SetLocalRotation(Quaternion::Euler(0, 150, 0));
    for (auto* sounds : skin->GetComponentsInChildren<PlayerSoundController>(true)) sounds->Disabled = true;
    if (skin->Bike) skin->Bike->SetActive(false);
    if (skin->BikeSpeed) skin->BikeSpeed->SetActive(false);
    if (skin->NormalFarmerModer.Sycthe) skin->NormalFarmerModer.Sycthe->SetActive(true);
    if (!skin->Tools.empty())
        for (auto& obj : skin->Tools[0].Objs)
            if (obj) obj->SetActive(false);
}

void SkinHolder::RefreshLock() {
    if (Locker) Locker->gameObject()->SetActive(_locked);
    // Layers belong to the instance's objects too, so activation calls this again for each new
    // instance.
    if (_skinInstance)
        gameObject()->SetLayerRecursively(_locked ? SceneLayers::SKIN_PREVIEW_LOCKED
                                                  : SceneLayers::SKIN_PREVIEW_UNLOCKED);
}

void SkinHolder::RefreshAnimation() {
    HumanSkin* skin = _skinInstance.get();
    if (!skin || !skin->Animator) return;
    if (_isCurrent && !_locked) {
        // Already walking: playing the clips again would restart them.
        if (_walking) return;
        skin->Animator->SetFloat("Speed", 3);
        skin->Animator->Play("Slashing", 1);
        // Layer 1 blends the slashing over the base layer at 0.6; IdleStand sets that weight back
        // to 0.
        if (skin->Animator->layerCount() > 1) skin->Animator->SetLayerWeight(1, 0.6f);
        _walking = true;
    } else if (_walking) {
        IdleStand();
    }
}

namespace {
// Only Locker is serialized, matching the copy constructor; the rest is run-time state that the
// carousel sets again.
const auto SKIN_HOLDER = reflect::Class<SkinHolder>("SkinHolder")
                             .Base<Component>()
                             .Field("Locker", &SkinHolder::Locker)
                             .Property("IsCurrent", &SkinHolder::IsCurrent, &SkinHolder::SetIsCurrent)
                             .NotSerialized()
                             .Property("IsActive", &SkinHolder::IsActive, &SkinHolder::SetIsActive)
                             .NotSerialized()
                             .Property("Locked", &SkinHolder::Locked, &SkinHolder::SetLocked)
                             .NotSerialized()
                             .Property("SkinID", &SkinHolder::SkinID)
                             .NotSerialized();
}  // namespace

}  // namespace farm
