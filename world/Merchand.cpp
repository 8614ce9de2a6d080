// Merchants: the selling frame, the coin of each batch, the visit total, the sign, the bubble and the dance.

#include "world/Merchand.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/services/Random.h"
#include "engine/time/Time.h"
#include "engine/tween/TransformTweens.h"
#include "characters/PlayerController.h"
#include "farm/CropData.h"
#include "farm/GameController.h"
#include "framework/FarmSoundManager.h"
#include "ui/FieldSign.h"
#include "ui/UIController.h"
#include "world/CoinDrop.h"
#include "world/MerchandBubble.h"
#include "world/Parcel.h"

namespace farm {

using namespace engine;

// Sells the crops a merchant accepts while a character touches it, and switches between its sign,
// speech bubble and dance. Interact raises a contact flag and runs SellFrame, which either passes
// the sale to the controller, with a callback that throws a coin, or opens the shared bubble
// listing the wanted crops. FrameUpdate, run from LateUpdate, uses up the contact flag, closes an
// expired bubble and picks the animation. The flag therefore has to be raised anew by each
// contact. A copy takes the template's settings and none of this running state.
Merchand::Merchand(const Merchand& other)
    : Component(other),
      MerchandPos(other.MerchandPos),
      CoinDropTemplate(other.CoinDropTemplate),
      Anim(other.Anim),
      SignPrefab(other.SignPrefab),
      Crops(other.Crops),
      HappyDuration(other.HappyDuration) {}

void Merchand::Interact(Component* sender) {
    // Raised before selling because closing the bubble reads it to decide whether the sign may
    // come back.
    _isInterracting = true;
    SellFrame(sender, nullptr, 1.0f);
}

bool Merchand::CanSellToThisMerchand() const {
    GameController* gc = GameController::Instance();
    if (!gc) return false;
    for (CropData* c : Crops) {
        // Looks up without inserting, so crops the farmer never had don't gain empty entries; an
        // entry of zero doesn't count as stock.
        auto it = gc->Inventory.find(c);
        if (it != gc->Inventory.end() && it->second > 0) return true;
    }
    return false;
}

HugeNumber Merchand::SellFrame(Component* sender, Transform* fromTransform, float speedMultiplier) {
    // A null origin means the merchant's own place; otherwise the coins start from the given
    // transform.
    if (!fromTransform) fromTransform = transform();
    const bool ownPlace = fromTransform == transform();
    GameController* gc = GameController::Instance();
    const float now = Time::time();
    if (gc && CanSellToThisMerchand() && gc->GetInventoryTotalCount() > 0) {
        SetIsShowingBubble(false);
        // Must follow the bubble's closing, which can bring the sign back when the sale didn't
        // come through Interact.
        SetSignIsVisible(false);
        // The column shows what is left to sell, not what it would fetch.
        if (UIController* ui = UIController::Instance()) ui->CloseInventoryGains();
        // Pushed forward on every selling frame, so the bubble stays away for 2.5 s after the last
        // sale instead of opening the moment the stock runs out.
        _dontShowBubbleBefore = now + 2.5f;
        // Restarted on every selling frame, so the dance goes on for HappyDuration after the last
        // one.
        _danceStart = now;
        Ref<Merchand> self(this);
        Ref<Transform> from(fromTransform);
        return gc->Sell(
            this,
            [self, from](const HugeNumber& money) {
                // The origin may be gone by the time a coin is thrown; the merchant's own position
                // then stands in.
                if (self) self->SpawnCoin(money, from ? from.get() : self->transform());
            },
            fromTransform, speedMultiplier);
    }
    if (now > _dontShowBubbleBefore) {
        // At its own place each contact renews the expiry, so the bubble closes a second after the
        // last one. For another origin the expiry is already past, and the FrameUpdate call below
        // closes the bubble again.
        _hideBubbleAfter = ownPlace ? now + 1.0f : now - 1.0f;
        SetIsShowingBubble(true);
        FrameUpdate();
    }
    return HugeNumber(0);
}

void Merchand::SpawnCoin(const HugeNumber& value, Transform* from) {
    // One pulse per visit: the first coin gives it, a frame without contact re-arms it.
    if (!_triggeredSellHaptics) GameController::TriggerHaptics(HapticFeedbackType::ImpactMedium);
    _triggeredSellHaptics = true;
    GameObject* tpl = CoinDropTemplate.get();
    Vector3 p = from ? from->position() : transform()->position();
    GameObject* coin = tpl ? GameObject::Instantiate(tpl, p, Quaternion::identity()) : GameObject::Create("Coin");
    // Without a template the coin is a bare object, so its position and its CoinDrop have to be
    // added here.
    if (!tpl) {
        coin->transform()->SetPosition(p);
        coin->AddComponent<CoinDrop>();
    }
    float a = Random::Range(0.0f, 360.0f) * 3.14159265f / 180.0f;
    float d = Random::Range(1.0f, 2.0f);
    // Picks a landing point 1 to 2 units away in any direction and 0.25 above the origin: an angle
    // of 90 degrees and a distance of 1.5 land it 1.5 units along +x.
    Vector3 l = p + Vector3(std::sin(a), 0, std::cos(a)) * d + Vector3(0, 0.25f, 0);
    Transform* t = coin->transform();
    Sequence s = Tweens::NewSequence();
    s.Append(DOMoveY(t, l.y + 2, 0.3f).SetEase(Ease::OutQuad));
    s.Append(DOMoveY(t, l.y, 0.3f).SetEase(Ease::InQuad));
    s.Append(DOMoveY(t, l.y + 1, 0.2f).SetEase(Ease::OutQuad));
    s.Append(DOMoveY(t, l.y, 0.2f).SetEase(Ease::InQuad));
    // The sideways moves run beside the two bounces, whose steps of 0.3, 0.3, 0.2 and 0.2 s add up
    // to the same 1 s; change one and the coin slides after landing or stops in mid-bounce.
    s.Insert(0, DOMoveX(t, l.x, 1.0f).SetEase(Ease::Linear));
    s.Insert(0, DOMoveZ(t, l.z, 1.0f).SetEase(Ease::Linear));
    // A random wait of up to 0.2 s keeps coins thrown together from bouncing in step.
    s.SetDelay(Random::Range(0.0f, 0.2f));
    s.SetLink(coin);
    Ref<GameObject> ref(coin);
    s.OnComplete([ref, value] {
        if (ref)
            if (auto* c = ref->GetComponent<CoinDrop>()) c->Collect(value, 0.2f);
    });
}

void Merchand::FlushSoldAmount() {
    if (!(_soldAmount > HugeNumber(0))) return;
    // The visit's money pops over the farmer's head, where it was earned.
    std::string text = "+" + _soldAmount.ToString(1, true);
    // The text is fixed before the total is reset below, while the farmer is looked up when the
    // delay ends, so the popup appears where he stands by then.
    Tweens::DelayedCall(0.2f, [text] {
        GameController* gc = GameController::Instance();
        PlayerController* farmer = gc ? gc->Player.get() : nullptr;
        if (UIController* ui = UIController::Instance(); ui && farmer)
            ui->SpawnPoppingText(text, farmer->transform()->position() + Vector3::up());
    });
    if (auto* s = FarmSoundManager::Instance()) s->PlayOnce("Money", false, 1, 1, 1.0f);
    // Clearing the total makes a repeated call do nothing until more is sold.
    _soldAmount = HugeNumber(0);
}

void Merchand::StartAnimation(bool fromInit) {
    if (fromInit) {
        gameObject()->SetActive(true);
        return;
    }
    // Switching off runs OnDisable, which drops the sign and bubble; switching on again 0.15 s
    // later lets OnEnable decide on the sign afresh before the pop.
    gameObject()->SetActive(false);
    Ref<Merchand> self(this);
    Tweens::DelayedCall(0.15f, [self] {
        if (!self) return;
        self->gameObject()->SetActive(true);
        Parcel::PopTween(self->transform(), nullptr, 1.0f);
    });
}

void Merchand::SetSignIsVisible(bool v) {
    if (v == _signIsVisible) return;
    // Records the wish even when no sign can be made, so asking for the same state again returns
    // early.
    _signIsVisible = v;
    if (v) {
        // The sign lives on the HUD's screen, over the merchant; without a HUD there is none.
        UIController* ui = UIController::Instance();
        GameObject* tpl = SignPrefab.get();
        if (!tpl || !ui || !ui->SignRoot) return;
        FieldSign* sign = GameObject::Instantiate(tpl, ui->SignRoot.get())->GetComponent<FieldSign>();
        if (!sign) return;
        sign->gameObject()->SetActive(true);
        sign->AnimalOffset = SIGN_OFFSET;
        sign->Init(this);
        _sign = sign;
    } else if (FieldSign* sign = _sign.get()) {
        Object::Destroy(sign->gameObject());
        _sign = nullptr;
    }
}

FieldSign* Merchand::Sign() const { return _sign.get(); }

bool Merchand::IsShowingBubble() const {
    MerchandBubble* b = MerchandBubble::Instance();
    // The bubble has one target at a time, so being its target is what counts as showing it.
    return b && b->Target() == transform();
}

void Merchand::SetIsShowingBubble(bool v) {
    MerchandBubble* b = MerchandBubble::Instance();
    // Also protects other speakers: a merchant asked to hide while the bubble belongs to someone
    // else returns here.
    if (!b || v == IsShowingBubble()) return;
    if (v) {
        b->Active(Crops, transform());
        SetSignIsVisible(false);
        return;
    }
    b->Desactive();
    // During contact the sign stays hidden; otherwise it returns if there is something to sell.
    if (_isInterracting)
        SetSignIsVisible(false);
    else if (CanSellToThisMerchand())
        SetSignIsVisible(true);
}

void Merchand::Start() {
    GameController* gc = GameController::Instance();
    if (gc && gc->HideMarchands) {
        if (Animator* a = Anim.get()) a->gameObject()->SetActive(false);
        return;
    }
    if (CanSellToThisMerchand()) SetSignIsVisible(true);
}

// Stock may have changed while the merchant was off, so the sign is decided again.
void Merchand::OnEnable() { SetSignIsVisible(CanSellToThisMerchand()); }

void Merchand::OnDisable() {
    // Frees the shared bubble, which would otherwise stay open on a merchant that is switched off.
    if (IsShowingBubble())
        if (MerchandBubble* b = MerchandBubble::Instance()) b->Desactive();
    SetSignIsVisible(false);
}

void Merchand::LateUpdate() { FrameUpdate(); }

void Merchand::FrameUpdate() {
    const float now = Time::time();
    if (!_isInterracting) {
        if (CanSellToThisMerchand()) {
            if (_soldAmount > HugeNumber(0)) {
                FlushSoldAmount();
                SetSignIsVisible(true);
            }
        } else {
            SetSignIsVisible(false);
        }
        _triggeredSellHaptics = false;
    }
    // Lowered only after the check above has read it, so the next pass sees contact only if
    // Interact ran in between.
    _isInterracting = false;
    if (IsShowingBubble() && now >= _hideBubbleAfter) {
        if (MerchandBubble* b = MerchandBubble::Instance()) b->Desactive();
        if (GameController* gc = GameController::Instance()) gc->CheckAdEvents();  // the speech ended: a break
    }
    bool dancing = now < _danceStart + HappyDuration;
    // Crossfades only when the state changes; starting the blend on every frame would keep it from
    // finishing.
    if (dancing != _isDancing) {
        _isDancing = dancing;
        if (Animator* a = Anim.get()) a->CrossFade(dancing ? "Happy" : "Idle", 0.2f, 0);
    }
}

}  // namespace farm
