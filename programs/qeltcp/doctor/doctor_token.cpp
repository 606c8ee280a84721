// The token: where the plug-in takes it from, the token file as the copy
// command wants it (root's, not writable by group or others, readable by
// no one outside its group, a token on its first line), and whether this
// user may read it and belongs to its group, which the copy command asks
// of every caller but root.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "build_config.h"
#include "common/group_membership.h"
#include "common/token_form.h"
#include "interface/result_codes.h"
#include "doctor.h"
#include "text_file.h"

namespace qeltcp {
namespace {

// Follows the token from where it is taken to the rules it has to pass. checkToken runs
// checkSource, which looks at the variable alone, then checkFile, which examines the file and
// hands back its lstat data and, if readable, its text. checkAccess uses both to judge whether
// this user gets a token, whether the variable agrees with the file, and whether the user may
// install. When the file cannot be examined, the run ends after the first two entries. The tests
// of form, mode and membership come from the common headers and are not restated here.
constexpr const char* kTokenFile = CAPROIFTCP_TOKEN_FILE;
using caproiftcp::kTokenVariable;

// The token tool writes a fresh token file, as the package's set-up does.
std::string makeTokenFile() { return std::string("as root: ") + CAPROIFTCP_TOKEN_TOOL; }

// The whole value has to be a token here, whereas isTokenLine judges the line that the file begins
// with.
bool isTokenText(const std::string& text) { return caproiftcp::isToken(text.data(), text.size()); }

void checkSource(std::vector<Check>& checks) {
    const char* variable = std::getenv(kTokenVariable);
    Check check{"token-source", Verdict::kOk, "", ""};
    // Unset and empty differ: only an unset variable leads to the file, while an empty one goes on
    // to the test of its form like any other value.
    if (variable == nullptr) {
        check.text =
            std::string("the plug-in takes the token from ") + kTokenFile + " (" + kTokenVariable + " is unset)";
    } else if (isTokenText(variable)) {
        check.text = std::string("the plug-in takes the token from ") + kTokenVariable +
                     "; the copy command checks it against " + kTokenFile;
    } else {
        // A malformed value is a fault even when the file is in order, because the plug-in does
        // not fall back to the file while the variable is set.
        check.verdict = Verdict::kFault;
        check.text = std::string(kTokenVariable) + " is set but is not " + std::to_string(caproiftcp::kTokenLength) +
                     " letters or digits, so the plug-in runs no copy command" +
                     resultNote(caproiftcp::kWriterNoAccessToken);
        check.fix = std::string("unset ") + kTokenVariable + ", so that the plug-in reads " + kTokenFile +
                    ", or set it to the token in that file";
    }
    checks.push_back(check);
}

// The file as the copy command examines it; its text when this user may read it.
std::optional<std::string> checkFile(std::vector<Check>& checks, struct stat* info) {
    Check check{"token-file", Verdict::kOk, "", ""};
    const std::string file = kTokenFile;
    // A local copy, passed to `info` only after lstat succeeds, so that the caller's zeroed struct
    // stays zero when there is nothing to examine; checkToken relies on that. lstat shows a
    // symbolic link as itself, which the switch below then reports as not regular.
    struct stat st;
    if (lstat(kTokenFile, &st) != 0) {
        check.verdict = Verdict::kFault;
        check.text = file + " cannot be examined: " + std::strerror(errno) + "; the copy command denies every install" +
                     statusNote(caproiftcp::kCopyAccessDenied);
        // Writing a token file helps only where none exists, so other errors come without a fix.
        check.fix = errno == ENOENT ? makeTokenFile() : "";
        checks.push_back(check);
        return std::nullopt;
    }
    *info = st;
    const std::string owned = userName(st.st_uid) + ":" + groupName(st.st_gid) + ", mode " + modeText(st.st_mode);
    // One fault is given at a time: a file that is not root's and is writable too gets one entry,
    // and a later run shows what is left.
    switch (caproiftcp::tokenFileFault(st.st_mode, st.st_uid)) {
        case caproiftcp::TokenFileFault::kNotRegular:
            check.verdict = Verdict::kFault;
            check.text = file + " is not a regular file (" + (S_ISLNK(st.st_mode) ? "a symbolic link" : "not a file") +
                         "); the copy command denies every install";
            check.fix = "as root: rm " + file + ", then " + makeTokenFile();
            break;
        case caproiftcp::TokenFileFault::kNotRoots:
            check.verdict = Verdict::kFault;
            check.text = file + " is " + owned + "; the copy command accepts only a file of root's";
            check.fix = "as root: chown root " + file;
            break;
        case caproiftcp::TokenFileFault::kWritable:
            check.verdict = Verdict::kFault;
            // Others are named before the group when both can write: mode 0666 says "others", 0660
            // says "its group".
            check.text = file + " is " + owned + ": writable by " +
                         ((st.st_mode & S_IWOTH) != 0 ? "others" : "its group") + ", so the copy command refuses it";
            // 0640 leaves writing to the owner and reading to the group, so it cures write bits of
            // either kind, and the same mode serves the next case.
            check.fix = "as root: chmod 0640 " + file;
            break;
        case caproiftcp::TokenFileFault::kReadableByOthers:
            check.verdict = Verdict::kFault;
            check.text = file + " is " + owned +
                         ": readable by others, who could take the token, so the "
                         "copy command refuses it";
            check.fix = "as root: chmod 0640 " + file;
            break;
        case caproiftcp::TokenFileFault::kNone: break;
    }
    std::string error;
    std::optional<std::string> text = readWholeFile(kTokenFile, &error);
    // The content is tested only once the owner and mode have passed, so an earlier fault keeps
    // its text. A file that this user cannot read is no fault here; checkAccess decides whether
    // that matters.
    if (check.verdict == Verdict::kOk && text) {
        if (!caproiftcp::isTokenLine(text->data(), text->size())) {
            check.verdict = Verdict::kFault;
            check.text = file + " does not begin with a token of " + std::to_string(caproiftcp::kTokenLength) +
                         " letters or digits on a line of its own";
            check.fix = "write a fresh token into it, " + makeTokenFile();
        }
    }
    // Set last and only if no fault was found, so that it does not overwrite a fault's text.
    if (check.verdict == Verdict::kOk) check.text = file + " is " + owned;
    checks.push_back(check);
    // Returned even after a fault, since checkAccess takes a missing text to mean that the user
    // cannot read the file.
    return text;
}

// Whether this user may install, by the copy command's own rule.
Check memberCheck(const std::string& file, const std::string& group, gid_t gid) {
    // Starts as a fault; root and members turn it to OK, and the two cases where nothing could be
    // found out turn it to a warning.
    Check member{"token-group", Verdict::kFault, "", ""};
    // The real user id, whereas thisUser names the effective one; the two differ only when the
    // program runs under another id than its caller's.
    const std::string user = userName(getuid());
    const std::string denied = "; the copy command lets only root and that group install, whatever token is given" +
                               statusNote(caproiftcp::kCopyAccessDenied);
    const std::string join = groupFix(gid);
    // Membership has two sides, the group database and the groups that this session was given at
    // login, and a caller other than root needs both. A user added after logging in is in the
    // first but not the second, which is kNotInSession.
    switch (caproiftcp::callerAccess(gid)) {
        case caproiftcp::CallerAccess::kRoot:
            member.verdict = Verdict::kOk;
            member.text = "root may install whatever the group of " + file;
            break;
        case caproiftcp::CallerAccess::kMember:
            member.verdict = Verdict::kOk;
            member.text = user + " is in group " + group + " of " + file + ", as the copy command asks";
            break;
        case caproiftcp::CallerAccess::kNotInGroup:
            member.text = user + " is not in group " + group + " of " + file + denied;
            member.fix = join;
            break;
        case caproiftcp::CallerAccess::kNotInSession:
            member.text = user + " is in group " + group + " of " + file +
                          " in the group database, but this session does not have the group: it started "
                          "before " +
                          user + " was added" + denied;
            member.fix = join;
            break;
        // The reverse of the case before: the session still holds the group, but the database has
        // dropped the user.
        case caproiftcp::CallerAccess::kRemovedFromGroup:
            member.text = "this session of " + user + " has group " + group + " of " + file +
                          ", but the group database no longer lists " + user + denied;
            member.fix = join + ", if " + user + " is still to install";
            break;
        case caproiftcp::CallerAccess::kNoSuchUser:
            member.text = "user " + std::to_string(getuid()) + " has no entry in the user database" + denied;
            break;
        // Neither a right to install nor a refusal is known here, so these two share a warning and
        // offer no fix.
        case caproiftcp::CallerAccess::kCannotListGroups:
        case caproiftcp::CallerAccess::kCannotLookUp:
            member.verdict = Verdict::kWarning;
            member.text =
                std::string("cannot tell whether ") + user + " is in group " + group + ": " + std::strerror(errno);
            break;
    }
    return member;
}

void checkAccess(std::vector<Check>& checks, const struct stat& st, bool readable,
                 const std::optional<std::string>& fileText) {
    const std::string file = kTokenFile;
    const std::string group = groupName(st.st_gid);
    const char* variable = std::getenv(kTokenVariable);
    // A malformed variable does not count as a source; checkSource has already reported it, and
    // the readability of the file decides below.
    const bool fromVariable = variable != nullptr && isTokenText(variable);

    Check read{"token-readable", Verdict::kOk, "", ""};
    // The variable is asked first, so an unreadable file is no fault for a user who gives the
    // token that way.
    if (fromVariable) {
        read.text =
            std::string("the token comes from ") + kTokenVariable + "; " + thisUser() + " need not read " + file;
    } else if (readable) {
        read.text = thisUser() + " can read " + file;
    } else {
        read.verdict = Verdict::kFault;
        read.text = thisUser() + " cannot read " + file + " (" + userName(st.st_uid) + ":" + group + ", mode " +
                    modeText(st.st_mode) + ")" + sessionNote(st.st_gid) +
                    "; so the plug-in has no token and runs no copy command" +
                    resultNote(caproiftcp::kWriterNoAccessToken);
        read.fix = groupFix(st.st_gid) + ", or give the token in " + kTokenVariable;
    }
    checks.push_back(read);

    // Needs a well-formed variable and a readable file; if the file cannot be read, a wrong token
    // goes unnoticed here. The cut drops the newline and whatever follows the token, and a file
    // shorter than a token gives a shorter string, which simply does not match. A match adds no
    // entry.
    if (fromVariable && fileText && fileText->substr(0, caproiftcp::kTokenLength) != variable) {
        checks.push_back({"token-match", Verdict::kFault,
                          std::string(kTokenVariable) + " is not the token in " + file +
                              ", so the copy command denies access" + statusNote(caproiftcp::kCopyAccessDenied),
                          std::string("unset ") + kTokenVariable + ", or set it to the token in " + file});
    }

    // Added whatever was found above, since the right to install does not depend on the token
    // given.
    checks.push_back(memberCheck(file, group, st.st_gid));
}

}  // namespace

void checkToken(std::vector<Check>& checks) {
    checkSource(checks);
    // Zeroed because checkFile leaves it alone when lstat fails. The mode of an existing file has
    // its type bits set, so a zero st_mode can only mean that nothing was examined.
    struct stat st {};
    // An empty result has two causes, a file that could not be examined and one that could not be
    // read; st_mode tells them apart, and only the second goes on to checkAccess.
    const std::optional<std::string> text = checkFile(checks, &st);
    if (st.st_mode == 0) return;  // no file to speak of
    checkAccess(checks, st, text.has_value(), text);
}

}  // namespace qeltcp
