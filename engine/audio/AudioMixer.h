// Mixer groups that sources play through, each with a volume in decibels, and the mixer asset that
// holds them and exposes some of those volumes under parameter names ("SFXVolume", "MusicVolume").
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class AudioMixer;

class AudioMixerGroup : public std::enable_shared_from_this<AudioMixerGroup> {
public:
    // At or below this a volume is silence; above MAX_DB it is held at MAX_DB.
    static constexpr float SILENT_DB = -80.0f;
    static constexpr float MAX_DB = 20.0f;

    const std::string& name() const { return _name; }
    // "Master/SFX": the names from the root down.
    std::string path() const;
    const std::shared_ptr<AudioMixerGroup>& parent() const { return _parent; }
    // The mixer it belongs to; null once the mixer is gone.
    std::shared_ptr<AudioMixer> audioMixer() const { return _mixer.lock(); }

    float volumeDb() const { return _volumeDb; }
    // The linear gain of this group and its ancestors together.
    float Gain() const;

    // Decibels to a linear gain with the group's floor and ceiling.
    static float DbToGain(float db);

private:
    friend class AudioMixer;
    std::string _name;
    std::shared_ptr<AudioMixerGroup> _parent;
    std::weak_ptr<AudioMixer> _mixer;
    float _volumeDb = 0.0f;
};

class AudioMixer : public std::enable_shared_from_this<AudioMixer> {
public:
    // A mixer with one root group, "Master".
    static std::shared_ptr<AudioMixer> Create(std::string name);
    // The game's mixer: Master with Music and SFX under it; "MusicVolume" and "SFXVolume" exposed.
    static const std::shared_ptr<AudioMixer>& Default();
    // {"name": "...", "groups": [{"name": "Master", "volume": 0}, {"name": "SFX", "parent": "Master"}],
    //  "exposed": {"SFXVolume": "SFX"}}. The first group is the root; a parent is named before its
    // children. Null with `error` set (naming the JSON pointer) on a malformed description.
    static std::shared_ptr<AudioMixer> FromJson(const nlohmann::json& json, std::string& error);

    const std::string& name() const { return _name; }
    const std::shared_ptr<AudioMixerGroup>& master() const { return _groups.front(); }
    const std::vector<std::shared_ptr<AudioMixerGroup>>& groups() const { return _groups; }
    // A new group under `parent` (the master when null); null when the name is taken or the parent
    // belongs to another mixer.
    std::shared_ptr<AudioMixerGroup> AddGroup(std::string name,
                                              const std::shared_ptr<AudioMixerGroup>& parent = nullptr);
    std::shared_ptr<AudioMixerGroup> FindGroup(std::string_view name) const;
    // Groups whose path contains `subPath` ("" matches all), in creation order.
    std::vector<std::shared_ptr<AudioMixerGroup>> FindMatchingGroups(std::string_view subPath) const;

    // Makes the volume of `group` reachable as the parameter `parameter`. False when the name is taken
    // or the group is not one of this mixer's.
    bool ExposeVolume(std::string parameter, const std::shared_ptr<AudioMixerGroup>& group);
    std::vector<std::string> exposedParameters() const;

    // Sets an exposed volume in decibels. False for an unknown name or a value that is not a number;
    // the volume then stays as it was. The value is kept as given (-140 reads back as -140).
    bool SetFloat(std::string_view parameter, float value);
    bool GetFloat(std::string_view parameter, float& value) const;

    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

private:
    AudioMixer() = default;
    bool Owns(const std::shared_ptr<AudioMixerGroup>& group) const;

    std::string _name;
    std::vector<std::shared_ptr<AudioMixerGroup>> _groups;
    std::map<std::string, std::shared_ptr<AudioMixerGroup>, std::less<>> _exposed;
};

}  // namespace engine
