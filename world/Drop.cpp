// Drops: crop drops (sprite and 3D), the common throw, coins, gems and the bonus item.

#include "world/Drop.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/routine/Routine.h"
#include "engine/services/Random.h"
#include "engine/tween/TransformTweens.h"
#include "characters/CameraRig.h"
#include "characters/PlayerController.h"
#include "farm/CropData.h"
#include "farm/GameController.h"
#include "framework/FarmSoundManager.h"
#include "ui/UIController.h"
#include "world/CoinDrop.h"
#include "world/WorldController.h"

namespace farm {

using namespace engine;

namespace {
engine::Routine AtEndOfFrame(std::function<void()> then) {
    co_await WaitForEndOfFrame();
    then();
}

// What a collection has finished with goes once the frame is over, so that whatever else this frame
// does with it (the icon taking off from it, a neighbour's read) still finds it in place. An object
// that cannot run a routine any more goes at once.
void GoAtEndOfFrame(Component* owner, std::function<void()> go) {
    if (!owner->isActiveAndEnabled()) {
        go();
        return;
    }
    Routines::Start(owner, AtEndOfFrame(std::move(go)));
}
}  // namespace

// ---------------------------------------------------------------------------------------- crop drops

void Drop::Init(CropData* type, bool bonusDrop) { _type = type; }

void Drop::Collect(float delay, int value) {
    Ref<Drop> self(this);
    Tweens::DelayedCall(delay, [self, value] {
        if (!self) return;
        CropData* type = self->_type;
        if (auto* gc = GameController::Instance(); gc && type) {
            gc->AddToInventory(type, value, false);
            gc->UpdateCropsSave();
        }
        // The value is booked; the icon's flight from the drop to its cell is its picture.
        auto plop = [] {
            if (auto* s = FarmSoundManager::Instance()) s->PlayOnce("ItemDropPlop", true, 1, 1, 0.001f);
        };
        UIController* ui = UIController::Instance();
        if (ui && type) {
            Transform* center = self->DropCenter ? self->DropCenter.get() : self->transform();
            ui->FlyCrop(type, center->position(), 0.6f, 0, true, type->DropSpriteScale != 1.0f, plop);
        } else {
            plop();
        }
        GoAtEndOfFrame(self.get(), [self] {
            if (self) self->DestroyDrop();
        });
    }).SetLink(gameObject());
}

void Drop::Attract(Transform* target, std::function<void()> onDropReachedTargetEvent) {
    Ref<Drop> self(this);
    Ref<Transform> to(target);
    Vector3 start = transform()->position();
    Tweens::To<float>(
        [] { return 0.0f; },
        [self, to, start](const float& v) {
            if (!self || !to) return;
            float t = std::clamp(v, 0.0f, 1.0f);
            float arc = 1.0f - (2.0f * v - 1.0f) * (2.0f * v - 1.0f);
            self->transform()->SetPosition(start + (to->position() - start) * t + Vector3::up() * 2.0f * arc);
        },
        1.0f, 0.5f)
        .SetEase(Ease::InQuad)
        .SetLink(gameObject())
        .OnComplete([self, done = std::move(onDropReachedTargetEvent)] {
            if (self) self->DestroyDrop();
            if (done) done();
        });
}

void Drop::DestroyDrop() { Object::Destroy(gameObject()); }

void SpriteDrop::Init(CropData* type, bool bonusDrop) {
    if (SpriteRenderer* r = Sprite.get(); r && type) r->SetSprite(type->Icon);
    if (GameObject* plus = BonusPlus.get()) plus->SetActive(bonusDrop);
    if (farm::CameraFacing* facing = CameraFacing.get()) facing->Reset();
    _type = type;
}

void SpriteDrop::DestroyDrop() {
    GameController* gc = GameController::Instance();
    if (gc && gc->SpriteDropsPool) {
        Tweens::Kill(transform());
        gc->SpriteDropsPool->Drop(this);
    } else {
        Object::Destroy(gameObject());
    }
}

Drop* MakeCropDrop(CropData* crop) {
    GameController* gc = GameController::Instance();
    bool use3D = gc && gc->Use3DDrops;
    if (!use3D && crop->HasSpriteVersion && gc && gc->SpriteDropsPool)
        if (SpriteDrop* d = gc->SpriteDropsPool->Grab()) return d;
    if (GameObject* tpl = crop->Drop.get()) {
        GameObject* go = GameObject::Instantiate(tpl);
        if (Drop* d = go->GetComponentInChildren<Drop>()) return d;
        Object::Destroy(go);
    }
    GameObject* go = GameObject::Create(crop->cropName + "Drop");
    return go->AddComponent<Drop>();
}

void ThrowDrop(GameObject* drop, const Vector3& origin, std::function<void()> onLanded, float minDist, float maxDist,
               float up) {
    Vector3 p =
        origin +
        Quaternion::Euler(0, Random::Range(0.0f, 360.0f), 0) * Vector3::forward() * Random::Range(minDist, maxDist) +
        Vector3(0, up, 0);
    Transform* t = drop->transform();
    Sequence s = Tweens::NewSequence();
    s.Append(DOMoveY(t, p.y + 2, 0.3f).SetEase(Ease::OutQuad));
    s.Append(DOMoveY(t, p.y, 0.3f).SetEase(Ease::InQuad));
    s.Append(DOMoveY(t, p.y + 1, 0.2f).SetEase(Ease::OutQuad));
    s.Append(DOMoveY(t, p.y, 0.2f).SetEase(Ease::InQuad));
    s.Insert(0, DOMoveX(t, p.x, 1.0f).SetEase(Ease::Linear));
    s.Insert(0, DOMoveZ(t, p.z, 1.0f).SetEase(Ease::Linear));
    s.SetDelay(Random::Range(0.0f, 0.2f));
    s.SetLink(drop);
    if (onLanded) s.OnComplete(std::move(onLanded));
}

// ---------------------------------------------------------------------------------------------- coins

namespace {
// A coin picture flies from the coin to the money counter ("Coin" on arrival) and the coin goes.
void FlyCoinAway(CoinDrop* coin) {
    if (UIController* ui = UIController::Instance()) ui->FlyCoin(coin->transform()->position(), 0.8f, 0.6f, 0);
    Ref<CoinDrop> ref(coin);
    GoAtEndOfFrame(coin, [ref] {
        if (ref) Object::Destroy(ref->gameObject());
    });
}
}  // namespace

void CoinDrop::Collect(HugeNumber value, float delay) {
    Ref<CoinDrop> self(this);
    Tweens::DelayedCall(2 * delay, [self, value, delay] {
        // The money follows the flying coin on its own timer, so it arrives even once the coin is gone.
        Tweens::DelayedCall(delay + 0.4f, [value] {
            if (auto* gc = GameController::Instance()) gc->AddMoney(value);
        });
        if (self) FlyCoinAway(self.get());
    }).SetLink(gameObject());
}

void CoinDrop::Collect(float delay) {
    Ref<CoinDrop> self(this);
    Tweens::DelayedCall(delay, [self] {
        if (self) FlyCoinAway(self.get());
    });
}

void HCDrop::AddToHCBalance(int SpriteValue) {
    // The gem goes at once; its value arrives with the flying picture.
    auto credit = [SpriteValue] {
        if (auto* s = FarmSoundManager::Instance()) s->PlayOnce("HCCollect", true, 0.4f, 1, 0.001f);
        if (auto* gc = GameController::Instance()) gc->AddHC(SpriteValue);
    };
    if (UIController* ui = UIController::Instance())
        ui->FlySprite(transform()->position(), ui->HCRoot.get(), ui->HCSprite, 0.8f, 0.6f, 0, false, false, credit);
    else
        credit();
    Object::Destroy(gameObject());
}

void HCDrop::AddToPiggyBank() {
    if (auto* gc = GameController::Instance()) gc->AddToPiggyBank(1);
    Object::Destroy(gameObject());
}

// ------------------------------------------------------------------------------------------ bonus item

void BonusItemDrop::Start() {
    Ref<BonusItemDrop> self(this);
    Tweens::DelayedCall(0.5f, [self] {
        if (!self) return;
        self->_isCollectible = true;
        self->AutodestructTween = Tweens::DelayedCall(27.0f, [self] {
                                      if (self) self->Shrink();
                                  }).SetLink(self->gameObject());
    }).SetLink(gameObject());
}

void BonusItemDrop::Shrink() {
    _isCollectible = false;
    Ref<GameObject> go(gameObject());
    DOScale(transform(), 0.2f, 0.3f).SetEase(Ease::InBack).SetLink(gameObject()).OnComplete([go] {
        if (go) Object::Destroy(go.get());
    });
}

void BonusItemDrop::OnTriggerEnter(Collider* other) {
    if (!_isCollectible || !other || !other->GetComponentInParent<PlayerController>()) return;
    AutodestructTween.Kill();
    TriggerBonus();
}

void BonusItemDrop::TriggerBonus() {
    // The offer needs the rewarded-ad screen; without it the item simply goes.
    if (auto* s = FarmSoundManager::Instance()) s->Play("BonusItem");
    Shrink();
}

}  // namespace farm
