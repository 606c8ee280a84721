// qeltcp gen and verify against the sandbox's services database: the range
// list from --taken, --taken-file and the sockets listening in the test's
// own network, the ephemeral port notice, and the verdicts.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <string>
#include <vector>

#include "case_names.h"
#include "private_network.h"
#include "json_lines.h"
#include "command_runner.h"
#include "process_runner.h"
#include "sandbox_env.h"

using namespace qeltest;

namespace {

using qeltest::cases::operator<<;

// Sets up a small services database, runs gen and verify on it and compares their output, mostly
// word for word. The fixture writes the file and clears the reserved ports before each test, and
// its output() checks the exit status and that standard error is empty. Sockets bound by the test
// process stand for other programs' ports, so the test and qeltcp have to share one network.
// PortSourceTest runs qeltcp under strace instead, to make one way of finding those ports fail and
// see the other used.
constexpr const char* kServices =
    "ssh\t\t22/tcp\n"
    "qelcdb1\t\t50001/tcp\t# Connection port for QEL instance db1\n"
    "qelcdb1\t\t50001/udp\n"
    "udpname\t\t50020/udp\n";

// Holds for an ephemeral range of 32768-60999 and an empty reserved list. Other reserved ports
// would show up in the sysctl command.
constexpr const char* kNote50000 =
    "  note: port 50000 lies in the kernel's ephemeral port range 32768-60999 and\n"
    "        is not reserved, so an outgoing connection may take it before the\n"
    "        instance listens on it. To reserve it:\n"
    "        sysctl -w net.ipv4.ip_local_reserved_ports=50000\n";

class CliLookupTest : public testing::Test {
protected:
    // The suites derived from this class inherit this function, and googletest calls it once for
    // each of them. It has to come before any socket is bound, since qeltcp looks for listening
    // ports in the network it inherits from this process.
    static void SetUpTestSuite() { enterPrivateNetwork(); }
    void SetUp() override {
        writeEtcFile("services", kServices);
        // One test leaves ports reserved, which would change or drop the notes that the others
        // expect.
        setReservedPorts("");
    }

    // The checks here are not fatal, so the output is returned and compared even when the status
    // is wrong. Standard error has to be empty for refusals too, since a verdict belongs on
    // standard output.
    static std::string output(const std::vector<std::string>& args, int status) {
        const Finished run = runQeltcp(args);
        EXPECT_EQ(run.status, status) << run.err;
        EXPECT_EQ(run.err, "");
        return run.out;
    }
};

TEST_F(CliLookupTest, GenProposesTheNextFreeNameAndPortWithTheEphemeralNote) {
    // The name qelcdb1 is held, so a digit is added to make qelcdb10. The two ports counted are
    // 50001, which has a tcp and a udp line but counts once, and 50020; ssh's 22 is not among
    // them.
    EXPECT_EQ(output({"gen", "db1"}, 0), std::string("gen db1: result 0 (done)\n"
                                                     "  0: a free service name and a free port were found\n"
                                                     "  range list: 2 ports that lines of /etc/services hold\n"
                                                     "  serviceName: qelcdb10\n"
                                                     "  port: 50000\n") +
                                             kNote50000);
}

TEST_F(CliLookupTest, TakenItemsAndTakenFileMakeTheRangeList) {
    // The comment, the empty line and the blanks around 50005 have to be skipped, which leaves two
    // entries.
    writeEtcFile("taken", "# more taken\nqelcdb11=50004\n\n   50005  \n");
    // Two --taken items and two entries of the file make the "4 given". They use up qelcdb10 and
    // qelcdb11 and the ports 50000 to 50005, so gen arrives at qelcdb12 and 50006.
    const std::vector<std::string> args = {"gen",     "db1",         "--taken",      "qelcdb10",
                                           "--taken", "50000-50003", "--taken-file", "/etc/taken"};
    EXPECT_EQ(output(args, 0),
              "gen db1: result 0 (done)\n"
              "  0: a free service name and a free port were found\n"
              "  range list: 4 given, and 2 ports that lines of /etc/services hold\n"
              "  serviceName: qelcdb12\n"
              "  port: 50006\n"
              "  note: port 50006 lies in the kernel's ephemeral port range 32768-60999 and\n"
              "        is not reserved, so an outgoing connection may take it before the\n"
              "        instance listens on it. To reserve it:\n"
              "        sysctl -w net.ipv4.ip_local_reserved_ports=50006\n");
    // The same request in JSON shows the order of the list: the --taken items, the entries of the
    // file, then the ports from /etc/services. 50001 is listed on its own although 50000-50003
    // covers it already, and an item that is just a name has 0 for both ports.
    std::vector<std::string> json = {"--json"};
    json.insert(json.end(), args.begin(), args.end());
    // The plug-in has filled in portHigh of the single-port nodes.
    EXPECT_EQ(output(json, 0), kCallStart +
                                   R"("operation":"gen","request":{"instanceName":"db1"},"rangeList":[)"
                                   R"({"serviceName":"qelcdb10","portLow":0,"portHigh":0},)"
                                   R"({"serviceName":"","portLow":50000,"portHigh":50003},)"
                                   R"({"serviceName":"qelcdb11","portLow":50004,"portHigh":50004},)"
                                   R"({"serviceName":"","portLow":50005,"portHigh":50005},)"
                                   R"({"serviceName":"","portLow":50001,"portHigh":50001},)"
                                   R"({"serviceName":"","portLow":50020,"portHigh":50020}],)"
                                   R"("result":0,"outcome":"done","parts":[{"value":0,"source":"operation",)"
                                   R"("outcome":"done","text":"a free service name and a free port were found"}],)"
                                   R"("written":{"serviceName":"qelcdb12","port":50006},"notices":[{"kind":)"
                                   R"("ephemeral-port","text":"port 50006 lies in the kernel's ephemeral port range )"
                                   R"(32768-60999 and is not reserved, so an outgoing connection may take it before )"
                                   R"(the instance listens on it. To reserve it:","command":"sysctl -w )"
                                   R"(net.ipv4.ip_local_reserved_ports=50006"}]})"
                                   "\n" +
                                   plainResult("gen", "done", 0));
}

