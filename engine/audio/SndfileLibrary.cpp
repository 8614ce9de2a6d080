// The sound file library, opened on first use. The sf_ functions the game calls are defined here and go
// through the opened library's.
//
// Sections: the functions called; loading; the forwarding definitions.
#include "engine/audio/SndfileLibrary.h"

#include <sndfile.h>

#include "engine/services/SharedLibrary.h"

namespace engine::sndfile {

namespace {

// ---- The functions called (by AudioClip) ----

// X(return type, name, (parameters), (arguments)).
#define FARM_SNDFILE_FUNCTIONS(X) \
    X(SNDFILE*, sf_open, (const char* path, int mode, SF_INFO* info), (path, mode, info)) \
    X(SNDFILE*, sf_open_virtual, (SF_VIRTUAL_IO* io, int mode, SF_INFO* info, void* user), (io, mode, info, user)) \
    X(const char*, sf_strerror, (SNDFILE* file), (file)) \
    X(sf_count_t, sf_readf_float, (SNDFILE* file, float* out, sf_count_t frames), (file, out, frames)) \
    X(int, sf_close, (SNDFILE* file), (file))

// ---- Loading ----

FARM_LIBRARY(FARM_SNDFILE_FUNCTIONS, LIBRARY, "a newer libsndfile is needed")

}  // namespace

bool Load(std::string& error) { return g_library.Load(error); }

}  // namespace engine::sndfile

// ---- The forwarding definitions ----

extern "C" {
#define FARM_LIBRARY_NAMESPACE engine::sndfile
FARM_SNDFILE_FUNCTIONS(FARM_LIBRARY_FORWARD)
#undef FARM_LIBRARY_NAMESPACE
}
