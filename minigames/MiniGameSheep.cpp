// Shearing a sheep. Sections: 1. the rules, 2. the cutter (set-up, the frame, flakes, idle moves),
// 3. the game's start, 4. the game's frame, 5. the end, 6. registration.
#include "minigames/MiniGameSheep.h"

#include <algorithm>
#include <cmath>

#include "characters/AnimalController.h"
#include "characters/CameraRig.h"
#include "characters/PlayerController.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Layers.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/reflect/Builder.h"
#include "engine/render/Mesh.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderTweens.h"
#include "engine/render/Renderer.h"
#include "engine/services/Random.h"
#include "engine/time/Time.h"
#include "farm/GameController.h"
#include "framework/FarmSoundManager.h"
#include "framework/LocalizationManager.h"
#include "minigames/Paintable.h"

namespace farm {

using namespace engine;

// ------------------------------------------------------------------------------------------- 1. the rules

namespace MiniGameSheepRules {

// The bar fills at the share needed: 0.3 shorn of 0.6 gives 0.5, and 0.9 of 0.6 gives 1.5, cut to
// 1. A needed share of zero or less gives a full bar instead of a division by zero.
float BarFor(float shorn, float needed) { return needed > 0 ? std::clamp(shorn / needed, 0.0f, 1.0f) : 1.0f; }

// At exactly the share needed the bar already reads 1 but the game goes on; it takes a little more
// wool to win.
bool Won(float shorn, float needed) { return shorn > needed; }

}  // namespace MiniGameSheepRules

// ------------------------------------------------------------------------------------------- 2. the cutter

SheepWoolCutter::SheepWoolCutter(const SheepWoolCutter& o)
    : Component(o), SheepAnimator(o.SheepAnimator), Systems(o.Systems), maxRates(o.maxRates), FXThreshold(o.FXThreshold) {}

// Puts the cutter back to the start of a game: wool, progress, sound, camera, then the two tweens.
// Both tweens are killed before they are made anew, so a second call doesn't leave two running
// side by side.
void SheepWoolCutter::Init() {
    _paintable = Ref<Paintable>(GetComponent<Paintable>());
    if (Paintable* wool = _paintable.get()) {
        wool->Init();
        // The finger's ray finds the wool itself, not a shape around it.
        if (MeshFilter* filter = GetComponent<MeshFilter>(); filter && filter->sharedMesh())
            if (MeshCollider* hit = GetComponent<MeshCollider>(); hit && hit->vertices().empty()) {
                // Reached only while the collider has no vertices, so a mesh it already holds is
                // kept.
                const Mesh& mesh = *filter->sharedMesh();
                hit->SetMesh(mesh.vertices(), std::vector<int32_t>(mesh.triangles().begin(), mesh.triangles().end()));
            }
    }
    Progress = 0;
    // The clipper is started once here; from then on Update sets its loudness from
    // _sheepClipperVolume, which begins at 0.
    if (FarmSoundManager* sounds = FarmSoundManager::Instance())
        _sheepClipperAudio = Ref<AudioSource>(sounds->Play("SheepClipper", false, 0, 1));
    _sheepClipperVolume = 0;

    CameraRig* rig = CameraRig::Instance();
    // The camera aims at the transform three levels above the wool. If the hierarchy is shallower,
    // root is null and the rig keeps the target it had.
    Transform* root = transform()->parent() && transform()->parent()->parent()
                          ? transform()->parent()->parent()->parent()
                          : nullptr;
    if (rig) {
        if (root) rig->Target = Ref<Transform>(root);
        rig->SetDistance(2.5f, 1.5f, Ease::InOutQuad, true);
        rig->SetHeight(0.64f, 1.5f, Ease::InOutQuad, true);
        rig->SetFreeze(true);
    }
    _canAudioShave = false;
    _camMove = 0;
    Ref<SheepWoolCutter> self(this);
    _camMoveTween.Kill();
    // _camMove eases from 0 to 1 in two seconds and Update turns it into the camera's Y rotation.
    // The clipper stays silent until the tween completes. The lambdas hold a Ref and test it,
    // because the cutter may be gone when they run.
    _camMoveTween = Tweens::To<float>([self] { return self ? self->_camMove : 1.0f; },
                                      [self](const float& v) {
                                          if (self) self->_camMove = v;
                                      },
                                      1.0f, 2.0f)
                        .SetLink(gameObject())
                        .OnComplete([self] {
                            if (self) self->_canAudioShave = true;
                        });
    _sheepMoveTween.Kill();
    _sheepMoveTween = Tweens::DelayedCall(Random::Range(2.0f, 3.0f), [self] {
                          if (self) self->SheepMove();
                      }).SetLink(gameObject());
}

// Plays one of two idle clips with about even odds, then books itself again in 3 to 10 seconds. On
// an inactive object it returns before booking, which ends the chain until Init starts it again.
void SheepWoolCutter::SheepMove() {
    if (!gameObject()->activeInHierarchy()) return;
    if (Animator* a = SheepAnimator.get()) a->Play(Random::value() > 0.5f ? "Idle B" : "Idle C");
    Ref<SheepWoolCutter> self(this);
    _sheepMoveTween = Tweens::DelayedCall(Random::Range(3.0f, 10.0f), [self] {
                          if (self) self->SheepMove();
                      }).SetLink(gameObject());
}

void SheepWoolCutter::StopAudio() {
    if (AudioSource* clipper = _sheepClipperAudio.get()) clipper->Stop();
    _sheepClipperVolume = 0;
}

// The missing hit alone selects the stopping branch, whatever FXThreshold is, so no flakes keep
// coming from a disabled cutter.
void SheepWoolCutter::OnDisable() { SpawnWoolFXs(0, nullptr); }

// While the pointer is held, a ray from it looks for the wool and paints at the hit; on a miss or
// a release the flakes stop. Volume and camera are updated every frame, held or not.
void SheepWoolCutter::Update() {
    float dt = Time::deltaTime();
    CameraRig* rig = CameraRig::Instance();
    if (MiniGame::PointerHeld()) {
        Camera* camera = rig ? rig->Camera.get() : nullptr;
        RaycastHit hit;
        Vector2 at = MiniGame::PointerPosition();
        if (camera && Physics::Raycast(camera->ScreenPointToRay(Vector3(at.x, at.y, 0)), hit, 100,
                                       LayerMask::GetMask({"MiniGame"}))) {
            float now = Time::time();
            // Limits painting to one stroke per 0.033 s, so a high frame rate doesn't shear
            // faster. In the frames between strokes the flakes keep the rate of the last stroke.
            if (now - _lastPaint > STROKE_INTERVAL && _paintable) {
                _lastPaint = now;
                float strength = _paintable->Paint(hit.point, BRUSH_RADIUS, Color::white(), BRUSH_INTENSITY);
                SpawnWoolFXs(strength, &hit);
                Progress = _paintable->Completion();
                // Past 0.8 each stroke also fills the wool as a whole by a small amount. Progress
                // was read just before, so what this adds shows only with the next stroke.
                if (Progress > 0.8f) _paintable->Fill(Color::white(), 0.01f);
            }
        } else {
            SpawnWoolFXs(0, nullptr);
        }
        // The sound follows the held pointer, not the hit, so it also swells beside the wool. It
        // takes about 1/6 s to reach full volume and 1/8 s to fade out.
        if (_canAudioShave && _sheepClipperVolume < 1) _sheepClipperVolume += 6 * dt;
    } else {
        SpawnWoolFXs(0, nullptr);
        if (_sheepClipperVolume > 0) _sheepClipperVolume -= 8 * dt;
    }
    if (rig) {
        // The Y value runs from 0 to -20 as _camMove goes from 0 to 1.
        rig->MoveYRotation(_camMove * -20, 90, true);
        // The sine is mapped from -1..1 to 0..1 and then to a pitch between 15 and 45 degrees; one
        // full sway takes about 12.6 s.
        rig->MoveXRotation(15 + (std::sin(0.5f * Time::time()) + 1) / 2 * 30, 90, false);
    }
    // The steps above can overshoot: 0.95 plus 6 * 0.033 would be about 1.15. The clamp comes
    // before the value reaches the audio source.
    _sheepClipperVolume = std::clamp(_sheepClipperVolume, 0.0f, 1.0f);
    if (AudioSource* clipper = _sheepClipperAudio.get()) clipper->SetVolume(_sheepClipperVolume);
}

// Strength sets how thick the flakes fly. Below FXThreshold, or without a hit, the emission rates
// drop to 0, but the systems aren't stopped, so flakes already in the air live out their time.
void SheepWoolCutter::SpawnWoolFXs(float strength, const RaycastHit* hit) {
    if (strength < FXThreshold || !hit) {
        for (Ref<ParticleSystem>& s : Systems)
            if (ParticleSystem* p = s.get()) p->rateOverTime = 0;
        return;
    }
    if (!Systems.empty())
        if (ParticleSystem* first = Systems[0].get()) {
            // Only the first system is moved to the touched point and turned along the surface
            // normal; the others just get their rates below.
            first->transform()->SetPosition(hit->point);
            first->transform()->SetRotation(Quaternion::LookRotation(hit->normal, transform()->up()));
        }
    for (size_t i = 0; i < Systems.size(); ++i) {
        ParticleSystem* p = Systems[i].get();
        if (!p) continue;
        // Rates pair with systems by index: a maximum of 40 at strength 0.5 emits 20 per second. A
        // system without an entry in maxRates gets 0.
        p->rateOverTime = (i < maxRates.size() ? maxRates[i] : 0) * strength;
        if (!p->isPlaying()) p->Play();
    }
    float now = Time::time();
    // At most one haptic tick per 0.1 s, however often strokes land.
    if (now - _delayHaptics > 0.1f) {
        GameController::TriggerHaptics(HapticFeedbackType::SelectionChange);
        _delayHaptics = now;
    }
}

// ------------------------------------------------------------------------------------- 3. the game's start

MiniGameSheep::MiniGameSheep(const MiniGameSheep& o)
    : MiniGame(o), SheepWoolCutter(o.SheepWoolCutter), LightRoot(o.LightRoot), MinProgressToComplete(o.MinProgressToComplete) {}

std::string MiniGameSheep::MiniGameSentence() const {
    LocalizationManager* loc = LocalizationManager::Instance();
    return loc ? loc->Localize("MiniGameSheepMsg") : "MiniGameSheepMsg";
}

// Swaps the farm's animal for the game's own sheep: takes over its place and heading, hides it,
// the farmer and the pets, then prepares the cutter. EndMiniGame undoes this, so anything newly
// hidden here needs its counterpart there.
void MiniGameSheep::StartMiniGame(IMiniGameObject* sheep, bool activeHUD) {
    MiniGame::StartMiniGame(sheep, activeHUD);
    AnimalController* animal = dynamic_cast<AnimalController*>(sheep);
    _animal = Ref<AnimalController>(animal);
    GameController* gc = GameController::Instance();
    PlayerController* farmer = gc ? gc->Player.get() : nullptr;
    if (animal) {
        Transform* t = animal->transform();
        Vector3 p = t->position();
        // Both the animal and the game are put at height 0, so the animal stands on that level
        // when it is shown again.
        t->SetPosition(Vector3(p.x, 0, p.z));
        transform()->SetPosition(Vector3(p.x, 0, p.z));
        transform()->SetRotation(t->rotation());
        animal->gameObject()->SetActive(false);
    }
    if (farmer && farmer->VisualRoot) farmer->VisualRoot->gameObject()->SetActive(false);
    if (gc) {
        _seePets = gc->SeePets();
        gc->HidePets(true);
    }
    // Has to follow the rotation taken from the animal above: a light root under this object would
    // turn with it, and the light would depend on the animal's heading.
    if (LightRoot) LightRoot->SetRotation(Quaternion::identity());
    DOShadowDistance(5, 1.5f);
    // The type is written with its namespace because the member of the same name hides it inside
    // this class.
    if (farm::SheepWoolCutter* cutter = SheepWoolCutter.get()) cutter->Init();
    HideObjectsInMiniGame();
    MakeAnimalsFlee();
    BEEEE();
    ShowCloseButton();
    _lastTimeAction = std::numeric_limits<float>::lowest();
    _progress = _prevProgress = 0;
}

// Bleats now and books the next bleat in 5 to 10 seconds. The booking happens even without a sound
// manager, and _beeeeTween is kept so that EndMiniGame can break the chain.
void MiniGameSheep::BEEEE() {
    if (FarmSoundManager* sounds = FarmSoundManager::Instance()) {
        std::string scream = _animal ? _animal->AnimalScream : std::string();
        sounds->PlayOnce("Sheep" + std::to_string(Random::Range(0, 3)), false, 0.8f, 1, 1, scream);
    }
    Ref<MiniGameSheep> self(this);
    _beeeeTween = Tweens::DelayedCall(Random::Range(5.0f, 10.0f), [self] {
                      if (self) self->BEEEE();
                  }).SetLink(gameObject());
}

// ------------------------------------------------------------------------------------- 4. the game's frame

void MiniGameSheep::Update() {
    if (!IsRunning()) return;
    float shorn = SheepWoolCutter ? SheepWoolCutter->Progress : 0;
    // Set before the base Update, so that Progress() already gives this frame's value there. A
    // missing cutter counts as nothing shorn.
    _progress = MiniGameSheepRules::BarFor(shorn, MinProgressToComplete);
    MiniGame::Update();
    // A moving bar is the sign that the player is shearing. The comparison needs last frame's
    // value, so _prevProgress is stored only at the end.
    if (_progress != _prevProgress) HideTutoHand(_lastTimeAction);
    if (MiniGameSheepRules::Won(shorn, MinProgressToComplete)) {
        // Must be set before EndMiniGame, which reads it to choose between the celebration and the
        // camera reset. The return keeps the tutorial code from running on a finished game.
        _completed = true;
        EndMiniGame();
        return;
    }
    ManageTuto(_lastTimeAction, TutoManager::TutoState::Infinity);
    _prevProgress = _progress;
}

// --------------------------------------------------------------------------------------------- 5. the end

void MiniGameSheep::EndMiniGame() {
    // When the base refuses the end, nothing below is undone or destroyed.
    if (!EndMiniGameBase()) return;
    if (TutoManager* tuto = TutoManager::Instance()) tuto->HideTutoHand();
    AnimalController* animal = _animal.get();
    // The animal is made active again before it is told to celebrate.
    if (animal) animal->gameObject()->SetActive(true);
    // The cutter stops with the game, won or not: it neither paints nor turns the camera in the game's
    // last frame.
    if (SheepWoolCutter) SheepWoolCutter->SetEnabled(false);
    if (_completed) {
        if (animal) animal->Celebrate(2);
    } else if (CameraRig* rig = CameraRig::Instance()) {
        // Giving up sets the camera's turn and pitch back at once; after a win they are left as
        // they are here.
        if (rig->YRotation) rig->YRotation->SetLocalRotation(Quaternion::identity());
        rig->SetXRotation(50, 0);
    }
    if (SheepWoolCutter) SheepWoolCutter->StopAudio();
    if (GameController* gc = GameController::Instance()) gc->HidePets(false);
    _beeeeTween.Kill();
    ShowObjectsInMiniGame();
    if (GameController* gc = GameController::Instance()) gc->VisualResetPlayerAfterMinigame();
    HideCloseButton();
    // Comes last, since the steps above still use this object's members.
    Destroy(gameObject());
}

// ------------------------------------------------------------------------------------------ 6. registration

namespace {
// These are the same four fields the copy constructor carries over; a new template setting has to
// be added in both places. Progress and the private state are left out, so a copy starts with
// their defaults.
const auto CUTTER = reflect::Class<SheepWoolCutter>("SheepWoolCutter")
                        .Base<Component>()
                        .Field("SheepAnimator", &SheepWoolCutter::SheepAnimator)
                        .Field("Systems", &SheepWoolCutter::Systems)
                        .Field("maxRates", &SheepWoolCutter::maxRates)
                        .Field("FXThreshold", &SheepWoolCutter::FXThreshold);
// As with the cutter, this list matches the copy constructor, which also hands the base part to
// MiniGame.
const auto MINI_GAME_SHEEP = reflect::Class<MiniGameSheep>("MiniGameSheep")
                                 .Base<MiniGame>()
                                 .Field("SheepWoolCutter", &MiniGameSheep::SheepWoolCutter)
                                 .Field("LightRoot", &MiniGameSheep::LightRoot)
                                 .Field("MinProgressToComplete", &MiniGameSheep::MinProgressToComplete);
}  // namespace

}  // namespace farm
