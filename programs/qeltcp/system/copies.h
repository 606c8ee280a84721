// The entries at the copy names under /tmp (/tmp/services.0 to
// /tmp/services.999), whoever made them.
#ifndef QELTCP_COPIES_H
#define QELTCP_COPIES_H

#include <sys/types.h>

#include <ctime>
#include <string>
#include <vector>

namespace qeltcp {

struct CopyFile {
    std::string path;
    uid_t owner = 0;
    time_t modified = 0;
    ino_t inode = 0;
    bool regular = false;
};

// Every entry at a copy name, in the order of the names' numbers.
std::vector<CopyFile> listCopies();

// Copies as messages name them: the effective user's own files by their
// paths, and the rest as "PATH of USER" ("PATH (not a file) of USER").
struct CopySplit {
    std::vector<std::string> mine;
    std::vector<std::string> others;
};
CopySplit splitCopies(const std::vector<CopyFile>& copies);

// Removes the files; the paths of those that could not be removed.
std::vector<std::string> removeCopies(const std::vector<CopyFile>& copies);

}  // namespace qeltcp

#endif
