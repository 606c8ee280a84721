// The trace library's lines of each call, for --trace: the flags go to the
// library through QEL_TRACE_FLAGS, and its lines into an anonymous file
// named by QEL_TRACE_FILE, read back after every call.
#ifndef QELTCP_TRACE_CAPTURE_H
#define QELTCP_TRACE_CAPTURE_H

#include <cstdint>
#include <string>
#include <vector>

namespace qeltcp {

class TraceCapture {
public:
    // Sets the environment of this process; throws Failure when the
    // anonymous file cannot be made.
    explicit TraceCapture(uint32_t flags);
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    // The lines written since the last call.
    std::vector<std::string> takeLines();

private:
    int fd_;
    std::size_t consumed_ = 0;
};

}  // namespace qeltcp

#endif
