// The skin unlock scene: start, the animation events, skip and close.
//
// Contents:
//   start    Init: the farm hidden, the character made, the fade to the diorama
//   events   what the scene's clip calls, by name
//   skip     SkipAnimation
//   close    Close: the farm restored, the fade back, the callback

#include "ui/GachaRoot.h"

#include "characters/CameraRig.h"
#include "characters/HumanSkin.h"
#include "characters/PlayerController.h"
#include "characters/SceneLayers.h"
#include "engine/anim/AnimationEvent.h"
#include "engine/core/Transform.h"
#include "engine/reflect/Builder.h"
#include "engine/ui/Canvas.h"
#include "engine/tween/TransformTweens.h"
#include "engine/ui/UITweens.h"
#include "farm/GameController.h"
#include "framework/FarmSoundManager.h"
#include "ui/PopUpNewSkin.h"
#include "ui/SkinsLoader.h"
#include "ui/UIController.h"
#include "world/WorldController.h"

namespace farm {

using namespace engine;

// Copies only the scene's wiring. The run state (the fade, the skin, the callback, the flags) is
// left at its defaults, so a clone starts idle and never calls the original's callback. A new
// reference field has to be added here by hand, or clones lose it.
GachaRoot::GachaRoot(const GachaRoot& other)
    : Component(other),
      CharacterRoot(other.CharacterRoot),
      SceneAnim(other.SceneAnim),
      CameraRoot(other.CameraRoot),
      PopUpNewSkin(other.PopUpNewSkin),
      FXs(other.FXs),
      ShotgunsConfettis(other.ShotgunsConfettis),
      DustSystem(other.DustSystem),
      CharacterAnim(other.CharacterAnim),
      CharacterStaff(other.CharacterStaff),
      TransitionImage(other.TransitionImage) {}

namespace {
// May be null before the game controller or its player exists, so callers test the result.
PlayerController* Farmer() {
    GameController* gc = GameController::Instance();
    return gc ? gc->Player.get() : nullptr;
}
void Show(const Ref<GameObject>& go, bool shown) {
    if (go) go->SetActive(shown);
}
}  // namespace

// ---- Start ----

void GachaRoot::Awake() {
    // A canvas found at the top level already is left alone. Once detached, it no longer moves or
    // switches on and off with its former parent.
    if (engine::Canvas* canvas = GetComponentInChildren<engine::Canvas>(true))
        if (canvas->transform()->parent()) canvas->transform()->SetParent(nullptr, false);
}

void GachaRoot::SetWorldShown(bool shown) {
    if (WorldController* wc = WorldController::Instance()) wc->gameObject()->SetActive(shown);
    if (PlayerController* farmer = Farmer()) farmer->gameObject()->SetActive(shown);
}

// Runs 0.4 s up to full cover, calls atBlack, runs 0.4 s back to clear and calls done, about 0.8 s
// in all. Changes that must not be seen belong in atBlack.
void GachaRoot::FadeThrough(std::function<void()> atBlack, std::function<void()> done) {
    // One fade at a time: an older one would go on writing the same alpha.
    if (_fade.IsActive()) _fade.Kill();
    // The game's one fade image; the scene's own only where the HUD has none.
    UIController* ui = UIController::Instance();
    Image* image = ui && ui->TravelTransitionImage() ? ui->TravelTransitionImage() : TransitionImage.get();
    // With no image, both callbacks run before this method returns, still in the same order, so
    // callers cannot count on a delay.
    if (!image) {
        if (atBlack) atBlack();
        if (done) done();
        return;
    }
    image->gameObject()->SetActive(true);
    Color c = image->color();
    // Only the alpha is reset; the image keeps its own tint.
    image->SetColor({c.r, c.g, c.b, 0});
    Ref<GachaRoot> self(this);
    _fade = DOFade(image, 1, 0.4f)
                .SetUpdate(true)
                .SetLink(gameObject())
                .OnComplete([self, image, atBlack = std::move(atBlack), done = std::move(done)] {
                    if (!self) return;
                    if (atBlack) atBlack();
                    // The second half takes over _fade, so that a later call can stop it as well.
                    self->_fade = DOFade(image, 0, 0.4f).SetUpdate(true).OnComplete(done);
                });
}

void GachaRoot::Init(const std::string& skinIndex, std::function<void()> callback) {
    // A character left from an earlier run goes back to the loader when it has a skin and a loader
    // exists. Otherwise it is destroyed at once, not at the end of the frame, so that it never
    // stands beside the new one.
    if (Transform* root = CharacterRoot.get(); root && root->childCount() > 0) {
        GameObject* left = root->GetChild(0)->gameObject();
        HumanSkin* leftSkin = left->GetComponent<HumanSkin>();
        if (SkinsLoader* loader = SkinsLoader::Existing(); loader && leftSkin)
            loader->ReleaseSkin(leftSkin);
        else
            Object::DestroyImmediate(left);
    }
    _skin = nullptr;
    _animationSkipped = false;
    // One callback is held at a time, until the fade in Close has ended.
    _callback = std::move(callback);
    _running = true;
    GameController* gc = GameController::Instance();
    // A scene started over one still showing keeps the pets' switch from before the first.
    if (!gameObject()->activeSelf()) _seePet = gc ? gc->SeePets() : true;
    SetWorldShown(false);
    if (gc) gc->HidePets(true);
    // The effects and confetti start hidden; the clip's events or SkipAnimation bring them out.
    Show(FXs, false);
    for (auto& confetti : ShotgunsConfettis) Show(confetti, false);

    // The skin may be null, for one without a CharacterRoot. The scene then still plays, and only
    // the steps on the character fall away.
    HumanSkin* skin =
        CharacterRoot ? SkinsLoader::Instance()->InstantiateSkin(skinIndex, CharacterRoot.get()) : nullptr;
    if (skin) {
        _skin = skin;
        skin->gameObject()->SetLayerRecursively(SceneLayers::SKIN);
        // The character is centred on its root, without the vehicle or the tools it carries on the
        // farm.
        skin->transform()->SetLocalPosition(Vector3::zero());
        Show(skin->Bike, false);
        Show(skin->BikeSpeed, false);
        skin->HideAllTools();
        CharacterAnim = skin->Animator;
        CharacterStaff = nullptr;
        // The staff is the first object of the tool at index 2. A skin with only two tools has no
        // such index, so CharacterStaff stays null and the staff steps do nothing.
        if (skin->Tools.size() > 2 && !skin->Tools[2].Objs.empty() && skin->Tools[2].Objs[0])
            CharacterStaff = Ref<Transform>(skin->Tools[2].Objs[0]->transform());
        // Remembered because ShowStaff animates the scale; both ShowStaff and SkipAnimation put
        // this value back.
        if (CharacterStaff) _staffScale = CharacterStaff->localScale();
    }
    // The object goes active only after the character is in place, so the clip's events find its
    // animator and staff already set.
    gameObject()->SetActive(true);
    if (SceneAnim) SceneAnim->Rebind();
    // The diorama's camera waits for the moment of full cover in the fade below.
    Show(CameraRoot, false);
    if (PopUpNewSkin && PopUpNewSkin->SkipRoot) PopUpNewSkin->SkipRoot->SetActive(false);
    Ref<GachaRoot> self(this);
    // The skip control comes up 1.2 s into the scene. The delay is linked to this object and tests
    // each reference again when it fires.
    Tweens::DelayedCall(1.2f, [self] {
        if (self && self->PopUpNewSkin && self->PopUpNewSkin->SkipRoot) self->PopUpNewSkin->SkipRoot->SetActive(true);
    }).SetLink(gameObject());
    // Paired with UnFreeze in Close.
    if (PlayerController* farmer = Farmer()) farmer->FreezePlayer();
    FadeThrough(
        [self] {
            // Everything here happens under full cover: the shop closes, the diorama's camera
            // takes over from the farm's rig and the game screen goes. Close undoes the camera and
            // screen changes at the same point of its own fade.
            if (!self) return;
            UIController* ui = UIController::Instance();
            if (ui) ui->CloseShop();
            Show(self->CameraRoot, true);
            if (CameraRig* rig = CameraRig::Instance()) rig->gameObject()->SetActive(false);
            if (ui && ui->GameScreen) ui->GameScreen->SetActive(false);
        },
        nullptr);
}

// ---- Animation events ----

void GachaRoot::ResetScene() {
    // Puts the character in its opening pose and hides the staff until ShowStaff.
    if (CharacterAnim) CharacterAnim->Play("IdleCar");
    if (CharacterStaff) CharacterStaff->gameObject()->SetActive(false);
}

void GachaRoot::CharacterJumpOff() {
    if (!CharacterAnim) return;
    CharacterAnim->SetTrigger("JumpOff");
    // The delayed step holds the animator itself, so it reaches the same character even if
    // CharacterAnim has changed by then.
    Ref<Animator> anim = CharacterAnim;
    Tweens::DelayedCall(2.5f, [anim] {
        if (anim) anim->SetTrigger("StopDance");
    }).SetLink(gameObject());
}

void GachaRoot::SpawnDust() {
    GameObject* tpl = DustSystem.get();
    if (!tpl || !CharacterRoot) return;
    // Each call makes a new cloud, parented to the scene so that it is hidden along with it. It
    // stands 0.2 below the character's root: a root at y 1 puts the dust at 0.8.
    GameObject* dust = GameObject::Instantiate(tpl, transform());
    dust->SetActive(true);
    dust->transform()->SetPosition(CharacterRoot->position() + Vector3::down() * 0.2f);
    dust->transform()->SetLocalScale(Vector3::one() * 0.5f);
    if (ParticleSystem* ps = dust->GetComponent<ParticleSystem>()) ps->Play();
}

void GachaRoot::PlayShotgunsConfettis() {
    for (auto& confetti : ShotgunsConfettis) {
        Ref<GameObject> c = confetti;
        // Every confetti gets the same delay, so they go off together and not one after another.
        Tweens::DelayedCall(0.33f, [c] {
            if (c) c->SetActive(true);
        }).SetLink(gameObject());
    }
}

void GachaRoot::PopFX() { Show(FXs, true); }

void GachaRoot::ShowStaff() {
    // After a skip the staff already stands at full size, and a late event must not shrink it
    // again.
    if (_animationSkipped || !CharacterStaff) return;
    CharacterStaff->gameObject()->SetActive(true);
    // The full scale is set first because From turns the tween round: it starts at the given 5 %
    // and ends at the current scale. A scale of 1 grows from 0.05 to 1, with the slight overshoot
    // of OutBack.
    CharacterStaff->SetLocalScale(_staffScale);
    DOScale(CharacterStaff.get(), _staffScale * 0.05f, 0.2f)
        .From()
        .SetEase(Ease::OutBack)
        .SetUpdate(true)
        .SetLink(gameObject());
}

void GachaRoot::ShowPopUpNewSkin() {
    if (!PopUpNewSkin) return;
    Ref<GachaRoot> self(this);
    // The popup is handed the way to end the scene, so Close runs when the popup calls back.
    PopUpNewSkin->Show([self] {
        if (self) self->Close();
    });
}

namespace {
// Both sound helpers stay silent without a sound manager, so the clip's events need no test of
// their own.
void PlayOnceSound(const char* name, float volume) {
    if (FarmSoundManager* sounds = FarmSoundManager::Instance()) sounds->PlayOnce(name, false, volume, 1, 1);
}
void PlaySound(const char* name, bool instance, float volume) {
    if (FarmSoundManager* sounds = FarmSoundManager::Instance()) sounds->Play(name, instance, volume, 1);
}
}  // namespace

void GachaRoot::BoomBoom() { PlayOnceSound("BarnDoors", 0.25f); }
void GachaRoot::Moooooo() { PlayOnceSound("Moo1", 0.8f); }
void GachaRoot::Beeeeee() { PlayOnceSound("Sheep1", 0.8f); }
void GachaRoot::VroomVroom() { PlayOnceSound("Truck", 0.6f); }
void GachaRoot::PlayCharacterUnlockSound() { PlaySound("CharUnlock", false, 1); }
void GachaRoot::PlayCharacterPlopSound() { PlaySound("GroundThud", true, 0.3f); }

// ---- Skip ----

void GachaRoot::SkipAnimation() {
    // A second press would fire the confetti and open the popup again.
    if (_animationSkipped) return;
    _animationSkipped = true;
    PlayShotgunsConfettis();
    Show(FXs, true);
    ShowPopUpNewSkin();
    if (CharacterStaff) {
        CharacterStaff->gameObject()->SetActive(true);
        CharacterStaff->SetLocalScale(_staffScale);
    }
    // The jump to 97 % of the clip passes over the events before that point, which is why the
    // confetti, effects, popup and staff are brought out by hand above. In a clip of 10 s, play
    // goes on from 9.7 s.
    if (SceneAnim) SceneAnim->Play("NewCharacter", 0, 0.97f);
    if (CharacterAnim) CharacterAnim->Play("IdleStand");
}

// ---- Close ----

void GachaRoot::Close() {
    // Ignored unless Init has started a run.
    if (!_running) return;
    if (PlayerController* farmer = Farmer()) farmer->UnFreeze();
    SetWorldShown(true);
    if (GameController* gc = GameController::Instance()) gc->HidePets(false);
    // The skin is handed back to the loader and not destroyed. The animator and staff references
    // belong to that skin, so they are cleared with it, and clip events that still arrive during
    // the fade find nothing to act on.
    if (HumanSkin* skin = _skin.get())
        if (SkinsLoader* loader = SkinsLoader::Existing()) loader->ReleaseSkin(skin);
    _skin = nullptr;
    CharacterAnim = nullptr;
    CharacterStaff = nullptr;
    Ref<GachaRoot> self(this);
    FadeThrough(
        [self] {
            // The world is already active again by now; only the view changes here, while the
            // image covers the swap.
            if (!self) return;
            Show(self->CameraRoot, false);
            if (CameraRig* rig = CameraRig::Instance()) rig->gameObject()->SetActive(true);
            UIController* ui = UIController::Instance();
            if (ui && ui->GameScreen) ui->GameScreen->SetActive(true);
        },
        [self] {
            if (!self) return;
            self->_running = false;
            UIController* ui = UIController::Instance();
            // The image has faded to clear but is still active, so it is switched off. The scene's
            // own image is switched off too, whichever of the two was used.
            if (Image* image = ui ? ui->TravelTransitionImage() : nullptr) image->gameObject()->SetActive(false);
            if (self->TransitionImage) self->TransitionImage->gameObject()->SetActive(false);
            self->gameObject()->SetActive(false);
            // The callback is moved out and the field emptied before the call, so a callback that
            // starts a new scene through Init does not have its new callback wiped. It runs last,
            // when this scene is already inactive.
            std::function<void()> callback = std::move(self->_callback);
            self->_callback = nullptr;
            if (callback) callback();
        });
}

namespace {
// CharacterAnim and CharacterStaff are not registered, since Init fills them from each new skin.
const auto GACHA_ROOT = reflect::Class<GachaRoot>("GachaRoot")
                            .Base<Component>()
                            .Field("CharacterRoot", &GachaRoot::CharacterRoot)
                            .Field("SceneAnim", &GachaRoot::SceneAnim)
                            .Field("CameraRoot", &GachaRoot::CameraRoot)
                            .Field("PopUpNewSkin", &GachaRoot::PopUpNewSkin)
                            .Field("FXs", &GachaRoot::FXs)
                            .Field("ShotgunsConfettis", &GachaRoot::ShotgunsConfettis)
                            .Field("DustSystem", &GachaRoot::DustSystem)
                            .Field("TransitionImage", &GachaRoot::TransitionImage);

// The constant exists so that the registrations run when the program's statics are initialised.
// Clips call these methods by the strings, so a string must stay equal to the event name in the
// clip even if the method is renamed.
const bool GACHA_EVENTS = [] {
    AnimationEvents::Register("ResetScene", &GachaRoot::ResetScene);
    AnimationEvents::Register("CharacterJumpOff", &GachaRoot::CharacterJumpOff);
    AnimationEvents::Register("SpawnDust", &GachaRoot::SpawnDust);
    AnimationEvents::Register("PlayShotgunsConfettis", &GachaRoot::PlayShotgunsConfettis);
    AnimationEvents::Register("PopFX", &GachaRoot::PopFX);
    AnimationEvents::Register("ShowStaff", &GachaRoot::ShowStaff);
    AnimationEvents::Register("ShowPopUpNewSkin", &GachaRoot::ShowPopUpNewSkin);
    AnimationEvents::Register("BoomBoom", &GachaRoot::BoomBoom);
    AnimationEvents::Register("Moooooo", &GachaRoot::Moooooo);
    AnimationEvents::Register("Beeeeee", &GachaRoot::Beeeeee);
    AnimationEvents::Register("VroomVroom", &GachaRoot::VroomVroom);
    AnimationEvents::Register("PlayCharacterUnlockSound", &GachaRoot::PlayCharacterUnlockSound);
    AnimationEvents::Register("PlayCharacterPlopSound", &GachaRoot::PlayCharacterPlopSound);
    return true;
}();
}  // namespace

}  // namespace farm
