// The plug-in's temporary copies (copies.h) around an editing call: the
// ones that appeared during it and are this run's own.
//
// The plug-in does not say which names it took. A copy is this run's own
// when it appeared during the call, is a regular file of the effective
// user, and is either the new copy (the edit of a backup that appeared, or
// of the text qeltcp read just before, by the plug-in's own operation in
// memory: it holds this run's edit) or the backup (the text as the plug-in
// read it: the one the new copy is the edit of, or the text read before).
// Another program's copies of another edit never pass; only an identical
// edit of the same text by the same user at the same moment could. But the
// backups of runs that read the same file at the same moment are alike,
// so without the edit lock only a backup with no twin is taken.
#ifndef QELTCP_COPY_WATCH_H
#define QELTCP_COPY_WATCH_H

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "copies.h"
#include "text_edit.h"

namespace qeltcp {

// What an edit would make of a backup: the new copy, as its edit of the
// backup, or nullopt.
using EditOf = std::function<std::optional<TextEdit>(const std::string& backup)>;

// One of this run's copies, with its text.
struct OwnCopy {
    CopyFile file;
    std::string text;
    bool isNew = false;  // the edited copy, not the backup
};

class CopyWatch {
public:
    CopyWatch();  // the copies before the call

    // After the call: this run's own copies among those that appeared. A
    // backup without its edited copy beside it is taken for this run's only
    // when `alone`: no other qeltcp run could have made one (the edit lock
    // was held), since copies of the same file are alike.
    // `expected` is the edit of servicesBefore as predicted before the call,
    // when the services database was as the plug-in found it.
    std::vector<OwnCopy> own(const std::string& servicesBefore, const std::optional<TextEdit>& expected,
                             const EditOf& edit, bool alone) const;

    // The copies that were there before the call.
    const std::vector<CopyFile>& before() const { return before_; }

    // Whether a copy is the very file that was there before the call.
    bool wasThere(const CopyFile& copy) const;

private:
    std::vector<CopyFile> before_;
};

}  // namespace qeltcp

#endif
