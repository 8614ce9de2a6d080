/*
 * Keeps a tree of volume groups and works out the gain a sound gets on its way up to the root. A
 * mixer holds its groups in one flat list in creation order, root first; a group owns its parent
 * but points back at the mixer weakly, so the two do not keep each other alive. FromJson builds
 * through Create, AddGroup and ExposeVolume and so shares their checks. Volumes stay in decibels
 * as given and become linear when Gain is asked, so a SetFloat shows in the next Gain call.
 */
#include "engine/audio/AudioMixer.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace engine {

// The negated test also sends a value that is not a number to silence. -80 gives 0, -20 gives
// 10^-1 = 0.1, and 40 is held to 20 and gives 10.
float AudioMixerGroup::DbToGain(float db) {
    if (!(db > SILENT_DB)) return 0.0f;
    return std::pow(10.0f, std::min(db, MAX_DB) / 20.0f);
}

// Multiplies the gains from this group up to the root: -20 dB under a root at -20 dB gives 0.1 x
// 0.1 = 0.01. Each volume is bounded on its own, so one silent ancestor silences what is below it.
float AudioMixerGroup::Gain() const {
    float gain = 1.0f;
    for (const AudioMixerGroup* g = this; g; g = g->_parent.get()) gain *= DbToGain(g->_volumeDb);
    return gain;
}

std::string AudioMixerGroup::path() const {
    std::string p = _name;
    for (const AudioMixerGroup* g = _parent.get(); g; g = g->_parent.get()) p = g->_name + "/" + p;
    return p;
}

std::shared_ptr<AudioMixer> AudioMixer::Create(std::string name) {
    // Plain new, since make_shared cannot reach the private constructor. The shared_ptr must own
    // the mixer before the root's weak pointer is set from it.
    std::shared_ptr<AudioMixer> mixer(new AudioMixer());
    mixer->_name = std::move(name);
    auto master = std::make_shared<AudioMixerGroup>();
    master->_name = "Master";
    master->_mixer = mixer;
    mixer->_groups.push_back(std::move(master));
    return mixer;
}

const std::shared_ptr<AudioMixer>& AudioMixer::Default() {
    static const std::shared_ptr<AudioMixer> mixer = [] {
        auto m = Create("Mixer");
        m->ExposeVolume("MusicVolume", m->AddGroup("Music"));
        m->ExposeVolume("SFXVolume", m->AddGroup("SFX"));
        return m;
    }();
    return mixer;
}

// Compares pointers, so a group of the same name in another mixer does not count as owned.
bool AudioMixer::Owns(const std::shared_ptr<AudioMixerGroup>& group) const {
    return group && std::find(_groups.begin(), _groups.end(), group) != _groups.end();
}

std::shared_ptr<AudioMixerGroup> AudioMixer::AddGroup(std::string name,
                                                      const std::shared_ptr<AudioMixerGroup>& parent) {
    // Names are unique in the whole mixer, not just under one parent, because FindGroup looks them
    // up without a path.
    if (name.empty() || FindGroup(name)) return nullptr;
    if (parent && !Owns(parent)) return nullptr;
    auto group = std::make_shared<AudioMixerGroup>();
    group->_name = std::move(name);
    group->_parent = parent ? parent : master();
    group->_mixer = weak_from_this();
    _groups.push_back(group);
    return group;
}

std::shared_ptr<AudioMixerGroup> AudioMixer::FindGroup(std::string_view name) const {
    for (auto& g : _groups)
        if (g->_name == name) return g;
    return nullptr;
}

std::vector<std::shared_ptr<AudioMixerGroup>> AudioMixer::FindMatchingGroups(std::string_view subPath) const {
    std::vector<std::shared_ptr<AudioMixerGroup>> out;
    // A child's path contains its parent's, so "SFX" finds "Master/SFX" and also
    // "Master/SFX/Steps".
    for (auto& g : _groups)
        if (g->path().find(subPath) != std::string::npos) out.push_back(g);
    return out;
}

