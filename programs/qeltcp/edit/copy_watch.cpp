// Watching the copies under /tmp.
#include "copy_watch.h"

#include <unistd.h>

#include <algorithm>

#include "text_file.h"

namespace qeltcp {
namespace {

bool sameFile(const CopyFile& a, const CopyFile& b) {
    return a.path == b.path && a.inode == b.inode && a.modified == b.modified;
}

}  // namespace

CopyWatch::CopyWatch() : before_(listCopies()) {}

bool CopyWatch::wasThere(const CopyFile& copy) const {
    return std::any_of(before_.begin(), before_.end(),
                       [&](const CopyFile& earlier) { return sameFile(earlier, copy); });
}

std::vector<OwnCopy> CopyWatch::own(const std::string& servicesBefore, const std::optional<TextEdit>& expected,
                                    const EditOf& edit, bool alone) const {
    struct Candidate {
        CopyFile file;
        std::string text;
        bool own = false;
        bool isNew = false;
    };
    std::vector<Candidate> appeared;
    for (const CopyFile& copy : listCopies()) {
        if (!copy.regular || copy.owner != geteuid() || wasThere(copy)) continue;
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
        if (expected && expected->makes(servicesBefore, backup.text) && backup.text != servicesBefore) {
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

}  // namespace qeltcp
