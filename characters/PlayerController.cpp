// The farmer's frame. Sections: lifecycle, the frame, the floating stick, the safety net, tools in hand,
// registration.
#include "characters/PlayerController.h"

#include <array>

#include "characters/FarmerHud.h"
#include "characters/HumanGround.h"
#include "characters/HumanSkin.h"
#include "characters/SceneLayers.h"
#include "engine/console/Console.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/physics/Physics.h"
#include "engine/reflect/Builder.h"
#include "engine/services/Random.h"
#include "engine/time/Time.h"
#include "engine/tween/TransformTweens.h"
#include "framework/IdleUI.h"

namespace farm {

using namespace engine;

PlayerController::PlayerController(const PlayerController& o)
    : HumanController(o),
      ClampPlayerY(o.ClampPlayerY),
      NormalFarmerMode(o.NormalFarmerMode),
      SuperFarmerMode(o.SuperFarmerMode),
      ShowGizmos(o.ShowGizmos),
      CamSuperFarmerPreset(o.CamSuperFarmerPreset),
      MiniMapDot(o.MiniMapDot) {}

// ---- lifecycle ----

namespace {
// Until the HUD's tool bar is in the game, a development stand-in: the farmer takes every tool it would
// offer.
class AutoToolHud final : public IFarmerHud {
public:
    Ref<PlayerController> player;
    void ProposeTool(Component*, ToolState tool) override {
        if (player && tool != ToolState::Null) player->TakeTool(tool);
    }
    void Hidetool() override {}
};
AutoToolHud g_autoTools;
}  // namespace

// Development commands (the console exists only in --console runs): a tool without the HUD's buttons,
// the tool bar's stand-in, the bike and the boost's look.
void PlayerController::Awake() {
    Console::Register(this, "AutoTools", [this](bool on) {
        if (on && !IFarmerHud::Current()) {
            g_autoTools.player = this;
            IFarmerHud::Install(&g_autoTools);
        } else if (!on && IFarmerHud::Current() == &g_autoTools) {
            IFarmerHud::Install(nullptr);
        }
    }).Params({"on"});
    Console::Register(this, "TakeTool", [this](int tool) {
        if (tool >= -1 && tool <= 2) TakeTool(static_cast<ToolState>(tool));
    }).Params({"tool"});
    Console::Register(this, "ToggleBike", [this] { ToggleBike(); });
    Console::Register(this, "SuperFarmerLook", [this](bool on) { EnableSuperFarmer(on, on); }).Params({"on"});
}

void PlayerController::Start() { HumanController::Start(); }

void PlayerController::OnDestroy() {
    Console::UnregisterAll(this);
    if (IFarmerHud::Current() == &g_autoTools && g_autoTools.player.get() == this) IFarmerHud::Install(nullptr);
    HumanController::OnDestroy();
}

// ---- the frame ----

void PlayerController::FrameStep() {
    if (InMiniGame() || CameraRig::CreativeCameraEnabled || IsFreeze || !SkinInstance) return;
    const float dt = Time::deltaTime();

    // Movement.
    HumanController::FrameStep();

    // Safety net.
    if (CheckOutOfBounds(dt)) return;

    // The world reacts to the farmer's touch.
    TouchContacts();
    if (!SkinInstance) return;

    // The tool volume in front of the farmer, what stands around it, the work animation, the work.
    std::array<Collider*, 64> volume{};
    int inVolume = ToolVolume(volume);
    Propose();
    bool harvesting = WorkAnimation();
    WorkToolVolume(std::span<Collider*>(volume.data(), inVolume), harvesting);
    if (IsFreeze || !SkinInstance) return;

    ShowToolInHand();
    HudProposals();

    if (ClampPlayerY && Rigidbody) {
        Vector3 p = CurrentPosition();
        float y = Mathf::Clamp(p.y, -0.1f, 0.7f);
        if (y != p.y) TeleportTo(Vector3(p.x, y, p.z));
    }

    if (IsSuperFarmer) CheckForSuperFarmer();
}

// ---- the floating stick ----

namespace {
// The primary pointer: the first touch, else the left mouse button.
struct Pointer {
    bool down = false, up = false;
    Vector2 position;
    Vector2 pressedAt;  // where it went down (it may have moved since within the frame)
};
Pointer ReadPointer() {
    Pointer p;
    if (Input::touchCount() > 0) {
        Touch t = Input::GetTouch(0);
        p.position = t.position;
        p.pressedAt = t.position - t.deltaPosition;
        p.down = t.phase == TouchPhase::Began;
        p.up = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        return p;
    }
    Vector3 m = Input::mousePosition();
    p.position = Vector2(m.x, m.y);
    p.pressedAt = Input::mouseDownPosition(0);
    p.down = Input::GetMouseButtonDown(0);
    p.up = Input::GetMouseButtonUp(0);
    return p;
}
}  // namespace

void PlayerController::OnStickDown() {
    _down = true;
    Vector2 p = ReadPointer().pressedAt;
    _startPos = Vector2(p.x / Screen::dpi(), p.y / Screen::dpi());
}

void PlayerController::ReleaseStick() { _down = false; }

Vector2 PlayerController::UpdateJoystick() {
    Pointer p = ReadPointer();
    IFarmerHud* hud = IFarmerHud::Current();
    _steerFraction = 1;
    if (p.down && !IdleUI::IsPointerOverUIObject() && !(hud && hud->IsPointerOverMiniMap())) {
        OnStickDown();
        if (hud && !InMiniGame()) hud->HideTutoHand();
    }
    if (p.up) {
        _down = false;
        _steerFraction = Input::stickHeldFraction();
        return Input::stick();
    }
    if (_down) return Vector2(p.position.x / Screen::dpi() - _startPos.x, p.position.y / Screen::dpi() - _startPos.y);
    // On a desktop the arrow keys and WASD steer as well; taking them up is a press of the stick. A key
    // tapped between two frames steps for as long as it was held.
    Vector2 keys = Input::stick();
    _steerFraction = Input::stickHeldFraction();
    bool steering = keys.sqrMagnitude() > 0;
    if (steering && !_keysSteering && hud && !InMiniGame()) hud->HideTutoHand();
    _keysSteering = steering;
    return keys;
}

// ---- the safety net ----

bool PlayerController::CheckOutOfBounds(float dt) {
    _nextBoundCheck -= dt;
    if (_nextBoundCheck >= 0) return false;
    _nextBoundCheck = Random::Range(2.0f, 5.0f);
    RaycastHit hit;
    Vector3 p = CurrentPosition();
    if (Physics::Raycast(p + Vector3(0, 10, 0), Vector3::down(), hit, 1000, SceneLayers::GroundMask())) {
        _nbBoundStrikes = 0;
        return false;
    }
    if (!Rigidbody) return false;
    if (++_nbBoundStrikes < 3) return false;
    _nbBoundStrikes = 0;
    Vector3 start;
    if (!IHumanGround::Current().PlayerStartPos(start)) return false;
    TeleportTo(start);
    DOMoveY(transform(), 0, 0.25f).SetEase(Ease::OutBounce).SetLink(gameObject());
    return true;
}

// ---- tools in hand ----

void PlayerController::ShowToolInHand() {
    HumanSkin* skin = SkinInstance.get();
    for (size_t j = 0; j < skin->Tools.size(); ++j) {
        bool inHand = static_cast<int>(j) == static_cast<int>(FieldTool);
        for (auto& obj : skin->Tools[j].Objs)
            if (obj && obj->activeSelf() != inHand) obj->SetActive(inHand);
    }
}

// ---- registration ----

namespace {
const auto PLAYER = reflect::Class<PlayerController>("PlayerController")
                        .Base<HumanController>()
                        .Field("ClampPlayerY", &PlayerController::ClampPlayerY)
                        .Field("NormalFarmerMode", &PlayerController::NormalFarmerMode)
                        .Field("SuperFarmerMode", &PlayerController::SuperFarmerMode)
                        .Field("IsSuperFarmer", &PlayerController::IsSuperFarmer)
                        .NotSerialized()
                        .Field("ShowGizmos", &PlayerController::ShowGizmos)
                        .Field("CamSuperFarmerPreset", &PlayerController::CamSuperFarmerPreset)
                        .Field("JoinedTree", &PlayerController::JoinedTree)
                        .NotSerialized()
                        .Field("LastMiniGameCompleted", &PlayerController::LastMiniGameCompleted)
                        .NotSerialized()
                        .Field("MiniMapDot", &PlayerController::MiniMapDot)
                        .Method("Init", &PlayerController::Init)
                        .Method("CanMove", &PlayerController::CanMove)
                        .Params({"state"})
                        .Method("FreezePlayer", &PlayerController::FreezePlayer)
                        .Params({"instant"})
                        .Defaults(false)
                        .Method("UnFreeze", &PlayerController::UnFreeze)
                        .Method("ToggleBike", &PlayerController::ToggleBike)
                        .Method("SetBikeState", &PlayerController::SetBikeState)
                        .Params({"state"})
                        .Method("ReleaseStick", &PlayerController::ReleaseStick)
                        .Method("ChangeColor", &PlayerController::ChangeColor);
}  // namespace

}  // namespace farm
