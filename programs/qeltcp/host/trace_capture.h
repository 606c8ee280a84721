// The trace library's lines of each call, for --trace: the flags go to the
// library through QEL_TRACE_FLAGS, and its lines into a file of this run's
// own, in a directory of its own below /tmp, named by QEL_TRACE_FILE and
// read back after every call. (The library writes only a regular file
// that it reaches without a link, so the file must have a name of its own.)
#ifndef QELTCP_TRACE_CAPTURE_H
#define QELTCP_TRACE_CAPTURE_H

#include <cstdint>
#include <string>
#include <vector>

namespace qeltcp {

class TraceCapture {
public:
    // Sets the environment of this process; throws Failure when the file
    // cannot be made.
    explicit TraceCapture(uint32_t flags);
    // Removes the file and its directory.
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    // The lines written since the last call.
    std::vector<std::string> takeLines();

private:
    std::string directory_;
    std::string path_;
    int fd_ = -1;
    std::size_t consumed_ = 0;
};

}  // namespace qeltcp

#endif
