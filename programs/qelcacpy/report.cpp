// One-line reasons on standard error. A reason may quote a path that came
// from the caller, so control characters are shown as \xHH (shown_text.h)
// and the line is bounded: whatever the caller passes, the report stays
// one line.
#include "report.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include "common/copy_report.h"
#include "common/shown_text.h"

namespace qelcacpy {
namespace {

constexpr std::size_t kPrefixLength = sizeof caproiftcp::kCopyReportPrefix - 1;
constexpr std::size_t kMaxLine = 512;

// The prefix, the reason and room for its newline.
char line[kMaxLine] = CAPROIFTCP_COPY_REPORT_PREFIX;
std::size_t lineSize = 0;

__attribute__((format(printf, 1, 0))) void keep(const char* format, std::va_list args) {
    if (lineSize != 0) return;
    char reason[kMaxLine];
    const int n = std::vsnprintf(reason, sizeof reason, format, args);
    std::size_t size = n < 0 ? 0 : static_cast<std::size_t>(n);
    if (size >= sizeof reason) size = sizeof reason - 1;
    lineSize =
        kPrefixLength + caproiftcp::escapeControls(reason, size, line + kPrefixLength, sizeof line - kPrefixLength - 1);
}

}  // namespace

Step fail(int status, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    keep(format, args);
    va_end(args);
    return Step::endWith(status);
}

void warn(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    keep(format, args);
    va_end(args);
}

const char* keptReason() { return lineSize == 0 ? "" : line + kPrefixLength; }

void writeReport() {
    if (lineSize == 0) return;
    line[lineSize] = '\n';
    // One write, so that the line is never split by another writer.
    const ssize_t written = write(STDERR_FILENO, line, lineSize + 1);
    (void)written;
    line[lineSize] = '\0';
}

}  // namespace qelcacpy
