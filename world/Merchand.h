#pragma once
// A merchant on a parcel: while the farmer stands at it, every frame sells one batch of the first
// inventory crop that it buys; each batch comes back 0.6 s later as one coin. It keeps a coin sign while
// the farmer carries something it buys, dances while sold to, pops the money of a visit when the visit
// ends, and shows its crop list in the shared speech bubble when the farmer has nothing it buys.

#include <limits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "framework/HugeNumber.h"
#include "world/IDetectable.h"

namespace engine {
class Animator;
}

namespace farm {

class CoinDrop;
class CropData;
class FieldSign;

class Merchand : public engine::Component, public IDetectable {
public:
    ENGINE_COMPONENT(Merchand)
    Merchand() = default;
    Merchand(const Merchand& other);

    engine::Ref<engine::Transform> MerchandPos;
    engine::Ref<engine::GameObject> CoinDropTemplate;
    engine::Ref<engine::Animator> Anim;
    // The template of the coin sign (a FieldSign), made under the HUD's sign root.
    engine::Ref<engine::GameObject> SignPrefab;
    static constexpr float SIGN_OFFSET = 2.4f;
    std::vector<CropData*> Crops;
    float HappyDuration = 5;

    void Interact(engine::Component* sender) override;
    HugeNumber SellFrame(engine::Component* sender, engine::Transform* fromTransform, float speedMultiplier);
    bool CanSellToThisMerchand() const;
    void AddSoldAmount(const HugeNumber& amount) { _soldAmount += amount; }
    void FlushSoldAmount();
    void StartAnimation(bool fromInit);
    void SpawnCoin(const HugeNumber& value, engine::Transform* from);

    bool SignIsVisible() const { return _signIsVisible; }
    void SetSignIsVisible(bool v);
    bool IsShowingBubble() const;
    void SetIsShowingBubble(bool v);
    bool IsInterracting() const { return _isInterracting; }
    bool IsDancing() const { return _isDancing; }
    FieldSign* Sign() const;
    const HugeNumber& SoldAmount() const { return _soldAmount; }

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    // After the farmer's detection of the frame.
    void LateUpdate() override;

private:
    void FrameUpdate();

    float _danceStart = std::numeric_limits<float>::lowest();
    engine::Ref<FieldSign> _sign;
    bool _isInterracting = false;
    bool _signIsVisible = false;
    float _dontShowBubbleBefore = 0;
    float _hideBubbleAfter = 0;
    HugeNumber _soldAmount;
    bool _isDancing = false;
    bool _triggeredSellHaptics = false;
};

// The fisherman: a merchant with nothing of its own.
class FishemanPNJ : public Merchand {
public:
    ENGINE_COMPONENT(FishemanPNJ)
};

}  // namespace farm
