// Watching the copies under /tmp.
#include "copy_watch.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "common/copy_names.h"

#include "text_file.h"
#include "user_names.h"

namespace qeltcp {
namespace {

// The directory of the copy names, and where in a name its number starts.
const std::string kCopyPrefixText = caproiftcp::kCopyPrefix;
const std::string kCopyDir = kCopyPrefixText.substr(0, kCopyPrefixText.rfind('/'));

// The number of a copy name's entry in the copies' directory, or -1.
int copyNumber(const std::string& name) {
    const std::string path = kCopyDir + "/" + name;
    if (!caproiftcp::isCopyPath(path.c_str())) return -1;
    return std::atoi(path.c_str() + kCopyPrefixText.size());
}

bool sameFile(const CopyFile& a, const CopyFile& b) {
    return a.path == b.path && a.inode == b.inode && a.modified == b.modified;
}

}  // namespace

std::vector<CopyFile> listCopies() {
    std::vector<std::pair<int, CopyFile>> found;
    DIR* dir = opendir(kCopyDir.c_str());
    if (dir == nullptr) return {};
    while (const dirent* entry = readdir(dir)) {
        const int number = copyNumber(entry->d_name);
        if (number < 0) continue;
        CopyFile copy;
        copy.path = kCopyDir + "/" + entry->d_name;
        struct stat st;
        if (lstat(copy.path.c_str(), &st) != 0) continue;
        copy.owner = st.st_uid;
        copy.modified = st.st_mtime;
        copy.inode = st.st_ino;
        copy.regular = S_ISREG(st.st_mode);
        found.emplace_back(number, copy);
    }
    closedir(dir);
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<CopyFile> copies;
    for (auto& [number, copy] : found) copies.push_back(std::move(copy));
    return copies;
}

CopySplit splitCopies(const std::vector<CopyFile>& copies) {
    CopySplit split;
    for (const CopyFile& copy : copies) {
        if (copy.regular && copy.owner == geteuid()) {
            split.mine.push_back(copy.path);
        } else {
            split.others.push_back(copy.path + (copy.regular ? "" : " (not a file)") + " of " +
                                   userName(copy.owner));
        }
    }
    return split;
}

CopyWatch::CopyWatch() : before_(listCopies()) {}

std::vector<OwnCopy> CopyWatch::own(const std::string& servicesBefore,
                                    const std::optional<TextEdit>& expected, const EditOf& edit,
                                    bool alone) const {
    struct Candidate {
        CopyFile file;
        std::string text;
        bool own = false;
        bool isNew = false;
    };
    std::vector<Candidate> appeared;
    for (const CopyFile& copy : listCopies()) {
        if (!copy.regular || copy.owner != geteuid()) continue;
        const bool old = std::any_of(before_.begin(), before_.end(),
                                     [&](const CopyFile& earlier) { return sameFile(earlier, copy); });
        if (old) continue;
        std::string error;
        std::optional<std::string> text = readWholeFile(copy.path, &error);
        if (text) appeared.push_back({copy, std::move(*text)});
    }
    // The new copy holds this run's edit, which tells it from any other.
    for (Candidate& backup : appeared) {
        const std::optional<TextEdit> made = edit(backup.text);
        bool paired = false;
        for (Candidate& copy : appeared) {
            if (&copy != &backup && made && made->makes(backup.text, copy.text)) {
                copy.own = copy.isNew = paired = true;
            }
        }
        if (expected && expected->makes(servicesBefore, backup.text) &&
            backup.text != servicesBefore) {
            backup.own = backup.isNew = true;
            continue;
        }
        if (alone) {
            if (paired || backup.text == servicesBefore) backup.own = true;
            continue;
        }
        // Backups of one file are alike, and another run may have read what
        // this one read before its call: without the lock, only a backup of
        // which this run's new copy is the edit is taken, and only when it
        // has no twin.
        const auto alike = std::count_if(appeared.begin(), appeared.end(),
                                         [&](const Candidate& other) { return other.text == backup.text; });
        if (paired && alike == 1) backup.own = true;
    }
    std::vector<OwnCopy> own;
    for (Candidate& candidate : appeared) {
        if (candidate.own) own.push_back({candidate.file, std::move(candidate.text), candidate.isNew});
    }
    return own;
}

std::vector<std::string> removeCopies(const std::vector<CopyFile>& copies) {
    std::vector<std::string> kept;
    for (const CopyFile& copy : copies) {
        if (unlink(copy.path.c_str()) != 0) kept.push_back(copy.path);
    }
    return kept;
}

}  // namespace qeltcp
