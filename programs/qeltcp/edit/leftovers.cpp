// Settling the copies left under /tmp.
#include "leftovers.h"

#include <unistd.h>

#include <algorithm>
#include <ctime>

#include "common/copy_names.h"
#include "interface/result_codes.h"
#include "listed_names.h"

namespace qeltcp {
namespace {

// Settles what an edit call left in /tmp and puts the findings into its report as notices.
// settleCopies first judges a copy command that was killed, then removes the run's own copies, and
// only then lists what remains, so that copies just removed are not named as left over.
// cleanOldCopies works apart from any report and goes by owner, file type and age alone. Both rely
// on removeCopies to return the paths that it could not remove.
constexpr time_t kInUseSeconds = 60;

// The file after a copy command that a signal ended: installed or not.
void judgeSignal(CallReport& report, const std::vector<OwnCopy>& own) {
    // An OwnCopy is either the edited text (isNew) or the text from before the edit. Either may be
    // missing, so each branch below checks for the copy it compares with.
    const auto copy = std::find_if(own.begin(), own.end(), [](const OwnCopy& c) { return c.isNew; });
    const auto backup = std::find_if(own.begin(), own.end(), [](const OwnCopy& c) { return !c.isNew; });
    // A file text that is absent reads as empty here. The comparisons therefore also test
    // servicesAfter, or an absent text would match an empty copy.
    const std::string& now = report.servicesAfter.value_or("");
    const std::string killed = "the copy command was ended by a signal";
    // The new copy is compared first, so if both copies hold the same text the edit counts as
    // installed.
    if (copy != own.end() && report.servicesAfter && now == copy->text) {
        report.installedDespiteSignal = true;
        report.notices.push_back({"installed-despite-signal",
                                  killed + ", but it had installed the new copy first: /etc/services "
                                           "is the edited file",
                                  ""});
    } else if (backup != own.end() && report.servicesAfter && now == backup->text) {
        report.installedDespiteSignal = false;
        report.notices.push_back({"not-installed",
                                  killed + " before it installed anything: /etc/services "
                                           "is as it was; the edit can be tried again",
                                  ""});
    } else if (copy != own.end() && backup != own.end()) {
        report.installedDespiteSignal = false;
        report.notices.push_back({"not-installed",
                                  killed + ", and /etc/services is neither the file it "
                                           "was nor the new copy: another program changed it",
                                  ""});
    }
}

std::vector<std::string> pathsOf(const std::vector<CopyFile>& copies) {
    std::vector<std::string> paths;
    for (const CopyFile& copy : copies) paths.push_back(copy.path);
    return paths;
}

// The copies that lie there besides this run's, as one notice.
std::optional<Notice> othersNotice(const CopyWatch& watch) {
    const std::vector<CopyFile> others = listCopies();
    if (others.empty()) return std::nullopt;
    const CopySplit split = splitCopies(others);
    std::vector<std::string> earlier;
    std::vector<std::string> during;
    for (const CopyFile& copy : others) {
        // Only the effective user's regular files are sorted by time, the same kind that
        // cleanOldCopies accepts, so the advice about --clean fits them. The total in the text
        // still counts the entries skipped here.
        if (!copy.regular || copy.owner != geteuid()) continue;
        (watch.wasThere(copy) ? earlier : during).push_back(copy.path);
    }
    std::string text = std::to_string(others.size()) + " of the " + std::to_string(caproiftcp::kCopyNameCount) +
                       " copy names in /tmp are taken";
    if (!earlier.empty()) {
        text += "; yours, left by earlier runs: " + namesOf(earlier) + " (--clean removes them)";
    }
    if (!during.empty()) {
        text +=
            "; yours, made while this call ran but no whole copy of its edit (one the plug-in could not "
            "finish writing, say, or another program's): " +
            namesOf(during) + " (--clean removes them once they are a minute old)";
    }
    if (!split.others.empty()) {
        text += "; others': " + namesOf(split.others) + " (their owners or root can remove them)";
    }
    return Notice{"copies-left", text, ""};
}

}  // namespace

// Goes by the file code alone and does not look into /tmp. Any code but the two named here gives
// true, so an unfamiliar failure makes the caller look for copies instead of passing over them.
bool mayHaveLeftCopies(const CallReport& report) {
    const int32_t code = caproiftcp::fileCode(report.result);
    return code != 0 && code != caproiftcp::kWriterInstalledUnchanged;
}

void settleCopies(CallReport& report, const std::vector<OwnCopy>& own, const CopyWatch& watch) {
    if (caproiftcp::fileCode(report.result) == caproiftcp::kWriterCommandKilled) judgeSignal(report, own);
    std::vector<CopyFile> files;
    for (const OwnCopy& copy : own) files.push_back(copy.file);
    // The notice appears only when the run had copies of its own. Those that could not be removed
    // are named again as exceptions, and they can turn up in the listing below too.
    if (!files.empty()) {
        const std::vector<std::string> kept = removeCopies(files);
        std::string text = "this call's copies " + namesOf(pathsOf(files)) + " are removed";
        if (!kept.empty()) text += ", but for " + namesOf(kept);
        report.notices.push_back({"copies-removed", text, ""});
    }
    // After a call that was done, copies of other runs are not reported; they matter when a call
    // fails, since taken names may bear on it.
    if (report.outcome() != caproiftcp::text::Outcome::kDone) {
        if (auto notice = othersNotice(watch)) report.notices.push_back(*notice);
    }
}

std::optional<Notice> cleanOldCopies() {
    const time_t now = std::time(nullptr);
    std::vector<CopyFile> old;
    for (const CopyFile& copy : listCopies()) {
        // The limit is inclusive: a copy modified 60 seconds ago is removed, one of 59 seconds
        // stays. A modification time in the future gives a negative age, so that copy stays as
        // well.
        if (copy.regular && copy.owner == geteuid() && now - copy.modified >= kInUseSeconds) {
            old.push_back(copy);
        }
    }
    if (old.empty()) return std::nullopt;
    const std::vector<std::string> kept = removeCopies(old);
    // The count leaves out what could not be removed, while the list names every copy tried. With
    // 5 old copies of which 1 stays, it says 4, lists 5 and then names the one that stayed.
    std::string text = "--clean removed " + std::to_string(old.size() - kept.size()) +
                       " copies of yours that earlier runs left in /tmp: " + namesOf(pathsOf(old));
    if (!kept.empty()) text += "; " + namesOf(kept) + " could not be removed";
    return Notice{"copies-cleaned", text, ""};
}

}  // namespace qeltcp
