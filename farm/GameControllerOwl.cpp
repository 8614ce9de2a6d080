// The owl guide: the parcels offered for unlocking, the cheapest of them (it blinks on the mini-map), and
// the owl that comes to point the player at it when the player pays into a much dearer parcel far away.
// Sections: the unlockable list, the wrong-purchase test, summoning and revoking, the landing point.

#include <algorithm>
#include <cmath>

#include "characters/PlayerController.h"
#include "characters/SceneLayers.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/services/Log.h"
#include "engine/time/Clock.h"
#include "engine/tween/Tween.h"
#include "farm/GameController.h"
#include "framework/LocalizationManager.h"
#include "world/KaeporaGaebora.h"
#include "world/Parcel.h"
#include "world/Producers.h"
#include "world/WorldController.h"

namespace farm {

using namespace engine;

namespace {
// Keeps the unlockable parcels sorted so that the front one can blink, and sends an owl when a
// payment looks like a poor choice. PlayerIsBuyingWrongParcel gathers the facts, ShouldSummonOwl
// judges them without touching any state, and SummonKaeporaGaebora replaces the current owl, picks
// a landing point and starts the flight. _currentOwl tracks one owl at a time, and
// _nextInvocationTime spaces the summons, including those from the final sections' hooks.
constexpr float OWL_MIN_DISTANCE = 36;
constexpr double OWL_MIN_CHEAPEST_PRICE = 100;
constexpr double OWL_MIN_PRICE_RATIO = 3.2;
constexpr int OWL_SECTION_EXCLUDED = 900;

std::string Localized(const char* key) {
    LocalizationManager* loc = LocalizationManager::Instance();
    return loc ? loc->Localize(key) : key;
}
}  // namespace

// ---- the unlockable list ----

void GameController::SubscribeParcelToUnlockableParcels(Parcel* p) {
    // Sections numbered 900 and up never enter the list, and a parcel already in it is not added
    // twice.
    if (!p || p->SectionIndex >= OWL_SECTION_EXCLUDED) return;
    for (const Ref<Parcel>& r : _unlockableParcels)
        if (r.get() == p) return;
    _unlockableParcels.emplace_back(p);
    RefreshCheapestParcel();
}

void GameController::UnsubscribeParcelToUnlockableParcels(Parcel* p) {
    auto it = std::find_if(_unlockableParcels.begin(), _unlockableParcels.end(),
                           [p](const Ref<Parcel>& r) { return r.get() == p; });
    if (it == _unlockableParcels.end()) return;
    _unlockableParcels.erase(it);
    RefreshCheapestParcel();
}

void GameController::ClearUnlocakbleParcelList() { _unlockableParcels.clear(); }

Parcel* GameController::CheapestParce() const { return _cheapestParcel.get(); }

KaeporaGaebora* GameController::CurrentOwl() const { return _currentOwl.get(); }

// Parcels whose land price the balance covers come first, and the money price decides only within
// each group. With a land balance of 5, a parcel asking 3 land and 900 money goes before one
// asking 8 land and 100 money.
bool GameController::CheaperParcel(int landPriceA, const HugeNumber& priceA, int landPriceB, const HugeNumber& priceB,
                                   int landBalance) {
    bool payableA = landPriceA <= landBalance, payableB = landPriceB <= landBalance;
    if (payableA != payableB) return payableA;
    return priceA < priceB;
}

void GameController::RefreshCheapestParcel() {
    // Parcels gone with their island are forgotten.
    std::erase_if(_unlockableParcels, [](const Ref<Parcel>& r) { return !r; });
    FarmSave* save = GameSave();
    WorldSave* world = save ? save->CurrentWorld() : nullptr;
    // Without a world the balance counts as 0, so only parcels with no land price rank as payable.
    int land = world ? world->LandBalance() : 0;
    // The comparison dereferences both refs, so dead ones must be erased before this. A stable
    // sort keeps equal parcels in order, so the blink does not jump between them.
    std::stable_sort(_unlockableParcels.begin(), _unlockableParcels.end(), [land](const Ref<Parcel>& a, const Ref<Parcel>& b) {
        return CheaperParcel(a->LandUnlockPrice, a->UnlockPrice, b->LandUnlockPrice, b->UnlockPrice, land);
    });
    if (_unlockableParcels.empty()) return;
    // Stopping comes before starting: when the same parcel stays cheapest, the reverse order would
    // leave it dark.
    if (Parcel* previous = _cheapestParcel.get()) previous->POIStopBlink();
    _cheapestParcel = _unlockableParcels.front();
    _cheapestParcel->POIBlink();
}

// ---- the wrong-purchase test ----

float GameController::GetManahattanDistance(const Vector3& a, const Vector3& b) {
    // Height is ignored: from x 0, z 0 to x 20, z 16 the distance is 36, just enough for
    // OWL_MIN_DISTANCE.
    return std::fabs(b.x - a.x) + std::fabs(b.z - a.z);
}

bool GameController::ShouldSummonOwl(const WrongParcelCase& c) {
    if (!c.tutoFinished) return false;
    if (c.money > c.stillNeeded) return false;  // a player who can pay at once is left alone
    if (c.owlAtCurrent) return false;
    // A negative distance means no owl stands at another parcel; one closer than 36 is near enough
    // to serve here too.
    if (c.otherOwlDistance >= 0 && c.otherOwlDistance < OWL_MIN_DISTANCE) return false;
    if (c.cheapestPrice < HugeNumber(OWL_MIN_CHEAPEST_PRICE)) return false;
    // The price floor above keeps the divisor well away from zero. Prices of 330 against 100 give
    // 3.3 and pass; 300 against 100 give 3 and fail.
    if (!(c.currentPrice.Ratio(c.cheapestPrice) > OWL_MIN_PRICE_RATIO)) return false;
    return c.distance >= OWL_MIN_DISTANCE;
}

void GameController::PlayerIsBuyingWrongParcel(Parcel* current, Parcel* cheapest) {
    FarmSave* save = GameSave();
    WorldSave* world = save ? save->CurrentWorld() : nullptr;
    if (!current || !cheapest || !world) return;
    KaeporaGaebora* owl = _currentOwl.get();
    Parcel* owlParcel = owl ? owl->Parcel.get() : nullptr;
    const Vector3 at = current->transform()->position();
    // The values are matched to the fields by position, so their order must follow
    // WrongParcelCase. The amount still needed includes inflation and what the wallet already
    // holds, while the ratio compares the plain unlock prices.
    WrongParcelCase c{save->TutoFinished,
                      world->Balance,
                      current->UnlockPriceWithInflation() - current->WalletAmount(),
                      owlParcel == current,
                      owlParcel && owlParcel != current
                          ? GetManahattanDistance(owlParcel->transform()->position(), at)
                          : -1.0f,
                      current->UnlockPrice,
                      cheapest->UnlockPrice,
                      GetManahattanDistance(cheapest->transform()->position(), at)};
    if (!ShouldSummonOwl(c)) return;
    Log::Message("The owl comes because, distance to cheapest (" + cheapest->gameObject()->name() + ") is " +
                 std::to_string(c.distance) + "and the price difference is" +
                 std::to_string(current->UnlockPrice.Ratio(cheapest->UnlockPrice)));
    // The owl flies to the parcel being paid for, where the player is; only its message points
    // towards the cheapest one.
    SummonKaeporaGaebora(Localized(cheapest->Index().x < current->Index().x ? "OwlMsgWest" : "OwlMsgEast"), current,
                         nullptr);
}

// ---- summoning and revoking ----

void GameController::SummonKaeporaGaebora(const std::string& message, Parcel* toParcel,
                                          std::function<void()> callbackOnLand) {
    if (!toParcel) return;
    KaeporaGaebora* old = _currentOwl.get();
    // An owl still on its way to another parcel is not called off.
    if (old && old->IsJoiningPlayer() && old->Parcel.get() != toParcel) return;
    // All refusals come before the old owl flees, so a refused summon leaves it in place;
    // callbackOnLand is then not called.
    if (Clock::Now() < _nextInvocationTime) return;
    GameObject* prefab = OwlPrefab.get();
    if (!prefab) return;
    Log::Message("The owl comes to help the player");
    if (old) old->Flee();
    _currentOwl = {};

    Vector3 target = toParcel->transform()->position();
    Vector3 farmer = PlayerPosition();
    std::optional<Vector3> bridge;
    Vector3 axis = Vector3::right();
    if (WorldController* wc = WorldController::Instance())
        if (Parcel* under = wc->GetParcelAtPosition(farmer.x, farmer.z); under && under->IsBridge) {
            bridge = under->transform()->position();
            axis = under->transform()->right();
        }
    Vector3 landing = OwlLandingPos(target, farmer, bridge, axis,
                                    [this](const Vector3& p) { return IsOwlLandingSpot(p); });
    GameObject* made = GameObject::Instantiate(prefab, ComputeOwlSpawnPos(landing), Quaternion::identity());
    KaeporaGaebora* owl = made->GetComponent<KaeporaGaebora>();
    if (!owl) {
        Log::Error("GameController> the owl's template has no KaeporaGaebora");
        GameObject::Destroy(made);
        return;
    }
    _currentOwl = Ref<KaeporaGaebora>(owl);
    owl->Parcel = Ref<Parcel>(toParcel);
    // Counted only once an owl is made: after a summon at 12:00:00, the next is accepted from
    // 12:00:10.
    _nextInvocationTime = Clock::Now().AddSeconds(10);
    owl->Init(message);
    owl->ComeToParcel(landing, std::move(callbackOnLand));
}

// The hooks look up the controller at each call instead of capturing it, so they do nothing when
// there is none.
void GameController::PlugOwlIntoFinalSections() {
    SectionFinal::IsOwlPresent = [] {
        GameController* gc = Instance();
        return gc && gc->CurrentOwl();
    };
    SectionFinal::SummonOwl = [](const std::string& message, Parcel* target) {
        if (GameController* gc = Instance()) gc->SummonKaeporaGaebora(message, target, nullptr);
    };
}

void GameController::RevokeKaeporaGaebora(bool instant) {
    KaeporaGaebora* owl = _currentOwl.get();
    if (!owl) return;
    if (instant)
        GameObject::Destroy(owl->gameObject());
    else
        owl->Flee();
    // A fleeing owl stops being the current one at once, though its object may still be in flight.
    _currentOwl = {};
}

// ---- the landing point ----

Vector3 GameController::OwlLandingPos(const Vector3& target, const Vector3& farmer,
                                      const std::optional<Vector3>& bridgePos, const Vector3& bridgeAxis,
                                      const std::function<bool(const Vector3&)>& isLandingSpot) {
    Vector3 d(farmer.x - target.x, 0, farmer.z - target.z);
    // A farmer exactly at the target gives no direction; zero is kept so that the points below
    // stay finite.
    d = d.sqrMagnitude() > 0 ? d.normalized() : Vector3::zero();
    // With the farmer almost straight down the z axis, the owl lands 1.5 beyond the target,
    // untested. A farmer at (1, 0, -10) from the target gives d of about (0.1, 0, -0.995) and
    // takes this branch.
    if (d.z < -0.5f && std::fabs(d.x) < 0.2f) return target + Vector3(0, 0, 1.5f);
    if (bridgePos) return *bridgePos + bridgeAxis * 1.8f + Vector3(0, 1.2f, 0);
    auto level = [&](Vector3 p) {
        p.y = target.y;
        return p;
    };
    // With the target at the origin and the farmer along +x, d is (1, 0, 0) and the first try is
    // (6, 0, 6).
    Vector3 first = level(target + d * 6 + Vector3(0, 0, 6));
    if (isLandingSpot(first)) return first;
    Vector3 mid = target + d * 8;
    Vector3 across(d.z, 0, -d.x);
    // In the same example this tries ten points from (8, 0, -6) to (8, 0, 6), stepping over the
    // middle (8, 0, 0), which the next loop tests first on its way to (14, 0, 0).
    for (int i = 0; i <= 9; ++i) {
        Vector3 p = level(Vector3::Lerp(mid + across * 6, mid - across * 6, i / 9.0f));
        if (isLandingSpot(p)) return p;
    }
    for (int j = 0; j <= 5; ++j) {
        Vector3 p = level(Vector3::Lerp(mid, target + d * 14, j / 5.0f));
        if (isLandingSpot(p)) return p;
    }
    // With every candidate taken, the target itself is used without a test.
    return target;
}

bool GameController::IsOwlLandingSpot(const Vector3& landingPos) const {
    // Triggers count: a spot in a tree's or a field's volume is taken (the owl would stand inside it).
    uint32_t mask = ~((1u << SceneLayers::GROUND) | (1u << SceneLayers::MINIMAP));
    RaycastHit hit;
    // A thin sphere dropped from height 100 must hit nothing; the ground is masked out because it
    // would otherwise fail every spot.
    return !Physics::SphereCast(Vector3(landingPos.x, 100, landingPos.z), 0.2f, Vector3::down(), hit, 1000, mask,
                                QueryTriggerInteraction::Collide);
}

// Starts 5 above the landing point and 6.5 to the side away from the farmer: landing at x 4 with
// the farmer at x 0 gives x 10.5. Equal x values go left.
Vector3 GameController::ComputeOwlSpawnPos(const Vector3& landingPos) const {
    Vector3 farmer = PlayerPosition();
    return landingPos + Vector3::up() * 5 + (landingPos.x > farmer.x ? Vector3::right() : Vector3::left()) * 6.5f;
}

}  // namespace farm
