// The farm controller's selling and pickups: one batch of the inventory sold at a merchant, the hop of a
// drop out of a point, hard-currency packs and the gems scattered around the farmer.

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Physics.h"
#include "engine/core/Layers.h"
#include "engine/services/Random.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tween.h"
#include "farm/GameController.h"
#include "framework/FarmSoundManager.h"
#include "online/AnalyticsManager.h"
#include "ui/UIController.h"
#include "world/CoinDrop.h"
#include "world/FieldCell.h"
#include "world/Merchand.h"

namespace farm {

using engine::Ease;
using engine::Vector3;

namespace {

// Up 2 and down, up 1 and down, over a linear horizontal move of 1 s.
engine::Sequence Hop(engine::Transform* t, const Vector3& landing) {
    // The four vertical moves take 0.3, 0.3, 0.2 and 0.2 s, together the 1 s of the horizontal
    // ones inserted at 0, so both end at the same moment. Heights are measured from the landing
    // point, not from where the object starts.
    engine::Sequence s = engine::Tweens::NewSequence();
    s.Append(engine::DOMoveY(t, landing.y + 2, 0.3f).SetEase(Ease::OutQuad));
    s.Append(engine::DOMoveY(t, landing.y, 0.3f).SetEase(Ease::InQuad));
    s.Append(engine::DOMoveY(t, landing.y + 1, 0.2f).SetEase(Ease::OutQuad));
    s.Append(engine::DOMoveY(t, landing.y, 0.2f).SetEase(Ease::InQuad));
    s.Insert(0, engine::DOMoveX(t, landing.x, 1).SetEase(Ease::Linear));
    s.Insert(0, engine::DOMoveZ(t, landing.z, 1).SetEase(Ease::Linear));
    s.SetLink(t->gameObject());
    // A random wait of up to 0.2 s keeps several drops from hopping in step.
    s.SetDelay(engine::Random::Range(0.0f, 0.2f));
    return s;
}

Vector3 AroundPoint(const Vector3& origin, float minDistance, float maxDistance, float up) {
    // A random direction on the full circle. The distance is drawn separately, so the point lies
    // in the ring between the two distances, raised by up.
    float angle = engine::Random::Range(0.0f, 360.0f) * engine::Mathf::Deg2Rad;
    float distance = engine::Random::Range(minDistance, maxDistance);
    return {origin.x + std::cos(angle) * distance, origin.y + up, origin.z + std::sin(angle) * distance};
}

}  // namespace

// The batch grows with the load, from about 2 to speedMultiplier * 100 at 500 or more. At speed 1,
// 250 carried gives 2 + 98 * 0.5 = 51, and 10 carried gives 3.96, cut to 3.
int GameController::SellBatchSize(int carried, float speedMultiplier) {
    if (carried <= 0) return 0;
    float t = std::clamp(static_cast<float>(carried) / 500.0f, 0.0f, 1.0f);
    int n = static_cast<int>(2 + (speedMultiplier * 100 - 2) * t);
    // A small multiplier can bring the formula down to 0, which would divide by zero below.
    if (n < 1) n = 1;
    // Very large loads would take too many batches, so a batch is raised to a fifteenth of the
    // load: 2000 at speed 1 gives 100, 2000 / 100 is 20, and the batch becomes 133.
    if (carried > 1000 && carried / n >= 16) n = std::max(n, carried / 15);
    // Never more than is carried: a single item gives 2 above and is cut to 1.
    return std::min(carried, n);
}

// Sells one batch of one product. The value reaches the caller twice, as the result at once and
// through the callback 0.6 s later, so a caller that pays it out must use only one of them.
HugeNumber GameController::Sell(Merchand* merchand, SellDelegate callback, engine::Transform* fromTransform,
                                float speedMultiplier) {
    if (!merchand) return HugeNumber(0);
    // The first product carried that the merchant buys (an entry kept at 0 has nothing to sell).
    auto it = std::find_if(Inventory.begin(), Inventory.end(), [&](const auto& entry) {
        return entry.second > 0 &&
               std::find(merchand->Crops.begin(), merchand->Crops.end(), entry.first) != merchand->Crops.end();
    });
    if (it == Inventory.end()) return HugeNumber(0);
    CropData* product = it->first;
    int batch = SellBatchSize(it->second, speedMultiplier);
    if (batch <= 0) return HugeNumber(0);
    it->second -= batch;
    // Kept in a local because the entry may be erased further down.
    int left = it->second;

    HugeNumber value = HugeNumber(batch) * GetCropPriceWithInflation(product, nullptr, nullptr);
    FarmSave* save = GameSave();
    if (save && save->HasPet("Cat")) value *= HugeNumber(CatCoinMultiplier);
    // Only a sale made from the merchant's own transform counts towards its sold amount. A null
    // fromTransform does not, though the crop then still flies from the merchant.
    bool atMerchand = fromTransform == merchand->transform();
    if (atMerchand) merchand->AddSoldAmount(value);

    UIController* ui = UIController::Instance();
    if (ui) ui->RefreshInventory(product, left);
    UpdateCropsSave();
    Vector3 from = fromTransform ? fromTransform->position() : merchand->transform()->position();
    if (ui)
        ui->FlyCrop(product, from, 0.6f, 0, false, false, [] {
            if (FarmSoundManager* sounds = FarmSoundManager::Instance())
                sounds->PlayOnce("CropPlop", true, 1, 1, 0.001f);
        });
    // The value comes back on real time, so an ad that stops the game does not hold it.
    engine::Tweens::DelayedCall(
        0.6f,
        [callback = std::move(callback), value] {
            if (callback) callback(value);
        },
        true);
    // A product sold out leaves the inventory now, but its HUD cell stays 0.2 s longer.
    if (left == 0) {
        Inventory.erase(product);
        engine::Tweens::DelayedCall(
            0.2f,
            [product] {
                if (UIController* hud = UIController::Instance()) hud->RemoveCell(product, true);
            },
            true);
    }
    // Once the merchant can take nothing more, the amount gathered over the batches is flushed.
    if (atMerchand && !merchand->CanSellToThisMerchand()) merchand->FlushSoldAmount();
    return value;
}

float GameController::GetSpeedMultiplierForDetectableType(IDetectable* detectable) {
    // Null counts as an ordinary target and gives 1.
    return detectable && dynamic_cast<FieldCell*>(detectable) ? 0.4f : 1.0f;
}

void GameController::SpawnDrop(engine::Transform* drop, std::function<void()> OnComplete, const Vector3& origin) {
    // With a null drop nothing moves and OnComplete is not called.
    if (!drop) return;
    drop->SetPosition(origin);
    Vector3 landing = AroundPoint(origin, 1.75f, 3.25f, 0.25f);
    Hop(drop, landing).OnComplete([OnComplete = std::move(OnComplete)] {
        if (OnComplete) OnComplete();
    });
}

// Under 700 a gem is worth 25, from 700 to 4499 it is worth 50, and from 4500 on 100, which keeps
// the number of gems low: 500 gives 20 gems and 5000 gives 50.
int GameController::HCPackGemValue(int amount) { return amount >= 4500 ? 100 : amount < 700 ? 25 : 50; }

void GameController::GiveHCPack(int amount) {
    int gemValue = HCPackGemValue(amount);
    int gems = amount / gemValue;
    if (AnalyticsManager* analytics = AnalyticsManager::Instance())
        analytics->TrackResourceEvent(ResourceFlowType::Source, ResourceEventType::Purchase, static_cast<float>(amount),
                                      "Shop");
    // The gems carry the money: the balance is credited as each one lands, not here.
    SpawnHCDrop(gems, PlayerPosition(), false, gemValue);
}

// amount counts gems, not currency; dropValue is what each adds to the balance. The gems start at
// startPos but land in a ring of 3 to 4 units around the player.
void GameController::SpawnHCDrop(int amount, const Vector3& startPos, bool toPiggyBank, int dropValue) {
    engine::GameObject* prefab = HCDrop.get();
    if (amount <= 0 || !prefab) return;
    uint32_t ground = engine::LayerMask::GetMask({"Ground"});
    for (int i = 0; i < amount; ++i) {
        engine::GameObject* gem = engine::GameObject::Instantiate(prefab, startPos, engine::Quaternion::identity());
        TriggerHaptics(HapticFeedbackType::ImpactMedium);
        Vector3 landing;
        // Up to 15 points are tried until one has ground below it; if none has, the last one is
        // used.
        for (int attempt = 0; attempt < 15; ++attempt) {
            landing = AroundPoint(PlayerPosition(), 3, 4, 0.4f);
            engine::RaycastHit hit;
            if (engine::Physics::Raycast(engine::Ray(landing, Vector3::down()), hit, 1000, ground)) break;
        }
        engine::Ref<farm::HCDrop> drop(gem->GetComponent<farm::HCDrop>());
        Hop(gem->transform(), landing)
            .OnStart([] {
                if (FarmSoundManager* sounds = FarmSoundManager::Instance())
                    sounds->PlayOnce("ItemDropPlop", true, 1, 1, 0.0001f);
            })
            .OnComplete([drop, toPiggyBank, dropValue] {
                // The gem may have been destroyed during its hop, so the Ref is read again on
                // landing.
                farm::HCDrop* d = drop.get();
                if (!d) return;
                // dropValue plays no part on the way to the piggy bank.
                if (toPiggyBank)
                    d->AddToPiggyBank();
                else
                    d->AddToHCBalance(dropValue);
            });
    }
}

void GameController::TestSpawnDiamond(int amount, bool toPiggyBank) {
    SpawnHCDrop(amount, PlayerPosition(), toPiggyBank, 1);
}

}  // namespace farm
