#pragma once
// The small panel that floats over a barn: one bar per crop the barn stocks, filled to the share of the
// capacity its stock takes, with "stock/capacity" or the full word; a crop whose worker is not hired yet
// shows a grey, locked bar. The barn makes its panel through the HUD and drives it (placement, visibility).

#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/tween/Tween.h"

namespace engine {
class Image;
class RectTransform;
class Text;
class Transform;
}  // namespace engine

namespace farm {

class Barn;
class CropData;

class BarnHUDBar : public engine::Component {
public:
    ENGINE_COMPONENT(BarnHUDBar)
    static constexpr float FILL_SECONDS = 1.0f;

    engine::Ref<engine::Image> Picto;  // the crop's icon; where crops flown into the barn land
    engine::Ref<engine::GameObject> LockedRoot, UnlockedRoot;
    engine::Ref<engine::Text> LockedText;
    engine::Ref<engine::Text> Amount;
    engine::Ref<engine::GameObject> Bar;
    engine::Ref<engine::Image> FillBar;
    CropData* Crop = nullptr;
    engine::Ref<farm::Barn> Barn;

    void Init(CropData* crop, farm::Barn* barn);
    void SwitchUnlockStatus(bool locked);
    void Refresh();
    bool IsLocked() const { return _locked; }

private:
    bool _locked = false;
    engine::Tween _fillTween;
};

class BarnHUD : public engine::Component {
public:
    ENGINE_COMPONENT(BarnHUD)

    engine::Ref<engine::GameObject> BarPrefab;
    engine::Ref<engine::Transform> BarRoot;

    void Init(Barn* barn);
    // One bar per crop of the barn's stock, made on first need, never removed.
    void Refresh();
    // Moves the panel to the screen point of the barn's UIPoint.
    void UpdatePos();
    // The picture of the crop's bar; none without a bar for it.
    engine::RectTransform* GetIconPosForCrop(const CropData* crop) const;
    BarnHUDBar* BarOf(const CropData* crop) const;
    size_t BarCount() const { return _barDico.size(); }
    Barn* ConnectedBarn() const { return _connectedBarn.get(); }

private:
    std::vector<std::pair<CropData*, engine::Ref<BarnHUDBar>>> _barDico;
    engine::Ref<Barn> _connectedBarn;
};

}  // namespace farm
