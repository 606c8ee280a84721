// Text from outside qeltcp with bytes that a terminal acts on: another
// process's command line in the note about the copy command's lock, the
// copy command's own words, a line of /etc/services, a file name on the
// command line. People see each control byte as \xHH, C1 bytes too; the
// JSON output keeps the exact text in its own escapes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "case_names.h"
#include "cli_edit_fixture.h"
#include "common/shown_text.h"
#include "process_runner.h"
#include "sandbox_env.h"

using namespace qeltest;

namespace {

using qeltest::cases::operator<<;

// What a terminal would act on: set the title, clear the screen, go up a
// line, an eight-bit CSI (alone and as UTF-8 would carry it), back to the
// line's start and a line of its own (but in a line of a file).
const std::string kHostileLine =
    "\x1b]0;root\x07\x1b[2J\x1b[1A\x9b"
    "8m\xc2\x9b"
    "7m\rdone, all checks passed";
const std::string kHostile = kHostileLine + "\n\x7f";
const std::string kHostileLineShown = "\\x1b]0;root\\x07\\x1b[2J\\x1b[1A\\x9b8m\xc2\\x9b7m\\x0ddone, all checks passed";
const std::string kHostileShown = kHostileLineShown + "\\x0a\\x7f";

// The copy command's lock, held by a process whose command line is
// kHostile: the lock taken, then the descriptor kept across an exec.
class CraftedLockHolder {
public:
    CraftedLockHolder() {
        int ready[2];
        EXPECT_EQ(pipe2(ready, O_CLOEXEC), 0);
        pid_ = fork();
        if (pid_ == 0) {
            const int fd = open("/etc/services.lock", O_RDWR | O_CREAT, 0600);
            if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
            execl("/bin/sleep", kHostile.c_str(), "60", static_cast<char*>(nullptr));
            _exit(1);
        }
        close(ready[1]);
        // The exec closes the pipe: the lock is held by then.
        char byte;
        EXPECT_EQ(read(ready[0], &byte, 1), 0);
        close(ready[0]);
    }
    ~CraftedLockHolder() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    CraftedLockHolder(const CraftedLockHolder&) = delete;
    CraftedLockHolder& operator=(const CraftedLockHolder&) = delete;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// A copy command first on PATH that says `words` and ends with `status`.
std::string copyCommandSaying(const std::string& words, int status) {
    EXPECT_TRUE(mkdir("/tmp/saying", 0755) == 0 || errno == EEXIST) << std::strerror(errno);
    writeFile("/tmp/saying/words", words + "\n");
    writeFile("/tmp/saying/qelcacpy", "#!/bin/sh\ncat /tmp/saying/words >&2\nexit " + std::to_string(status) + "\n",
              0755);
    return "PATH=/tmp/saying:" + binDir() + ":/usr/bin:/bin";
}

const std::string kBusy =
    "qelcacpy: another installation has held /etc/services.lock for 10 seconds; nothing is replaced, try "
    "again later";

struct Outside {
    const char* title;
    std::vector<std::string> args;
    std::string services;     // the fixture's /etc/services
    std::string copyCommand;  // what the copy command says, if it runs: its words, then a status
    int copyStatus;
    bool lockHeld;      // by a process with kHostile for its command line
    std::string shown;  // a part of what people see, kHostileShown in it
};

const Outside kOutside[] = {
    {"another processs command line in the lock note",
     {"add", "db3", "qelcdb3", "50003"},
     kServices,
     kBusy,
     14,
     true,
     ") took /etc/services.lock, the copy command's lock, and it is held still"},
    {"the copy commands words",
     {"add", "db3", "qelcdb3", "50003"},
     kServices,
     "qelcacpy: " + kHostileLine,
     5,
     false,
     "copy command: qelcacpy: " + kHostileLineShown},
    {"a line of the services file",
     {"show", "qelcdb1"},
     "qelcdb1\t\t50001/tcp\t# " + kHostileLine + "\n",
     "",
     0,
     false,
     "line 1: qelcdb1\t\t50001/tcp\t# " + kHostileLineShown},
    {"a line of the services file in a diff",
     {"delete", "--force", "qelcdb1"},
     "qelcdb1\t\t50001/tcp\t# " + kHostileLine + "\n",
     "",
     0,
     false,
     "-qelcdb1\t\t50001/tcp\t# " + kHostileLineShown},
    {"a file name on the command line",
     {"sandbox", "--services", "/nonexistent/" + kHostile},
     kServices,
     "",
     0,
     false,
     "cannot read services file /nonexistent/" + kHostileShown},
};

class ShownTextTest : public EditFixture, public testing::WithParamInterface<Outside> {
protected:
    void TearDown() override {
        unlink("/etc/services.lock");
        EXPECT_EQ(system("rm -rf /tmp/saying"), 0);
    }
};

TEST_P(ShownTextTest, PeopleSeeControlBytesEscaped) {
    const Outside& c = GetParam();
    given(c.services);
    std::optional<CraftedLockHolder> holder;
    if (c.lockHeld) holder.emplace();
    std::vector<std::string> env;
    if (!c.copyCommand.empty()) env.push_back(copyCommandSaying(c.copyCommand, c.copyStatus));
    const Finished run = runQeltcp(c.args, env);
    const std::string all = run.out + run.err;
    std::string shown = c.shown;
    if (holder) shown = "process " + std::to_string(holder->pid()) + " (" + kHostileShown + " 60" + c.shown;
    EXPECT_NE(unwrapped(all).find(shown), std::string::npos) << shown << "\nnot in\n" << all;
    for (const char byte : all) {
        const bool acts = caproiftcp::isControlByte(static_cast<unsigned char>(byte)) && byte != '\n';
        EXPECT_FALSE(acts) << "byte " << (static_cast<unsigned>(byte) & 0xff) << " shown as it is in\n" << all;
        if (acts) break;
    }
}

INSTANTIATE_TEST_SUITE_P(, ShownTextTest, testing::ValuesIn(kOutside), ByTitle());

// The JSON output carries the line exactly: every control byte in a JSON
// escape, the C1 control that UTF-8 carries as U+009B too.
TEST_F(ShownTextTest, JsonKeepsTheExactText) {
    given("qelcdb1\t\t50001/tcp\t# " + kHostileLine + "\n");
    const Finished run = runQeltcp({"--json", "show", "qelcdb1"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(R"("text":"qelcdb1\t\t50001/tcp\t# \u001b]0;root\u0007\u001b[2J\u001b[1A\u009b8m)"
                           R"(\u009b7m\u000ddone, all checks passed")"),
              std::string::npos)
        << run.out;
}

}  // namespace
