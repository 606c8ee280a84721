// libqel.so.1: a stand-in for the host's trace facility, so that the plug-in
// can be loaded and traced on a machine without the host.
//
//   QEL_TRACE_FLAGS  the component's flags, decimal or 0x-hex; unset or
//                    malformed means 0 (nothing traced)
//   QEL_TRACE_FILE   file to append one line per trace call to; standard
//                    error when unset. Only a regular file of this
//                    process's user with no other name is written, reached
//                    without following a link: root tracing to a path
//                    below /tmp must not append to a file that another
//                    user linked there, nor wait on their FIFO.
//
// Lines look like
//   qel: caProIfTcpQuery 0x1b4000c7 entry
//   qel: caProIfTcpQuery 0x1b4000c7 error probe 30 length 15 data 71656c63...
//   qel: caProIfTcpQuery 0x1b4000c7 exit 2
// Tracing never changes the caller's course: errno is kept, and a trace file
// that cannot or may not be written is passed over.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/no_link_open.h"
#include "interface/function_ids.h"
#include "interface/trace_calls.h"

namespace {

// Data beyond this many bytes is shown as "..."; no probe carries more.
constexpr uint32_t kMaxShownData = 1024;
constexpr std::size_t kMaxLine = 128 + 2 * kMaxShownData;

// Parses decimal or 0x-hex text as a 32-bit value; false when malformed.
bool parseFlags(const char* text, uint32_t* flags) {
    int base = 10;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text += 2;
    }
    if (*text == '\0') return false;
    for (const char* p = text; *p != '\0'; ++p) {
        const bool digit = base == 16 ? std::strchr("0123456789abcdefABCDEF", *p) != nullptr : (*p >= '0' && *p <= '9');
        if (!digit) return false;
    }
    errno = 0;
    const unsigned long long value = std::strtoull(text, nullptr, base);
    if (errno != 0 || value > UINT32_MAX) return false;
    *flags = static_cast<uint32_t>(value);
    return true;
}

// The trace file, or -1 when the path leads to anything but a regular
// file of this user's with one name (a link on the way, a FIFO, another
// user's file, a second name of a file of root's): its lines are dropped.
int openTraceFile(const char* path) {
    const int fd = caproiftcp::openWithoutLinks(
        AT_FDCWD, path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1) return fd;
    close(fd);
    return -1;
}

void writeLine(const char* line, std::size_t size) {
    const char* path = std::getenv("QEL_TRACE_FILE");
    int fd = STDERR_FILENO;
    if (path != nullptr && *path != '\0') {
        fd = openTraceFile(path);
        if (fd < 0) return;
    }
    // One write per line, so that lines of several processes never interleave.
    const ssize_t written = write(fd, line, size);
    (void)written;
    if (fd != STDERR_FILENO) close(fd);
}

class Line {
public:
    explicit Line(uint32_t functionId) {
        const char* name = caproiftcp::trace::functionName(functionId);
        add("qel: %s 0x%08" PRIx32, name != nullptr ? name : "unknown", functionId);
    }

    __attribute__((format(printf, 2, 3))) void add(const char* format, ...) {
        std::va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(text_ + size_, sizeof text_ - size_, format, args);
        va_end(args);
        if (n > 0) size_ = std::min(size_ + static_cast<std::size_t>(n), sizeof text_ - 1);
    }

    void emit() {
        const int saved = errno;
        add("\n");
        writeLine(text_, size_);
        errno = saved;
    }

private:
    char text_[kMaxLine];
    std::size_t size_ = 0;
};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) uint32_t sqltGetCompTraceFlag(int32_t /*component*/) {
    const int saved = errno;
    const char* text = std::getenv("QEL_TRACE_FLAGS");
    uint32_t flags = 0;
    if (text == nullptr || !parseFlags(text, &flags)) flags = 0;
    errno = saved;
    return flags;
}

__attribute__((visibility("default"))) int32_t sqltEntry(uint32_t functionId) {
    Line line(functionId);
    line.add(" entry");
    line.emit();
    return 0;
}

__attribute__((visibility("default"))) int32_t sqltExit(uint32_t functionId, int32_t result) {
    Line line(functionId);
    line.add(" exit %" PRId32, result);
    line.emit();
    return 0;
}

__attribute__((visibility("default"))) int32_t sqltError(uint32_t functionId, int32_t probe, uint32_t length,
                                                         const void* data) {
    Line line(functionId);
    line.add(" error probe %" PRId32 " length %" PRIu32 " data ", probe, length);
    const auto* bytes = static_cast<const unsigned char*>(data);
    const uint32_t shown = bytes == nullptr ? 0 : std::min(length, kMaxShownData);
    for (uint32_t i = 0; i < shown; ++i) line.add("%02x", bytes[i]);
    if (shown < length) line.add("...");
    line.emit();
    return 0;
}

}  // extern "C"
