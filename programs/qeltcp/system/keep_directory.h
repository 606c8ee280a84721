// The directory in which `qeltcp sandbox --keep DIR` leaves the scratch
// /etc/services when the sandbox ends. Root may run the sandbox with a
// DIR below /tmp, where any user could have put a link or a FIFO ahead of
// it, so DIR must be the caller's own and writable by nobody else, its
// path must hold no link, and the file is written under a name of its own
// and renamed into place, over nothing but a file of the caller's.
// Used by the sandbox command.
#ifndef QELTCP_KEEP_DIRECTORY_H
#define QELTCP_KEEP_DIRECTORY_H

#include <string>

namespace qeltcp {

class KeepDirectory {
public:
    // Opens DIR, making it (mode 0755) where it is missing. Throws
    // UsageError when DIR is refused or cannot be had.
    explicit KeepDirectory(const std::string& path);
    ~KeepDirectory();
    KeepDirectory(const KeepDirectory&) = delete;
    KeepDirectory& operator=(const KeepDirectory&) = delete;

    // Leaves `text` as DIR/services; returns the sentence that says where
    // it is, or why it is not there.
    std::string keep(const std::string& text) const;

private:
    std::string path_;
    int fd_ = -1;  // the directory, opened before the sandbox hides it
};

}  // namespace qeltcp

#endif
