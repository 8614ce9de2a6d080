/*
 * Maps the names of active objects at and below the manager to their audio sources, and drives
 * playback, fades and muting through that map. Awake has to run first, since lookups by name read
 * what it collected. Music and ambience each loop through one tween slot: the old source fades,
 * SwitchTrack starts the new one and puts a delayed call in the same slot, and that call picks the
 * next track. Fades move a source's own volume while muting moves only the mixer's, so tracks and
 * timers run on in silence.
 */
#include "framework/FarmSoundManager.h"

#include <functional>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/AudioTweens.h"
#include "engine/core/GameObject.h"
#include "engine/reflect/Builder.h"
#include "engine/services/Log.h"
#include "engine/services/Random.h"
#include "engine/time/Time.h"
#include "framework/AdActivity.h"
#include "framework/GameManagerBase.h"
#include "framework/GenericSaveBase.h"

namespace farm {

using namespace engine;

FarmSoundManager* FarmSoundManager::_instance = nullptr;
std::unordered_map<std::string, Ref<AudioSource>> FarmSoundManager::_sources;
std::unordered_map<std::string, float> FarmSoundManager::_lastPlayed;

FarmSoundManager::FarmSoundManager() = default;

// Only the settings are copied: the tweens and current tracks belong to the other manager, and the
// copy becomes the instance only in its own Awake.
FarmSoundManager::FarmSoundManager(const FarmSoundManager& other)
    : Component(other),
      Mixer(other.Mixer),
      SecondsBetweenMusics(other.SecondsBetweenMusics),
      SecondsBetweenAmbients(other.SecondsBetweenAmbients) {}

FarmSoundManager::~FarmSoundManager() {
    // A newer manager may already have taken the slot in its Awake, so only the one still
    // registered clears it.
    if (_instance == this) _instance = nullptr;
}

void FarmSoundManager::Awake() {
    _instance = this;
    // The maps describe this scene's manager only: a reloaded scene starts them afresh.
    _sources.clear();
    _lastPlayed.clear();
    // Descendants switched on in the scene: during activation the children's hierarchy flags are not
    // set yet, so the walk follows their own flags.
    std::function<void(GameObject*)> visit = [&](GameObject* go) {
        // An object switched off hides its whole subtree, so the names below it count as unknown.
        if (!go->activeSelf()) return;
        for (AudioSource* source : go->GetComponents<AudioSource>()) {
            const std::string& name = go->name();
            // With a duplicate name, or a second source on one object, the one visited last
            // replaces the earlier.
            _sources[name] = source;
            _lastPlayed[name] = NEVER_PLAYED;
        }
        for (auto& child : go->children()) visit(child.get());
    };
    visit(gameObject());
    // Without a mixer set on the scene, the one the sources play through; else the engine's own.
    if (!Mixer)
        for (auto& [name, source] : _sources)
            if (source && source->outputAudioMixerGroup() && (Mixer = source->outputAudioMixerGroup()->audioMixer()))
                break;
    if (!Mixer) Mixer = AudioMixer::Default();
}

void FarmSoundManager::OnDestroy() {
    // The music and ambience callbacks capture the manager itself, so they must not fire after it
    // is gone.
    _musicTween.Kill();
    _ambientTween.Kill();
    _waterVolumeTween.Kill();
    if (_instance == this) _instance = nullptr;
}

AudioSource* FarmSoundManager::Source(std::string_view name) const {
    auto it = _sources.find(std::string(name));
    return it == _sources.end() ? nullptr : it->second.get();
}

bool FarmSoundManager::HasSource(std::string_view name) const { return Source(name) != nullptr; }

bool FarmSoundManager::CheckForAudioSourcePresence(std::string_view name) const {
    if (Source(name)) return true;
    Log::Error("No Audio source named " + std::string(name));
    return false;
}

AudioSource* FarmSoundManager::Play(std::string_view name, bool instance, float volume, float pitch) {
    if (!CheckForAudioSourcePresence(name)) return nullptr;
    AudioSource* source = Source(name);
    if (instance) {
        // The copy is not entered in _sources, so Stop and the fades by name reach only the
        // original.
        GameObject* copy = GameObject::Instantiate(source->gameObject(), transform());
        AudioSource* copied = copy->GetComponent<AudioSource>();
        if (!copied) {
            Object::Destroy(copy);
            return nullptr;
        }
        // The copy lives as long as its clip plays (length / pitch) on real time, like the sound itself.
        float life = 0.1f + copied->clipLength() / std::max(pitch, AudioSource::MIN_PITCH);
        // A 2 s clip at pitch 0.5 lasts 4 s, so its copy is destroyed after 4.1 s. The handle is
        // tested because the copy may have gone earlier.
        Tweens::DelayedCall(
            life,
            [ref = Ref<GameObject>(copy)] {
                if (ref) Object::Destroy(ref.get());
            },
            true);
        source = copied;
    }
    // A source that is already playing starts over. The volume is set on each play because a
    // finished fade leaves the source at its end value, such as 0.
    source->Stop();
    source->SetTime(0);
    source->SetVolume(volume);
    source->SetPitch(pitch);
    source->Play();
    return source;
}

AudioSource* FarmSoundManager::PlayOnce(std::string_view name, bool instance, float volume, float pitch, float minDelay,
                                        std::string_view alias) {
    std::string key(alias.empty() ? name : alias);
    auto it = _lastPlayed.find(key);
    float last = it == _lastPlayed.end() ? NEVER_PLAYED : it->second;
    float now = Time::time();
    // With minDelay 0.1 and a last play at 5.0, a call at 5.05 is dropped and one at 5.2 plays.
    // NEVER_PLAYED makes the gap 100 at time zero, so a first call passes with any delay below
    // that.
    if (now - last > minDelay) {
        // Recorded before Play, so a call with an unknown name uses up the delay too.
        _lastPlayed[key] = now;
        return Play(name, instance, volume, pitch);
    }
    return nullptr;
}

void FarmSoundManager::Stop(std::string_view name) {
    if (!CheckForAudioSourcePresence(name)) return;
    Source(name)->Stop();
}

void FarmSoundManager::SwitchTrack(bool music, std::string name, float volume, float pitch) {
    Ref<AudioSource>& current = music ? _currentMusic : _currentAmbientSource;
    Tween& next = music ? _musicTween : _ambientTween;
    current = Play(name, false, volume, pitch);
    if (!current) return;  // no such track: nothing follows it
    float gap = music ? SecondsBetweenMusics : SecondsBetweenAmbients;
    // A 120 s music clip with the default 30 s gap waits 150 s. The finished source is still the
    // current one then, so PlayMusic first spends its 0.5 s fade on it and the next track begins
    // at about 150.5 s.
    next = Tweens::DelayedCall(
        current->clipLength() + gap,
        [this, music] {
            if (music)
                PlayRandomMusic();
            else
                PlayRandomAmbient();
        },
        true);
    next.SetLink(gameObject());
}

void FarmSoundManager::PlayMusic(std::string_view name, float volume, float pitch) {
    // The slot holds either a running fade or the pending call for the next track; left alive, it
    // would switch tracks again on top of this request.
    if (_musicTween.IsActive()) _musicTween.Kill();
    // The characters behind the view may be gone when the fade ends, so the callback carries its
    // own copy.
    std::string track(name);
    if (AudioSource* current = _currentMusic.get()) {
        _musicTween = DOFade(current, 0, 0.5f).SetLink(gameObject()).OnComplete([this, track, volume, pitch] {
            SwitchTrack(true, track, volume, pitch);
        });
    } else {
        SwitchTrack(true, track, volume, pitch);
    }
}

void FarmSoundManager::PlayAmbient(std::string_view name, float volume, float pitch) {
    if (_ambientTween.IsActive()) _ambientTween.Kill();
    std::string track(name);
    if (AudioSource* current = _currentAmbientSource.get()) {
        _ambientTween = DOFade(current, 0, 0.5f).SetLink(gameObject()).OnComplete([this, track, volume, pitch] {
            SwitchTrack(false, track, volume, pitch);
        });
    } else {
        SwitchTrack(false, track, volume, pitch);
    }
}

// The draw does not exclude the current track; if it comes up again, it fades out and Play rewinds
// it.
void FarmSoundManager::PlayRandomMusic() { PlayMusic("Music" + std::to_string(Random::Range(0, 2)), 0.2f); }

void FarmSoundManager::PlayRandomAmbient() {
    std::string pattern = Random::value() < 0.5f ? "Ambient" : "Waves";
    PlayAmbient(pattern + std::to_string(Random::Range(0, 2)), 0.2f);
}

void FarmSoundManager::Init() {
    PlayAmbient("Waves" + std::to_string(Random::Range(0, 2)), 0.2f);
    // The first track plays directly, so it is not the current music and is not faded by the next one.
    if (AudioSource* first = Play("Music0", false, 0.15f)) {
        if (_musicTween.IsActive()) _musicTween.Kill();
        // A 100 s first clip with the 30 s gap leads to Music1 after 130 s, and SwitchTrack keeps
        // the rotation going from there. Without Music0 nothing is scheduled here.
        _musicTween = Tweens::DelayedCall(
            first->clipLength() + SecondsBetweenMusics, [this] { PlayMusic("Music1", 0.2f); }, true);
        _musicTween.SetLink(gameObject());
    }
}

void FarmSoundManager::MuteSound() {
    if (Mixer) Mixer->SetFloat("SFXVolume", MUTED_DB);
}
void FarmSoundManager::UnmuteSound() {
    if (Mixer) Mixer->SetFloat("SFXVolume", UNMUTED_DB);
}
void FarmSoundManager::MuteMusic() {
    if (Mixer) Mixer->SetFloat("MusicVolume", MUTED_DB);
}
void FarmSoundManager::UnmuteMusic() {
    if (Mixer) Mixer->SetFloat("MusicVolume", UNMUTED_DB);
}

void FarmSoundManager::ApplySaveSettings() {
    GameManagerBase* manager = GameManagerBase::Instance();
    GenericSaveBase* save = manager ? manager->GetSave() : nullptr;
    // With no manager, or before a save is loaded, both switches count as on.
    bool sound = save ? save->SoundActive : true;
    bool music = save ? save->MusicActive : true;
    if (sound)
        UnmuteSound();
    else
        MuteSound();
    if (music)
        UnmuteMusic();
    else
        MuteMusic();
}

Tween FarmSoundManager::DOFadeSound(std::string_view name, float endVal, float duration, bool stopSourceAfter) {
    if (!CheckForAudioSourcePresence(name)) return {};
    AudioSource* source = Source(name);
    if (!source->isPlaying()) source->Play();
    Tween fade = DOFade(source, endVal, duration).SetLink(source->gameObject());
    if (stopSourceAfter)
        fade.OnComplete([ref = Ref<AudioSource>(source)] {
            if (ref) ref->Stop();
        });
    return fade;
}

void FarmSoundManager::StartRain() {
    // Lets the fade rise from silence whatever volume the source had. The plain lookup leaves it
    // to DOFadeSound to log a missing "Rain", so that is reported once.
    if (AudioSource* rain = Source("Rain")) rain->SetVolume(0);
    DOFadeSound("Rain", 1, 2);
}

void FarmSoundManager::StopRain() { DOFadeSound("Rain", 0, 4, true).SetEase(Ease::InQuad); }

void FarmSoundManager::StartPlane() {
    if (AudioSource* plane = Source("Plane")) plane->SetVolume(0);
    DOFadeSound("Plane", 0.6f, 2);
}

void FarmSoundManager::StopPlane() { DOFadeSound("Plane", 0, 2, true); }

void FarmSoundManager::EnableWater(bool on) {
    if (!CheckForAudioSourcePresence("Water")) return;
    AudioSource* water = Source("Water");
    // Quick switching would otherwise leave two fades pulling the volume in opposite directions.
    _waterVolumeTween.Kill();
    // Switching off fades to 0 but leaves the source playing, so it often needs no new start here.
    if (on && !water->isPlaying()) water->Play();
    _waterVolumeTween = DOFade(water, on ? 1.0f : 0.0f, 0.2f).SetLink(water->gameObject());
}

void FarmSoundManager::Tick(float pitch) {
    if (!CheckForAudioSourcePresence("Tick")) return;
    AudioSource* tick = Source("Tick");
    if (tick->isPlaying()) return;
    tick->Play();
    tick->SetPitch(pitch);
}

void FarmSoundManager::SetSoundUnderwater() {
    AudioListener* listener = AudioSystem::listener();
    if (!listener) return;
    AudioLowPassFilter* filter = listener->GetComponent<AudioLowPassFilter>();
    if (filter) {
        // A filter found on the listener keeps its cutoff; UNDERWATER_CUTOFF is set only on one
        // added below.
        filter->SetEnabled(true);
        return;
    }
    filter = listener->gameObject()->AddComponent<AudioLowPassFilter>();
    filter->SetCutoffFrequency(UNDERWATER_CUTOFF);
}

void FarmSoundManager::SetSoundBackToNormal() {
    AudioListener* listener = AudioSystem::listener();
    if (!listener) return;
    // Disabled rather than removed, so SetSoundUnderwater can switch the same filter on again.
    if (auto* filter = listener->GetComponent<AudioLowPassFilter>()) filter->SetEnabled(false);
}

void FarmSoundManager::Update() {
    bool inAd = AdActivity::IsInAd();
    if (inAd != _wasInAd) {
        if (inAd) {
            MuteSound();
            MuteMusic();
        } else {
            // A plain unmute would turn on what the player had switched off, so the save decides.
            ApplySaveSettings();
        }
    }
    _wasInAd = inAd;
}

namespace {
// The rotation gaps are tuned by the remote configuration; the mixer is set on the scene only.
const auto FARM_SOUND_MANAGER =
    reflect::Class<FarmSoundManager>("FarmSoundManager")
        .Base<Component>()
        // A property: data hands over the mixer asset itself, and the manager shares its ownership.
        .Property(
            "Mixer", [](const FarmSoundManager& s) { return s.Mixer.get(); },
            [](FarmSoundManager& s, AudioMixer* mixer) { s.Mixer = mixer ? mixer->shared_from_this() : nullptr; })
        .Scriptable()
        .Field("SecondsBetweenMusics", &FarmSoundManager::SecondsBetweenMusics)
        .Field("SecondsBetweenAmbients", &FarmSoundManager::SecondsBetweenAmbients);
}  // namespace

}  // namespace farm
