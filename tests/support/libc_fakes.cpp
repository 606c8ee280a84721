/*
 * Stands between the plug-in and the C library by defining some of the library's functions under
 * their own names. Each uses its return address to tell whether libcaproiftcp.so made the call,
 * and passes other callers on to the next definition, found with dlsym. A call of the plug-in is
 * logged in one shared State; depending on the function, a fake may answer it or the fault hook
 * may make it fail with an errno, and otherwise the real function runs. Tests set the fakes, call
 * the plug-in and then read the logs. Nothing here takes a lock around that state.
 */
#include "libc_fakes.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace qeltest::libc {
namespace {

struct State {
    Fakes fakes;
    std::vector<ServiceLookup> lookups;
    ResolverLog resolver;
    std::vector<std::string> calls;
    std::map<std::string, int> callCounts;
    HeapLog heap;
    FileLog files;
};

// Outside State: isPlugin runs inside every calloc and free, also while the
// C library holds its own locks, and so must not be the first to touch the
// guarded static behind state().
bool programAsPlugin = false;
// Set while an interposer records a call: the recording's own allocations
// are never the plug-in's.
bool recording = false;

// Not to be nested: the destructor sets the flag to false whatever it was before, so an inner
// guard would end the outer one's protection. That is why fromPlugin() lets its guard go before
// injectedError() takes another.
struct Recording {
    Recording() { recording = true; }
    ~Recording() { recording = false; }
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;
};

// Built at first use, so that an interposer called from another file's constructor finds it ready.
State& state() {
    static State s;
    return s;
}

// Finds the definition that follows this one in the search order. Without one there is nothing to
// pass a call on to, so the program stops. Callers keep the result in a static, which makes it one
// lookup for each function.
template <typename Fn>
Fn next(const char* name) {
    void* fn = dlsym(RTLD_NEXT, name);
    if (fn == nullptr) {
        std::fprintf(stderr, "interposer: no next definition of %s\n", name);
        std::abort();
    }
    return reinterpret_cast<Fn>(fn);
}

// Compares load addresses and not file names: reset() lies in the same object as this code, so an
// equal base means that the caller does too.
bool isProgram(const Dl_info& caller) {
    Dl_info self;
    return dladdr(reinterpret_cast<void*>(&reset), &self) != 0 && self.dli_fbase == caller.dli_fbase;
}

bool isPlugin(const void* returnAddress) {
    // With programAsPlugin on, the logging code would itself count as the plug-in, and its own
    // allocations could lead back into the logs without end.
    if (recording) return false;
    Dl_info info;
    if (dladdr(returnAddress, &info) == 0 || info.dli_fname == nullptr) return false;
    if (programAsPlugin && isProgram(info)) return true;
    // Only the name after the last slash counts, so the library is known whatever directory it was
    // loaded from.
    const char* base = std::strrchr(info.dli_fname, '/');
    return std::strcmp(base != nullptr ? base + 1 : info.dli_fname, "libcaproiftcp.so") == 0;
}

// Whether the plug-in made the call; if so, the call is logged.
bool fromPlugin(const void* returnAddress, const char* call) {
    if (!isPlugin(returnAddress)) return false;
    const Recording guard;
    state().calls.push_back(call);
    return true;
}

// The errno with which a memory or file call is to fail: 0 lets it through,
// as it does every call that is not the plug-in's.
int injectedError(const char* call) {
    const Recording guard;
    State& s = state();
    // Counted for each function name from 0, and also while no fault is set: the third calloc
    // since the last reset is put to the hook as ("calloc", 2).
    const int index = s.callCounts[call]++;
    return s.fakes.fault ? s.fakes.fault(call, index) : 0;
}

int faultFor(const void* returnAddress, const char* call) {
    // The call is logged before the hook is asked, so callOrder() also shows calls that were made
    // to fail.
    return fromPlugin(returnAddress, call) ? injectedError(call) : 0;
}

// calloc and free run before the sanitizers are set up (the address
// sanitizer's start-up frees through them) and while dlsym looks them up,
// so they are left uninstrumented, look the C library's up without a
// guarded static, serve what dlsym asks for meanwhile from a small arena,
// and log nothing until the program's constructors run.
#define QELTEST_BARE __attribute__((no_sanitize("address", "undefined")))

bool programStarted = false;
__attribute__((constructor)) void markProgramStarted() { programStarted = true; }

// Memory from calloc must suit any ordinary type, hence the alignment; the rounding in
// arenaCalloc() keeps each later block on a 16-byte boundary too.
alignas(16) unsigned char bootstrapArena[4096];
std::size_t bootstrapUsed = 0;

// Lets free() know the arena's blocks, which the C library did not hand out and must not be given.
QELTEST_BARE bool fromArena(const void* p) { return p >= bootstrapArena && p < bootstrapArena + sizeof bootstrapArena; }

QELTEST_BARE void* arenaCalloc(std::size_t n, std::size_t size) {
    // Rounds up to a multiple of 16: 3 items of 10 bytes give 30 + 15 = 45, and clearing the low
    // four bits leaves 32.
    const std::size_t bytes = (n * size + 15) & ~std::size_t{15};
    // bootstrapUsed never exceeds the arena's size, so the subtraction cannot wrap. Blocks are not
    // reused, and a request that no longer fits gets a null pointer.
    if (bytes > sizeof bootstrapArena - bootstrapUsed) return nullptr;
    void* p = bootstrapArena + bootstrapUsed;
    bootstrapUsed += bytes;
    return p;  // static storage: already zero
}

using CallocFn = void* (*)(std::size_t, std::size_t);
using FreeFn = void (*)(void*);

// dlsym may call calloc itself, which leads back here: with looking set, that inner call gets a
// null pointer and is served from the arena, and does not start another lookup. Both statics begin
// with constants and so need no guard.
QELTEST_BARE CallocFn realCalloc() {
    static CallocFn fn = nullptr;
    static bool looking = false;
    if (fn == nullptr && !looking) {
        looking = true;
        fn = reinterpret_cast<CallocFn>(dlsym(RTLD_NEXT, "calloc"));
        looking = false;
    }
    return fn;
}

// Works as realCalloc() does, except that an inner call has nothing to fall back on: free() then
// leaves the block unreleased.
QELTEST_BARE FreeFn realFree() {
    static FreeFn fn = nullptr;
    static bool looking = false;
    if (fn == nullptr && !looking) {
        looking = true;
        fn = reinterpret_cast<FreeFn>(dlsym(RTLD_NEXT, "free"));
        looking = false;
    }
    return fn;
}

void logAllocation(void* p) {
    const Recording guard;
    HeapLog& heap = state().heap;
    ++heap.allocations;
    heap.live.insert(p);
}

void logRelease(void* p) {
    const Recording guard;
    HeapLog& heap = state().heap;
    heap.freed.push_back(p);
    // A pointer that is not in live, such as one from malloc, changes nothing here but still
    // stands in freed.
    heap.live.erase(p);
}

}  // namespace

