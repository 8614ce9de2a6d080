// The network library, opened on first use. The curl functions the game calls are defined here and go
// through the opened library's; a library that is missing, or lacks one of them, ends the program at its
// first request with an error that says so (as a missing library kept it from starting before).
//
// Sections: the functions called; loading; the forwarding definitions.
#include "engine/services/CurlLibrary.h"

#include <cstdarg>
#include <thread>

#include <curl/curl.h>

#include "engine/services/OpenSslLibrary.h"
#include "engine/services/SharedLibrary.h"

namespace engine::curl {

namespace {

// ---- The functions called (by the HTTP client) ----

// X(return type, name, (parameters), (arguments)); the two that take a variable argument are below.
#define FARM_CURL_FUNCTIONS(X) \
    X(CURLcode, curl_global_init, (long flags), (flags)) \
    X(void, curl_global_cleanup, (void), ()) \
    X(CURL*, curl_easy_init, (void), ()) \
    X(void, curl_easy_cleanup, (CURL* curl), (curl)) \
    X(const char*, curl_easy_strerror, (CURLcode code), (code)) \
    X(void, curl_free, (void* p), (p)) \
    X(curl_slist*, curl_slist_append, (curl_slist* list, const char* data), (list, data)) \
    X(void, curl_slist_free_all, (curl_slist* list), (list)) \
    X(CURLM*, curl_multi_init, (void), ()) \
    X(CURLMcode, curl_multi_cleanup, (CURLM* multi), (multi)) \
    X(CURLMcode, curl_multi_add_handle, (CURLM* multi, CURL* curl), (multi, curl)) \
    X(CURLMcode, curl_multi_remove_handle, (CURLM* multi, CURL* curl), (multi, curl)) \
    X(CURLMcode, curl_multi_perform, (CURLM* multi, int* running), (multi, running)) \
    X(CURLMsg*, curl_multi_info_read, (CURLM* multi, int* left), (multi, left)) \
    X(CURLMcode, curl_multi_poll, (CURLM* multi, curl_waitfd* fds, unsigned int count, int ms, int* ret), \
      (multi, fds, count, ms, ret)) \
    X(CURLMcode, curl_multi_wakeup, (CURLM* multi), (multi)) \
    X(CURLU*, curl_url, (void), ()) \
    X(void, curl_url_cleanup, (CURLU* url), (url)) \
    X(CURLUcode, curl_url_set, (CURLU* url, CURLUPart what, const char* part, unsigned int flags), \
      (url, what, part, flags)) \
    X(CURLUcode, curl_url_get, (CURLU* url, CURLUPart what, char** part, unsigned int flags), \
      (url, what, part, flags))

struct Functions {
#define FARM_CURL_POINTER(ret, name, params, args) ret (*name) params = nullptr;
    FARM_CURL_FUNCTIONS(FARM_CURL_POINTER)
#undef FARM_CURL_POINTER
    CURLcode (*curl_easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*curl_easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
};

Functions g_functions;

// ---- Loading ----

const char* Resolve(void* library) {
    const char* missing = nullptr;
#define FARM_CURL_RESOLVE(ret, name, params, args) FindFunction(library, #name, g_functions.name, missing);
    FARM_CURL_FUNCTIONS(FARM_CURL_RESOLVE)
    FARM_CURL_RESOLVE(, curl_easy_setopt, , )
    FARM_CURL_RESOLVE(, curl_easy_getinfo, , )
#undef FARM_CURL_RESOLVE
    // The library's global set-up (the TLS library's among it) is done here, with the opening, so that a
    // library opened while the game starts leaves the first request only a count to raise. It is never
    // undone: the clients' own set-up and clean-up pair on top of it.
    if (!missing) g_functions.curl_global_init(CURL_GLOBAL_DEFAULT);
    return missing;
}

constinit SharedLibrary g_library(LIBRARY, Resolve, "a newer libcurl is needed");

}  // namespace

bool Load(std::string& error) { return g_library.Load(error); }

bool IsLoaded() { return g_library.IsLoaded(); }

// The TLS library first: the network library pulls it in, and a cipher or digest asked for while the
// game starts waits only for it.
void LoadInBackground() {
    SharedLibrary::OpenInBackground([] {
        std::string error;  // an error is told by the first call that needs the library
        openssl::Load(error);
        g_library.Load(error);
    });
}

namespace {

// The first call loads the library, and ends the program when it cannot (the client cannot make a
// request without it).
const Functions& Loaded() {
    g_library.Require();
    return g_functions;
}

}  // namespace

}  // namespace engine::curl

// ---- The forwarding definitions ----

extern "C" {
#define FARM_CURL_FORWARD(ret, name, params, args) \
    ret name params { return engine::curl::Loaded().name args; }
FARM_CURL_FUNCTIONS(FARM_CURL_FORWARD)
#undef FARM_CURL_FORWARD

// An option's one argument is a long, a pointer (to data or a function) or a file offset, by the
// option's number range.
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
    const auto& f = engine::curl::Loaded();
    va_list args;
    va_start(args, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        long value = va_arg(args, long);
        result = f.curl_easy_setopt(curl, option, value);
    } else if (option < CURLOPTTYPE_OFF_T) {
        void* value = va_arg(args, void*);
        result = f.curl_easy_setopt(curl, option, value);
    } else if (option < CURLOPTTYPE_BLOB) {
        curl_off_t value = va_arg(args, curl_off_t);
        result = f.curl_easy_setopt(curl, option, value);
    } else {
        void* value = va_arg(args, void*);
        result = f.curl_easy_setopt(curl, option, value);
    }
    va_end(args);
    return result;
}

// Every piece of information is written through the one pointer given.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
    const auto& f = engine::curl::Loaded();
    va_list args;
    va_start(args, info);
    void* out = va_arg(args, void*);
    va_end(args);
    return f.curl_easy_getinfo(curl, info, out);
}
}
