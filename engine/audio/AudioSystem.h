// The audio output as a whole: which backend plays (OpenAL Soft, or the silent one when headless or
// without a device), the per-frame advance of every playing source on real time, and the listener.
#pragma once

#include "engine/audio/AudioBackend.h"

namespace engine {

class AudioClip;
class AudioSource;
class AudioListener;

enum class AudioBackendKind { Silent, OpenAL };

class AudioSystem {
public:
    // The output in use; chosen on first use: silent when the application is headless or no device opens.
    static AudioBackendKind backendKind();
    static const char* backendName();
    // Switches the output (stopping every source). OpenAL falls back to silent when no device opens;
    // returns whether the asked kind is in use.
    static bool UseBackend(AudioBackendKind kind);
    // Stops every source and closes the device; the next use opens it again.
    static void Shutdown();

    // The listener in use: the first enabled one on an active object, or null.
    static AudioListener* listener();
    // The high-frequency gain the listener's low-pass filter applies to every source (1: no filter).
    static float listenerGainHF();
    // Sources that are playing or paused.
    static int activeSourceCount();

    // For the audio components and the clips, not for game code.
    struct Internal {
        static AudioBackend& Backend();
        static void AddSource(AudioSource* source);
        static void RemoveSource(AudioSource* source);
        static void AddListener(AudioListener* listener);
        static void RemoveListener(AudioListener* listener);
        static void ClipDestroyed(const AudioClip* clip);
        // Advances every playing source by `unscaledDelta` seconds; the frame loop calls it.
        static void Update(double unscaledDelta);
    };
};

}  // namespace engine
