// What qeltcp makes of what the plug-in leaves open: the copy command's own
// line carried into the report, the one meaning of a value that has two,
// a copy command ended by a signal judged by the file, the copy command's
// lock held by another process and a line it refuses, this run's copies
// removed from /tmp and the others named, and --clean.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "case_names.h"
#include "cli_edit_fixture.h"
#include "command_runner.h"
#include "process_runner.h"
#include "requirements.h"
#include "sandbox_env.h"

using namespace qeltest;

namespace {

// A copy command on PATH: `script` runs as a shell script given the token
// and the copy's path, with the real one at $REAL.
std::string copyCommandDoing(const std::string& name, const std::string& script) {
    const std::string dir = "/tmp/" + name;
    EXPECT_TRUE(mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST) << std::strerror(errno);
    writeFile(dir + "/qelcacpy", "#!/bin/sh\nREAL=" + binDir() + "/qelcacpy\n" + script + "\n", 0755);
    return "PATH=" + dir + ":" + binDir() + ":/usr/bin:/bin";
}

const std::string kNewLine = "qelcdb3         50003/tcp   # Connection port for QEL instance db3\n";

struct Told {
    const char* title;
    std::string script;  // the copy command
    int status;
    std::vector<std::string> said;  // in the JSON output
    bool installed;
    bool lockHeld = false;  // by another process all along
};
using qeltest::cases::operator<<;

const Told kTold[] = {
    {"the copy commands own line",
     "echo 'qelcacpy: cannot lock /etc/services.lock: No locks available' >&2; exit 5",
     4,
     {R"("parts":[{"value":5,"source":"copy-command","outcome":"failed","text":"the copy command )"
      R"(failed to read or write a file; both copies stay in /tmp"}],"copyCommandOutput":[)"
      R"("qelcacpy: cannot lock /etc/services.lock: No locks available"])",
      R"("status":"broken","exitStatus":4,"changed":false,"dryRun":false,"message":"the copy command said: )"
      R"(cannot lock /etc/services.lock: No locks available)"},
     false},
    {"a signal after the install",
     "\"$REAL\" \"$@\"; kill -KILL $$",
     0,
     {R"("kind":"installed-despite-signal","text":"the copy command was ended by a signal, but )"
      R"(it had installed the new copy first: /etc/services is the edited file")",
      R"("type":"result","command":"add","status":"done","exitStatus":0)"},
     true},
    {"a signal before the install",
     "kill -KILL $$",
     3,
     {R"("kind":"not-installed","text":"the copy command was ended by a signal before it )"
      R"(installed anything: /etc/services is as it was; the edit can be tried again")",
      R"("type":"result","command":"add","status":"retry","exitStatus":3)"},
     false},
    // Another process holds the copy command's lock past its wait, every
    // time: tried again, but only once, since each try waits that long;
    // the holder is named.
    {"the lock held past the copy commands wait",
     "exec \"$REAL\" \"$@\"",
     3,
     {R"("parts":[{"value":14,"source":"copy-command","outcome":"failed","text":"another installation )"
      R"(held the lock on /etc/services for longer than the copy command waits)",
      R"("copyCommandOutput":["qelcacpy: another installation has held /etc/services.lock for 10 )"
      R"(seconds; nothing is replaced, try again later"])",
      R"("status":"retry","exitStatus":3,"changed":false,"dryRun":false,"message":"the copy command said: )"
      R"(another installation has held /etc/services.lock for 10 seconds; nothing is replaced, try again )"
      R"(later; copy-command-lock: process )",
      R"(, the copy command's lock, and it is held still","attempts":2,)"
      R"("notices":[{"kind":"attempts","text":"made 2 attempts: attempt 1, the copy command could not )"
      R"(have its lock: another installation has held /etc/services.lock for 10 seconds)",
      R"("kind":"cause","text":"copy-command-lock: process )"},
     false,
     true},
    // A line that is no entry and no comment: refused, and not tried again.
    // (Added to a copy of the copy, which the plug-in's stays apart from.)
    {"a line the copy command refuses",
     "cp \"$2\" /tmp/services.999 && printf 'bad\\001 9/tcp\\n' >> /tmp/services.999\n"
     "\"$REAL\" \"$1\" /tmp/services.999; status=$?; rm -f /tmp/services.999; exit $status",
     1,
     {R"("parts":[{"value":15,"source":"copy-command","outcome":"refused","text":"the copy command )"
      R"(refused what the copy changes)",
      R"("status":"refused","exitStatus":1,"changed":false,"dryRun":false,"message":"the copy command said: )"
      R"(/tmp/services.999 adds line 6, which holds the byte 0x01 at column 4: a copy may add only printable )"
      R"(characters and tabs; nothing is replaced","attempts":1,)"},
     false},
};