bool AudioMixer::ExposeVolume(std::string parameter, const std::shared_ptr<AudioMixerGroup>& group) {
    if (parameter.empty() || !Owns(group) || _exposed.count(parameter)) return false;
    _exposed.emplace(std::move(parameter), group);
    return true;
}

std::vector<std::string> AudioMixer::exposedParameters() const {
    std::vector<std::string> out;
    for (auto& [name, group] : _exposed) out.push_back(name);
    return out;
}

bool AudioMixer::SetFloat(std::string_view parameter, float value) {
    auto it = _exposed.find(parameter);
    if (it == _exposed.end() || !std::isfinite(value)) return false;
    it->second->_volumeDb = value;
    return true;
}

bool AudioMixer::GetFloat(std::string_view parameter, float& value) const {
    auto it = _exposed.find(parameter);
    if (it == _exposed.end()) return false;
    value = it->second->_volumeDb;
    return true;
}

std::shared_ptr<AudioMixer> AudioMixer::FromJson(const nlohmann::json& json, std::string& error) {
    if (!json.is_object()) {
        error = "/: a mixer is an object";
        return nullptr;
    }
    std::string name = json.value("name", std::string("Mixer"));
    auto groups = json.find("groups");
    if (groups == json.end() || !groups->is_array() || groups->empty()) {
        error = "/groups: a mixer needs at least its root group";
        return nullptr;
    }
    std::shared_ptr<AudioMixer> mixer;
    for (size_t i = 0; i < groups->size(); ++i) {
        const auto& g = (*groups)[i];
        std::string where = "/groups/" + std::to_string(i);
        if (!g.is_object() || !g.contains("name") || !g["name"].is_string() || g["name"].get<std::string>().empty()) {
            error = where + "/name: a group needs a name";
            return nullptr;
        }
        std::string groupName = g["name"].get<std::string>();
        float volume = 0.0f;
        if (g.contains("volume")) {
            if (!g["volume"].is_number()) {
                error = where + "/volume: a number of decibels is expected";
                return nullptr;
            }
            volume = g["volume"].get<float>();
        }
        std::shared_ptr<AudioMixerGroup> group;
        if (i == 0) {
            if (g.contains("parent")) {
                error = where + "/parent: the first group is the root";
                return nullptr;
            }
            // The mixer exists from the first entry on, which the later entries rely on. Create
            // has already made the root, so it is renamed rather than added.
            mixer = Create(name);
            mixer->_groups.front()->_name = groupName;
            group = mixer->master();
        } else {
            std::shared_ptr<AudioMixerGroup> parent = mixer->master();
            if (g.contains("parent")) {
                // Sees just the groups added so far, so a group that names itself or a later one
                // as its parent fails here and no cycle can form.
                parent = g["parent"].is_string() ? mixer->FindGroup(g["parent"].get<std::string>()) : nullptr;
                if (!parent) {
                    error = where + "/parent: no earlier group of that name";
                    return nullptr;
                }
            }
            group = mixer->AddGroup(groupName, parent);
            // By now the name is not empty and the parent is from this mixer, so null means the
            // name is in use.
            if (!group) {
                error = where + "/name: the name \"" + groupName + "\" is used twice";
                return nullptr;
            }
        }
        group->_volumeDb = volume;
    }
    if (auto exposed = json.find("exposed"); exposed != json.end()) {
        if (!exposed->is_object()) {
            error = "/exposed: an object of parameter names to group names is expected";
            return nullptr;
        }
        for (auto& [param, groupName] : exposed->items()) {
            auto group = groupName.is_string() ? mixer->FindGroup(groupName.get<std::string>()) : nullptr;
            if (!group || !mixer->ExposeVolume(param, group)) {
                error = "/exposed/" + param + ": not a group of this mixer";
                return nullptr;
            }
        }
    }
    return mixer;
}

}  // namespace engine
