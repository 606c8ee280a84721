// qeltcp gen and setup under the port policy: /etc/qel/qeltcp.conf, its
// defaults without the file, the options that override it, --plain, and a
// bad line of the file. The services file holds one live instance line and
// the commented-out lines that the policy reads:
//   db2 had 50000, db3 had 50005 and, last, 50007.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "case_names.h"
#include "cli_edit_fixture.h"

using namespace qeltest;

namespace {

using qeltest::cases::operator<<;

// Checks which port gen proposes and setup writes once a policy and the history in /etc/services
// are taken into account. Before each test the fixture writes that history, removes the policy
// file, clears the reserved ports and shortens the ephemeral range, so a test states just what
// differs. Most expected ports can be worked out by counting up from 50000 and passing over those
// that are held, waiting or avoided. The later tests cover policies and options that have to stop
// the command before it edits anything.
constexpr const char* kPolicyFile = "/etc/qel/qeltcp.conf";

const std::string kHistory = std::string(kServices) +
                             "#qelcdb2\t\t50000/tcp\t# Connection port for QEL instance db2\n"
                             "#qelcdb3\t\t50005/tcp\t# Connection port for QEL instance db3\n"
                             "#qelcdb3\t\t50007/tcp\t# Connection port for QEL instance db3\n";

// The port of the last "  port: N" line, the proposal of the last gen.
long proposedPort(const std::string& out) {
    // The newline in front ties the match to the start of a line. The pattern is 9 characters
    // long, so at + 9 is the first digit, and stol stops at the end of the number.
    const std::size_t at = out.rfind("\n  port: ");
    // -1 stands for no port line at all, unlike the 0 that a gen without a free port prints.
    if (at == std::string::npos) return -1;
    return std::stol(out.substr(at + 9));
}

class CliPolicyTest : public EditFixture {
protected:
    void SetUp() override {
        EditFixture::SetUp();
        given(kHistory);
        // The directory may be left from an earlier test, so EEXIST is as good as success.
        ASSERT_TRUE(mkdir("/etc/qel", 0755) == 0 || errno == EEXIST) << std::strerror(errno);
        // The result is ignored because the file is often not there. A policy left by an earlier
        // test would otherwise steer this one.
        unlink(kPolicyFile);
        setReservedPorts("");
        // An ephemeral range that ends soon after 50000: gen passes over
        // each port of an avoided range in turn, asking the database about
        // it, which the sanitizer builds make slow.
        setEphemeralRange("32768 50019");
    }

    void TearDown() override {
        // Puts back the range that the notes of other tests quote, since the setting outlives the
        // test.
        setEphemeralRange("32768 60999");
        EditFixture::TearDown();
    }

    static void policy(const std::string& text) { writeFile(kPolicyFile, text); }

