// The debug console: commands are methods that their owners register, called by name from a typed line
// ("AddHC 50", "SetCurrency 1.5 3", "SetPet \"Golden Dog\""). Reachable only after Enable(), which the game
// calls for --console runs; until then registrations are kept but no line runs.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/reflect/Builder.h"

namespace engine {

class Console {
public:
    // Sets names, defaults and choices of the command just registered.
    class CommandBuilder {
    public:
        CommandBuilder& Params(std::initializer_list<const char*> names);
        template <class... D> CommandBuilder& Defaults(D&&... values) {
            SetDefaults({reflect::ToValue(values)...});
            return *this;
        }
        CommandBuilder& Help(std::string text);
        // Words offered for a parameter (crop names, skin ids...), asked for when shown.
        CommandBuilder& Choices(size_t parameter, std::function<std::vector<std::string>()> choices);

    private:
        friend class Console;
        explicit CommandBuilder(size_t id) : _id(id) {}
        void SetDefaults(std::vector<reflect::Value> values);
        size_t _id;
    };

    // A member function of the owner, or any callable (the owner then only scopes the command's life).
    // An owner that is an engine object drops its commands when destroyed.
    template <class T, class F> static CommandBuilder Register(T* owner, std::string name, F method) {
        constexpr bool INSTANCE = reflect::detail::IS_MEMBER_FN<F>;
        auto m = std::make_unique<reflect::Method>();
        m->name = name;
        m->declaringType = reflect::TypeOf<T>();
        m->returnType = reflect::TypeOf<std::decay_t<typename reflect::detail::Fn<F>::Ret>>();
        m->isStatic = !INSTANCE;
        m->parameters = reflect::detail::ParametersOf<typename reflect::detail::Fn<F>::Args>(0);
        m->invoker = reflect::detail::MakeInvoker<T, INSTANCE>(method);
        std::shared_ptr<ObjectHandle> handle;
        if constexpr (std::is_base_of_v<Object, T>) handle = static_cast<Object*>(owner)->handle();
        return Add(owner, std::move(handle), std::move(name), std::move(m));
    }
    static void UnregisterAll(const void* owner);
    static void Unregister(const void* owner, std::string_view name);

    // Turns words into values of a type the registry cannot read from text by itself (a crop by its asset
    // name, say).
    static void SetParser(const reflect::Type* type, std::function<reflect::Value(std::string_view word)> parser);

    static void Enable();
    static bool IsEnabled();

    // Runs one line and returns its result text (the return value, "" for void, or the error with the
    // command's usage). The line and the result are added to the output and to the log.
    static std::string Execute(std::string_view line);
    // What became of a queued line once its turn came: its result text, and `ok` false when it did not
    // run (the console disabled, an unknown command, arguments that do not fit) or its command threw.
    using ExecDone = std::function<void(const std::string& line, const std::string& result, bool ok)>;
    // Runs the line at the end of the first frame after start-up (or of the next frame once running);
    // `--exec` lines come here. Lines queued while the console is disabled are refused when their turn comes.
    // `done` is told what became of the line; it is never called for a line whose turn does not come.
    static void QueueExec(std::string line, ExecDone done = {});

    static const std::vector<std::string>& Output();
    // "Name(int amount, bool hide = False)" for every live command, sorted by name.
    static std::vector<std::string> Commands();

    // The ImGui panel (drawn only when there is an ImGui context; the back-quote key toggles it).
    static void SetVisible(bool visible);
    static bool IsVisible();

    // Back to the state at start-up (tests).
    static void Reset();

private:
    static CommandBuilder Add(const void* owner, std::shared_ptr<ObjectHandle> handle, std::string name,
                              std::unique_ptr<reflect::Method> method);
};

}  // namespace engine
