/*
 * Plays single clips by treating the states of the controller's first layer as clips and
 * restarting them through Animator::Play. Stopping empties that layer, and isPlaying reads the
 * resulting zero name hash as silence.
 */
#include "engine/anim/Animation.h"

namespace engine {

bool Animation::Play() {
    if (!runtimeAnimatorController() || runtimeAnimatorController()->layers().front().states.empty()) return false;
    const auto& layer = runtimeAnimatorController()->layers().front();
    return Play(layer.states[static_cast<size_t>(layer.defaultState)].name);
}

bool Animation::Play(std::string_view clip) {
    if (!HasState(0, StringToHash(clip))) {
        Animator::Play(clip, 0, 0.0f);  // logs the unknown clip once
        return false;
    }
    Animator::Play(clip, 0, 0.0f);
    return true;
}

void Animation::Stop() { StopLayer(0); }

bool Animation::isPlaying() const {
    AnimatorStateInfo info = GetCurrentAnimatorStateInfo(0);
    return info.shortNameHash != 0 && (info.loop || info.normalizedTime < 1.0f);
}

bool Animation::IsPlaying(std::string_view clip) const {
    return isPlaying() && GetCurrentAnimatorStateInfo(0).IsName(clip);
}

void Animation::OnEnable() {
    Animator::OnEnable();
    // The base call has just set up the default state, so it must be stopped afterwards.
    if (!playAutomatically) Stop();
}

}  // namespace engine
