// Capturing standard error.
#include "stderr_capture.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

#include "common/shown_text.h"
#include "text_file.h"

namespace qeltcp {
namespace {

// More than any one-line report; a flood is cut here.
constexpr std::size_t kMaxCaptured = 64 * 1024;

}  // namespace

// Points descriptor 2 at an anonymous memory file and later puts it back, which catches the output
// of child processes that inherit it too. A duplicate of the original is kept for finish, which
// restores it before sorting the captured lines. A negative file_ means that nothing is being
// captured.
StderrCapture::StderrCapture() {
    const int file = memfd_create("qeltcp-stderr", MFD_CLOEXEC);
    if (file < 0) return;
    const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    // Text buffered earlier belongs to the original standard error.
    std::fflush(stderr);
    if (saved < 0 || dup2(file, STDERR_FILENO) < 0) {
        if (saved >= 0) close(saved);
        close(file);
        return;
    }
    file_ = file;
    saved_ = saved;
}

StderrCapture::~StderrCapture() { finish(); }

std::vector<std::string> StderrCapture::finish() {
    if (file_ < 0) return {};
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    // Read by explicit offset, because the descriptors share one file position, left at the end by
    // the writes.
    for (off_t at = 0; text.size() < kMaxCaptured && (n = pread(file_, buffer, sizeof buffer, at)) > 0; at += n) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(file_);
    // Makes a second finish, such as the destructor's, return at once.
    file_ = saved_ = -1;
    std::vector<std::string> lines;
    for (const std::string& line : splitLines(text)) {
        if (line.rfind("qel: ", 0) == 0) {
            std::fprintf(stderr, "%s\n", caproiftcp::escapedControls(line).c_str());
        } else if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

}  // namespace qeltcp
