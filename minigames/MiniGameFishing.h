#pragma once
// The fishing game, hosted by a fishing spot: the farmer walks to the stand of the bank that holds the
// school, the screen flashes white while the view turns underwater with six fish, and then, fish after
// fish: the cast, the sinking hook, the bite, the duel (taps, releases and sharp swipes pull; the fish
// sometimes resists), the haul and the jump into the farmer's hand. After each catch another throw is
// offered for a rewarded ad, beside the close button; closing ends the game, and so does the sixth catch.
// Every end counts as completed: the catch is booked into the inventory at once and thrown out as drops
// 1.5 s later, and the fishing cool-down starts.
//
// Source by concern: MiniGameFishing.cpp (start, frame, duel, bite, catch, end) and
// MiniGameFishingLine.cpp (the line).

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "minigames/FishingRules.h"
#include "minigames/FishingSpot.h"
#include "minigames/MiniGame.h"

namespace engine {
class AudioSource;
class Image;
class Light;
class LineRenderer;
class ParticleSystem;
class Texture2D;
}  // namespace engine

namespace farm {

class Fish;
class PlayerController;

class MiniGameFishing : public MiniGame {
public:
    ENGINE_COMPONENT(MiniGameFishing)
    MiniGameFishing() = default;
    MiniGameFishing(const MiniGameFishing& other);

    // Templates by the values of FishIndex: 0 the rare fish, 1 the medium fish, 2 the small fish.
    std::vector<engine::Ref<Fish>> FishPrefabs;
    engine::Ref<engine::GameObject> HookPrefab;
    engine::Ref<engine::GameObject> SceneRoot;
    engine::Ref<engine::GameObject> SuperBubbleBurst;
    engine::Ref<engine::Light> CausticLight;
    std::vector<std::shared_ptr<engine::Texture2D>> CausticSprites;
    float CausticSpeed = 30;
    engine::Ref<engine::GameObject> HookVisual;
    engine::Ref<engine::GameObject> WormVisual;
    engine::Ref<engine::ParticleSystem> WaterWaves, HookSplash, FishSplash;
    engine::Ref<engine::LineRenderer> FishingLineRenderer;
    float WaterLevel = 0;
    float ThrowingDuration = 4;
    // The code's default is far too slow to haul a fish; the template sets the game's value.
    float ReleaseTensionSpeed = 0.01f;
    // The drawn line's slack: 1 taut, 0 slack.
    float Tension = 0;

    // The fish of one game, as template indices; shared by every game (the farm controller may replace it).
    static inline std::vector<int> FishIndex{2, 2, 2, 1, 1, 0};
    static constexpr float SCHOOL_DEPTH = 2.5f;
    // The chance that a rare fish may bite, by the number of fish already caught.
    static constexpr const std::array<float, 6>& BigFishChanceToLoot = FishingRules::BIG_FISH_CHANCE_TO_LOOT;

    float LineTension = 0;
    float Duel = 0;
    float Stamina = 0.2f;
    float DuelPlayerAddValue = 0.25f;
    float DuelLoseValue = 0.5f;

    std::string MiniGameSentence() const override;
    float Progress() const override { return _ratio; }
    void StartMiniGame(IMiniGameObject* miniGameObject, bool activeHUD) override;
    void Update() override;
    void EndMiniGame() override;

    bool IsGameOnRight() const;
    void PlacePlayer(float rotY);
    void SpawnFishes();
    void ThrowBait();
    void CallFish();
    void HaulUp();
    void OnFishHauledUp();
    void TryToProposeNewThrow();
    void ProposeNewThrow();
    void Reset();
    void CausticAnimation();

    // ---- the line (MiniGameFishingLine.cpp) ----
    void RefreshThrowingLine(float overrideTension);
    void RefreshFishingLine();
    static bool LinePlaneIntersection(engine::Vector3& intersection, const engine::Vector3& linePoint,
                                      const engine::Vector3& lineVec, const engine::Vector3& planeNormal,
                                      const engine::Vector3& planePoint);

    // What the game's state shows (tests, the debug overlay).
    bool IsReadyAtStand() const { return _ready; }
    bool IsThrowing() const { return _inThrowing; }
    bool IsReadyToFish() const { return _readyToFish; }
    Fish* CaughtFish() const;
    int FishLeft() const;
    int NbTries() const { return _nbTries; }
    const FishingSpot::Catch& CurrentCatch() const { return _catch; }
    engine::GameObject* HookInstance() const { return _hook.get(); }
    FishingSpot* Spot() const { return _fishingSpot.get(); }

private:
    PlayerController* Player();
    engine::Transform* CurrentSpot();
    engine::Transform* RodTip();
    void TurnUnderwater();
    void TurnAboveWater();
    void ReelVolume(float target, float perSecond);
    void SetSchoolStarted();
    void ShowBankAnchors(bool show);
    // Every catch unit's drops, rolled now and booked into the inventory (saved with the cool-down stamp).
    std::vector<std::vector<int>> BookCatch();

    float _ratio = 0;
    engine::Ref<FishingSpot> _fishingSpot;
    bool _inThrowing = false;
    bool _ready = false;
    bool _readyToFish = false;
    engine::Ref<Fish> _caughtFish;
    std::vector<engine::Ref<Fish>> _fishes;
    FishingSpot::Catch _catch;
    engine::Ref<engine::GameObject> _hook;
    engine::Ref<engine::Image> _travelTransitionImage;
    engine::Bounds _bounds;
    int _nbTries = 0;
    engine::Ref<PlayerController> _player;
    engine::Ref<engine::Transform> _currentSpot;
    engine::Ref<engine::AudioSource> _fishingReelAudio;
    engine::Vector3 _hookStartPos;
    engine::Ref<engine::GameObject> _inHandFish;
    float _lastActionTime = 0;
    engine::Vector2 _prevMousePos;
    engine::Vector2 _prevMoveSpeed;
    bool _splashed = false;
    bool _surfaced = false;
    // What the underwater switch changed, given back above water.
    std::optional<bool> _fogBefore;
    std::vector<engine::Color> _matColorsBefore;
};

}  // namespace farm
