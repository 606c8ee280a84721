// Instance lines that an upgrade of the services file's package took out
// of /etc/services (lost_lines.h), and an upgrade that waits for the
// administrator's answer whether to keep the file.
#include <sys/stat.h>

#include <set>

#include "common/services_paths.h"
#include "doctor.h"
#include "listed_names.h"
#include "lost_lines.h"
#include "services_file.h"
#include "text_file.h"

namespace qeltcp {
namespace {

// Compares the services file with earlier copies of it and reports the live instance lines that
// are gone. checkLostLines reads the current text, has lostLines hold it against the earlier
// files, and sorts what is lost into lines that can be recovered and lines that are blocked. Those
// two lists and the list of unreadable files each lead to entries of their own, and the OK entry
// is added only when all three are empty. checkServicesUpgrade stands apart from this and looks
// only at whether dpkg's files are there.
std::string countedLines(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " instance line" : " instance lines");
}

// Taking a set means that a file which lost several lines is named once.
std::string filesOf(const std::set<std::string>& files) { return namesOf({files.begin(), files.end()}); }

}  // namespace

void checkLostLines(std::vector<Check>& checks) {
    const std::string file = kServicesPath;
    std::string error;
    const std::optional<std::string> current = readWholeFile(kServicesPath, &error);
    // Without the current text there is nothing to compare, so the answer is unknown and the
    // verdict a warning; checkServicesFile reports the unreadable file itself as a fault.
    if (!current) {
        checks.push_back({"lost-lines", Verdict::kWarning,
                          "whether instance lines are lost cannot be told: " + file + " cannot be read", ""});
        return;
    }
    std::vector<std::string> unreadable;
    const std::vector<EarlierFile> earlier = readEarlierFiles(earlierServicesPaths(), &unreadable);
    std::vector<std::string> recoverable;
    std::vector<std::string> blocked;
    std::set<std::string> from;
    for (const LostLine& lost : lostLines(*current, earlier)) {
        // Only lost lines marked live are sorted into the lists; the others raise no entry.
        if (!lost.live) continue;
        // A blocked line carries its own reason, as each may differ. Only recoverable lines add
        // their file to `from`, so the fault below names just the files that have something to
        // give back.
        if (const std::optional<std::string> why = whyNotRecoverable(lost, *current)) {
            blocked.push_back(lostLineName(lost) + " of " + lost.file + ": " + *why);
        } else {
            recoverable.push_back(lostLineName(lost));
            from.insert(lost.file);
        }
    }
    // This entry and the next can both appear: of three lost lines with one blocked, two are
    // counted in a fault and one in a warning.
    if (!recoverable.empty()) {
        checks.push_back({"lost-lines", Verdict::kFault,
                          countedLines(recoverable.size()) + " of " + filesOf(from) + " " +
                              (recoverable.size() == 1 ? "is" : "are") + " not in " + file +
                              ", live or commented out: " + namesOf(recoverable) +
                              "; an upgrade that installed the distribution's services file took " +
                              (recoverable.size() == 1 ? "it" : "them") + " out",
                          std::string("qeltcp recover adds ") + (recoverable.size() == 1 ? "it" : "them") +
                              " again (qeltcp recover --dry-run shows how)"});
    }
    if (!blocked.empty()) {
        const bool one = blocked.size() == 1;
        checks.push_back({"lost-lines", Verdict::kWarning,
                          countedLines(blocked.size()) + " lost from " + file + std::string(" cannot") +
                              " go back as " + (one ? "it was" : "they were") + ", and qeltcp recover passes " +
                              (one ? "it" : "them") + " over: " + namesOf(blocked),
                          "set the instance up anew where it needs a line (qeltcp setup INSTANCE); remove the "
                          "earlier file once none of its lines is wanted"});
    }
    // One entry for each file that could not be read, since its lines are in neither list; the
    // files that could be read have been compared all the same.
    for (const std::string& cannot : unreadable) {
        checks.push_back({"lost-lines", Verdict::kWarning,
                          "cannot read " + cannot + ", so lines lost from " + file + " cannot be found there", ""});
    }
    // An unreadable file also rules out the OK entry, which says that every line was found.
    if (!recoverable.empty() || !blocked.empty() || !unreadable.empty()) return;
    std::vector<std::string> paths;
    for (const EarlierFile& one : earlier) paths.push_back(one.path);
    // No file was unreadable by this point, so an empty `paths` means that none was found, and the
    // text names the places searched instead.
    checks.push_back(
        {"lost-lines", Verdict::kOk,
         paths.empty() ? "no earlier services file lies beside " + file + " (" + namesOf(earlierServicesPaths()) + ")"
                       : file + " holds every instance line of " + namesOf(paths) + ", live or commented out",
         ""});
}

void checkServicesUpgrade(std::vector<Check>& checks) {
    struct stat st;
    const std::string file = kServicesPath;
    // A waiting file is looked for first and ends the check, so a dpkg-dist file beside it goes
    // unmentioned until the question is answered. lstat asks only whether the name exists.
    if (lstat(caproiftcp::kServicesDpkgNewPath, &st) == 0) {
        checks.push_back(
            {"services-upgrade", Verdict::kWarning,
             "an upgrade of the package of " + file +
                 " stopped at its question whether to keep the file: the distribution's new one waits as " +
                 caproiftcp::kServicesDpkgNewPath + ", and answering yes puts it in place of " + file +
                 " and its instance lines",
             std::string("as root: dpkg --force-confold --configure -a, which keeps ") + file +
                 " as it is and leaves the distribution's file as " + caproiftcp::kServicesDpkgDistPath +
                 ", to take new entries from"});
        return;
    }
    // The verdict is OK with or without this file; it changes only the text.
    const bool dist = lstat(caproiftcp::kServicesDpkgDistPath, &st) == 0;
    checks.push_back({"services-upgrade", Verdict::kOk,
                      dist ? std::string("the distribution's services file of the last upgrade lies as ") +
                                 caproiftcp::kServicesDpkgDistPath + ", to take new entries from"
                           : "no upgrade of the package of " + file + " waits for an answer",
                      ""});
}

}  // namespace qeltcp
