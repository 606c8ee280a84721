// Standard error held in an anonymous file for the length of a plug-in
// call, for the process and the commands it starts, so that the copy
// command's own line (the cause in its words) can be reported with the
// call, in text and JSON alike.
#ifndef QELTCP_STDERR_CAPTURE_H
#define QELTCP_STDERR_CAPTURE_H

#include <string>
#include <vector>

namespace qeltcp {

class StderrCapture {
public:
    // Captures from now on; when the file cannot be made, nothing is
    // captured and standard error stays as it was.
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Gives standard error back, and the lines written meanwhile, but for
    // the trace library's ("qel: ..."), which go on to standard error.
    std::vector<std::string> finish();
    // Whether standard error is captured now.
    bool capturing() const { return file_ >= 0; }

private:
    int file_ = -1;
    int saved_ = -1;
};

}  // namespace qeltcp

#endif
