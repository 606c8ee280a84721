// C library calls interposed in a test program.
//
// A test program that links this defines the calls below itself, so the
// plug-in's calls reach these definitions first. Calls made by the plug-in
// are recorded and, when a test has set a fake, answered by it; every other
// call (and every plug-in call without a fake) goes on to the C library.
//
// The plug-in's memory, file and environment calls (calloc, free, fopen,
// fseek, ftell, fread, fclose, fwrite, fputc, fdopen, setvbuf, open, close,
// read, remove, system, getenv) are interposed too, so that a test can make
// any one of them fail (see Fakes::fault) and can see what the plug-in
// allocated and released. Every C call that the plug-in imports is defined
// here or is one that cannot fail (interface/pure_imports.txt): the imports
// test holds the built plug-in to that.
#ifndef QELTEST_LIBC_FAKES_H
#define QELTEST_LIBC_FAKES_H

#include <netdb.h>
#include <sys/socket.h>

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace qeltest::libc {

struct Fakes {
    std::function<int(char*, std::size_t)> gethostname;
    std::function<int(const char*, const char*, const addrinfo*, addrinfo**)> getaddrinfo;
    std::function<int(const sockaddr*, socklen_t, char*, socklen_t, char*, socklen_t, int)> getnameinfo;
    // Asked before each of the plug-in's memory and file calls with the
    // call's name and how many calls of that name the plug-in made before it
    // since the last reset. A nonzero answer is the errno with which the call
    // fails as the C library fails it (NULL, -1, EOF or a count of 0); fclose
    // and close still close, and a failed getenv answers as for a variable
    // that is not set. free never fails.
    std::function<int(const std::string& call, int index)> fault;
};

// What the plug-in took from the heap (calloc) and gave back (free).
struct HeapLog {
    std::size_t allocations = 0;
    std::set<const void*> live;      // allocated and not freed yet
    std::vector<const void*> freed;  // in the order freed, null pointers left out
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
const HeapLog& heapLog();

// The streams and descriptors that the plug-in opened and has not closed
// (a descriptor that fdopen turned into a stream counts as the stream).
struct FileLog {
    std::set<const void*> streams;
    std::set<int> descriptors;
};
const FileLog& fileLog();
// While on, calls from the test program itself count as the plug-in's: for
// tests that link the plug-in's internal routines directly.
void countProgramAsPlugin(bool on);

// The C library's own functions, for fakes that adjust a real answer.
namespace real {
int gethostname(char* name, std::size_t len);
int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** res);
int getnameinfo(const sockaddr* sa, socklen_t salen, char* host, socklen_t hostlen, char* serv, socklen_t servlen,
                int flags);
}  // namespace real

}  // namespace qeltest::libc

#endif
