// Files written beside and renamed into place.
#include "file_beside.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/descriptor_io.h"
#include "trial_sandbox.h"

namespace qeltcp {

FileBeside writeBeside(int dir, const std::string& name, const std::string& text, const BesideOptions& options) {
    FileBeside file;
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 10; ++tries) {
        file.name = name + ".qeltcp-" + randomToken().substr(0, 6);
        fd = openat(dir, file.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, options.mode);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        file.error = errno;
        file.name.clear();
        return file;
    }
    int error = !options.exactMode || fchmod(fd, options.mode) == 0 ? 0 : errno;
    if (error == 0) error = caproiftcp::writeWhole(fd, text);
    if (error == 0 && options.flush && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        unlinkat(dir, file.name.c_str(), 0);
        file.name.clear();
    }
    file.error = error;
    return file;
}

int renameOver(int dir, const FileBeside& file, const std::string& name, bool flush) {
    if (renameat(dir, file.name.c_str(), dir, name.c_str()) != 0) return errno;
    // Renamed, the new file is in place: a failed flush of the directory
    // leaves only the rename's lasting through a crash in doubt.
    if (flush) (void)fsync(dir);
    return 0;
}

}  // namespace qeltcp
