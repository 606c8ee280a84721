// Capturing the trace library's lines.
#include "trace_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "errors.h"
#include "text_file.h"

namespace qeltcp {

// Makes a private directory and file, names the file to the trace library through the environment,
// and reads back what was added. The descriptor stays open for the object's life, and consumed_
// marks how far the file has been read, so takeLines returns only newer text.
TraceCapture::TraceCapture(uint32_t flags) {
    char directory[] = "/tmp/qeltcp-trace.XXXXXX";
    if (mkdtemp(directory) == nullptr) {
        throw Failure(std::string("cannot capture the trace: no directory of its own in /tmp: ") +
                      std::strerror(errno));
    }
    directory_ = directory;
    path_ = directory_ + "/trace";
    fd_ = open(path_.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        // Saved first, since rmdir may overwrite errno.
        const std::string error = std::strerror(errno);
        rmdir(directory_.c_str());
        throw Failure("cannot capture the trace: cannot make " + path_ + ": " + error);
    }
    setenv("QEL_TRACE_FILE", path_.c_str(), 1);
    setenv("QEL_TRACE_FLAGS", std::to_string(flags).c_str(), 1);
}

TraceCapture::~TraceCapture() {
    close(fd_);
    // The file goes before its directory, because rmdir removes only an empty one.
    unlink(path_.c_str());
    rmdir(directory_.c_str());
}

std::vector<std::string> TraceCapture::takeLines() {
    std::string fresh;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = pread(fd_, buffer, sizeof buffer, static_cast<off_t>(consumed_))) > 0 || (n < 0 && errno == EINTR)) {
        // An interrupted read is tried again at the same offset.
        if (n < 0) continue;
        fresh.append(buffer, static_cast<std::size_t>(n));
        consumed_ += static_cast<std::size_t>(n);
    }
    return splitLines(fresh);
}

}  // namespace qeltcp