void reset() {
    state() = State{};
    // Lies outside State and so has to be put back separately.
    programAsPlugin = false;
}

// Leaves the fakes and programAsPlugin alone, so a fault arranged beforehand stays in force, with
// its call indexes counted from 0 again. Blocks and files from before are forgotten: they no
// longer count as live or open.
void resetLogs() {
    State& s = state();
    s.lookups.clear();
    s.resolver = ResolverLog{};
    s.calls.clear();
    s.callCounts.clear();
    s.heap = HeapLog{};
    s.files = FileLog{};
}
// These accessors return references into the state itself, so what a caller holds goes on changing
// with later calls and resets.
const HeapLog& heapLog() { return state().heap; }
const FileLog& fileLog() { return state().files; }
void countProgramAsPlugin(bool on) { programAsPlugin = on; }
Fakes& fakes() { return state().fakes; }
const std::vector<ServiceLookup>& serviceLookups() { return state().lookups; }
const ResolverLog& resolverLog() { return state().resolver; }
const std::vector<std::string>& callOrder() { return state().calls; }

namespace real {

// Goes straight to the next definition, so a fake that passes its call on this way neither comes
// back to itself nor gets logged twice.
int gethostname(char* name, std::size_t len) {
    static const auto fn = next<int (*)(char*, std::size_t)>("gethostname");
    return fn(name, len);
}

int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** res) {
    static const auto fn = next<int (*)(const char*, const char*, const addrinfo*, addrinfo**)>("getaddrinfo");
    return fn(node, service, hints, res);
}

int getnameinfo(const sockaddr* sa, socklen_t salen, char* host, socklen_t hostlen, char* serv, socklen_t servlen,
                int flags) {
    static const auto fn =
        next<int (*)(const sockaddr*, socklen_t, char*, socklen_t, char*, socklen_t, int)>("getnameinfo");
    return fn(sa, salen, host, hostlen, serv, servlen, flags);
}

}  // namespace real
}  // namespace qeltest::libc

