/*
 * Tracks one current component and turns mute and unmute calls into writes to two mixer
 * parameters. Awake registers the component, and destruction withdraws it. Without a mixer or an
 * effect source the calls do nothing.
 */
#include "framework/SoundManager.h"

#include "framework/FarmSoundManager.h"
#include "engine/reflect/Builder.h"

namespace farm {

using namespace engine;

SoundManager* SoundManager::_instance = nullptr;

// A copy shares the mixer but does not become the instance; that waits for its own Awake.
SoundManager::SoundManager(const SoundManager& other)
    : Component(other),
      mixer(other.mixer),
      play(other.play),
      GPEAudioSource(other.GPEAudioSource),
      MusicMasterVolume(other.MusicMasterVolume),
      SFXMasterVolume(other.SFXMasterVolume),
      MusicActiveByDefault(other.MusicActiveByDefault),
      SoundActiveByDefault(other.SoundActiveByDefault) {}

SoundManager::~SoundManager() {
    // Only the registered component clears the pointer: if B woke after A, destroying A leaves B
    // in place.
    if (_instance == this) _instance = nullptr;
}

// The last component to wake wins.
void SoundManager::Awake() { _instance = this; }

void SoundManager::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

void SoundManager::PlayGPESound() {
    if (GPEAudioSource) GPEAudioSource->Play();
}
void SoundManager::MuteSound() {
    if (mixer) mixer->SetFloat("SFXVolume", FarmSoundManager::MUTED_DB);
}
void SoundManager::UnmuteSound() {
    // Restores the configured volume, not the level the mixer had before muting.
    if (mixer) mixer->SetFloat("SFXVolume", SFXMasterVolume);
}
void SoundManager::MuteMusic() {
    if (mixer) mixer->SetFloat("MusicVolume", FarmSoundManager::MUTED_DB);
}
void SoundManager::UnmuteMusic() {
    if (mixer) mixer->SetFloat("MusicVolume", MusicMasterVolume);
}

namespace {
// The mixer setter gets a raw pointer and takes shared ownership through shared_from_this, so the
// mixer must already be held by a shared_ptr.
const auto SOUND_MANAGER =
    reflect::Class<SoundManager>("SoundManager")
        .Base<Component>()
        .Property(
            "mixer", [](const SoundManager& s) { return s.mixer.get(); },
            [](SoundManager& s, AudioMixer* mixer) { s.mixer = mixer ? mixer->shared_from_this() : nullptr; })
        .Field("GPEAudioSource", &SoundManager::GPEAudioSource)
        .Field("MusicMasterVolume", &SoundManager::MusicMasterVolume)
        .Field("SFXMasterVolume", &SoundManager::SFXMasterVolume)
        .Field("MusicActiveByDefault", &SoundManager::MusicActiveByDefault)
        .Field("SoundActiveByDefault", &SoundManager::SoundActiveByDefault);
}  // namespace

}  // namespace farm
