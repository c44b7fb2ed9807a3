// The test program's own getaddrinfo, in front of the C library's (the program exports it, so libcurl's
// resolver thread calls it): the name kSilentHost is not answered for a minute, as by a name server that
// has gone quiet; every other name is the C library's.
#include <dlfcn.h>
#include <netdb.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "tests/engine/net/http_servers.h"

namespace {
using Lookup = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
}  // namespace

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** res) {
    if (node && std::strcmp(node, httptest::kSilentHost) == 0) {
        std::this_thread::sleep_for(std::chrono::minutes(1));
        return EAI_AGAIN;
    }
    static const auto next = reinterpret_cast<Lookup>(::dlsym(RTLD_NEXT, "getaddrinfo"));
    return next ? next(node, service, hints, res) : EAI_FAIL;
}
