// The sound device library (OpenAL Soft), opened on first use rather than with the program: a headless
// run, which plays on the silent output, never maps it nor the sound system libraries it pulls in; a run
// with a window opens it on a thread of its own while it starts.
#pragma once

#include <string>

namespace engine::openal {

// The library's file, as the loader finds it.
inline constexpr const char* LIBRARY = "libopenal.so.1";

// Opens the library; true when it and the functions the game calls are there, else false with `error`
// saying why. The device output loads it before any al call.
bool Load(std::string& error);
// Starts the opening on a thread of its own and returns at once.
void LoadInBackground();

}  // namespace engine::openal
