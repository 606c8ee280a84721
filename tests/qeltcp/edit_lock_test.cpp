// Where qeltcp finds its edit lock, and what it will not wait on: the
// package's lock file in a directory that only root can write, used only
// as the package makes it; without it, the lock below /tmp with a notice
// (none in the sandbox), but never one of a user outside the admin group.
// Each case in a child, as root or as another user, with the files in
// this sandbox's private /tmp standing in for the machine's places.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "build_config.h"
#include "case_names.h"
#include "common/descriptor_io.h"
#include "edit_lock.h"

namespace {

using qeltest::ByTitle;
using qeltest::cases::operator<<;

constexpr const char* kInstalled = "/tmp/run/qeltcp/edit.lock";
constexpr const char* kFallback = "/tmp/fallback.lock";
constexpr uid_t kNobody = 65534;

struct Found {
    const char* title;
    std::string prepare;  // shell commands, as root
    bool privateTmp;
    bool asNobody;       // the caller: another user than the files' root
    std::string found;   // the lock used (its path), or "none"
    std::string faults;  // "KIND: TEXT | ..." as a part
};

const std::string kPackage =
    "mkdir -p /tmp/run/qeltcp && touch /tmp/run/qeltcp/edit.lock && "
    "chmod 0640 /tmp/run/qeltcp/edit.lock";
const std::string kInTmp = "edit-lock-in-tmp: qeltcp's edit lock /tmp/run/qeltcp/edit.lock is not there";
const std::string kWithout = "no-edit-lock: going on without the lock ";

const Found kFound[] = {
    {"the package's lock", kPackage, false, false, kInstalled, ""},
    {"the package's lock, closed to a user outside the group", kPackage, false, true, "none",
     kWithout + kInstalled + " that keeps qeltcp runs on this machine apart: only root and the members of " +
         CAPROIFTCP_ADMIN_GROUP + " may take it, and nobody is neither"},
    {"no package lock: the fallback, made, with a notice", "", false, false, kFallback, kInTmp},
    {"no package lock in the sandbox: the fallback without one", "", true, false, kFallback, ""},
    {"the package's lock in the sandbox: the sandbox's own", kPackage, true, false, kFallback, ""},
    {"another user's file as the package's lock", kPackage + " && chown 65534 " + kInstalled, false, false, "none",
     std::string(kInstalled) + " that keeps qeltcp runs on this machine apart: it is nobody's, not root's"},
    {"a package's lock others can write", kPackage + " && chmod 0666 " + kInstalled, false, false, "none",
     "others than root can write it"},
    {"its directory open to others", kPackage + " && chmod 1777 /tmp/run/qeltcp", false, false, "none",
     "its directory /tmp/run/qeltcp is not one that only root can write"},
    {"another user's directory", kPackage + " && chown 65534 /tmp/run/qeltcp", false, false, "none",
     "its directory /tmp/run/qeltcp is not one that only root can write"},
    {"a link on its way", "mkdir -p /tmp/real /tmp/run && touch /tmp/real/edit.lock && ln -s /tmp/real /tmp/run/qeltcp",
     false, false, "none", "a symbolic link is on its way"},
    {"a FIFO in its place", "mkdir -p /tmp/run/qeltcp && mkfifo " + std::string(kInstalled), false, false, "none",
     "it is not a regular file"},
    {"the fallback of a user outside the group", "touch /tmp/fallback.lock && chown 65534 /tmp/fallback.lock", false,
     false, "none",
     kInTmp +
         " (the qeltcp package makes it), so this run takes /tmp/fallback.lock, which any user could make "
         "first or hold, to make edits go on without it or wait | " +
         kWithout + kFallback +
         " that keeps qeltcp runs on this machine apart: it is nobody's, who is not root nor in group " +
         CAPROIFTCP_ADMIN_GROUP + ", and may hold it to make every edit wait"},
    {"the fallback of a user outside the group, in the sandbox",
     "touch /tmp/fallback.lock && chown 65534 /tmp/fallback.lock", true, false, "none",
     "it is nobody's, who is not root nor in group"},
    {"the fallback a FIFO", "mkfifo -m 0666 /tmp/fallback.lock", true, false, "none", "it is not a regular file"},
};

// What findEditLock makes of the case, in a child as the case's caller:
// "PATH-or-none\nKIND: TEXT | KIND: TEXT".
std::string found(const Found& c) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        if (c.asNobody && (setresgid(kNobody, kNobody, kNobody) != 0 || setgroups(0, nullptr) != 0 ||
                           setresuid(kNobody, kNobody, kNobody) != 0)) {
            _exit(1);
        }
        const qeltcp::EditLockPlace place = qeltcp::findEditLock({kInstalled, kFallback, c.privateTmp}, true);
        std::string said = (place.fd >= 0 ? place.path : "none") + "\n";
        for (const qeltcp::EditLockFault& fault : place.faults) {
            said += (said.back() == '\n' ? "" : " | ") + fault.kind + ": " + fault.text;
        }
        _exit(caproiftcp::writeWhole(pipeFds[1], said) == 0 ? 0 : 1);
    }
    close(pipeFds[1]);
    std::string said;
    caproiftcp::readWhole(pipeFds[0], caproiftcp::kNoReadLimit, &said);
    close(pipeFds[0]);
    int status = -1;
    waitpid(child, &status, 0);
    return status == 0 ? said : "the child failed: " + said;
}

class EditLockTest : public testing::TestWithParam<Found> {
protected:
    void TearDown() override { EXPECT_EQ(system("rm -rf /tmp/run /tmp/real /tmp/fallback.lock"), 0); }
};

TEST_P(EditLockTest, FindsTheLockItMayWaitOn) {
    const Found& c = GetParam();
    ASSERT_EQ(system(("mkdir -p /tmp/run && " + (c.prepare.empty() ? "true" : c.prepare)).c_str()), 0);
    const std::string said = found(c);
    const std::string path = said.substr(0, said.find('\n'));
    const std::string faults = said.substr(said.find('\n') + 1);
    EXPECT_EQ(path, c.found) << said;
    if (c.faults.empty()) {
        EXPECT_EQ(faults, "") << said;
    } else {
        EXPECT_NE(faults.find(c.faults), std::string::npos) << c.faults << "\nnot in\n" << faults;
    }
}

INSTANTIATE_TEST_SUITE_P(, EditLockTest, testing::ValuesIn(kFound), ByTitle());

}  // namespace
