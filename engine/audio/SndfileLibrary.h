// The sound file library (libsndfile), opened on first use rather than with the program: a .wav clip's
// header is read by the game itself (WavHeader.h), so a run that plays no sound never maps the library
// nor the dozen codecs it pulls in.
#pragma once

#include <string>

namespace engine::sndfile {

// The library's file, as the loader finds it.
inline constexpr const char* LIBRARY = "libsndfile.so.1";

// Opens the library; true when it and the functions the game calls are there, else false with `error`
// saying why. Callers load it before any sf_ call.
bool Load(std::string& error);

}  // namespace engine::sndfile
