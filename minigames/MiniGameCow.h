#pragma once
// Milking a cow: the player pulls the udders by dragging down; a pull past 0.7 squirts milk into the
// bucket; two squirts empty an udder, the camera turns to the next one and the buckets swap; when the
// udders to milk are empty the game is won and the cow gives its milk. The close button gives up.

#include <array>
#include <limits>
#include <vector>

#include "engine/tween/Tween.h"
#include "minigames/MiniGame.h"

namespace engine {
class MeshRenderer;
class ParticleSystem;
class Transform;
}  // namespace engine

namespace farm {

class AnimalController;

// One udder: swings like a pendulum when bumped, and shows how far it is pulled through the float
// "_ExtrusionZ" of its material (its visual stretches and shrinks with it).
class Udder : public engine::Component {
public:
    ENGINE_COMPONENT(Udder)
    static constexpr float BOUNCE_SPEED = 5;

    engine::Ref<engine::Transform> XRot, YRot;
    engine::Ref<engine::MeshRenderer> UdderVisual;

    void Bounce(float intensity);
    void Stop();
    // One physics step of the swing.
    void Swing();
    bool IsSwinging() const { return _isSwinging; }
    float Intensity() const { return _udderPendulumIntensity; }
    // The udder's material's "_ExtrusionZ" (its own copy of the material).
    void SetExtrusion(float z);
    float Extrusion() const;

    void Update() override;
    void LateUpdate() override;

private:
    float _udderPendulumIntensity = 0;
    float _bounceTime = 0;
    float _desynchStart = 0;
    bool _isSwinging = false;
    engine::Vector3 _visualScale;
    bool _scaleKnown = false;
};

namespace MiniGameCowRules {
// The pull of the current udder after one held frame: the drag down (pixels, y up) in inches times the
// speed, within 0..1.
float PullAfter(float ratio, float lastY, float y, float dpi, float milkingSpeed);
}  // namespace MiniGameCowRules

class MiniGameCow : public MiniGame {
public:
    ENGINE_COMPONENT(MiniGameCow)
    MiniGameCow() = default;
    MiniGameCow(const MiniGameCow& other);

    static constexpr float _udderExtrusionStart = 0.00496f;
    static constexpr float _udderExtrusionEnd = -0.0035f;
    static constexpr float EMPTIED_EXTRUSION = 0.01f;
    static constexpr int nbSquishPerUdder = 2;
    static constexpr std::array<float, 4> _udderCamAngle{-75, -120, -235, -290};

    float MilkingSpeed = 0.01f;
    int UddersToBeMilked = 4;
    engine::Ref<engine::ParticleSystem> MilkJet;
    engine::Ref<engine::Transform> LightRoot, UdderRoot, CameraFocus, BodyRoot;
    std::vector<engine::Ref<engine::GameObject>> MilkBuckets;
    std::vector<engine::Ref<engine::Transform>> MilkRoots;
    std::vector<engine::Ref<farm::Udder>> Udders;

    std::string MiniGameSentence() const override;
    float Progress() const override;
    void StartMiniGame(IMiniGameObject* miniGameObject, bool activeHUD) override;
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    void EndMiniGame() override;

    void RefreshUdders(float ratio);
    void RefreshCurrentMilkBucket(float ratio);
    void Bounce(float intensity, int excludeIndex);

    int UdderCount() const { return static_cast<int>(Udders.size()); }
    int CurrentUdder() const { return _currentUdder; }
    int Squirts() const { return _progressCounter; }
    float Ratio() const { return _ratio; }
    bool ChangingMilkBucket() const { return _changingMilkBucket; }

protected:
    float lastTimeAction = std::numeric_limits<float>::lowest();

private:
    Udder* Current() const;
    void RefreshCameraAngle();
    void Moo();
    void SquirtSound();
    void ReleaseUdders();
    void NextUdder();
    void ChangeMilkBucket();
    void FinishBucketSwap();

    engine::Ref<AnimalController> _animal;
    int _progressCounter = 0;
    engine::Tween _mooIngTween;
    int _currentUdder = 0;
    float _ratio = 0;
    bool _changingMilkBucket = false;
    int _squishCounter = 0;
    float _lastInputY = std::numeric_limits<float>::max();
    bool _hasSquirted = false;
    // The pets' switch as it was when the game started (pets go away for the game).
    bool _seePet = true;
};

}  // namespace farm
