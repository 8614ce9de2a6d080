// Buying a parcel: prices, the lock display, the per-frame donation and the unlock sequence.

#include <algorithm>
#include <unordered_map>

#include "characters/AnimalController.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/services/Random.h"
#include "engine/time/Time.h"
#include "engine/tween/TransformTweens.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "farm/CropData.h"
#include "farm/FarmSave.h"
#include "farm/GameController.h"
#include "ui/UIController.h"
#include "framework/FarmSoundManager.h"
#include "ui/TutoManager.h"
#include "online/AnalyticsManager.h"
#include "world/Field.h"
#include "world/Merchand.h"
#include "world/Parcel.h"
#include "world/Producers.h"
#include "world/WorldController.h"

namespace farm {

using namespace engine;

namespace {

// Null until both a save and a world controller exist. Callers below read that as an empty wallet
// or no land, or skip the write, so each use needs its own check.
WorldSave* CurrentWorldSave() {
    FarmSave* save = GameController::GameSave();
    WorldController* wc = WorldController::Instance();
    return save && wc ? save->GetWorldSave(wc->CurrentWorldIndex, true) : nullptr;
}

void PlaySound(const char* name, bool instance = false, float volume = 1, float pitch = 1) {
    if (auto* s = FarmSoundManager::Instance()) s->Play(name, instance, volume, pitch);
}

}  // namespace

// The stored price is a base, multiplied by the current economy inflation: a base of 200 at
// inflation 1.5 costs 300. The sign, the donation and the unlock test all come through here, so
// they agree on the price even if inflation moves while a parcel is half paid. Without a world
// controller the factor is 1.
HugeNumber Parcel::UnlockPriceWithInflation() const {
    WorldController* wc = WorldController::Instance();
    return UnlockPrice * HugeNumber(wc ? wc->EconomyInflation() : 1);
}

// Passes false where SetWalletAmount passes true, and reads a missing record as zero. The
// const_cast is there because Index() is not const.
HugeNumber Parcel::WalletAmount() const {
    WorldSave* ws = CurrentWorldSave();
    if (!ws) return HugeNumber(0);
    auto i = const_cast<Parcel*>(this)->Index();
    ParcelWallet* w = ws->GetWalletForParcel(ParcelPosition(i.x, i.y), false);
    return w ? w->Wallet : HugeNumber(0);
}

void Parcel::SetWalletAmount(const HugeNumber& amount) {
    // An unchanged amount stops here, so writing 0 to a parcel that has no record does not ask for
    // one.
    if (amount == WalletAmount()) return;
    WorldSave* ws = CurrentWorldSave();
    if (!ws) return;
    auto i = Index();
    // Looked up every time: the records live in a list that grows.
    if (ParcelWallet* w = ws->GetWalletForParcel(ParcelPosition(i.x, i.y), true)) w->Wallet = amount;
}

// True only in the frame Interact last took a payment. LateUpdate relies on this, so Interact has
// to run earlier in the same frame for the tick sound and the finer price text to appear.
bool Parcel::InInteraction() const { return _lastFrameDonated == Time::frameCount(); }

// Runs for locked and open parcels alike. A locked one only gets its sign and texts and returns
// early; an open one has its contents started. Unlock clears IsLocked before it schedules this
// call, which is what leads a bought parcel into the second half. fromInit is false for a parcel
// bought in play.
void Parcel::Init(bool fromInit) {
    AwakeInit();
    if (OverrideLandUnlockPrice > 0)
        LandUnlockPrice = Mathf::FloorToInt(static_cast<float>(LandUnlockPrice) *
                                            static_cast<float>(GameController::ParcelCostMultiplier));
    if (IsLocked) {
        // The price sign is seen through the game's camera (the scene may hold other cameras).
        if (GameController* gc = GameController::Instance(); gc && gc->GameCamera && LockedSprite)
            if (auto* sign = LockedSprite->GetComponentInChildren<Canvas>(true))
                sign->SetWorldCamera(gc->GameCamera.get());
        Refresh();
        RefreshUI(true);
        return;
    }
    if (GameObject* poi = MinimapPOI.get()) poi->SetActive(false);
    // Only direct children of the asset root are looked at here; decorations nested deeper are
    // started by the pop animation in Unlock.
    if (Transform* assets = AssetRooot.get())
        for (int i = 0; i < assets->childCount(); ++i)
            if (auto* mover = assets->GetChild(i)->gameObject()->GetComponent<StuffMover>()) mover->Init();
    if (farm::Tree* t = Tree.get()) {
        // Unlock switched the tree and the animal off, so they have to be made active again before
        // they are initialised.
        t->gameObject()->SetActive(true);
        t->Init(fromInit);
    }
    if (AnimalController* a = Animal.get()) {
        a->gameObject()->SetActive(true);
        a->Init(fromInit);
    }
    if (Merchand* m = Merchant.get()) m->StartAnimation(fromInit);
    if (farm::Field* f = Field.get()) {
        f->InitCells(fromInit);
        // A field bought in play changes what its crop is worth: the gains column follows.
        if (!fromInit)
            if (UIController* ui = UIController::Instance()) {
                ui->ReorderInventory();
                ui->RefreshGains();
            }
    }
    // A bought bridge keeps the animals off it; the walls go with the world.
    if (IsBridge && !_animalBounds)
        if (GameController* gc = GameController::Instance(); gc && gc->AnimalBoundsPrefab)
            if (WorldController* wc = WorldController::Instance())
                _animalBounds = Ref<GameObject>(GameObject::Instantiate(
                    gc->AnimalBoundsPrefab.get(), transform()->position(), Quaternion::identity(), wc->transform()));
    // The farmer stepping off a bridge is a break of play that may offer an ad event.
    if (IsBridge && !_bridgeExitHandler)
        if (auto* receiver = GetComponentInChildren<TriggerReceiver>(true))
            _bridgeExitHandler = receiver->AddExitHandler([](Collider* other) {
                // Other colliders leaving the trigger, such as those of animals, are ignored.
                if (!other || !other->CompareTag("Leader")) return;
                if (GameController* gc = GameController::Instance()) gc->CheckAdEvents();
            });
    if (farm::Barn* b = Barn.get()) b->Init(fromInit);
    // Undoes the false that Unlock wrote, so the dock counts as initialised only once the parcel
    // is set up.
    if (farm::Dock* d = Dock.get()) d->Initialized = true;
}

// The bridge's animal wall lies outside the island's tree: it goes with its parcel.
void Parcel::OnDestroy() {
    if (GameObject* bounds = _animalBounds.get()) Object::Destroy(bounds);
}

// Compares the wanted state, _shouldShowParcel, with the shown one, _visible, and starts the
// pop-in or pop-out only on a change. The price text is refreshed on every frame the sign is
// wanted. An open parcel has nothing to do here.
void Parcel::LateUpdate() {
    if (!IsLocked) return;
    if (_shouldShowParcel) {
        if (InInteraction() && _isGivingMoney) {
            double price = UnlockPriceWithInflation().ToLossyDouble();
            // The tick rises in pitch as the wallet fills: 50 paid of 200 gives 0.25, so Lerp
            // returns 1.5. A price of zero counts as fully paid, which avoids the division.
            float fraction = price > 0 ? static_cast<float>(WalletAmount().ToLossyDouble() / price) : 1.0f;
            PlaySound("Tick", true, 1, Mathf::Lerp(1.0f, 3.0f, fraction));
        }
        if (!_visible) {
            _visible = true;
            if (GameObject* lock = LockedSprite.get()) {
                // A pop-out may still be running, and its end would deactivate the sign just
                // shown. Both scale tweens name the transform as their target so that this Kill
                // finds them.
                Tweens::Kill(lock->transform());
                lock->SetActive(true);
                lock->transform()->SetLocalScale(Vector3::one() * 0.3f);
                DOScale(lock->transform(), 1.0f, 0.3f)
                    .SetEase(Ease::OutBack)
                    .SetLink(lock)
                    .SetTarget(lock->transform());
            }
            if (GameObject* poi = MinimapPOI.get()) poi->SetActive(true);
            // Registered on the first frame the sign is shown; Unlock takes the parcel off that
            // list again.
            if (GameController* gc = GameController::Instance()) gc->SubscribeParcelToUnlockableParcels(this);
        }
        // While money is flowing the text is asked for with 2 instead of 1, so that small payments
        // show.
        RefreshUI(!InInteraction());
    } else if (_visible) {
        _visible = false;
        if (GameObject* lock = LockedSprite.get()) {
            Tweens::Kill(lock->transform());
            // The sign can be destroyed while it shrinks, so the callback holds a Ref and tests it
            // instead of keeping the raw pointer.
            Ref<GameObject> ref(lock);
            DOScale(lock->transform(), 0.3f, 0.3f)
                .SetEase(Ease::InBack)
                .SetLink(lock)
                .SetTarget(lock->transform())
                .OnComplete([ref] {
                    if (ref) ref->SetActive(false);
                });
        }
        if (GameObject* poi = MinimapPOI.get()) poi->SetActive(false);
    }
}

// Land comes before coins. While the player has too little land the sign shows progress such as
// 3/5 with the land picture, and the mini-map marker stays off. Once the land is there, it shows
// the coins still to pay, and the marker follows _visible.
void Parcel::RefreshUI(bool round) {
    if (!IsLocked) return;
    WorldSave* ws = CurrentWorldSave();
    int land = ws ? ws->LandBalance() : 0;
    Text* text = AmountToUnlockText.get();
    if (LandUnlockPrice > 0 && land < LandUnlockPrice) {
        if (text) text->SetText(std::to_string(land) + "/" + std::to_string(LandUnlockPrice));
        if (Image* p = Picto.get(); p && LandSprite) p->SetSprite(LandSprite);
        if (GameObject* poi = MinimapPOI.get()) poi->SetActive(false);
        return;
    }
    HugeNumber rest = UnlockPriceWithInflation() - WalletAmount();
    if (text) text->SetText(rest.ToString(round ? 1 : 2, true));
    if (Image* p = Picto.get(); p && CoinSprite) p->SetSprite(CoinSprite);
    if (GameObject* poi = MinimapPOI.get()) poi->SetActive(_visible);
}

bool Parcel::IsPlayerNear() const {
    // The box reaches 3 units further than BoxCastExtend on each axis, so an extent of 2 gives 5.
    // The mask limits the query to layer 14, and the tag then picks out the farmer.
    float h = BoxCastExtend + 3.0f;
    for (Collider* c : Physics::OverlapBox(transform()->position(), Vector3(h, h, h), Quaternion::identity(), 1u << 14))
        if (c->CompareTag("Leader")) return true;
    return false;
}

// Takes one frame's payment, so it is meant to be called once per frame while the farmer stays.
// The parcel must be locked, shown and near, and the land requirement met, before a coin is spent.
// A second call in the same frame would not count as consecutive and would start the donation
// growth again.
void Parcel::Interact(Component* sender) {
    if (!IsLocked || !_visible || !IsPlayerNear()) return;
    WorldSave* ws = CurrentWorldSave();
    if (LandUnlockPrice > 0 && (!ws || ws->LandBalance() < LandUnlockPrice)) return;
    GameController* gc = GameController::Instance();
    if (!gc) return;
    const int frame = Time::frameCount();
    // Only a payment in the frame directly before counts as the same run. One skipped frame
    // restarts the donation at 1 coin with a full timer.
    _consecutiveUnlocking = frame == _lastFrameDonated + 1;
    if (!_consecutiveUnlocking) {
        _timerToIncreaseDonation = _timeToIncreaseDonation;
        _amountToGive = HugeNumber(1);
    } else {
        _timerToIncreaseDonation -= Time::deltaTime();
        if (!(_timerToIncreaseDonation > 0)) {
            _timerToIncreaseDonation = _timeToIncreaseDonation;
            // Each full timer period multiplies the donation by 3.5, so from 1 it goes to 3.5 and
            // then 12.25. If the floor below has lifted it, growth goes on from the lifted amount.
            _amountToGive *= HugeNumber(3.5);
        }
    }
    const HugeNumber price = UnlockPriceWithInflation();
    HugeNumber remaining = price - WalletAmount();
    float dt = Time::deltaTime();
    // This is dt / 4, the share of a four-second payment that falls in this frame. At dt 0.02 it
    // is 0.005, so a price of 1000 gives a floor of 5 coins a frame. A paused clock gives 0
    // instead of dividing by zero.
    double f = dt > 0 ? static_cast<double>(1.0f / (4.0f / dt)) : 0.0;
    HugeNumber floor = (price * HugeNumber(f)).Rounded();
    // The same share of the player's balance limits the floor: with 400 coins the cap is 2, so the
    // floor of 5 drops to 2. It limits only the floor, not a donation that has already grown past
    // it.
    HugeNumber cap = (ws ? ws->Balance : gc->CurrencyAmount()) * HugeNumber(f);
    if (floor > cap) floor = cap;
    // An empty balance makes the cap zero, and LateUpdate then plays no tick.
    _isGivingMoney = !(cap == HugeNumber(0));
    if (_amountToGive < floor) _amountToGive = floor;
    // Never more than what is left to pay, so the wallet does not run past the price.
    HugeNumber give = _amountToGive <= remaining ? _amountToGive : remaining;
    HugeNumber spent = gc->SpendMoney(give);
    // The wallet is credited with what SpendMoney returns, not with what was asked for. This must
    // come before CheckUnlock, which reads the wallet again.
    SetWalletAmount(WalletAmount() + spent);
    _lastFrameDonated = frame;
    // Paying into a much dearer parcel than the cheapest one may bring the owl with a hint.
    if (Parcel* cheapest = gc->CheapestParce(); cheapest && cheapest != this && price > cheapest->UnlockPriceWithInflation())
        gc->PlayerIsBuyingWrongParcel(this, cheapest);
    CheckUnlock(false);
}

// On an already open parcel this only makes sure the boundary is off. Otherwise it unlocks once
// the wallet has reached the inflated price; a price of zero passes with no wallet at all.
void Parcel::CheckUnlock(bool fromInit) {
    if (!IsLocked) {
        if (GameObject* b = Bound.get()) b->SetActive(false);
        return;
    }
    if (WalletAmount() >= UnlockPriceWithInflation()) {
        Unlock(fromInit);
        // Unlock with fromInit set does not touch the wallet, so the paid record is dropped here
        // for that case.
        if (WorldSave* ws = CurrentWorldSave()) {
            auto i = Index();
            ws->RemoveWalletForParcel(ParcelPosition(i.x, i.y));
        }
    }
}

namespace {
// Parcels bought together (a whole section at once) are set up a few frames apart, in the order bought.
constexpr int PARCELS_SET_UP_PER_FRAME = 6;
// No frame has the number -1, so the first call starts a fresh count.
int g_setUpFrame = -1;
int g_setUp = 0;
// Sets up the parcel now if this frame has room, otherwise asks again through a zero-delay call.
// Fourteen parcels due in one frame are done as 6, 6 and 2. The call is linked to the parcel, and
// the Ref is tested again on entry, since the parcel may be gone by then.
void SetUpWhenDue(const Ref<Parcel>& parcel) {
    if (!parcel) return;
    if (g_setUpFrame != Time::frameCount()) g_setUpFrame = Time::frameCount(), g_setUp = 0;
    if (g_setUp >= PARCELS_SET_UP_PER_FRAME) {
        Ref<Parcel> later = parcel;
        Tweens::DelayedCall(0.0f, [later] { SetUpWhenDue(later); }).SetLink(parcel->gameObject());
        return;
    }
    ++g_setUp;
    parcel->Init(false);
}
}  // namespace

// Opens the parcel at once and then, for a purchase in play, animates what has already happened.
// With fromInit set it goes straight to the final look: no sound, no tracking, no write to the
// parcel save and no scheduled Init, so the caller has to see to the contents.
void Parcel::Unlock(bool fromInit) {
    if (!IsLocked) return;
    // Cleared first, so that a nested or repeated call returns at the top and the refreshes at the
    // end see an open parcel.
    IsLocked = false;
    if (GameController* gc = GameController::Instance()) {
        gc->UnsubscribeParcelToUnlockableParcels(this);
        gc->RevokeKaeporaGaebora(false);
    }
    WorldController* wc = WorldController::Instance();
    if (wc) wc->CropsLevelNeedRefresh = true;
    if (GameObject* cell = MiniMapCell.get()) cell->SetActive(true);
    if (GameObject* poi = MinimapPOI.get()) poi->SetActive(false);
    // Contents stay hidden while the ground appears; Init brings them in later.
    if (farm::Tree* t = Tree.get()) t->gameObject()->SetActive(false);
    if (AnimalController* a = Animal.get()) a->gameObject()->SetActive(false);
    if (Merchand* m = Merchant.get()) m->gameObject()->SetActive(false);
    bool barnSound = false, bridgeSound = false;
    if (farm::Barn* b = Barn.get()) {
        b->gameObject()->SetActive(false);
        // The two flags choose one sound per purchase: the barn's first, then the bridge's, and
        // the general one only if neither has played.
        if (!fromInit) PlaySound("BarnUnlock"), barnSound = true;
    }
    if (farm::Dock* d = Dock.get()) d->Initialized = false;
    if (Fisheman)
        if (WorldSave* ws = CurrentWorldSave()) ws->FishermanUnlock = true;

    if (fromInit) {
        if (GameObject* l = LockedSprite.get()) l->SetActive(false);
        if (GameObject* v = VisualRoot.get()) v->SetActive(true);
        if (GameObject* b = Bound.get()) b->SetActive(false);
    } else {
        if (IsBridge && !barnSound) PlaySound("BridgeUnlock"), bridgeSound = true;
        IsInUnlockAnim = true;
        // The unlock is stored at once (the animation below only shows it), so that a save or a world
        // change during the animation cannot lose a paid parcel.
        if (GameController* gc = GameController::Instance()) {
            auto i = Index();
            if (WorldSave* ws = CurrentWorldSave()) ws->RemoveWalletForParcel(ParcelPosition(i.x, i.y));
            gc->UnlockParcel(ParcelPosition(i.x, i.y));
        }
        if (GameObject* lock = LockedSprite.get()) {
            Ref<GameObject> ref(lock);
            DOScale(lock->transform(), 0.3f, 0.2f).SetEase(Ease::InQuad).SetLink(lock).OnComplete([ref] {
                if (ref) ref->SetActive(false);
            });
        }
        TrackUnlockParcel();
        if (!barnSound && !bridgeSound) PlaySound("ParcelUnlock");
        // Decorations pop in one after another.
        if (Transform* assets = AssetRooot.get()) {
            // Collected first and hidden in a second loop, so the walk does not change the tree it
            // is visiting. The asset root itself is left out, as hiding it would hide everything
            // under it.
            std::vector<Ref<Transform>> decorations;
            assets->gameObject()->VisitSubtree(false, [&](const GameObject& go) {
                if (go.CompareTag("Decoration") && go.transform() != assets) decorations.emplace_back(go.transform());
                return true;
            });
            int k = 0;
            for (auto& d : decorations) {
                d->gameObject()->SetActive(false);
                // Each decoration starts 0.05 s after the one before and sounds 0.1 higher: the
                // first at 0.35 s with pitch 0.8, the fifth at 0.55 s with pitch 1.2.
                float delay = 0.35f + 0.05f * static_cast<float>(k);
                float pitch = 0.8f + 0.1f * static_cast<float>(k);
                Tweens::DelayedCall(
                    delay,
                    [d, pitch] {
                        if (!d) return;
                        PopTween(
                            d.get(),
                            [d] {
                                // PopTween calls this when its settling tween ends, about 2.1 s
                                // after the pop began.
                                if (d)
                                    if (auto* mover = d->gameObject()->GetComponent<StuffMover>()) mover->Init();
                            },
                            1.0f);
                        PlaySound("Plop", true, 1, pitch);
                    },
                    false)
                    .SetLink(gameObject());
                ++k;
            }
        }
        Ref<Parcel> self(this);
        // Setup falls inside the growth of the visual root, which runs from 0.25 s to 0.65 s, so
        // the contents arrive on ground that is already showing.
        Tweens::DelayedCall(0.5f, [self] { SetUpWhenDue(self); }).SetLink(gameObject());
        if (GameObject* v = VisualRoot.get()) {
            Ref<GameObject> vr(v), bound(Bound.get()), lock(LockedSprite.get());
            v->transform()->SetLocalScale(Vector3(0.4f, 1, 0.4f));
            DOScale(v->transform(), Vector3::one(), 0.4f)
                .SetEase(Ease::OutBack, 2.0f)
                .SetDelay(0.25f)
                .SetLink(v)
                .OnStart([vr, bound] {
                    // The ground is shown and the boundary removed only as the growth starts, not
                    // during the delay before it.
                    if (vr) vr->SetActive(true);
                    if (bound) bound->SetActive(false);
                })
                .OnComplete([self, lock, bound] {
                    if (lock) lock->SetActive(false);
                    if (bound) bound->SetActive(false);
                    if (!self) return;
                    self->IsInUnlockAnim = false;
                    if (self->AddPointWhenUnlock) {
                        Tweens::DelayedCall(0.5f, [self] {
                            if (self) self->SpawnParcelIcon();
                        }).SetLink(self->gameObject());
                        if (GameController* gc = GameController::Instance(); gc && gc->UnlockHCGainAmount > 0) {
                            Vector3 at = self->transform()->position();
                            int amount = gc->UnlockHCGainAmount;
                            Tweens::DelayedCall(2.0f, [at, amount] {
                                if (auto* g = GameController::Instance()) g->SpawnHCDrop(amount, at, true, 1);
                            }).SetLink(self->gameObject());
                        }
                    }
                    // The level text waits one second for a field or a tree and comes at once for
                    // anything else. A parcel without a crop passes null, which is ignored.
                    self->UpgradeProduceLevel(self->GetCrop(), self->Field || self->Tree ? 1.0f : 0.0f);
                    if (self->IsBridge) self->UpgradeProduceLevel(GameController::GetCropDataByName("SmallFish"), 0);
                });
        }
    }
    // From here on both modes run the same steps. They come after IsLocked has been cleared, so
    // paths, neighbours and dependents are worked out with this parcel open.
    InitPathFinding();
    RefreshParcelAround(this);
    RefreshDependentsParcels();
    if (wc && wc->CurrentWorld())
        if (SectionFinal* fin = wc->CurrentWorld()->SectionFinalRef.get()) fin->RefreshEndSection();
    if (TutoManager* tuto = TutoManager::Instance()) tuto->OnParcelUnlocked(this);
}

namespace {
// The world-tagged area of a design event: "Area:" on island 0, "Area<world>:" above.
std::string WorldArea(const std::string& area) {
    WorldController* wc = WorldController::Instance();
    int world = wc ? wc->CurrentWorldIndex : 0;
    return world > 0 ? area + std::to_string(world) + ":" : area + ":";
}
float SecondsPlayed() {
    FarmSave* save = GameController::GameSave();
    return save ? static_cast<float>(save->PlayTime) : 0.0f;
}
}  // namespace

// Sends up to two events, both valued with the play time: one under the parcel's own TrackingID,
// if it has one, and one under its kind. The first match in the chain decides the kind, so a
// parcel with both a barn and a field counts as Barn.
void Parcel::TrackUnlockParcel() {
    AnalyticsManager* analytics = AnalyticsManager::Instance();
    if (!analytics) return;
    if (!TrackingID.empty()) analytics->TrackDesignEvent(WorldArea("UnlockPlayTime") + TrackingID, SecondsPlayed());
    std::string kind;
    if (Barn)
        kind = "Barn";
    else if (IsBridge)
        kind = "Bridge";
    else if (IsDock || Dock)
        kind = "Boat";
    else if (Merchant)
        kind = "Merchant";
    else if (Tree && Tree->Data)
        kind = Tree->Data->TrackingName;
    else if (Field && Field->Crop)
        kind = Field->Crop->TrackingName;
    // For a barn on world 2 the name is "Unlock2:Barn:" followed by the tracking index; on world 0
    // it begins "Unlock:Barn:".
    if (!kind.empty()) analytics->TrackDesignEvent(WorldArea("Unlock") + kind + ":" + TrackingIndex(), SecondsPlayed());
}

namespace {
// Parcels bought together show their level texts a few frames apart.
constexpr int LEVEL_TEXTS_PER_FRAME = 8;
int g_levelTextsFrame = -1;
int g_levelTexts = 0;
// The same per-frame budget as for parcel setup. The repeated call carries copies of the crop
// pointer and the position and has no link to the parcel, so it does not depend on the parcel
// still existing.
void SpawnLevelTextWhenDue(CropData* crop, const Vector3& at) {
    if (g_levelTextsFrame != Time::frameCount()) g_levelTextsFrame = Time::frameCount(), g_levelTexts = 0;
    if (g_levelTexts >= LEVEL_TEXTS_PER_FRAME) {
        Tweens::DelayedCall(0.0f, [crop, at] { SpawnLevelTextWhenDue(crop, at); });
        return;
    }
    ++g_levelTexts;
    if (UIController* ui = UIController::Instance()) ui->SpawnProduceLevelText(crop, at);
}
}  // namespace

// The position, two units above the parcel, is taken now and not when the delay ends. A zero delay
// goes straight to the budget check without a tween.
void Parcel::UpgradeProduceLevel(CropData* Crop, float delay) {
    if (!Crop) return;
    Vector3 at = transform()->position() + Vector3::up() * 2.0f;
    if (delay == 0) {
        SpawnLevelTextWhenDue(Crop, at);
        return;
    }
    Tweens::DelayedCall(delay, [Crop, at] { SpawnLevelTextWhenDue(Crop, at); });
}

namespace {
// Landed parcel icons, hidden, by the template they were made from.
struct IdleIcons {
    // The map is keyed by address, and a new template could get the address of a destroyed one.
    // This reference tells them apart, so icons of the old template are not handed out for the
    // new.
    Ref<GameObject> from;
    std::vector<Ref<GameObject>> icons;
};
std::unordered_map<const GameObject*, IdleIcons> g_idleIcons;
// The constant exists only so that AddReset is called during static initialisation; the reset then
// empties the pool.
const int g_idleIconsReset = Engine::AddReset([] { g_idleIcons.clear(); });

// An icon of `tpl` at `at`: one that has landed before, or a new one.
GameObject* TakeIcon(GameObject* tpl, const Vector3& at) {
    auto it = g_idleIcons.find(tpl);
    if (it != g_idleIcons.end() && it->second.from.get() == tpl) {
        auto& icons = it->second.icons;
        // Parked icons may have been destroyed in the meantime; those are dropped until a live one
        // turns up or the list is empty.
        while (!icons.empty()) {
            Ref<GameObject> icon = icons.back();
            icons.pop_back();
            if (!icon) continue;
            icon->transform()->SetPositionAndRotation(at, Quaternion::identity());
            icon->transform()->SetLocalScale(tpl->transform()->localScale());
            icon->SetActive(true);
            return icon.get();
        }
    }
    GameObject* icon = GameObject::Instantiate(tpl, at, Quaternion::identity());
    // Remembers the template so that Collect can park the icon under it. An icon without this is
    // destroyed after landing.
    if (auto* drop = icon->GetComponent<ParcelDrop>()) drop->MadeFrom = tpl;
    return icon;
}

void ParkIcon(GameObject* icon, GameObject* tpl) {
    // Tweens are stopped before the icon is hidden, so none left over can move or scale it once it
    // is taken again.
    Tweens::Kill(icon->transform());
    icon->SetActive(false);
    IdleIcons& idle = g_idleIcons[tpl];
    // A fresh entry, or one left by an earlier template at this address, starts over with an empty
    // list.
    if (idle.from.get() != tpl) idle = IdleIcons{Ref<GameObject>(tpl), {}};
    idle.icons.emplace_back(icon);
}

// Parcels bought together (a whole section at once) throw their icons a few frames apart.
constexpr int ICONS_THROWN_PER_FRAME = 8;
int g_iconsFrame = -1;
int g_iconsThrown = 0;
}  // namespace

// Throws one icon out of the parcel and collects it when it lands. Beyond eight in a frame the
// call puts itself off and checks the budget again.
void Parcel::SpawnParcelIcon() {
    GameObject* tpl = ParcelDropTemplate.get();
    if (!tpl) return;
    if (g_iconsFrame != Time::frameCount()) g_iconsFrame = Time::frameCount(), g_iconsThrown = 0;
    if (g_iconsThrown >= ICONS_THROWN_PER_FRAME) {
        Ref<Parcel> self(this);
        Tweens::DelayedCall(0.0f, [self] {
            if (self) self->SpawnParcelIcon();
        }).SetLink(gameObject());
        return;
    }
    ++g_iconsThrown;
    Vector3 p = transform()->position();
    GameObject* icon = TakeIcon(tpl, p);
    // A random direction on the ground, one to two units long.
    Vector3 offset =
        Quaternion::Euler(0, Random::Range(0.0f, 360.0f), 0) * Vector3::forward() * Random::Range(1.0f, 2.0f);
    Vector3 full = tpl->transform()->localScale();
    icon->transform()->SetLocalScale(full * 0.2f);
    DOScale(icon->transform(), full, 0.2f).SetEase(Ease::OutBack).SetLink(icon);
    Ref<GameObject> ref(icon);
    Sequence s = Tweens::NewSequence();
    // Two hops, 0.3 up, 0.3 down, 0.2 up and 0.2 down, add up to 1 s. The X and Z moves inserted
    // at 0 last the same 1 s, so the icon stops sliding just as it touches down. Changing one
    // duration means changing the others.
    s.Append(DOMoveY(icon->transform(), p.y + 2, 0.3f).SetEase(Ease::OutQuad));
    s.Append(DOMoveY(icon->transform(), p.y, 0.3f).SetEase(Ease::InQuad));
    s.Append(DOMoveY(icon->transform(), p.y + 1, 0.2f).SetEase(Ease::OutQuad));
    s.Append(DOMoveY(icon->transform(), p.y, 0.2f).SetEase(Ease::InQuad));
    s.Insert(0, DOMoveX(icon->transform(), p.x + offset.x, 1.0f).SetEase(Ease::Linear));
    s.Insert(0, DOMoveZ(icon->transform(), p.z + offset.z, 1.0f).SetEase(Ease::Linear));
    s.SetDelay(Random::Range(0.0f, 0.2f));
    s.SetLink(icon);
    s.OnComplete([ref] {
        if (ref)
            if (auto* d = ref->GetComponent<ParcelDrop>()) d->Collect(HugeNumber(0), 0.2f);
    });
}

void Parcel::POIBlink() {
    // The mini-map marker's blink belongs to the mini-map.
}

void Parcel::POIStopBlink() { _blinkTween.Kill(); }

// Call it with the asset at rest: the scale and height read here are what the tweens return to, so
// a pop begun during another would keep a half-finished pose.
void Parcel::PopTween(Transform* asset, std::function<void()> onComplete, float jumpyness) {
    if (!asset) return;
    GameObject* go = asset->gameObject();
    Vector3 scale = asset->localScale();
    // Shrunk before it is activated, so the asset is not seen at full size first.
    asset->SetLocalScale(scale * 0.2f);
    go->SetActive(true);
    float y = asset->localPosition().y;
    DOLocalMoveY(asset, y + jumpyness, 0.3f).SetEase(Ease::OutQuad).SetLink(go);
    DOLocalMoveY(asset, y, 0.4f).SetEase(Ease::OutBounce).SetDelay(0.3f).SetLink(go);
    // With a resting scale of 1 the asset goes from 0.2 to a squashed 1.2 by 0.5 by 1.2 in 0.1 s,
    // then springs back to 1 over 2 s. The settling waits exactly that 0.1 s so the two scale
    // tweens do not overlap, and as the last to end it carries the callback.
    DOScale(asset, Vector3(1.2f * scale.x, 0.5f * scale.y, 1.2f * scale.z), 0.1f).SetEase(Ease::OutQuad).SetLink(go);
    Tween settle = DOScale(asset, scale, 2.0f).SetEase(Ease::OutElastic, 1.55f).SetDelay(0.1f).SetLink(go);
    if (onComplete) settle.OnComplete(std::move(onComplete));
}

// After the delay, starts the flight to the counter from the icon's position and at once takes the
// icon itself away, either parked for reuse or destroyed.
void ParcelDrop::Collect(HugeNumber value, float delay) {
    Ref<GameObject> self(gameObject());
    Tweens::DelayedCall(delay, [self] {
        if (!self) return;
        // The parcel's picture flies to the parcel counter, which counts the new parcel as it lands.
        if (UIController* ui = UIController::Instance())
            ui->FlyParcel(self->transform()->position(), ui->ParcelSprite, 0.8f, 0.6f, 0);
        // Not linked to the icon, which is parked or destroyed just below, well before these 0.6 s
        // are over.
        Tweens::DelayedCall(0.6f, [] {
            if (auto* gc = GameController::Instance()) gc->RefreshParcelCount();
        });
        auto* drop = self->GetComponent<ParcelDrop>();
        if (GameObject* tpl = drop ? drop->MadeFrom.get() : nullptr)
            ParkIcon(self.get(), tpl);
        else
            Object::Destroy(self.get());
    }).SetLink(gameObject());
}

}  // namespace farm
