// C library calls interposed in a test program.
//
// A test program that links this defines the calls below itself, so the
// plug-in's calls reach these definitions first. Calls made by the plug-in
// are recorded and, when a test has set a fake, answered by it; every other
// call (and every plug-in call without a fake) goes on to the C library.
#ifndef QELTEST_LIBC_FAKES_H
#define QELTEST_LIBC_FAKES_H

#include <netdb.h>
#include <sys/socket.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace qeltest::libc {

struct Fakes {
    std::function<int(char*, std::size_t)> gethostname;
    std::function<int(const char*, const char*, const addrinfo*, addrinfo**)> getaddrinfo;
    std::function<int(const sockaddr*, socklen_t, char*, socklen_t, char*, socklen_t, int)>
        getnameinfo;
};

// One lookup that the plug-in made in the services database.
struct ServiceLookup {
    std::string name;  // getservbyname; empty for getservbyport
    int port = -1;     // getservbyport, in host byte order; -1 for getservbyname
    std::string proto;
    bool found = false;

    bool operator==(const ServiceLookup& o) const {
        return name == o.name && port == o.port && proto == o.proto && found == o.found;
    }
};

// The plug-in's resolver calls.
struct ResolverLog {
    int getaddrinfoCalls = 0;
    std::string node;
    bool serviceWasNull = false;
    addrinfo hints{};
    std::vector<const addrinfo*> returned;  // lists handed to the plug-in
    std::vector<const addrinfo*> freed;     // lists the plug-in freed
    int gethostnameCalls = 0;
    int getnameinfoCalls = 0;
};

// Clears fakes and logs.
void reset();
// Clears the logs only.
void resetLogs();
// The names of the interposed calls that the plug-in made, in order.
const std::vector<std::string>& callOrder();
Fakes& fakes();
const std::vector<ServiceLookup>& serviceLookups();
const ResolverLog& resolverLog();

// The C library's own functions, for fakes that adjust a real answer.
namespace real {
int gethostname(char* name, std::size_t len);
int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** res);
int getnameinfo(const sockaddr* sa, socklen_t salen, char* host, socklen_t hostlen, char* serv,
                socklen_t servlen, int flags);
}  // namespace real

}  // namespace qeltest::libc

#endif