using namespace qeltest::libc;

extern "C" {

int gethostname(char* name, size_t len) {
    // The return address has to be taken in the interposer itself; taken in a helper, it would
    // point into this file and not at the caller.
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
    // Copied, because the plug-in's own structure may be gone by the time a test looks. With null
    // hints the log keeps what it had.
    if (hints != nullptr) log.hints = *hints;
    const int rc = state().fakes.getaddrinfo ? state().fakes.getaddrinfo(node, service, hints, res)
                                             : real::getaddrinfo(node, service, hints, res);
    // Only a successful call hands out a list that must be freed, so a test can hold returned
    // against freed.
    if (rc == 0) log.returned.push_back(*res);
    return rc;
}

void freeaddrinfo(addrinfo* list) {
    static const auto fn = next<void (*)(addrinfo*)>("freeaddrinfo");
    if (fromPlugin(__builtin_return_address(0), "freeaddrinfo")) state().resolver.freed.push_back(list);
    // The real function releases the list even if a fake supplied it, so a getaddrinfo fake must
    // return a list that the C library can free.
    fn(list);
}

int getnameinfo(const sockaddr* sa, socklen_t salen, char* host, socklen_t hostlen, char* serv, socklen_t servlen,
                int flags) {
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
    // The real lookup runs first, because the log notes whether it found an entry. A lookup by
    // name is logged with -1 for the port, one by port with an empty name.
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
        state().lookups.push_back(
            {"", ntohs(static_cast<uint16_t>(port)), proto != nullptr ? proto : "", entry != nullptr});
    }
    return entry;
}

// The plug-in's memory and file calls.

QELTEST_BARE void* calloc(size_t n, size_t size) {
    const CallocFn fn = realCalloc();
    if (fn == nullptr) return arenaCalloc(n, size);
    // The order of the tests matters: until the constructors have run, the caller must not be
    // looked up nor the state touched.
    if (!programStarted || !fromPlugin(__builtin_return_address(0), "calloc")) return fn(n, size);
    if (const int error = injectedError("calloc")) {
        errno = error;
        return nullptr;
    }
    void* p = fn(n, size);
    if (p != nullptr) logAllocation(p);
    return p;
}

QELTEST_BARE void free(void* p) {
    // Null pointers end here, so they do not appear in the log of freed blocks.
    if (p == nullptr || fromArena(p)) return;
    const FreeFn fn = realFree();
    if (fn == nullptr) return;  // only while free itself is looked up
    // Logged before the release, so that the address cannot be handed out again while it still
    // stands in live. As this asks isPlugin() and not fromPlugin(), free is missing from
    // callOrder() and cannot be made to fail.
    if (programStarted && isPlugin(__builtin_return_address(0))) logRelease(p);
    fn(p);
}

FILE* fopen(const char* path, const char* mode) {
    static const auto fn = next<FILE* (*)(const char*, const char*)>("fopen");
    if (!fromPlugin(__builtin_return_address(0), "fopen")) return fn(path, mode);
    // A call made to fail does not reach the C library, so no file is opened, created or cut to
    // nothing.
    if (const int error = injectedError("fopen")) {
        errno = error;
        return nullptr;
    }
    FILE* stream = fn(path, mode);
    if (stream != nullptr) state().files.streams.insert(stream);
    return stream;
}

FILE* fdopen(int fd, const char* mode) {
    static const auto fn = next<FILE* (*)(int, const char*)>("fdopen");
    if (!fromPlugin(__builtin_return_address(0), "fdopen")) return fn(fd, mode);
    if (const int error = injectedError("fdopen")) {
        errno = error;
        return nullptr;
    }
    FILE* stream = fn(fd, mode);
    if (stream != nullptr) {
        state().files.streams.insert(stream);
        // From here on the stream owns the descriptor and fclose will close it, so it no longer
        // counts as open by itself. When fdopen fails it stays in the log, since the plug-in still
        // has to close it.
        state().files.descriptors.erase(fd);
    }
    return stream;
}

int fseek(FILE* stream, long offset, int whence) {
    static const auto fn = next<int (*)(FILE*, long, int)>("fseek");
    if (const int error = faultFor(__builtin_return_address(0), "fseek")) {
        errno = error;
        return -1;
    }
    return fn(stream, offset, whence);
}

long ftell(FILE* stream) {
    static const auto fn = next<long (*)(FILE*)>("ftell");
    if (const int error = faultFor(__builtin_return_address(0), "ftell")) {
        errno = error;
        return -1;
    }
    return fn(stream);
}

