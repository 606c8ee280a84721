// floor_install COPY: the least that installing a copy of /etc/services
// takes, for comparing the copy command with: read the current file and
// the copy, write the new file beside the current one, flush it, rename it
// over the current one. No token, no lock, no check, no backup.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/descriptor_io.h"
#include "common/services_paths.h"

namespace {

constexpr const char* kServices = caproiftcp::kServicesPath;
constexpr const char* kNew = caproiftcp::kServicesNewPath;

int fail(const char* what, const char* path) {
    std::fprintf(stderr, "floor_install: cannot %s %s: %s\n", what, path, std::strerror(errno));
    return 5;
}

// One read into a buffer sized from fstat, and reads to the end after it.
bool readAll(const char* path, std::string* out) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    const bool read = fstat(fd, &st) == 0 &&
                      caproiftcp::readWhole(fd, caproiftcp::kNoReadLimit, out, static_cast<std::size_t>(st.st_size)) ==
                          caproiftcp::WholeRead::kOk;
    const int error = errno;
    close(fd);
    errno = error;
    return read;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: floor_install COPY\n");
        return 1;
    }
    std::string current;
    std::string copy;
    if (!readAll(kServices, &current)) return fail("read", kServices);
    if (!readAll(argv[1], &copy)) return fail("read", argv[1]);
    const int fd = open(kNew, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("create", kNew);
    const int error = caproiftcp::writeWhole(fd, copy);
    if (error != 0) {
        errno = error;
        return fail("write", kNew);
    }
    if (fsync(fd) != 0) return fail("flush", kNew);
    if (close(fd) != 0) return fail("close", kNew);
    if (rename(kNew, kServices) != 0) return fail("rename to", kServices);
    return 0;
}
