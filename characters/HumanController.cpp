// Sections: lifecycle, animation states, tools, skins, registration.
#include "characters/HumanController.h"

#include <stdexcept>

#include "characters/HumanSkin.h"
#include "characters/HumanSounds.h"
#include "characters/SceneLayers.h"
#include "characters/SmoothFXActivation.h"
#include "engine/core/GameObject.h"
#include "engine/reflect/Builder.h"
#include "engine/services/Log.h"
#include "engine/time/Time.h"
#include "ui/SkinsLoader.h"

namespace farm {

using namespace engine;

// Dresses the moving body in a skin and plays its animation states. ChangeSkin brings in the skin
// and points the base class's visual, animator, renderer and wheels at it; SetAnimState then works
// on that skin's layers, tools and effects. TakeTool records the tool and goes through
// PlayAnimationForTask, which maps it to a state. Without a skin, state changes are ignored. The
// copy constructor does not carry SkinInstance over, so two humans never share one through it.
HumanController::HumanController(const HumanController& o)
    : EntityController(o), SkinRoot(o.SkinRoot), LogStates(o.LogStates) {}

// ---- lifecycle ----

void HumanController::Start() {
    EntityController::Start();
    // Not forced, so this does nothing if there is no skin yet or the state is already Idle.
    SetAnimState(AnimState::Idle, false);
}

void HumanController::OnDestroy() {
    // The skin is handed back only if a loader still exists, which may not be so during teardown.
    if (SkinInstance && SkinsLoader::Existing()) SkinsLoader::Existing()->ReleaseSkin(SkinInstance.get());
    SkinInstance = nullptr;
}

// ---- animation states ----

void HumanController::FadeOutToolEffects() {
    HumanSkin* skin = SkinInstance.get();
    if (!skin) return;
    if (skin->FX_Water) skin->FX_Water->Desactive();
    if (skin->FX_Seed) skin->FX_Seed->Desactive();
}

void HumanController::SetAnimState(AnimState state, bool force) {
    // An unforced repeat is dropped so that a running clip is not restarted. Without a skin the
    // state is not recorded either, so the same request works once a skin is there.
    if ((!force && state == _curAnimState) || !SkinInstance) return;
    HumanSkin* skin = SkinInstance.get();
    engine::Animator* anim = skin->Animator.get();
    if (LogStates)
        Log::Message("State: " + std::string(AnimStateName(state)) + " - frame: " + std::to_string(Time::frameCount()));
    auto weight = [anim](int layer, float w) {
        // Skins may have animators with fewer layers; a missing layer is skipped.
        if (anim && layer < anim->layerCount()) anim->SetLayerWeight(layer, w);
    };
    SmoothFXActivation* water = skin->FX_Water.get();
    SmoothFXActivation* seed = skin->FX_Seed.get();
    switch (state) {
        case AnimState::Idle:
            FadeOutToolEffects();
            skin->SetSlashVisible(false);
            weight(1, 0);
            weight(2, 0);
            if (anim) {
                // Layer 1 is put back to TopIdle as well as weighted out, so no work clip keeps
                // playing on it unseen.
                anim->Play("TopIdle", 1);
                anim->SetFloat("Speed", 0);
                anim->CrossFade("Blend Tree", 0.2f, 0);
            }
            break;
        // Leaves the layer weights, tools and effects as the previous state set them, unlike Idle.
        case AnimState::WorkerIdle:
            if (anim) {
                anim->SetFloat("Speed", 0);
                anim->CrossFade("Worker_Idle", 0.2f, 0);
            }
            break;
        // The work states play on layer 1 and leave layer 0 alone, so locomotion goes on
        // underneath while the human works. Layer 2 is blended at half weight for seeding and
        // watering, and not at all for harvesting.
        case AnimState::Seeding:
            weight(1, 1);
            weight(2, 0.5f);
            if (anim) anim->Play("Seeding", 1, 0.75f);
            if (seed) seed->Active();
            break;
        case AnimState::Watering:
            weight(1, 1);
            weight(2, 0.5f);
            if (anim) anim->Play("Irrigate", 1);
            if (water) water->Active();
            break;
        case AnimState::Harvesting:
            weight(1, 1);
            weight(2, 0);
            if (anim) anim->Play("Slashing", 1);
            skin->SetSlashVisible(true);
            break;
        case AnimState::Tree:
            if (anim) {
                anim->SetFloat("Speed", 0);
                anim->Play("Shake", 0);
            }
            break;
        case AnimState::Strong:
            skin->SetSlashVisible(false);
            skin->HideAllTools();
            FadeOutToolEffects();
            if (anim) anim->Play("Strong");
            weight(1, 0);
            weight(2, 0);
            break;
        case AnimState::Fishing:
            if (anim) {
                anim->Rebind();
                anim->Play("Fishing", 0);
            }
            break;
        case AnimState::Biking:
            // Rebind comes ahead of Play so that the bike clip is the last thing asked of the
            // animator.
            if (anim) anim->Rebind();
            skin->SetSlashVisible(false);
            skin->HideAllTools();
            FadeOutToolEffects();
            if (anim) anim->Play("Bike-Idle");
            break;
        case AnimState::Looking: {
            if (anim) anim->CrossFade("Looking", 0.25f, 0);
            weight(1, 0);
            weight(2, 0);
            // Hides only the first `count` objects of a tool and leaves the rest as they are,
            // unlike HideAllTools; a tool with fewer objects is handled by the size check.
            auto hide = [skin](ToolState tool, size_t count) {
                if (const ToolObjects* t = skin->Tool(tool))
                    for (size_t i = 0; i < count && i < t->Objs.size(); ++i)
                        if (t->Objs[i]) t->Objs[i]->SetActive(false);
            };
            hide(ToolState::Harvest, 1);
            hide(ToolState::Water, 1);
            hide(ToolState::Seed, 2);
            break;
        }
        default:
            throw std::invalid_argument("AnimState " + std::to_string(static_cast<int>(state)) + " is not defined");
    }
    // Reached only after a known state; the throw above leaves the previous state recorded.
    _curAnimState = state;
}

// ---- tools ----

bool HumanController::IsWorking() const {
    // Compared as numbers because tool and field state are separate enums with matching values:
    // Harvest, 2, works a field whose state is 2.
    return CurrentField && static_cast<int>(FieldTool) == static_cast<int>(CurrentField->FieldState());
}

// `force` overrides the freeze, while `forceSetAnimState` replays a state already current.
// _taskInt is stored even when SetAnimState then drops the repeat, and Null stores -1 without
// touching the animation.
void HumanController::PlayAnimationForTask(ToolState state, bool force, bool forceSetAnimState) {
    if ((IsFreeze && !force) || !SkinInstance) return;
    _taskInt = static_cast<int>(state);
    switch (state) {
        case ToolState::Seed: SetAnimState(AnimState::Seeding, forceSetAnimState); break;
        case ToolState::Water: SetAnimState(AnimState::Watering, forceSetAnimState); break;
        case ToolState::Harvest: SetAnimState(AnimState::Harvesting, forceSetAnimState); break;
        default: break;
    }
}

void HumanController::TakeTool(ToolState state) {
    // Set ahead of OnToolTaken, so the hook already sees the new tool. Null ends here: no hook and
    // no change of animation.
    FieldTool = state;
    if (state == ToolState::Null) return;
    OnToolTaken();
    // Harvest starts no animation here. As the call is not forced, a frozen human takes the tool
    // but keeps its current animation.
    if (state == ToolState::Seed || state == ToolState::Water) PlayAnimationForTask(state, false, false);
}

// ---- skins ----

void HumanController::ChangeSkin(const std::string& skinID) {
    SkinsLoader* loader = SkinsLoader::Instance();
    if (SkinInstance) loader->ReleaseSkin(SkinInstance.get());
    // Cleared before loading, so a failed load leaves no reference to the released skin.
    SkinInstance = nullptr;
    if (SkinRoot) {
        std::vector<GameObject*> children;
        // The children are gathered first because destroying them may change the list being
        // walked. This must come before the new skin is created under the same root, or it would
        // be swept away too.
        for (auto& c : SkinRoot->gameObject()->children()) children.push_back(c.get());
        for (GameObject* c : children) {
            // Hides the old child at once, whenever its destruction takes effect.
            c->SetActive(false);
            Object::Destroy(c);
        }
    }
    HumanSkin* skin = loader->InstantiateSkin(skinID, SkinRoot ? SkinRoot.get() : transform());
    // SkinInstance stays null on failure, so later state changes are ignored until a skin loads.
    if (!skin) return;
    SkinInstance = skin;
    skin->transform()->SetLocalPosition(Vector3::zero());
    // HandleMovement turns this root and refuses to move without the animator and renderer set
    // here.
    VisualRoot = skin->transform();
    Animator = skin->Animator;
    Renderer = skin->SMRenderer;
    BikeWheels = skin->BikeWheels;
    // Links back from the skin, so that its trigger and animator helpers reach this human; each
    // new skin needs them set again.
    if (skin->FXTrigger) skin->FXTrigger->Controller = this;
    if (skin->AnimatorCallingMethods) skin->AnimatorCallingMethods->Target = this;
    (SkinRoot ? SkinRoot->gameObject() : skin->gameObject())->SetLayerRecursively(SceneLayers::SKIN);
    _currentFarmerMode.Patch(skin->NormalFarmerModer);
}

// ---- registration ----

namespace {
// CurAnimState and IsFreeze are marked NotSerialized because they describe the moment, not the
// setup.
const auto HUMAN = reflect::Class<HumanController>("HumanController")
                       .Base<EntityController>()
                       .Field("FieldTool", &HumanController::FieldTool)
                       .Field("SkinRoot", &HumanController::SkinRoot)
                       .Field("LogStates", &HumanController::LogStates)
                       .Field("IsFreeze", &HumanController::IsFreeze)
                       .NotSerialized()
                       .Property("CurAnimState", &HumanController::CurAnimState)
                       .NotSerialized()
                       .Method("TakeTool", &HumanController::TakeTool)
                       .Params({"state"})
                       .Method("ChangeSkin", &HumanController::ChangeSkin)
                       .Params({"skinID"});
}  // namespace

}  // namespace farm
