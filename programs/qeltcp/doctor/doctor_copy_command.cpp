// The copy command: where the plug-in's shell finds it, and whether it can
// do its job for this user: owned by root and set-uid, on a file system
// that honours the set-uid bit, and runnable by the user.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "build_config.h"
#include "common/shell_status.h"
#include "doctor.h"
#include "program_directory.h"
#include "text_file.h"

namespace qeltcp {
namespace {

constexpr const char* kCommand = CAPROIFTCP_COPY_COMMAND;

struct Found {
    std::string path;
    struct stat st;
};

std::vector<std::string> searchPath() {
    const char* path = std::getenv("PATH");
    const std::string text = path != nullptr ? path : caproiftcp::kShellDefaultPath;
    std::vector<std::string> dirs;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = text.find(':', start);
        const std::string dir = text.substr(start, colon - start);
        dirs.push_back(dir.empty() ? "." : dir);
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return dirs;
}

// The copy command as the shell finds it: the first regular file of its
// name on PATH (or the absolute path the build names) that this user may
// run, the shell passing over those it cannot; or, when there is none, the
// first of them, which the shell fails to run (result 126). `before` gets
// the directories searched before the one found.
std::optional<Found> findCommand(std::vector<std::string>* before) {
    const std::string command = kCommand;
    std::vector<std::string> dirs =
        command.find('/') != std::string::npos ? std::vector<std::string>{""} : searchPath();
    std::optional<Found> first;
    std::size_t searchedBeforeFirst = 0;
    for (const std::string& dir : dirs) {
        const std::string path = dir.empty() ? command : dir + "/" + command;
        Found found{path, {}};
        if (stat(path.c_str(), &found.st) == 0 && S_ISREG(found.st.st_mode)) {
            if (access(path.c_str(), X_OK) == 0) return found;
            if (!first) {
                first = found;
                searchedBeforeFirst = before->size();
            }
        }
        if (!dir.empty()) before->push_back(dir);
    }
    if (first) before->resize(searchedBeforeFirst);
    return first;
}

// A directory on PATH, searched before the command's, where others than root
// could put a program of its name.
std::optional<std::string> unsafeDirectory(const std::vector<std::string>& dirs) {
    for (const std::string& dir : dirs) {
        struct stat st;
        if (stat(dir.c_str(), &st) != 0) continue;
        if (st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return dir;
    }
    return std::nullopt;
}

std::string describe(const Found& found) {
    return found.path + " (" + userName(found.st.st_uid) + ":" + groupName(found.st.st_gid) + ", mode " +
           modeText(found.st.st_mode) + ")";
}

}  // namespace

void checkCopyCommand(std::vector<Check>& checks) {
    std::vector<std::string> before;
    const std::optional<Found> found = findCommand(&before);
    if (!found) {
        std::string fix = std::string("put the directory that holds ") + kCommand + " first on PATH";
        const std::string beside = programDirectory() + "/" + kCommand;
        if (access(beside.c_str(), F_OK) == 0) {
            fix += " (installed beside qeltcp: export PATH=" + programDirectory() + ":$PATH)";
        }
        checks.push_back({"copy-command-path", Verdict::kFault,
                          std::string(kCommand) + " is not on PATH, so the plug-in's shell does not find it" +
                              resultNote(caproiftcp::kShellNotFound),
                          fix});
        return;
    }
    Check path{"copy-command-path", Verdict::kOk, "the plug-in's shell finds " + describe(*found), ""};
    if (const auto dir = unsafeDirectory(before)) {
        path.verdict = Verdict::kWarning;
        path.text += "; but " + *dir +
                     " comes before it on PATH and is writable by others than root, who "
                     "could put a " +
                     kCommand + " of their own there";
        path.fix = "take " + *dir + " off PATH, or put it after the copy command's directory";
    }
    checks.push_back(path);

    const bool root = geteuid() == 0;
    const bool setuid = found->st.st_uid == 0 && (found->st.st_mode & S_ISUID) != 0;
    Check owner{"copy-command-setuid", Verdict::kOk, describe(*found) + " is set-uid root", ""};
    if (!setuid) {
        owner.verdict = root ? Verdict::kWarning : Verdict::kFault;
        owner.text = describe(*found) + " is not set-uid root, so " +
                     (root ? "root can install with it, but for anyone else it cannot take its lock or "
                             "write /etc"
                           : "run by " + thisUser() +
                                 " it cannot take its lock or write /etc (it fails "
                                 "with \"Permission denied\")");
        owner.fix = std::string("as root: chown root:") + CAPROIFTCP_ADMIN_GROUP + " " + found->path +
                    " && chmod 4750 " + found->path;
    }
    checks.push_back(owner);

    struct statvfs fs;
    Check mount{"copy-command-mount", Verdict::kOk, "the file system of " + found->path + " honours set-uid", ""};
    if (statvfs(found->path.c_str(), &fs) == 0 && (fs.f_flag & ST_NOSUID) != 0) {
        mount.verdict = root ? Verdict::kWarning : Verdict::kFault;
        mount.text = found->path + " lies on a file system mounted nosuid, where its set-uid bit does nothing";
        mount.fix =
            "install the copy command on a file system mounted without nosuid (as /usr/bin is), "
            "or remount that one without nosuid";
    }
    checks.push_back(mount);

    Check run{"copy-command-execute", Verdict::kOk, thisUser() + " may run " + found->path, ""};
    if (access(found->path.c_str(), X_OK) != 0) {
        run.verdict = Verdict::kFault;
        run.text = thisUser() + " may not run " + describe(*found) + resultNote(caproiftcp::kShellCannotExecute);
        run.fix = "as root: usermod -a -G " + groupName(found->st.st_gid) + " " + thisUser() + " (then log in again)";
    }
    checks.push_back(run);
}

}  // namespace qeltcp