size_t fread(void* buffer, size_t size, size_t n, FILE* stream) {
    static const auto fn = next<size_t (*)(void*, size_t, size_t, FILE*)>("fread");
    // An injected failure shows only in the count of 0 and in errno: the real fread does not run,
    // so the stream's error flag stays unset and its position does not move.
    if (const int error = faultFor(__builtin_return_address(0), "fread")) {
        errno = error;
        return 0;
    }
    return fn(buffer, size, n, stream);
}

size_t fwrite(const void* buffer, size_t size, size_t n, FILE* stream) {
    static const auto fn = next<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite");
    if (const int error = faultFor(__builtin_return_address(0), "fwrite")) {
        errno = error;
        return 0;
    }
    return fn(buffer, size, n, stream);
}

int fputc(int c, FILE* stream) {
    static const auto fn = next<int (*)(int, FILE*)>("fputc");
    if (const int error = faultFor(__builtin_return_address(0), "fputc")) {
        errno = error;
        return EOF;
    }
    return fn(c, stream);
}

int fclose(FILE* stream) {
    static const auto fn = next<int (*)(FILE*)>("fclose");
    if (!fromPlugin(__builtin_return_address(0), "fclose")) return fn(stream);
    // The real fclose runs even when a failure is injected, because a stream is gone after fclose
    // whatever it returns. Skipping it would leak the file, so only the result is changed.
    const int error = injectedError("fclose");
    state().files.streams.erase(stream);
    const int rc = fn(stream);
    if (error == 0) return rc;
    errno = error;
    return EOF;
}

int open(const char* path, int flags, ...) {
    static const auto fn = next<int (*)(const char*, int, ...)>("open");
    mode_t mode = 0;
    // The mode argument is there only with these flags, and reading it otherwise is undefined.
    // O_TMPFILE contains the bit of O_DIRECTORY, so the whole mask is compared; a test for any
    // common bit would also accept a plain O_DIRECTORY.
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    if (!fromPlugin(__builtin_return_address(0), "open")) return fn(path, flags, mode);
    if (const int error = injectedError("open")) {
        errno = error;
        return -1;
    }
    const int fd = fn(path, flags, mode);
    if (fd >= 0) state().files.descriptors.insert(fd);
    return fd;
}

int close(int fd) {
    static const auto fn = next<int (*)(int)>("close");
    if (!fromPlugin(__builtin_return_address(0), "close")) return fn(fd);
    // As in fclose, the descriptor is truly closed and leaves the log before the injected error is
    // reported.
    const int error = injectedError("close");
    state().files.descriptors.erase(fd);
    const int rc = fn(fd);
    if (error == 0) return rc;
    errno = error;
    return -1;
}

ssize_t read(int fd, void* buffer, size_t n) {
    static const auto fn = next<ssize_t (*)(int, void*, size_t)>("read");
    if (const int error = faultFor(__builtin_return_address(0), "read")) {
        errno = error;
        return -1;
    }
    return fn(fd, buffer, n);
}

int remove(const char* path) {
    static const auto fn = next<int (*)(const char*)>("remove");
    // After an injected failure the file is still there, so a test can see what the plug-in leaves
    // behind when it cannot remove one.
    if (const int error = faultFor(__builtin_return_address(0), "remove")) {
        errno = error;
        return -1;
    }
    return fn(path);
}

// A stream that gets no buffer of the plug-in's keeps its own.
int setvbuf(FILE* stream, char* buffer, int mode, size_t size) {
    static const auto fn = next<int (*)(FILE*, char*, int, size_t)>("setvbuf");
    if (const int error = faultFor(__builtin_return_address(0), "setvbuf")) {
        errno = error;
        return EOF;
    }
    return fn(stream, buffer, mode, size);
}

// getenv has no error of its own: failed, it answers as for a variable not
// set. It is called before the program's constructors run, so it looks at
// nothing of the fakes until then.
char* getenv(const char* name) {
    static const auto fn = next<char* (*)(const char*)>("getenv");
    if (programStarted && faultFor(__builtin_return_address(0), "getenv") != 0) return nullptr;
    return fn(name);
}

int system(const char* command) {
    static const auto fn = next<int (*)(const char*)>("system");
    // On an injected failure the command does not run, yet the call is already logged, so an
    // Aftermath shows commandRun as true then as well.
    if (const int error = faultFor(__builtin_return_address(0), "system")) {
        errno = error;
        return -1;
    }
    return fn(command);
}

}  // extern "C"
