// The sound device library, opened on first use. The al and alc functions the game calls are defined here
// and go through the opened library's (the filter functions come from the library's own alGetProcAddress).
//
// Sections: the functions called; loading; the forwarding definitions.
#include "engine/audio/OpenALLibrary.h"

#include <AL/al.h>
#include <AL/alc.h>

#include "engine/services/SharedLibrary.h"

namespace engine::openal {

namespace {

// ---- The functions called (by the device output) ----

// X(return type, name, (parameters), (arguments)).
#define FARM_OPENAL_FUNCTIONS(X) \
    X(ALCdevice*, alcOpenDevice, (const ALCchar* name), (name)) \
    X(ALCboolean, alcCloseDevice, (ALCdevice* device), (device)) \
    X(ALCcontext*, alcCreateContext, (ALCdevice* device, const ALCint* attributes), (device, attributes)) \
    X(void, alcDestroyContext, (ALCcontext* context), (context)) \
    X(ALCboolean, alcMakeContextCurrent, (ALCcontext* context), (context)) \
    X(ALCboolean, alcIsExtensionPresent, (ALCdevice* device, const ALCchar* name), (device, name)) \
    X(ALboolean, alIsExtensionPresent, (const ALchar* name), (name)) \
    X(void*, alGetProcAddress, (const ALchar* name), (name)) \
    X(ALenum, alGetError, (void), ()) \
    X(void, alGenSources, (ALsizei n, ALuint* sources), (n, sources)) \
    X(void, alDeleteSources, (ALsizei n, const ALuint* sources), (n, sources)) \
    X(void, alSourcei, (ALuint source, ALenum param, ALint value), (source, param, value)) \
    X(void, alSourcef, (ALuint source, ALenum param, ALfloat value), (source, param, value)) \
    X(void, alSource3f, (ALuint source, ALenum param, ALfloat x, ALfloat y, ALfloat z), (source, param, x, y, z)) \
    X(void, alGetSourcei, (ALuint source, ALenum param, ALint* value), (source, param, value)) \
    X(void, alGetSourcef, (ALuint source, ALenum param, ALfloat* value), (source, param, value)) \
    X(void, alSourcePlay, (ALuint source), (source)) \
    X(void, alSourcePause, (ALuint source), (source)) \
    X(void, alSourceStop, (ALuint source), (source)) \
    X(void, alGenBuffers, (ALsizei n, ALuint* buffers), (n, buffers)) \
    X(void, alDeleteBuffers, (ALsizei n, const ALuint* buffers), (n, buffers)) \
    X(void, alBufferData, (ALuint buffer, ALenum format, const ALvoid* data, ALsizei size, ALsizei rate), \
      (buffer, format, data, size, rate))

// ---- Loading ----

FARM_LIBRARY(FARM_OPENAL_FUNCTIONS, LIBRARY, "a newer OpenAL is needed")

}  // namespace

bool Load(std::string& error) { return g_library.Load(error); }

void LoadInBackground() { g_library.LoadInBackground(); }

}  // namespace engine::openal

// ---- The forwarding definitions ----

extern "C" {
#define FARM_LIBRARY_NAMESPACE engine::openal
FARM_OPENAL_FUNCTIONS(FARM_LIBRARY_FORWARD)
#undef FARM_LIBRARY_NAMESPACE
}
