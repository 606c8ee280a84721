// Listing and removing the copies under /tmp.
#include "copies.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "common/copy_names.h"
#include "user_names.h"

namespace qeltcp {
namespace {

// The directory of the copy names, and where in a name its number starts.
const std::string kCopyPrefixText = caproiftcp::kCopyPrefix;
// The prefix up to its last slash: from "/tmp/services." this is "/tmp". It has to stay below
// kCopyPrefixText, as constants of one file are initialised in their order.
const std::string kCopyDir = kCopyPrefixText.substr(0, kCopyPrefixText.rfind('/'));

// The number of a copy name's entry in the copies' directory, or -1.
int copyNumber(const std::string& name) {
    const std::string path = kCopyDir + "/" + name;
    // The check takes a whole path, so the name is joined to the directory first; other entries,
    // "." and ".." among them, end here.
    if (!caproiftcp::isCopyPath(path.c_str())) return -1;
    return std::atoi(path.c_str() + kCopyPrefixText.size());
}

}  // namespace

std::vector<CopyFile> listCopies() {
    std::vector<std::pair<int, CopyFile>> found;
    DIR* dir = opendir(kCopyDir.c_str());
    // A directory that cannot be opened gives the same empty list as one without copies.
    if (dir == nullptr) return {};
    while (const dirent* entry = readdir(dir)) {
        const int number = copyNumber(entry->d_name);
        if (number < 0) continue;
        CopyFile copy;
        copy.path = kCopyDir + "/" + entry->d_name;
        struct stat st;
        // lstat describes a symbolic link itself, not its target, so a link is never listed as
        // regular. An entry that vanished since readdir is skipped.
        if (lstat(copy.path.c_str(), &st) != 0) continue;
        copy.owner = st.st_uid;
        copy.modified = st.st_mtime;
        copy.inode = st.st_ino;
        copy.regular = S_ISREG(st.st_mode);
        found.emplace_back(number, copy);
    }
    closedir(dir);
    // readdir promises no order, and sorting by text would put services.10 before services.9.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<CopyFile> copies;
    for (auto& [number, copy] : found) copies.push_back(std::move(copy));
    return copies;
}

CopySplit splitCopies(const std::vector<CopyFile>& copies) {
    CopySplit split;
    for (const CopyFile& copy : copies) {
        // Both conditions are needed: the user's own link or directory at a copy name goes to the
        // others, marked as not a file.
        if (copy.regular && copy.owner == geteuid()) {
            split.mine.push_back(copy.path);
        } else {
            split.others.push_back(copy.path + (copy.regular ? "" : " (not a file)") + " of " + userName(copy.owner));
        }
    }
    return split;
}

std::vector<std::string> removeCopies(const std::vector<CopyFile>& copies) {
    std::vector<std::string> kept;
    for (const CopyFile& copy : copies) {
        // One failure does not stop the rest. unlink takes away a link and not its target, and
        // refuses a directory, whose path is then returned.
        if (unlink(copy.path.c_str()) != 0) kept.push_back(copy.path);
    }
    return kept;
}

}  // namespace qeltcp
