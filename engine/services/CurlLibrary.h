// The network library (libcurl), opened on first use rather than with the program: it and the dozens of
// libraries it pulls in (TLS, name lookup, compression, directory services) are not mapped by a run that
// makes no request, and the game opens it on a thread of its own while it starts.
#pragma once

#include <string>

namespace engine::curl {

// The library's file, as the loader finds it.
inline constexpr const char* LIBRARY = "libcurl.so.4";

// Opens the library and finds the functions the game calls; true when they are there (at once after the
// first time, waiting for an opening under way on another thread), else false with `error` saying why.
bool Load(std::string& error);
// Whether the library is open (without opening it).
bool IsLoaded();
// Starts the opening on a thread of its own, the TLS library's first (OpenSslLibrary.h), and returns at
// once; the first call needing either library then waits only for what is left of it.
void LoadInBackground();

}  // namespace engine::curl