TEST_F(CliLookupTest, AvoidListeningPassesOverEveryListeningPort) {
    // Both sockets stay bound until the test ends. 50000 is listened on, 50001 has a line and
    // 50002 has just a udp socket, so gen has to stop at 50002.
    const BoundSocket tcp(SOCK_STREAM, 50000);
    // A udp socket does not keep the instance from listening on its port.
    const BoundSocket udp(SOCK_DGRAM, 50002);
    // 50001 after it, which a line holds: the plug-in would not ask the
    // database about it after passing over 50000 in the list.
    const std::string out = output({"gen", "db2", "--avoid-listening"}, 0);
    // The break after "1 port that" belongs to the expected text, because qeltcp wraps the
    // sentence there.
    EXPECT_NE(out.find("  range list: 2 ports that lines of /etc/services hold, and 1 port that\n"
                       "              sockets on this machine listen on\n"
                       "  serviceName: qelcdb2\n"
                       "  port: 50002\n"),
              std::string::npos)
        << out;
    // Listening ports and --taken items make one list.
    EXPECT_NE(output({"gen", "db1", "--avoid-listening", "--taken", "50002"}, 0).find("  port: 50003\n"),
              std::string::npos);
    // Without the option the listening ports count for nothing.
    EXPECT_NE(output({"gen", "db2"}, 0).find("  port: 50000\n"), std::string::npos);
}

// The listening ports come from netlink; where its socket is refused (as a
// container's system call filter may) or the kernel does not answer by the
// deadline, from /proc/net/tcp and tcp6, with the same result.
struct PortSource {
    const char* title;
    // Further strace options, added after those that every case uses.
    std::vector<std::string> inject;
    // Whether the trace has to show /proc/net/tcp being opened.
    bool fromProc;
};

// With when=1 strace tampers with the first call of that kind alone, so these cases rely on the
// netlink socket being the first socket and its wait the first poll. A poll that returns 0 is one
// that timed out, which brings the deadline about without waiting for it.
const PortSource kPortSources[] = {
    {"netlink answers", {}, false},
    {"the netlink socket is refused", {"-e", "inject=socket:error=EACCES:when=1"}, true},
    {"no answer by the deadline", {"-e", "inject=poll:retval=0:when=1"}, true},
};

class PortSourceTest : public CliLookupTest, public testing::WithParamInterface<PortSource> {};

