#pragma once
// Shearing a sheep: the game shows its own sheep; the player rubs the wool, the cutter paints the touched
// wool shorn, and once the shorn share passes MinProgressToComplete the game is won and the sheep gives
// its wool. Meanwhile the camera slowly circles the sheep with a swaying pitch. The close button gives up.

#include <limits>
#include <vector>

#include "engine/tween/Tween.h"
#include "minigames/MiniGame.h"

namespace engine {
class Animator;
class AudioSource;
class ParticleSystem;
struct RaycastHit;
class Transform;
}  // namespace engine

namespace farm {

class AnimalController;
class Paintable;

namespace MiniGameSheepRules {
// The bar: the shorn share over the share needed, within 0..1.
float BarFor(float shorn, float needed);
// Won once the shorn share is strictly above the share needed.
bool Won(float shorn, float needed);
}  // namespace MiniGameSheepRules

// The cutter on the wool mesh, next to its Paintable: paints where the finger touches the wool, throws
// wool flakes, and runs the clipper's sound and the camera's circling.
class SheepWoolCutter : public engine::Component {
public:
    ENGINE_COMPONENT(SheepWoolCutter)
    SheepWoolCutter() = default;
    SheepWoolCutter(const SheepWoolCutter& other);

    static constexpr float STROKE_INTERVAL = 0.033f;
    static constexpr float BRUSH_RADIUS = 0.0055f;
    static constexpr float BRUSH_INTENSITY = 0.15f;

    engine::Ref<engine::Animator> SheepAnimator;
    std::vector<engine::Ref<engine::ParticleSystem>> Systems;
    std::vector<float> maxRates;
    float FXThreshold = 0.3f;
    // The painted share of the wool.
    float Progress = 0;

    // Prepares the wool (unpainted) and the camera; called by the game's start.
    void Init();
    void StopAudio();
    void Update() override;
    void OnDisable() override;

    Paintable* Wool() const { return _paintable.get(); }
    float ClipperVolume() const { return _sheepClipperVolume; }

private:
    void SpawnWoolFXs(float strength, const engine::RaycastHit* hit);
    void SheepMove();

    engine::Ref<Paintable> _paintable;
    float _camMove = 0;
    engine::Ref<engine::AudioSource> _sheepClipperAudio;
    float _sheepClipperVolume = 0;
    bool _canAudioShave = false;
    engine::Tween _sheepMoveTween, _camMoveTween;
    float _lastPaint = std::numeric_limits<float>::lowest();
    float _delayHaptics = std::numeric_limits<float>::lowest();
};

class MiniGameSheep : public MiniGame {
public:
    ENGINE_COMPONENT(MiniGameSheep)
    MiniGameSheep() = default;
    MiniGameSheep(const MiniGameSheep& other);

    engine::Ref<farm::SheepWoolCutter> SheepWoolCutter;
    engine::Ref<engine::Transform> LightRoot;
    float MinProgressToComplete = 0.6f;

    std::string MiniGameSentence() const override;
    float Progress() const override { return _progress; }
    void StartMiniGame(IMiniGameObject* sheep, bool activeHUD) override;
    void Update() override;
    void EndMiniGame() override;

protected:
    float _lastTimeAction = std::numeric_limits<float>::lowest();

private:
    void BEEEE();

    engine::Ref<AnimalController> _animal;
    // The pets' switch as it was when the game started (pets go away for the game).
    bool _seePets = true;
    float _progress = 0;
    engine::Tween _beeeeTween;
    float _prevProgress = 0;
};

}  // namespace farm
