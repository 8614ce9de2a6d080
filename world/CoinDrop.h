#pragma once
// Pickups that carry value other than products: the coin a sale or a bonus throws (it flies to the coin
// counter and credits its money when it lands), the hard-currency gem, and the rare bonus item of a
// harvest that offers money for a rewarded ad.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/tween/Tween.h"
#include "framework/HugeNumber.h"
#include "world/Drop.h"

namespace engine {
class Collider;
}

namespace farm {

class CoinDrop : public engine::Component {
public:
    ENGINE_COMPONENT(CoinDrop)

    engine::Ref<engine::Transform> DropCenter;

    virtual void Init() {}
    // Takes off after 2 x delay (real time) and credits `value` when the flying coin lands, 1.0 s after
    // the call with the usual delay of 0.2.
    virtual void Collect(HugeNumber value, float delay);
    // The same flight, without money.
    void Collect(float delay);
};

class HCDrop : public Drop {
public:
    ENGINE_COMPONENT(HCDrop)
    void AddToHCBalance(int SpriteValue);
    void AddToPiggyBank();
};

class BonusItemDrop : public Drop {
public:
    ENGINE_COMPONENT(BonusItemDrop)

    engine::Ref<engine::GameObject> CoinDropTemplate;
    float GainMinutes = 0.1f;

    void Start() override;
    void OnTriggerEnter(engine::Collider* other) override;
    virtual void TriggerBonus();
    bool IsCollectible() const { return _isCollectible; }

protected:
    void Shrink();

    engine::Tween AutodestructTween;
    bool _isCollectible = false;
};

}  // namespace farm