    // Taken by value because "gen" is put in front. The run has to exit with 0, so this does not
    // serve requests that are meant to fail.
    static long genPort(std::vector<std::string> args) {
        args.insert(args.begin(), "gen");
        return proposedPort(output(args, 0));
    }
};

// For db4, 50000 waits and 50001 is held, which leaves 50002. For db3 the seven ports 50000 to
// 50006 are put in the range list, so that the next one gen tries is 50007. The lists given to
// note() add the proposal to the held 50001: 50001-50002 when they are neighbours, 50001,50007
// when not.
TEST_F(CliPolicyTest, WithoutAFileOthersFreedPortsWaitAndAnInstanceGetsItsOwnBack) {
    setEphemeralRange("32768 60999");  // as the notices of tests/cli/ephemeral_note.h say it
    // db2's 50000 and db3's 50005 and 50007 wait; 50001 is held.
    EXPECT_EQ(output({"gen", "db4"}, 0),
              "gen db4: result 0 (done)\n"
              "  0: a free service name and a free port were found\n"
              "  range list: 1 port that lines of /etc/services hold, and 3 ports that other\n"
              "              instances' commented-out lines held, while others are free\n"
              "  serviceName: qelcdb4\n"
              "  port: 50002\n" +
                  note(50002, "50001-50002"));
    // db3 takes its latest port, 50007, which verify finds free.
    EXPECT_EQ(output({"gen", "db3"}, 0),
              "db3 had port 50007 (line 7, \"#qelcdb3\t\t50007/tcp\t# Connection port for QEL\n"
              "instance db3\"); verify asks whether it is free\n"
              "\n"
              "verify '' 50007: result 0 (done)\n"
              "  0: the name and the port are both free\n"
              "  range list: 1 port that lines of /etc/services hold\n"
              "\n"
              "gen db3: result 0 (done)\n"
              "  0: a free service name and a free port were found\n"
              "  range list: 1 port that lines of /etc/services hold, and 7 ports below db3's\n"
              "              previous port, so that gen comes to it\n"
              "  serviceName: qelcdb3\n"
              "  port: 50007\n" +
                  note(50007, "50001,50007"));
    // 50000 is db2's own, the first that gen tries.
    EXPECT_EQ(genPort({"db2"}), 50000);
}

TEST_F(CliPolicyTest, APreviousPortTakenSinceIsNotReused) {
    // The taken port makes verify refuse 50007, and the run goes on to an ordinary gen instead of
    // failing.
    const std::string out = output({"gen", "db3", "--taken", "50007"}, 0);
    EXPECT_NE(out.find("verify '' 50007: result 4 (refused)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("port 50007 is not free; gen proposes another\n"), std::string::npos) << out;
    // Then as for any instance: db2's 50000 waits, db3's own do not.
    EXPECT_EQ(proposedPort(out), 50002);
    // A udp line of another name is enough to keep 50007 from being reused.
    given(kHistory + "other\t\t50007/udp\n");
    EXPECT_EQ(genPort({"db3"}), 50002);
}

struct PolicyCase {
    const char* title;
    std::string file;  // empty: no file
    std::vector<std::string> args;
    // For db4 the ports 50000, 50005 and 50007 wait and 50001 is held. Avoiding 50002-50004
    // therefore gives 50006, and avoiding 50006 and 50008 as well gives 50009. With the ephemeral
    // range avoided the answer is 50020, one past the end that SetUp chose; changing that end
    // means changing these numbers.
    long port;
};

// db4 unless said otherwise; the ephemeral range is 32768-50019.
const PolicyCase kPolicyCases[] = {
    {"no file", "", {"db4"}, 50002},
    {"comments and blank lines", "# site policy\n\n   # more\n", {"db4"}, 50002},
    {"avoid-ports", "avoid-ports = 50002-50003, 50004 # old\n", {"db4"}, 50006},
    {"avoid-ports on two lines", "avoid-ports = 50002\navoid-ports=50003 50004\n", {"db4"}, 50006},
    {"--avoid besides avoid-ports", "avoid-ports = 50002-50004\n", {"db4", "--avoid", "50006,50008"}, 50009},
    {"--avoid alone", "", {"db4", "--avoid", "50002", "--avoid", "50003-50004"}, 50006},
    {"avoid-ephemeral = yes", "avoid-ephemeral = yes\n", {"db4"}, 50020},
    {"--avoid-ephemeral without a file", "", {"db4", "--avoid-ephemeral"}, 50020},
    {"--no-avoid-ephemeral over the file", "avoid-ephemeral = yes\n", {"db4", "--no-avoid-ephemeral"}, 50002},
    {"--avoid-ephemeral over the file", "avoid-ephemeral = no\n", {"db4", "--avoid-ephemeral"}, 50020},
    {"reuse-previous-port = no", "reuse-previous-port = no\n", {"db3"}, 50002},
    {"--no-reuse without a file", "", {"db3", "--no-reuse"}, 50002},
    {"reuse before avoid-ephemeral", "avoid-ephemeral = yes\n", {"db3"}, 50007},
    {"reuse within avoid-ports", "avoid-ports = 50007\n", {"db3"}, 50002},
    {"quarantine-freed-ports = no", "quarantine-freed-ports = no\n", {"db4"}, 50000},
    {"--no-quarantine without a file", "", {"db4", "--no-quarantine"}, 50000},
    {"quarantine and the ephemeral range give way at once",
     "avoid-ephemeral = yes\n",
     {"db4", "--taken", "50020-65533"},
     50000},
    {"--plain", "avoid-ports = 50000-50010\navoid-ephemeral = yes\n", {"db3", "--plain"}, 50000},
    {"--plain reads no file", "this is no policy\n", {"db3", "--plain"}, 50000},
};

class PolicyCaseTest : public CliPolicyTest, public testing::WithParamInterface<PolicyCase> {};

TEST_P(PolicyCaseTest, GenProposesThePort) {
    // An empty string means that no file is written, so the table cannot express a policy file
    // that exists but is empty.
    if (!GetParam().file.empty()) policy(GetParam().file);
    EXPECT_EQ(genPort(GetParam().args), GetParam().port);
}

INSTANTIATE_TEST_SUITE_P(, PolicyCaseTest, testing::ValuesIn(kPolicyCases), ByTitle());

TEST_F(CliPolicyTest, TheAvoidedPortsCountOnceInTheRangeList) {
    policy("avoid-ports = 50002-50004\n");
    // The file's 50002-50004 and the option's 50003 and 50004-50005 overlap; together they are
    // 50002 to 50005, so 4 ports and not 6.
    const std::string out = output({"gen", "db4", "--no-quarantine", "--avoid", "50003,50004-50005"}, 0);
    EXPECT_NE(out.find("  range list: 1 port that lines of /etc/services hold, and 4 ports that the\n"
                       "              port policy avoids\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(proposedPort(out), 50000);
}

TEST_F(CliPolicyTest, AReservedPortIsNoEphemeralOne) {
    policy("avoid-ephemeral = yes\n");
    // The kernel does not hand out reserved ports by itself, so they are not avoided with the rest
    // of the range. 50000 to 50002 are passed over and 50003 is the first that is exempt.
    setReservedPorts("50003-50004");
    EXPECT_EQ(genPort({"db4"}), 50003);
}

TEST_F(CliPolicyTest, GenIsAskedAgainWhenTheSoftRangesLeaveNothing) {
    // The ephemeral range covers everything up to 50019 and --taken the rest, so the first gen
    // fails. The exit status is still 0, because the second gen decides it.
    const std::string out = output({"gen", "db4", "--avoid-ephemeral", "--taken", "50020-65533"}, 0);
    EXPECT_EQ(out.find("gen db4: result 2 (failed)\n"), 0) << out;
    // The range list of the second gen keeps the given item and the held port; the waiting ports
    // and the ephemeral range are gone from it.
    EXPECT_NE(out.find("\nno port is free but those avoided while others are free; gen is asked again\n"
                       "without them\n\ngen db4: result 0 (done)\n"
                       "  0: a free service name and a free port were found\n"
                       "  range list: 1 given, and 1 port that lines of /etc/services hold\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(proposedPort(out), 50000);
    // Nothing at all free: the second gen's verdict stands; without soft
    // ranges there is no second gen.
    const std::string none = output({"gen", "db4", "--taken", "50000-65533"}, 1);
    // A failed gen still prints a port line, with 0 in it.
    EXPECT_EQ(proposedPort(none), 0) << none;
    EXPECT_NE(none.find("gen is asked again"), std::string::npos) << none;
    // With the quarantine off and nothing else avoided there is nothing to give up, so asking
    // again could not change the answer.
    const std::string once = output({"gen", "db4", "--taken", "50000-65533", "--no-quarantine"}, 1);
    EXPECT_EQ(once.find("gen db4: result 2 (failed)\n"), 0) << once;
    EXPECT_EQ(once.find("gen is asked again"), std::string::npos) << once;
}

TEST_F(CliPolicyTest, GenShowsWhatSetupTakes) {
    policy("avoid-ports = 50002\n");
    // The setups build on each other. db4 gets 50003, as 50000 waits, 50001 is held and 50002 is
    // avoided; db5 then finds 50003 held as well and gets 50004.
    for (const char* instance : {"db4", "db3", "db5"}) {
        // gen has to be asked before setup, which takes the port and so changes the answer.
        const long port = genPort({instance});
        const std::string out = output({"setup", instance}, 0);
        EXPECT_NE(out.find(std::string("setup ") + instance + ": done\n"), std::string::npos) << out;
        EXPECT_EQ(proposedPort(out), port) << out;
        // Nine blanks pad a name of seven characters to 16 columns, so an instance name of another
        // length would need another number of them.
        const std::string line = std::string("qelc") + instance + "         " + std::to_string(port) + "/tcp";
        // The newline in front makes sure the line is live: a commented-out one would have a #
        // there.
        EXPECT_NE(readFile("/etc/services").find("\n" + line), std::string::npos) << readFile("/etc/services");
    }
    // db4 took 50003, db3 its own 50007, db5 50004.
    EXPECT_NE(readFile("/etc/services").find("qelcdb5         50004/tcp"), std::string::npos);
}

TEST_F(CliPolicyTest, ASetupAfterADeleteGetsThePortBack) {
    // db4 has no earlier port, so it gets 50002, the first that is neither waiting nor held.
    output({"setup", "db4", "--no-reuse"}, 0);
    // The deleted line stays in the file as a comment, and that comment is what later ties 50002
    // to db4.
    output({"delete", "qelcdb4"}, 0);
    // The next instance passes over db4's port; db4 gets it back.
    output({"setup", "db5"}, 0);
    // db5 has to come first, or it would not be seen to leave 50002 alone and take 50003.
    output({"setup", "db4"}, 0);
    const std::string services = readFile("/etc/services");
    EXPECT_NE(services.find("\nqelcdb5         50003/tcp"), std::string::npos) << services;
    EXPECT_NE(services.find("\nqelcdb4         50002/tcp"), std::string::npos) << services;
}

struct BadLine {
    const char* title;
    std::string file;
    // The part of the message after the file's path and a colon, so it starts with the line
    // number.
    std::string message;
};

const BadLine kBadLines[] = {
    {"no equals sign", "avoid-ephemeral yes\n", "1: not a line of the form KEY = VALUE"},
    {"an unknown key", "# policy\navoid-ports = 50000\nreuse = no\n", "3: unknown key 'reuse'"},
    {"neither yes nor no", "quarantine-freed-ports = off\n", "1: quarantine-freed-ports: 'off' is neither yes nor no"},
    {"a switch set twice", "avoid-ephemeral = yes\n\navoid-ephemeral = no\n",
     "3: avoid-ephemeral is set on line 1 already"},
    {"no ports", "avoid-ports =\n", "1: no port or range given"},
    {"a range that runs backwards", "avoid-ports = 50010-50000\n", "1: the range 50010-50000 runs backwards"},
    {"a port above 65535", "avoid-ports = 70000\n", "1: port 70000 is above 65535"},
    {"not a port", "avoid-ports = db1\n", "1: port 'db1' is not a number"},
};

class BadLineTest : public CliPolicyTest, public testing::WithParamInterface<BadLine> {};

TEST_P(BadLineTest, IsBrokenNamingTheFileAndTheLine) {
    policy(GetParam().file);
    for (const char* command : {"gen", "setup"}) {
        const Finished run = runQeltcp({command, "db4"});
        EXPECT_EQ(run.status, 4) << run.out;
        // Standard error is compared whole, so a second message or a changed prefix fails too.
        EXPECT_EQ(run.err, std::string("qeltcp ") + command + ": " + kPolicyFile + ":" + GetParam().message + "\n");
        EXPECT_EQ(run.out, "");
    }
    // Matters for setup, which would otherwise have edited the file: a bad policy stops it
    // beforehand.
    EXPECT_EQ(readFile("/etc/services"), kHistory);
}

INSTANTIATE_TEST_SUITE_P(, BadLineTest, testing::ValuesIn(kBadLines), ByTitle());

TEST_F(CliPolicyTest, AnUnreadablePolicyIsBroken) {
    // A directory in the file's place fails to read even for root, which a file without read
    // permission would not.
    ASSERT_EQ(mkdir(kPolicyFile, 0755), 0) << std::strerror(errno);
    const Finished run = runQeltcp({"gen", "db4"});
    // Removed right after the run, since the unlink in SetUp cannot remove a directory and the
    // next test would find it still there.
    rmdir(kPolicyFile);
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.err, std::string("qeltcp gen: cannot read the port policy ") + kPolicyFile + ": Is a directory\n");
}

TEST_F(CliPolicyTest, BadOptionsAreUsageErrors) {
    // Port 70000 is a usage error here and exits with 2, while the same number in the policy file
    // exits with 4. The other rows are an unfinished range, two switches that contradict each
    // other, and --plain together with options that adjust the policy it turns off.
    const std::vector<std::vector<std::string>> cases = {
        {"gen", "db4", "--avoid", "50000-"},
        {"gen", "db4", "--avoid", "70000"},
        {"setup", "db4", "--avoid-ephemeral", "--no-avoid-ephemeral"},
        {"gen", "db4", "--plain", "--no-reuse"},
        {"setup", "db4", "--plain", "--avoid", "50000"},
    };
    for (const std::vector<std::string>& args : cases) {
        const Finished run = runQeltcp(args);
        EXPECT_EQ(run.status, 2) << testing::PrintToString(args) << run.err;
        EXPECT_NE(run.err, "");
    }
    // Two of the rows are setup commands, so this shows that their options were rejected before
    // any edit.
    EXPECT_EQ(readFile("/etc/services"), kHistory);
}

}  // namespace
