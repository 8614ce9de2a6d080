#pragma once
// The one boundary between the engine and the code it calls back: component hooks, tween and delayed-call
// callbacks, routine steps, main-thread jobs, animation events, physics callbacks, frame-phase handlers,
// scene builders and scene-loaded callbacks. Whatever a callback throws, a std::exception or anything
// else, is logged at the Exception level as "<where>: <what>" and goes no further: the frame goes on.

#include <concepts>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

// Logs the exception being handled as thrown by `where`. Only inside a catch block: for the one place
// where the engine cannot wrap the call itself (a routine's coroutine body).
void LogCurrentException(std::string_view where) noexcept;

// Runs `f`; returns false when it threw, after logging what it threw. `where` names the callback: a text,
// or a function returning one, called only when something was thrown (the common path builds no string).
template <class Where, class F> bool CallGuarded(const Where& where, F&& f) noexcept {
    try {
        std::forward<F>(f)();
        return true;
    } catch (...) {
        if constexpr (std::convertible_to<const Where&, std::string_view>) {
            LogCurrentException(where);
        } else {
            std::string text;
            try {
                text = where();
            } catch (...) {
                text = "callback";
            }
            LogCurrentException(text);
        }
        return false;
    }
}

}  // namespace engine
