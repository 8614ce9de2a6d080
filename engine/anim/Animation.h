// The simple clip player of a few UI widgets: plays one named clip at a time (the states of its
// controller's first layer) with no parameters to drive; the default clip is the default state.
#pragma once

#include <string_view>

#include "engine/anim/Animator.h"

namespace engine {

class Animation : public Animator {
public:
    ENGINE_COMPONENT(Animation)
    Animation() = default;
    Animation(const Animation&) = default;

    // Plays the default clip when the object comes alive; else it waits for Play.
    bool playAutomatically = true;

    // Plays the default clip, or the named one, from its start; false (logged) when there is no such clip.
    bool Play();
    bool Play(std::string_view clip);
    // Stops every clip; the parts go back to their bind pose.
    void Stop();
    // A clip plays: a looping one until stopped, another until its end.
    bool isPlaying() const;
    bool IsPlaying(std::string_view clip) const;

    void OnEnable() override;
};

}  // namespace engine
