#pragma once
// The owl guide: flies in from the sky, lands beside the farmer and shows a short message in the HUD's
// shared speech bubble; it watches the farmer while it stands and flies away (and is destroyed) when the
// farmer walks more than 12 units off, when a parcel unlocks or when another owl is summoned. The farm
// controller makes it from its template and decides where, when and with what message it comes.

#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Vector3.h"
#include "engine/tween/Tween.h"

namespace engine {
class Animator;
class ParticleSystem;
class Transform;
}  // namespace engine

namespace farm {

class Parcel;

class KaeporaGaebora : public engine::Component {
public:
    ENGINE_COMPONENT(KaeporaGaebora)
    KaeporaGaebora() = default;
    KaeporaGaebora(const KaeporaGaebora& other);

    // The farmer beyond this distance (squared) sends the owl away.
    static constexpr float LEAVE_SQR_DISTANCE = 144;

    engine::Ref<engine::Animator> _animator;
    engine::Ref<engine::ParticleSystem> DustFX;
    engine::Ref<engine::Transform> Rig;
    float flyDuration = 3;
    float fleeDuration = 2.5f;
    // The parcel it is about; set by the controller when summoning, cleared at take-off.
    engine::Ref<farm::Parcel> Parcel;
    float sqrDist = 0;

    void Init(const std::string& message);
    void ComeToParcel(const engine::Vector3& landingPos, std::function<void()> callback);
    void ShowBubble();
    void Flee();
    bool IsJoiningPlayer() const { return _joinPlayerTween.IsActive() && !_joinPlayerTween.IsComplete(); }
    bool landed() const { return _landed; }
    const std::string& message() const { return _message; }
    // Where it flies off to: 10 up and 15 sideways of the parcel (its own position without one), to the
    // world's right when the farmer is left of the parcel, else to its left.
    static engine::Vector3 FleePos(const engine::Vector3* parcelPos, const engine::Vector3& ownPos, float farmerX);

    void Awake() override;
    void Update() override;

private:
    engine::Vector3 ComputeOwlFleePos(farm::Parcel* fromParcel) const;

    bool _landed = false;
    std::string _message;
    engine::Tween _joinPlayerTween;
};

}  // namespace farm
