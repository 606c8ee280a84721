// Watching the copies under /tmp.
#include "copy_watch.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "text_file.h"

namespace qeltcp {
namespace {

constexpr const char* kCopyDir = "/tmp";
constexpr const char* kCopyStem = "services.";
constexpr int kCopyCount = 1000;

// The number of a copy name's entry in /tmp, or -1: "services." and 0 to
// 999 in decimal without leading zeros.
int copyNumber(const std::string& name) {
    const std::string stem = kCopyStem;
    if (name.compare(0, stem.size(), stem) != 0) return -1;
    const std::string digits = name.substr(stem.size());
    if (digits.empty() || digits.size() > 3 || (digits[0] == '0' && digits.size() > 1)) return -1;
    int number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        number = number * 10 + (c - '0');
    }
    return number < kCopyCount ? number : -1;
}

bool sameFile(const CopyFile& a, const CopyFile& b) {
    return a.path == b.path && a.inode == b.inode && a.modified == b.modified;
}

}  // namespace

std::vector<CopyFile> listCopies() {
    std::vector<std::pair<int, CopyFile>> found;
    DIR* dir = opendir(kCopyDir);
    if (dir == nullptr) return {};
    while (const dirent* entry = readdir(dir)) {
        const int number = copyNumber(entry->d_name);
        if (number < 0) continue;
        CopyFile copy;
        copy.path = std::string(kCopyDir) + "/" + entry->d_name;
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

CopyWatch::CopyWatch() : before_(listCopies()) {}

std::vector<OwnCopy> CopyWatch::own(const std::string& servicesBefore,
                                    const std::optional<std::string>& expected, const EditOf& edit,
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
    const std::optional<std::string>& editOfBefore = expected;
    for (Candidate& backup : appeared) {
        const std::optional<std::string> made = edit(backup.text);
        bool paired = false;
        for (Candidate& copy : appeared) {
            if (&copy != &backup && made && copy.text == *made) copy.own = copy.isNew = paired = true;
        }
        if (editOfBefore && backup.text == *editOfBefore && backup.text != servicesBefore) {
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
