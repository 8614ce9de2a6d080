// The owl guide: flight in, landing, standing by the farmer, flight away.

#include "world/KaeporaGaebora.h"

#include "characters/PlayerController.h"
#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/reflect/Builder.h"
#include "engine/render/ParticleSystem.h"
#include "engine/tween/TransformTweens.h"
#include "farm/GameController.h"
#include "framework/FarmSoundManager.h"
#include "world/MerchandBubble.h"
#include "world/Parcel.h"

namespace farm {

using namespace engine;

// Takes the owl from its flight in, through its stand beside the farmer, to its flight out and
// destruction. Init stores the message and has to come before ComeToParcel if the bubble is to
// open on landing. A delayed landing step raises _landed, and until then Update does nothing. Once
// landed, Update turns the owl to the farmer, keeps its bubble open and asks the controller to
// revoke it when the farmer is too far. A copy takes the template's settings but not the message,
// the parcel or a flight in progress.
KaeporaGaebora::KaeporaGaebora(const KaeporaGaebora& other)
    : Component(other),
      _animator(other._animator),
      DustFX(other.DustFX),
      Rig(other.Rig),
      flyDuration(other.flyDuration),
      fleeDuration(other.fleeDuration) {}

void KaeporaGaebora::Awake() {
    if (Animator* a = _animator.get()) a->SetSpeed(0.4f);
}

void KaeporaGaebora::Init(const std::string& message) {
    // The bubble is shared, so whatever is being said closes before the owl arrives.
    if (MerchandBubble* b = MerchandBubble::Instance()) b->Desactive();
    _message = message;
}

void KaeporaGaebora::ComeToParcel(const Vector3& landingPos, std::function<void()> callback) {
    Transform* t = transform();
    GameObject* go = gameObject();
    t->SetLocalScale(Vector3::one() * 0.3f);
    DOScale(t, 1.0f, 0.2f).SetEase(Ease::OutQuad).SetLink(go);
    if (Animator* a = _animator.get()) a->Play("Swim/Fly");
    if (auto* s = FarmSoundManager::Instance()) s->PlayOnce("OwlArrival", false, 1, 1, 0.1f);
    _landed = false;
    // It glides in level and drops onto the spot at the end.
    DOMoveX(t, landingPos.x, flyDuration).SetEase(Ease::OutQuad).SetLink(go);
    DOMoveZ(t, landingPos.z, flyDuration).SetEase(Ease::OutQuad).SetLink(go);
    // With flyDuration 3 the drop starts at 1.98 s and lasts 0.99 s, so it is down just before the
    // landing step at 3 s.
    DOMoveY(t, landingPos.y, 0.33f * flyDuration).SetEase(Ease::InOutQuad).SetDelay(0.66f * flyDuration).SetLink(go);
    Vector3 dir = landingPos - t->position();
    // A zero offset has no direction to face, so the owl then keeps its rotation.
    if (dir.sqrMagnitude() > 0) t->SetForward(dir.normalized());
    Ref<KaeporaGaebora> self(this);
    // Kept in a member so that IsJoiningPlayer can query the flight and Flee can cancel the
    // landing.
    _joinPlayerTween = Tweens::DelayedCall(flyDuration, [self, callback] {
        if (!self) return;
        Transform* tr = self->transform();
        GameObject* g = self->gameObject();
        Sequence squash = Tweens::NewSequence();
        squash.Append(DOScale(tr, Vector3(1.2f, 0.8f, 1.2f), 0.2f).SetEase(Ease::OutQuad));
        squash.Append(DOScale(tr, Vector3::one(), 0.6f).SetEase(Ease::InQuad));
        squash.SetLink(g);
        if (Animator* a = self->_animator.get()) a->Play("Idle C");
        self->ShowBubble();
        self->_landed = true;
        if (ParticleSystem* fx = self->DustFX.get()) fx->Play();
        if (auto* s = FarmSoundManager::Instance()) s->Play("GroundStomp", false, 1, 1);
        // Runs last, so the caller's code finds the owl already landed and its bubble requested.
        if (callback) callback();
    });
    _joinPlayerTween.SetLink(go);
}

void KaeporaGaebora::ShowBubble() {
    // An empty message makes a silent owl: it lands and watches but never opens the bubble.
    if (_message.empty()) return;
    if (MerchandBubble* b = MerchandBubble::Instance()) b->Active(_message, transform());
}

void KaeporaGaebora::Update() {
    if (!_landed) return;
    GameController* gc = GameController::Instance();
    PlayerController* farmer = gc ? gc->Player.get() : nullptr;
    if (!farmer) return;
    Vector3 f = farmer->transform()->position();
    Vector3 p = transform()->position();
    // Uses the owl's own height, so it turns towards the farmer without tipping up or down.
    Vector3 look(f.x, p.y, f.z);
    if ((look - p).sqrMagnitude() > 0) transform()->LookAt(look);
    sqrDist = (f - p).sqrMagnitude();
    // The limit is 12 units squared and height counts: a farmer 9 units off along x and 8 along z
    // gives 145, just enough to send it away.
    if (sqrDist > LEAVE_SQR_DISTANCE) {
        gc->RevokeKaeporaGaebora(false);
        // Leaving here keeps the check below from reopening the bubble in the frame the owl is
        // sent off.
        return;
    }
    MerchandBubble* b = MerchandBubble::Instance();
    // Takes the shared bubble back if it has closed or moved to another speaker.
    if (b && !_message.empty() && b->Target() != transform()) ShowBubble();
}

Vector3 KaeporaGaebora::FleePos(const Vector3* parcelPos, const Vector3& ownPos, float farmerX) {
    Vector3 base = parcelPos ? *parcelPos : ownPos;
    // For a parcel at x 10 and a farmer at x 4 the owl heads right, to x 25. An equal x, or no
    // parcel, sends it left.
    Vector3 side = parcelPos && farmerX < parcelPos->x ? Vector3::right() : Vector3::left();
    return base + Vector3::up() * 10 + side * 15;
}

Vector3 KaeporaGaebora::ComputeOwlFleePos(farm::Parcel* fromParcel) const {
    GameController* gc = GameController::Instance();
    PlayerController* farmer = gc ? gc->Player.get() : nullptr;
    float farmerX = farmer ? farmer->transform()->position().x : 0;
    if (!fromParcel) return FleePos(nullptr, transform()->position(), farmerX);
    Vector3 pp = fromParcel->transform()->position();
    return FleePos(&pp, transform()->position(), farmerX);
}

void KaeporaGaebora::Flee() {
    if (ParticleSystem* fx = DustFX.get()) fx->Play();
    Transform* t = transform();
    GameObject* go = gameObject();
    // The arrival moves act on this same transform and would otherwise pull against the flight
    // out.
    Tweens::Kill(t);
    // The landing step too: a flight away during the flight in shows no bubble and runs no callback.
    _joinPlayerTween.Kill();
    // Stops Update at once, so a departing owl neither turns to the farmer nor asks to be revoked
    // again.
    _landed = false;
    if (Animator* a = _animator.get()) a->SetSpeed(1);
    MerchandBubble* b = MerchandBubble::Instance();
    // Closes the bubble only while it is the owl's own, leaving another speaker's alone.
    if (b && b->Target() == t) b->Desactive();
    // Has to be worked out before the parcel reference is cleared on the next line, since the side
    // and the base point depend on it.
    Vector3 target = ComputeOwlFleePos(Parcel.get());
    Parcel = {};
    if (Animator* a = _animator.get()) a->Play("Swim/Fly");
    DOMoveX(t, target.x, fleeDuration).SetEase(Ease::InQuad).SetLink(go);
    DOMoveZ(t, target.z, fleeDuration).SetEase(Ease::InQuad).SetLink(go);
    // The climb takes half the flight, 1.25 s of the default 2.5, so the owl gains height before
    // it has gone far sideways.
    DOMoveY(t, target.y, fleeDuration / 2).SetEase(Ease::InQuad).SetLink(go);
    Vector3 look(target.x, 0, target.z);
    if ((look - t->position()).sqrMagnitude() > 0) t->LookAt(look);
    // The object may be gone before the delay ends, so the reference is checked before destroying
    // it.
    Ref<GameObject> self(go);
    Tweens::DelayedCall(fleeDuration, [self] {
        if (self) GameObject::Destroy(self.get());
    });
}

namespace {
// Binds the template's settings to their names, the same ones the copy constructor carries over;
// the message and the parcel are given at run time.
const auto OWL = reflect::Class<KaeporaGaebora>("KaeporaGaebora")
                     .Base<Component>()
                     .Field("_animator", &KaeporaGaebora::_animator)
                     .Field("DustFX", &KaeporaGaebora::DustFX)
                     .Field("Rig", &KaeporaGaebora::Rig)
                     .Field("flyDuration", &KaeporaGaebora::flyDuration)
                     .Field("fleeDuration", &KaeporaGaebora::fleeDuration);
}  // namespace

}  // namespace farm
