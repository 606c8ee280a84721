// qeltcp sandbox: a command, or a shell, in the trial sandbox, so that every
// operation can be tried without touching the system.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "args.h"
#include "commands.h"
#include "common/shown_text.h"
#include "doctor.h"
#include "errors.h"
#include "keep_directory.h"
#include "services_file.h"
#include "text_file.h"
#include "trial_sandbox.h"

namespace qeltcp {
namespace {

std::string sourceServices(const CommandArgs& parsed) {
    std::string error;
    if (const auto file = parsed.value(kServices)) {
        const auto text = readWholeFile(*file, &error);
        if (!text) throw UsageError("cannot read services file " + *file + ": " + error);
        return *text;
    }
    const auto text = readWholeFile(kServicesPath, &error);
    if (!text) throw Failure(std::string("cannot read ") + kServicesPath + ": " + error);
    return *text;
}

int runChild(const std::vector<std::string>& command) {
    std::vector<std::string> words = command;
    if (words.empty()) {
        const char* shell = std::getenv("SHELL");
        words.push_back(shell != nullptr && shell[0] == '/' ? shell : "/bin/sh");
    }
    const pid_t child = fork();
    if (child < 0) throw Failure(std::string("cannot start the command: ") + std::strerror(errno));
    if (child == 0) {
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        std::fprintf(stderr, "qeltcp sandbox: cannot run %s: %s\n", caproiftcp::escapedControls(argv[0]).c_str(),
                     std::strerror(errno));
        _exit(127);
    }
    // Interrupts are for the command; the sandbox ends when it does.
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGQUIT, SIG_IGN);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

void keepScratchCopy(const KeepDirectory& dir) {
    std::string error;
    const auto text = readWholeFile(kServicesPath, &error);
    const std::string said =
        text ? dir.keep(*text) : std::string("could not keep the scratch copy: ") + kServicesPath + ": " + error;
    std::fprintf(stderr, "qeltcp sandbox: %s\n", caproiftcp::escapedControls(said).c_str());
}

// Whether this user may run the sandbox's copy command, as the machine has
// it, told before the sandbox is entered: in there its owner and group may
// be ones that the sandbox's user namespace does not map. Empty when the
// user may; else what fails, and what works instead.
std::string copyCommandNote() {
    const std::string path = trialCopyCommand();
    const std::string dryRun =
        "; to see what an edit would do without it: --dry-run (qeltcp sandbox -- qeltcp setup db1 --dry-run)";
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return "there is no copy command " + path + ", so the edits in here fail" + dryRun;
    if (access(path.c_str(), X_OK) == 0) return "";
    const std::string join = (st.st_mode & S_IXGRP) != 0 ? groupFix(st.st_gid) : "have root let you run it";
    return thisUser() + " may not run the copy command " + path + " (" + userName(st.st_uid) + ":" +
           groupName(st.st_gid) + ", mode " + modeText(st.st_mode) + ")" + sessionNote(st.st_gid) +
           ", so the edits in here fail" + dryRun + "; to edit: " + join + ", and start the sandbox anew";
}

void announce(const TrialSandbox& sandbox, const std::string& rawSource, const std::string& keep,
              const std::string& copyNote) {
    const std::string end = keep.empty()
                                ? "it is removed when the sandbox ends"
                                : "it is kept in " + caproiftcp::escapedControls(keep) + " when the sandbox ends";
    const std::string source = caproiftcp::escapedControls(rawSource);
    const std::string bin = caproiftcp::escapedControls(sandbox.binDirectory);
    std::fprintf(stderr,
                 "qeltcp sandbox: /etc/services is a scratch copy of %s; /tmp is private.\n"
                 "qeltcp sandbox: %s comes first on PATH, with a fresh access token for its "
                 "qelcacpy.\n",
                 source.c_str(), bin.c_str());
    if (!copyNote.empty()) std::fprintf(stderr, "qeltcp sandbox: %s.\n", caproiftcp::escapedControls(copyNote).c_str());
    std::fprintf(stderr,
                 "qeltcp sandbox: from outside, the scratch copy is /proc/%d/root/etc/services;"
                 " %s.\n",
                 static_cast<int>(getpid()), end.c_str());
}

}  // namespace

int sandboxCommand(const CommandArgs& parsed, Session& session) {
    const std::string services = sourceServices(parsed);
    const std::string keep = parsed.value(kKeep).value_or("");
    // Opened now: inside the sandbox it may be out of sight (below /tmp or
    // /etc), but the descriptor still reaches it.
    const std::unique_ptr<KeepDirectory> keptIn = keep.empty() ? nullptr : std::make_unique<KeepDirectory>(keep);
    session.requireNamedPlugin();

    const std::string copyNote = copyCommandNote();
    const TrialSandbox sandbox = enterTrialSandbox(services);
    announce(sandbox, parsed.value(kServices).value_or(kServicesPath), keep, copyNote);
    const int status = runChild(parsed.rest());
    if (keptIn) keepScratchCopy(*keptIn);
    return status;
}

}  // namespace qeltcp
