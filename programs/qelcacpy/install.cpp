// The atomic install:
//   1. write the new file beside the services file, with its owner and
//      mode, and flush it;
//   2. keep the current file as the backup: a hard link (or, where links
//      fail, a flushed copy) under a work name, renamed over the backup,
//      so that the backup is always one whole earlier file;
//   3. rename the new file over the services file;
//   4. flush the directory, so that both renames last.
// Steps 1 and 2 prepare the install, 3 and 4 complete it; the command logs
// the install in between (audit.h). Until step 3 the services file is
// untouched, and a failure removes the work files again. Killed at any point, the services file is either the
// old one or the new one, whole; a work file left behind is removed by the
// next installer.
#include "install.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/descriptor_io.h"
#include "interface/result_codes.h"
#include "paths.h"
#include "report.h"
#include "services_place.h"

namespace qelcacpy {
namespace {

using caproiftcp::kCopyConflict;
using caproiftcp::kCopyIoFailure;
using caproiftcp::readWhole;
using caproiftcp::WholeRead;
using caproiftcp::writeWhole;

Step ioFailure(const char* what, const char* path, int error) {
    return fail(kCopyIoFailure, "cannot %s %s: %s", what, path, std::strerror(error));
}

Step copyOwnerAndMode(int fd, const char* path, const struct stat& like) {
    struct stat st;
    if (fstat(fd, &st) != 0) return ioFailure("examine", path, errno);
    if ((st.st_uid != like.st_uid || st.st_gid != like.st_gid) && fchown(fd, like.st_uid, like.st_gid) != 0) {
        return ioFailure("set the owner of", path, errno);
    }
    // After the owner: changing the owner clears set-id bits.
    if (fchmod(fd, like.st_mode & 07777) != 0) return ioFailure("set the mode of", path, errno);
    return Step::done();
}

// Creates path afresh (never through a link) holding data, with the owner
// and mode of like, and flushes it to disk.
Step writeBeside(const char* path, std::string_view data, const struct stat& like) {
    UniqueFd fd(open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (!fd.valid()) return ioFailure("create", path, errno);
    const int error = writeWhole(fd.get(), data);
    if (error != 0) return ioFailure("write", path, error);
    const Step owned = copyOwnerAndMode(fd.get(), path, like);
    if (!owned.isDone()) return owned;
    if (fsync(fd.get()) != 0) return ioFailure("flush", path, errno);
    const int closeError = fd.close();
    if (closeError != 0) return ioFailure("close", path, closeError);
    return Step::done();
}

bool isSameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the file at path holds exactly bytes.
Step holdsBytes(const char* path, std::string_view bytes, bool* same) {
    UniqueFd fd(open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    if (!fd.valid() || fstat(fd.get(), &st) != 0) return ioFailure("examine", path, errno);
    std::string text;
    const WholeRead read = readWhole(fd.get(), bytes.size(), &text, static_cast<std::size_t>(st.st_size));
    if (read == WholeRead::kFailed) return ioFailure("read", path, errno);
    *same = read == WholeRead::kOk && text == bytes;
    return Step::done();
}

// Links the services file to the work name; the link must be the very file
// that was checked, or someone replaced it without taking the lock. On an
// overlay /etc whose services file is still in the lower layer, the link
// copies it up, and the link may then show the upper layer's inode where
// the file as opened showed the lower one's: there only the bytes can tell,
// and the same bytes are all that the check needs.
Step linkCurrent(const ServicesFile& current, bool* linked) {
    *linked = link(kServicesPath, kServicesBackupWorkPath) == 0;
    if (!*linked) return Step::done();
    struct stat st;
    if (lstat(kServicesBackupWorkPath, &st) != 0) {
        return ioFailure("examine", kServicesBackupWorkPath, errno);
    }
    bool same = isSameFile(st, current.st);
    if (!same) {
        const Step read = holdsBytes(kServicesBackupWorkPath, current.bytes, &same);
        if (!read.isDone()) return read;
    }
    if (!same) return fail(kCopyConflict, "%s was replaced while the copy was being checked", kServicesPath);
    return Step::done();
}

Step keepBackup(const ServicesFile& current) {
    bool linked = false;
    Step kept = linkCurrent(current, &linked);
    if (kept.isDone() && !linked) {
        kept = writeBeside(kServicesBackupWorkPath, current.bytes, current.st);
    }
    if (!kept.isDone()) return kept;
    if (rename(kServicesBackupWorkPath, kServicesBackupPath) != 0) {
        return ioFailure("rename to", kServicesBackupPath, errno);
    }
    // When the backup is this very file already (an installer was killed
    // after keeping it), rename does nothing and the work name stays.
    const int error = removeIfPresent(kServicesBackupWorkPath);
    if (error != 0) return ioFailure("remove", kServicesBackupWorkPath, error);
    return Step::done();
}

Step removeWorkFiles() {
    for (const char* path : {kServicesNewPath, kServicesBackupWorkPath}) {
        const int error = removeIfPresent(path);
        if (error != 0) return ioFailure("remove", path, error);
    }
    return Step::done();
}

// After a failure, as far as can be: the next installer removes whatever
// stays.
void removeWorkFilesLeft() {
    removeIfPresent(kServicesNewPath);
    removeIfPresent(kServicesBackupWorkPath);
}

Step flushDirectory() {
    UniqueFd dir(open(kServicesDir, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid() || fsync(dir.get()) != 0) {
        return fail(kCopyIoFailure, "the new %s is in place, but %s cannot be flushed: %s", kServicesPath, kServicesDir,
                    std::strerror(errno));
    }
    return Step::done();
}

}  // namespace

Step readServices(ServicesFile* current) {
    const Step opened = openServices(&current->fd, &current->st);
    if (!opened.isDone()) return opened;
    const WholeRead read =
        readWhole(current->fd.get(), kMaxCopySize, &current->bytes, static_cast<std::size_t>(current->st.st_size));
    if (read == WholeRead::kFailed) return ioFailure("read", kServicesPath, errno);
    // Every acceptable copy holds all of its lines, so none can be this large.
    if (read == WholeRead::kTooLarge) {
        return fail(kCopyConflict, "%s is larger than any acceptable copy", kServicesPath);
    }
    return Step::done();
}

Step prepareInstall(const ServicesFile& current, std::string_view copy) {
    Step step = removeWorkFiles();
    if (!step.isDone()) return step;
    step = writeBeside(kServicesNewPath, copy, current.st);
    if (step.isDone()) step = keepBackup(current);
    if (!step.isDone()) removeWorkFilesLeft();
    return step;
}

Step completeInstall() {
    if (rename(kServicesNewPath, kServicesPath) != 0) {
        const Step failed = ioFailure("rename to", kServicesPath, errno);
        removeWorkFilesLeft();
        return failed;
    }
    return flushDirectory();
}

}  // namespace qelcacpy
