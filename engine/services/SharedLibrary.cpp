#include "engine/services/SharedLibrary.h"

#include <dlfcn.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace engine {

namespace {
// Openings under way on threads of their own. Never destroyed: a thread may still hold them while the
// process's statics go.
struct Openings {
    std::mutex mutex;
    std::condition_variable done;
    int running = 0;
};

Openings& Running() {
    static auto* openings = new Openings();
    return *openings;
}
}  // namespace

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

void SharedLibrary::OpenInBackground(std::function<void()> open) {
    Openings& openings = Running();
    {
        std::lock_guard lock(openings.mutex);
        ++openings.running;
    }
    std::thread([open = std::move(open), &openings] {
        open();
        // Told under the lock: once a waiter sees the count fall, this thread touches nothing of ours.
        std::lock_guard lock(openings.mutex);
        --openings.running;
        openings.done.notify_all();
    }).detach();
}

void SharedLibrary::FinishBackgroundOpenings() {
    Openings& openings = Running();
    std::unique_lock lock(openings.mutex);
    openings.done.wait(lock, [&] { return openings.running == 0; });
}

void SharedLibrary::LoadInBackground() {
    OpenInBackground([this] {
        std::string error;
        Load(error);  // an error is told by the first call that needs the library
    });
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
