// The mini-map and travel.
//
// Sections: 1. tiles  2. map sections  3. the map: open and close  4. drag  5. boat trips
//           6. world buttons  7. map button and travel prompt  8. types

#include "ui/MiniMap.h"

#include <algorithm>
#include <cmath>

#include "characters/AnimalController.h"
#include "characters/PlayerController.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/physics/Physics.h"
#include "engine/reflect/Builder.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UITweens.h"
#include "farm/CropData.h"
#include "farm/FarmSave.h"
#include "farm/GameController.h"
#include "framework/FarmSoundManager.h"
#include "framework/IdleUI.h"
#include "monetization/AdPopups.h"
#include "online/AnalyticsManager.h"
#include "ui/UIController.h"
#include "world/Barn.h"
#include "world/Field.h"
#include "world/Merchand.h"
#include "world/Parcel.h"
#include "world/Producers.h"
#include "world/SpecialPNJ.h"
#include "world/Travel.h"
#include "world/Tree.h"
#include "world/WorldController.h"

namespace farm {

using namespace engine;

namespace {

// A layer index, not a mask: IsPointerOverMiniMap shifts 1 by it to build the raycast mask.
constexpr int MINIMAP_LAYER = 9;
// Drag writes these as the camera's y and z, so a drag changes only x.
constexpr float MAP_HEIGHT = 24, MAP_DEPTH = -14;

// Set by MiniMapController::Awake and cleared by OnDestroy; callers of Instance check for null.
MiniMapController* _mapInstance = nullptr;

void PlaySound(const char* name, float volume = 1) {
    if (FarmSoundManager* s = FarmSoundManager::Instance()) s->Play(name, false, volume, 1);
}

void Design(const std::string& name) {
    if (AnalyticsManager* a = AnalyticsManager::Instance()) a->TrackDesignEvent(name, 0);
}

// Falls back to world 0, whose event prefix carries no number.
int CurrentWorld() {
    WorldController* wc = WorldController::Instance();
    return wc ? wc->CurrentWorldIndex : 0;
}

PlayerController* Farmer() {
    GameController* gc = GameController::Instance();
    return gc ? gc->Player.get() : nullptr;
}

// SetVisible uses this to leave the camera and the island's signs alone when the map closes in the
// final section.
bool InFinalSection() {
    WorldController* wc = WorldController::Instance();
    World* w = wc ? wc->CurrentWorld() : nullptr;
    SectionFinal* fin = w ? w->SectionFinalRef.get() : nullptr;
    return fin && fin->IsInFinalSection();
}

// The game's one full-screen fade image (the HUD's; the map's own while there is no HUD).
Image* TransitionImage() {
    if (UIController* ui = UIController::Instance()) return ui->TravelTransitionImage();
    MiniMapController* map = MiniMapController::Instance();
    return map ? map->TravelTransitionImage.get() : nullptr;
}

// Without an image there is nothing to wait for, so `then` runs at once and a trip or world change
// still goes through. With one, `then` runs when the fade completes. The tween is linked to the
// image's object.
void FadeTo(Image* image, float alpha, float duration, std::function<void()> then = nullptr) {
    if (!image) {
        if (then) then();
        return;
    }
    image->gameObject()->SetActive(true);
    Tween t = DOFade(image, alpha, duration).SetLink(image->gameObject());
    if (then) t.OnComplete(std::move(then));
}

}  // namespace

// ------------------------------------------------------------------------------------------------ 1. tiles

MiniMapCell::Look MiniMapCell::LookOf(const farm::Parcel& p) {
    if (p.IsBridge) return Look::Bridge;
    if (p.IsDock) return Look::Dock;
    if (p.Barn) return Look::Barn;
    if (p.Field) return Look::Field;
    if (p.Animal && p.Animal->Loot) return Look::Animal;
    if (p.Tree) return Look::Tree;
    if (p.SpecialPNJ) return Look::Special;
    if (p.Merchant) return Look::Merchant;
    if (p.Fisheman) return Look::Fisherman;
    return Look::Other;
}

// Maps the sine from -1..1 to 0..1. At t = 0 the colour is halfway between the two, and a full
// pulse takes 2π/5, about 1.26 s.
Color MiniMapCell::BlinkAt(const Color& ground, const Color& blink, float t) {
    return Color::Lerp(ground, blink, (std::sin(5 * t) + 1) / 2);
}

// The parcel has to be found before AddCell, which may move the cell out from under it to a map
// section. The cell is hidden last, so that a locked parcel's cell is registered too.
void MiniMapCell::Start() {
    if (!Parcel) Parcel = GetComponentInParent<farm::Parcel>(true);
    farm::Parcel* parcel = Parcel.get();
    if (!parcel) return;
    ApplyLook();
    if (MiniMapController* map = MiniMapController::Instance()) map->AddCell(this);
    gameObject()->SetActive(!parcel->IsLocked);
}

void MiniMapCell::ApplyLook() {
    SpriteRenderer* icon = IconSprite.get();
    SpriteRenderer* bg = BGRenderer.get();
    // A null sprite hides the icon's object. The null test has to come before the move, which
    // empties the pointer.
    auto show = [&](std::shared_ptr<Sprite> sprite) {
        if (!icon) return;
        icon->gameObject()->SetActive(sprite != nullptr);
        icon->SetSprite(std::move(sprite));
    };
    auto colour = [&](float r, float g, float b) {
        if (bg) bg->color = Color(r, g, b, 1);
    };
    farm::Parcel& p = *Parcel;
    switch (LookOf(p)) {
        case Look::Bridge:
            show(nullptr);
            colour(1, 0.82f, 0.12f);
            break;
        case Look::Dock:
            show(BoatSprite);
            if (bg) bg->gameObject()->SetActive(false);
            if (GameObject* border = BorderQuad.get()) border->SetActive(false);
            break;
        case Look::Barn:
            show(BarnSprite);
            colour(0.87f, 0.53f, 1);
            // Lets Update drive the background from now on; cells without this flag keep the
            // colour set here.
            _blinkable = true;
            break;
        case Look::Field:
            // A field without a crop shows bare ground with no icon.
            show(p.Field->Crop ? p.Field->Crop->Icon : nullptr);
            colour(0.7f, 0.5f, 0.25f);
            break;
        case Look::Animal:
            show(p.Animal->Loot->Icon);
            break;
        case Look::Tree:
            show(p.Tree->Data ? p.Tree->Data->Icon : nullptr);
            break;
        case Look::Special:
            show(p.SpecialPNJ->MinimapPicto);
            colour(1, 0.3f, 0);
            break;
        case Look::Merchant:
            show(CoinSprite);
            colour(1, 0.3f, 0);
            _blinkable = true;
            break;
        case Look::Fisherman:
            show(FishermanSprite);
            colour(0, 0.7f, 1);
            break;
        default:
            show(nullptr);
            break;
    }
    // Merchants and barns pulse from their ground colour.
    if (_blinkable && bg) bg->color = GroundColor;
}

// A merchant is asked first, and a parcel that has one never reaches the barn test. A barn blinks
// only above 99% full: 0.995 does, 0.98 does not. Locked parcels never blink.
bool MiniMapCell::Blinks() const {
    farm::Parcel* p = Parcel.get();
    if (!p || p->IsLocked) return false;
    if (Merchand* m = p->Merchant.get()) return m->CanSellToThisMerchand();
    if (Barn* b = p->Barn.get()) return b->GetActualFullnessRatio() > 0.99f;
    return false;
}

// The phase comes from the shared game time rather than a timer per cell, so cells with the same
// colours pulse together.
void MiniMapCell::Update() {
    if (!_blinkable) return;
    if (SpriteRenderer* bg = BGRenderer.get()) bg->color = Blinks() ? BlinkAt(GroundColor, BlinkColor, Time::time()) : GroundColor;
}

// ----------------------------------------------------------------------------------------- 2. map sections

void MiniMapSection::Awake() {
    // The button stays hidden until UpdateTravel allows it. Index is read at the click, not here,
    // so this Awake may run before the controller's Awake has numbered the sections.
    if (Button* b = TravelButton.get()) {
        b->gameObject()->SetActive(false);
        b->onClick.AddListener([this] {
            if (MiniMapController* map = MiniMapController::Instance()) map->Travel(Index);
        });
    }
    if (GameObject* shop = ShopBuyPanelButton.get()) shop->SetActive(false);
}

// Takes a cell in: records its parcel if it is the merchant or the dock, then moves the cell under
// this section. The section keeps one of each, so a later merchant or dock replaces the earlier
// one.
void MiniMapSection::Register(MiniMapCell* cell) {
    Parcel* p = cell->Parcel.get();
    if (!p) return;
    if (Merchand* m = p->Merchant.get()) {
        if (GameObject* shop = ShopBuyPanelButton.get()) shop->SetActive(true);
        for (size_t i = 0; i < BuysImages.size(); ++i)
            if (Image* img = BuysImages[i].get()) {
                // Image i shows crop i and spare images are switched off: with three images and
                // two crops, the third is disabled.
                CropData* crop = i < m->Crops.size() ? m->Crops[i] : nullptr;
                img->SetSprite(crop ? crop->Icon : nullptr);
                img->SetEnabled(crop != nullptr);
            }
        _merchantParcel = p;
    }
    if (p->IsDock) _dockParcel = p;
    // ClearMap looks for cells and POIs among the section's direct children, so both have to be
    // moved here to be found.
    cell->transform()->SetParent(transform(), true);
    if (GameObject* poi = cell->POI.get()) poi->transform()->SetParent(transform(), true);
}

// Null until a dock's cell has registered.
Parcel* MiniMapSection::DockParcel() const { return _dockParcel.get(); }

bool MiniMapSection::DockUnlocked() const { return _dockParcel && !_dockParcel->IsLocked; }

// Register shows the panel without looking at the lock; this call, made each time the map opens or
// closes, hides it while the merchant's parcel is locked.
void MiniMapSection::UpdateShopPanel() {
    if (GameObject* shop = ShopBuyPanelButton.get()) shop->SetActive(_merchantParcel && !_merchantParcel->IsLocked);
}

// Reads the map's active flag, so SetVisible has to set that flag before it calls this. Closing
// the map therefore hides the button as well.
void MiniMapSection::UpdateTravel(bool hasTwoShips) {
    MiniMapController* map = MiniMapController::Instance();
    if (Button* b = TravelButton.get()) b->gameObject()->SetActive(hasTwoShips && DockUnlocked() && map && map->IsActive());
}

// The buttons are screen widgets: they stand where the map camera shows their parcels.
void MiniMapSection::LateUpdate() {
    MiniMapController* map = MiniMapController::Instance();
    Camera* cam = map ? map->MiniMapCam.get() : nullptr;
    if (!cam) return;
    // Skips hidden widgets and parcels not yet registered. The point followed lies 5 units along z
    // from the parcel's position, and the screen depth is dropped by setting z to 0. Running in
    // LateUpdate, it uses the camera position that Drag set in the same frame.
    auto place = [cam](GameObject* widget, Parcel* over) {
        if (!widget || !over || !widget->activeSelf()) return;
        Vector3 screen = cam->WorldToScreenPoint(over->transform()->position() + Vector3(0, 0, 5));
        widget->transform()->SetPosition({screen.x, screen.y, 0});
    };
    place(TravelButton ? TravelButton->gameObject() : nullptr, _dockParcel.get());
    place(ShopBuyPanelButton.get(), _merchantParcel.get());
}

// ------------------------------------------------------------------------------- 3. the map: open and close

MiniMapController* MiniMapController::Instance() { return _mapInstance; }

// Publishes the map for Instance and numbers the sections by their place in the list. Travel and
// AddCell use that same place as the index, so an empty slot keeps its number instead of shifting
// the later ones.
void MiniMapController::Awake() {
    _mapInstance = this;
    if (GameController* gc = GameController::Instance()) gc->Minimap = gameObject();
    for (size_t i = 0; i < Sections.size(); ++i)
        if (MiniMapSection* s = Sections[i].get()) s->Index = static_cast<int>(i);
    if (Button* close = CloseButton.get()) close->onClick.AddListener([this] { OnClick_Close(); });
}

void MiniMapController::Start() { Init(); }

// Clears the pointer only if it is still this map, so destroying an older map does not drop a
// newer one.
void MiniMapController::OnDestroy() {
    if (_mapInstance == this) _mapInstance = nullptr;
}

// Puts everything in the closed state directly. SetVisible(false) would return early here, since
// it ignores a call that changes nothing. The fade image is made transparent as well as hidden, so
// that its next fade starts from clear.
void MiniMapController::Init() {
    if (GameObject* hud = HUD.get()) hud->SetActive(false);
    if (Image* image = TransitionImage()) {
        Color c = image->color();
        c.a = 0;
        image->SetColor(c);
        image->gameObject()->SetActive(false);
    }
    if (Button* skip = TapToSkipButton.get()) skip->gameObject()->SetActive(false);
    if (GameObject* map = MapRoot.get()) map->SetActive(false);
    _isActive = false;
}

// World 0 gives "Minimap:" and world 2 gives "Minimap2:", so opening the map by its button in
// world 2 is tracked as "Minimap2:Open:Button".
std::string MiniMapController::EventPrefix(int worldIndex) {
    return worldIndex <= 0 ? std::string("Minimap:") : "Minimap" + std::to_string(worldIndex) + ":";
}

// With xs {0, 40, 80} and x = 55 the distances are 55, 15 and 25, so the result is 1. On a tie the
// lower index stays, and an empty list gives -1.
int MiniMapController::NearestSection(const std::vector<float>& xs, float x) {
    int best = -1;
    for (int i = 0; i < static_cast<int>(xs.size()); ++i)
        if (best < 0 || std::abs(xs[i] - x) < std::abs(xs[best] - x)) best = i;
    return best;
}

void MiniMapController::SetCamera(const CameraRig::CameraPreset& preset, float duration, Ease ease) {
    if (CameraRig* rig = CameraRig::Instance()) rig->SetCameraPreset(preset, duration, ease, true);
}

// The single switch between farm view and map view. It changes the flag first, then places the map
// camera, swaps the screens, moves the main camera and updates the section buttons, which depend
// on the flag. A call that asks for the present state does nothing, so camera moves are not
// restarted.
void MiniMapController::SetVisible(bool visible, const std::string& origin) {
    if (visible == _isActive) return;
    // The rain's popup keeps the screen: the map does not open over it.
    if (visible)
        if (PopupRain* rain = PopupRain::Instance(); rain && rain->IsOpened()) return;
    UIController* ui = UIController::Instance();
    // Closing, or opening with an empty origin, sends no event.
    if (visible && !origin.empty()) Design(EventPrefix(CurrentWorld()) + "Open:" + origin);
    _isActive = visible;
    PlayerController* farmer = Farmer();
    if (Camera* cam = MiniMapCam.get()) {
        Vector3 p = cam->transform()->position();
        // The map camera is centred on the farmer, or stays at its own x when there is none.
        float x = farmer ? farmer->transform()->position().x : p.x;
        if (FocusOnSection && farmer) {
            std::vector<float> xs;
            // An empty slot gets a far-off x instead of being skipped, so the indices of xs still
            // match those of Sections.
            for (auto& s : Sections) xs.push_back(s ? s->transform()->position().x : 1e9f);
            if (int i = NearestSection(xs, x); i >= 0) x = xs[i];
        }
        // The clamp comes after the section focus, so a section near the edge cannot pull the
        // camera out of Bounds.
        cam->transform()->SetPosition({std::clamp(x, Bounds.x, Bounds.y), p.y, p.z});
    }
    if (ui) {
        if (GameObject* screen = ui->GameScreen.get()) screen->SetActive(!visible);
        // The island's signs stand over the game view, not over the map.
        if (Transform* signs = ui->SignRoot.get()) signs->gameObject()->SetActive(!visible && !InFinalSection());
    }
    // So do the prices over locked parcels (canvases in the world, drawn over every camera).
    if (WorldController* wc = WorldController::Instance())
        for (Parcel* p : wc->Parcels)
            if (GameObject* lock = p->LockedSprite.get())
                for (Canvas* c : lock->GetComponentsInChildren<Canvas>(true)) c->SetEnabled(!visible);
    if (GameObject* hud = HUD.get()) hud->SetActive(visible);
    // A request for one call only: the caller sets it before opening, and it is spent here whether
    // the map opened or closed.
    FocusOnSection = false;
    if (visible) {
        SetCamera(MiniMapPreset, 1, Ease::Linear);
        WorldController* wc = WorldController::Instance();
        // The world buttons are made at the first opening that finds world descriptions, and kept.
        // The empty test stops later openings from adding a second row.
        if (_worldButtons.empty() && wc && WorldButtonPrefab && MiniMapWorldButtonsRoot)
            for (int i = 0; i < static_cast<int>(wc->WorldDescs.size()); ++i) {
                GameObject* made = GameObject::Instantiate(WorldButtonPrefab.get(), MiniMapWorldButtonsRoot.get());
                // Init writes to the images that the copy's Awake looks up, so the copy is
                // switched on before Init.
                made->SetActive(true);
                if (auto* b = made->GetComponent<WorldSelectorPicto>()) {
                    b->Init(i, wc->WorldDescs[i].Picto, wc->WorldDescs[i].WorldColor);
                    _worldButtons.emplace_back(b);
                }
            }
    } else {
        // Gives back the movement that MapButton::OnClick_OpenMap takes away.
        if (farmer) farmer->CanMove(true);
        if (!InFinalSection())
            if (GameController* gc = GameController::Instance()) SetCamera(gc->GamePreset, 0.5f, Ease::InOutQuad);
        // Drops a drag still in progress, so the next opening needs a fresh press.
        isOverMiniMap = false;
    }
    if (GameObject* map = MapRoot.get()) map->SetActive(visible);
    // Docks are counted over all sections first, because a trip needs a second dock to go to. With
    // one unlocked dock no travel button shows; with two, both sections show theirs.
    int docks = 0;
    for (auto& s : Sections)
        if (s) {
            s->UpdateShopPanel();
            if (s->DockUnlocked()) ++docks;
        }
    for (auto& s : Sections)
        if (s) s->UpdateTravel(docks >= 2);
}

void MiniMapController::OnClick_Close() {
    SetVisible(false, "");
    PlaySound("MapClosing");
}

// Closes without the closing sound, for callers that play their own; the main camera still takes
// its 0.5 s to return.
void MiniMapController::CloseInstant() { SetVisible(false, ""); }

// Casts a ray from the map camera through the pointer. The mask 1 << 9 = 512 limits it to the
// map's layer, and trigger colliders count as hits.
bool MiniMapController::IsPointerOverMiniMap() const {
    Camera* cam = MiniMapCam.get();
    if (!_isActive || !cam) return false;
    RaycastHit hit;
    return Physics::Raycast(cam->ScreenPointToRay(Input::mousePosition()), hit, Physics::Infinity,
                            1u << MINIMAP_LAYER, QueryTriggerInteraction::Collide);
}

// The section is chosen by the cell's x in the world, so the cell must already stand at its
// parcel. A cell outside every section is not registered and keeps its parent.
void MiniMapController::AddCell(MiniMapCell* cell) {
    WorldController* wc = WorldController::Instance();
    if (!cell || !wc) return;
    int i = wc->GetSectionIndexForX(cell->transform()->position().x);
    if (i < 0 || i >= static_cast<int>(Sections.size()) || !Sections[i]) return;
    Sections[i]->Register(cell);
}

void MiniMapController::ClearMap() {
    for (auto& s : Sections) {
        if (!s) continue;
        Transform* t = s->transform();
        // Runs backwards because DestroyImmediate takes the child out of the list at once; going
        // forwards would skip the one that moves into its place.
        for (int i = t->childCount() - 1; i >= 0; --i) {
            GameObject* child = t->GetChild(i)->gameObject();
            // Only cells and objects tagged "POI" go; the section's other children stay.
            if (child->GetComponent<MiniMapCell>() || child->tag() == "POI") Object::DestroyImmediate(child);
        }
    }
}

// -------------------------------------------------------------------------------------------------- 4. drag

float MiniMapController::DraggedX(float cameraX, float startX, float pointerX, float screenHeight, float orthoSize,
                                  float scrollingSpeed, const Vector2& bounds) {
    // The camera moves against the pointer, so the map seems to follow the finger. From camera x
    // 10, a pointer going from 500 to 400 on a 1000-pixel-high screen, with size 20 and speed 2,
    // gives 10 + 0.1 * 20 * 2 = 14, before the clamp.
    float x = cameraX + (startX - pointerX) / screenHeight * orthoSize * scrollingSpeed;
    return std::clamp(x, bounds.x, bounds.y);
}

void MiniMapController::Update() {
    if (_isActive) Drag();
}

// isOverMiniMap means that a drag is under way. A press on the map starts it, each later frame
// moves the camera, and a release or leaving the map ends it.
void MiniMapController::Drag() {
    Camera* cam = MiniMapCam.get();
    if (!cam) return;
    Vector3 pointer = Input::mousePosition();
    // The UI test keeps a press on a button lying over the map from starting a drag.
    if (Input::GetMouseButtonDown(0) && !IdleUI::IsPointerOverUIObject() && IsPointerOverMiniMap() && !isOverMiniMap) {
        isOverMiniMap = true;
        _startWpos = pointer;
        return;
    }
    // A pointer that leaves the map and comes back with the button still down does not resume; it
    // takes a new press.
    if (Input::GetMouseButtonUp(0) || !IsPointerOverMiniMap() || !isOverMiniMap) {
        isOverMiniMap = false;
        return;
    }
    float x = DraggedX(cam->transform()->position().x, _startWpos.x, pointer.x, static_cast<float>(Screen::height()),
                       cam->orthographicSize, ScrollingSpeed, Bounds);
    cam->transform()->SetPosition({x, MAP_HEIGHT, MAP_DEPTH});
    // The next frame measures from here. Without this the whole distance since the press would be
    // added again every frame.
    _startWpos = pointer;
}

// ------------------------------------------------------------------------------------------- 5. boat trips

void MiniMapController::Travel(int sectionIndex) {
    // A trip runs in three steps: fade to black in 0.4 s, move the farmer, pets and camera unseen,
    // then fade back and close the map. The flag turns away a second click until the last step.
    if (_isTravelling) return;
    // Checks the lock again rather than relying on the button being hidden.
    if (sectionIndex < 0 || sectionIndex >= static_cast<int>(Sections.size()) || !Sections[sectionIndex] ||
        !Sections[sectionIndex]->DockUnlocked())
        return;
    PlaySound("Travel", 0.25f);
    if (PlayerController* p = Farmer()) p->ReleaseStick();
    FocusOnSection = false;
    _isTravelling = true;
    // Held as a Ref and tested inside the callback, since the section may be gone when the fade
    // ends.
    Ref<MiniMapSection> section = Sections[sectionIndex];
    FadeTo(TransitionImage(), 1, 0.4f, [this, section] {
        // Duration 0 cuts the camera over while the screen is black.
        SetCamera(EndTravelingPreset, 0, Ease::OutQuad);
        Parcel* dock = section ? section->DockParcel() : nullptr;
        // Without a dock nobody is moved, but the steps below still run, so the screen does not
        // stay black.
        if (dock) {
            Vector3 at = dock->transform()->position() + Vector3(-0.8f, 0, 3);
            if (PlayerController* p = Farmer()) {
                p->transform()->SetPosition(at);
                // Turns the visual back to its neutral rotation, whatever way the farmer faced
                // before.
                if (Transform* v = p->VisualRoot.get()) v->SetLocalRotation(Quaternion::identity());
            }
            if (GameController* gc = GameController::Instance()) gc->TPPets();
            // The rig goes to the same spot as the farmer, so the camera does not have to cross
            // the world after the jump.
            if (CameraRig* rig = CameraRig::Instance()) rig->transform()->SetPosition(at);
            Design(EventPrefix(CurrentWorld()) + "TravelTo:" + dock->TrackingIndex());
        }
        Boat* boat = dock ? dock->GetComponentInChildren<Boat>(true) : nullptr;
        Ref<Boat> boatRef(boat);
        // The return runs as a separate delayed call instead of inside the completion of the first
        // fade, as both fades work on the same image.
        Tweens::DelayedCall(0, [this, boatRef] {
            FadeTo(TransitionImage(), 0, 0.4f);
            if (Boat* b = boatRef.get()) b->PlaySmoke(0.8f);
            SetCamera(MiniMapPreset, 2, Ease::OutQuad);
            SetVisible(false, "");
            _isTravelling = false;
        }, true).SetLink(gameObject());
    });
}

// ----------------------------------------------------------------------------------------- 6. world buttons

void WorldSelectorPicto::Awake() {
    // A copied button finds its own images (the template's references name the template's).
    auto child = [this](const char* name) -> Image* {
        // A child that is missing gives null, and Refresh then skips that image.
        Transform* t = transform()->Find(name);
        return t ? t->gameObject()->GetComponent<Image>() : nullptr;
    };
    Background = GetComponent<Image>();
    Picto = child("Picto");
    SelectedOutline = child("Selected");
    LockImage = child("Lock");
}

// Meant to be called once per button, as each call adds another click listener. The index and
// colour have to be stored before Refresh, which reads both.
void WorldSelectorPicto::Init(int index, std::shared_ptr<Sprite> picto, const Color& color) {
    Index = index;
    _mainColor = color;
    if (Image* p = Picto.get()) p->SetSprite(std::move(picto));
    _initialized = true;
    Refresh();
    if (Button* b = GetComponent<Button>()) b->onClick.AddListener([this] { OnClick(); });
}

// An enable that comes before Init has no world or colour to show yet. Later ones pick up worlds
// unlocked in the meantime.
void WorldSelectorPicto::OnEnable() {
    if (_initialized) Refresh();
}

// Needs both a save for the world and permission from the controller: with MaxAuthorizedLevel 2,
// world 3 stays locked even if it has a save. Without a controller the save alone decides.
bool WorldSelectorPicto::IsUnlocked() const {
    FarmSave* save = GameController::GameSave();
    GameController* gc = GameController::Instance();
    return save && save->GetWorldSave(Index, false) && (!gc || gc->MaxAuthorizedLevel >= Index);
}

bool WorldSelectorPicto::IsCurrentWorld() const { return Index == CurrentWorld(); }

void WorldSelectorPicto::Refresh() {
    bool unlocked = IsUnlocked();
    if (Image* o = SelectedOutline.get()) o->gameObject()->SetActive(IsCurrentWorld());
    if (Image* l = LockImage.get()) l->gameObject()->SetActive(!unlocked);
    // A locked world gets a grey ground, and its picture is tinted black at 36% opacity, leaving a
    // silhouette.
    if (Image* bg = Background.get()) bg->SetColor(unlocked ? _mainColor : Color(0.5f, 0.5f, 0.5f, 1));
    if (Image* p = Picto.get()) p->SetColor(unlocked ? Color::white() : Color(0, 0, 0, 0.36f));
}

void WorldSelectorPicto::OnClick() {
    if (!IsUnlocked() || IsCurrentWorld()) return;
    WorldController* wc = WorldController::Instance();
    if (!wc) return;
    // Any reason text refuses the change, and it happens without a message. The check comes before
    // the sound and the closing, so a refused click leaves the map open.
    if (std::string why = wc->WhyCannotChangeWorld(); !why.empty()) return;
    PlaySound("PlaneShort");
    MiniMapController* map = MiniMapController::Instance();
    if (map) map->CloseInstant();
    // The callback takes a copy of the index and not `this`, so it does not depend on the button
    // still existing after the fade.
    int index = Index;
    Image* image = TransitionImage();
    FadeTo(image, 1, 0.2f, [index] {
        // Set before ChangeWorld, so the flag is already up when the change begins.
        if (GameController* gc = GameController::Instance()) gc->TweenCameraWhenLoaded = true;
        if (WorldController* wc = WorldController::Instance()) wc->ChangeWorld(index);
        // Asks for the image again instead of reusing the earlier pointer, which may no longer
        // hold after the world change.
        FadeTo(TransitionImage(), 0, 0.2f);
    });
}

// ---------------------------------------------------------------------------- 7. map button and travel prompt

void MapButton::Awake() {
    // The field Button hides the type of that name inside this class, hence engine::Button.
    if (engine::Button* b = Button ? Button->GetComponent<engine::Button>() : nullptr)
        b->onClick.AddListener([this] { OnClick_OpenMap(); });
}

// Shows the button only over the running game view: the screen is visible, the map is closed and
// the world is ready. It is polled each frame, so whatever hides the game screen hides the button
// too.
void MapButton::Update() {
    GameObject* button = Button.get();
    if (!button) return;
    UIController* ui = UIController::Instance();
    GameObject* screen = ui ? ui->GameScreen.get() : nullptr;
    MiniMapController* map = MiniMapController::Instance();
    bool show = screen && screen->activeInHierarchy() && map && !map->IsActive() && WorldController::WorldIsInitialized;
    if (button->activeSelf() != show) button->SetActive(show);
}

// The farmer is stopped here and not in SetVisible, which only restores movement on closing. Focus
// is cleared so that the map opens at the farmer's own x.
void MapButton::OnClick_OpenMap() {
    MiniMapController* map = MiniMapController::Instance();
    if (!map) return;
    map->FocusOnSection = false;
    if (PlayerController* p = Farmer()) p->CanMove(false);
    map->SetVisible(true, "Button");
    PlaySound("MapOpening");
}

void PopUpTravelInfo::Awake() {
    if (Button* ok = OkButton.get()) ok->onClick.AddListener([this] { OnButtonClick(); });
}

// Without a UIController there is no shop to wait for, so the prompt may show.
bool PopUpTravelInfo::MayShow() {
    UIController* ui = UIController::Instance();
    return !(ui && ui->IsShopOpened());
}

// Only arms the prompt; Update shows the window and blocker once the shop is closed. A new call
// replaces the earlier callback.
void PopUpTravelInfo::Show(std::function<void()> onClick) {
    gameObject()->SetActive(true);
    _shouldCheckOpening = true;
    _onClick = std::move(onClick);
}

// Runs until OK is pressed, so a prompt hidden by an opening shop comes back when the shop closes.
void PopUpTravelInfo::Update() {
    if (!_shouldCheckOpening) return;
    bool show = MayShow();
    if (GameObject* w = Window.get(); w && w->activeSelf() != show) w->SetActive(show);
    if (GameObject* b = Blocker.get(); b && b->activeSelf() != show) b->SetActive(show);
}

void PopUpTravelInfo::OnButtonClick() {
    if (_onClick) _onClick();
    if (GameObject* b = Blocker.get()) b->SetActive(false);
    // Has to be cleared along with hiding the blocker, or the next Update would switch it on
    // again.
    _shouldCheckOpening = false;
    Close();
}

// -------------------------------------------------------------------------------------------------- 8. types

namespace {

using reflect::Class;

// Ties field names to members for the reflection system during static initialisation. Index and
// the dock and merchant parcels are not listed, as Awake and Register fill them at run time.
const auto SECTION = Class<MiniMapSection>("MiniMapSection")
                         .Base<Component>()
                         .Field("TravelButton", &MiniMapSection::TravelButton)
                         .Field("ShopBuyPanelButton", &MiniMapSection::ShopBuyPanelButton)
                         .Field("BuysImages", &MiniMapSection::BuysImages)
                         .Field("ButtonAnchor", &MiniMapSection::ButtonAnchor);
// Parcel is listed, so it can be set beforehand; Start searches the parents only when it is empty.
const auto CELL = Class<MiniMapCell>("MiniMapCell")
                      .Base<Component>()
                      .Field("IconSprite", &MiniMapCell::IconSprite)
                      .Field("BGRenderer", &MiniMapCell::BGRenderer)
                      .Field("BorderQuad", &MiniMapCell::BorderQuad)
                      .Field("CoinSprite", &MiniMapCell::CoinSprite)
                      .Field("BoatSprite", &MiniMapCell::BoatSprite)
                      .Field("BarnSprite", &MiniMapCell::BarnSprite)
                      .Field("FishermanSprite", &MiniMapCell::FishermanSprite)
                      .Field("Parcel", &MiniMapCell::Parcel)
                      .Field("POI", &MiniMapCell::POI)
                      .Field("GroundColor", &MiniMapCell::GroundColor)
                      .Field("BlinkColor", &MiniMapCell::BlinkColor);
// The image fields are listed for the template's sake; on each button Awake overwrites them.
const auto PICTO = Class<WorldSelectorPicto>("WorldSelectorPicto")
                       .Base<Component>()
                       .Field("Background", &WorldSelectorPicto::Background)
                       .Field("Picto", &WorldSelectorPicto::Picto)
                       .Field("SelectedOutline", &WorldSelectorPicto::SelectedOutline)
                       .Field("LockImage", &WorldSelectorPicto::LockImage)
                       .Field("Index", &WorldSelectorPicto::Index);
const auto CONTROLLER = Class<MiniMapController>("MiniMapController")
                            .Base<Component>()
                            .Field("Sections", &MiniMapController::Sections)
                            .Field("MiniMapPreset", &MiniMapController::MiniMapPreset)
                            .Field("EndTravelingPreset", &MiniMapController::EndTravelingPreset)
                            .Field("MiniMapCam", &MiniMapController::MiniMapCam)
                            .Field("HUD", &MiniMapController::HUD)
                            .Field("MapRoot", &MiniMapController::MapRoot)
                            .Field("ScrollingSpeed", &MiniMapController::ScrollingSpeed)
                            .Field("Bounds", &MiniMapController::Bounds)
                            .Field("CursorBounds", &MiniMapController::CursorBounds)
                            .Field("FocusOnSection", &MiniMapController::FocusOnSection)
                            .Field("MiniMapWorldButtonsRoot", &MiniMapController::MiniMapWorldButtonsRoot)
                            .Field("WorldButtonPrefab", &MiniMapController::WorldButtonPrefab)
                            .Field("TravelTransitionImage", &MiniMapController::TravelTransitionImage)
                            .Field("TapToSkipButton", &MiniMapController::TapToSkipButton)
                            .Field("PopUpTravel", &MiniMapController::PopUpTravel)
                            .Field("CloseButton", &MiniMapController::CloseButton);
const auto MAP_BUTTON = Class<MapButton>("MapButton")
                            .Base<Component>()
                            .Field("Button", &MapButton::Button);
// The base is PopUp, not Component as for the types above, so the description follows the real
// class chain.
const auto TRAVEL_INFO = Class<PopUpTravelInfo>("PopUpTravelInfo")
                             .Base<PopUp>()
                             .Field("Blocker", &PopUpTravelInfo::Blocker)
                             .Field("Window", &PopUpTravelInfo::Window)
                             .Field("MessageText", &PopUpTravelInfo::MessageText)
                             .Field("OkButton", &PopUpTravelInfo::OkButton);

}  // namespace

}  // namespace farm
