// A file written beside the one it is to replace, under a name of its own,
// and then renamed into place: made exclusively and without following a
// link (O_EXCL, O_NOFOLLOW), so that nothing another user put there first
// is opened or written, and the file it replaces is whole until the
// rename, and whole after. Used by the sandbox's --keep and by reserve.
#ifndef QELTCP_FILE_BESIDE_H
#define QELTCP_FILE_BESIDE_H

#include <sys/types.h>

#include <string>

namespace qeltcp {

struct FileBeside {
    std::string name;  // in the directory: "NAME.qeltcp-XXXXXX"; empty when none was made
    int error = 0;     // the errno of the failing step, 0 when it is written
};

struct BesideOptions {
    mode_t mode = 0644;
    bool exactMode = false;  // the mode whatever the umask; else less the umask, as open makes it
    bool flush = false;      // flushed to disk before it is closed
};

// Writes `text` to a new file "NAME.qeltcp-XXXXXX" of the directory `dir`.
// A file that was made but could not be written is removed again.
FileBeside writeBeside(int dir, const std::string& name, const std::string& text, const BesideOptions& options);

// Renames the file beside over NAME and, when `flush`, flushes the
// directory (which `dir` must then have open for reading, not O_PATH):
// 0, or the errno of the failed rename (the file beside then stays, and
// NAME is as it was).
int renameOver(int dir, const FileBeside& file, const std::string& name, bool flush);

}  // namespace qeltcp

#endif
