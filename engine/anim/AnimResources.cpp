// Animator controllers in the packaged resources (.json, the format of AnimatorController::FromJson).
#include <nlohmann/json.hpp>

#include "engine/anim/AnimatorController.h"
#include "engine/resources/Resources.h"
#include "engine/services/Files.h"
#include "engine/services/TextLimits.h"

namespace engine {
namespace {

// Registration runs during static initialisation, through a lambda called on the spot, so the
// loader is in place before main begins.
const bool REGISTERED = [] {
    Resources::RegisterLoader<AnimatorController>({".json"}, [](const std::filesystem::path& file, const std::string&) {
        auto text = ReadFile(file);
        if (!text) throw ResourceError("cannot be read");
        // Nesting depth is checked on the raw text first, so too deep a document is refused before
        // the parser builds it.
        if (std::string deep = JsonDepthError(*text); !deep.empty()) throw ResourceError(deep);
        nlohmann::json j;
        try {
            j = nlohmann::json::parse(*text);
        } catch (const nlohmann::json::exception& e) {
            throw ResourceError(std::string("not JSON: ") + e.what());
        }
        std::string error;
        auto controller = AnimatorController::FromJson(j, error);
        // A null controller means failure, and the text in error becomes the exception's message.
        if (!controller) throw ResourceError(error);
        return controller;
    });
    return true;
}();

}  // namespace
}  // namespace engine
