// The farmer: the one character the player steers. Its frame (the floating stick, the fall-off safety
// net, the touch of the world, the tool volume, what the HUD proposes, the work slowdown) is in
// PlayerController.cpp; its states (freeze, bike, super farmer, rain, poses, skins) in PlayerStates.cpp.
#pragma once

#include <functional>
#include <span>
#include <vector>
#include <limits>
#include <string>

#include "characters/CameraRig.h"
#include "characters/HumanController.h"
#include "engine/math/Vector2.h"
#include "engine/physics/Collider.h"

namespace farm {

class IDetectable;
class Tree;

class PlayerController : public HumanController {
public:
    ENGINE_COMPONENT(PlayerController)
    PlayerController() = default;
    PlayerController(const PlayerController& other);

    // ---- fields of the frame ----
    bool ClampPlayerY = true;
    FarmerMode NormalFarmerMode, SuperFarmerMode;
    bool IsSuperFarmer = false;
    bool ShowGizmos = true;

    engine::Ref<farm::Tree> CurrentTree;

    // ---- fields of the states ----
    CameraRig::CameraPreset CamSuperFarmerPreset;
    bool JoinedTree = false;
    float LastMiniGameCompleted = std::numeric_limits<float>::lowest();
    engine::Ref<engine::GameObject> MiniMapDot;

    static constexpr float CONTACT_RADIUS = 1.25f;
    static constexpr float PROPOSAL_RADIUS = 1.5f;
    static constexpr float HARVEST_RADIUS = 1.75f;
    static constexpr float HARVEST_HOLD_SECONDS = 1.0f;
    static constexpr float BIKE_SOUND_GAP = 1.7f;

    float GetRunningSpeed() override { return 1; }
    engine::Vector2 UpdateJoystick() override;
    // The stick lets go: the farmer stops until the next press.
    void ReleaseStick();
    bool stickDown() const { return _down; }
    // Where the stick was pressed, in inches of screen.
    engine::Vector2 stickStart() const { return _startPos; }

    // ---- states ----
    void Init();
    bool isInitialized() const { return _isInitialized; }
    void CanMove(bool state);
    void FreezePlayer(bool instant = false);
    void UnFreeze();
    void EnterTrialZoneForFirstTime();
    void ToggleBike();
    void SetBikeState(bool state);
    void SaveBikeState() { _wasOnBike = _onBike; }
    bool GetBikePreviousState() const { return _wasOnBike; }
    void CheckForSuperFarmer();
    void EnableSuperFarmer(bool superFarmer, bool playAnim);
    void ComputeFarmerMode();
    void SuperFarmerAnim();
    void ChangeColor();
    void SetInRainMode(bool inRainMode);
    void SetIdleMode(bool state);
    void StartShakingTree(const engine::Vector3& treePos);
    void StopShaking();
    void StartFishing(const engine::Vector3& fishPos, float yRot, std::function<void()> callback);
    void ChangeSkin(const std::string& skinID) override;
    bool isShaking() const { return _isShaking; }
    ToolState savedTool() const { return _toolSave; }
    AnimState savedAnimState() const { return _savedAnimState; }

    // The skin id the farmer wears when the save names none it knows.
    static constexpr const char* BASE_SKIN = "BasePlayer";

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

protected:
    void FrameStep() override;
    void OnToolTaken() override { SetBikeState(false); }

private:
    // The frame, step by step (PlayerDetection.cpp for the touch, the tool volume and the proposals).
    bool CheckOutOfBounds(float dt);
    void TouchContacts();
    int ToolVolume(std::span<engine::Collider*> out);
    void Propose();
    bool WorkAnimation();
    void WorkToolVolume(std::span<engine::Collider*> inVolume, bool harvesting);
    void HudProposals();
    // What the farmer reads of the farm (PlayerFarmLinks.cpp): a mini-game runs; the detection boxes.
    bool InMiniGame() const;
    engine::Vector3 SeedBox() const;
    engine::Vector3 WaterBox() const;
    engine::Vector3 HarvestBox() const;
    // The break after work where ads and offers may show.
    void CheckAdEvents();
    static float SpeedMultiplierFor(IDetectable* detectable);
    std::vector<engine::Collider*> _hits;
    void ShowToolInHand();
    void TweenBodyColor(const engine::Color& to, float duration, engine::Ease ease);
    // What the farmer asks of the farm (PlayerFarmLinks.cpp). Whether super-farmer mode should be on: the
    // boost runs or unlimited power is active.
    bool SuperFarmerWanted() const;
    // The skin the save names.
    std::string SavedSkinID() const;
    // Stores the worn skin in the save, with its analytics event when it changed.
    void RememberSkin(const std::string& skinID);
    // The end of the transformation: the camera back to the game's framing, the HUD's signs and tools.
    void AfterSuperFarmerAnim();

    // Stick.
    void OnStickDown();
    void OnStickUp() { _down = false; }
    bool _down = false;
    bool _keysSteering = false;  // the arrow keys or WASD were held last frame
    engine::Vector2 _startPos;

    // Safety net.
    float _nextBoundCheck = 2;
    int _nbBoundStrikes = 0;

    // States.
    bool _isInitialized = false;
    ToolState _toolSave = ToolState::Null;
    AnimState _savedAnimState = AnimState::Idle;
    bool _isShaking = false;
};

}  // namespace farm
