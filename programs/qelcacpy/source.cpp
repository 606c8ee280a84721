// The source file. Every check is made on the descriptor that is read, so
// that nothing can be swapped in between check and use, and the bytes
// read are the ones installed: the file under /tmp is never opened again.
#include "source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/descriptor_io.h"
#include "file_io.h"
#include "identity.h"
#include "interface/result_codes.h"
#include "paths.h"
#include "report.h"

namespace qelcacpy {
namespace {

using caproiftcp::kCopyBadSource;
using caproiftcp::kCopyIoFailure;
using caproiftcp::readWhole;
using caproiftcp::WholeRead;

// A link is not followed, a FIFO or device never blocks the open, and a
// terminal never becomes the command's.
constexpr int kOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

Step checkSourceFile(const char* path, int fd, struct stat& st) {
    if (fstat(fd, &st) != 0) {
        return fail(kCopyIoFailure, "cannot examine %s: %s", path, std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) return fail(kCopyBadSource, "%s is not a regular file", path);
    // Another name for the file would be a way to change it behind the
    // plug-in's back, or to have a file of someone else's installed.
    if (st.st_nlink != 1) return fail(kCopyBadSource, "%s has more than one link", path);
    if (st.st_uid != getuid() && st.st_uid != 0) {
        return fail(kCopyBadSource, "%s is owned neither by the caller nor by root", path);
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return fail(kCopyBadSource, "%s is writable by group or others", path);
    }
    if (static_cast<unsigned long long>(st.st_size) > kMaxCopySize) {
        return fail(kCopyBadSource, "%s is larger than %zu bytes", path, kMaxCopySize);
    }
    return Step::done();
}

Step readChecked(const char* path, int fd, const struct stat& st, std::string* copy) {
    const WholeRead read = readWhole(fd, kMaxCopySize, copy, static_cast<std::size_t>(st.st_size));
    if (read == WholeRead::kFailed) {
        return fail(kCopyIoFailure, "cannot read %s: %s", path, std::strerror(errno));
    }
    // It may have grown since it was examined.
    if (read == WholeRead::kTooLarge) {
        return fail(kCopyBadSource, "%s is larger than %zu bytes", path, kMaxCopySize);
    }
    // Looks for a NUL byte; it copies nothing that would need one.
    if (std::memchr(copy->data(), '\0', copy->size()) != nullptr) {  // NOLINT(bugprone-not-null-terminated-result)
        return fail(kCopyBadSource, "%s holds a NUL byte", path);
    }
    return Step::done();
}

}  // namespace

Step readSource(const char* path, std::string* copy) {
    UniqueFd fd;
    bool identityLost = false;
    const int error = openAsCaller(path, kOpenFlags, &fd, &identityLost);
    if (identityLost) {
        return fail(kCopyIoFailure, "cannot take back the command's own identity: %s", std::strerror(error));
    }
    if (error == ELOOP) return fail(kCopyBadSource, "%s is a symbolic link", path);
    if (error != 0) return fail(kCopyBadSource, "cannot open %s: %s", path, std::strerror(error));
    struct stat st;
    const Step checked = checkSourceFile(path, fd.get(), st);
    if (!checked.isDone()) return checked;
    return readChecked(path, fd.get(), st, copy);
}

}  // namespace qelcacpy
