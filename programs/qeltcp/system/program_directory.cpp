// The running program's directory.
#include "program_directory.h"

#include <limits.h>
#include <unistd.h>

#include "errors.h"

namespace qeltcp {
namespace {

// Finds the executable's directory by resolving the /proc/self/exe link and cutting the path at
// its last slash.
std::string parentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string programDirectory() {
    char path[PATH_MAX];
    // readlink writes no terminator, so one byte is held back for it.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) throw Failure("cannot find the program's own directory: /proc/self/exe unreadable");
    path[n] = '\0';
    return parentOf(path);
}

}  // namespace qeltcp
