// The skin selector's carousel.
//
// Contents:
//   rules     friction, drag, glide and snap, the centred slot, a slot's look (pure)
//   slots     building and filling
//   open      Open, Close
//   pointer   press, release, exit
//   frame     dragging or gliding, the centred slot, the slots' looks
//   unlock    UnlockRandom, and the shop seam

#include "ui/SkinSelector.h"

#include <algorithm>
#include <cmath>

#include "characters/HumanController.h"
#include "characters/HumanSkin.h"
#include "characters/PlayerController.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/math/Mathf.h"
#include "engine/reflect/Builder.h"
#include "engine/render/Texture.h"
#include "engine/services/Log.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"
#include "engine/ui/RectTransform.h"
#include "farm/GameController.h"
#include "framework/ExtensionMethods.h"
#include "framework/FarmSoundManager.h"
#include "framework/LocalizationManager.h"
#include "monetization/Shop.h"
#include "online/AnalyticsManager.h"
#include "online/CloudSaveManager.h"
#include "ui/BoothView.h"
#include "ui/CustomButton.h"
#include "ui/SkinHolder.h"
#include "ui/UIController.h"
#include "world/Barn.h"
#include "world/World.h"
#include "world/WorldController.h"

namespace farm {

using namespace engine;

namespace {
constexpr float EDGE = 3;  // how far past its ends the carousel may go
constexpr float SNAP_SPEED = 0.15f;
constexpr float VISIBLE_DISTANCE = 7;
constexpr const char* BASE_PLAYER = "BasePlayer";
constexpr const char* BASE_WORKER = "BaseWorker";
int RoundHalfEven(float v) { return static_cast<int>(std::nearbyint(v)); }
}  // namespace

// Copies the same members that are registered for reflection at the end of the file, so a new
// configured field belongs in both lists. The slots, the owner and the drag state are left out: a
// copy must build its own holders rather than steer those of the original.
SkinSelector::SkinSelector(const SkinSelector& other)
    : Component(other),
      UnlockButton(other.UnlockButton),
      UnlockButtonHCPriceText(other.UnlockButtonHCPriceText),
      ActiveButtonSprite(other.ActiveButtonSprite),
      UnactiveButtonSprite(other.UnactiveButtonSprite),
      CharacterText(other.CharacterText),
      SkinCounter(other.SkinCounter),
      UnockHCprice(other.UnockHCprice),
      SkinBooth(other.SkinBooth),
      VisualRoot(other.VisualRoot),
      Hotzone(other.Hotzone),
      SkinRoot(other.SkinRoot),
      Camera(other.Camera),
      SpaceBetweenCharacters(other.SpaceBetweenCharacters),
      HolderPrefab(other.HolderPrefab),
      PotatoShadow(other.PotatoShadow),
      LockerRoot(other.LockerRoot),
      LockerSprite(other.LockerSprite),
      View(other.View) {}

SkinSelector::~SkinSelector() = default;

HumanController* SkinSelector::skinOwner() const { return _skinOwner.get(); }

// ---- Rules ----

float SkinSelector::Friction(float speed, float f, float dt) {
    // Takes f * dt off the speed's size and stops at 0 instead of crossing it, so friction cannot
    // reverse the glide. A speed of 0.2 with f 1 and dt 0.02 becomes 0.18; a speed of -0.01
    // becomes 0.
    float k = f * dt;
    if (std::fabs(speed) <= k) return 0;
    return speed > 0 ? speed - k : speed + k;
}

float SkinSelector::DragTarget(float sliderXAtDown, float moved, float L) {
    // The root's x runs from 0 (first slot centred) down to -L (last slot centred). Past either
    // end the overshoot is reduced by 0.001 times its square, so a target of 2 becomes 1.996, and
    // the clamp then allows at most EDGE beyond the end.
    float target = sliderXAtDown + moved;
    if (target > 0) target -= 0.001f * target * target;
    if (target < -L) target += 0.001f * (-L - target) * (-L - target);
    return std::clamp(target, -(L + EDGE), EDGE);
}

// One frame of movement with no finger down: spring back from beyond an end, glide, then settle on
// a slot. The speed is a distance per frame, not per second, because Update takes it from the last
// drag step; hence it is added to x without dt.
SkinSelector::Glide SkinSelector::ReleasedStep(Glide g, float S, int n, float dt) {
    float L = S * static_cast<float>(std::max(0, n - 1));
    // The share of the overshoot taken back this frame. It is capped at 1, reached when dt is 1/30
    // or longer, so that a slow frame cannot throw the carousel past the end it returns to.
    float c = Mathf::Clamp01(30 * dt);
    float correction = 0;
    if (g.x > 0) {
        g.speed = Friction(g.speed, 1, dt);
        correction = -g.x * c;
    } else if (g.x < -L) {
        g.speed = Friction(g.speed, 1, dt);
        correction = std::fabs(g.x + L) * c;
    }
    float d = g.x + g.speed + correction;
    // Slow enough to settle: moves to the midpoint between d and the nearest slot's position, -S *
    // e. With S 3 and d -4, e is 1 and d becomes (-4 - 3) / 2 = -3.5, then -3.25 on the next
    // frame. The test on S also guards the division.
    if (std::fabs(g.speed) < SNAP_SPEED && S > 0) {
        int e = std::clamp(RoundHalfEven(-d / S), 0, std::max(0, n - 1));
        g.speed = 0;
        d = (d - S * static_cast<float>(e)) / 2;
    }
    if (d < -(L + EDGE) || d > EDGE) g.speed = 0;
    g.x = std::clamp(d, -(L + EDGE), EDGE);
    // This friction applies everywhere; beyond an end it comes on top of the stronger one above.
    g.speed = Friction(g.speed, 0.9f, dt);
    return g;
}

int SkinSelector::CentredSlot(float x, float S, int n) {
    // An empty carousel also yields 0, so callers must check that there is a slot before indexing
    // with the result.
    if (S <= 0 || n <= 0) return 0;
    return std::clamp(RoundHalfEven(-x / S), 0, n - 1);
}

// A slot's look from its distance h to the centre. The blend t is 1 at the centre and falls to 0
// at a distance of 2.5, after which the look stays small and flat until the slot is hidden beyond
// VISIBLE_DISTANCE. At h 1.25, t is 0.5, giving scale 1.1, y -0.5 and z 12.5.
SkinSelector::SlotLook SkinSelector::LookAt(float h) {
    SlotLook look;
    if (h > VISIBLE_DISTANCE) return look;
    float t = Mathf::SmoothStep(0, 1, Mathf::Clamp01(1 - 0.4f * h));
    look.active = true;
    look.scale = Mathf::Lerp(0.7f, 1.5f, t);
    look.y = Mathf::Lerp(0, -1, t);
    look.z = Mathf::Lerp(15, 10, t);
    return look;
}

// ---- Slots ----

std::vector<std::string> SkinSelector::OfferedSkins() {
    // The order matters: offered skin k sits in slot k + 1, because slot 0 is kept for the owner's
    // base skin. Both base skins are therefore left out here.
    std::vector<std::string> offered;
    GameController* gc = GameController::Instance();
    if (!gc) return offered;
    for (const std::string& id : gc->HumanSkinsNames)
        if (id != BASE_PLAYER && id != BASE_WORKER) offered.push_back(id);
    return offered;
}

// Makes the holders, still without skins, side by side along x. Open calls this only while there
// are none, so the same holders serve every later owner and FillSlots merely changes their
// contents. Without a SkinRoot nothing is built and the next Open tries again.
void SkinSelector::BuildSlots() {
    Transform* root = SkinRoot.get();
    if (!root) return;
    size_t count = OfferedSkins().size() + 1;
    for (size_t i = 0; i < count; ++i) {
        GameObject* go =
            HolderPrefab ? GameObject::Instantiate(HolderPrefab.get(), root) : GameObject::Create("SkinHolder", root);
        go->SetActive(true);
        SkinHolder* holder = go->GetComponent<SkinHolder>();
        if (!holder) holder = go->AddComponent<SkinHolder>();
        go->transform()->SetLocalPosition({SpaceBetweenCharacters * static_cast<float>(i), 0, 0});
        _holders.emplace_back(holder);
    }
}

// A null owner counts as a worker here, so code on the worker path has to cope with null itself,
// as BarnOf does.
bool SkinSelector::OwnerIsFarmer() const { return dynamic_cast<PlayerController*>(_skinOwner.get()) != nullptr; }

// Runs at each Open, since both the owner and the set of unlocked skins may have changed. The base
// skin is never locked; without a save, all the others are.
void SkinSelector::FillSlots() {
    FarmSave* save = GameController::GameSave();
    std::vector<std::string> offered = OfferedSkins();
    for (size_t i = 0; i < _holders.size(); ++i) {
        SkinHolder* holder = _holders[i].get();
        if (!holder) continue;
        if (i == 0) {
            holder->SetSkin(OwnerIsFarmer() ? BASE_PLAYER : BASE_WORKER);
            holder->SetLocked(false);
        } else if (i - 1 < offered.size()) {
            holder->SetSkin(offered[i - 1]);
            holder->SetLocked(!save || !save->IsSkinUnlocked(offered[i - 1]));
        }
    }
}

int SkinSelector::GetCharIndex(const std::string& skinID) const {
    for (size_t i = 0; i < _holders.size(); ++i)
        if (_holders[i] && _holders[i]->SkinID() == skinID) return static_cast<int>(i);
    // An unknown or empty id falls back to the base skin's slot. The result is 0 even when there
    // are no holders.
    return 0;
}

// Finds the barn by looking for this very worker object in each section's barn; null when no barn
// lists it.
Barn* SkinSelector::BarnOf(HumanController* worker) const {
    WorldController* wc = WorldController::Instance();
    if (!wc || !worker) return nullptr;
    for (WorldSection* section : wc->Sections)
        if (Barn* barn = section ? section->SectionBarn() : nullptr)
            for (const auto& w : barn->Workers)
                if (w.get() == worker) return barn;
    return nullptr;
}

// Call this before the first Open: BuildSlots puts the holders under the SkinRoot of that moment,
// and switching booths does not move them. A booth lacking a root or a camera leaves the previous
// one in use.
void SkinSelector::UseBooth(GameObject* booth) {
    if (!booth) return;
    SkinBooth = booth;
    if (Transform* root = booth->transform()->Find("SkinRoot")) SkinRoot = root;
    if (engine::Camera* camera = BoothCameraOf(booth)) Camera = camera;
    FilmInto(Camera.get(), View.get());
}

// ---- Open and close ----

void SkinSelector::Open(HumanController* skinOwner) {
    GameController* gc = GameController::Instance();
    FarmSave* save = GameController::GameSave();
    _skinOwner = Ref<HumanController>(skinOwner);
    if (_holders.empty()) BuildSlots();
    FillSlots();
    if (SkinRoot) SkinRoot->SetLocalPosition(Vector3::zero());
    // The price depends on how many ids are unlocked beyond the first two: 5 unlocked ids ask for
    // price 3, while two or fewer, or no save, ask for price 0.
    int owned = save ? static_cast<int>(save->UnlockedSkins.size()) : 2;
    if (gc) UnockHCprice = gc->GetSkinPrice(std::max(0, owned - 2));
    std::string current;
    std::string title;
    if (OwnerIsFarmer()) {
        title = "PlayerCharacter";
        current = save ? save->PlayerSkinID : BASE_PLAYER;
    } else {
        title = "WorkerCharacter";
        Barn* barn = BarnOf(skinOwner);
        // A worker without a barn has no stored skin; the empty id then leads GetCharIndex to slot
        // 0.
        current = barn ? barn->GetSkinIDForWorker(skinOwner) : std::string();
    }
    _targetSkinIndex = GetCharIndex(current);
    LocalizationManager* loc = LocalizationManager::Instance();
    if (CharacterText) CharacterText->SetText(loc ? loc->Localize(title) : title);
    std::vector<std::string> offered = OfferedSkins();
    int ownedOffered = 0;
    for (const std::string& id : offered)
        if (save && save->IsSkinUnlocked(id)) ++ownedOffered;
    // Owned skins besides the base ones, plus the base one, out of every slot.
    if (SkinCounter) SkinCounter->SetText(std::to_string(ownedOffered + 1) + "/" + std::to_string(offered.size() + 1));
    // Shifts the whole row left so that the worn skin starts at the centre: with a spacing of 3,
    // slot 4 needs x = -12. Update derives the centred slot from this position.
    if (SkinRoot) SkinRoot->SetLocalPosition({-SpaceBetweenCharacters * static_cast<float>(_targetSkinIndex), 0, 0});
    if (Image* button = UnlockButton.get()) {
        button->gameObject()->SetActive(ownedOffered < static_cast<int>(offered.size()));
        // Affordability changes only the sprite. The button still takes clicks, and UnlockRandom
        // then leads to the shop.
        bool affordable = save && save->HCBalance >= UnockHCprice;
        button->SetSprite(affordable ? ActiveButtonSprite : UnactiveButtonSprite);
    }
    if (UnlockButtonHCPriceText) UnlockButtonHCPriceText->SetText(std::to_string(UnockHCprice));
    if (VisualRoot) VisualRoot->SetActive(true);
    if (Hotzone) Hotzone->SetEnabled(true);
    if (SkinBooth) SkinBooth->SetActive(true);
    _opened = true;
}

// Closing is what applies the choice: the owner puts on the centred skin. If that skin is locked,
// the owner keeps the present one.
void SkinSelector::Close() {
    _opened = false;
    if (VisualRoot) VisualRoot->SetActive(false);
    if (Hotzone) Hotzone->SetEnabled(false);
    if (SkinBooth) SkinBooth->SetActive(false);
    if (_selectedskinIndex >= 0 && _selectedskinIndex < static_cast<int>(_holders.size())) {
        SkinHolder* holder = _holders[_selectedskinIndex].get();
        if (HumanController* owner = _skinOwner.get(); holder && owner && !holder->Locked()) {
            const std::string& id = holder->SkinID();
            if (OwnerIsFarmer()) {
                owner->ChangeSkin(id);
            } else if (Barn* barn = BarnOf(owner)) {
                // Must be read before SaveSkin replaces it, or the comparison below would never
                // see a change and no event would be sent.
                std::string before = barn->GetSkinIDForWorker(owner);
                barn->SaveSkin(owner, id);
                owner->ChangeSkin(id);
                if (before != id)
                    if (AnalyticsManager* analytics = AnalyticsManager::Instance())
                        analytics->TrackDesignEvent("SelectSkin:Worker:" + id, 0);
            }
        }
    }
    // Open does not reset these, so a leftover press or speed would set the carousel moving at the
    // next opening.
    _mouseDown = false;
    _xAtDown = _sliderXAtDown = _sliderSpeed = 0;
}

// Everything starts hidden, and Open shows it.
void SkinSelector::Awake() {
    if (VisualRoot) VisualRoot->SetActive(false);
    if (Hotzone) Hotzone->SetEnabled(false);
    if (SkinBooth) SkinBooth->SetActive(false);
    if (UnlockButton)
        if (auto* button = UnlockButton->gameObject()->GetComponent<CustomButton>())
            button->AddClickHandler([this] { UnlockRandom(); });
}

// ---- Pointer ----

uint32_t SkinSelector::HandledEvents() const { return EVT_POINTER_DOWN | EVT_POINTER_UP | EVT_POINTER_EXIT; }

bool SkinSelector::PointerLocal(Vector2 screen, Vector2& local) const {
    RectTransform* rt = RectTransform::Of(transform());
    return rt && rt->ScreenPointToLocalPoint(screen, local);
}

void SkinSelector::OnPointerDown(PointerEventData& data) {
    Vector2 local;
    if (!PointerLocal(data.position, local)) return;
    _mouseDown = true;
    // Both starting points are kept so that the drag is measured from the press, and the row does
    // not jump to the finger.
    _xAtDown = local.x;
    _sliderXAtDown = SkinRoot ? SkinRoot->localPosition().x : 0;
}

void SkinSelector::OnPointerUp(PointerEventData&) { _mouseDown = false; }
void SkinSelector::OnPointerExit(PointerEventData&) { _mouseDown = false; }

// ---- Frame ----

void SkinSelector::Update() {
    // While a bought skin is being revealed the carousel stands still, which keeps the selection
    // that UnlockRandom made.
    if (!_opened || _unlocking || !SkinRoot) return;
    float S = SpaceBetweenCharacters;
    int n = static_cast<int>(_holders.size());
    float L = S * static_cast<float>(std::max(0, n - 1));
    float x = SkinRoot->localPosition().x;
    Vector2 local;
    Vector3 mouse = Input::mousePosition();
    if (_mouseDown && PointerLocal({mouse.x, mouse.y}, local)) {
        RectTransform* rt = RectTransform::Of(transform());
        float height = rt ? rt->rect().height : 0;
        // World units per unit of the rect's height, so the row keeps pace with the finger. An
        // orthographic size of 5 over a height of 1000 gives 0.01, so dragging by 100 moves the
        // row by 1. Without a camera or a height the factor is 0 and the row stays where the press
        // found it.
        float factor = (Camera && height > 0) ? 2 * Camera->orthographicSize / height : 0;
        float target = DragTarget(_sliderXAtDown, factor * (local.x - _xAtDown), L);
        // This frame's step; after the release it becomes the starting speed of the glide.
        _sliderSpeed = target - x;
        x = target;
    } else if (!_mouseDown) {
        Glide g = ReleasedStep({x, _sliderSpeed}, S, n, Time::deltaTime());
        x = g.x;
        _sliderSpeed = g.speed;
    }
    Vector3 p = SkinRoot->localPosition();
    SkinRoot->SetLocalPosition({x, p.y, p.z});

    int centred = CentredSlot(x, S, n);
    // Runs only when another slot reaches the centre, so the click and the haptic come once per
    // slot passed. The new slot may have no instance yet; its flag is kept and shows once the loop
    // below activates it.
    if (centred != _selectedskinIndex && n > 0) {
        if (_selectedskinIndex >= 0 && _selectedskinIndex < n && _holders[_selectedskinIndex])
            _holders[_selectedskinIndex]->SetIsCurrent(false);
        if (_holders[centred]) _holders[centred]->SetIsCurrent(true);
        _selectedskinIndex = centred;
        if (FarmSoundManager* sounds = FarmSoundManager::Instance()) sounds->Play("CharClick", true, 0.6f);
        GameController::TriggerHaptics(HapticFeedbackType::SelectionChange);
    }
    for (auto& ref : _holders) {
        SkinHolder* holder = ref.get();
        if (!holder) continue;
        Vector3 lp = holder->transform()->localPosition();
        // The sum is the slot's offset from the centre, as the row's x is minus the centred slot's
        // x. Only y, z and scale change below; lp.x must stay, because it is the slot's place in
        // the row.
        SlotLook look = LookAt(std::fabs(x + lp.x));
        if (!look.active) {
            holder->SetIsActive(false);
            continue;
        }
        // Has an effect only when the slot comes into range, so instances exist just for slots
        // near the centre.
        holder->SetIsActive(true);
        holder->transform()->SetLocalScale(Vector3::one() * look.scale);
        holder->transform()->SetLocalPosition({lp.x, look.y, look.z});
    }
}

// ---- Unlock ----

void SkinSelector::OpenShop(int panel, HumanController* owner) {
    UIController* ui = UIController::Instance();
    if (!ui) return;
    ui->OpenShop(panel, owner);
}

// Buys one random skin out of those still locked. The price is taken first, then the skin is
// granted, selected and saved, and finally shown in the diorama, whose callback ends the unlocking
// state.
void SkinSelector::UnlockRandom() {
    GameController* gc = GameController::Instance();
    FarmSave* save = GameController::GameSave();
    // A second click during the reveal must not pay again.
    if (!gc || !save || _unlocking) return;
    HumanController* owner = _skinOwner.get();
    if (!gc->TryToRemoveHC(UnockHCprice)) {
        // To the hard-currency packs, unless the shop last showed them.
        ShopPanel* shop = ShopPanel::Instance();
        if (!shop || shop->LoadedPanel() != 1) OpenShop(1, owner);
        return;
    }
    if (AnalyticsManager* analytics = AnalyticsManager::Instance())
        analytics->TrackResourceEvent(ResourceFlowType::Sink, ResourceEventType::Gacha,
                                      static_cast<float>(UnockHCprice), "UnlockRandomSkin");
    GameController::TriggerHaptics(HapticFeedbackType::SelectionChange);
    std::vector<std::string> locked;
    for (const std::string& id : OfferedSkins())
        if (!save->IsSkinUnlocked(id)) locked.push_back(id);
    if (locked.empty()) {
        // Every skin was owned after all: the price goes back.
        gc->AddHC(UnockHCprice);
        return;
    }
    std::string id = ExtensionMethods::RandomItem(locked);
    if (OwnerIsFarmer()) {
        save->UnlockSkin(id);
    } else {
        // For a worker the new skin is also stored in the barn at once, so a later Open finds it
        // through GetSkinIDForWorker.
        if (Barn* barn = BarnOf(owner)) barn->SaveSkin(owner, id);
        save->UnlockedSkins.push_back(id);
    }
    // Selects the new skin and lifts its lock, both of which Close needs to put it on the owner.
    // Update will not change the selection while _unlocking is set.
    _selectedskinIndex = GetCharIndex(id);
    if (SkinHolder* holder = _holders.empty() ? nullptr : _holders[_selectedskinIndex].get()) holder->SetLocked(false);
    _unlocking = true;
    // Saved before the reveal, so that the payment and the skin are recorded together even if the
    // game ends during it.
    gc->SaveGame();
    if (CloudSaveManager* cloud = CloudSaveManager::Instance()) cloud->TryToSaveToCloud();
    FarmSoundManager* sounds = FarmSoundManager::Instance();
    if (sounds) sounds->MuteMusic();
    Tweens::DelayedCall(0.5f, [] {
        if (FarmSoundManager* s = FarmSoundManager::Instance()) s->Play("GachaMusic", false, 0.5f);
    }).SetLink(gameObject());
    // The callback may run after the selector is gone, so it tests this reference before touching
    // the flag. The owner is held separately because the shop has to reopen for it either way.
    Ref<SkinSelector> self(this);
    Ref<HumanController> keptOwner = _skinOwner;
    gc->ShowSkinDiorama(id, [self, keptOwner] {
        if (self) self->_unlocking = false;
        OpenShop(3, keptOwner.get());
        if (FarmSoundManager* s = FarmSoundManager::Instance()) s->UnmuteMusic();
    });
    if (AnalyticsManager* analytics = AnalyticsManager::Instance())
        analytics->TrackDesignEvent("Gacha:UnlockRandom:" + id, 0);
}

namespace {
const auto SKIN_SELECTOR = reflect::Class<SkinSelector>("SkinSelector")
                               .Base<Component>()
                               .Field("UnlockButton", &SkinSelector::UnlockButton)
                               .Field("UnlockButtonHCPriceText", &SkinSelector::UnlockButtonHCPriceText)
                               .Field("ActiveButtonSprite", &SkinSelector::ActiveButtonSprite)
                               .Field("UnactiveButtonSprite", &SkinSelector::UnactiveButtonSprite)
                               .Field("CharacterText", &SkinSelector::CharacterText)
                               .Field("SkinCounter", &SkinSelector::SkinCounter)
                               .Field("UnockHCprice", &SkinSelector::UnockHCprice)
                               .Field("SkinBooth", &SkinSelector::SkinBooth)
                               .Field("VisualRoot", &SkinSelector::VisualRoot)
                               .Field("Hotzone", &SkinSelector::Hotzone)
                               .Field("SkinRoot", &SkinSelector::SkinRoot)
                               .Field("Camera", &SkinSelector::Camera)
                               .Field("SpaceBetweenCharacters", &SkinSelector::SpaceBetweenCharacters)
                               .Field("HolderPrefab", &SkinSelector::HolderPrefab)
                               .Field("PotatoShadow", &SkinSelector::PotatoShadow)
                               .Field("LockerRoot", &SkinSelector::LockerRoot)
                               .Field("LockerSprite", &SkinSelector::LockerSprite)
                               .Field("View", &SkinSelector::View);
}  // namespace

}  // namespace farm
