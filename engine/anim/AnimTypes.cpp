// The animator as data and scripts reach it by name (prefab fields, state and parameter calls).
#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/reflect/Builder.h"

namespace engine::reflect {
namespace {

// Takes only a getter path through the name member, so data can identify a controller while the
// animator's own property decides which one is in use.
const auto CONTROLLER = Class<AnimatorController>("AnimatorController").Property("name", &AnimatorController::name);

// Gives the two clock choices names that data can use for the updateMode property registered on
// Animator below.
const auto UPDATE_MODE = Enum<AnimatorUpdateMode>("AnimatorUpdateMode")
                             .Value("Normal", AnimatorUpdateMode::Normal)
                             .Value("UnscaledTime", AnimatorUpdateMode::UnscaledTime);

// Params and Defaults describe the Method just before them, so their order in the chain matters.
// The lambdas pin the overload that takes a string name, since the setters, getters and play calls
// also exist with a hash. Defaults fill the last parameters: Play with a state name alone gets
// layer -1, which searches the layers in order, and KEEP_TIME, which leaves that state undisturbed
// if it already plays.
const auto ANIMATOR =
    Class<Animator>("Animator")
        .Base<Component>()
        // The registry holds assets as shared pointers to mutable types; the controller registers nothing
        // that could change it. Prefab references give a plain pointer to the cached controller.
        .Property(
            "runtimeAnimatorController",
            [](const Animator& a) {
                // The cast shares ownership with the animator's own pointer, so the returned
                // controller stays alive as long as the value is held.
                return std::const_pointer_cast<AnimatorController>(a.runtimeAnimatorController());
            },
            [](Animator& a, AnimatorController* c) {
                // shared_from_this needs a controller that a shared pointer already owns,
                // otherwise it throws. Null takes the controller off the animator.
                a.SetRuntimeAnimatorController(c ? c->shared_from_this() : nullptr);
            })
        .Property("speed", &Animator::speed, &Animator::SetSpeed)
        .Property("updateMode", &Animator::updateMode, &Animator::SetUpdateMode)
        .Field("keepAnimatorStateOnDisable", &Animator::keepAnimatorStateOnDisable)
        .Method("SetFloat", [](Animator& a, const std::string& name, float v) { a.SetFloat(name, v); })
        .Params({"name", "value"})
        .Method("SetInteger", [](Animator& a, const std::string& name, int32_t v) { a.SetInteger(name, v); })
        .Params({"name", "value"})
        .Method("SetBool", [](Animator& a, const std::string& name, bool v) { a.SetBool(name, v); })
        .Params({"name", "value"})
        .Method("SetTrigger", [](Animator& a, const std::string& name) { a.SetTrigger(name); })
        .Params({"name"})
        .Method("ResetTrigger", [](Animator& a, const std::string& name) { a.ResetTrigger(name); })
        .Params({"name"})
        .Method("GetFloat", [](const Animator& a, const std::string& name) { return a.GetFloat(name); })
        .Params({"name"})
        .Method("GetInteger", [](const Animator& a, const std::string& name) { return a.GetInteger(name); })
        .Params({"name"})
        .Method("GetBool", [](const Animator& a, const std::string& name) { return a.GetBool(name); })
        .Params({"name"})
        .Method("Play",
                [](Animator& a, const std::string& state, int layer, float time) { a.Play(state, layer, time); })
        .Params({"stateName", "layer", "normalizedTime"})
        .Defaults(-1, Animator::KEEP_TIME)
        .Method("CrossFade",
                [](Animator& a, const std::string& state, float d, int layer) { a.CrossFade(state, d, layer); })
        .Params({"stateName", "normalizedTransitionDuration", "layer"})
        .Defaults(-1)
        .Method("CrossFadeInFixedTime", [](Animator& a, const std::string& state, float d,
                                           int layer) { a.CrossFadeInFixedTime(state, d, layer); })
        .Params({"stateName", "fixedTransitionDuration", "layer"})
        .Defaults(-1)
        .Method("SetLayerWeight", &Animator::SetLayerWeight)
        .Params({"layerIndex", "weight"})
        .Method("GetLayerWeight", &Animator::GetLayerWeight)
        .Params({"layerIndex"})
        .Method("IsInTransition", &Animator::IsInTransition)
        .Params({"layerIndex"})
        .Method("Rebind", &Animator::Rebind);

// With Animator as its base, this type adds only the clip calls. One lambda covers both C++
// overloads of Play: an omitted or empty name plays the default clip, another name plays that clip
// and returns whether it exists.
const auto ANIMATION =
    Class<Animation>("Animation")
        .Base<Animator>()
        .Field("playAutomatically", &Animation::playAutomatically)
        .Property("isPlaying", &Animation::isPlaying)
        .Method("Play", [](Animation& a, const std::string& clip) { return clip.empty() ? a.Play() : a.Play(clip); })
        .Params({"animation"})
        .Defaults(std::string())
        .Method("Stop", &Animation::Stop);

}  // namespace
}  // namespace engine::reflect
