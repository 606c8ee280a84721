// Whole qeltcp runs against the sandbox's fixture files, compared with
// their transcripts word for word: human and JSON output, traces, the
// decoding of composite results, and the embedding example.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_names.h"
#include "plugin.h"
#include "process_runner.h"
#include "json_lines.h"
#include "sandbox_env.h"

using namespace qeltest;

namespace {

constexpr const char* kServices =
    "# fixture\n"
    "ssh\t\t22/tcp\n"
    "qelcdb1\t\t50001/tcp\t# Connection port for QEL instance db1\n"
    "qelcdb1\t\t50001/udp\n"
    "#qelcdb1\t50000/tcp\t# Connection port for QEL instance db1\n";

class CliTranscriptTest : public testing::Test {
protected:
    // Written anew before each test, so a test may replace the file, as the list test does,
    // without affecting the next one.
    void SetUp() override { writeEtcFile("services", kServices); }

    // The run's standard output, after checking its status and that it
    // said nothing on standard error.
    static std::string output(const std::vector<std::string>& args, int status) {
        // The checks are EXPECT and not ASSERT because a fatal assertion needs a function that
        // returns void. After a wrong status the output is still returned, and the caller's
        // comparison then reports it as well.
        const Finished run = runQeltcp(args);
        EXPECT_EQ(run.status, status) << run.err;
        EXPECT_EQ(run.err, "");
        return run.out;
    }
};

TEST_F(CliTranscriptTest, QueryOfTheSandboxHost) {
    EXPECT_EQ(output({"query", "--host", "qelhost", "--service", "qelcdb1"}, 0),
              "query --host qelhost --service qelcdb1: result 0 (done)\n"
              "  0: every lookup that was asked for succeeded\n"
              "  hostName: qelhost.example.test\n"
              "  hostAddress: 192.0.2.10\n"
              "  port: 50001\n");
    EXPECT_EQ(output({"--json", "query", "--ipv6", "--host", "dual"}, 0),
              kCallStart +
                  R"("operation":"query","request":{"protocol":10,"hostName":"dual","serviceName":""},)"
                  R"("result":0,"outcome":"done","parts":[{"value":0,"source":"operation",)"
                  R"("outcome":"done","text":"every lookup that was asked for succeeded"}],)"
                  R"("written":{"hostName":"dual.example.test","hostAddress":"2001:db8::20","port":0},)"
                  R"("notices":[]})"
                  "\n" +
                  plainResult("query", "done", 0));
}

TEST_F(CliTranscriptTest, FailedQueryWithItsTrace) {
    const std::string trace =
        "  trace: qel: caProIfTcpInit 0x1b4000c6 entry\n"
        "  trace: qel: caProIfTcpInit 0x1b4000c6 exit 0\n"
        "  trace: qel: caProIfTcpQuery 0x1b4000c7 entry\n"
        "  trace: qel: caProIfTcpQuery 0x1b4000c7 error probe 15 length 20 data "
        "6e6f77686572652e6578616d706c652e74657374\n"
        "  trace: qel: caProIfTcpQuery 0x1b4000c7 error probe 17 length 4 data feffffff\n"
        "  trace: qel: caProIfTcpQuery 0x1b4000c7 error probe 30 length 15 data "
        "6e6f73756368000000000000000000\n"
        "  trace: qel: caProIfTcpQuery 0x1b4000c7 exit 6\n";
    EXPECT_EQ(output({"--trace", "0x40a", "query", "--host", "nowhere.example.test", "--service", "nosuch"}, 1),
              "query --host nowhere.example.test --service nosuch: result 6 (failed)\n"
              "  2: the service name is not registered for tcp in the services database\n"
              "  4: the host name did not resolve, or its first address came without a canonical "
              "name\n"
              "  hostName: nowhere.example.test\n"
              "  hostAddress: \n"
              "  port: 0\n" +
                  trace);
    EXPECT_EQ(system("! ls -d /tmp/qeltcp-trace.* 2>/dev/null"), 0) << "the trace's file is left";
    // Without --trace nothing is traced, whatever the environment says.
    const Finished quiet = runQeltcp({"query", "--service", "nosuch"}, {"QEL_TRACE_FLAGS=0x40a"});
    EXPECT_EQ(quiet.out.find("trace:"), std::string::npos) << quiet.out;
}

TEST_F(CliTranscriptTest, ShowMarksCommentedOutLinesAndAsksTheDatabase) {
    // The two halves can differ. The file listing includes the commented-out line with port 50000,
    // while the database answers only from live entries and gives 50001 for both protocols.
    EXPECT_EQ(output({"show", "qelcdb1"}, 0),
              "show qelcdb1: registered\n"
              "  /etc/services:\n"
              "    line 3: qelcdb1\t\t50001/tcp\t# Connection port for QEL instance db1\n"
              "    line 4: qelcdb1\t\t50001/udp\n"
              "    line 5 (commented out): #qelcdb1\t50000/tcp\t# Connection port for QEL "
              "instance db1\n"
              "  services database: tcp 50001, udp 50001\n");
    // An unknown name is an answer and not an error: status 1, found false and nothing on standard
    // error. The absent ports are null, which keeps them apart from a port number.
    EXPECT_EQ(output({"--json", "show", "qelcdb9"}, 1),
              R"({"schemaVersion":1,"type":"result","command":"show","status":"refused",)"
              R"("exitStatus":1,"changed":false,"dryRun":false,"message":null,)"
              R"("operation":"show","serviceName":"qelcdb9","found":false,"lines":[],)"
              R"("database":{"tcp":null,"udp":null},"notices":[]})"
              "\n");
}

TEST_F(CliTranscriptTest, ListShowsEveryInstanceLineLiveOrNot) {
    EXPECT_EQ(output({"list"}, 0),
              "list: 2 instance lines in /etc/services\n"
              "  INSTANCE  SERVICE         PORT   LINE\n"
              "  db1       qelcdb1         50001  3\n"
              "  db1       qelcdb1         50000  5  commented out\n");
    EXPECT_EQ(output({"--json", "list"}, 0),
              R"({"schemaVersion":1,"type":"result","command":"list","status":"done",)"
              R"("exitStatus":0,"changed":false,"dryRun":false,"message":null,"instances":[)"
              R"({"instanceName":"db1","serviceName":"qelcdb1","port":50001,"line":3,)"
              R"("commentedOut":false,"registered":true,"unseenBecause":null},)"
              R"({"instanceName":"db1","serviceName":"qelcdb1","port":50000,"line":5,)"
              R"("commentedOut":true,"registered":false,"unseenBecause":null}],"notices":[]})"
              "\n");
    writeEtcFile("services", "ssh\t\t22/tcp\n");
    EXPECT_EQ(output({"list"}, 0), "list: 0 instance lines in /etc/services\n");
}

// A result is taken apart into values that add up to it: 1040 is 1024 + 16, 17424 is 16384 + 1024
// + 16, and 0x1060, which is 4192, is 4096 + 96. Not each power of two is a part of its own, as 96
// and 127 stay whole. The text depends on the operation: 1024 means one thing for add and another
// for change.
struct Explained {
    std::vector<std::string> args;
    // Given for each case because the outcome word does not settle it: a failed delete 4192 ends
    // with 4, a failed gen 3 with 1.
    int status;
    std::string out;
};

// The explanation of the result of an operation.
const Explained kExplained[] = {
    {{"add", "1040"},
     0,
     "add: result 1040 (done)\n"
     "  1024: the name was registered on another port; its line was commented out and the "
     "new line appended\n"
     "  16: the copy command reported the file unchanged\n"},
    {{"change", "17424"},
     1,
     "change: result 17424 (refused)\n"
     "  16384: the old or the new line is in the file more than once; nothing was edited\n"
     "  1024: the new line is in the file once\n"
     "  16: the copy command reported the file unchanged\n"},
    {{"delete", "0x1060"},
     4,
     "delete: result 4192 (failed)\n"
     "  4096: the file has two or more tcp lines of the name; nothing was edited\n"
     "  96: no valid copy access token (QEL_COPY_ACCESS_TOKEN, or "
     "/etc/qel/copy-access-token), so the copy command was not run; both copies stay in "
     "/tmp\n"},
    {{"add", "127"},
     4,
     "add: result 127 (failed)\n"
     "  127: the shell could not find the copy command qelcacpy on the search path; both "
     "copies stay in /tmp\n"},
    {{"verify", "1"},
     0,
     "verify: result 1 (done)\n"
     "  1: the name is already defined with this very port, so the port was not checked\n"},
    {{"gen", "3"}, 1, "gen: result 3 (failed)\n  3: not a result value of gen\n"},
};

// "explain add 1040" is ExplainAdd1040.
std::string byArgs(const testing::TestParamInfo<Explained>& explained) {
    // The name is built from the operation and the value together, since add occurs twice in the
    // table and GoogleTest rejects duplicate names within a suite.
    std::string words = "explain";
    for (const std::string& arg : explained.param.args) words += " " + arg;
    return caseName(words);
}

// GoogleTest finds this through the argument's namespace. It shows just the arguments, which keeps
// the long expected text out of the parameter's description.
void PrintTo(const Explained& explained, std::ostream* out) { *out << testing::PrintToString(explained.args); }

class ExplainTest : public CliTranscriptTest, public testing::WithParamInterface<Explained> {};

TEST_P(ExplainTest, DecodesCompositeResults) {
    std::vector<std::string> args = {"explain"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    // output() also requires an empty standard error, so a decoded failure with status 4 is still
    // a normal answer of explain.
    EXPECT_EQ(output(args, GetParam().status), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(, ExplainTest, testing::ValuesIn(kExplained), byArgs);

TEST_F(CliTranscriptTest, ExplainInJson) {
    EXPECT_EQ(output({"--json", "explain", "add", "1040"}, 0),
              kCallStart +
                  R"("operation":"add","explainOnly":true,"result":1040,"outcome":"done","parts":[)"
                  R"({"value":1024,"source":"finding","outcome":"done","text":"the name was )"
                  R"(registered on another port; its line was commented out and the new line )"
                  R"(appended"},{"value":16,"source":"writer","outcome":"done","text":"the copy )"
                  R"(command reported the file unchanged"}],"notices":[]})"
                  "\n" +
                  plainResult("explain", "done", 0));
}

TEST_F(CliTranscriptTest, EmbeddingExampleQueriesAndProposesThroughTheTable) {
    const Finished run = runProgram(QELTEST_EMBED_EXAMPLE, {Plugin::path(), "qelcdb1", "db1"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The fixture has qelcdb1, so the proposal is qelcdb10, on the first
    // free port.
    const std::string query = "query: result 0, host qelhost.example.test, address 192.0.2.10, port 50001\n";
    EXPECT_EQ(run.out, query + "gen: result 0, service qelcdb10, port 50000\n");
    // A slot that the plug-in leaves empty is never called.
    const Finished old = runProgram(QELTEST_EMBED_EXAMPLE, {QELTEST_OLD_PLUGIN, "qelcdb1", "db1"});
    EXPECT_EQ(old.status, 0) << old.err;
    EXPECT_EQ(old.out, query + "gen: not in this plug-in\n");
    EXPECT_EQ(runProgram(QELTEST_EMBED_EXAMPLE, {}).status, 2);
}

}  // namespace
