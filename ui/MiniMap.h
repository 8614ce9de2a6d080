#pragma once
// The mini-map: a top-down view of the loaded island drawn by a camera of its own (layer "MiniMap"), one
// tile per bought parcel, dragged sideways; from it the boat sails to another dock of the island and the
// world buttons fly to another unlocked island. Beside it the travel prompt shown after the first change
// of island, the full-screen travel image and the flight's skip button.
//
//   MiniMapController   the map (scene singleton): open and close, drag, boat trips, world buttons
//   MiniMapSection      one strip of the map per island section: its travel button and merchant panel
//   MiniMapCell         a parcel's tile: its look from what the parcel holds, blinking merchants and barns
//   WorldSelectorPicto  one button per island
//   MapButton           the HUD's map button
//   PopUpTravelInfo     the travel prompt, waiting behind the VIP, recap and shop screens

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "characters/CameraRig.h"
#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/tween/Ease.h"
#include "framework/PopUp.h"

namespace engine {
class Button;
class Camera;
class Image;
class Renderer;
class Sprite;
class SpriteRenderer;
class Text;
class Transform;
}  // namespace engine

namespace farm {

class MiniMapCell;
class Parcel;

class MiniMapSection : public engine::Component {
public:
    ENGINE_COMPONENT(MiniMapSection)
    engine::Ref<engine::Button> TravelButton;
    engine::Ref<engine::GameObject> ShopBuyPanelButton;
    std::vector<engine::Ref<engine::Image>> BuysImages;
    // Where the section's buttons stand on the map (world point, shown through the map camera).
    engine::Ref<engine::Transform> ButtonAnchor;
    int Index = 0;

    void Awake() override;
    void LateUpdate() override;
    // Files a tile: learns the dock and merchant parcels, keeps the tile above its parcel.
    void Register(MiniMapCell* cell);
    Parcel* DockParcel() const;
    bool DockUnlocked() const;
    void UpdateShopPanel();
    void UpdateTravel(bool hasTwoShips);

private:
    engine::Ref<Parcel> _dockParcel;
    engine::Ref<Parcel> _merchantParcel;
};

class MiniMapCell : public engine::Component {
public:
    ENGINE_COMPONENT(MiniMapCell)
    engine::Ref<engine::SpriteRenderer> IconSprite;
    engine::Ref<engine::SpriteRenderer> BGRenderer;
    engine::Ref<engine::GameObject> BorderQuad;
    std::shared_ptr<engine::Sprite> CoinSprite, BoatSprite, BarnSprite, FishermanSprite;
    engine::Ref<farm::Parcel> Parcel;
    engine::Ref<engine::GameObject> POI;
    engine::Color GroundColor{0.55f, 0.78f, 0.4f, 1}, BlinkColor{1, 1, 1, 1};

    void Start() override;
    void Update() override;

    // What the tile shows for the parcel: its icon (none: hidden) and background colour (none: kept).
    enum class Look { Bridge, Dock, Barn, Field, Animal, Tree, Special, Merchant, Fisherman, Other };
    static Look LookOf(const farm::Parcel& parcel);
    // The colour of a blinking tile at game time t.
    static engine::Color BlinkAt(const engine::Color& ground, const engine::Color& blink, float t);
    bool Blinks() const;

private:
    void ApplyLook();
    bool _blinkable = false;
};

class WorldSelectorPicto : public engine::Component {
public:
    ENGINE_COMPONENT(WorldSelectorPicto)
    engine::Ref<engine::Image> Background, Picto, SelectedOutline, LockImage;
    int Index = 0;

    void Awake() override;
    void Init(int index, std::shared_ptr<engine::Sprite> picto, const engine::Color& color);
    void OnEnable() override;
    void Refresh();
    bool IsUnlocked() const;
    bool IsCurrentWorld() const;
    void OnClick();

private:
    bool _initialized = false;
    engine::Color _mainColor = engine::Color::white();
};

class MiniMapController : public engine::Component {
public:
    ENGINE_COMPONENT(MiniMapController)
    static MiniMapController* Instance();

    std::vector<engine::Ref<MiniMapSection>> Sections;
    CameraRig::CameraPreset MiniMapPreset, EndTravelingPreset;
    engine::Ref<engine::Camera> MiniMapCam;
    // The map's screen overlay (close button, world buttons).
    engine::Ref<engine::GameObject> HUD;
    // The map's own objects (camera, sections with their tiles): active exactly while the map is open.
    engine::Ref<engine::GameObject> MapRoot;
    float ScrollingSpeed = 5;
    engine::Vector2 Bounds{10, 120};
    engine::Vector2 CursorBounds;
    bool HasBeenClosed = false;
    bool FocusOnSection = false;
    engine::Ref<engine::Transform> MiniMapWorldButtonsRoot;
    engine::Ref<engine::GameObject> WorldButtonPrefab;
    // The full-screen image of travels and the flight's skip button (the HUD's, kept with the map).
    engine::Ref<engine::Image> TravelTransitionImage;
    engine::Ref<engine::Button> TapToSkipButton;
    engine::Ref<class PopUpTravelInfo> PopUpTravel;
    engine::Ref<engine::Button> CloseButton;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void Init();
    void SetVisible(bool visible, const std::string& trackingOrigin);
    void OnClick_Close();
    void CloseInstant();
    bool IsActive() const { return _isActive; }
    bool IsTravelling() const { return _isTravelling; }
    bool IsPointerOverMiniMap() const;
    void AddCell(MiniMapCell* cell);
    void ClearMap();
    void Travel(int sectionIndex);
    const std::vector<engine::Ref<WorldSelectorPicto>>& WorldButtons() const { return _worldButtons; }

    // "Minimap:" on island 0, "Minimap<n>:" on island n.
    static std::string EventPrefix(int worldIndex);
    // The map section nearest to x (the first one on a tie); -1 without sections.
    static int NearestSection(const std::vector<float>& sectionXs, float x);
    // Where a drag step from `start` to `pointer` (screen pixels) takes the camera's x.
    static float DraggedX(float cameraX, float startX, float pointerX, float screenHeight, float orthoSize,
                          float scrollingSpeed, const engine::Vector2& bounds);

    bool isOverMiniMap = false;

private:
    void Drag();
    static void SetCamera(const CameraRig::CameraPreset& preset, float duration, engine::Ease ease);
    bool _isActive = false;
    bool _isTravelling = false;
    std::vector<engine::Ref<WorldSelectorPicto>> _worldButtons;
    engine::Vector3 _startWpos;
};

class MapButton : public engine::Component {
public:
    ENGINE_COMPONENT(MapButton)
    // The button itself; shown while the game screen is and the map is closed.
    engine::Ref<engine::GameObject> Button;
    void Awake() override;
    void Update() override;
    void OnClick_OpenMap();
};

class PopUpTravelInfo : public PopUp {
public:
    ENGINE_COMPONENT(PopUpTravelInfo)
    engine::Ref<engine::GameObject> Blocker;
    engine::Ref<engine::GameObject> Window;
    engine::Ref<engine::Text> MessageText;
    engine::Ref<engine::Button> OkButton;
    std::function<void()> _onClick;
    bool _shouldCheckOpening = false;

    void Awake() override;
    void Show(std::function<void()> onClick);
    void Update() override;
    void OnButtonClick();
    void CloseWithBackButton() override { OnButtonClick(); }
    // Whether the prompt may show now (the VIP popup, the recap and the shop are all closed).
    static bool MayShow();
};

}  // namespace farm
