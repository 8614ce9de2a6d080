// The framework's simpler sound component: one effect source and the mixer's volumes. The game plays
// through FarmSoundManager; the game manager reads the defaults of the sound switches from here.
#pragma once

#include <memory>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"

namespace farm {

class SoundManager : public engine::Component {
public:
    ENGINE_COMPONENT(SoundManager)
    SoundManager() = default;
    SoundManager(const SoundManager& other);
    ~SoundManager() override;

    static SoundManager* Instance() { return _instance; }

    std::shared_ptr<engine::AudioMixer> mixer;
    bool play = false;
    engine::Ref<engine::AudioSource> GPEAudioSource;
    float MusicMasterVolume = 0;
    float SFXMasterVolume = 8.6f;
    bool MusicActiveByDefault = true;
    bool SoundActiveByDefault = true;

    void Play() { play = true; }
    void PlayGPESound();
    void MuteSound();
    void UnmuteSound();
    void MuteMusic();
    void UnmuteMusic();

    void Awake() override;
    void OnDestroy() override;

private:
    static SoundManager* _instance;
};

}  // namespace farm