TEST_P(PortSourceTest, GivesTheSameListeningPorts) {
    const PortSource& c = GetParam();
    const BoundSocket tcp(SOCK_STREAM, 50000);
    // The trace has to include openat, or the log could not show whether /proc was read. Writing
    // it to a file keeps strace's lines out of the program's standard error.
    std::vector<std::string> options = {"-o", "/tmp/calls.log", "-e", "trace=socket,poll,openat"};
    options.insert(options.end(), c.inject.begin(), c.inject.end());
    const std::vector<std::string> argv = underStrace(options, {qeltcpPath(), "gen", "db2", "--avoid-listening"});
    const Finished run = runProgram(argv[0], {argv.begin() + 1, argv.end()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("and 1 port that\n              sockets on this machine listen on"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("  port: 50002\n"), std::string::npos) << run.out;
    const std::string calls = readFile("/tmp/calls.log");
    // Netlink is tried first in each case; a refused socket call is logged as well.
    EXPECT_NE(calls.find("socket(AF_NETLINK"), std::string::npos) << calls;
    // The closing quote in the search text keeps /proc/net/tcp6 from matching.
    EXPECT_EQ(calls.find("\"/proc/net/tcp\"") != std::string::npos, c.fromProc) << calls;
}

INSTANTIATE_TEST_SUITE_P(, PortSourceTest, testing::ValuesIn(kPortSources), ByTitle());

TEST_F(CliLookupTest, AReservedPortGetsNoNoteAndTheCommandKeepsTheReservedList) {
    setReservedPorts("50000");
    EXPECT_EQ(output({"gen", "db1"}, 0).find("note:"), std::string::npos);
    // Writing this sysctl replaces the whole list, so the suggested command has to repeat
    // 40000-40010 in front of the new port, or following it would drop that reservation.
    setReservedPorts("40000-40010");
    EXPECT_NE(output({"gen", "db1"}, 0).find("sysctl -w net.ipv4.ip_local_reserved_ports=40000-40010,50000\n"),
              std::string::npos);
}

struct Verdict {
    const char* title;
    // What follows the word verify, options included.
    std::vector<std::string> args;
    int status;
    std::string heading;
};

// Results 0 and 1 exit with 0, the other results here with 1. A --taken item with a name counts as
// a pair: qelcnew=5990-6010 contains 6000, so qelcnew on 6000 is in place (1), while the bare
// range 5990-6010 makes the same port somebody else's (4). A name that has a udp line alone still
// counts as held.
const Verdict kVerdicts[] = {
    {"the pair in place", {"qelcdb1", "50001"}, 0, "verify qelcdb1 50001: result 1 (done)"},
    {"the name on another port", {"qelcdb1", "50002"}, 1, "verify qelcdb1 50002: result 2 (refused)"},
    {"a name under udp only", {"udpname", "50021"}, 1, "verify udpname 50021: result 2 (refused)"},
    {"a port of another service", {"qelcnew", "22"}, 1, "verify qelcnew 22: result 4 (refused)"},
    {"the port of another instance", {"qelcnew", "50001"}, 1, "verify qelcnew 50001: result 4 (refused)"},
    {"a port out of range, the name taken",
     {"qelcnew", "65535", "--taken", "qelcnew=6000"},
     1,
     "verify qelcnew 65535: result 10 (refused)"},
    {"the pair taken", {"qelcnew", "6000", "--taken", "qelcnew=5990-6010"}, 0, "verify qelcnew 6000: result 1 (done)"},
    {"the port in a range taken",
     {"qelcnew", "6000", "--taken", "5990-6010"},
     1,
     "verify qelcnew 6000: result 4 (refused)"},
    {"both free", {"qelcnew", "6000"}, 0, "verify qelcnew 6000: result 0 (done)"},
};

class VerdictTest : public CliLookupTest, public testing::WithParamInterface<Verdict> {};

TEST_P(VerdictTest, HasItsExitStatus) {
    std::vector<std::string> args = {"verify"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const std::string out = output(args, GetParam().status);
    // Compares the whole first line, so the result number and the outcome word are both fixed by
    // the table.
    EXPECT_EQ(out.substr(0, out.find('\n')), GetParam().heading);
}

INSTANTIATE_TEST_SUITE_P(, VerdictTest, testing::ValuesIn(kVerdicts), ByTitle());

TEST_F(CliLookupTest, VerifyExplainsTheVerdict) {
    // The name is free here, so the result is 8. With the name taken, the same port gives 10 in
    // the table above.
    EXPECT_EQ(output({"verify", "qelcnew", "65535"}, 1),
              "verify qelcnew 65535: result 8 (refused)\n"
              "  8: the port is above 65534\n");
    // The port is free and the status is 0, yet the note still appears: it is advice and does not
    // alter the verdict.
    EXPECT_EQ(output({"verify", "qelcnew", "50010"}, 0),
              "verify qelcnew 50010: result 0 (done)\n"
              "  0: the name and the port are both free\n"
              "  note: port 50010 lies in the kernel's ephemeral port range 32768-60999 and\n"
              "        is not reserved, so an outgoing connection may take it before the\n"
              "        instance listens on it. To reserve it:\n"
              "        sysctl -w net.ipv4.ip_local_reserved_ports=50010\n");
}

}  // namespace
