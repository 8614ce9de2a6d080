// What an animal gives. Sections: 1. the drops, 2. passing-by animals, 3. the passing-by bonus.
#include <string>

#include "characters/AnimalController.h"
#include "characters/CameraRig.h"
#include "characters/PlayerController.h"
#include "engine/core/GameObject.h"
#include "engine/services/Random.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"
#include "farm/CropData.h"
#include "farm/FarmSave.h"
#include "farm/GameController.h"
#include "framework/FarmSoundManager.h"
#include "ui/FieldSign.h"
#include "ui/UIController.h"
#include "world/CoinDrop.h"
#include "world/Drop.h"

namespace farm {

using namespace engine;

// ---------------------------------------------------------------------------------------------- 1. the drops

void AnimalController::DropLoot(float delay, Transform* fromTransform, bool forceMax) {
    // The start transform is held as a Ref because DropStep reads it only after the delay, when it
    // may be gone.
    Ref<Transform> from(fromTransform ? fromTransform : transform());
    // The collection counts from this moment, not from when the produce is thrown, so the animal
    // is already collected during the delay.
    LastCollected = DateTime::Now();
    // Moves the last check as far back as a float goes, so the age of the cached ready answer
    // exceeds any interval between checks.
    _lastTimeReadyChecked = -std::numeric_limits<float>::max();
    Ref<AnimalController> self(this);
    Tweens::DelayedCall(delay, [self, from, forceMax] {
        if (self) self->DropStep(from, forceMax);
    }).SetLink(gameObject());
    // Saved at once: closing the game during the delay leaves the collection on record.
    UpdateSave();
}

void AnimalController::DropStep(Ref<Transform> from, bool forceMax) {
    // A cash bonus takes the place of produce. CollectAdUX must run before the reset because it
    // copies the bonus out of the field.
    if (CashBonus > HugeNumber(0)) {
        CollectAdUX();
        CashBonus = HugeNumber(0);
        return;
    }
    if (!Loot) return;
    const int n = forceMax ? Loot->DropAmount.Max : Loot->DropAmount.GetRandom();
    FarmSave* save = GameController::GameSave();
    // With n = 3 and a multiplier of 2 this gives 6 drops: 0 to 2 are plain, 3 to 5 carry the
    // bonus mark. A missing save counts as a multiplier of 1.
    const AnimalRules::LootDrops drops = AnimalRules::DropsFor(n, save ? save->AnimalLootMultiplier : 1);
    GameController* gc = GameController::Instance();
    const Vector3 origin = from ? from->position() : transform()->position();
    for (int i = 0; i < drops.total; ++i) {
        Drop* drop = MakeCropDrop(Loot);
        if (!drop) continue;
        drop->Init(Loot, i >= drops.plain);
        drop->transform()->SetPosition(origin);
        if (dynamic_cast<SpriteDrop*>(drop)) drop->transform()->SetLocalScale(Vector3::one() * Loot->DropSpriteScale);
        Ref<Drop> ref(drop);
        auto collect = [ref] {
            if (ref) ref->Collect(0.2f, 1);
        };
        // Without a game controller there is no flight to wait for, so the drop is collected on
        // the spot.
        if (gc)
            gc->SpawnDrop(drop->transform(), collect, origin);
        else
            collect();
        // One plop per drop, 0.1 s apart: six drops sound from 0 to 0.5 s. The call is not linked
        // to the animal, so the sounds go on if it disappears.
        Tweens::DelayedCall(static_cast<float>(i) * 0.1f, [] {
            if (FarmSoundManager* s = FarmSoundManager::Instance())
                s->Play("CropPlop", true, 1.0f, Random::Range(0.8f, 1.2f));
        });
    }
}

// ---------------------------------------------------------------------------------- 2. passing-by animals

void AnimalController::Start() {
    // Other animals get their Init from the parcel, so only a passing-by one sets itself up here.
    if (!IsPassingByAnimal) return;
    _isRegistered = true;
    ++_passingbyAnimals;
    Init(false);
}

void AnimalController::DestroyPassingBy() {
    if (FieldSign* s = _sign.get()) GameObject::Destroy(s->gameObject());
    _sign = {};
    _signIsVisible = false;
    // The flag pairs the count in Start with a single decrement, so a second call cannot lower the
    // shared total twice.
    if (_isRegistered) {
        _isRegistered = false;
        --_passingbyAnimals;
    }
    GameObject::Destroy(gameObject());
}

// ------------------------------------------------------------------------------------- 3. the passing-by bonus

// The bonus is offered through the rewarded-ad screen; the animal stands still meanwhile, and runs off
// silently once the offer is over, watched or not.
void AnimalController::CollectAdUX() {
    // Copied by value: DropStep zeroes CashBonus as soon as this method returns, while the ad may
    // answer much later.
    const HugeNumber bonus = CashBonus;
    const std::string text = "+" + bonus.ToString();
    // Both flags are static, so they hold for every animal until this offer is over.
    _preventFleeing = true;
    _collectingPassingBy = true;
    StopFleeing();
    // Sets three idle waits instead of one, 12 s with the default DecisionTime of 4.
    _decisionTimer = 3 * DecisionTime;
    if (FarmSoundManager* s = FarmSoundManager::Instance(); s && !AnimalScream.empty())
        s->PlayOnce(AnimalScream, false, 1, 1, 7);
    GameController* gc = GameController::Instance();
    if (PlayerController* farmer = gc ? gc->Player.get() : nullptr) farmer->SetIdleMode(true);
    if (CameraRig* rig = CameraRig::Instance()) {
        rig->Target = Ref<Transform>(transform());
        rig->SetDistance(4.4f, 0.3f, Ease::InOutQuad, true);
        rig->SetXRotation(48, 0.3f, Ease::InOutQuad, true);
        rig->SetYRotation(-20, 0.75f, Ease::InOutQuad, true);
        rig->SetOffset(Vector3::up() * -0.2f, 0.3f, Ease::InOutQuad, true);
    }
    Ref<AnimalController> self(this);
    // Runs when the offer ends. It first gives back the farmer, the game screen and the camera,
    // which do not depend on the animal, and only then looks at whether the animal still exists.
    auto done = [self, bonus, text](bool watched) {
        GameController* gc = GameController::Instance();
        PlayerController* farmer = gc ? gc->Player.get() : nullptr;
        if (farmer) farmer->SetIdleMode(false);
        if (UIController* ui = UIController::Instance()) {
            if (ui->GameScreen) ui->GameScreen->SetActive(true);
        }
        if (CameraRig* rig = CameraRig::Instance()) {
            if (farmer) rig->Target = Ref<Transform>(farmer->transform());
            if (gc) rig->SetCameraPreset(gc->GamePreset, 0.5f, Ease::OutQuad, true);
        }
        // With the animal gone there is nobody to pay or to run off, but the shared flags must
        // still be cleared or they would stay set for the other animals.
        if (!self) {
            _preventFleeing = false;
            _collectingPassingBy = false;
            return;
        }
        Tweens::DelayedCall(0.25f, [self, bonus, text, watched] {
            if (!self) return;
            if (watched) self->PayBonus(bonus, text);
            // The flags are cleared before Flee, so the animal does not try to run while fleeing
            // is still barred.
            Tweens::DelayedCall(0.2f, [self] {
                _preventFleeing = false;
                _collectingPassingBy = false;
                if (self) self->Flee(false);
            }).SetLink(self->gameObject());
        }).SetLink(self->gameObject());
    };
    // With no ad service, done runs inside this call: the idle mode and camera target set above
    // are undone at once and nothing is paid.
    if (ShowAdUX)
        ShowAdUX(text, RVTrackingID, done);
    else
        done(false);
}

// Twenty coins burst out of the animal, each worth a twentieth of the bonus.
void AnimalController::PayBonus(const HugeNumber& bonus, const std::string& text) {
    GameController* gc = GameController::Instance();
    if (FarmSoundManager* s = FarmSoundManager::Instance()) s->Play("Money", false, 1, 1);
    PlayerController* farmer = gc ? gc->Player.get() : nullptr;
    // The farmer's place is read now, so the text pops up there 0.2 s later even if he has moved
    // on; without a farmer it uses the animal's place.
    Vector3 farmerAt = farmer ? farmer->transform()->position() : transform()->position();
    Tweens::DelayedCall(0.2f, [text, farmerAt] {
        if (UIController* ui = UIController::Instance()) ui->SpawnPoppingText(text, farmerAt + Vector3::up());
    });
    // A bonus of 100 makes 20 coins of 5.
    const HugeNumber quantum = bonus / HugeNumber(20);
    Vector3 at = transform()->position();
    at.y = 0;
    for (int i = 0; i < 20; ++i) {
        // The member CoinDrop hides the class of the same name here, hence the farm:: in front of
        // the type.
        farm::CoinDrop* tpl = CoinDrop.get();
        // This is tested on each pass, so twenty passes without a coin template add up to the full
        // bonus.
        if (!tpl || !gc) {
            // Without a coin to throw the bonus is still paid.
            if (gc) gc->AddMoney(quantum);
            continue;
        }
        auto* coin = GameObject::Instantiate(tpl->gameObject())->GetComponent<farm::CoinDrop>();
        if (!coin) continue;
        Ref<farm::CoinDrop> ref(coin);
        // The money travels with the coin: its share is handed to Collect when the callback runs,
        // not when the coin is thrown.
        gc->SpawnDrop(
            coin->transform(),
            [ref, quantum] {
                if (ref) ref->Collect(quantum, 0.2f);
            },
            at);
    }
}

}  // namespace farm
