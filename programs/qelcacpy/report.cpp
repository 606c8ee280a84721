// One-line reasons on standard error. A reason may quote a path that came
// from the caller, so control characters are shown as "?" and the line is
// bounded: whatever the caller passes, the report stays one line.
#include "report.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>

namespace qelcacpy {
namespace {

constexpr std::size_t kMaxLine = 512;

void writeLine(const char* format, std::va_list args) {
    char line[kMaxLine];
    const int prefix = std::snprintf(line, sizeof line, "qelcacpy: ");
    int n = std::vsnprintf(line + prefix, sizeof line - static_cast<std::size_t>(prefix), format, args);
    if (n < 0) n = 0;
    std::size_t size = static_cast<std::size_t>(prefix) + static_cast<std::size_t>(n);
    if (size > sizeof line - 2) size = sizeof line - 2;
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c < 0x20 || c == 0x7f) line[i] = '?';
    }
    line[size++] = '\n';
    // One write, so that the line is never split by another writer.
    const ssize_t written = write(STDERR_FILENO, line, size);
    (void)written;
}

}  // namespace

Step fail(int status, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    writeLine(format, args);
    va_end(args);
    return Step::endWith(status);
}

void warn(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    writeLine(format, args);
    va_end(args);
}

}  // namespace qelcacpy
