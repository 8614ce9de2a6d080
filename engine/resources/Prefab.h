// Prefab files: JSON trees of scene objects built into the template scene (see README.md for the format).
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class GameObject;

class PrefabLoader {
public:
    // Objects nest at most this deep in a prefab, counting the objects of nested prefab instances (and,
    // while a nested prefab file is being built, the objects of the prefab that uses it).
    static constexpr int MAX_OBJECT_DEPTH = 64;

    // Builds the prefab held in `document` into the template scene and returns its root. `file` names it in
    // errors. Throws ResourceError and leaves nothing behind when the document is malformed.
    static GameObject* Build(const nlohmann::json& document, const std::string& file);
    static GameObject* BuildFromText(std::string_view text, const std::string& file);
};

}  // namespace engine
