#pragma once
// The game's HUD root, derived from the framework's IdleUI: the money, hard-currency and parcel counters,
// the inventory column and the flying crop icons, as far as the farm controller drives them.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Vector3.h"
#include "framework/HugeNumber.h"
#include "framework/IdleUI.h"

namespace engine {
class Text;
class Transform;
}  // namespace engine

namespace farm {

class CropData;

class UIController : public IdleUI {
public:
    ENGINE_COMPONENT(UIController)
    UIController() = default;
    UIController(const UIController& other) = default;
    ~UIController() override;

    // One cell of the inventory column.
    struct InventoryCell {
        CropData* Crop = nullptr;
        int Amount = 0;
    };

    // The scene's HUD; none until it exists.
    static UIController* Instance() { return _instance; }

    engine::Ref<engine::GameObject> GameScreen;
    engine::Ref<engine::Transform> SpritesRoot;
    engine::Ref<engine::GameObject> MarchandGainPrefab;
    engine::Ref<engine::Text> CoinText;
    engine::Ref<engine::Text> HCText;
    engine::Ref<engine::Text> ParcelText;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    void OnInitialized();
    void OnTutoEnded();
    void RefreshCoin(const HugeNumber& newAmount);
    void RefreshHC();
    void RefreshParcel(int newAmount);
    void RefreshInventory(CropData* type, int amount);
    void RemoveCell(CropData* type, bool reorder);
    void ClearInventory();
    // Most valuable first, by the loaded island's prices.
    void ReorderInventory();
    bool HasInventoryCell(CropData* data) const;
    void CloseInventoryGains();
    // The product's icon flies between a world point and its inventory cell; onComplete runs on arrival.
    void FlyCrop(CropData* type, const engine::Vector3& startPosWorld, float duration, float delay, bool toInventory,
                 bool tweenScale, std::function<void()> onComplete);

    // What the HUD shows.
    const std::string& CoinLabel() const { return _coinLabel; }
    const std::string& HCLabel() const { return _hcLabel; }
    int ParcelCount() const { return _parcelCount; }
    const std::vector<InventoryCell>& InventoryCells() const { return _cells; }
    bool ShowsInventoryGains() const { return _showGains; }

private:
    static UIController* _instance;
    std::string _coinLabel;
    std::string _hcLabel;
    int _parcelCount = 0;
    std::vector<InventoryCell> _cells;
    bool _showGains = false;
};

}  // namespace farm
