// The game's sound player: every child object of the manager carries one audio source and is played by
// its name. Cues with a per-name rate limit, music and ambience rotation with fades, the rain and plane
// loops, the "Water" and "Tick" loops, the underwater muffle, and the mute of effects and music through
// the mixer's exposed volumes (everything is muted while an advertisement shows).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/tween/Tween.h"

namespace farm {

class FarmSoundManager : public engine::Component {
public:
    ENGINE_COMPONENT(FarmSoundManager)
    FarmSoundManager();
    FarmSoundManager(const FarmSoundManager& other);
    ~FarmSoundManager() override;

    static FarmSoundManager* Instance() { return _instance; }

    // The mixer whose "SFXVolume" and "MusicVolume" (decibels) mute effects and music; when the scene
    // sets none, the mixer the manager's sources play through.
    std::shared_ptr<engine::AudioMixer> Mixer;
    // Silence between the end of one track and the next.
    float SecondsBetweenMusics = 30;
    float SecondsBetweenAmbients = 0;

    static constexpr float MUTED_DB = -140.0f;
    static constexpr float UNMUTED_DB = 0.0f;
    static constexpr float UNDERWATER_CUTOFF = 3444.0f;
    static constexpr float NEVER_PLAYED = -100.0f;

    // Starts the soundscape of a farm session: ambience, the first music track and the rotation.
    void Init();
    // Plays a named source from its start (a short-lived copy of it with `instance`, so a cue can
    // overlap itself); the source that plays, or null when the name is unknown (logged).
    engine::AudioSource* Play(std::string_view name, bool instance = false, float volume = 1, float pitch = 1);
    // Play, unless the name (or the alias) played less than minDelay seconds of game time ago.
    engine::AudioSource* PlayOnce(std::string_view name, bool instance = false, float volume = 1, float pitch = 1,
                                  float minDelay = 0.1f, std::string_view alias = {});
    void Stop(std::string_view name);
    // Fades the current track out in 0.5 s (when there is one), then starts `name`; the next track
    // follows after its clip length and the gap.
    void PlayMusic(std::string_view name, float volume = 1, float pitch = 1);
    void PlayAmbient(std::string_view name, float volume = 1, float pitch = 1);
    void PlayRandomMusic();
    void PlayRandomAmbient();
    void MuteSound();
    void UnmuteSound();
    void MuteMusic();
    void UnmuteMusic();
    void StartRain();
    void StopRain();
    void StartPlane();
    void StopPlane();
    void EnableWater(bool on);
    // Plays "Tick" at that pitch unless it is already playing.
    void Tick(float pitch);
    // Muffles every sound with a low-pass filter on the listener (the game camera).
    void SetSoundUnderwater();
    void SetSoundBackToNormal();
    // The player's switches from the save: effects and music on or off.
    void ApplySaveSettings();

    engine::AudioSource* CurrentMusic() const { return _currentMusic.get(); }
    engine::AudioSource* CurrentAmbient() const { return _currentAmbientSource.get(); }
    bool HasSource(std::string_view name) const;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    engine::Tween DOFadeSound(std::string_view name, float endVal, float duration, bool stopSourceAfter = false);
    bool CheckForAudioSourcePresence(std::string_view name) const;
    engine::AudioSource* Source(std::string_view name) const;
    void SwitchTrack(bool music, std::string name, float volume, float pitch);

    static FarmSoundManager* _instance;
    // Filled when the manager is created; the handles read null once the scene that held them is gone.
    static std::unordered_map<std::string, engine::Ref<engine::AudioSource>> _sources;
    static std::unordered_map<std::string, float> _lastPlayed;

    engine::Ref<engine::AudioSource> _currentAmbientSource;
    engine::Ref<engine::AudioSource> _currentMusic;
    engine::Tween _musicTween, _ambientTween;
    bool _wasInAd = false;
    engine::Tween _waterVolumeTween;
};

}  // namespace farm
