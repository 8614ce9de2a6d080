// Animator controllers in the packaged resources (.json, the format of AnimatorController::FromJson).
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/anim/AnimatorController.h"
#include "engine/resources/Resources.h"

namespace engine {
namespace {

const bool REGISTERED = [] {
    Resources::RegisterLoader<AnimatorController>({".json"}, [](const std::filesystem::path& file, const std::string&) {
        std::ifstream in(file, std::ios::binary);
        if (!in) throw ResourceError("cannot be read");
        nlohmann::json j;
        try {
            j = nlohmann::json::parse(in);
        } catch (const nlohmann::json::exception& e) {
            throw ResourceError(std::string("not JSON: ") + e.what());
        }
        std::string error;
        auto controller = AnimatorController::FromJson(j, error);
        if (!controller) throw ResourceError(error);
        return controller;
    });
    return true;
}();

}  // namespace
}  // namespace engine
