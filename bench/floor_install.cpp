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

namespace {

constexpr const char* kServices = "/etc/services";
constexpr const char* kNew = "/etc/services+";

int fail(const char* what, const char* path) {
    std::fprintf(stderr, "floor_install: cannot %s %s: %s\n", what, path, std::strerror(errno));
    return 5;
}

// One read into a buffer sized from fstat, and reads to the end after it.
bool readAll(const char* path, std::string* out) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return false;
    }
    out->resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t done = 0;
    for (;;) {
        if (done == out->size()) out->resize(out->size() * 2);
        const ssize_t n = read(fd, &(*out)[done], out->size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            out->resize(done);
            close(fd);
            return n == 0;
        }
        done += static_cast<std::size_t>(n);
    }
}

bool writeAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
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
    if (!writeAll(fd, copy) || fsync(fd) != 0) return fail("write", kNew);
    if (close(fd) != 0) return fail("close", kNew);
    if (rename(kNew, kServices) != 0) return fail("rename to", kServices);
    return 0;
}