// The copy command's lock, taken and held by a process of the test's own
// for as long as this lives.
class HeldCopyLock {
public:
    HeldCopyLock() {
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        holder_ = fork();
        if (holder_ == 0) {
            const int fd = open("/etc/services.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            const char locked = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            if (write(ready[1], &locked, 1) != 1 || locked != 'y') _exit(1);
            pause();
            _exit(0);
        }
        close(ready[1]);
        char locked = 'n';
        if (holder_ < 0 || read(ready[0], &locked, 1) != 1 || locked != 'y') {
            ADD_FAILURE() << "the lock holder could not lock /etc/services.lock";
        }
        close(ready[0]);
    }
    ~HeldCopyLock() {
        if (holder_ <= 0) return;
        kill(holder_, SIGKILL);
        waitpid(holder_, nullptr, 0);
    }
    HeldCopyLock(const HeldCopyLock&) = delete;
    HeldCopyLock& operator=(const HeldCopyLock&) = delete;
    pid_t pid() const { return holder_; }

private:
    pid_t holder_ = -1;
};

class CliToldTest : public EditFixture, public testing::WithParamInterface<Told> {};

TEST_P(CliToldTest, TheReportSaysWhatHappened) {
    std::optional<HeldCopyLock> lock;
    if (GetParam().lockHeld) lock.emplace();
    const Finished run =
        runQeltcp({"--json", "add", "db3", "qelcdb3", "50003"}, {copyCommandDoing("told", GetParam().script)});
    EXPECT_EQ(run.status, GetParam().status) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    for (const std::string& said : GetParam().said) {
        EXPECT_NE(run.out.find(said), std::string::npos) << said << "\nnot in\n" << run.out;
    }
    EXPECT_EQ(run.out.find("either"), std::string::npos) << run.out;
    if (lock) {
        const std::string named = "process " + std::to_string(lock->pid()) + " (";
        EXPECT_NE(run.out.find(named), std::string::npos) << named << "\nnot in\n" << run.out;
    }
    EXPECT_EQ(readFile("/etc/services"), std::string(kServices) + (GetParam().installed ? kNewLine : ""));
    EXPECT_NE(run.out.find(R"(this call's copies /tmp/services.0 and /tmp/services.1 are removed)"), std::string::npos)
        << run.out;
    EXPECT_EQ(services::tempCopies(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(, CliToldTest, testing::ValuesIn(kTold), ByTitle());

class CliCopiesTest : public EditFixture {};

void age(const std::string& path, int seconds) {
    const timeval then[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
    ASSERT_EQ(utimes(path.c_str(), then), 0) << path;
}

// Copies that earlier runs or other users left are named after a failure;
// --clean removes the user's own that are older than a minute.
TEST_F(CliCopiesTest, LeftoversAreNamedAndCleanRemovesTheUsersOldOnes) {
    QELTEST_NEED(getuid() == 0, "only root can give a file to another user");
    writeFile("/tmp/services.0", "old\n", 0644);
    age("/tmp/services.0", 3600);
    writeFile("/tmp/services.1", "fresh\n", 0644);
    writeFile("/tmp/services.5", "theirs\n", 0644);
    ASSERT_EQ(chown("/tmp/services.5", 4321, 4321), 0);
    const std::string noCopyCommand = "PATH=/usr/bin:/bin";

    const Finished failed = runQeltcp({"--json", "add", "db3", "qelcdb3", "50003"}, {noCopyCommand});
    EXPECT_EQ(failed.status, 4) << failed.out;
    EXPECT_NE(failed.out.find(R"(this call's copies /tmp/services.2 and /tmp/services.3 are removed)"),
              std::string::npos)
        << failed.out;
    EXPECT_NE(failed.out.find(R"(3 of the 1000 copy names in /tmp are taken; yours, left by earlier )"
                              R"(runs: /tmp/services.0 and /tmp/services.1 (--clean removes them); )"
                              R"(others': /tmp/services.5 of user 4321 (their owners or root can )"
                              R"(remove them))"),
              std::string::npos)
        << failed.out;

    // A copy that cannot be removed is named, and stays.
    const std::vector<std::string> stuck =
        underStrace({"-e", "inject=unlink:error=EBUSY:when=1"},
                    {qeltcpPath(), "--json", "add", "db3", "qelcdb3", "50003", "--clean"}, false);
    const Finished kept = runProgram(stuck[0], {stuck.begin() + 1, stuck.end()}, {noCopyCommand});
    EXPECT_NE(kept.out.find(R"(--clean removed 0 copies of yours that earlier runs left in /tmp: )"
                            R"(/tmp/services.0; /tmp/services.0 could not be removed)"),
              std::string::npos)
        << kept.out << kept.err;

    const Finished cleaned = runQeltcp({"--json", "add", "db3", "qelcdb3", "50003", "--clean"}, {noCopyCommand});
    EXPECT_NE(cleaned.out.find(R"(--clean removed 1 copies of yours that earlier runs left in /tmp: )"
                               R"(/tmp/services.0)"),
              std::string::npos)
        << cleaned.out;
    EXPECT_EQ(services::tempCopies(), (std::vector<std::string>{"/tmp/services.1", "/tmp/services.5"}));
}

}  // namespace
