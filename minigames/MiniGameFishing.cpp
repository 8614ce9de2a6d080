// The fishing game. Sections: the start (bank, flash, underwater switch, fish); the frame (idle hint,
// throws, the duel, the haul, caustics, the line); the throw and the bite; the catch and the next throw;
// the end; reflection.
#include "minigames/MiniGameFishing.h"

#include <cmath>

#include "characters/CameraRig.h"
#include "characters/HumanSkin.h"
#include "characters/PlayerController.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Screen.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/reflect/Builder.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Texture.h"
#include "engine/services/Random.h"
#include "engine/time/Clock.h"
#include "engine/time/Time.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"
#include "engine/ui/UITweens.h"
#include "farm/CropData.h"
#include "farm/GameController.h"
#include "framework/FarmSoundManager.h"
#include "framework/LocalizationManager.h"
#include "minigames/Fish.h"
#include "minigames/FishingRules.h"
#include "online/AnalyticsManager.h"
#include "ui/TutoManager.h"
#include "ui/UIController.h"
#include "world/WorldController.h"

namespace farm {

using namespace engine;

namespace {
// Sends one analytics event; without an analytics manager the event is silently dropped, so
// callers need no check of their own.
void Design(const std::string& name, float value) {
    if (AnalyticsManager* analytics = AnalyticsManager::Instance()) analytics->TrackDesignEvent(name, value);
}
// World 0 stands in while there is no world controller, so an event prefix can still be built.
int WorldIndex() {
    WorldController* wc = WorldController::Instance();
    return wc ? wc->CurrentWorldIndex : 0;
}
// Sound counts as on unless a loaded save says otherwise: with no controller or no save this
// returns true.
bool SoundOn() {
    GameController* gc = GameController::Instance();
    return !gc || !gc->Save || gc->Save->SoundActive;
}
}  // namespace

// Copies the listed settings and scene references. What belongs to a running game, such as the
// hook, the catch, the number of tries and the throw flags, is left out and starts from its member
// defaults, so a copy never shares a hook or a catch with its source.
MiniGameFishing::MiniGameFishing(const MiniGameFishing& other)
    : MiniGame(other),
      FishPrefabs(other.FishPrefabs),
      HookPrefab(other.HookPrefab),
      SceneRoot(other.SceneRoot),
      SuperBubbleBurst(other.SuperBubbleBurst),
      CausticLight(other.CausticLight),
      CausticSprites(other.CausticSprites),
      CausticSpeed(other.CausticSpeed),
      HookVisual(other.HookVisual),
      WormVisual(other.WormVisual),
      WaterWaves(other.WaterWaves),
      HookSplash(other.HookSplash),
      FishSplash(other.FishSplash),
      FishingLineRenderer(other.FishingLineRenderer),
      WaterLevel(other.WaterLevel),
      ThrowingDuration(other.ThrowingDuration),
      ReleaseTensionSpeed(other.ReleaseTensionSpeed),
      Tension(other.Tension),
      LineTension(other.LineTension),
      Duel(other.Duel),
      Stamina(other.Stamina),
      DuelPlayerAddValue(other.DuelPlayerAddValue),
      DuelLoseValue(other.DuelLoseValue) {}

// Falls back to the bare key when there is no localization manager.
std::string MiniGameFishing::MiniGameSentence() const {
    LocalizationManager* loc = LocalizationManager::Instance();
    return loc ? loc->Localize("MiniGameFishMsg") : "MiniGameFishMsg";
}

Fish* MiniGameFishing::CaughtFish() const { return _caughtFish.get(); }

// Counts the references that still point to a fish. OnFishHauledUp takes a landed fish out of the
// list, so zero here is what makes TryToProposeNewThrow end the game.
int MiniGameFishing::FishLeft() const {
    int n = 0;
    for (const Ref<Fish>& f : _fishes)
        if (f) ++n;
    return n;
}

// Looks the player up on first use and keeps the reference; while none is found, the next call
// tries again. Callers must still check for null.
PlayerController* MiniGameFishing::Player() {
    if (!_player)
        if (GameController* gc = GameController::Instance()) _player = gc->Player.get();
    return _player.get();
}

// Picks the bank anchor that is in use. The first one wins when it has children; otherwise the
// second is taken, or the first again when it is the only one. The result is kept, so the choice
// stays the same after the first successful call. Returns null without a fishing spot or anchors.
Transform* MiniGameFishing::CurrentSpot() {
    if (!_currentSpot)
        if (FishingSpot* spot = _fishingSpot.get(); spot && !spot->Spots.empty()) {
            Transform* right = spot->Spots[0].get();
            Transform* left = spot->Spots.size() > 1 ? spot->Spots[1].get() : right;
            _currentSpot = right && right->childCount() > 0 ? right : left;
        }
    return _currentSpot.get();
}

// Where the line and the hook start: the rod's tip, else the player, else the game object itself.
Transform* MiniGameFishing::RodTip() {
    PlayerController* p = Player();
    HumanSkin* skin = p ? p->SkinInstance.get() : nullptr;
    if (skin && skin->RodTip) return skin->RodTip.get();
    return p ? p->transform() : transform();
}

// Makes the same test as CurrentSpot: the right side is in use when the first anchor has children.
// PlacePlayer relies on the two agreeing, since it uses this to choose where the player stands.
bool MiniGameFishing::IsGameOnRight() const {
    FishingSpot* spot = _fishingSpot.get();
    return spot && !spot->Spots.empty() && spot->Spots[0] && spot->Spots[0]->childCount() > 0;
}

// ---- the start ----

void MiniGameFishing::StartMiniGame(IMiniGameObject* miniGameObject, bool activeHUD) {
    MiniGame::StartMiniGame(miniGameObject, activeHUD);
    // The close button ends the game, but it shows only once another throw is offered.
    ShowCloseButton(false);
    // The cast gives null when the game was started on something other than a fishing spot, which
    // is why later uses of _fishingSpot check it.
    _fishingSpot = dynamic_cast<FishingSpot*>(miniGameObject);
    UIController* ui = UIController::Instance();
    if (ui) {
        _travelTransitionImage = ui->TravelTransitionImage();
        if (ui->MinigameFillBar) ui->MinigameFillBar->SetFillAmount(0);
    }
    // Shadow distance is a global render setting, so it is read and written through the two
    // functions rather than as a member of this object.
    Tweens::To<float>([] { return RenderSettings::shadowDistance; },
                      [](const float& v) { RenderSettings::shadowDistance = v; }, 25.0f, 1.5f);
    _nbTries = 0;

    bool right = IsGameOnRight();
    FishingSpot* spot = _fishingSpot.get();
    // The arrival depends on the bank side and on whether the spot lies horizontally. Its d scales
    // the delays below, so the steps keep their order whatever the length. With d = 2 the school
    // starts at 0.3 s, the splash sounds at 1.2 s and the scene turns underwater at 1.4 s.
    FishingRules::Arrival arrival = FishingRules::ArrivalFor(right, spot && spot->Horizontal());
    transform()->SetLocalEulerAngles({0, arrival.gameYaw, 0});
    float d = arrival.d;
    // The underwater scene stays hidden until TurnUnderwater switches it on, behind the flash.
    if (SceneRoot) SceneRoot->SetActive(false);
    if (SuperBubbleBurst) SuperBubbleBurst->SetActive(false);

    if (Image* flash = _travelTransitionImage.get()) {
        // The game's fade image, in its own colour, flashes once.
        Color c = flash->color();
        // Only the alpha is set to zero, so the fade in starts from nothing and the image keeps
        // its own colour.
        flash->SetColor(Color(c.r, c.g, c.b, 0));
        flash->gameObject()->SetActive(true);
        flash->transform()->SetAsLastSibling();
        DOFade(flash, 1, 0.2f).SetDelay(0.6f * d);
        // The fade out starts at the moment TurnUnderwater runs. With d = 2 the image fades in
        // from 1.2 s to 1.4 s, so it is fully opaque just when the scene changes.
        DOFade(flash, 0, 0.2f).SetDelay(0.7f * d);
    }
    // The start's steps run to their end even if the game object is switched off meanwhile.
    Ref<MiniGameFishing> self(this);
    Tweens::DelayedCall(0.15f * d, [self] {
        if (self) self->SetSchoolStarted();
    }, false);
    Tweens::DelayedCall(0.6f * d, [self] {
        if (!self) return;
        if (FarmSoundManager* sound = FarmSoundManager::Instance()) {
            sound->Play("Sploosh", false, 1, 1);
            // Started at volume 0: the reel is silent until ReelVolume raises it during a duel.
            // The reference is kept so that the volume can follow the line and EndMiniGame can
            // stop it.
            self->_fishingReelAudio = sound->Play("FishingReel", false, 0, 1);
            // The reel runs under the whole game; its volume follows the line.
            if (AudioSource* reel = self->_fishingReelAudio.get()) reel->SetLoop(true);
            sound->SetSoundUnderwater();
        }
    }, false);
    Tweens::DelayedCall(0.7f * d, [self] {
        // A game that ended during the arrival must not turn underwater any more, or the fog, the
        // water colours and the hidden anchors would be set after the end has already dealt with
        // them.
        if (self && !self->HasEnded()) self->TurnUnderwater();
    }, false);
    PlacePlayer(arrival.rotY);
    if (CameraRig* rig = CameraRig::Instance()) {
        GameController* gc = GameController::Instance();
        CameraRig::CameraPreset preset = gc ? gc->FishingPreset : CameraRig::CameraPreset{};
        // The camera's horizontal angle is derived from the player's: a rotY of 90 gives 90, a
        // rotY of 0 gives 180.
        preset.HorrizontalRotation = {180 - arrival.rotY, 0.5f};
        rig->SetCameraPreset(preset, d, Ease::InOutQuad, true);
    }
}

// Switches each fish of the spot's school from its first child to its second, one after another.
// Does nothing when the spot has no school.
void MiniGameFishing::SetSchoolStarted() {
    FishingSpot* spot = _fishingSpot.get();
    GameObject* school = spot ? spot->School() : nullptr;
    if (!school) return;
    Transform* root = school->transform();
    for (int i = 0; i < root->childCount(); ++i) {
        Transform* fish = root->GetChild(i);
        Ref<Transform> ref(fish);
        // The sibling index staggers the change by 0.15 s: the first fish changes at once, the
        // fifth after 0.6 s. The call is linked to the fish, and a fish with fewer than two
        // children is left as it is.
        Tweens::DelayedCall(fish->GetSiblingIndex() * 0.15f, [ref] {
            if (!ref || ref->childCount() < 2) return;
            ref->GetChild(1)->gameObject()->SetActive(true);
            ref->GetChild(0)->gameObject()->SetActive(false);
        }).SetLink(fish->gameObject());
    }
}

void MiniGameFishing::ShowBankAnchors(bool show) {
    if (FishingSpot* spot = _fishingSpot.get())
        for (const Ref<Transform>& anchor : spot->Spots)
            if (anchor) anchor->gameObject()->SetActive(show);
}

// Changes global render settings and shared materials for the underwater view and remembers the
// fog and the colours, which TurnAboveWater needs to put them back. A new global change made here
// needs its counterpart there.
void MiniGameFishing::TurnUnderwater() {
    if (SceneRoot) SceneRoot->SetActive(true);
    // Stored only when nothing is stored yet, so a repeated call cannot overwrite the real value
    // with the underwater one.
    if (!_fogBefore) _fogBefore = RenderSettings::fog;
    RenderSettings::fog = true;
    if (Light* sun = Light::main()) sun->shadows = LightShadows::None;
    if (SuperBubbleBurst) SuperBubbleBurst->SetActive(true);
    ShowBankAnchors(false);
    if (GameController* gc = GameController::Instance()) {
        _matColorsBefore.clear();
        for (const auto& m : gc->Mats) {
            // A missing material still gets an entry, white, because TurnAboveWater finds the
            // colours by the material's index. Skipping it would shift the colours of the
            // materials after it.
            _matColorsBefore.push_back(m ? m->color() : Color::white());
            if (!m) continue;
            m->SetFloat("_FoamLine", gc->FoamLineUnderWater);
            m->SetFloat("_FoamEnd", gc->DeapthEndUnderWater);
        }
        if (!gc->Mats.empty() && gc->Mats[0]) {
            // The clear colour is the surface seen from below: the renderer draws it as the water's colour,
            // see-through when the colour is.
            gc->Mats[0]->SetColor("_ClearColor", gc->ClearColorUnderWater);
            // This overwrites the colour just saved above; the saving loop has to come first.
            gc->Mats[0]->SetColor(gc->ClearColorUnderWater);
        }
        if (gc->Mats.size() > 1 && gc->Mats[1]) gc->Mats[1]->SetFloat("_FoamEnd", gc->FoamLineUnderWater);
    }
    // Fish are created only here, so a game that ends before going under has none.
    SpawnFishes();
}

// Undoes TurnUnderwater. It may also run when that never happened: the stored fog and colours are
// then empty, and both are left untouched.
void MiniGameFishing::TurnAboveWater() {
    if (_fogBefore) RenderSettings::fog = *_fogBefore;
    _fogBefore.reset();
    if (Light* sun = Light::main()) sun->shadows = LightShadows::Soft;
    if (GameController* gc = GameController::Instance()) {
        for (size_t i = 0; i < gc->Mats.size(); ++i) {
            const auto& m = gc->Mats[i];
            if (!m) continue;
            m->SetFloat("_FoamLine", gc->FoamLineAboveWater);
            m->SetFloat("_FoamEnd", gc->DeapthEndAboveWater);
            // The size check covers the case where no colours were saved, or where the material
            // list has grown since.
            if (i < _matColorsBefore.size()) m->SetColor(_matColorsBefore[i]);
        }
        if (!gc->Mats.empty() && gc->Mats[0]) gc->Mats[0]->SetColor("_ClearColor", gc->ClearColorAboveWater);
    }
    _matColorsBefore.clear();
}

// Sends the player to the stand on the side in use. _ready lets Update make the first throw; it is
// set when the player reports back, or at once when there is no player or spot to wait for.
void MiniGameFishing::PlacePlayer(float rotY) {
    PlayerController* player = Player();
    FishingSpot* spot = _fishingSpot.get();
    if (!player || !spot) {
        _ready = true;
        return;
    }
    // Index 0 is the stand on the right and 1 the one on the left. A missing stand falls back to
    // the position of the spot.
    size_t i = IsGameOnRight() ? 0 : 1;
    Transform* stand = i < spot->PlayerSpots.size() ? spot->PlayerSpots[i].get() : nullptr;
    Vector3 at = stand ? stand->position() : spot->transform()->position();
    Ref<MiniGameFishing> self(this);
    player->StartFishing(at, rotY, [self] {
        if (self) self->_ready = true;
    });
}

void MiniGameFishing::SpawnFishes() {
    Transform* spot = CurrentSpot();
    Vector3 anchor = spot ? spot->position() : transform()->position();
    // The fish swim around a point SCHOOL_DEPTH below the bank anchor in use.
    _bounds = Bounds(anchor - Vector3(0, SCHOOL_DEPTH, 0), {3.25f, 5, 3.25f});
    for (int entry : FishIndex) {
        // FishIndex holds indices into FishPrefabs, and a repeated index makes another fish of
        // that kind: {0, 0, 2} gives two of the first and one of the third. Indices out of range
        // and empty prefabs are skipped.
        if (entry < 0 || entry >= static_cast<int>(FishPrefabs.size()) || !FishPrefabs[entry]) continue;
        GameObject* go = GameObject::Instantiate(FishPrefabs[entry]->gameObject(), transform());
        go->SetActive(true);
        Fish* fish = go->GetComponent<Fish>();
        if (!fish) continue;
        go->transform()->SetPosition(_bounds.center);
        fish->Init(_bounds);
        _fishes.emplace_back(fish);
    }
}

// ---- the frame ----

void MiniGameFishing::ReelVolume(float target, float perSecond) {
    // Moves the volume towards the target at a steady rate rather than setting it, which avoids
    // jumps. At 4 per second, going from silence to full takes a quarter of a second.
    if (AudioSource* reel = _fishingReelAudio.get())
        reel->SetVolume(Mathf::MoveTowards(reel->volume(), target, perSecond * Time::deltaTime()));
}

void MiniGameFishing::Update() {
    float now = Time::time(), dt = Time::deltaTime();
    TutoManager* tuto = TutoManager::Instance();
    // Shows the tapping hand when the player has not pulled for more than 3 seconds while a fish
    // is on the hook.
    if (_caughtFish && now > _lastActionTime + 3 && tuto) tuto->ShowTutoHand(TutoManager::TutoState::TapTap);

    // Starts the first throw and the later ones too. ThrowBait sets _inThrowing, which keeps this
    // from running again on the next frame; Reset clears it when the player accepts another throw.
    if (_ready && !_inThrowing && !HasEnded()) {
        ThrowBait();
        ActiveHUD();
    }

    if (Fish* fish = _caughtFish.get()) {
        float a = 0;
        if (PointerHeld())
            a = FishingRules::SwipeAcceleration(_prevMousePos, _prevMoveSpeed, PointerPosition(), dt, Screen::dpi());
        // Press and release each count as a pull, so one tap can give two. While the pointer is
        // held, a swipe that is fast enough counts as well.
        bool pull = PointerDown() || PointerUp() || a >= FishingRules::SWIPE_PULL;
        // The duel's rules work on a copy of the values; they are written back to the members
        // after the step. A value added to the state must be added in both places.
        FishingRules::DuelState state{Duel, Stamina, LineTension, _ratio};
        FishingRules::DuelTuning tuning{DuelPlayerAddValue, DuelLoseValue, ReleaseTensionSpeed};
        FishingRules::Pull result = FishingRules::DuelStep(state, tuning, pull, Random::value(), dt);
        // A pull, even one the fish resisted, restarts the idle time and hides the hand. The
        // stronger haptic tells the player that the fish resisted.
        if (result != FishingRules::Pull::None) {
            _lastActionTime = now;
            if (tuto) tuto->HideTutoHand();
            GameController::TriggerHaptics(result == FishingRules::Pull::Resisted ? HapticFeedbackType::ImpactMedium
                                                                                 : HapticFeedbackType::SelectionChange);
        }
        Duel = state.Duel, Stamina = state.Stamina, LineTension = state.LineTension, _ratio = state.Ratio;
        if (LineTension > 0.5f) {
            // With the sound switched off the reel is not turned up, while the branch below may
            // still turn it down.
            if (SoundOn()) ReelVolume(1, 4);
        } else {
            ReelVolume(0, 4);
        }
        HaulUp();
        // The last hundredth counts as landed. OnFishHauledUp clears _caughtFish, so this block
        // runs once per fish.
        if (_ratio > 0.99f) {
            _ratio = 1;
            if (ParticleSystem* splash = FishSplash.get()) {
                splash->transform()->SetPosition(fish->transform()->position());
                splash->Play();
            }
            if (FarmSoundManager* sound = FarmSoundManager::Instance()) sound->Play("Sploosh", false, 1, 1);
            OnFishHauledUp();
        }
    }

    CausticAnimation();
    if (_readyToFish) {
        // _caughtFish is read again because the haul above may have just cleared it.
        if (Fish* fish = _caughtFish.get()) fish->LineTension = LineTension * 0.8f;
        RefreshFishingLine();
    }
    MiniGame::Update();
}

void MiniGameFishing::CausticAnimation() {
    Light* light = CausticLight.get();
    if (!light || CausticSprites.empty()) return;
    // Time picks the picture: at a speed of 10, 1.25 s gives frame 12, which is picture 4 of 8.
    // The double remainder below keeps the index in range for a negative speed too: frame -3 of 8
    // becomes 5.
    int frame = static_cast<int>(std::floor(Time::time() * CausticSpeed));
    int n = static_cast<int>(CausticSprites.size());
    const std::shared_ptr<Texture2D>& cookie = CausticSprites[((frame % n) + n) % n];
    // The frames tile across the seabed; a picture loads clamped.
    if (cookie) cookie->wrapMode = TextureWrapMode::Repeat;
    light->cookie = cookie;
}

// ---- the throw and the bite ----

void MiniGameFishing::ThrowBait() {
    // The fish from the previous catch is still in the hand, so it is moved away and destroyed
    // before the new throw. The reference is cleared at once; the tween keeps its own.
    if (GameObject* held = _inHandFish.get()) {
        Ref<GameObject> ref(held);
        DOMoveY(held->transform(), 0.5f, 0.2f).SetLink(held).OnComplete([ref] {
            if (ref) Object::Destroy(ref.get());
        });
        _inHandFish = nullptr;
    }
    // Set before the delays below, since Update would otherwise throw again on each frame until
    // the cast begins.
    _inThrowing = true;
    _splashed = false;
    UIController* ui = UIController::Instance();
    if (ui && ui->MiniGameProgressBar) ui->MiniGameProgressBar->SetActive(true);
    PlayerController* player = Player();
    HumanSkin* skin = player ? player->SkinInstance.get() : nullptr;
    if (skin && skin->FishingRod) skin->FishingRod->SetActive(true);
    if (player) player->SetAnimState(AnimState::Fishing, true);

    Transform* tip = RodTip();
    if (HookPrefab) {
        // The hook hangs from the rod's tip as its child until the cast detaches it.
        GameObject* hook = GameObject::Instantiate(HookPrefab.get(), tip);
        hook->SetActive(true);
        hook->transform()->SetLocalPosition(Vector3::zero());
        _hook = hook;
    }
    Transform* spot = CurrentSpot();
    Vector3 water = spot ? spot->position() : transform()->position();
    // Lower end of the haul, 5 below the water point; HaulUp moves the hook from here up to the
    // surface.
    _hookStartPos = water - Vector3(0, 5, 0);

    Ref<MiniGameFishing> self(this);
    // The cast waits a second after the fishing animation is switched on. The link ties it to this
    // object, so it does not outlive the game.
    Tweens::DelayedCall(1.0f, [self, water] {
        if (!self) return;
        // The progress lives on the heap because the tween's functions use it long after this
        // scope has ended.
        auto f = std::make_shared<float>(0.0f);
        Tweens::To<float>([f] { return *f; }, [f](const float& v) { *f = v; }, 1.0f, self->ThrowingDuration)
            .SetLink(self->gameObject())
            .OnUpdate([self, f, water] {
                if (!self) return;
                GameObject* hook = self->_hook.get();
                Transform* tip = self->RodTip();
                if (!hook || !tip) return;
                // Detached with its world position kept, otherwise the swinging rod would go on
                // moving the hook.
                hook->transform()->SetParent(nullptr, true);
                if (self->WormVisual) self->WormVisual->SetActive(true);
                if (self->HookVisual) self->HookVisual->SetActive(true);
                Vector3 t = tip->position();
                float k = Mathf::Clamp01(*f);
                // Sideways the hook moves evenly, but its height follows the 7.5th power of the
                // progress, so it flies almost level and then drops. Halfway through, it has
                // covered less than 1 % of the height; at 0.9 about 45 %.
                Vector3 p(Mathf::Lerp(t.x, water.x, k), Mathf::LerpUnclamped(t.y, water.y, std::pow(k, 7.5f)),
                          Mathf::Lerp(t.z, water.z, k));
                hook->transform()->SetPosition(p);
                // The splash comes on the first step that finds the hook below the surface.
                // _splashed holds back the following steps until the next ThrowBait clears it.
                if (!self->_splashed && p.y < self->WaterLevel) {
                    self->_splashed = true;
                    Vector3 at(p.x, self->WaterLevel - 0.2f, p.z);
                    for (ParticleSystem* ps : {self->HookSplash.get(), self->WaterWaves.get()})
                        if (ps) ps->transform()->SetPosition(at), ps->Play();
                    if (FarmSoundManager* sound = FarmSoundManager::Instance()) sound->Play("SmallPloof", false, 0.7f, 1);
                }
                self->RefreshThrowingLine(*f);
            })
            .OnComplete([self] {
                if (!self) return;
                // From here on Update draws the line with RefreshFishingLine; until now the cast
                // drew it with RefreshThrowingLine.
                self->_readyToFish = true;
                Ref<MiniGameFishing> me = self;
                self->Tension = 1;
                // The line goes slack, from 1 to 0, in the same time as the hook takes to sink.
                // CallFish pulls it taut again.
                Tweens::To<float>([me] { return me ? me->Tension : 0.0f; },
                                  [me](const float& v) {
                                      if (me) me->Tension = v;
                                  },
                                  0.0f, self->ThrowingDuration)
                    .SetLink(self->gameObject());
                if (GameObject* hook = self->_hook.get())
                    DOMoveY(hook->transform(), -5, self->ThrowingDuration).SetLink(self->gameObject()).OnComplete([me] {
                        if (me) me->CallFish();
                    });
            });
    }).SetLink(gameObject());
}

// Chooses the fish that bites and starts the duel. Does nothing without a hook or when a fish is
// already caught.
void MiniGameFishing::CallFish() {
    GameObject* hook = _hook.get();
    if (!hook || _caughtFish) return;
    std::vector<FishingRules::FishInWater> water;
    std::vector<Fish*> alive;
    for (const Ref<Fish>& f : _fishes)
        if (Fish* fish = f.get()) {
            // The two lists are filled together so that an index chosen in one is valid in the
            // other; fish that are gone appear in neither.
            water.push_back({fish->transform()->position(), fish->IsRare()});
            alive.push_back(fish);
        }
    // The chance of a rare fish depends on how many are already out of the water: 5 entries in
    // FishIndex with 3 fish alive count as 2.
    int caught = static_cast<int>(FishIndex.size()) - static_cast<int>(alive.size());
    int chosen = FishingRules::ChooseFish(water, hook->transform()->position(), FishingRules::RareChance(caught),
                                          [] { return Random::value(); });
    // A negative index means that no fish was chosen, and it must not reach the lookup below.
    if (chosen < 0) return;
    Ref<MiniGameFishing> self(this);
    Tweens::DelayedCall(1.0f, [self] {
        if (self && self->WormVisual) self->WormVisual->SetActive(false);
    }).SetLink(gameObject());
    Fish* fish = alive[chosen];
    // Setting this is what starts the duel: Update runs it for as long as _caughtFish is set.
    _caughtFish = fish;
    // Starts the idle time at the bite, so the hint hand waits 3 seconds instead of showing at
    // once.
    _lastActionTime = Time::time();
    fish->Hook(hook->transform());
    Tweens::To<float>([self] { return self ? self->Tension : 1.0f; },
                      [self](const float& v) {
                          if (self) self->Tension = v;
                      },
                      1.0f, 0.5f)
        .SetLink(gameObject());
}

// Places the hook by the duel's progress, on the straight path from _hookStartPos to the surface
// right under the rod's tip. With a start at -5 and the water at 0, a ratio of 0.5 puts it at
// -2.5. The tip is read anew on each call, so the path follows the rod.
void MiniGameFishing::HaulUp() {
    if (GameObject* hook = _hook.get()) {
        Transform* tip = RodTip();
        Vector3 top = tip ? Vector3(tip->position().x, WaterLevel, tip->position().z) : _hookStartPos;
        hook->transform()->SetPosition(Vector3::Lerp(_hookStartPos, top, Mathf::Clamp01(_ratio)));
    }
    if (PlayerController* player = Player(); player && player->Animator) player->Animator->SetTrigger("Duel");
}

// ---- the catch and the next throw ----

void MiniGameFishing::OnFishHauledUp() {
    Fish* fish = _caughtFish.get();
    if (!fish) return;
    if (AudioSource* reel = _fishingReelAudio.get()) reel->SetVolume(0);
    FarmSave* save = GameController::GameSave();
    // At least 1, so a fish counts even when the save holds a multiplier of 0.
    int multiplier = save ? std::max(1, save->AnimalLootMultiplier) : 1;
    // Fish with the same data share one entry. With a multiplier of 2, two of a kind end up as one
    // entry of 4.
    auto it = std::find_if(_catch.begin(), _catch.end(), [fish](const auto& e) { return e.first == fish->Data; });
    if (it == _catch.end())
        _catch.emplace_back(fish->Data, multiplier);
    else
        it->second += multiplier;

    // Kept so that the next ThrowBait can take the fish out of the hand.
    _inHandFish = fish->gameObject();
    if (ParticleSystem* ps = fish->System.get()) ps->Stop();
    fish->IsCaugth = true;
    // The fish leaves the list now, before its flight, so FishLeft and CallFish no longer see it.
    // References to fish that are gone are cleared in the same pass.
    std::erase_if(_fishes, [fish](const Ref<Fish>& f) { return !f || f.get() == fish; });
    Vector3 start = fish->transform()->position();
    // A height that is not a number would carry over into each position of the flight below.
    if (std::isnan(start.y)) start.y = 0;
    Quaternion startRot = fish->transform()->rotation();
    Design(FishingRules::EventPrefix(WorldIndex()) + "Catch:" + (fish->Data ? fish->Data->TrackingName : ""), 0);
    // Stops the duel in Update. The local pointer is still used for the flight.
    _caughtFish = nullptr;
    ++_nbTries;

    PlayerController* player = Player();
    if (player && player->Animator) player->Animator->SetTrigger("Catch");
    GameController::TriggerHaptics(HapticFeedbackType::Success);
    UIController* ui = UIController::Instance();
    if (ui && ui->MiniGameProgressBar) ui->MiniGameProgressBar->SetActive(false);

    Ref<MiniGameFishing> self(this);
    Ref<Fish> caught(fish);
    auto f = std::make_shared<float>(0.0f);
    Tweens::To<float>([f] { return *f; }, [f](const float& v) { *f = v; }, 1.0f, 1.5f)
        .SetLink(gameObject())
        .OnUpdate([self, caught, f, start, startRot] {
            if (!self || !caught) return;
            // The first step of the flight removes the hook and the line; the later ones find no
            // hook. Clearing _readyToFish below keeps Update from drawing the line again.
            if (GameObject* hook = self->_hook.get()) Object::Destroy(hook);
            self->_hook = nullptr;
            if (LineRenderer* line = self->FishingLineRenderer.get()) line->SetPositionCount(0);
            if (self->HookVisual) self->HookVisual->SetActive(false);
            self->_readyToFish = false;
            PlayerController* p = self->Player();
            HumanSkin* skin = p ? p->SkinInstance.get() : nullptr;
            // Read on each step, so the fish lands in the hand even when the animation moves it.
            // Without a hand the player's position is the target, and without a player the fish
            // comes back to its start.
            Vector3 hand = skin && skin->LeftHand ? skin->LeftHand->position() : (p ? p->transform()->position() : start);
            Transform* t = caught->transform();
            // 850 degrees over the flight make a little more than two and a third turns.
            t->SetRotation(startRot * Quaternion::Euler(*f * 850, 0, 0));
            // A straight path to just below the hand plus an arc that peaks 3 units up at the
            // middle of the flight. The clamp keeps the arc from dipping below zero at the end,
            // where rounding can make the sine slightly negative.
            t->SetPosition(Vector3::Lerp(start, hand - Vector3(0, 0.2f, 0), *f) +
                           Vector3::up() * (Mathf::Clamp01(std::sin(*f * Mathf::PI)) * 3));
        })
        .OnComplete([self, caught] {
            if (!self || !caught) return;
            GameController::TriggerHaptics(HapticFeedbackType::ImpactMedium);
            PlayerController* p = self->Player();
            HumanSkin* skin = p ? p->SkinInstance.get() : nullptr;
            if (skin && skin->LeftHand) caught->transform()->SetParent(skin->LeftHand.get(), true);
            if (p && p->Animator) p->Animator->Play("Store", 0);
            Ref<GameObject> go(caught->gameObject());
            // The fish rests in the hand for a second, then shrinks and is switched off. It is not
            // destroyed here; ThrowBait does that when another throw follows.
            DOScale(caught->transform(), 0.05f, 0.5f).SetDelay(1.0f).SetLink(go.get()).OnComplete([go] {
                if (go) go->SetActive(false);
            });
            Tweens::DelayedCall(1.0f, [self] {
                if (self) self->TryToProposeNewThrow();
            }).SetLink(self->gameObject());
        });
}

void MiniGameFishing::TryToProposeNewThrow() {
    // The close button may have ended the game during the delay before this call.
    if (HasEnded()) return;
    if (FishLeft() == 0) {
        EndMiniGame();
        return;
    }
    ProposeNewThrow();
}

void MiniGameFishing::ProposeNewThrow() {
    // Comes before the early return, so the player can still leave when no new throw can be
    // offered.
    ShowCloseButton(true);
    UIController* ui = UIController::Instance();
    FishingSpot* spot = _fishingSpot.get();
    if (!ui || !spot) return;
    Ref<MiniGameFishing> self(this);
    ui->TryProposeFishAgain(spot, [self] {
        // The answer can come late, when the game has ended or its object is gone.
        if (!self || self->HasEnded()) return;
        self->Reset();
        if (UIController* hud = UIController::Instance(); hud && hud->MiniGameButtonsRoot)
            hud->MiniGameButtonsRoot->SetActive(false);
    });
}

// Prepares the next throw but does not make it: with _inThrowing cleared, the next Update calls
// ThrowBait.
void MiniGameFishing::Reset() {
    ShowCloseButton(false);
    _ratio = 0;
    _readyToFish = false;
    Stamina = 0.2f;
    _inThrowing = false;
}

// ---- the end ----

std::vector<std::vector<int>> MiniGameFishing::BookCatch() {
    // Rolls the drops once for the whole catch, with one list per entry in the same order.
    // EndMiniGame hands the same result to the loot that is shown, so that it matches what is
    // booked here.
    auto drops = FishingSpot::RollDrops(_catch);
    GameController* gc = GameController::Instance();
    if (!gc) return drops;
    for (size_t e = 0; e < _catch.size(); ++e) {
        int total = 0;
        // The amounts of an entry are added up: drops of 2 and 1 put 3 into the inventory. Entries
        // without data or with nothing rolled are skipped below.
        for (int n : drops[e]) total += n;
        if (_catch[e].first && total > 0) gc->AddToInventory(_catch[e].first, total, false);
    }
    gc->UpdateCropsSave();
    return drops;
}

void MiniGameFishing::EndMiniGame() {
    // The game can be ended by the player or by the last fish; this guard lets the end run only
    // once.
    if (HasEnded()) return;
    Design(FishingRules::EventPrefix(WorldIndex()) + "NbTries", static_cast<float>(_nbTries));
    _completed = true;
    if (!EndMiniGameBase()) return;

    UIController* ui = UIController::Instance();
    if (ui && ui->SignRoot) ui->SignRoot->gameObject()->SetActive(false);
    // Shows the anchors again that TurnUnderwater hid.
    ShowBankAnchors(true);
    HideCloseButton();
    if (ui && ui->MiniGameButtonsRoot) ui->MiniGameButtonsRoot->SetActive(false);
    if (TutoManager* tuto = TutoManager::Instance()) tuto->HideTutoHand();

    if (PlayerController* player = Player()) {
        if (player->Rigidbody) {
            player->Rigidbody->SetRotation(Quaternion::identity());
            player->Rigidbody->SetIsKinematic(false);
        }
        if (HumanSkin* skin = player->SkinInstance.get(); skin && skin->FishingRod) skin->FishingRod->SetActive(false);
        player->UnFreeze();
    }

    // The steps below are not tied to the game's object: it is switched off before they end.
    Ref<MiniGameFishing> self(this);
    auto f = std::make_shared<float>(0.0f);
    // Shared by the two functions below so that the return to the surface happens once, whichever
    // gets there first.
    auto surfaced = std::make_shared<bool>(false);
    Tweens::To<float>([f] { return *f; }, [f](const float& v) { *f = v; }, 1.0f, 1.0f)
        .OnUpdate([self, f, surfaced] {
            // The return to the surface comes 0.6 s into this one-second tween. Switching the
            // object off is the last step, after the view and the sound are back to normal.
            if (*f < 0.6f || *surfaced || !self) return;
            *surfaced = true;
            self->TurnAboveWater();
            if (AudioSource* reel = self->_fishingReelAudio.get()) reel->Stop();
            if (FarmSoundManager* sound = FarmSoundManager::Instance()) sound->SetSoundBackToNormal();
            self->gameObject()->SetActive(false);
        })
        .OnComplete([self, surfaced] {
            // Covers the case where the tween ends without an update step having done the work.
            if (*surfaced || !self) return;
            *surfaced = true;
            self->TurnAboveWater();
            if (FarmSoundManager* sound = FarmSoundManager::Instance()) sound->SetSoundBackToNormal();
            self->gameObject()->SetActive(false);
        });

    // The catch is in the inventory and the save at once; the drops thrown later only show it.
    FishingSpot::Catch fishCatch = _catch;
    auto drops = BookCatch();
    FarmSave* save = GameController::GameSave();
    bool bonus = save && save->AnimalLootMultiplier > 1;
    Ref<FishingSpot> spot = _fishingSpot;
    // Fetched now because the delayed step below needs the anchor even if the game object is gone
    // by then.
    Ref<Transform> anchor(CurrentSpot());
    // Later than the one-second tween above, so the view is restored before the game object is
    // destroyed. The catch and the drops are captured by value, since the members may not live
    // that long.
    Tweens::DelayedCall(1.5f, [self, spot, anchor, fishCatch, drops, bonus] {
        if (Transform* a = anchor.get())
            for (int i = a->childCount() - 1; i >= 0; --i) Object::Destroy(a->GetChild(i)->gameObject());
        if (UIController* hud = UIController::Instance(); hud && hud->SignRoot)
            hud->SignRoot->gameObject()->SetActive(true);
        if (FishingSpot* s = spot.get()) s->SpawnLoot(fishCatch, bonus, &drops);
        if (self) Object::Destroy(self->gameObject());
    }, false);

    if (GameController* gc = GameController::Instance()) {
        gc->CleanLastFishingSpot();
        // Has to be set before SaveGame below, or the time would be missing from the stored save.
        if (save) save->LastFishingDT = Clock::Now();
        gc->SaveGame();
    }
}

// ---- reflection ----

namespace {
// Registers the fields under text names when the program starts. Renaming a member does not change
// its text, so the two must be kept in step by hand.
const auto MINI_GAME_FISHING = reflect::Class<MiniGameFishing>("MiniGameFishing")
                                   .Base<MiniGame>()
                                   .Field("FishPrefabs", &MiniGameFishing::FishPrefabs)
                                   .Field("HookPrefab", &MiniGameFishing::HookPrefab)
                                   .Field("SceneRoot", &MiniGameFishing::SceneRoot)
                                   .Field("SuperBubbleBurst", &MiniGameFishing::SuperBubbleBurst)
                                   .Field("CausticLight", &MiniGameFishing::CausticLight)
                                   .Field("CausticSprites", &MiniGameFishing::CausticSprites)
                                   .Field("CausticSpeed", &MiniGameFishing::CausticSpeed)
                                   .Field("HookVisual", &MiniGameFishing::HookVisual)
                                   .Field("WormVisual", &MiniGameFishing::WormVisual)
                                   .Field("WaterWaves", &MiniGameFishing::WaterWaves)
                                   .Field("HookSplash", &MiniGameFishing::HookSplash)
                                   .Field("FishSplash", &MiniGameFishing::FishSplash)
                                   .Field("FishingLineRenderer", &MiniGameFishing::FishingLineRenderer)
                                   .Field("WaterLevel", &MiniGameFishing::WaterLevel)
                                   .Field("ThrowingDuration", &MiniGameFishing::ThrowingDuration)
                                   .Field("ReleaseTensionSpeed", &MiniGameFishing::ReleaseTensionSpeed)
                                   .Field("Tension", &MiniGameFishing::Tension)
                                   .Field("LineTension", &MiniGameFishing::LineTension)
                                   .Field("Duel", &MiniGameFishing::Duel)
                                   .Field("Stamina", &MiniGameFishing::Stamina)
                                   .Field("DuelPlayerAddValue", &MiniGameFishing::DuelPlayerAddValue)
                                   .Field("DuelLoseValue", &MiniGameFishing::DuelLoseValue)
                                   .Field("FishIndex", &MiniGameFishing::FishIndex);
// The names repeat the members' spelling exactly, including IsCaugth; whatever looks a field up by
// name has to use the same spelling.
const auto FISH = reflect::Class<Fish>("Fish")
                      .Base<Component>()
                      .Field("speed", &Fish::speed)
                      .Field("System", &Fish::System)
                      .Field("Data", &Fish::Data)
                      .Field("IsCaugth", &Fish::IsCaugth)
                      .Field("LineTension", &Fish::LineTension)
                      .Field("HookHook", &Fish::HookHook);
}  // namespace

}  // namespace farm
