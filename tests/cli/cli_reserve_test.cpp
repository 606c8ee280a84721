// qeltcp reserve as a process, in a network namespace of the test's own
// (whose reserved ports list is the one it sets) and the sandbox's mount
// namespace with a scratch /etc/sysctl.d: the drop-in it writes, the list
// it applies, what it keeps and what it lets go, the doctor's verdict on
// them, and each way it fails, with nothing half done.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "case_names.h"
#include "cli_edit_fixture.h"
#include "command_runner.h"
#include "private_network.h"
#include "process_runner.h"
#include "requirements.h"
#include "sandbox_env.h"

using namespace qeltest;

namespace {

using qeltest::cases::operator<<;

// Files in sysctl.d are applied in the order of their names, so a later one that sets the same key
// overrides this one.
constexpr const char* kDropIn = "/etc/sysctl.d/60-qel-instance-ports.conf";
// A write here replaces the whole list, so whoever adds a port must write the ports already
// reserved again with it.
constexpr const char* kReserved = "/proc/sys/net/ipv4/ip_local_reserved_ports";

// Compared byte for byte with what qeltcp writes, so a change to the wording there has to be made
// here and in the diff of the first test.
const std::string kHead =
    "# Written by qeltcp reserve, which writes it again each time it runs.\n"
    "# The ports of the live instance lines of /etc/services, reserved so\n"
    "# that no outgoing connection takes one before its instance listens,\n"
    "# and the ports that were reserved besides when it was written: the\n"
    "# kernel takes the list whole, and the last file to set it counts.\n";

// Five lines of head and these two make the seven that the first test's diff counts as "+1,7". The
// first argument holds the instance ports alone, the second those and the ports reserved besides.
std::string dropIn(const std::string& instances, const std::string& setting) {
    return kHead + "# instance ports: " + instances + "\nnet.ipv4.ip_local_reserved_ports = " + setting + "\n";
}

// The kernel ends the list with a newline, which is cut off so that the tests can compare with the
// bare list.
std::string reserved() {
    std::string text = readFile(kReserved);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// The instance lines of db1 (the fixture's) and db2; an udp line and a
// commented-out instance line reserve nothing.
const std::string kTwo = std::string(kServices) +
                         "qelcdb2         50002/tcp   # Connection port for QEL instance db2\n"
                         "#qelcdb9        50009/tcp   # Connection port for QEL instance db9\n"
                         "qelcdb8         50008/udp   # Connection port for QEL instance db8\n";

// Each test gets an empty tmpfs over /etc/sysctl.d, so no drop-in is carried from one test to the
// next, and starts with 8080 as the port that is reserved besides the instance ports.
class CliReserveTest : public EditFixture {
protected:
    void SetUp() override {
        EditFixture::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so without
        // this check the mount would go ahead in a fixture that is not set up.
        if (IsSkipped() || HasFatalFailure()) return;
        // The result is ignored because the directory may exist already; if it could not be made,
        // the mount below fails and says so.
        mkdir("/etc/sysctl.d", 0755);
        ASSERT_EQ(mount("sysctl.d", "/etc/sysctl.d", "tmpfs", 0, "mode=0755"), 0) << std::strerror(errno);
        given(kTwo);
        setReservedPorts("8080");
    }
    // GoogleTest runs this after a failed or skipped SetUp too, when there may be nothing to
    // unmount, so the result is not checked. MNT_DETACH takes the mount away even if something
    // still uses it.
    void TearDown() override { umount2("/etc/sysctl.d", MNT_DETACH); }

    // Cuts one check's object out of the doctor's JSON, from its opening brace to the next closing
    // one, so it relies on the object having no brace inside. The result is empty when there is no
    // such check. The exit status is left out, since a fault makes it 4 and the tests look at that
    // separately.
    static std::string check(const std::string& name) {
        const std::string out = runQeltcp({"--json", "doctor"}).out;
        const std::size_t at = out.find(R"({"check":")" + name + R"(")");
        return at == std::string::npos ? "" : out.substr(at, out.find('}', at) - at + 1);
    }
};

TEST_F(CliReserveTest, ReservesEveryInstancePortAndKeepsWhatIsReservedBesides) {
    // The text is spelled out in full instead of being built from kHead. Of the four instance
    // lines only 50001 and 50002 count; with 8080 they give 8080,50001-50002, and neither 50008
    // (udp) nor 50009 (commented out) appears.
    EXPECT_EQ(output({"reserve"}, 0),
              "reserve: done\n"
              "  /etc/sysctl.d/60-qel-instance-ports.conf:\n"
              "    @@ -0,0 +1,7 @@\n"
              "    +# Written by qeltcp reserve, which writes it again each time it runs.\n"
              "    +# The ports of the live instance lines of /etc/services, reserved so\n"
              "    +# that no outgoing connection takes one before its instance listens,\n"
              "    +# and the ports that were reserved besides when it was written: the\n"
              "    +# kernel takes the list whole, and the last file to set it counts.\n"
              "    +# instance ports: 50001-50002\n"
              "    +net.ipv4.ip_local_reserved_ports = 8080,50001-50002\n"
              "  instance ports: 50001-50002\n"
              "  reserved ports: 8080 -> 8080,50001-50002\n");
    EXPECT_EQ(readFile(kDropIn), dropIn("50001-50002", "8080,50001-50002"));
    struct stat st;
    ASSERT_EQ(stat(kDropIn, &st), 0);
    // The mask drops the file type but keeps the set-id and sticky bits, so these must be clear
    // too.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(reserved(), "8080,50001-50002");
    // The setup's note on an ephemeral port no longer comes.
    EXPECT_EQ(output({"add", "db3", "qelcdb3", "50002", "--force", "--dry-run"}, 0).find("note:"), std::string::npos);

    // Again: nothing to do.
    const std::string again = output({"reserve"}, 0);
    EXPECT_EQ(again.substr(0, again.find('\n')), "reserve: already so");
    EXPECT_EQ(readFile(kDropIn), dropIn("50001-50002", "8080,50001-50002"));

    // db2 deleted and a port reserved by hand meanwhile: 50002 goes, 9000
    // stays.
    output({"delete", "qelcdb2"}, 0);
    // The running list still holds 50002 and does not tell it from a port reserved by hand; only
    // the drop-in of the first run names it as an instance port. 9000 is in the running list alone
    // and must survive.
    setReservedPorts("8080,9000,50001-50002");
    output({"reserve"}, 0);
    EXPECT_EQ(readFile(kDropIn), dropIn("50001", "8080,9000,50001"));
    EXPECT_EQ(reserved(), "8080,9000,50001");
}

TEST_F(CliReserveTest, ADryRunShowsWhatTheRealRunDoesAndChangesNothing) {
    const Finished trial = runQeltcp({"reserve", "--dry-run"});
    EXPECT_EQ(trial.status, 0) << trial.err;
    struct stat st;
    // lstat fails only if there is nothing at the path at all, not even a dangling link.
    EXPECT_NE(lstat(kDropIn, &st), 0);
    EXPECT_EQ(reserved(), "8080");
    const Finished real = runQeltcp({"reserve"});
    EXPECT_EQ(withoutDryRun(trial.out), real.out);
    // This trial comes after the real run, so it covers the other outcome: status already, an
    // empty diff, and the same list before and after.
    const Finished json = runQeltcp({"--json", "reserve", "--dry-run"});
    EXPECT_EQ(
        json.out,
        R"({"schemaVersion":1,"type":"result","command":"reserve","status":"already","exitStatus":0,)"
        R"("changed":false,"dryRun":true,"message":"every live instance port is reserved, in )"
        R"(/etc/sysctl.d/60-qel-instance-ports.conf and now","dropIn":"/etc/sysctl.d/60-qel-instance-ports.conf",)"
        R"("diff":[],"instancePorts":"50001-50002","reservedBefore":"8080,50001-50002",)"
        R"("reservedAfter":"8080,50001-50002","notices":[]})"
        "\n");
}

