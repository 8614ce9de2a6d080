// Stand-ins for the farm controller's members that the island calls, for a build in which the farm
// controller's own source is not part of the game library yet. Each is a weak definition: the farm's real
// one replaces it at link time, and this file goes once the farm's sources are in the build.

#include <algorithm>

#include "engine/time/Clock.h"
#include "farm/FarmSave.h"
#include "farm/GameController.h"

#define FARM_SEAM __attribute__((weak))

namespace farm {

FARM_SEAM GameController* GameController::_instance = nullptr;
FARM_SEAM void GameController::AddHC(int) {}
FARM_SEAM void GameController::AddMoney(const HugeNumber& amount) { _currencyAmount += amount; }
FARM_SEAM HugeNumber GameController::SpendMoney(const HugeNumber& amount) {
    HugeNumber spent = amount < _currencyAmount ? amount : _currencyAmount;
    _currencyAmount -= spent;
    return spent;
}
FARM_SEAM void GameController::AddToInventory(CropData* type, int amount, bool) { Inventory[type] += amount; }
FARM_SEAM void GameController::UpdateCropsSave() {}
FARM_SEAM int GameController::GetInventoryTotalCount() const {
    int n = 0;
    for (auto& [c, a] : Inventory) n += a;
    return n;
}
FARM_SEAM HugeNumber GameController::GetCropPrice(CropData* crop, const std::map<CropData*, int>*, World*) {
    return HugeNumber(crop ? crop->DropValue : 0);
}
FARM_SEAM HugeNumber GameController::GetCropPriceWithInflation(CropData* crop, const std::map<CropData*, int>* levels, World* w) {
    return GetCropPrice(crop, levels, w);
}
FARM_SEAM void GameController::OnWorldLoaded(World*) {}
FARM_SEAM void GameController::RefreshParcelCount() {}
FARM_SEAM HugeNumber GameController::Sell(Merchand*, SellDelegate, engine::Transform*, float) { return HugeNumber(0); }
FARM_SEAM void GameController::SpawnHCDrop(int, const engine::Vector3&, bool, int) {}
FARM_SEAM void GameController::UnlockParcel(const ParcelPosition&) {}
FARM_SEAM void GameController::OnAnimalTrialEnded(const std::string&) {}
FARM_SEAM void GameController::OnBikeTrialEnded() {}

FARM_SEAM WorldSave::WorldSave() : LastSavedTime(engine::Clock::Now()), LastExitTime(LastSavedTime) {}
FARM_SEAM bool WorldSave::IsParcelUnlocked(const ParcelPosition& p) const {
    return std::find(UnlockedParcels.begin(), UnlockedParcels.end(), p) != UnlockedParcels.end();
}
FARM_SEAM ParcelWallet* WorldSave::GetWalletForParcel(const ParcelPosition& index, bool create) {
    for (ParcelWallet& w : ParcelWallets)
        if (static_cast<const ParcelPosition&>(w) == index) return &w;
    return create ? &ParcelWallets.emplace_back(index.x, index.y, HugeNumber(0)) : nullptr;
}
FARM_SEAM void WorldSave::RemoveWalletForParcel(const ParcelPosition& index) {
    std::erase_if(ParcelWallets, [&](const ParcelWallet& w) { return static_cast<const ParcelPosition&>(w) == index; });
}
FARM_SEAM WorldSave* FarmSave::GetWorldSave(int idx, bool autoExtend) {
    if (idx < 0) return nullptr;
    while (autoExtend && WorldSaves.size() <= static_cast<size_t>(idx)) WorldSaves.emplace_back();
    return static_cast<size_t>(idx) < WorldSaves.size() ? &WorldSaves[idx] : nullptr;
}

}  // namespace farm
