// The HUD's gain feedback: the inventory column, the flying sprites and the floating gain texts.
//
// Sections: inventory column; gains view; flights; floating texts.

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/services/Random.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "farm/CropData.h"
#include "farm/GameController.h"
#include "framework/FarmSoundManager.h"
#include "ui/FlySprite.h"
#include "ui/InventoryCell.h"
#include "ui/PoppingTextGain.h"
#include "ui/UIController.h"

namespace farm {

using namespace engine;

// ---- inventory column ----

float UIController::ColumnScale(float height, float spacing, int cells) {
    // The 100 added to the spacing stands for one cell's height. With height 900 and spacing 10,
    // ten cells need 1100 and give about 0.82, while five need 550 and are capped at 1, so a short
    // column isn't enlarged. Returning 1 for no cells avoids a division by zero.
    if (cells <= 0) return 1;
    return std::min(1.0f, height / ((spacing + 100.0f) * static_cast<float>(cells)));
}

namespace {
// The height comes from the content's parent, which this scale doesn't touch, so repeated calls
// don't compound.
void Rescale(RectTransform* content, int cells) {
    if (!content || cells <= 0) return;
    auto* parent = dynamic_cast<RectTransform*>(content->parent());
    float h = parent ? parent->rect().height : 0;
    auto* layout = content->gameObject()->GetComponent<VerticalLayoutGroup>();
    float s = UIController::ColumnScale(h, layout ? layout->spacing : 0, cells);
    content->SetLocalScale({s, s, 1});
}
}  // namespace

// Matches by the crop's pointer and skips cells that have been destroyed. RefreshInventory asks
// here before it makes a cell, which keeps one cell for a crop.
InventoryCell* UIController::CellOf(CropData* data) const {
    for (const Ref<InventoryCell>& c : Inventory)
        if (c && c->Data == data) return c.get();
    return nullptr;
}

// A zero amount is handed to the cell like any other; taking a cell out of the list is
// RemoveCell's job.
void UIController::RefreshInventory(CropData* type, int amount) {
    if (!type) return;
    if (InventoryCell* cell = CellOf(type)) {
        cell->Refresh(amount);
        // RemoveCell leaves the scale alone, so a plain change of amount also brings the column
        // back to the right size after removals.
        Rescale(InventoryContent.get(), static_cast<int>(Inventory.size()));
        return;
    }
    GameObject* prefab = InventoryCellPrefab.get();
    if (!prefab) return;
    GameObject* go = GameObject::Instantiate(prefab, InventoryContent ? InventoryContent->transform() : nullptr);
    go->SetActive(true);
    InventoryCell* cell = go->GetComponent<InventoryCell>();
    if (!cell) cell = go->AddComponent<InventoryCell>();
    cell->Init(type, amount);
    Inventory.emplace_back(cell);
    // Reordering comes before the rescale because it drops destroyed cells, and the scale must
    // count only those still there.
    ReorderInventory();
    Rescale(InventoryContent.get(), static_cast<int>(Inventory.size()));
}

// Sorts the column by current price, dearest first, and brings the list and the sibling order into
// line.
void UIController::ReorderInventory() {
    // Destroyed cells must go first: the loops below read Data from each entry and write back by
    // index, so both lists need the same length.
    std::erase_if(Inventory, [](const Ref<InventoryCell>& c) { return !c; });
    if (InventorySwapButton) InventorySwapButton->SetActive(!Inventory.empty());
    std::vector<std::pair<HugeNumber, InventoryCell*>> priced;
    for (const Ref<InventoryCell>& c : Inventory)
        priced.emplace_back(GameController::GetCropPriceWithInflation(c->Data, nullptr, nullptr), c.get());
    // Prices are worked out once before the sort, and a stable sort keeps equal ones from swapping
    // places: 5, 20, 20 becomes 20, 20, 5 with the two 20s in their old order.
    std::stable_sort(priced.begin(), priced.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t i = 0; i < priced.size(); ++i) {
        Inventory[i] = priced[i].second;
        priced[i].second->transform()->SetSiblingIndex(static_cast<int>(i));
    }
}

bool UIController::HasInventoryCell(CropData* data) const { return CellOf(data) != nullptr; }

// Pass false for reorder when removing several cells in a row, as ClearInventory does, to avoid a
// sort after each.
void UIController::RemoveCell(CropData* type, bool reorder) {
    for (auto it = Inventory.begin(); it != Inventory.end(); ++it)
        if (*it && (*it)->Data == type) {
            // The object is fetched before the erase, which invalidates the iterator.
            GameObject* go = (*it)->gameObject();
            Inventory.erase(it);
            go->SetActive(false);
            GameObject::Destroy(go);
            break;
        }
    if (reorder) ReorderInventory();
}

void UIController::ClearInventory() {
    // Runs from the end because RemoveCell shortens the list; the lower indexes stay valid.
    // Entries already destroyed are skipped here and dropped by the final clear.
    for (size_t i = Inventory.size(); i-- > 0;)
        if (Inventory[i]) RemoveCell(Inventory[i]->Data, false);
    Inventory.clear();
}

// ---- gains view ----

void UIController::ToggleInventoryGains() {
    // The flag drives everything below: the two button roots show opposite states, and the column
    // shifts 40 units left for the gains view at an unchanged height.
    _isShowingGainInInventory = !_isShowingGainInInventory;
    if (InventorySwapButtonBackRoot) InventorySwapButtonBackRoot->SetActive(_isShowingGainInInventory);
    if (InventorySwapButtonBaseRoot) InventorySwapButtonBaseRoot->SetActive(!_isShowingGainInInventory);
    if (RectTransform* root = InventoryScaleRoot.get())
        root->SetAnchoredPosition({_isShowingGainInInventory ? -40.0f : 0.0f, -115.0f});
    for (const Ref<InventoryCell>& c : Inventory)
        if (c) c->ToggleGains(_isShowingGainInInventory);
}

void UIController::CloseInventoryGains() {
    // ToggleInventoryGains flips the state, so without this test closing a closed view would open
    // it.
    if (_isShowingGainInInventory) ToggleInventoryGains();
}

void UIController::RefreshGains() {
    if (!_isShowingGainInInventory) return;
    for (const Ref<InventoryCell>& c : Inventory)
        if (c) c->ToggleGains(true);
}

// ---- flights ----

namespace {
// Prefers the game's own camera to the main one; with neither, the world position is returned
// unchanged.
Vector3 ToScreen(const Vector3& world) {
    GameController* gc = GameController::Instance();
    Camera* cam = gc && gc->GameCamera ? gc->GameCamera.get() : Camera::main();
    return cam ? cam->WorldToScreenPoint(world) : world;
}
// Zero for a rect measured from its own pivot: width 100, pivot 0.5 and x -50 give 50 - 50 = 0.
// Another origin gives the shift needed to reach the pivot.
Vector2 PivotOffset(const RectTransform* rt) {
    Rect r = rt->rect();
    return {r.width * rt->pivot().x + r.x, r.height * rt->pivot().y + r.y};
}
}  // namespace

// Treats the source's position as a screen point and expresses it in the target's space, so the
// result can be used as an anchored position. A null on either side gives the zero point.
Vector2 UIController::switchToRectTransform(RectTransform* from, RectTransform* to) {
    if (!from || !to) return {};
    Vector3 w = from->position();
    Vector2 p = Vector2(w.x, w.y) + PivotOffset(from);
    Vector2 q;
    to->ScreenPointToLocalPoint(p, q);
    return to->anchoredPosition() + q - PivotOffset(to);
}

// Different powers on x and y bend the path. From (0, 0) to (100, 100) at f = 0.5 with powers 2
// and 0.5, the point is (25, 70.7). The ends stay exact: f = 0 gives the start and f = 1 the end.
Vector2 UIController::FlightPoint(Vector2 start, Vector2 end, float f, float px, float py) {
    return {start.x + (end.x - start.x) * std::pow(f, px), start.y + (end.y - start.y) * std::pow(f, py)};
}

farm::FlySprite* UIController::GrabFlySprite() { return _flySpritePool ? _flySpritePool->Grab() : nullptr; }

void UIController::DropFlySprite(farm::FlySprite* flySprite) {
    if (_flySpritePool && flySprite) _flySpritePool->Drop(flySprite);
}

namespace {
// One flight's state, shared by the tween's callbacks: f is the progress from 0 to 1, px and py
// are the powers for FlightPoint, and scale0 is the scale at the start.
struct Flight {
    Vector2 start, end;
    float px = 1, py = 1, f = 0;
    Vector3 scale0;
};
}  // namespace

void UIController::FlySprite(const Vector3& startPosWorld, RectTransform* endPosRT, std::shared_ptr<Sprite> sprite,
                             float scale, float duration, float delay, bool backWard, bool tweenScaleToOne,
                             TweenCallback onComplete) {
    // The conversion runs again at each call of the lambda, so a backward flight keeps heading for
    // the world point while the camera moves.
    FlyFromScreen([startPosWorld] { return ToScreen(startPosWorld); }, endPosRT, std::move(sprite), scale, duration,
                  delay, backWard, tweenScaleToOne, std::move(onComplete));
}

void UIController::FlySprite(RectTransform* startRT, RectTransform* endPosRT, std::shared_ptr<Sprite> sprite,
                             float scale, float duration, float delay, bool backWard, bool tweenScaleToOne,
                             TweenCallback onComplete) {
    if (!startRT) return;
    // A rect is on the HUD's screen already: the flight starts where it stands, and follows it there.
    Ref<RectTransform> from(startRT);
    // Keeps the last known position, so the flight still has a point to use if the rect is
    // destroyed on the way.
    Vector3 last = startRT->position();
    FlyFromScreen(
        [from, last]() mutable {
            if (from) last = from->position();
            return last;
        },
        endPosRT, std::move(sprite), scale, duration, delay, backWard, tweenScaleToOne, std::move(onComplete));
}

void UIController::FlyFromScreen(std::function<Vector3()> startScreen, RectTransform* endPosRT,
                                 std::shared_ptr<Sprite> sprite, float scale, float duration, float delay,
                                 bool backWard, bool tweenScaleToOne, TweenCallback onComplete) {
    auto* screenRect = GameScreen ? RectTransform::Of(GameScreen->transform()) : nullptr;
    // A sprite is taken from the pool only once both rects are known, so the early return below
    // has none to give back.
    farm::FlySprite* fly = endPosRT && screenRect ? GrabFlySprite() : nullptr;
    if (!fly) {
        // Nothing flies, but what waits for the arrival (a credit, a sound) still happens, on the next frame.
        if (onComplete) _pendingLanding.push_back(std::move(onComplete));
        return;
    }
    Vector3 screen = startScreen();
    fly->Init(std::move(sprite), {screen.x, screen.y, 0}, Vector3::one() * scale);
    auto* rt = RectTransform::Of(fly->transform());
    auto flight = std::make_shared<Flight>();
    // Init has to come first, since the start is read back from where it placed the sprite.
    flight->start = switchToRectTransform(rt, screenRect);
    flight->end = switchToRectTransform(endPosRT, screenRect);
    // A backward flight leaves the HUD target and heads for the start point.
    if (backWard) std::swap(flight->start, flight->end);
    // Drawn anew for each flight, so sprites launched together spread out instead of following one
    // line.
    flight->px = Random::Range(0.5f, 2.0f);
    flight->py = Random::Range(0.5f, 2.0f);
    flight->scale0 = fly->transform()->localScale();
    // Stays hidden through the delay; OnStart shows it.
    fly->Hide();
    ++_flying;
    Ref<RectTransform> screenRef(screenRect), endRef(endPosRT);
    // Progress is linear because the powers in FlightPoint already shape the speed.
    Tweens::To<float>([flight] { return flight->f; }, [flight](const float& v) { flight->f = v; }, 1.0f, duration)
        .SetEase(Ease::Linear)
        .SetDelay(delay)
        .SetUpdate(false)
        .SetLink(fly->gameObject())
        .OnStart([fly] { fly->Show(); })
        .OnUpdate([fly, rt, flight, backWard, tweenScaleToOne, startScreen, screenRef, endRef] {
            if (backWard && screenRef) {
                // The sprite is put on the start point only to measure it there;
                // SetAnchoredPosition below moves it back onto the path in the same update.
                Vector3 s = startScreen();
                fly->transform()->SetPosition({s.x, s.y, 0});
                flight->end = switchToRectTransform(rt, screenRef.get());
            } else if (endRef && screenRef) {
                // The counter or cell may move during the flight (a new cell is laid out, the column
                // reorders): the picture lands where its target is now.
                flight->end = switchToRectTransform(endRef.get(), screenRef.get());
            }
            if (tweenScaleToOne)
                fly->transform()->SetLocalScale(
                    Vector3::Lerp(flight->scale0, Vector3::one(), std::clamp(flight->f, 0.0f, 1.0f)));
            rt->SetAnchoredPosition(FlightPoint(flight->start, flight->end, flight->f, flight->px, flight->py));
        })
        .OnComplete([this, fly, onComplete = std::move(onComplete)] {
            // The count falls before the callback, which therefore sees this flight as finished.
            // The sprite returns to the pool last.
            --_flying;
            if (onComplete) onComplete();
            DropFlySprite(fly);
        });
}

void UIController::FlyCrop(CropData* type, const Vector3& startPosWorld, float duration, float delay, bool toInventory,
                           bool tweenScale, std::function<void()> onComplete) {
    if (!type) return;
    InventoryCell* cell = CellOf(type);
    // Aims at the cell's picture, or at the whole column when the crop has no cell or the cell no
    // picture.
    RectTransform* target = cell && cell->Picto ? RectTransform::Of(cell->Picto->transform()) : InventoryContent.get();
    FlySprite(startPosWorld, target, type->Icon, type->DropSpriteScale, duration, delay, !toInventory, tweenScale,
              std::move(onComplete));
}

void UIController::FlyCoin(const Vector3& startPosWorld, float scale, float duration, float delay) {
    // The sound belongs to the landing, so it plays even when no sprite can fly, through the
    // pending landings.
    FlySprite(startPosWorld, CoinRoot.get(), CoinSprite, scale, duration, delay, false, false, [] {
        if (FarmSoundManager* sounds = FarmSoundManager::Instance()) sounds->PlayOnce("Coin", true, 0.3f, 1, 0.001f);
    });
}

void UIController::FlyParcel(const Vector3& startPosWorld, std::shared_ptr<Sprite> sprite, float scale, float duration,
                             float delay) {
    FlySprite(startPosWorld, ParcelRoot.get(), std::move(sprite), scale, duration, delay, false, false, nullptr);
}

void UIController::FlyHC(const Vector3& startPosWorld, std::shared_ptr<Sprite> sprite, float scale, float duration,
                         float delay) {
    FlySprite(startPosWorld, HCRoot.get(), std::move(sprite), scale, duration, delay, false, false, nullptr);
}

// ---- floating texts ----

namespace {
// Null without a controller or a pool, in which case the callers show no text.
PoppingTextGain* GrabGain() {
    GameController* gc = GameController::Instance();
    return gc && gc->GainPool ? gc->GainPool->Grab() : nullptr;
}
}  // namespace

void UIController::SpawnPoppingText(const std::string& amount, const Vector3& position) {
    if (PoppingTextGain* gain = GrabGain()) gain->Init(amount, position);
}

void UIController::SpawnPoppingText(const std::string& amount, const Vector3& position, const Color& color, float scale,
                                    bool useCoinPicto) {
    if (PoppingTextGain* gain = GrabGain()) gain->Init(amount, position, color, scale, useCoinPicto);
}

void UIController::SpawnProduceLevelText(CropData* data, const Vector3& position) {
    if (PoppingTextGain* gain = GrabGain()) gain->Init(data, position);
}

}  // namespace farm
