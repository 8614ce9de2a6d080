// The farmer's states. Sections: initialisation, freeze, bike, super farmer, rain and idle poses, walks
// to a tree or a fishing place, skins.
#include "characters/HumanSkin.h"
#include "characters/HumanSounds.h"
#include "characters/PlayerController.h"
#include "characters/SmoothFXActivation.h"
#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTweens.h"
#include "engine/services/Log.h"
#include "engine/tween/TransformTweens.h"
#include "farm/GameController.h"
#include "framework/FarmSoundManager.h"
#include "ui/SkinsLoader.h"

namespace farm {

using namespace engine;

// ---- initialisation ----

void PlayerController::Init() {
    if (_isInitialized) return;
    // The flag is set before the work because UnFreeze, called at the end, comes back to Init
    // while it is unset; set any later, the two would call each other without end.
    _isInitialized = true;
    ChangeSkin(SavedSkinID());
    CheckForSuperFarmer();
    if (HumanSkin* skin = SkinInstance.get()) {
        if (skin->FishingRod) skin->FishingRod->SetActive(false);
        if (skin->FX_Water) {
            skin->FX_Water->OnActivated.push_back([] {
                if (auto* s = FarmSoundManager::Instance()) s->EnableWater(true);
            });
            skin->FX_Water->OnDeactivated.push_back([] {
                if (auto* s = FarmSoundManager::Instance()) s->EnableWater(false);
            });
        }
    }
    UnFreeze();
}

// ---- freeze ----

void PlayerController::FreezePlayer(bool) {
    IsFreeze = true;
    _canMove = false;
    // Tool and pose are saved before they are overwritten, since UnFreeze restores them from
    // _toolSave and _savedAnimState.
    _toolSave = FieldTool;
    FieldTool = ToolState::Null;
    _savedAnimState = _curAnimState;
    SetAnimState(AnimState::Idle, true);
}

// Also serves as a late start: on a farmer not yet set up it runs Init, which itself ends in
// UnFreeze, so the rest is not done twice.
void PlayerController::UnFreeze() {
    if (!_isInitialized) {
        Init();
        return;
    }
    IsFreeze = false;
    _canMove = true;
    ReleaseStick();
    if (HumanSkin* skin = SkinInstance.get()) {
        skin->SetSlashVisible(false);
        skin->HideAllTools();
    }
    TakeTool(_toolSave);
    PlayAnimationForTask(FieldTool, true, false);
    // Taking a tool dismounts: a riding pose saved before is not replayed on foot.
    if (!(_savedAnimState == AnimState::Biking && !_onBike)) SetAnimState(_savedAnimState, false);
}

void PlayerController::CanMove(bool state) {
    _canMove = state;
    if (state) return;
    // Blocking the farmer also lets go of the stick and zeroes the walk speed, or the legs could
    // go on walking on the spot.
    ReleaseStick();
    if (Animator) Animator->SetFloat("Speed", 0);
}

void PlayerController::EnterTrialZoneForFirstTime() {
    _canMove = false;
    SetAnimState(_onBike ? AnimState::Biking : AnimState::Idle, true);
    ReleaseStick();
}

// ---- bike ----

void PlayerController::ToggleBike() {
    _onBike = !_onBike;
    if (auto* s = FarmSoundManager::Instance()) {
        if (_onBike)
            s->PlayOnce("BikeBell", false, 0.7f, 1.0f, BIKE_SOUND_GAP);
        else
            s->PlayOnce("GroundThud", false, 0.1f, 1.0f, BIKE_SOUND_GAP);
    }
    SetBikeState(_onBike);
}

// Brings the bike's objects, the flag, the button and the pose into line with the state. It does
// not compare with the old state, so ChangeSkin and StartFishing can pass false for a farmer on
// foot, who then just takes the idle pose.
void PlayerController::SetBikeState(bool state) {
    if (HumanSkin* skin = SkinInstance.get()) {
        if (skin->Bike) skin->Bike->SetActive(state);
        if (skin->BikeSpeed) skin->BikeSpeed->SetActive(state);
    }
    _onBike = state;
    GameController::ShowBikeButtonState(state);
    if (state) {
        if (IsWorking()) FieldTool = ToolState::Null;
        SetAnimState(AnimState::Biking, false);
    } else {
        SetAnimState(AnimState::Idle, false);
    }
}

// ---- super farmer ----

void PlayerController::CheckForSuperFarmer() { EnableSuperFarmer(SuperFarmerWanted(), true); }

void PlayerController::TweenBodyColor(const Color& to, float duration, Ease ease) {
    HumanSkin* skin = SkinInstance.get();
    if (!skin || !skin->SMRenderer) return;
    DOColor(skin->SMRenderer->material(), to, duration).SetEase(ease).SetLink(gameObject());
}

void PlayerController::EnableSuperFarmer(bool superFarmer, bool playAnim) {
    // Acts on a change of mode alone. ChangeSkin relies on this: it clears IsSuperFarmer first, so
    // that a boost still running counts as a change and is applied to the new skin.
    if (superFarmer == IsSuperFarmer) return;
    IsSuperFarmer = superFarmer;
    HumanSkin* skin = SkinInstance.get();
    bool colour = skin && skin->UseSuperFarmerColor;
    // With the animation the colour is left to ChangeColor, which the animator may call; without
    // it the tween starts here at once.
    if (superFarmer) {
        if (playAnim)
            SuperFarmerAnim();
        else if (colour)
            TweenBodyColor(SuperFarmerMode.FarmerColor, 0.5f, Ease::OutQuad);
    } else if (colour) {
        TweenBodyColor(NormalFarmerMode.FarmerColor, 0.5f, Ease::OutQuad);
    }
    _currentFarmerMode = superFarmer ? SuperFarmerMode : NormalFarmerMode;
    ComputeFarmerMode();
}

void PlayerController::ComputeFarmerMode() {
    HumanSkin* skin = SkinInstance.get();
    if (!skin) return;
    const FarmerMode& mode = _currentFarmerMode;
    // Puts the mode's object in the tool's first slot. An index outside Tools is ignored, an empty
    // list first gets a null slot, and the old object is switched off only when it is a different
    // one, or a repeated call would hide the tool in use.
    auto swapFirst = [skin](ToolState tool, const Ref<GameObject>& replacement) {
        int i = static_cast<int>(tool);
        if (i < 0 || i >= static_cast<int>(skin->Tools.size())) return;
        auto& objs = skin->Tools[i].Objs;
        if (objs.empty()) objs.emplace_back();
        if (objs[0] && objs[0] != replacement) objs[0]->SetActive(false);
        objs[0] = replacement;
    };
    swapFirst(ToolState::Harvest, mode.Sycthe);
    if (skin->Animator) skin->Animator->SetFloat("SlashingSpeed", mode.SlashingSpeed);
    // The outgoing effect is faded out before the pointer is replaced; afterwards it could not be
    // reached through the skin to stop it.
    if (skin->FX_Water && skin->FX_Water != mode.WaterFX) skin->FX_Water->Desactive();
    skin->FX_Water = mode.WaterFX;
    swapFirst(ToolState::Water, mode.WaterCan);
    if (skin->FX_Seed && skin->FX_Seed != mode.SeedFX) skin->FX_Seed->Desactive();
    skin->FX_Seed = mode.SeedFX;
    swapFirst(ToolState::Seed, mode.SeedBag);
}

void PlayerController::SuperFarmerAnim() {
    // The riding state is kept first because SetBikeState(false) clears _onBike, and the last step
    // below needs it to put the farmer back on the bike.
    _wasOnBike = _onBike;
    if (_onBike) SetBikeState(false);
    FreezePlayer();
    if (CameraRig* rig = CameraRig::Instance()) rig->SetCameraPreset(CamSuperFarmerPreset, 0.7f, Ease::InOutQuad, true);
    if (VisualRoot) DOLocalRotate(VisualRoot.get(), Vector3(0, 160, 0), 0.3f).SetLink(gameObject());
    // The steps are tied to the farmer: none runs once it is gone.
    Ref<PlayerController> self = this;
    Tweens::DelayedCall(
        0.45f,
        [self] {
            if (self) self->SetAnimState(AnimState::Strong, false);
        },
        false)
        .SetLink(gameObject());
    Tweens::DelayedCall(
        0.7f,
        [] {
            if (auto* s = FarmSoundManager::Instance()) s->Play("SuperFarmer", false, 1, 1);
        },
        true)
        .SetLink(gameObject());
    // UnFreeze comes before the bike, since taking the saved tool dismounts; the other way round
    // the farmer would end on foot. The camera goes back last, 2.65 seconds after the start.
    Tweens::DelayedCall(
        2.65f,
        [self] {
            if (!self) return;
            self->UnFreeze();
            if (self->_wasOnBike) self->SetBikeState(true);
            self->AfterSuperFarmerAnim();
        },
        false)
        .SetLink(gameObject());
}

void PlayerController::ChangeColor() {
    HumanSkin* skin = SkinInstance.get();
    if (!skin) return;
    if (skin->FX_SuperFarmer) skin->FX_SuperFarmer->Play();
    if (skin->UseSuperFarmerColor) TweenBodyColor(SuperFarmerMode.FarmerColor, 0.25f, Ease::InQuad);
}

// ---- rain and idle poses ----

void PlayerController::SetInRainMode(bool inRainMode) {
    if (!inRainMode) {
        UnFreeze();
        return;
    }
    FreezePlayer();
    // FreezePlayer has just asked for the idle pose, so the wanted one is set after it; a rider
    // stays in the saddle.
    SetAnimState(_onBike ? AnimState::Biking : AnimState::Looking, false);
}

void PlayerController::SetIdleMode(bool state) {
    if (!state) {
        UnFreeze();
        return;
    }
    FreezePlayer();
    if (_onBike) SetAnimState(AnimState::Biking, false);
}

// ---- walks to a tree or a fishing place ----

void PlayerController::StartShakingTree(const Vector3& treePos) {
    _isShaking = true;
    JoinedTree = false;
    _canMove = false;
    Vector3 me = CurrentPosition();
    // Direction from the tree to the farmer on the ground plane. With the tree at (0, 0) and the
    // farmer at (3, 4) in x and z it is (0.6, 0.8), so the walk ends at (0.48, 0.64), 0.8 from the
    // tree's centre on the side the farmer came from.
    Vector3 away = Vector3(me.x - treePos.x, 0, me.z - treePos.z).normalized();
    if (Animator) Animator->SetFloat("Speed", 6);
    if (VisualRoot && away.sqrMagnitude() > 0) VisualRoot->SetRotation(Quaternion::LookRotation(-away, Vector3::up()));
    Vector3 to(treePos.x + away.x * 0.8f, me.y, treePos.z + away.z * 0.8f);
    Ref<PlayerController> self = this;
    DOMove(transform(), to, 0.6f).SetEase(Ease::InOutQuad).OnComplete([self] {
        if (!self) return;
        if (self->Rigidbody) self->Rigidbody->SetConstraints(RigidbodyConstraints::FreezeAll);
        self->SetAnimState(AnimState::Tree, false);
        self->JoinedTree = true;
    });
}

void PlayerController::StopShaking() {
    _canMove = true;
    _isShaking = false;
    // Ends a walk still under way; its completion step would otherwise lock the body again and
    // start the tree pose after the stop.
    Tweens::Kill(transform());
    if (Rigidbody) Rigidbody->SetConstraints(RigidbodyConstraints::FreezeRotation);
    SetAnimState(AnimState::Idle, false);
}

void PlayerController::StartFishing(const Vector3& fishPos, float yRot, std::function<void()> callback) {
    _canMove = false;
    SetBikeState(false);
    if (Animator) Animator->SetFloat("Speed", 6);
    if (VisualRoot) VisualRoot->SetRotation(Quaternion::Euler(0, -yRot, 0));
    Ref<PlayerController> self = this;
    // On arrival the body turns kinematic before the callback runs. If the farmer is gone by then,
    // the callback is not called.
    DOMove(transform(), fishPos, 0.6f).SetEase(Ease::InOutQuad).OnComplete([self, callback] {
        if (!self) return;
        if (self->Animator) self->Animator->SetFloat("Speed", 0);
        if (self->Rigidbody) self->Rigidbody->SetIsKinematic(true);
        if (callback) callback();
    });
}

// ---- skins ----

void PlayerController::ChangeSkin(const std::string& requested) {
    std::string skinID = requested;
    if (!SkinsLoader::IsKnownSkin(skinID)) {
        Log::Warning("PlayerController: unknown skin \"" + skinID + "\", wearing " + BASE_SKIN);
        // The fallback replaces the ID itself, so RememberSkin below saves the base skin, not the
        // unknown name.
        skinID = BASE_SKIN;
    }
    HumanController::ChangeSkin(skinID);
    HumanSkin* skin = SkinInstance.get();
    if (!skin) return;
    if (skin->Bike) skin->Bike->SetActive(_onBike);
    if (skin->BikeSpeed) skin->BikeSpeed->SetActive(_onBike);
    NormalFarmerMode.Patch(skin->NormalFarmerModer);
    SuperFarmerMode.Patch(skin->SuperFarmerMode);
    NormalFarmerMode.FarmerColor = skin->NormalColor;
    if (skin->WorkerBag) skin->WorkerBag->SetActive(false);
    // The body is drawn by several parts in the body's material: they share the farmer's own copy of
    // it, so that the boost's colour covers them all.
    if (skin->SMRenderer) {
        // The shared material is read before material() gives the renderer its own copy; read
        // after, it might no longer match the other parts.
        std::shared_ptr<Material> shared = skin->SMRenderer->sharedMaterial();
        std::shared_ptr<Material> own = skin->SMRenderer->material();
        if (shared)
            for (auto* r : skin->GetComponentsInChildren<engine::Renderer>(true))
                if (r->sharedMaterial() == shared) r->SetSharedMaterial(own);
    }
    RememberSkin(skinID);
    // Asked before the flag is cleared: without a farm session SuperFarmerWanted returns
    // IsSuperFarmer itself, and the boost would be lost with the change of skin.
    bool superFarmer = SuperFarmerWanted();
    IsSuperFarmer = false;
    SetBikeState(false);
    EnableSuperFarmer(superFarmer, false);
}

namespace {
// Runs once at program start to let the animator call ChangeColor by name; the cast makes the call
// do nothing on a component that is not the farmer.
const bool CALLABLE = [] {
    AnimatorCallingMethods::Allow("ChangeColor", [](Component& target) {
        if (auto* p = dynamic_cast<PlayerController*>(&target)) p->ChangeColor();
    });
    return true;
}();
}  // namespace

}  // namespace farm
