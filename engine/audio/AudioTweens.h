// Volume fades of audio sources with the engine's tweens; a fade dies with its source.
#pragma once

#include "engine/tween/Tween.h"

namespace engine {

class AudioSource;

// Tweens the source's volume from its value when the fade starts to `to` (0..1).
Tween DOFade(AudioSource* source, float to, float duration);

}  // namespace engine
