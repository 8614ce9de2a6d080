// Audio assets in the packaged resources: clips (.wav, .ogg), mixers (.json) and mixer groups
// (.group.json: {"mixer": "Audio/MainMixer", "group": "SFX"}, so that a source's field can name one).
#include <nlohmann/json.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/resources/Resources.h"
#include "engine/services/Files.h"
#include "engine/services/TextLimits.h"

namespace engine {
namespace {

// Reading, nesting depth and syntax are checked in that order, and a failure of each leaves as a
// ResourceError; the parser's own exception does not get out. The depth is judged on the raw text,
// before the parser sees it.
nlohmann::json ReadJson(const std::filesystem::path& file) {
    auto text = ReadFile(file);
    if (!text) throw ResourceError("cannot be read");
    if (std::string deep = JsonDepthError(*text); !deep.empty()) throw ResourceError(deep);
    try {
        return nlohmann::json::parse(*text);
    } catch (const nlohmann::json::exception& e) {
        throw ResourceError(std::string("not JSON: ") + e.what());
    }
}

// The flag exists for its initialiser, which registers the three loaders during static
// initialisation. Load and FromJson report failure by null and a string; the loaders turn that
// into an exception.
const bool REGISTERED = [] {
    Resources::RegisterLoader<AudioClip>({".wav", ".ogg"}, [](const std::filesystem::path& file, const std::string&) {
        std::string error;
        auto clip = AudioClip::Load(file, error);
        if (!clip) throw ResourceError(error);
        return clip;
    });
    Resources::RegisterLoader<AudioMixer>({".json"}, [](const std::filesystem::path& file, const std::string&) {
        std::string error;
        auto mixer = AudioMixer::FromJson(ReadJson(file), error);
        if (!mixer) throw ResourceError(error);
        return mixer;
    });
    Resources::RegisterLoader<AudioMixerGroup>(
        {".group.json"}, [](const std::filesystem::path& file, const std::string&) {
            nlohmann::json j = ReadJson(file);
            if (!j.is_object() || !j.contains("mixer") || !j["mixer"].is_string())
                throw ResourceError("/mixer: the resource path of a mixer is expected");
            if (!j.contains("group") || !j["group"].is_string())
                throw ResourceError("/group: a group name is expected");
            // Asking for the AudioMixer type is what makes the cast of the result valid.
            auto* mixer = static_cast<AudioMixer*>(
                Resources::LoadOrThrow(j["mixer"].get<std::string>(), reflect::TypeOf<AudioMixer>()));
            auto group = mixer->FindGroup(j["group"].get<std::string>());
            if (!group) throw ResourceError("/group: the mixer has no group \"" + j["group"].get<std::string>() + "\"");
            // This is the mixer's own group, not a copy, so a later SetFloat on that mixer changes
            // the gain of sources that play through it.
            return group;
        });
    return true;
}();

}  // namespace
}  // namespace engine
