#include "ui/UIController.h"

#include <algorithm>

#include "engine/reflect/Builder.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Text.h"
#include "farm/GameController.h"
#include "framework/GameManagerBase.h"
#include "ui/PoppingTextGain.h"

namespace farm {

UIController* UIController::_instance = nullptr;

UIController::~UIController() {
    if (_instance == this) _instance = nullptr;
}

void UIController::Awake() {
    IdleUI::Awake();
    _instance = this;
}

void UIController::Update() {
    if (!GameManagerBase::IsGameInitialized()) return;
    IdleUI::Update();
}

void UIController::OnDestroy() {
    IdleUI::OnDestroy();
    if (_instance == this) _instance = nullptr;
}

void UIController::OnInitialized() { RefreshHC(); }

void UIController::OnTutoEnded() { RefreshHC(); }

void UIController::RefreshCoin(const HugeNumber& newAmount) {
    _coinLabel = newAmount.ToString();
    if (engine::Text* t = CoinText.get()) t->SetText(_coinLabel);
}

void UIController::RefreshHC() {
    FarmSave* save = GameController::GameSave();
    _hcLabel = std::to_string(save ? save->HCBalance : 0);
    if (engine::Text* t = HCText.get()) t->SetText(_hcLabel);
}

void UIController::RefreshParcel(int newAmount) {
    _parcelCount = newAmount;
    if (engine::Text* t = ParcelText.get()) t->SetText(std::to_string(newAmount));
}

void UIController::RefreshInventory(CropData* type, int amount) {
    for (InventoryCell& c : _cells)
        if (c.Crop == type) {
            c.Amount = amount;
            return;
        }
    _cells.push_back({type, amount});
    ReorderInventory();
}

void UIController::RemoveCell(CropData* type, bool reorder) {
    std::erase_if(_cells, [&](const InventoryCell& c) { return c.Crop == type; });
    if (reorder) ReorderInventory();
}

void UIController::ClearInventory() { _cells.clear(); }

void UIController::ReorderInventory() {
    std::vector<std::pair<HugeNumber, InventoryCell>> priced;
    for (const InventoryCell& c : _cells)
        priced.emplace_back(GameController::GetCropPriceWithInflation(c.Crop, nullptr, nullptr), c);
    std::stable_sort(priced.begin(), priced.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t i = 0; i < priced.size(); ++i) _cells[i] = priced[i].second;
}

bool UIController::HasInventoryCell(CropData* data) const {
    return std::any_of(_cells.begin(), _cells.end(), [&](const InventoryCell& c) { return c.Crop == data; });
}

void UIController::CloseInventoryGains() { _showGains = false; }

void UIController::FlyCrop(CropData* type, const engine::Vector3& startPosWorld, float duration, float delay,
                           bool toInventory, bool tweenScale, std::function<void()> onComplete) {
    if (!type) return;
    // The flight takes its time on the game clock; the arrival runs the completion.
    engine::Tweens::DelayedCall(delay + duration, [onComplete = std::move(onComplete)] {
        if (onComplete) onComplete();
    }, false).SetLink(gameObject());
}

namespace {
const auto UI_CONTROLLER = engine::reflect::Class<UIController>("UIController")
    .Base<IdleUI>()
    .Field("GameScreen", &UIController::GameScreen)
    .Field("SpritesRoot", &UIController::SpritesRoot)
    .Field("MarchandGainPrefab", &UIController::MarchandGainPrefab)
    .Field("CoinText", &UIController::CoinText)
    .Field("HCText", &UIController::HCText)
    .Field("ParcelText", &UIController::ParcelText);
const auto POPPING_TEXT_GAIN = engine::reflect::Class<PoppingTextGain>("PoppingTextGain").Base<engine::Component>();
}  // namespace

}  // namespace farm
