// The seaplane's flight, the boat's smoke, the sky dome and the propeller.
//
// Sections: 1. rotator  2. seaplane: touch and button  3. seaplane: the flight  4. boat  5. sky dome

#include "world/Travel.h"

#include "characters/CameraRig.h"
#include "characters/PlayerController.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimationEvent.h"
#include "engine/reflect/Builder.h"
#include "engine/core/GameObject.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/services/Log.h"
#include "engine/time/Time.h"
#include "engine/tween/TransformTweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UITweens.h"
#include "farm/GameController.h"
#include "framework/FarmSoundManager.h"
#include "ui/MiniMap.h"
#include "ui/UIController.h"
#include "world/Producers.h"
#include "world/World.h"
#include "world/WorldController.h"

namespace farm {

using namespace engine;

namespace {

// Both handlers are registered during static initialisation, which is all the constant is for. The
// && means the second name is registered only if the first call returned true.
const bool EVENTS = AnimationEvents::Register("EnableSkipButton", &Hydravion::EnableSkipButton) &&
                    AnimationEvents::Register("OnTravelComplete", &Hydravion::OnTravelComplete);

PlayerController* Farmer() {
    GameController* gc = GameController::Instance();
    return gc ? gc->Player.get() : nullptr;
}

// Switches the object under VisualRoot rather than the player's own, and does nothing if there is
// no farmer or no visual.
void SetFarmerVisible(bool visible) {
    if (PlayerController* p = Farmer())
        if (Transform* v = p->VisualRoot.get()) v->gameObject()->SetActive(visible);
}

void SetGameScreen(bool visible) {
    if (UIController* ui = UIController::Instance())
        if (GameObject* screen = ui->GameScreen.get()) screen->SetActive(visible);
}

// The game's one full-screen fade image (the HUD's; the map's own while there is no HUD).
Image* TransitionImage() {
    // While a HUD exists its answer is final, even when it is null; the map's image is not tried
    // as a second choice.
    if (UIController* ui = UIController::Instance()) return ui->TravelTransitionImage();
    MiniMapController* map = MiniMapController::Instance();
    return map ? map->TravelTransitionImage.get() : nullptr;
}

}  // namespace

// --------------------------------------------------------------------------------------------- 1. rotator

void Rotator::Update() {
    // Scaling by the frame time keeps the turn independent of frame rate: at Speed 360 about (0,
    // 1, 0), a frame of 1/60 s turns Base by 6 degrees.
    if (Transform* t = Base.get()) t->Rotate(Axis * (Speed * Time::deltaTime()));
}

// ---------------------------------------------------------------------------- 2. seaplane: touch and button

void Hydravion::Start() {
    for (auto& fx : TravelFXs)
        if (fx) fx->Stop();
    if (Rotator* h = Helix.get()) h->Speed = HelixSpeedIdle;
}

void Hydravion::OnDestroy() {
    // The reference is shared by all planes, so a plane clears it only when it is the one in
    // flight. Destroying another plane must not hide a running flight.
    if (_flying.get() == this) _flying = nullptr;
    // The flight's fade and the skip button outlive the plane's island: they must not call back into it.
    _fade.Kill();
    // An id of -1 means no listener is attached. Landing resets it to -1, so a plane destroyed
    // after its flight has nothing left to remove.
    if (MiniMapController* map = MiniMapController::Instance(); map && _skipListener >= 0)
        if (Button* skip = map->TapToSkipButton.get()) skip->onClick.RemoveListener(_skipListener);
}

void Hydravion::Interact(Component*) {
    _isInteracting = true;
    // Despite its name this holds the moment the contact runs out, not the moment of the touch: a
    // touch at 10.0 s stores 10.5, and each further touch pushes it later.
    _lastTimeInteraction = Time::time() + 0.5f;
}

void Hydravion::Update() {
    // The flag is cleared as soon as the time has passed, so the tools are hidden once per contact
    // and not on every frame afterwards.
    if (!_isInteracting || !(_lastTimeInteraction < Time::time())) return;
    _isInteracting = false;
    if (UIController* ui = UIController::Instance())
        if (ToolBox* tools = ui->ToolBox.get()) tools->HideTools();
}

bool Hydravion::BridgeCompleted() const {
    // The plane finds its section by looking up the hierarchy; outside a SectionFinal the bridge
    // counts as not completed.
    SectionFinal* fin = GetComponentInParent<SectionFinal>(true);
    return fin && fin->BridgeCompleted();
}

bool Hydravion::IsLastWorld() const {
    WorldController* wc = WorldController::Instance();
    // With no world controller there is no next island to go to, so the answer is true.
    return !wc || wc->IsLastWorld();
}

int Hydravion::WorldIndex() const {
    WorldController* wc = WorldController::Instance();
    return wc ? wc->CurrentWorldIndex : 0;
}

void Hydravion::SendPlayerBack() {
    WorldController* wc = WorldController::Instance();
    World* world = wc ? wc->CurrentWorld() : nullptr;
    if (PlayerController* p = Farmer(); p && world) p->transform()->SetPosition(world->PlayerStartPos);
}

// ------------------------------------------------------------------------------------ 3. seaplane: the flight

void Hydravion::Travel() {
    if (_traveling) return;
    WorldController* wc = WorldController::Instance();
    // An empty reason means the change of island is allowed. The check comes before any state is
    // touched, so a refused flight leaves the camera, farmer, pets and sounds as they were.
    if (std::string why = wc ? wc->WhyCannotChangeWorld() : "no world controller"; !why.empty()) {
        Log::Warning("Seaplane: no flight now (" + why + ")");
        return;
    }
    _traveling = true;
    _flying = this;
    if (FarmSoundManager* sounds = FarmSoundManager::Instance()) sounds->StartPlane();
    SetGameScreen(false);
    if (CameraRig* rig = CameraRig::Instance(); rig && CameraRoot) {
        // The rig stops targeting the farmer and becomes a child of CameraRoot. Its local position
        // and rotation then go to zero and identity over 0.8 s, so it ends exactly on CameraRoot
        // and is carried along by it.
        rig->Target = nullptr;
        rig->transform()->SetParent(CameraRoot.get(), true);
        DOLocalMove(rig->transform(), Vector3::zero(), 0.8f).SetLink(rig->gameObject());
        DOLocalRotateQuaternion(rig->transform(), Quaternion::identity(), 0.8f).SetLink(rig->gameObject());
    }
    if (PlayerController* p = Farmer()) {
        p->SaveBikeState();
        // The farmer stays frozen for the whole flight; the landing code in OnTravelComplete is
        // what calls UnFreeze and shows the visual again.
        p->FreezePlayer(false);
    }
    SetFarmerVisible(false);
    if (GameController* gc = GameController::Instance()) {
        saveSeePets = gc->SeePets();
        gc->HidePets(true);
    }
    if (Animator* anim = Plane.get()) {
        // The animation restarts from its beginning and from here on paces the flight: its events
        // call EnableSkipButton and then OnTravelComplete.
        anim->Rebind();
        anim->Play("Travel", -1, 0);
    }
    if (Rotator* h = Helix.get()) h->Speed = HelixSpeedTraveling;
    for (auto& fx : TravelFXs)
        if (fx) fx->Play();
}

void Hydravion::EnableSkipButton() {
    MiniMapController* map = MiniMapController::Instance();
    Button* skip = map ? map->TapToSkipButton.get() : nullptr;
    // A repeated event must not add a second listener, because its id would overwrite the first
    // one and OnDestroy could then remove only the newer.
    if (!skip || _skipListener >= 0) return;
    skip->gameObject()->SetActive(true);
    _skipListener = skip->onClick.AddListener([this] { OnTravelComplete(); });
}

void Hydravion::OnTravelComplete() {
    // The end of the flight and the skip button both come here; the first one lands.
    if (!_traveling || _completing) return;
    // Set for the length of the fade, so a skip click and the end event arriving within the same
    // 0.4 s cannot start two landings. _traveling stays true until the landing itself.
    _completing = true;
    Image* image = TransitionImage();
    // Runs once the image is fully opaque, so the change of island happens out of sight. The map
    // and image are looked up again because time has passed since the fade began.
    auto land = [this] {
        MiniMapController* map = MiniMapController::Instance();
        Image* image = TransitionImage();
        if (FarmSoundManager* sounds = FarmSoundManager::Instance()) sounds->StopPlane();
        SetGameScreen(true);
        // The rig must leave CameraRoot before ChangeWorld, or it could be removed together with
        // the old island.
        if (CameraRig* rig = CameraRig::Instance()) rig->transform()->SetParent(nullptr, true);
        if (GameController* gc = GameController::Instance()) gc->TweenCameraWhenLoaded = true;
        if (Animator* anim = Plane.get()) anim->Rebind();
        // The pets come back (as the player's switch, which the flight never touched, has them) before
        // the change of island; the new island's load puts them beside the farmer.
        if (GameController* gc = GameController::Instance()) gc->HidePets(false);
        WorldController* wc = WorldController::Instance();
        // Cleared before ChangeWorld, since an island must not change while Flying() still reports
        // a plane.
        if (_flying.get() == this) _flying = nullptr;
        // The index stops at the last island: with five islands, 3 leads to 4 and 4 stays at 4.
        // The lines below still use this plane's members, so it has to outlive the call.
        if (wc) wc->ChangeWorld(std::min(wc->CurrentWorldIndex + 1, static_cast<int>(wc->WorldDescs.size()) - 1));
        if (Rotator* h = Helix.get()) h->Speed = HelixSpeedIdle;
        if (PlayerController* p = Farmer()) {
            p->UnFreeze();
            p->SetBikeState(false);
        }
        SetFarmerVisible(true);
        if (Button* skip = map ? map->TapToSkipButton.get() : nullptr) {
            skip->gameObject()->SetActive(false);
            // This clears every listener on the button, not just this plane's, which is why the
            // stored id is reset to -1 right after.
            skip->onClick.RemoveAllListeners();
        }
        _skipListener = -1;
        _traveling = _completing = false;
        // The fade back belongs to the scene, not to this plane: the plane goes with its island.
        if (image) DOFade(image, 0, 0.4f).SetLink(image->gameObject());
    };
    // With no image to fade, the landing happens at once, within this call.
    if (!image) {
        land();
        return;
    }
    image->gameObject()->SetActive(true);
    Color c = image->color();
    // The previous use may have left any alpha behind, so the fade to 1 starts from a known 0.
    c.a = 0;
    image->SetColor(c);
    // Landing hangs on the fade's completion. The tween is kept in _fade so that OnDestroy can
    // kill it, in which case the landing does not run.
    _fade = DOFade(image, 1, 0.4f).SetLink(gameObject()).OnComplete(land);
}

// ------------------------------------------------------------------------------------------------ 4. boat

void Boat::PlaySmoke(float duration) {
    ParticleSystem* smoke = Smoke.get();
    if (!smoke) return;
    smoke->Play();
    // The delayed call holds a Ref instead of the raw pointer, so a particle system destroyed in
    // the meantime reads as null and is skipped.
    Ref<ParticleSystem> ref(smoke);
    Tweens::DelayedCall(duration, [ref] {
        if (ParticleSystem* s = ref.get()) s->Stop();
    }, true).SetLink(gameObject());
}

// -------------------------------------------------------------------------------------------- 5. sky dome

void Skydome::Start() { _renderer = GetComponent<Renderer>(); }

void Skydome::Update() {
    CameraRig* rig = CameraRig::Instance();
    Camera* cam = rig ? rig->Camera.get() : nullptr;
    if (!cam) return;
    Vector3 p = cam->transform()->position();
    // The height is pinned to 0, so a camera at (12, 30, -5) puts the dome at (12, 0, -5).
    transform()->SetPosition({p.x, 0, p.z});
    // With the default threshold of -0.6, a forward Y of -0.5 shows the sky and -0.7 hides it; the
    // limit is about 37 degrees below the horizon. Only the renderer is switched, so this Update
    // keeps running and can show it again.
    if (Renderer* r = _renderer.get()) r->SetEnabled(IsVisibleFor(cam->transform()->forward().y, visibilityThreshold));
}

}  // namespace farm

