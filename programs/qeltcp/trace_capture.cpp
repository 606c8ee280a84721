// Capturing the trace library's lines.
#include "trace_capture.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "errors.h"
#include "text_file.h"

namespace qeltcp {

TraceCapture::TraceCapture(uint32_t flags) : fd_(memfd_create("qeltcp-trace", MFD_CLOEXEC)) {
    if (fd_ < 0) throw Failure(std::string("cannot capture the trace: ") + std::strerror(errno));
    // The library opens the path anew for every line, so the file must be
    // reachable by name; the copy command run meanwhile does not inherit it.
    const std::string path = "/proc/self/fd/" + std::to_string(fd_);
    setenv("QEL_TRACE_FILE", path.c_str(), 1);
    setenv("QEL_TRACE_FLAGS", std::to_string(flags).c_str(), 1);
}

TraceCapture::~TraceCapture() { close(fd_); }

std::vector<std::string> TraceCapture::takeLines() {
    std::string error;
    const std::string path = "/proc/self/fd/" + std::to_string(fd_);
    const std::optional<std::string> text = readWholeFile(path, &error);
    if (!text || text->size() <= consumed_) return {};
    const std::string fresh = text->substr(consumed_);
    consumed_ = text->size();
    return splitLines(fresh);
}

}  // namespace qeltcp
