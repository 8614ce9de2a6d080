#include "engine/services/SharedLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace engine {

void* FindSymbol(void* handle, const char* name) { return ::dlsym(handle, name); }

void SharedLibrary::Open() {
    void* library = ::dlopen(_file, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = ::dlerror();
        _error = std::string("cannot load ") + _file + (why ? std::string(": ") + why : std::string());
        return;
    }
    if (const char* missing = _resolve(library)) {
        ::dlclose(library);
        _error = std::string(_file) + " has no " + missing + " (" + _need + ")";
        return;
    }
    _loaded = true;
}

bool SharedLibrary::Load(std::string& error) {
    std::call_once(_once, [this] { Open(); });
    if (!_loaded) error = _error;
    return _loaded;
}

void SharedLibrary::LoadInBackground() {
    std::thread([this] {
        std::string error;
        Load(error);  // an error is told by the first call that needs the library
    }).detach();
}

void SharedLibrary::Require() {
    if (_loaded) return;
    std::string error;
    if (!Load(error)) {
        std::fprintf(stderr, "farm: %s\n", error.c_str());
        std::abort();
    }
}

}  // namespace engine
