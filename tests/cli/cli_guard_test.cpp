// qeltcp's editing commands as a careful host: a command run again when
// what it asks is in place says so and exits 0; a line that is no instance
// line, port 0 and a port of another name are refused unless --force is
// given; and a services file that cannot be read is a broken environment,
// not an all-clear.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "case_names.h"
#include "cli_edit_fixture.h"
#include "process_runner.h"
#include "requirements.h"
#include "sandbox_env.h"

using namespace qeltest;

namespace {

// Runs the editing commands against the sandbox's /etc/services and judges them by exit status,
// output and the text of the file afterwards. Three parameterized suites build on this fixture.
// One runs a command twice, one runs it plain, with --json and then with --force, and one runs it
// as a user who may not read the file. The runs within a test share one file, so their order
// matters: what the earlier run left is the starting point of the next.
class CliGuardTest : public EditFixture {};

// The result object of a --json run: its last line.
std::string resultOf(const Finished& run) {
    // The search starts at size() - 2 to step over the newline that ends the output. For "a\nb\n"
    // it starts at the b and finds the newline at 1, so the result is "b\n". Output of a single
    // line has no earlier newline and is returned whole.
    const std::size_t end = run.out.rfind('\n', run.out.size() - 2);
    return run.out.substr(end == std::string::npos ? 0 : end + 1);
}

// The command is given without --json, which the test puts in front of it.
struct Rerun {
    const char* title;
    std::vector<std::string> command;
};
using qeltest::cases::operator<<;

// Each row has to succeed without --force and has to alter kServices, or the first run would not
// report a change. In the change rows the second run names a pair that the first has already
// replaced, so qeltcp has to recognise the new pair as the state asked for.
const Rerun kReruns[] = {
    {"setup", {"setup", "db3"}},
    {"add", {"add", "db3", "qelcdb3", "50003"}},
    {"a change of port", {"change", "qelcdb1", "50001", "qelcdb1", "50009"}},
    {"a change of name", {"change", "qelcdb1", "50001", "qelcdbx", "50001"}},
    {"delete", {"delete", "qelcdb1"}},
};

class CliRerunTest : public CliGuardTest, public testing::WithParamInterface<Rerun> {};

TEST_P(CliRerunTest, ARunAgainFindsItDoneAndChangesNothing) {
    std::vector<std::string> args = {"--json"};
    args.insert(args.end(), GetParam().command.begin(), GetParam().command.end());
    const Finished first = runQeltcp(args);
    EXPECT_EQ(first.status, 0) << first.out << first.err;
    EXPECT_NE(resultOf(first).find(R"("status":"done","exitStatus":0,"changed":true)"), std::string::npos) << first.out;
    // This text is the baseline for the second run. It has to differ from kServices, or a command
    // that never edits would pass the comparison below.
    const std::string after = readFile("/etc/services");
    EXPECT_NE(after, kServices);

    const Finished again = runQeltcp(args);
    EXPECT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_NE(resultOf(again).find(R"("status":"already","exitStatus":0,"changed":false)"), std::string::npos)
        << again.out;
    EXPECT_EQ(readFile("/etc/services"), after);
    // Looked at after both runs, so a temporary copy left by either one fails here.
    EXPECT_EQ(services::tempCopies(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(, CliRerunTest, testing::ValuesIn(kReruns), ByTitle());

struct Guarded {
    const char* title;
    std::vector<std::string> args;
    // Quotes and tabs appear here as the escapes \" and \t, since the test looks for this text in
    // the --json output.
    std::string reason;  // in the refusal, as JSON writes it
    std::string forced;  // /etc/services after the run with --force
};

// These pieces spell out the fixture's file with the ssh line commented out. They are compared
// byte for byte, so they have to follow kServices, and they have to stand above kGuarded, which
// joins them when it is initialized.
const std::string kHead = "# fixture\n";
const std::string kSshOut = "#ssh\t\t22/tcp\n";
const std::string kLine1 = "qelcdb1\t\t50001/tcp\t# Connection port for QEL instance db1\n";
const std::string kRest = kLine1 + "qelcdb1\t\t50001/udp\n";

// An edit comments a line out instead of removing it, and a new line goes to the end with its name
// padded to 16 columns. In the last row the tcp line of qelcdb1 gets a # while its udp line stays
// live.
const Guarded kGuarded[] = {
    {"an add that would comment out a line of another program",
     {"add", "db1", "ssh", "50000"},
     R"(the add would comment out line 2, \"ssh\t\t22/tcp\", which is not an instance line)",
     kHead + kSshOut + kRest + "ssh             50000/tcp   # Connection port for QEL instance db1\n"},
    {"a delete of such a line",
     {"delete", "ssh"},
     R"(the delete would comment out line 2, \"ssh\t\t22/tcp\", which is not an instance line)",
     kHead + kSshOut + kRest},
    {"a change of such a line",
     {"change", "ssh", "22", "ssh", "2222"},
     "the change would comment out line 2",
     kHead + kSshOut + kRest + "ssh             2222/tcp\n"},
    {"port 0",
     {"add", "db3", "qelcdb3", "0"},
     "port 0 is no port a service can listen on",
     std::string(kServices) + "qelcdb3         0/tcp   # Connection port for QEL instance db3\n"},
    {"a port of another name",
     {"add", "db3", "qelcdb3", "22"},
     "port 22 is ssh's in the services database (tcp), so two names would share it",
     std::string(kServices) + "qelcdb3         22/tcp   # Connection port for QEL instance db3\n"},
    {"a change to a port of another name",
     {"change", "qelcdb1", "50001", "qelcdb1", "22"},
     "port 22 is ssh's in the services database (tcp)",
     kHead + "ssh\t\t22/tcp\n#" + kLine1 + "qelcdb1\t\t50001/udp\n" +
         "qelcdb1         22/tcp   # Connection port for QEL instance db1\n"},
};

class CliGuardedTest : public CliGuardTest, public testing::WithParamInterface<Guarded> {};

TEST_P(CliGuardedTest, IsRefusedUnlessForced) {
    const Guarded& c = GetParam();
    // Both refused runs come before the forced one, because the expected text after --force
    // assumes a file that is still untouched.
    const Finished refused = runQeltcp(c.args);
    EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
    EXPECT_NE(refused.out.find(": refused\n"), std::string::npos) << refused.out;
    // The reason is wrapped for people; JSON has it on one line.
    std::vector<std::string> json = {"--json"};
    json.insert(json.end(), c.args.begin(), c.args.end());
    const Finished object = runQeltcp(json);
    EXPECT_NE(object.out.find(c.reason), std::string::npos) << object.out;
    EXPECT_NE(object.out.find("give --force to do it all the same"), std::string::npos);
    EXPECT_EQ(object.out.find(R"("type":"call")"), std::string::npos) << "nothing was called";
    // Shows that neither refusal edited the file, and so that the forced run starts from
    // kServices.
    EXPECT_EQ(readFile("/etc/services"), kServices);

    std::vector<std::string> forced = c.args;
    forced.push_back("--force");
    const Finished done = runQeltcp(forced);
    EXPECT_EQ(done.status, 0) << done.out << done.err;
    EXPECT_EQ(readFile("/etc/services"), c.forced);
}

INSTANTIATE_TEST_SUITE_P(, CliGuardedTest, testing::ValuesIn(kGuarded), ByTitle());

// Without the file the database knows nothing, so every name and port
// would look free: the lookups and the edits stop, and say why.
class UnreadableServicesTest : public CliGuardTest, public testing::WithParamInterface<std::vector<std::string>> {
protected:
    static constexpr unsigned kNobody = 65534;

    void SetUp() override {
        CliGuardTest::SetUp();
        QELTEST_NEED(getuid() == 0, "only root can run a program as another user");
        // A trial run that reads no services file. If it fails, the program itself is out of that
        // user's reach, and the exit status of the real run would say nothing about the file.
        QELTEST_NEED(runProgramAs(kNobody, qeltcpPath(), {"--version"}).status == 0,
                     "the build tree is not open to user "
                         << kNobody
                         << " (it lies below a directory that others cannot enter: clone it where they can)");
        // Mode 0600 shuts out everyone but the owner. Root reads the file whatever its mode, which
        // is why the command has to run as another user.
        ASSERT_EQ(chmod("/etc/services", 0600), 0);
    }
    void TearDown() override {
        // googletest calls TearDown also when SetUp stopped early, so this may meet a file whose
        // mode was never narrowed. Setting 0644 again does no harm then.
        EXPECT_EQ(chmod("/etc/services", 0644), 0);
        CliGuardTest::TearDown();
    }
};

TEST_P(UnreadableServicesTest, IsBrokenNotFree) {
    const std::vector<std::string>& command = GetParam();
    const Finished run = runProgramAs(kNobody, qeltcpPath(), command);
    // Status 4 keeps this apart from a refusal, which exits 1.
    EXPECT_EQ(run.status, 4) << run.out << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("qeltcp " + command[0] + ": cannot read /etc/services: Permission denied"),
              std::string::npos)
        << run.err;
}

// The case is named after the first word of the command alone, so two rows with the same
// subcommand would clash: googletest wants distinct names within a suite.
std::string byCommand(const testing::TestParamInfo<std::vector<std::string>>& command) {
    return caseName(command.param[0]);
}

INSTANTIATE_TEST_SUITE_P(, UnreadableServicesTest,
                         testing::Values(std::vector<std::string>{"gen", "db3"},
                                         std::vector<std::string>{"verify", "qelcdb3", "50003"},
                                         std::vector<std::string>{"setup", "db3"},
                                         std::vector<std::string>{"show", "qelcdb1"},
                                         std::vector<std::string>{"add", "db3", "qelcdb3", "50003"},
                                         std::vector<std::string>{"delete", "qelcdb1"}),
                         byCommand);

}  // namespace
