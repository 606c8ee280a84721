// caProIfTcpCreateTempCopy: the first free name of /tmp/services.0 to .999,
// created exclusively.
//
// Any file, directory, FIFO, device or link at a name makes it taken. The
// probe never follows a link and never waits (on a FIFO without a writer,
// say); creation is exclusive, so a link, even one that points nowhere, is
// never followed and two processes never get the same name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/copy_names.h"
#include "services/temp_copy.h"

namespace caproiftcp {
namespace {

// A privileged command installs the copies: never writable by group or
// others, whatever the umask.
constexpr mode_t kCopyMode = 0644;

enum Probe { kProbeAbsent, kProbeTaken, kProbeCloseFailed };
enum Creation { kCreated, kCreationNameTaken, kCreationFailed };

Probe probe(const char* path) {
    const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return kProbeAbsent;
    return close(fd) == 0 ? kProbeTaken : kProbeCloseFailed;
}

Creation createExclusive(const char* path, std::FILE** stream) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kCopyMode);
    if (fd < 0) return errno == EEXIST ? kCreationNameTaken : kCreationFailed;
    *stream = fdopen(fd, "w");
    if (*stream != nullptr) return kCreated;
    close(fd);
    (void)std::remove(path);  // the file just made, empty; the failure is fdopen's
    return kCreationFailed;
}

}  // namespace

int caProIfTcpCreateTempCopy(char* path, std::FILE** stream) {
    for (int n = 0; n < kCopyNameCount; ++n) {
        formatCopyPath(path, kPathBufferSize, n);
        const Probe probed = probe(path);
        if (probed == kProbeCloseFailed) return kTempCopyNoFreeName;
        if (probed == kProbeTaken) continue;
        const Creation created = createExclusive(path, stream);
        if (created == kCreated) return kTempCopyDone;
        if (created == kCreationFailed) return kTempCopyNotCreated;
    }
    return kTempCopyNoFreeName;
}

}  // namespace caproiftcp
