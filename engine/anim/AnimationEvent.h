// Animation events: a state calls a method by name at a normalised time of each loop. Only methods
// registered here as animation events can be reached this way (the allow-list), either bound directly
// or allowed by name on a type of the type registry; a receiver is any enabled component on the
// animator's object whose type, or a base of it, has that name allowed.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/Component.h"

namespace engine {

class Animator;

struct AnimationEvent {
    std::string functionName;
    std::string stringParameter;
    float floatParameter = 0.0f;
    int32_t intParameter = 0;
    float time = 0.0f;  // normalised time of the event in its state
    Animator* animator = nullptr;
    std::string stateName;
    int layer = 0;
};

class AnimationEvents {
public:
    // Calls the method on `component` when it is of the receiver type; false when it is not.
    using Handler = std::function<bool(Component& component, const AnimationEvent& event)>;

    // Registers T::method under `name`, from the receiver's own source file:
    //   static const bool reg = AnimationEvents::Register("FootStep", &PlayerSoundController::FootStep);
    // The method takes nothing, the event, its string, float or int parameter.
    template <class T, class Arg> static bool Register(std::string name, void (T::*method)(Arg)) {
        static_assert(std::is_base_of_v<Component, T>);
        using A = std::remove_cvref_t<Arg>;
        return Add(std::move(name), [method](Component& c, const AnimationEvent& e) {
            T* t = dynamic_cast<T*>(&c);
            if (!t) return false;
            if constexpr (std::is_same_v<A, AnimationEvent>)
                (t->*method)(e);
            else if constexpr (std::is_same_v<A, std::string>)
                (t->*method)(e.stringParameter);
            else if constexpr (std::is_same_v<A, std::string_view>)
                (t->*method)(e.stringParameter);
            else if constexpr (std::is_floating_point_v<A>)
                (t->*method)(static_cast<A>(e.floatParameter));
            else if constexpr (std::is_integral_v<A>)
                (t->*method)(static_cast<A>(e.intParameter));
            else
                static_assert(sizeof(A) == 0, "an event method takes nothing, the event, a string, a float or an int");
            return true;
        });
    }
    template <class T> static bool Register(std::string name, void (T::*method)()) {
        static_assert(std::is_base_of_v<Component, T>);
        return Add(std::move(name), [method](Component& c, const AnimationEvent&) {
            T* t = dynamic_cast<T*>(&c);
            if (!t) return false;
            (t->*method)();
            return true;
        });
    }
    static bool Add(std::string name, Handler handler);

    // Allows the method `method` of the registered type `typeName` (and of types derived from it) to be
    // called as an animation event through the type registry, for receivers that are registered there
    // already. The overloads taken, first match in declaration order: no parameters, one string (the
    // event's string), one float or double, one integer.
    static void AllowRegistryMethod(std::string typeName, std::string method);

    // Calls every registered receiver of the event's name among the enabled components of `target`,
    // in component order. Returns how many were called.
    static int Dispatch(GameObject& target, const AnimationEvent& event);
    static bool IsRegistered(std::string_view name);
};

}  // namespace engine
