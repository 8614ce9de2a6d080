/*
 * Fades a source's volume through a getter and setter that hold it by Ref, so a step that finds it
 * gone reads zero and sets nothing.
 */
#include "engine/audio/AudioTweens.h"

#include "engine/audio/AudioSource.h"

namespace engine {

Tween DOFade(AudioSource* source, float to, float duration) {
    if (!source) return Tween();
    Ref<AudioSource> ref(source);
    return Tweens::To<float>([ref] { return ref ? ref->volume() : 0.0f; },
                             [ref](const float& v) {
                                 if (ref) ref->SetVolume(v);
                             },
                             to, duration)
        .SetTarget(source);
}

}  // namespace engine
