// The --keep directory, checked when it is opened and written through its
// descriptor.
#include "keep_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/no_link_open.h"
#include "errors.h"
#include "file_beside.h"
#include "user_names.h"

namespace qeltcp {
namespace {

constexpr const char* kKeptName = "services";
// O_PATH gives a handle that serves only as a base for the *at calls and for fstat. It can't be
// flushed with fsync, so keep() has to rename with flush off.
constexpr int kDirectoryFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// makeDirectory splits at the last slash, so "/tmp/keep/" would leave it an empty name. The root
// "/" stays as it is.
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Makes the last component of `path` as a directory, in its parent opened
// without links, and opens it.
int makeDirectory(const std::string& path) {
    // The three cases: "keep" gives parent "." and name "keep", "/keep" gives "/" and "keep",
    // "/tmp/keep" gives "/tmp" and "keep". Only the last component is made; a missing parent fails
    // the open below.
    const std::size_t slash = path.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const int parentFd = caproiftcp::openWithoutLinks(AT_FDCWD, parent.c_str(), kDirectoryFlags);
    if (parentFd < 0) return -1;
    int fd = -1;
    // EEXIST is accepted because another process may have made the name since the first open.
    // Whatever is there must still open as a directory without links, and then pass the
    // constructor's checks of owner and mode.
    if (mkdirat(parentFd, name.c_str(), 0755) == 0 || errno == EEXIST) {
        fd = caproiftcp::openWithoutLinks(parentFd, name.c_str(), kDirectoryFlags);
    }
    // close may change errno, which the constructor reads to recognise ELOOP and to word its
    // message.
    const int saved = errno;
    close(parentFd);
    errno = saved;
    return fd;
}

std::string refusal(const std::string& path, const std::string& why) {
    return "refusing --keep " + path + ": " + why +
           "; keep the copy in a directory of your own that no one else can write (mkdir -m 0755 DIR)";
}

// Why a file of this user may not be replaced by the kept copy, or "".
std::string notReplaceable(const struct stat& st) {
    // The reasons begin with "which" because keep() appends them to a sentence that has just named
    // DIR/services.
    if (S_ISLNK(st.st_mode)) return "which is a symbolic link";
    if (!S_ISREG(st.st_mode)) return "which is not a regular file";
    if (st.st_uid != geteuid()) return "which is " + userName(st.st_uid) + "'s file";
    return "";
}

}  // namespace

// Owner and mode are checked on the open descriptor, and keep() writes through that same
// descriptor, so the directory that was checked is the one written to, even if the path names
// another one later.
KeepDirectory::KeepDirectory(const std::string& path) : path_(withoutTrailingSlashes(path)) {
    int fd = caproiftcp::openWithoutLinks(AT_FDCWD, path_.c_str(), kDirectoryFlags);
    const bool missing = fd < 0 && errno == ENOENT;
    if (missing) fd = makeDirectory(path_);
    // This also covers a link met by makeDirectory, since errno is then from its attempt and not
    // from the first open.
    if (fd < 0 && errno == ELOOP) {
        throw UsageError(refusal(path, "a symbolic link is on its way (give the directory's own path)"));
    }
    if (fd < 0) {
        throw UsageError(std::string(missing ? "cannot make the directory " : "cannot open the directory ") + path +
                         ": " + std::strerror(errno));
    }
    struct stat st;
    std::string why;
    if (fstat(fd, &st) != 0) {
        why = std::string("it cannot be looked at (") + std::strerror(errno) + ")";
    } else if (st.st_uid != geteuid()) {
        why = "it is " + userName(st.st_uid) + "'s, not " + userName(geteuid()) + "'s";
    } else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        // The mode is written as its three octal digits: 0775 gives 7, 7 and 5. A sticky directory
        // such as /tmp with mode 1777 is refused too, and shown as 777.
        why = "others can write it (mode " + std::to_string((st.st_mode >> 6) & 7) +
              std::to_string((st.st_mode >> 3) & 7) + std::to_string(st.st_mode & 7) + ")";
    }
    if (!why.empty()) {
        // The destructor doesn't run when a constructor throws, so the descriptor is closed here
        // by hand; fd_ takes it over only once every check has passed.
        close(fd);
        throw UsageError(refusal(path, why));
    }
    fd_ = fd;
}

KeepDirectory::~KeepDirectory() {
    if (fd_ >= 0) close(fd_);
}

std::string KeepDirectory::keep(const std::string& text) const {
    // A name of its own, made exclusively: nothing there is opened.
    const FileBeside file = writeBeside(fd_, kKeptName, text, {});
    const std::string where = path_ + "/" + kKeptName;
    // writeBeside has already removed a file it could not finish, so there is no name to report.
    if (file.error != 0) return "could not keep the scratch copy in " + path_ + ": " + std::strerror(file.error);
    struct stat st;
    std::string why;
    // The entry itself is looked at, not a link's target, so that notReplaceable can see a link.
    // ENOENT leaves `why` empty: the name is free and the rename goes ahead.
    if (fstatat(fd_, kKeptName, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        why = notReplaceable(st);
    } else if (errno != ENOENT) {
        why = std::string("which cannot be looked at (") + std::strerror(errno) + ")";
    }
    if (why.empty()) {
        if (const int error = renameOver(fd_, file, kKeptName, false); error != 0) {
            why = std::string("which it cannot replace (") + std::strerror(error) + ")";
        }
    }
    if (!why.empty()) {
        // The text is already complete under its own name, so a refused or failed replacement
        // loses nothing; the message tells the user which name to look for.
        return "the scratch copy is kept as " + path_ + "/" + file.name + ", not as " + where + ", " + why;
    }
    return "the scratch copy is kept as " + where;
}

}  // namespace qeltcp