namespace farm {
namespace {

using engine::reflect::Class;

// The constants below exist for the registration done while they are initialised. The quoted names
// identify the fields in scene data, so a member can be renamed in C++ only if its string stays
// the same.
const auto ROTATOR = Class<Rotator>("Rotator")
                         .Base<engine::Component>()
                         .Field("Speed", &Rotator::Speed)
                         .Field("Axis", &Rotator::Axis)
                         .Field("Base", &Rotator::Base);
// The string "Sprite" maps to TravelSprite, because Sprite is already the name of the ISeaplane
// method. Flight state such as _traveling is left out on purpose of the flight: it starts afresh
// with each plane.
const auto HYDRAVION = Class<Hydravion>("Hydravion")
                           .Base<engine::Component>()
                           .Field("Helix", &Hydravion::Helix)
                           .Field("Sprite", &Hydravion::TravelSprite)
                           .Field("HelixSpeedTraveling", &Hydravion::HelixSpeedTraveling)
                           .Field("HelixSpeedIdle", &Hydravion::HelixSpeedIdle)
                           .Field("Plane", &Hydravion::Plane)
                           .Field("TravelFXs", &Hydravion::TravelFXs)
                           .Field("CameraRoot", &Hydravion::CameraRoot);
const auto BOAT = Class<Boat>("Boat").Base<engine::Component>().Field("Smoke", &Boat::Smoke);
const auto SKYDOME =
    Class<Skydome>("Skydome").Base<engine::Component>().Field("visibilityThreshold", &Skydome::visibilityThreshold);

}  // namespace
}  // namespace farm
