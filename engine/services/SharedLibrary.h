// A system library opened on first use rather than with the program: a run that never calls it neither
// maps nor relocates it, nor the libraries it pulls in. Each such library (network, sound, TLS and
// digests) defines the functions the game calls as forwarders to the opened library's, through a table of
// pointers filled when it opens.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

namespace engine {

class SharedLibrary {
public:
    // Finds the functions the game calls in the opened library (through FindFunction); returns the name
    // of the first one missing, or null when all are there.
    using Resolve = const char* (*)(void* handle);

    // `file` as the loader finds it; `need` says what a missing function asks for ("a newer libcurl").
    constexpr SharedLibrary(const char* file, Resolve resolve, const char* need)
        : _file(file), _resolve(resolve), _need(need) {}

    const char* file() const { return _file; }
    // Opens the library and finds its functions; true when they are there (at once after the first time,
    // waiting for an opening under way on another thread), else false with `error` saying why.
    bool Load(std::string& error);
    // Whether the library is open (without opening it).
    bool IsLoaded() const { return _loaded; }
    // Starts the opening on a thread of its own and returns at once; the first call needing the library
    // then waits only for what is left of it.
    void LoadInBackground();
    // For a forwarder that cannot go on without the library: opens it, or ends the program saying why
    // (as a missing library kept the program from starting before).
    void Require();

    // Runs `open` on a thread of its own, counted until it ends. Libraries that open more than one
    // library on one thread go through it too.
    static void OpenInBackground(std::function<void()> open);
    // Waits for the openings under way on other threads: a process that ends while one runs a library's
    // set-up (which registers its own clean-up at exit) can crash on the way out.
    static void FinishBackgroundOpenings();

    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

private:
    void Open();

    const char* _file;
    Resolve _resolve;
    const char* _need;
    std::once_flag _once;
    std::atomic<bool> _loaded{false};  // set once, inside _once
    std::string _error;
};

// The address of `name` in an opened library, or null.
void* FindSymbol(void* handle, const char* name);

// Sets `out` to the function `name` of an opened library; keeps in `missing` the first name not found.
template <typename Function>
void FindFunction(void* handle, const char* name, Function& out, const char*& missing) {
    out = reinterpret_cast<Function>(FindSymbol(handle, name));
    if (!out && !missing) missing = name;
}

}  // namespace engine

// Marks a forwarder as the library's own: the callers of this library of ours bind to it, and a program
// that also links the real library directly (a test's TLS server) keeps calling the real one.
#define FARM_FORWARDER __attribute__((visibility("hidden")))

// ---- A library's table of functions ----
// A library's file lists the functions the game calls as FUNCTIONS(X), each X(return type, name,
// (parameters), (arguments)), and in its own namespace writes FARM_LIBRARY(FUNCTIONS, file, need): the
// table of pointers (g_functions), the SharedLibrary that fills it (g_library) and Loaded(), which opens the
// library or ends the program. At file scope, with FARM_LIBRARY_NAMESPACE naming that namespace,
// FUNCTIONS(FARM_LIBRARY_FORWARD) inside extern "C" defines the functions as forwarders.
#define FARM_LIBRARY_POINTER(ret, name, params, args) ret(*name) params = nullptr;
#define FARM_LIBRARY_RESOLVE(ret, name, params, args) ::engine::FindFunction(library, #name, g_functions.name, missing);
#define FARM_LIBRARY(FUNCTIONS, file, need)                                  \
    struct Functions {                                                       \
        FUNCTIONS(FARM_LIBRARY_POINTER)                                      \
    };                                                                       \
    Functions g_functions;                                                   \
    const char* Resolve(void* library) {                                     \
        const char* missing = nullptr;                                       \
        FUNCTIONS(FARM_LIBRARY_RESOLVE)                                      \
        return missing;                                                      \
    }                                                                        \
    constinit ::engine::SharedLibrary g_library(file, Resolve, need);        \
    const Functions& Loaded() {                                              \
        g_library.Require();                                                 \
        return g_functions;                                                  \
    }
#define FARM_LIBRARY_FORWARD(ret, name, params, args) \
    FARM_FORWARDER ret name params { return FARM_LIBRARY_NAMESPACE::Loaded().name args; }
