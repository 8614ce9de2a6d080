// Preloaded into the game by the network-clock quit test: names ending in ".hang.invalid" never resolve
// (the lookup waits until the process ends, as behind a name server that never answers) and leave a
// marker file ($FARM_TEST_LOOKUP_MARKER) to show the lookup was made; any other name is looked up as
// usual.
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints, struct addrinfo** res) {
    static constexpr char SUFFIX[] = ".hang.invalid";
    size_t length = node ? std::strlen(node) : 0;
    if (length >= sizeof SUFFIX - 1 && std::strcmp(node + length - (sizeof SUFFIX - 1), SUFFIX) == 0) {
        if (const char* marker = std::getenv("FARM_TEST_LOOKUP_MARKER")) {
            int fd = ::open(marker, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd >= 0) ::close(fd);
        }
        for (;;) ::pause();
    }
    using Real = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    static Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "getaddrinfo"));
    return real ? real(node, service, hints, res) : EAI_FAIL;
}
