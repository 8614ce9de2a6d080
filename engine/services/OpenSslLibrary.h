// The TLS library (libssl, and libcrypto under it), opened on first use rather than with the program:
// ciphers and digests (Crypto.h) and the extra trusted certificates of the HTTP client call it, and the
// network library pulls in the same files when it opens, so a game opens it on the network library's
// thread while it starts (curl::LoadInBackground).
#pragma once

#include <string>

namespace engine::openssl {

// The library's file, as the loader finds it; libcrypto's functions are found through it.
inline constexpr const char* LIBRARY = "libssl.so.3";

// Opens the library; true when it and the functions the game calls are there (at once after the first
// time, waiting for an opening under way on another thread), else false with `error` saying why. The
// functions called without it end the program saying why, as a missing library kept it from starting.
bool Load(std::string& error);

}  // namespace engine::openssl
