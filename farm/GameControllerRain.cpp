// GameController: the rain event. It rains over the farmer's section; when the rain stops, the
// section's unripe cells ripen in waves and hard-currency gems drop at the farmer. A bought free rain is
// a short shower without popup or ad; otherwise the rain popup shows (free through the trial pack or
// VIP, else after the "RainIS" interstitial). Every delay runs on real time: the time scale is 0 while
// the interstitial shows.
//
// Sections: 1. the particles; 2. start; 3. stop; 4. section growth.

#include <algorithm>

#include "characters/PlayerController.h"
#include "engine/core/GameObject.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderTweens.h"
#include "engine/services/Log.h"
#include "engine/services/Random.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tween.h"
#include "farm/GameController.h"
#include "framework/FarmSoundManager.h"
#include "monetization/AdPopups.h"
#include "monetization/AdsManager.h"
#include "ui/ToolBox.h"
#include "ui/MiniMap.h"
#include "ui/UIController.h"
#include "world/Field.h"
#include "world/FieldCell.h"
#include "world/Parcel.h"
#include "world/World.h"
#include "world/WorldController.h"

namespace farm {

using engine::Ease;
using engine::GameObject;
using engine::ParticleSystem;
using engine::Ref;
namespace Tweens = engine::Tweens;
using engine::Vector3;

namespace {
// Drops per second while it rains. With a lifetime of 1.45 s about 174 are in the air at once, far
// below maxParticles.
constexpr float RAIN_RATE = 120;
constexpr float RAIN_HEIGHT = 16;

// The unlocked field cells of the section under the farmer.
std::vector<FieldCell*> SectionCells(PlayerController* farmer) {
    // Stays empty without a farmer, a world or a section at the farmer's x, so callers can loop
    // over the result without checks.
    std::vector<FieldCell*> cells;
    WorldController* world = WorldController::Instance();
    if (!farmer || !world) return cells;
    WorldSection* section = world->GetSectionForX(farmer->transform()->position().x);
    if (!section) return cells;
    // Parcels without a field and empty cell entries are skipped, so the pointers returned are not
    // null.
    for (Parcel* p : section->UnlockedParcels())
        if (Field* f = p ? p->Field.get() : nullptr)
            for (FieldCell* c : f->FieldCells)
                if (c) cells.push_back(c);
    return cells;
}
}  // namespace

// ------------------------------------------------------------------------------------- 1. the particles

// The prefab's rain, else a sheet of drops falling from above the section.
static ParticleSystem* EnsureRain(GameController* gc) {
    // Made at most once: the built system is kept in RainPS, and later calls return it.
    if (gc->RainPS) return gc->RainPS.get();
    GameObject* go = GameObject::Create("RainPS");
    go->transform()->SetParent(gc->transform(), false);
    go->transform()->SetEulerAngles({90, 0, 0});  // the cone's axis points down
    ParticleSystem* ps = go->AddComponent<ParticleSystem>();
    ps->playOnAwake = false;
    ps->looping = true;
    ps->shape = engine::ParticleShape::Cone;
    ps->shapeAngle = 2;
    ps->shapeRadius = 13;
    ps->startSpeed = 11;
    // At speed 11 a drop covers 15.95 units in 1.45 s, just under RAIN_HEIGHT, so it vanishes at
    // about height 0. Change the speed, the lifetime or the height together.
    ps->startLifetime = 1.45f;
    ps->startSize = 0.38f;
    ps->startColor = engine::Color(0.82f, 0.9f, 1.0f, 0.95f);
    ps->maxParticles = 4000;
    // In world space the drops already falling stay where they are when StartRain moves the
    // emitter.
    ps->simulationSpace = engine::ParticleSimulationSpace::World;
    // Nothing is emitted until StartRain raises the rate.
    ps->rateOverTime = 0;
    gc->RainPS = Ref<ParticleSystem>(ps);
    return ps;
}

// ---------------------------------------------------------------------------------------------- 2. start

void GameController::StartRain() {
    // A second start during a rain is ignored; _raining is the guard shared by the start, both
    // stops and CutRain.
    FarmSave* save = GameSave();
    if (!save || _raining) return;
    PlayerController* farmer = Player.get();
    ParticleSystem* rain = EnsureRain(this);
    float x = farmer ? farmer->transform()->position().x : 0;
    // Centred on the farmer's x only; z stays 0 wherever the farmer stands in the section.
    rain->transform()->SetPosition({x, RAIN_HEIGHT, 0});
    // The last rain may still be fading out over its 10 s. Left alive, that tween would keep
    // pulling the new rain's rate down to 0.
    _rainFade.Kill();
    rain->Play();
    _raining = true;
    FarmSoundManager* sounds = FarmSoundManager::Instance();
    // The free shower ends here: no rain mode, hidden HUD, camera move or popup, so StopRainFree
    // has none of these to undo.
    if (save->FreeRain) {
        rain->rateOverTime = RAIN_RATE;
        if (sounds) sounds->StartRain();
        if (AdsManager* ads = AdsManager::Instance()) ads->ResetInterstitialCoolDown(false);
        // The call returns at once if it finds _raining false, as after CutRain. The link drops it
        // together with the controller.
        Tweens::DelayedCall(4, [this] { StopRainFree(); }, true).SetLink(gameObject());
        return;
    }
    rain->rateOverTime = RAIN_RATE;
    if (farmer) {
        farmer->SetInRainMode(true);
        // The farmer turns to look up into the rain (on game time: it stands still during the ad).
        if (engine::Transform* visual = farmer->VisualRoot.get())
            engine::DOLocalRotate(visual, {0, 156, 0}, 0.4f).SetLink(visual->gameObject());
    }
    if (sounds) sounds->StartRain();
    UIController* ui = UIController::Instance();
    if (ui && ui->SignRoot) ui->SignRoot->gameObject()->SetActive(false);
    if (ui && ui->GameScreen) ui->GameScreen->SetActive(false);
    // With a popup no timer is set here: the rain goes on until one of the stop methods or CutRain
    // is called.
    if (PopupRain* popup = PopupRain::Instance())
        popup->Open();
    else
        Tweens::DelayedCall(0.5f, [this] { StopRain(); }, true).SetLink(gameObject());  // no popup: a short shower
    if (CameraRig* rig = CameraRig::Instance()) rig->SetCameraPreset(RainAnglePreset, 1, Ease::OutQuad, true);
    if (MiniMapController* map = MiniMapController::Instance()) map->CloseInstant();
    engine::DOShadowDistance(30, 1).SetLink(gameObject());
}

// ----------------------------------------------------------------------------------------------- 3. stop

void GameController::StopRain() {
    // A stop that comes late or twice does nothing, so the section grows and the gems drop once
    // for each rain.
    if (!_raining) return;
    _raining = false;
    GrowSection(true);
    // The drops thin out from the current rate to 0 over 10 s instead of ending at once. The tween
    // holds a bare pointer, so it is linked to the particle object and ends with it. StartRain and
    // CutRain kill it through _rainFade.
    if (ParticleSystem* rain = RainPS.get())
        _rainFade = Tweens::To<float>([rain] { return rain->rateOverTime; },
                                      [rain](const float& v) { rain->rateOverTime = v; }, 0.0f, 10)
                        .SetLink(rain->gameObject());
    if (CameraRig* rig = CameraRig::Instance()) {
        // The first two calls take 0 s and set the starting view, the game preset at distance 40;
        // the third then eases into the preset over 2 s. The order matters, since the last call
        // starts from what the first two leave.
        rig->SetCameraPreset(GamePreset, 0, Ease::OutQuad, true);
        rig->SetDistance(40, 0, Ease::Linear, true);
        rig->SetCameraPreset(GamePreset, 2, Ease::InOutQuad, true);
    }
    // Set to 60 at once, then eased down to 50 within a second.
    engine::RenderSettings::shadowDistance = 60;
    engine::DOShadowDistance(50, 1).SetLink(gameObject());
    if (FarmSoundManager* sounds = FarmSoundManager::Instance()) sounds->StopRain();
    // The return to play is staggered: the farmer leaves rain mode at 0.7 s, the gems and the game
    // screen come at 1.6 s, the signs at 2 s.
    Tweens::DelayedCall(0.7f, [this] {
        if (PlayerController* farmer = Player.get()) farmer->SetInRainMode(false);
        if (ToolBox* tools = ToolBox::Instance()) tools->HideTools();
    }, true).SetLink(gameObject());
    Tweens::DelayedCall(1.6f, [this] {
        // IVHCGainAmount is the number of gems; each is worth 1.
        SpawnHCDrop(IVHCGainAmount, PlayerPosition(), false, 1);
        if (UIController* ui = UIController::Instance(); ui && ui->GameScreen) ui->GameScreen->SetActive(true);
    }, true).SetLink(gameObject());
    Tweens::DelayedCall(2, [] {
        if (UIController* ui = UIController::Instance(); ui && ui->SignRoot) ui->SignRoot->gameObject()->SetActive(true);
    }, true).SetLink(gameObject());
}

// The counterpart of StartRain's free branch: it grows the section in the slower-spread form and
// drops the same gems, with no camera, HUD or rain mode to restore.
void GameController::StopRainFree() {
    if (!_raining) return;
    _raining = false;
    GrowSection(false);
    if (ParticleSystem* rain = RainPS.get())
        _rainFade = Tweens::To<float>([rain] { return rain->rateOverTime; },
                                      [rain](const float& v) { rain->rateOverTime = v; }, 0.0f, 10)
                        .SetLink(rain->gameObject());
    if (FarmSoundManager* sounds = FarmSoundManager::Instance()) sounds->StopRain();
    Tweens::DelayedCall(1.6f, [this] { SpawnHCDrop(IVHCGainAmount, PlayerPosition(), false, 1); }, true)
        .SetLink(gameObject());
}

// A rain still falling when the farmer travels or the island reloads stops at once, growing nothing:
// its popup closes, the farmer and the HUD come back.
void GameController::CutRain() {
    // Done before the _raining test, because drops of a rain that has already stopped may still be
    // fading out and have to go as well.
    _rainFade.Kill();
    if (ParticleSystem* rain = RainPS.get()) {
        rain->rateOverTime = 0;
        rain->Stop(true);
    }
    if (!_raining) return;
    // Cleared before the popup is dismissed, so a StopRain called in the course of that would
    // return at once and grow nothing.
    _raining = false;
    engine::Log::Message("[Rain] the rain stops: the farmer left its island");
    if (FarmSoundManager* sounds = FarmSoundManager::Instance()) sounds->StopRain();
    if (PopupRain* popup = PopupRain::Instance(); popup && popup->IsOpened()) popup->Dismiss();
    if (PlayerController* farmer = Player.get()) farmer->SetInRainMode(false);
    if (UIController* ui = UIController::Instance()) {
        if (ui->GameScreen) ui->GameScreen->SetActive(true);
        if (ui->SignRoot) ui->SignRoot->gameObject()->SetActive(true);
    }
}

// ------------------------------------------------------------------------------------- 4. section growth

std::vector<std::vector<int>> GameController::GrowthWaves(int cells, int groups,
                                                          const std::function<int(int)>& pick) {
    // At least one wave is made, even for 0 or fewer groups, so the clamp below has a valid range.
    std::vector<std::vector<int>> waves(static_cast<size_t>(std::max(groups, 1)));
    for (int i = 0; i < cells; ++i) {
        // The clamp keeps a pick outside the range from indexing past the waves. Five cells in 3
        // groups with picks 0, 2, 0, 1, 2 give {0, 2}, {3} and {1, 4}. A wave may stay empty.
        int g = std::clamp(pick(static_cast<int>(waves.size())), 0, static_cast<int>(waves.size()) - 1);
        waves[static_cast<size_t>(g)].push_back(i);
    }
    return waves;
}

// Sorts the unripe cells at random into 3 waves when allTogether is set, else into 10. The first
// ripens at once, the others after GrowthWaveDelay on real time.
void GameController::GrowSection(bool allTogether) {
    PlayerController* farmer = Player.get();
    std::vector<Ref<FieldCell>> unripe;
    for (FieldCell* c : SectionCells(farmer))
        if (c->CurrentState() != Field::State::Harvest) unripe.emplace_back(c);
    auto waves = GrowthWaves(static_cast<int>(unripe.size()), allTogether ? 3 : 10,
                             [](int groups) { return engine::Random::Range(0, groups); });
    Ref<PlayerController> by(farmer);
    for (size_t k = 0; k < waves.size(); ++k) {
        std::vector<Ref<FieldCell>> wave;
        for (int i : waves[k]) wave.push_back(unripe[static_cast<size_t>(i)]);
        // The wave is captured by copy because the local lists are gone when a delayed wave runs.
        // The cells are held as Refs and tested again, since a cell may have been destroyed or
        // have ripened in between.
        auto ripen = [wave, by] {
            for (const Ref<FieldCell>& c : wave)
                if (FieldCell* cell = c.get(); cell && cell->CurrentState() != Field::State::Harvest)
                    cell->ChangeState(Field::State::Harvest, false, false, by.get(), false, false);
        };
        if (k == 0)
            ripen();
        else
            Tweens::DelayedCall(GrowthWaveDelay(static_cast<int>(k), allTogether), ripen, true).SetLink(gameObject());
    }
}

// The reverse of GrowSection, without waves: cells not yet at Seed go back to it in one pass.
void GameController::CleanSection() {
    PlayerController* farmer = Player.get();
    for (FieldCell* c : SectionCells(farmer))
        if (c->CurrentState() != Field::State::Seed)
            c->ChangeState(Field::State::Seed, false, false, farmer, false, false);
}

}  // namespace farm
