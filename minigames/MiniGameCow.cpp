// Milking a cow. Sections: 1. the udder's pendulum and look, 2. the rules, 3. the game's start,
// 4. the game's frame, 5. squirts, udders and buckets, 6. the end, 7. registration.
#include "minigames/MiniGameCow.h"

#include <algorithm>
#include <cmath>

#include "characters/AnimalController.h"
#include "characters/CameraRig.h"
#include "characters/PlayerController.h"
#include "engine/input/Screen.h"
#include "engine/math/Mathf.h"
#include "engine/reflect/Builder.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderTweens.h"
#include "engine/render/Renderer.h"
#include "engine/services/Random.h"
#include "engine/time/Time.h"
#include "engine/tween/TransformTweens.h"
#include "farm/GameController.h"
#include "framework/FarmSoundManager.h"
#include "framework/LocalizationManager.h"

namespace farm {

using namespace engine;

namespace {
// The local height of an udder at rest. RefreshUdders pulls away from it and ReleaseUdders springs
// back to it, so both must use the same value.
constexpr float UDDER_REST_Y = -0.00427f;
const char* const EXTRUSION_NAME = "_ExtrusionZ";
}  // namespace

// --------------------------------------------------------------------------- 1. the udder's pendulum and look

void Udder::Bounce(float intensity) {
    // A random phase for each udder keeps them from swinging in step.
    _desynchStart = Random::Range(-0.25f, 0.25f);
    _udderPendulumIntensity = intensity;
    _bounceTime = 0;
    _isSwinging = true;
}

// Swing does nothing from here on, so the udder keeps the angle it had. RefreshUdders uses this to
// hold the pulled one still.
void Udder::Stop() {
    _isSwinging = false;
    _udderPendulumIntensity = 0;
}

void Udder::Update() {
    if (!_isSwinging) return;
    float dt = Time::deltaTime();
    // The swing loses 5 units per second: a bounce of 10 lasts about two seconds, one of 5 about
    // one.
    _udderPendulumIntensity = std::max(0.0f, _udderPendulumIntensity - 5 * dt);
    _bounceTime += dt;
    if (_udderPendulumIntensity <= 0.01f) _isSwinging = false;
}

// Driven by MiniGameCow::FixedUpdate, while Update above advances the time and the decay. The
// intensity is the largest angle in degrees, so 10 swings between -10 and 10. YRot does not depend
// on it and makes one full turn per second.
void Udder::Swing() {
    if (!_isSwinging) return;
    if (XRot)
        XRot->SetLocalEulerAngles(
            Vector3(_udderPendulumIntensity * std::sin(_desynchStart + _bounceTime * BOUNCE_SPEED), 0, 0));
    if (YRot) YRot->SetLocalEulerAngles(Vector3(0, 0, (_bounceTime + _desynchStart) * 360));
}

void Udder::SetExtrusion(float z) {
    if (MeshRenderer* r = UdderVisual.get()) r->material()->SetFloat(EXTRUSION_NAME, z);
}

// Without a renderer or material it returns the start value, which LateUpdate reads as not pulled
// at all.
float Udder::Extrusion() const {
    MeshRenderer* r = UdderVisual.get();
    return r && r->sharedMaterial() ? r->sharedMaterial()->GetFloat(EXTRUSION_NAME) : MiniGameCow::_udderExtrusionStart;
}

// The look of "_ExtrusionZ": the teat stretches as it is pulled and shrinks once emptied.
void Udder::LateUpdate() {
    MeshRenderer* r = UdderVisual.get();
    if (!r) return;
    Transform* t = r->transform();
    // The original scale is taken once, before the first write below. Reading it every frame would
    // stack one stretch on top of another.
    if (!_scaleKnown) {
        _visualScale = t->localScale();
        _scaleKnown = true;
    }
    // 0 at the start extrusion, 1 at the end one, and negative when the value moves past the start
    // in the other direction.
    float pulled = (MiniGameCow::_udderExtrusionStart - Extrusion()) /
                   (MiniGameCow::_udderExtrusionStart - MiniGameCow::_udderExtrusionEnd);
    // Height is multiplied by the stretch and both widths divided by its root, which keeps the
    // volume. Fully pulled, the stretch is 1.8 and the widths shrink to about 0.75. The floor of
    // 0.3 is reached at a pull of -0.875 and keeps the root and the division valid.
    float stretch = std::max(0.3f, 1 + 0.8f * pulled);
    t->SetLocalScale(Vector3(_visualScale.x / std::sqrt(stretch), _visualScale.y * stretch, _visualScale.z / std::sqrt(stretch)));
}

// ---------------------------------------------------------------------------------------------- 2. the rules

namespace MiniGameCowRules {

// Turns the finger's travel into inches, so a pull feels alike on screens of different density.
// Moving down raises the ratio: from y 500 to 400 at 200 dpi and speed 1 adds 0.5. An unknown dpi
// falls back to the default.
float PullAfter(float ratio, float lastY, float y, float dpi, float milkingSpeed) {
    float next = ratio + (lastY - y) / (dpi > 0 ? dpi : Screen::DEFAULT_DPI) * milkingSpeed;
    // Must come before the clamp, which would let a NaN through and leave the ratio stuck on it.
    if (std::isnan(next)) next = ratio;
    return std::clamp(next, 0.0f, 1.0f);
}

}  // namespace MiniGameCowRules

// ------------------------------------------------------------------------------------------- 3. the game's start

MiniGameCow::MiniGameCow(const MiniGameCow& o)
    : MiniGame(o),
      MilkingSpeed(o.MilkingSpeed),
      UddersToBeMilked(o.UddersToBeMilked),
      MilkJet(o.MilkJet),
      LightRoot(o.LightRoot),
      UdderRoot(o.UdderRoot),
      CameraFocus(o.CameraFocus),
      BodyRoot(o.BodyRoot),
      MilkBuckets(o.MilkBuckets),
      MilkRoots(o.MilkRoots),
      Udders(o.Udders) {}

// Without a localization manager the key itself is shown.
std::string MiniGameCow::MiniGameSentence() const {
    LocalizationManager* loc = LocalizationManager::Instance();
    return loc ? loc->Localize("MiniGameCowMsg") : "MiniGameCowMsg";
}

// _progressCounter runs over the whole game, unlike _squishCounter, which restarts with each
// udder. With nothing to milk the bar is full, and the division by zero is avoided.
float MiniGameCow::Progress() const {
    int total = nbSquishPerUdder * UddersToBeMilked;
    return total > 0 ? static_cast<float>(_progressCounter) / static_cast<float>(total) : 1.0f;
}

// The index wraps, so more udders may be asked for than the model has: with four, index 5 is udder
// 1. Null when the list or the slot is empty.
Udder* MiniGameCow::Current() const {
    int n = UdderCount();
    return n > 0 ? Udders[static_cast<size_t>(_currentUdder % n)].get() : nullptr;
}

void MiniGameCow::StartMiniGame(IMiniGameObject* miniGameObject, bool activeHUD) {
    MiniGame::StartMiniGame(miniGameObject, activeHUD);
    DOShadowDistance(5, 1.5f);
    AnimalController* animal = dynamic_cast<AnimalController*>(miniGameObject);
    _animal = Ref<AnimalController>(animal);
    GameController* gc = GameController::Instance();
    if (animal) {
        // The game takes over the cow's place and heading at ground height, and the cow is hidden
        // until EndMiniGame. This has to come before the calls below that work from the game's
        // transform: hiding props, turning the camera and chasing animals off.
        Transform* t = animal->transform();
        Vector3 p = t->position();
        t->SetPosition(Vector3(p.x, 0, p.z));
        transform()->SetPosition(Vector3(p.x, 0, p.z));
        transform()->SetRotation(t->rotation());
        animal->gameObject()->SetActive(false);
    }
    // Only the farmer's visual is switched off, not the farmer; the end calls
    // VisualResetPlayerAfterMinigame.
    if (PlayerController* farmer = gc ? gc->Player.get() : nullptr; farmer && farmer->VisualRoot)
        farmer->VisualRoot->gameObject()->SetActive(false);
    if (gc) {
        _seePet = gc->SeePets();
        gc->HidePets(true);
    }
    if (BodyRoot) DOLocalMoveZ(BodyRoot.get(), 0.014f, 0.6f).SetEase(Ease::OutElastic).SetLink(gameObject());
    // An exclude index of -1 matches no udder, so they all bounce.
    Bounce(10, -1);
    if (CameraRig* rig = CameraRig::Instance()) {
        if (CameraFocus) rig->Target = CameraFocus;
        if (gc) rig->SetCameraPreset(gc->MiniGameCowPreset, 1, Ease::OutQuad, true);
        rig->SetFreeze(true);
    }
    for (Ref<Udder>& u : Udders)
        if (u) u->SetExtrusion(_udderExtrusionStart);
    HideObjectsInMiniGame();
    _currentUdder = 0;
    // The first bucket arrives through the same path as later ones, so pulling is blocked until it
    // is in place.
    ChangeMilkBucket();
    RefreshCameraAngle();
    MakeAnimalsFlee();
    Moo();
    ShowCloseButton();
    // Makes the hint due as soon as the first bucket has arrived, without waiting for the
    // cool-down.
    lastTimeAction = std::numeric_limits<float>::lowest();
    // A finger already down when the game opens pulls from where it is, not from the top of the screen.
    _lastInputY = PointerPosition().y;
}

void MiniGameCow::RefreshCameraAngle() {
    CameraRig* rig = CameraRig::Instance();
    if (!rig) return;
    // The camera angle belongs to the udder in turn and is added to the game's own heading, so the
    // view is the same whichever way the cow stood.
    float yaw = transform()->eulerAngles().y + _udderCamAngle[static_cast<size_t>(_currentUdder) % _udderCamAngle.size()];
    rig->SetYRotation(yaw, 0.75f, Ease::InOutQuad, true);
}

void MiniGameCow::Moo() {
    if (FarmSoundManager* sounds = FarmSoundManager::Instance()) {
        std::string scream = _animal ? _animal->AnimalScream : std::string();
        sounds->PlayOnce("Moo" + std::to_string(Random::Range(0, 3)), false, 0.8f, 1, 1, scream);
    }
    Ref<MiniGameCow> self(this);
    // Each moo books the next one, 5 to 10 seconds later. The handle is kept so that EndMiniGame
    // can break the chain.
    _mooIngTween = Tweens::DelayedCall(Random::Range(5.0f, 10.0f), [self] {
                       if (self) self->Moo();
                   }).SetLink(gameObject());
}

// ------------------------------------------------------------------------------------------- 4. the game's frame

void MiniGameCow::Update() {
    if (!IsRunning()) return;
    MiniGame::Update();
    // While the buckets change, neither pulls, releases nor the hint are handled; only the
    // progress bar goes on.
    if (_changingMilkBucket) return;
    float y = PointerPosition().y;
    // A new press starts measuring from its own position. Otherwise the gap between the last
    // release and this touch would count as a pull.
    if (PointerDown()) _lastInputY = y;
    if (PointerUp()) ReleaseUdders();
    // Once the last squirt is made, further pulls are ignored during the short wait for NextUdder.
    // This also keeps that call from being booked twice.
    if (PointerHeld() && _squishCounter < nbSquishPerUdder) {
        _ratio = MiniGameCowRules::PullAfter(_ratio, _lastInputY, y, Screen::dpi(), MilkingSpeed);
        _lastInputY = y;
        // After a squirt the udder's look is frozen until the pull has gone back below 0.25.
        if (!_hasSquirted) RefreshUdders(_ratio);
        // Two thresholds make one squirt per stroke. Going 0.5, 0.72, 0.6, 0.8 squirts once, at
        // 0.72; the ratio must drop below 0.25, or the finger lift, before reaching 0.7 squirts
        // again.
        if (_ratio < 0.25f) _hasSquirted = false;
        if (_ratio >= 0.7f && !_hasSquirted) {
            SquirtSound();
            _hasSquirted = true;
            ++_squishCounter;
            ++_progressCounter;
            HideTutoHand(lastTimeAction);
            if (ParticleSystem* jet = MilkJet.get()) {
                if (Udder* u = Current(); u && u->UdderVisual) jet->transform()->SetPosition(u->UdderVisual->transform()->position());
                jet->Play();
            }
            GameController::TriggerHaptics(HapticFeedbackType::ImpactMedium);
            // The counter has already gone up, so the last squirt passes 1 and fills the bucket.
            RefreshCurrentMilkBucket(static_cast<float>(_squishCounter) / nbSquishPerUdder);
            Bounce(5, -1);
            if (_squishCounter >= nbSquishPerUdder) {
                Ref<MiniGameCow> self(this);
                // The wait lets the last squirt show. The game may be closed in the meantime,
                // hence the check that it still runs.
                Tweens::DelayedCall(0.1f, [self] {
                    if (self && self->IsRunning()) self->NextUdder();
                }).SetLink(gameObject());
            }
        }
    }
    ManageTuto(lastTimeAction, TutoManager::TutoState::Vertical);
}

// Done after the frame's updates, so the light follows the rig's rotation of this frame.
void MiniGameCow::LateUpdate() {
    CameraRig* rig = CameraRig::Instance();
    if (LightRoot && rig && rig->YRotation) LightRoot->SetRotation(rig->YRotation->rotation());
}

void MiniGameCow::FixedUpdate() {
    for (Ref<Udder>& u : Udders)
        if (u) u->Swing();
}

// --------------------------------------------------------------------------- 5. squirts, udders and buckets

void MiniGameCow::SquirtSound() {
    if (FarmSoundManager* sounds = FarmSoundManager::Instance())
        sounds->Play("MilkJet" + std::to_string(Random::Range(0, 4)), false, 0.8f, 1);
}

void MiniGameCow::RefreshUdders(float ratio) {
    Udder* current = Current();
    for (Ref<Udder>& ref : Udders) {
        Udder* u = ref.get();
        if (!u) continue;
        Vector3 p = u->transform()->localPosition();
        // The other udders follow the pulled one only slightly: at full pull they sink by 0.00023,
        // the current one by 0.00073.
        if (u != current) {
            u->transform()->SetLocalPosition(Vector3(p.x, Mathf::Lerp(UDDER_REST_Y, -0.0045f, ratio), p.z));
            continue;
        }
        // The pendulum must stop, or it would keep turning the udder while the finger holds it.
        u->Stop();
        u->SetExtrusion(Mathf::Lerp(_udderExtrusionStart, _udderExtrusionEnd, ratio));
        u->transform()->SetLocalPosition(Vector3(p.x, Mathf::Lerp(UDDER_REST_Y, -0.005f, ratio), p.z));
    }
    // The whole udder gets 10 percent narrower and 10 percent taller at full pull.
    if (UdderRoot)
        UdderRoot->SetLocalScale(
            Vector3(Mathf::Lerp(1, 0.9f, ratio), Mathf::Lerp(1, 1.1f, ratio), Mathf::Lerp(1, 0.9f, ratio)));
}

void MiniGameCow::ReleaseUdders() {
    // Worked out before _ratio is cleared, since the spring back below starts from the pulled
    // length.
    float from = Mathf::Lerp(_udderExtrusionStart, _udderExtrusionEnd, _ratio);
    _ratio = 0;
    _hasSquirted = false;
    for (Ref<Udder>& ref : Udders)
        if (Udder* u = ref.get()) DOLocalMoveY(u->transform(), UDDER_REST_Y, 0.5f).SetEase(Ease::OutElastic).SetLink(gameObject());
    if (UdderRoot) DOScale(UdderRoot.get(), 1.0f, 0.5f).SetEase(Ease::OutElastic).SetLink(gameObject());
    // The current udder is left out of the bounce because it has its own recoil below. With no
    // udders, -1 also avoids a modulo by zero.
    int current = UdderCount() > 0 ? _currentUdder % UdderCount() : -1;
    Bounce(10, current);
    if (Udder* u = Current(); u && u->UdderVisual) {
        std::shared_ptr<Material> m = u->UdderVisual->material();
        // The material can lag behind the pull, because Update stops refreshing it after a squirt.
        // Writing the value first makes the tween start where the finger let go.
        m->SetFloat(EXTRUSION_NAME, from);
        DOFloat(m, _udderExtrusionStart, EXTRUSION_NAME, 0.2f).SetEase(Ease::OutBack).SetLink(gameObject());
    }
}

void MiniGameCow::RefreshCurrentMilkBucket(float ratio) {
    // Two buckets take turns: even udders use 0, odd ones 1.
    size_t i = static_cast<size_t>(_currentUdder % 2);
    GameObject* bucket = i < MilkBuckets.size() ? MilkBuckets[i].get() : nullptr;
    Udder* u = Current();
    if (bucket && u) {
        Transform* bt = bucket->transform();
        // The udder's position is converted into the space of the bucket's parent, because the
        // local position is what gets set. The height stays the bucket's own.
        Vector3 under = bt->parent() ? bt->parent()->InverseTransformPoint(u->transform()->position()) : u->transform()->position();
        bt->SetLocalPosition(Vector3(under.x, bt->localPosition().y, under.z));
    }
    // The milk widens a little and rises a lot: at half full its scale is 0.3, 0.19, 0.3.
    if (Transform* milk = i < MilkRoots.size() ? MilkRoots[i].get() : nullptr)
        DOScale(milk, Vector3(Mathf::Lerp(0.25f, 0.35f, ratio), Mathf::Lerp(0.03f, 0.35f, ratio), Mathf::Lerp(0.25f, 0.35f, ratio)), 0.2f)
            .SetEase(Ease::InQuad)
            .SetLink(gameObject());
}

void MiniGameCow::Bounce(float intensity, int excludeIndex) {
    for (int i = 0; i < UdderCount(); ++i)
        if (i != excludeIndex && Udders[static_cast<size_t>(i)]) Udders[static_cast<size_t>(i)]->Bounce(intensity);
}

void MiniGameCow::NextUdder() {
    // Has to run before _currentUdder goes up, while Current is still the emptied udder. The
    // running tweens are killed first, since a release just before could still be pulling the same
    // value back to the start.
    if (Udder* u = Current(); u && u->UdderVisual) {
        std::shared_ptr<Material> m = u->UdderVisual->material();
        KillMaterialTweens(m.get());
        DOFloat(m, EMPTIED_EXTRUSION, EXTRUSION_NAME, 0.5f).SetEase(Ease::OutQuad).SetLink(gameObject());
    }
    _squishCounter = 0;
    ++_currentUdder;
    if (_currentUdder >= UddersToBeMilked) {
        // Set before the end, which reads it to report a win and to let the cow celebrate.
        _completed = true;
        EndMiniGame();
        return;
    }
    RefreshCameraAngle();
    ChangeMilkBucket();
}

// Blocks input for about 0.85 seconds: 0.25 until the swap starts and 0.6 for the slide.
// FinishBucketSwap lifts the block. Callers must have set _currentUdder first, as the buckets are
// chosen from it.
void MiniGameCow::ChangeMilkBucket() {
    _changingMilkBucket = true;
    ReleaseUdders();
    Ref<MiniGameCow> self(this);
    Tweens::DelayedCall(0.25f, [self] {
        if (self) self->FinishBucketSwap();
    }).SetLink(gameObject());
}

void MiniGameCow::FinishBucketSwap() {
    size_t cur = static_cast<size_t>(_currentUdder % 2), other = static_cast<size_t>((_currentUdder + 1) % 2);
    GameObject* bucket = cur < MilkBuckets.size() ? MilkBuckets[cur].get() : nullptr;
    GameObject* away = other < MilkBuckets.size() ? MilkBuckets[other].get() : nullptr;
    // The empty look, equal to a ratio of 0 in RefreshCurrentMilkBucket.
    if (Transform* milk = cur < MilkRoots.size() ? MilkRoots[cur].get() : nullptr)
        milk->SetLocalScale(Vector3(0.25f, 0.03f, 0.25f));
    if (bucket) bucket->SetActive(true);
    // The old bucket leaves to the positive side for udders 0 and 1 of each four, and to the
    // negative side for 2 and 3.
    if (away) DOLocalMoveX(away->transform(), _currentUdder % 4 <= 1 ? 2.0f : -2.0f, 0.6f).SetEase(Ease::InOutQuad).SetLink(gameObject());
    Udder* u = Current();
    // With no bucket to slide in there is no tween to lift the block, so it is lifted here;
    // otherwise the game would stay unresponsive.
    if (!bucket || !u) {
        _changingMilkBucket = false;
        return;
    }
    Transform* bt = bucket->transform();
    Vector3 under = bt->parent() ? bt->parent()->InverseTransformPoint(u->transform()->position()) : u->transform()->position();
    Ref<MiniGameCow> self(this);
    Ref<GameObject> hide(away);
    DOLocalMove(bt, Vector3(under.x, 0.032f, under.z), 0.6f)
        .SetEase(Ease::InOutQuad)
        .SetLink(gameObject())
        .OnComplete([self, hide] {
            // Both slides take 0.6 seconds, so the old bucket is hidden only when it has reached
            // its place. Pulling is allowed again at the same moment.
            if (hide) hide->SetActive(false);
            if (self) self->_changingMilkBucket = false;
        });
}

// ---------------------------------------------------------------------------------------------------- 6. the end

void MiniGameCow::EndMiniGame() {
    // Reached from the last udder, the close button or OnDestroy; whichever comes first does the
    // clean-up, and the others stop here.
    if (!EndMiniGameBase()) return;
    if (TutoManager* tuto = TutoManager::Instance()) tuto->HideTutoHand();
    AnimalController* animal = _animal.get();
    // The cow may have been removed during the game. It is switched back on before it is asked to
    // celebrate, and a closed game brings it back without that.
    if (animal) {
        animal->gameObject()->SetActive(true);
        if (_completed) animal->Celebrate(2);
    }
    if (GameController* gc = GameController::Instance()) gc->HidePets(false);
    _mooIngTween.Kill();
    ShowObjectsInMiniGame();
    if (GameController* gc = GameController::Instance()) gc->VisualResetPlayerAfterMinigame();
    // Removes the listener from the shared button, so OnDestroy finds no handler left to take off.
    HideCloseButton();
    Destroy(gameObject());
}

// ------------------------------------------------------------------------------------------------ 7. registration

namespace {
const auto UDDER = reflect::Class<Udder>("Udder")
                       .Base<Component>()
                       .Field("XRot", &Udder::XRot)
                       .Field("YRot", &Udder::YRot)
                       .Field("UdderVisual", &Udder::UdderVisual);
// These are the same fields that the copy constructor carries over. A new setting belongs in both
// places, or a game made by copying its template would start with the default value.
const auto MINI_GAME_COW = reflect::Class<MiniGameCow>("MiniGameCow")
                               .Base<MiniGame>()
                               .Field("MilkingSpeed", &MiniGameCow::MilkingSpeed)
                               .Field("UddersToBeMilked", &MiniGameCow::UddersToBeMilked)
                               .Field("MilkJet", &MiniGameCow::MilkJet)
                               .Field("LightRoot", &MiniGameCow::LightRoot)
                               .Field("UdderRoot", &MiniGameCow::UdderRoot)
                               .Field("CameraFocus", &MiniGameCow::CameraFocus)
                               .Field("BodyRoot", &MiniGameCow::BodyRoot)
                               .Field("MilkBuckets", &MiniGameCow::MilkBuckets)
                               .Field("MilkRoots", &MiniGameCow::MilkRoots)
                               .Field("Udders", &MiniGameCow::Udders);
}  // namespace

}  // namespace farm
