#include "libc_fakes.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qeltest::libc {
namespace {

struct State {
    Fakes fakes;
    std::vector<ServiceLookup> lookups;
    ResolverLog resolver;
    std::vector<std::string> calls;
};

State& state() {
    static State s;
    return s;
}

template <typename Fn>
Fn next(const char* name) {
    void* fn = dlsym(RTLD_NEXT, name);
    if (fn == nullptr) {
        std::fprintf(stderr, "interposer: no next definition of %s\n", name);
        std::abort();
    }
    return reinterpret_cast<Fn>(fn);
}

bool isPlugin(const void* returnAddress) {
    Dl_info info;
    if (dladdr(returnAddress, &info) == 0 || info.dli_fname == nullptr) return false;
    const char* base = std::strrchr(info.dli_fname, '/');
    return std::strcmp(base != nullptr ? base + 1 : info.dli_fname, "libcaproiftcp.so") == 0;
}

// Whether the plug-in made the call; if so, the call is logged.
bool fromPlugin(const void* returnAddress, const char* call) {
    if (!isPlugin(returnAddress)) return false;
    state().calls.push_back(call);
    return true;
}

}  // namespace

void reset() { state() = State{}; }

void resetLogs() {
    State& s = state();
    s.lookups.clear();
    s.resolver = ResolverLog{};
    s.calls.clear();
}
Fakes& fakes() { return state().fakes; }
const std::vector<ServiceLookup>& serviceLookups() { return state().lookups; }
const ResolverLog& resolverLog() { return state().resolver; }
const std::vector<std::string>& callOrder() { return state().calls; }

namespace real {

int gethostname(char* name, std::size_t len) {
    static const auto fn = next<int (*)(char*, std::size_t)>("gethostname");
    return fn(name, len);
}

int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** res) {
    static const auto fn =
        next<int (*)(const char*, const char*, const addrinfo*, addrinfo**)>("getaddrinfo");
    return fn(node, service, hints, res);
}

int getnameinfo(const sockaddr* sa, socklen_t salen, char* host, socklen_t hostlen, char* serv,
                socklen_t servlen, int flags) {
    static const auto fn =
        next<int (*)(const sockaddr*, socklen_t, char*, socklen_t, char*, socklen_t, int)>(
            "getnameinfo");
    return fn(sa, salen, host, hostlen, serv, servlen, flags);
}

}  // namespace real
}  // namespace qeltest::libc

using namespace qeltest::libc;

extern "C" {

int gethostname(char* name, size_t len) {
    if (!fromPlugin(__builtin_return_address(0), "gethostname")) return real::gethostname(name, len);
    ++state().resolver.gethostnameCalls;
    if (state().fakes.gethostname) return state().fakes.gethostname(name, len);
    return real::gethostname(name, len);
}

int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** res) {
    if (!fromPlugin(__builtin_return_address(0), "getaddrinfo")) return real::getaddrinfo(node, service, hints, res);
    ResolverLog& log = state().resolver;
    ++log.getaddrinfoCalls;
    log.node = node != nullptr ? node : "";
    log.serviceWasNull = service == nullptr;
    if (hints != nullptr) log.hints = *hints;
    const int rc = state().fakes.getaddrinfo ? state().fakes.getaddrinfo(node, service, hints, res)
                                             : real::getaddrinfo(node, service, hints, res);
    if (rc == 0) log.returned.push_back(*res);
    return rc;
}

void freeaddrinfo(addrinfo* list) {
    static const auto fn = next<void (*)(addrinfo*)>("freeaddrinfo");
    if (fromPlugin(__builtin_return_address(0), "freeaddrinfo")) state().resolver.freed.push_back(list);
    fn(list);
}

int getnameinfo(const sockaddr* sa, socklen_t salen, char* host, socklen_t hostlen, char* serv,
                socklen_t servlen, int flags) {
    if (!fromPlugin(__builtin_return_address(0), "getnameinfo")) {
        return real::getnameinfo(sa, salen, host, hostlen, serv, servlen, flags);
    }
    ++state().resolver.getnameinfoCalls;
    if (state().fakes.getnameinfo) {
        return state().fakes.getnameinfo(sa, salen, host, hostlen, serv, servlen, flags);
    }
    return real::getnameinfo(sa, salen, host, hostlen, serv, servlen, flags);
}

struct servent* getservbyname(const char* name, const char* proto) {
    static const auto fn = next<servent* (*)(const char*, const char*)>("getservbyname");
    servent* entry = fn(name, proto);
    if (fromPlugin(__builtin_return_address(0), "getservbyname")) {
        state().lookups.push_back({name, -1, proto != nullptr ? proto : "", entry != nullptr});
    }
    return entry;
}

struct servent* getservbyport(int port, const char* proto) {
    static const auto fn = next<servent* (*)(int, const char*)>("getservbyport");
    servent* entry = fn(port, proto);
    if (fromPlugin(__builtin_return_address(0), "getservbyport")) {
        state().lookups.push_back({"", ntohs(static_cast<uint16_t>(port)),
                                   proto != nullptr ? proto : "", entry != nullptr});
    }
    return entry;
}

}  // extern "C"
