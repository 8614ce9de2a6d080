// The window's library, loaded when the first window opens: a game without a window (headless, tests)
// never maps it nor the display and sound libraries it pulls in. The SDL functions the game calls are
// defined here and go through the loaded library's; a library that is missing, or lacks one of them,
// keeps the window from opening with an error that says so.
//
// Sections: the functions called; loading; the forwarding definitions.
#include "engine/render/SdlLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include <SDL.h>

namespace engine::sdl {

namespace {

// ---- The functions called (by the window and the debug overlay's backend) ----

// X(return type, name, (parameters), (arguments))
#define FARM_SDL_FUNCTIONS(X) \
    X(int, SDL_CaptureMouse, (SDL_bool enabled), (enabled)) \
    X(SDL_Cursor*, SDL_CreateSystemCursor, (SDL_SystemCursor id), (id)) \
    X(SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags), (title, x, y, w, h, flags)) \
    X(void, SDL_DestroyWindow, (SDL_Window* window), (window)) \
    X(void, SDL_DisableScreenSaver, (void), ()) \
    X(void, SDL_EnableScreenSaver, (void), ()) \
    X(void, SDL_FreeCursor, (SDL_Cursor* cursor), (cursor)) \
    X(SDL_GLContext, SDL_GL_CreateContext, (SDL_Window* window), (window)) \
    X(void, SDL_GL_DeleteContext, (SDL_GLContext context), (context)) \
    X(void, SDL_GL_GetDrawableSize, (SDL_Window* window, int* w, int* h), (window, w, h)) \
    X(int, SDL_GL_MakeCurrent, (SDL_Window* window, SDL_GLContext context), (window, context)) \
    X(int, SDL_GL_SetAttribute, (SDL_GLattr attr, int value), (attr, value)) \
    X(int, SDL_GL_SetSwapInterval, (int interval), (interval)) \
    X(void, SDL_GL_SwapWindow, (SDL_Window* window), (window)) \
    X(Sint16, SDL_GameControllerGetAxis, (SDL_GameController* gamecontroller, SDL_GameControllerAxis axis), (gamecontroller, axis)) \
    X(Uint8, SDL_GameControllerGetButton, (SDL_GameController* gamecontroller, SDL_GameControllerButton button), (gamecontroller, button)) \
    X(SDL_GameController*, SDL_GameControllerOpen, (int joystick_index), (joystick_index)) \
    X(char*, SDL_GetClipboardText, (void), ()) \
    X(const char*, SDL_GetCurrentVideoDriver, (void), ()) \
    X(int, SDL_GetDisplayDPI, (int displayIndex, float* ddpi, float* hdpi, float* vdpi), (displayIndex, ddpi, hdpi, vdpi)) \
    X(const char*, SDL_GetError, (void), ()) \
    X(Uint32, SDL_GetGlobalMouseState, (int* x, int* y), (x, y)) \
    X(SDL_Window*, SDL_GetKeyboardFocus, (void), ()) \
    X(SDL_Keymod, SDL_GetModState, (void), ()) \
    X(SDL_Window*, SDL_GetMouseFocus, (void), ()) \
    X(Uint32, SDL_GetMouseState, (int* x, int* y), (x, y)) \
    X(Uint64, SDL_GetPerformanceCounter, (void), ()) \
    X(Uint64, SDL_GetPerformanceFrequency, (void), ()) \
    X(Uint32, SDL_GetTicks, (void), ()) \
    X(int, SDL_GetWindowDisplayIndex, (SDL_Window* window), (window)) \
    X(Uint32, SDL_GetWindowFlags, (SDL_Window* window), (window)) \
    X(void, SDL_GetWindowPosition, (SDL_Window* window, int* x, int* y), (window, x, y)) \
    X(void, SDL_GetWindowSize, (SDL_Window* window, int* w, int* h), (window, w, h)) \
    X(int, SDL_InitSubSystem, (Uint32 flags), (flags)) \
    X(int, SDL_PollEvent, (SDL_Event* event), (event)) \
    X(void, SDL_QuitSubSystem, (Uint32 flags), (flags)) \
    X(int, SDL_SetClipboardText, (const char* text), (text)) \
    X(void, SDL_SetCursor, (SDL_Cursor* cursor), (cursor)) \
    X(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value)) \
    X(int, SDL_ShowCursor, (int toggle), (toggle)) \
    X(void, SDL_StartTextInput, (void), ()) \
    X(void, SDL_WarpMouseInWindow, (SDL_Window* window, int x, int y), (window, x, y)) \
    X(void, SDL_free, (void* mem), (mem))

struct Functions {
#define FARM_SDL_POINTER(ret, name, params, args) ret(SDLCALL* name) params = nullptr;
    FARM_SDL_FUNCTIONS(FARM_SDL_POINTER)
#undef FARM_SDL_POINTER
};

Functions g_functions;
void* g_library = nullptr;

}  // namespace

// ---- Loading ----

bool Load(std::string& error) {
    if (g_library) return true;
    void* library = ::dlopen(LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = ::dlerror();
        error = std::string("cannot load ") + LIBRARY + (why ? std::string(": ") + why : std::string());
        return false;
    }
    Functions f;
    const char* missing = nullptr;
#define FARM_SDL_RESOLVE(ret, name, params, args)                              \
    f.name = reinterpret_cast<ret(SDLCALL*) params>(::dlsym(library, #name)); \
    if (!f.name && !missing) missing = #name;
    FARM_SDL_FUNCTIONS(FARM_SDL_RESOLVE)
#undef FARM_SDL_RESOLVE
    if (missing) {
        ::dlclose(library);
        error = std::string(LIBRARY) + " has no " + missing + " (a newer SDL 2 is needed)";
        return false;
    }
    g_functions = f;
    g_library = library;
    return true;
}

bool IsLoaded() { return g_library != nullptr; }

namespace {

// Calls come after the window opened, so the library is there; one that comes first loads it, and ends
// the program when it cannot (a call that has no window to go to is a fault of the caller).
const Functions& Loaded() {
    if (!g_library) {
        std::string error;
        if (!Load(error)) {
            std::fprintf(stderr, "farm: %s\n", error.c_str());
            std::abort();
        }
    }
    return g_functions;
}

}  // namespace

}  // namespace engine::sdl

// ---- The forwarding definitions ----

extern "C" {
#define FARM_SDL_FORWARD(ret, name, params, args) \
    ret SDLCALL name params { return engine::sdl::Loaded().name args; }
FARM_SDL_FUNCTIONS(FARM_SDL_FORWARD)
#undef FARM_SDL_FORWARD
}