// The doctor faults only where the drop-in is there and it, or the running
// list, lacks a live instance port.
TEST_F(CliReserveTest, TheDoctorFaultsWhereTheDropInOrTheRunningListLacksAnInstancePort) {
    // Neither instance port is reserved yet, but without a drop-in nobody has asked for it, so the
    // verdict is ok.
    EXPECT_NE(check("reserved-ports").find(R"("verdict":"ok","text":"there is no )"), std::string::npos);
    output({"reserve"}, 0);
    EXPECT_NE(check("reserved-ports").find(R"("verdict":"ok","text":"every live instance port (50001-50002) is )"),
              std::string::npos)
        << check("reserved-ports");
    // Status 0 here shows that no other check faults in this setup, so the 4 below comes from the
    // reserved ports.
    EXPECT_EQ(runQeltcp({"doctor"}).status, 0);

    // Only the running list loses 50002; the drop-in still has it.
    setReservedPorts("8080,50001");
    EXPECT_NE(check("reserved-ports")
                  .find(R"("verdict":"fault","text":"the instance ports 50002 are not reserved now (though )"),
              std::string::npos)
        << check("reserved-ports");
    EXPECT_EQ(runQeltcp({"doctor"}).status, 4);

    // The drop-in and the running list now both hold just 50001 of the instance ports. With db4
    // added, the live ones are 50001, 50002 and 50004, so each lacks 50002 and 50004, and one text
    // must name both faults.
    writeFile(kDropIn, dropIn("50001", "8080,50001"));
    output({"add", "db4", "qelcdb4", "50004"}, 0);
    const std::string both = check("reserved-ports");
    EXPECT_NE(
        both.find(R"("text":"the instance ports 50002,50004 are not in /etc/sysctl.d/60-qel-instance-ports.conf)"),
        std::string::npos)
        << both;
    EXPECT_NE(both.find(R"(; the instance ports 50002,50004 are not reserved now, so)"), std::string::npos) << both;
    EXPECT_NE(both.find(R"("fix":"as root: qeltcp reserve")"), std::string::npos) << both;

    unlink(kDropIn);
    ASSERT_EQ(symlink("/tmp/elsewhere", kDropIn), 0);
    EXPECT_NE(check("reserved-ports")
                  .find(R"("verdict":"fault","text":"/etc/sysctl.d/60-qel-instance-ports.conf )"
                        R"(is not a regular file)"),
              std::string::npos)
        << check("reserved-ports");
    // The link has to go first, or the next write would follow it to /tmp/elsewhere.
    unlink(kDropIn);

    writeFile(kDropIn, "net.ipv4.ip_local_reserved_ports = 50001-50002,50004,x\n");
    // The running list holds all three instance ports, so the fault can come only from the
    // malformed "x" in the file.
    setReservedPorts("50001-50002,50004");
    EXPECT_NE(check("reserved-ports").find("to a list that the kernel refuses whole"), std::string::npos)
        << check("reserved-ports");
    // A broken drop-in does not stop reserve, which writes the file anew and so clears the fault.
    output({"reserve"}, 0);
    EXPECT_NE(check("reserved-ports").find(R"("verdict":"ok")"), std::string::npos);
}

// One way for reserve to fail. The cause is either made for real by breakIt or, where inject is
// not empty, produced by strace, which makes the named system call return an error.
struct Failure {
    const char* title;
    std::function<void()> breakIt;
    std::vector<std::string> inject;  // strace options that make a call fail
    std::string err;                  // a part of standard error
    bool written;                     // the drop-in written all the same
};

// An injection with -P touches only calls on that path, so the rest of the run works as usual. The
// rename case names three system calls because any of them may carry out a rename. The refused
// list is the one case with written set: the drop-in is in place before the kernel is given the
// list, and it stays.
const Failure kFailures[] = {
    {"no /etc/sysctl.d",
     [] {},
     {"-P", "/etc/sysctl.d", "-e", "inject=openat:error=ENOENT"},
     "cannot open /etc/sysctl.d: there is none, so nothing would set the ports at boot",
     false},
    {"a read-only /etc/sysctl.d",
     [] { mount(nullptr, "/etc/sysctl.d", nullptr, MS_REMOUNT | MS_RDONLY, nullptr); },
     {},
     "cannot write /etc/sysctl.d/60-qel-instance-ports.conf: Read-only file system; nothing was changed",
     false},
    {"the rename fails",
     [] {},
     {"-e", "inject=rename,renameat,renameat2:error=EIO"},
     "cannot write /etc/sysctl.d/60-qel-instance-ports.conf: Input/output error; nothing was changed",
     false},
    {"the kernel refuses the list",
     [] {},
     {"-P", kReserved, "-e", "trace=write", "-e", "inject=write:error=EINVAL"},
     "/etc/sysctl.d/60-qel-instance-ports.conf is written, but the kernel did not take the reserved ports "
     "8080,50001-50002",
     true},
    {"the reserved ports cannot be read",
     [] {},
     {"-P", kReserved, "-e", "inject=openat:error=EACCES"},
     "cannot read /proc/sys/net/ipv4/ip_local_reserved_ports: Permission denied",
     false},
    {"a link where the drop-in goes",
     [] { (void)symlink("/tmp/elsewhere", kDropIn); },
     {},
     "/etc/sysctl.d/60-qel-instance-ports.conf is not a regular file",
     false},
    {"an unreadable /etc/services",
     [] {
         // A directory in place of the file makes reading fail for root too, whom permission bits
         // would not stop.
         unlink("/etc/services");
         mkdir("/etc/services", 0755);
     },
     {},
     "cannot read /etc/services: Is a directory; without it the instance ports are not known",
     false},
};

class FailureTest : public CliReserveTest, public testing::WithParamInterface<Failure> {};

TEST_P(FailureTest, EndsWithStatus4AndChangesNothingButWhatItSays) {
    const Failure& c = GetParam();
    // The target of the link case, given a known text so that a write through the link would show.
    writeFile("/tmp/elsewhere", "the link's target\n");
    c.breakIt();
    std::vector<std::string> argv = {qeltcpPath(), "reserve"};
    // Under strace the program to start is no longer qeltcp itself, which is why the run below
    // takes its name from argv[0].
    if (!c.inject.empty()) argv = underStrace(c.inject, argv);
    const Finished run = runProgram(argv[0], {argv.begin() + 1, argv.end()});
    EXPECT_EQ(run.status, 4) << run.out << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    EXPECT_EQ(reserved(), "8080");
    struct stat st;
    // lstat does not follow the link, so the link case counts as no drop-in written.
    const bool there = lstat(kDropIn, &st) == 0 && S_ISREG(st.st_mode);
    EXPECT_EQ(there, c.written);
    if (c.written) {
        EXPECT_EQ(readFile(kDropIn), dropIn("50001-50002", "8080,50001-50002"));
    }
    EXPECT_EQ(readFile("/tmp/elsewhere"), "the link's target\n");
    // Nothing is left beside the drop-in.
    EXPECT_EQ(runProgram("/bin/sh", {"-c", "ls -A /etc/sysctl.d | grep -c qeltcp-"}).out, "0\n");
    // Undoes the case with the directory; in the others /etc/services is a regular file, on which
    // rmdir fails and changes nothing.
    rmdir("/etc/services");
    unlink(kDropIn);
}

INSTANTIATE_TEST_SUITE_P(, FailureTest, testing::ValuesIn(kFailures), ByTitle());

TEST_F(CliReserveTest, OnlyRootReservesButAnyoneMayTryItDry) {
    // Switching to another user takes real root, not just root inside a user namespace.
    QELTEST_NEED(isRealRoot(), kNeedsRealRoot);
    constexpr unsigned kNobody = 65534;
    const Finished refused = runProgramAs(kNobody, qeltcpPath(), {"reserve"});
    EXPECT_EQ(refused.status, 4) << refused.err;
    EXPECT_NE(refused.err.find("which only root may: run it as root"), std::string::npos) << refused.err;
    EXPECT_EQ(reserved(), "8080");
    // The trial writes neither the drop-in nor the kernel's list, so it needs no rights beyond
    // reading and ends with 0.
    EXPECT_EQ(runProgramAs(kNobody, qeltcpPath(), {"reserve", "--dry-run"}).status, 0);
}

}  // namespace
