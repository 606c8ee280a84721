// libqel.so.1, the stand-in trace facility, as a host on this machine meets
// it: the plug-in's traces under the flags of QEL_TRACE_FLAGS, one line per
// call, in QEL_TRACE_FILE or on standard error.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "case_names.h"
#include "interface/result_codes.h"
#include "plugin.h"
#include "records.h"
#include "sandbox_env.h"

using namespace qeltest;
using caproiftcp::kQueryServiceUnknown;

namespace {

using qeltest::cases::operator<<;

// Runs the plug-in's query for an unknown service under different trace settings and compares what
// was traced with the exact lines expected. The fixture loads the plug-in, empties the services
// file, removes the old trace file and names it in the environment; the tests then set the flags
// and make the query, so the variables must take effect after loading. Later tests make the trace
// file unusable or prepare it as another user would, and still require the query's usual result.
// The last one calls the trace functions directly.
constexpr const char* kTraceFile = "/tmp/trace.log";

const std::string kEntry = "qel: caProIfTcpQuery 0x1b4000c7 entry\n";
// The 15 bytes are the six letters of the service name and nine zero bytes, so the field is shown
// to its full width and not just up to its terminator.
const std::string kProbe =
    "qel: caProIfTcpQuery 0x1b4000c7 error probe 30 length 15 data "
    "6e6f73756368000000000000000000\n";
// The number is the result of the query, the value of kQueryServiceUnknown.
const std::string kExit = "qel: caProIfTcpQuery 0x1b4000c7 exit 2\n";

// A query of the local host for the unknown service "nosuch":
// kQueryServiceUnknown and probe 30, whose data is the whole service name field.
int32_t queryUnknownService() {
    HostRecord rec;
    rec.setService("nosuch");
    return Plugin::get().table().query(&rec.rec());
}

class TraceStandIn : public testing::Test {
protected:
    void SetUp() override {
        Plugin::get();  // loaded, and its start traced, before any test's flags
        writeEtcFile("services", "");
        // Traces are appended, so lines left by an earlier test would otherwise come before those
        // of this one.
        unlink(kTraceFile);
        setenv("QEL_TRACE_FILE", kTraceFile, 1);
    }
    void TearDown() override {
        // The environment belongs to the whole process, so a variable left set would reach the
        // tests that follow.
        unsetenv("QEL_TRACE_FLAGS");
        unsetenv("QEL_TRACE_FILE");
    }
};

struct FlagsVariable {
    const char* title;
    const char* flags;  // nullptr: unset
    std::string lines;
};

// The rows and the 0x400 test below show the bits: 0x1 traces entries, 0x2 exits, 0x8 errors, and
// 0x400 both entries and exits. 1032 is 1024 + 8 and so gives all three lines; 0x40a adds 0x2, yet
// the exit still comes only once.
const FlagsVariable kFlagsVariables[] = {
    {"unset", nullptr, ""},
    {"zero", "0", ""},
    {"decimal", "1032", kEntry + kProbe + kExit},  // 0x408
    {"hexadecimal", "0x40a", kEntry + kProbe + kExit},
    {"hexadecimal with a capital X", "0X2", kExit},
    {"errors", "8", kProbe},
    {"entries", "0x1", kEntry},
    // malformed: nothing traced
    {"empty", "", ""},
    {"0x alone", "0x", ""},
    {"letters behind the digits", "12abc", ""},
    {"a leading blank", " 8", ""},
    {"negative", "-1", ""},
    {"hexadecimal beyond 32 bits", "0x1ffffffff", ""},
    {"decimal beyond 32 bits", "99999999999", ""},
};

class FlagsVariableTest : public TraceStandIn, public testing::WithParamInterface<FlagsVariable> {};

TEST_P(FlagsVariableTest, SaysWhatIsTraced) {
    // setenv needs a string, so the row with nullptr removes the variable instead.
    if (GetParam().flags == nullptr) {
        unsetenv("QEL_TRACE_FLAGS");
    } else {
        setenv("QEL_TRACE_FLAGS", GetParam().flags, 1);
    }
    EXPECT_EQ(queryUnknownService(), kQueryServiceUnknown);
    EXPECT_EQ(readFile(kTraceFile), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(, FlagsVariableTest, testing::ValuesIn(kFlagsVariables), ByTitle());

TEST_F(TraceStandIn, AppendsToTheTraceFile) {
    setenv("QEL_TRACE_FLAGS", "0x2", 1);
    queryUnknownService();
    queryUnknownService();
    EXPECT_EQ(readFile(kTraceFile), kExit + kExit);
}

TEST_F(TraceStandIn, WritesToStandardErrorWithoutATraceFile) {
    unsetenv("QEL_TRACE_FILE");
    setenv("QEL_TRACE_FLAGS", "0x400", 1);
    // The duplicate keeps the real standard error while descriptor 2 points to the capture file.
    // It is put back before the check, so that later output does not end up in the file.
    const int saved = dup(STDERR_FILENO);
    const int capture = open("/tmp/stderr.log", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(capture, 0);
    dup2(capture, STDERR_FILENO);
    queryUnknownService();
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(capture);
    EXPECT_EQ(readFile("/tmp/stderr.log"), kEntry + kExit);
}

TEST_F(TraceStandIn, AnUnwritableTraceFileChangesNothing) {
    setenv("QEL_TRACE_FILE", "/nonexistent-dir/trace.log", 1);
    setenv("QEL_TRACE_FLAGS", "0xffffffff", 1);
    EXPECT_EQ(queryUnknownService(), kQueryServiceUnknown);
}

// Trace files that another user (nobody) prepared where root traces to:
// nothing of root's is written, nothing waits, and the call goes on as
// without a trace file.
struct Prepared {
    const char* title;
    std::string prepare;  // shell commands, as root
    std::string traceFile;
};

// chown -h gives the link itself, not its target, to user 65534. The hard link of the last row
// shares its inode with /tmp/root/file, so writing through it would change root's file.
const Prepared kPrepared[] = {
    {"a link to a file of root's", "ln -s /tmp/root/file /tmp/trace.log && chown -h 65534 /tmp/trace.log",
     "/tmp/trace.log"},
    {"a link to a directory of root's on the way", "ln -s /tmp/root /tmp/dir && chown -h 65534 /tmp/dir",
     "/tmp/dir/file"},
    {"a dangling link", "ln -s /tmp/root/made /tmp/trace.log && chown -h 65534 /tmp/trace.log", "/tmp/trace.log"},
    {"a FIFO nobody reads", "mkfifo -m 0666 /tmp/trace.log && chown 65534 /tmp/trace.log", "/tmp/trace.log"},
    {"another user's file", "install -o 65534 -m 0666 /dev/null /tmp/trace.log", "/tmp/trace.log"},
    {"a second name of a file of root's", "ln /tmp/root/file /tmp/trace.log", "/tmp/trace.log"},
};

class PreparedTest : public TraceStandIn, public testing::WithParamInterface<Prepared> {
protected:
    // Clears up before the next row, whose mkdir of /tmp/root would fail if the directory were
    // still there.
    void TearDown() override {
        EXPECT_EQ(system("rm -rf /tmp/root /tmp/dir /tmp/trace.log"), 0);
        TraceStandIn::TearDown();
    }
};

TEST_P(PreparedTest, IsNotWrittenAndHoldsNothingUp) {
    ASSERT_EQ(system(("rm -f /tmp/trace.log && mkdir -m 0700 /tmp/root && echo root > /tmp/root/file && " +
                      GetParam().prepare)
                         .c_str()),
              0);
    struct stat st;
    // lstat does not follow a link, so only the last two rows count as regular files and have
    // their content compared. Opening the FIFO to read it would block the test itself.
    const bool regular = lstat("/tmp/trace.log", &st) == 0 && S_ISREG(st.st_mode);
    const std::string before = regular ? readFile("/tmp/trace.log") : "";
    setenv("QEL_TRACE_FILE", GetParam().traceFile.c_str(), 1);
    setenv("QEL_TRACE_FLAGS", "0x40a", 1);
    // In a child with a deadline, should a FIFO hold the call.
    const pid_t child = fork();
    if (child == 0) {
        // The default action of SIGALRM ends the child after ten seconds. WIFEXITED is then false,
        // and the test fails instead of hanging.
        alarm(10);
        // _exit skips the exit handlers and buffered output that the child inherited; its verdict
        // travels in the exit status.
        _exit(queryUnknownService() == kQueryServiceUnknown ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    // The content shows that nothing was written through the links to it, the directory link or
    // the second name.
    EXPECT_EQ(readFile("/tmp/root/file"), "root\n");
    EXPECT_NE(access("/tmp/root/made", F_OK), 0) << "made behind the link";
    EXPECT_EQ(regular ? readFile("/tmp/trace.log") : "", before);
}

INSTANTIATE_TEST_SUITE_P(, PreparedTest, testing::ValuesIn(kPrepared), ByTitle());

TEST_F(TraceStandIn, KeepsErrno) {
    setenv("QEL_TRACE_FLAGS", "0xffffffff", 1);
    // RTLD_NOLOAD gives a handle only if the library is already loaded, so these are the functions
    // the plug-in uses. The handle counts as a reference, which dlclose at the end gives back.
    void* qel = dlopen("libqel.so.1", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(qel, nullptr) << "the plug-in has loaded libqel.so.1";
    auto entry = reinterpret_cast<int32_t (*)(uint32_t)>(dlsym(qel, "sqltEntry"));
    auto error = reinterpret_cast<int32_t (*)(uint32_t, int32_t, uint32_t, const void*)>(dlsym(qel, "sqltError"));
    auto flags = reinterpret_cast<uint32_t (*)(int32_t)>(dlsym(qel, "sqltGetCompTraceFlag"));
    ASSERT_TRUE(entry && error && flags);
    // Set after the lookups, so that only the three trace calls and the checks between them can
    // disturb it.
    errno = 4711;
    EXPECT_EQ(flags(104), 0xffffffffu);
    entry(0x1B4000C6);
    // Only the first byte is 1 and the rest are zero, hence the data begins with 0100 below.
    const char big[3000] = {1};
    error(0x12345678, 7, sizeof big, big);  // data beyond what is shown is cut
    // Read before readFile, whose own calls may set errno.
    EXPECT_EQ(errno, 4711);
    const std::string text = readFile(kTraceFile);
    // The entry line has 37 characters with its newline; the 38th is the first letter of the next
    // line, so the error follows directly.
    EXPECT_EQ(text.substr(0, 38), "qel: caProIfTcpInit 0x1b4000c6 entry\nq");
    // An id without a known function is shown as unknown, and the length stays the full 3000
    // although the data is cut.
    EXPECT_NE(text.find("qel: unknown 0x12345678 error probe 7 length 3000 data 0100"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 4), "...\n");
    dlclose(qel);
}

}  // namespace
