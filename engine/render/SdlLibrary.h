// The window's library (SDL 2), loaded on first use rather than with the program.
#pragma once

#include <string>

namespace engine::sdl {

// The library's file, as the loader finds it.
inline constexpr const char* LIBRARY = "libSDL2-2.0.so.0";

// Loads the library and finds the functions the game calls; true when they are there (at once after the
// first time), else false with `error` saying why.
bool Load(std::string& error);
bool IsLoaded();

}  // namespace engine::sdl
