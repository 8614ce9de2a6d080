/*
 * Fades a group of particle systems by moving their particle limit between 0 and 1000. Active and
 * Desactive record the direction, start the fade through SetEmission and then call their
 * listeners, so listeners hear of the start of a fade, not its end. SetEmission keeps one tween
 * for each system, plays the system as a rise begins and stops it once a fall is complete.
 */
#include "characters/SmoothFXActivation.h"

#include "engine/core/GameObject.h"
#include "engine/reflect/Builder.h"

namespace farm {

using namespace engine;

// Copies the settings alone: the listeners, the running tweens and the disabling flag stay with
// the original, and the copy starts with none.
SmoothFXActivation::SmoothFXActivation(const SmoothFXActivation& other)
    : Component(other),
      Systems(other.Systems),
      ControlledByAnim(other.ControlledByAnim),
      _switchDuration(other._switchDuration) {}

void SmoothFXActivation::Active() {
    if (ControlledByAnim) return;
    _isDisabling = false;
    SetEmission(0, 1000);
    for (auto& f : OnActivated)
        if (f) f();
}

void SmoothFXActivation::Desactive(bool) {
    if (ControlledByAnim || _isDisabling) return;
    // Stays set after the fade has ended, until Active clears it, so repeated calls neither
    // restart the fade nor call the listeners again.
    _isDisabling = true;
    SetEmission(1000, 0);
    for (auto& f : OnDeactivated)
        if (f) f();
}

void SmoothFXActivation::SetEmission(int start, int end, bool) {
    _tweens.resize(Systems.size());
    for (size_t i = 0; i < Systems.size(); ++i) {
        // A fade still running from the other direction would stop the system when it ends.
        _tweens[i].Kill();
        ParticleSystem* sys = Systems[i].get();
        if (!sys) continue;
        // The end value tells the direction: 1000 is above 500 and plays the system now, 0 is
        // below and stops it on completion.
        if (end > 500) sys->Play();
        Ref<ParticleSystem> ref = sys;
        // The fade starts from the given value, not from the current limit: turned round at 400, a
        // rise goes on as a fall from 1000.
        int value = start;
        _tweens[i] = Tweens::To<int>([value] { return value; },
                                     [ref](const int& v) {
                                         if (ref) ref->maxParticles = v;
                                     },
                                     end, _switchDuration)
                         .SetEase(Ease::Linear)
                         .SetLink(sys->gameObject())
                         .OnComplete([ref, end] {
                             if (ref && end < 500) ref->Stop();
                         });
    }
}

namespace {
const auto SMOOTH_FX = reflect::Class<SmoothFXActivation>("SmoothFXActivation")
                           .Base<Component>()
                           .Field("Systems", &SmoothFXActivation::Systems)
                           .Field("ControlledByAnim", &SmoothFXActivation::ControlledByAnim)
                           .Field("_switchDuration", &SmoothFXActivation::_switchDuration)
                           .Method("Active", &SmoothFXActivation::Active)
                           .Method("Desactive", &SmoothFXActivation::Desactive)
                           .Params({"instant"})
                           .Defaults(false);
}  // namespace

}  // namespace farm
