// The audio types as data reaches them by name (prefab fields, the mixer's parameters).
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/reflect/Builder.h"

namespace engine::reflect {
namespace {

// Assets are set from prefab references as plain pointers to cached resources; every asset lives in a
// shared pointer, so the source can share it.
template <class T> std::shared_ptr<T> Shared(T* p) { return p ? p->shared_from_this() : nullptr; }

// The chain runs during static initialisation and takes only the addresses of members, so no clip
// or device has to exist by then. The clip's properties have a getter and no setter: data can read
// them but not assign them.
const auto CLIP = Class<AudioClip>("AudioClip")
                      .Property("name", &AudioClip::name)
                      .Property("length", &AudioClip::length)
                      .Property("channels", &AudioClip::channels)
                      .Property("frequency", &AudioClip::frequency)
                      .Property("samples", &AudioClip::samples);

// Both properties are getters only; data routes a source by assigning a whole group to
// outputAudioMixerGroup below.
const auto GROUP = Class<AudioMixerGroup>("AudioMixerGroup")
                       .Property("name", &AudioMixerGroup::name)
                       .Property("audioMixer", &AudioMixerGroup::audioMixer);

// Params names the arguments of the Method just before it, so each pair has to stay together and
// the names have to follow the signature's order.
const auto MIXER = Class<AudioMixer>("AudioMixer")
                       .Property("name", &AudioMixer::name)
                       .Method("SetFloat", &AudioMixer::SetFloat)
                       .Params({"name", "value"})
                       .Method("FindMatchingGroups", &AudioMixer::FindMatchingGroups)
                       .Params({"subPath"});

// The clip and group setters receive plain pointers and pass them through Shared, so the source
// becomes a co-owner of the asset; a null pointer arrives as an empty shared pointer. The other
// settable properties use the component's own setters, so a value from data takes the same path as
// one set by code. NotSerialized belongs to time, the property before it.
const auto SOURCE =
    Class<AudioSource>("AudioSource")
        .Base<Component>()
        .Property("clip", &AudioSource::clip, [](AudioSource& s, AudioClip* c) { s.SetClip(Shared(c)); })
        .Property("volume", &AudioSource::volume, &AudioSource::SetVolume)
        .Property("pitch", &AudioSource::pitch, &AudioSource::SetPitch)
        .Property("loop", &AudioSource::loop, &AudioSource::SetLoop)
        .Property("mute", &AudioSource::mute, &AudioSource::SetMute)
        .Property("playOnAwake", &AudioSource::playOnAwake, &AudioSource::SetPlayOnAwake)
        .Property("spatialBlend", &AudioSource::spatialBlend, &AudioSource::SetSpatialBlend)
        .Property("outputAudioMixerGroup", &AudioSource::outputAudioMixerGroup,
                  [](AudioSource& s, AudioMixerGroup* g) { s.SetOutputAudioMixerGroup(Shared(g)); })
        .Property("time", &AudioSource::time, &AudioSource::SetTime)
        .NotSerialized()
        .Property("isPlaying", &AudioSource::isPlaying)
        .Method("Play", &AudioSource::Play)
        .Method("Stop", &AudioSource::Stop)
        .Method("Pause", &AudioSource::Pause)
        .Method("UnPause", &AudioSource::UnPause);

// The listener registers no property of its own, only its base.
const auto LISTENER = Class<AudioListener>("AudioListener").Base<Component>();

const auto LOW_PASS =
    Class<AudioLowPassFilter>("AudioLowPassFilter")
        .Base<Component>()
        .Property("cutoffFrequency", &AudioLowPassFilter::cutoffFrequency, &AudioLowPassFilter::SetCutoffFrequency);

}  // namespace
}  // namespace engine::reflect
