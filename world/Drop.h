#pragma once
// A product lying in the world for a moment: thrown by its producer, then collected (its value goes into
// the inventory at once, its icon flies to the HUD) or attracted to a worker's purse. Sprite drops come
// from the controller's pool; a product may use its own 3D drop template instead.

#include <functional>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace engine {
class SpriteRenderer;
}

namespace farm {

class CameraFacing;
class CropData;

class Drop : public engine::Component {
public:
    ENGINE_COMPONENT(Drop)

    engine::Ref<engine::Transform> DropCenter;

    virtual void Init(CropData* type, bool bonusDrop);
    // After `delay` seconds of real time: `value` units into the inventory and its save record at once,
    // then the product's icon flies from DropCenter to its inventory cell and the drop goes.
    virtual void Collect(float delay, int value);
    // Flies on an arc to the target (following it) in 0.5 s, then calls back.
    virtual void Attract(engine::Transform* target, std::function<void()> onDropReachedTargetEvent);
    virtual void DestroyDrop();

    CropData* Type() const { return _type; }

protected:
    CropData* _type = nullptr;
};

class SpriteDrop : public Drop {
public:
    ENGINE_COMPONENT(SpriteDrop)

    engine::Ref<engine::SpriteRenderer> Sprite;
    engine::Ref<engine::GameObject> BonusPlus;
    engine::Ref<farm::CameraFacing> CameraFacing;

    void Init(CropData* type, bool bonusDrop) override;
    // Back to the controller's pool.
    void DestroyDrop() override;
};

// One 3D drop class per product, put on that product's drop template.
#define FARM_PRODUCT_DROP(Name) \
    class Name : public Drop {  \
    public:                     \
        ENGINE_COMPONENT(Name)  \
    };
FARM_PRODUCT_DROP(AppleDrop)
FARM_PRODUCT_DROP(CornDrop)
FARM_PRODUCT_DROP(EggplantDrop)
FARM_PRODUCT_DROP(LemonDrop)
FARM_PRODUCT_DROP(OrangeDrop)
FARM_PRODUCT_DROP(PeachDrop)
FARM_PRODUCT_DROP(SugarCaneDrop)
FARM_PRODUCT_DROP(SunflowerDrop)
FARM_PRODUCT_DROP(TomatoDrop)
FARM_PRODUCT_DROP(TurnipDrop)
FARM_PRODUCT_DROP(WeedDrop)
FARM_PRODUCT_DROP(WheatDrop)
#undef FARM_PRODUCT_DROP

// A drop of the product ready to be thrown: a pooled sprite drop when the product has a sprite version and
// 3D drops are not forced, else a copy of the product's drop template, else a plain drop.
Drop* MakeCropDrop(CropData* crop);

// The throw every drop of the farm makes: landing 1.75 to 3.25 units away (or `minDist`..`maxDist`) at a
// random yaw, hops of +2 and +1 over a 1 s linear move, after a random 0..0.2 s delay; tied to the drop.
void ThrowDrop(engine::GameObject* drop, const engine::Vector3& origin, std::function<void()> onLanded,
               float minDist = 1.75f, float maxDist = 3.25f, float up = 0.25f);

}  // namespace farm
