#pragma once
// One cell of the HUD's inventory column: a carried product's icon and count (which counts up), and the
// gains view that shows what one unit and the whole stock are worth.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/tween/Tween.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace farm {

class CropData;

class InventoryCell : public engine::Component {
public:
    ENGINE_COMPONENT(InventoryCell)

    engine::Ref<engine::GameObject> BaseRoot, GainRoot;
    CropData* Data = nullptr;
    engine::Ref<engine::Image> Picto;
    engine::Ref<engine::Image> TotalBG;
    engine::Ref<engine::Text> AmountText;
    engine::Ref<engine::Text> TotalGainText, UnitGainText;

    void Init(CropData* data, int amount);
    // Counts from the last shown count to the new one in 0.5 s (a running count first jumps to its end).
    void Refresh(int newAmount);
    void ToggleGains(bool state);
    int PrevAmount() const { return prevAmount; }

private:
    engine::Tween _increaseTween;
    int prevAmount = 0;
};

}  // namespace farm
