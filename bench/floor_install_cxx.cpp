// floor_install_cxx DIR SERVICES NEW WORK BACKUP COPY: floor_install's
// steps (floor_install.c) written as the copy command writes them, in C++
// with the project's own whole reads and writes, so that its start loads
// the C++ runtime as the copy command's does. Beside the C floor it shows
// what that runtime and those reads cost a program of this shape.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/descriptor_io.h"

namespace {

int fail(const char* what, const char* path) {
    std::fprintf(stderr, "floor_install_cxx: cannot %s %s: %s\n", what, path, std::strerror(errno));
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
    if (argc != 7) {
        std::fprintf(stderr, "usage: floor_install_cxx DIR SERVICES NEW WORK BACKUP COPY\n");
        return 1;
    }
    const char* dir = argv[1];
    const char* services = argv[2];
    const char* newFile = argv[3];
    const char* work = argv[4];
    const char* backup = argv[5];
    std::string current;
    std::string copy;
    if (!readAll(services, &current)) return fail("read", services);
    if (!readAll(argv[6], &copy)) return fail("read", argv[6]);
    const int fd = open(newFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("create", newFile);
    const int error = caproiftcp::writeWhole(fd, copy);
    if (error != 0) {
        errno = error;
        return fail("write", newFile);
    }
    if (fsync(fd) != 0) return fail("flush", newFile);
    if (close(fd) != 0) return fail("close", newFile);
    if (link(services, work) != 0) return fail("link to", work);
    if (rename(work, backup) != 0) return fail("rename to", backup);
    if (rename(newFile, services) != 0) return fail("rename to", services);
    const int dirFd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0 || fsync(dirFd) != 0) return fail("flush", dir);
    close(dirFd);
    return 0;
}
