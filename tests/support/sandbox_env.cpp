/*
 * Builds the sandbox options for the tests and replaces or reads whole files. Writing throws on
 * failure. Reading does not: a file that cannot be opened gives an empty string, just as an empty
 * file does.
 */
#include "sandbox_env.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/descriptor_io.h"

namespace qeltest {

qel::sandbox::Options sandboxOptions() {
    qel::sandbox::Options options = qel::sandbox::defaultOptions();
    options.hostName = kSandboxHostName;
    options.keptTmpDirectories = {QELTEST_SOURCE_DIR, QELTEST_BUILD_DIR, QELTEST_SERVICES_DATA};
    // The machine's kernel settings at boot, among them a drop-in of qeltcp
    // reserve that the doctor would judge: a test makes its own.
    options.hiddenEntries.insert("sysctl.d");
    return options;
}

void writeFile(const std::string& path, const std::string& content, mode_t mode) {
    // O_EXCL below refuses an existing name, so the old entry goes first; a symbolic link is
    // replaced, not followed.
    unlink(path.c_str());
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
    const bool written = caproiftcp::writeWhole(fd, content) == 0;
    // The mode comes last because a change of owner can clear set-id bits, and fchmod is not
    // subject to the umask.
    const bool ok = written && fchown(fd, 0, 0) == 0 && fchmod(fd, mode) == 0;
    // close comes first in the test so that it runs even when an earlier step failed.
    if (close(fd) != 0 || !ok) throw std::runtime_error("cannot write " + path);
}

void writeEtcFile(const std::string& path, const std::string& content) { writeFile("/etc/" + path, content); }

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace qeltest
