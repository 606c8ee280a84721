// qeltcp add, change, delete and setup as a process in the sandbox, with
// the real copy command installing what the plug-in writes: golden
// transcripts of an instance's life (human and JSON), the exit status of
// every kind of refusal and failure, and --dry-run, which shows the diff
// that the real run then makes while the file stays byte for byte as it was.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "case_names.h"
#include "cli_edit_fixture.h"
#include "command_runner.h"
#include "json_lines.h"
#include "private_network.h"
#include "process_runner.h"
#include "sandbox_env.h"
#include "services_api.h"
#include "token_file.h"

using namespace qeltest;

namespace {

using qeltest::cases::operator<<;

// The fixture's SetUp writes the token and the four-line services file anew before each test, so a
// test may edit or remove either without undoing it. ExitStatusTest and DryRunTest derive from
// this class to get the same start for each of their parameters.
class CliEditTest : public EditFixture {};

TEST_F(CliEditTest, AnInstanceIsSetUpMovedAndRemoved) {
    // setup passes over the listening 50000 and the registered 50001.
    const BoundSocket listening(SOCK_STREAM, 50000);
    // The new lines are padded with spaces, the name to 16 columns, while the fixture's own lines
    // use tabs. The expected text has to match to the byte, as it is compared with the file as
    // well as with the transcript.
    const std::string line2 = "qelcdb2         50002/tcp   # Connection port for QEL instance db2";
    const std::string line3 = "qelcdb2         50003/tcp   # Connection port for QEL instance db2";

    EXPECT_EQ(output({"setup", "db2"}, 0),
              "gen db2: result 0 (done)\n"
              "  0: a free service name and a free port were found\n"
              "  range list: 1 port that lines of /etc/services hold, and 1 port that sockets\n"
              "              on this machine listen on\n"
              "  serviceName: qelcdb2\n"
              "  port: 50002\n"
              "\n"
              "verify qelcdb2 50002: result 0 (done)\n"
              "  0: the name and the port are both free\n"
              "  range list: 1 port that lines of /etc/services hold, and 1 port that sockets\n"
              "              on this machine listen on\n"
              "\n"
              "add db2 qelcdb2 50002: result 0 (done)\n"
              "  0: the new line was appended and the services file installed\n"
              "  /etc/services:\n"
              "    @@ -4,0 +5 @@\n"
              "    +" +
                  line2 +
                  "\n"
                  "\n"
                  "setup db2: done\n"
                  "  now in /etc/services, line 5: " +
                  line2 + "\n" + note(50002));
    // The transcript is only what qeltcp says it did. Reading the file back checks what was really
    // installed, and that the four older lines kept their tabs and order.
    EXPECT_EQ(readFile("/etc/services"), std::string(kServices) + line2 + "\n");

    // Once more: the instance has its line, found by its comment.
    EXPECT_EQ(output({"setup", "db2"}, 0),
              "setup db2: already so\n"
              "  db2 is set up already: qelcdb2 on port 50002\n"
              "  now in /etc/services, line 5: " +
                  line2 + "\n");
    EXPECT_EQ(readFile("/etc/services"), std::string(kServices) + line2 + "\n");

    // show reports two sources: the lines of the file, and the services database's answer per
    // protocol. Here udp is none because setup adds a tcp line only.
    EXPECT_EQ(output({"show", "qelcdb2"}, 0),
              "show qelcdb2: registered\n"
              "  /etc/services:\n"
              "    line 5: " +
                  line2 +
                  "\n"
                  "  services database: tcp 50002, udp none\n");

    EXPECT_EQ(output({"change", "qelcdb2", "50002", "qelcdb2", "50003"}, 0),
              "change qelcdb2 50002 qelcdb2 50003 --instance db2: result 0 (done)\n"
              "  0: the old line was commented out, the new line appended and the services file "
              "installed\n"
              "  /etc/services:\n"
              "    @@ -5 +5,2 @@\n"
              "    -" +
                  line2 +
                  "\n"
                  "    +#" +
                  line2 +
                  "\n"
                  "    +" +
                  line3 + "\n" + note(50003));

    EXPECT_EQ(output({"delete", "qelcdb2"}, 0),
              "delete qelcdb2: result 0 (done)\n"
              "  0: the name's one tcp line was commented out and the services file installed\n"
              "  /etc/services:\n"
              "    @@ -6 +6 @@\n"
              "    -" +
                  line3 +
                  "\n"
                  "    +#" +
                  line3 + "\n");
    // Neither change nor delete takes a line out of the file. Each puts a # before the old text
    // and keeps the rest as it was, so the file ends two lines longer than the fixture.
    const std::string removed = std::string(kServices) + "#" + line2 + "\n#" + line3 + "\n";
    EXPECT_EQ(readFile("/etc/services"), removed);

    // Commented-out lines are shown, but the name is no longer registered.
    EXPECT_EQ(output({"show", "qelcdb2"}, 1),
              "show qelcdb2: not registered\n"
              "  /etc/services:\n"
              "    line 5 (commented out): #" +
                  line2 +
                  "\n"
                  "    line 6 (commented out): #" +
                  line3 +
                  "\n"
                  "  services database: tcp none, udp none\n");

    // Deleting a name that is already gone is a success with status 0, whereas show gives 1 for
    // the same state. The run prints no diff, and the check after it shows that the two
    // commented-out lines do not gain a second #.
    EXPECT_EQ(output({"delete", "qelcdb2"}, 0),
              "delete qelcdb2: already so\n"
              "  qelcdb2 has no live tcp line in /etc/services and no tcp entry in the\n"
              "  services database: there is nothing to delete\n");
    EXPECT_EQ(readFile("/etc/services"), removed);
}

// Both runs end with result 1024, but the text beside it differs with the operation and with what
// was found in the file. A reader of the JSON therefore can't tell the two cases apart by the
// number alone.
TEST_F(CliEditTest, JsonOfAMoveAndOfAChangeToALineAlreadyThere) {
    const std::string moved = "qelcdb1         50005/tcp   # Connection port for QEL instance db1";
    EXPECT_EQ(output({"--json", "add", "db1", "qelcdb1", "50005"}, 0),
              kCallStart +
                  R"("operation":"add","request":{"instanceName":"db1","serviceName":"qelcdb1",)"
                  R"("port":50005,"suppressComment":0},"result":1024,"outcome":"done","parts":[)"
                  R"({"value":1024,"source":"finding","outcome":"done","text":"the name was )"
                  R"(registered on another port; its line was commented out and the new line )"
                  R"(appended"}],"copyCommandOutput":[],"written":{},"diff":[{"beforeLine":3,"afterLine":3,"removed":[)"
                  R"("qelcdb1\t\t50001/tcp\t# Connection port for QEL instance db1"],"added":[)"
                  R"("#qelcdb1\t\t50001/tcp\t# Connection port for QEL instance db1"]},)"
                  R"({"beforeLine":4,"afterLine":5,"removed":[],"added":[")" +
                  moved +
                  R"("]}],"notices":[{"kind":"ephemeral-port","text":"port 50005 lies in the )"
                  R"(kernel's ephemeral port range 32768-60999 and is not reserved, so an )"
                  R"(outgoing connection may take it before the instance listens on it. To )"
                  R"(reserve it:","command":"sysctl -w net.ipv4.ip_local_reserved_ports=50005"}]})"
                  "\n" +
                  plainResult("add", "done", 0, true, 1));

    // The line of the new name is there already: only the old one goes.
    given(std::string(kServices) + "qelcdb7 50007/tcp\n");
    // The line for qelcdb7 has a single space and no comment, unlike the lines qeltcp writes, and
    // still counts as the new line. So there is one hunk and nothing is appended. The --no-comment
    // option shows up in the request as suppressComment 1.
    EXPECT_EQ(output({"--json", "change", "qelcdb1", "50001", "qelcdb7", "50007", "--no-comment"}, 0),
              kCallStart +
                  R"("operation":"change","request":{"old":{"serviceName":"qelcdb1","port":50001},)"
                  R"("new":{"instanceName":"db1","serviceName":"qelcdb7","port":50007,)"
                  R"("suppressComment":1}},"result":1024,"outcome":"done","parts":[{"value":1024,)"
                  R"("source":"finding","outcome":"done","text":"the new line was already in the file )"
                  R"(once, so only the old line was commented out"}],)"
                  R"("copyCommandOutput":[],"written":{},"diff":[{"beforeLine":3,"afterLine":3,"removed":[)"
                  R"("qelcdb1\t\t50001/tcp\t# Connection port for QEL instance db1"],"added":[)"
                  R"("#qelcdb1\t\t50001/tcp\t# Connection port for QEL instance db1"]}],)"
                  R"("notices":[{"kind":"ephemeral-port","text":"port 50007 lies in the kernel's )"
                  R"(ephemeral port range 32768-60999 and is not reserved, so an outgoing connection )"
                  R"(may take it before the instance listens on it. To reserve it:","command":)"
                  R"("sysctl -w net.ipv4.ip_local_reserved_ports=50007"}]})"
                  "\n" +
                  plainResult("change", "done", 0, true, 1));
}

// A copy command that finds the services file changed since the plug-in
// read it: another line lands first, then the real one checks. It races
// every time, or (`once`) only the first.
void installRacingCopyCommand(const std::string& dir, bool once) {
    // The function runs again for each parameter, so a directory left by an earlier case is
    // accepted. A failed ASSERT returns from this function only, not from the test that called it.
    ASSERT_TRUE(mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST) << std::strerror(errno);
    // The appended line changes the file between the plug-in's reading and the real command's
    // check. Each race adds one such line, so the number of them in the file tells how many
    // attempts were made.
    const std::string race = "echo 'other 9/tcp' >> /etc/services";
    // The script has the copy command's own name, so that a PATH with this directory in front
    // finds it first. It then calls the real one by its full path, as a lookup by name would find
    // the script again, and exec hands on the real command's exit status. With `once`, the file
    // "raced" marks that the race is over; it is not removed here, so another case that wants a
    // single race needs a directory of its own.
    writeFile(dir + "/qelcacpy",
              "#!/bin/sh\n" +
                  (once ? "[ -e " + dir + "/raced ] || { touch " + dir + "/raced; " + race + "; }\n" : race + "\n") +
                  "exec " + binDir() + "/qelcacpy \"$@\"\n",
              0755);
}

std::string repeated(const std::string& line, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += line;
    return out;
}

// The cases are written as brace lists in the order of the members, so the data members must stay
// public and the struct must have no constructor. Members with a default come last and can be left
// out.
struct EditCase {
    const char* title;
    std::vector<std::string> args;
    int status;
    std::string heading;  // the first line of standard output
    std::string also;     // in standard output or standard error, if not empty
    std::string services = kServices;
    std::vector<std::string> env = {};
    // No value means that the file must equal `services` after the run. An empty string is
    // something else: it would demand an empty file.
    std::optional<std::string> after = std::nullopt;  // /etc/services; unchanged unless given

    // These three return a changed copy, so they can be chained on a temporary in the table. Each
    // sets its member as a whole: a second withEnv would replace the first entry, not add to it.
    EditCase on(const std::string& text) const { return with(&EditCase::services, text); }
    EditCase withEnv(const std::string& entry) const { return with(&EditCase::env, std::vector<std::string>{entry}); }
    EditCase leaving(const std::string& text) const { return with(&EditCase::after, std::optional<std::string>(text)); }

private:
    // The member and the value are deduced apart from each other, and the callers wrap the value
    // in the member's type first. One body thus serves a string, a vector and an optional.
    template <typename Member, typename Value>
    EditCase with(Member member, const Value& value) const {
        EditCase copy = *this;
        copy.*member = value;
        return copy;
    }
};

// The statuses in the table form a scheme: 0 for done or already so, 1 for a refusal, 3 for a
// conflict that outlasts the attempts, and 4 for a failure at the copy command. The heading is the
// first line printed, so for setup it can be that of the gen step and differ from the final
// outcome.
std::vector<EditCase> editCases() {
    // A second live tcp line of qelcdb1, on another port. For a change to 50009 it is the new line
    // already in place; for a delete by name it makes the name ambiguous, which is refused.
    const std::string withNewLine = std::string(kServices) + "qelcdb1 50009/tcp\n";
    // The same name and port twice, once with tabs and once with a space. A change of 50001 then
    // has two old lines to choose from and is refused.
    const std::string doubled = std::string(kServices) + "qelcdb1 50001/tcp\n";
    // This PATH lacks the directory of the copy command, so the shell ends with 127, its status
    // for a command it can't find.
    const std::string noCopyCommand = "PATH=/usr/bin:/bin";
    // A result can be a sum of a finding and the copy command's own value: 16400 is 16384 + 16,
    // and 4112 is 4096 + 16, where 16 stands for a file reported unchanged. In the lasting
    // conflict ten attempts leave ten foreign lines and no new one. In the single conflict the
    // heading still shows result 4 from the first attempt, though the second succeeds and the
    // status is 0; the foreign line is kept.
    return {
        EditCase{"a new name",
                 {"add", "db3", "qelcdb3", "50003", "--no-comment"},
                 0,
                 "add db3 qelcdb3 50003 --no-comment: result 0 (done)",
                 ""}
            .leaving(std::string(kServices) + "qelcdb3         50003/tcp\n"),
        EditCase{"already there",
                 {"add", "db1", "qelcdb1", "50001"},
                 0,
                 "add db1 qelcdb1 50001: result 512 (done)",
                 "the services file was not read or written"},
        EditCase{"port out of range",
                 {"add", "db1", "qelcdb1", "65535"},
                 1,
                 "add db1 qelcdb1 65535: result 4096 (refused)",
                 ""},
        EditCase{"same name and port",
                 {"change", "qelcdb1", "50001", "qelcdb1", "50001"},
                 0,
                 "change qelcdb1 50001 qelcdb1 50001: already so",
                 "qelcdb1 is on port 50001 already"},
        EditCase{"old name unknown",
                 {"change", "qelcdb9", "50001", "qelcdb8", "50008"},
                 1,
                 "change qelcdb9 50001 qelcdb8 50008: result 4096 (refused)",
                 "4096: the services database has no tcp entry for the old name; the file was not "
                 "read or written\n"},
        EditCase{"old name registered on another port",
                 {"change", "qelcdb1", "50002", "qelcdb1", "50003"},
                 1,
                 "change qelcdb1 50002 qelcdb1 50003: result 8192 (refused)",
                 ""},
        EditCase{"new port out of range",
                 {"change", "qelcdb1", "50001", "qelcdb1", "65535"},
                 1,
                 "change qelcdb1 50001 qelcdb1 65535 --instance db1: result 32768 (refused)",
                 ""},
        EditCase{"new line there once",
                 {"change", "qelcdb1", "50001", "qelcdb1", "50009"},
                 0,
                 "change qelcdb1 50001 qelcdb1 50009 --instance db1: result 1024 (done)",
                 ""}
            .on(withNewLine)
            .leaving("# fixture\nssh\t\t22/tcp\n"
                     "#qelcdb1\t\t50001/tcp\t# Connection port for QEL instance db1\n"
                     "qelcdb1\t\t50001/udp\nqelcdb1 50009/tcp\n"),
        EditCase{"old line twice",
                 {"change", "qelcdb1", "50001", "qelcdb1", "50002"},
                 1,
                 "change qelcdb1 50001 qelcdb1 50002: result 16400 (refused)",
                 "16: the copy command reported the file unchanged"}
            .on(doubled),
        EditCase{"delete, no line", {"delete", "qelcdb9"}, 0, "delete qelcdb9: already so", ""},
        EditCase{"delete, two lines",
                 {"delete", "qelcdb1"},
                 1,
                 "delete qelcdb1: result 4112 (refused)",
                 "4096: the file has two or more tcp lines of the name"}
            .on(withNewLine),
        EditCase{"no copy command",
                 {"add", "db3", "qelcdb3", "50003"},
                 4,
                 "add db3 qelcdb3 50003: result 127 (failed)",
                 "127: the shell could not find the copy command"}
            .withEnv(noCopyCommand),
        EditCase{"a token the copy command refuses",
                 {"add", "db3", "qelcdb3", "50003"},
                 4,
                 "add db3 qelcdb3 50003: result 2 (failed)",
                 "2: the copy command denied access"}
            .withEnv("QEL_COPY_ACCESS_TOKEN=WrongToken000000"),
        EditCase{"a conflict every time",
                 {"add", "db3", "qelcdb3", "50003"},
                 3,
                 "add db3 qelcdb3 50003: result 4 (failed)",
                 "4: /etc/services changed since it was read"}
            .withEnv("PATH=/tmp/racing:" + binDir() + ":/usr/bin:/bin")
            .leaving(std::string(kServices) + repeated("other 9/tcp\n", 10)),
        EditCase{"a conflict, then none",
                 {"add", "db3", "qelcdb3", "50003", "--no-comment"},
                 0,
                 "add db3 qelcdb3 50003 --no-comment: result 4 (failed)",
                 "trying again (attempt 2 of 10)"}
            .withEnv("PATH=/tmp/racing-once:" + binDir() + ":/usr/bin:/bin")
            .leaving(std::string(kServices) + "other 9/tcp\nqelcdb3         50003/tcp\n"),
        EditCase{"setup, no free port",
                 {"setup", "db3", "--taken", "50000-65534"},
                 1,
                 "gen db3: result 2 (failed)",
                 "setup db3: refused at gen"},
        EditCase{"setup, a line the database does not answer",
                 {"setup", "db2"},
                 1,
                 "setup db2: refused",
                 "delete that line first"}
            .on(std::string(kServices) + "qelcdb2 50005/tcp\n"
                                         "qelcdb2 50006/tcp # Connection port for QEL instance db2\n"),
        EditCase{"setup, no copy command", {"setup", "db3"}, 4, "gen db3: result 0 (done)", "setup db3: failed at add"}
            .withEnv(noCopyCommand),
    };
}

// The base already derives from testing::Test, so only WithParamInterface is added. TestWithParam
// would bring in a second Test base.
class ExitStatusTest : public CliEditTest, public testing::WithParamInterface<EditCase> {};

TEST_P(ExitStatusTest, OfDoneRefusedAndFailed) {
    const EditCase& c = GetParam();
    // Both scripts are installed for each case, but they take effect only where the case's PATH
    // names their directory.
    installRacingCopyCommand("/tmp/racing", false);
    installRacingCopyCommand("/tmp/racing-once", true);
    // This replaces the file that SetUp wrote, and clears the backup and temporary copies of an
    // earlier run, so that the check for leftover copies below speaks of this run alone.
    given(c.services);
    const Finished run = runQeltcp(c.args, c.env);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(firstLine(run.out), c.heading) << run.out;
    if (!c.also.empty()) {
        // The text may be on either stream, so both are searched as one. A case with an empty
        // `also` skips the search, since an empty string is found in whatever text there is.
        EXPECT_NE((run.out + run.err).find(c.also), std::string::npos) << run.out << run.err;
    }
    EXPECT_EQ(readFile("/etc/services"), c.after.value_or(c.services));
    // Whatever the end, this run's copies are gone from /tmp.
    EXPECT_EQ(services::tempCopies(), std::vector<std::string>{}) << run.out;
}

// gtest evaluates editCases() while it registers the tests, before SetUpTestSuite or SetUp has
// run. The table must not depend on the sandbox's files or on the private network.
INSTANTIATE_TEST_SUITE_P(, ExitStatusTest, testing::ValuesIn(editCases()), ByTitle());

TEST_F(CliEditTest, WithoutATokenTheCopyCommandIsNotRun) {
    // The token is removed after SetUp has written it, and the next test's SetUp writes it again.
    token_.remove();
    const Finished run = runQeltcp({"add", "db3", "qelcdb3", "50003"});
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(firstLine(run.out), "add db3 qelcdb3 50003: result 96 (failed)");
    EXPECT_EQ(readFile("/etc/services"), kServices);
    // The plug-in leaves both copies; they are this run's, and go.
    EXPECT_NE(run.out.find("this call's copies /tmp/services.0 and /tmp/services.1 are removed"), std::string::npos)
        << run.out;
    EXPECT_EQ(services::tempCopies(), std::vector<std::string>{});
}

// The dry run of each command, then the real one: the dry run predicts
// what the real run does, the plug-in's rules and all, and leaves no trace.
// It needs no namespace, and runs no copy command.
struct DryRun {
    const char* title;
    std::string services;
    // The command is given without --dry-run, which the test adds for its first run. If --json is
    // used it must be the first word, as the test looks for it there.
    std::vector<std::string> command;
};

std::vector<DryRun> dryRuns() {
    // The line is 142 characters long: 22 up to and including the "# ", then 120 times x. A line
    // buffer of a common smaller size would cut it when the # is put before it.
    const std::string longLine = "qelcdb5 50005/tcp   # " + std::string(120, 'x');
    // The table has no expected output, because the real run serves as the reference for the dry
    // run. It mixes edits that succeed with refusals and with commands that have nothing to do,
    // since the prediction must hold for these too.
    return {
        {"a move", kServices, {"add", "db1", "qelcdb1", "50005"}},
        {"a new line", kServices, {"add", "db3", "qelcdb3", "50003", "--no-comment"}},
        {"already registered", kServices, {"add", "db1", "qelcdb1", "50001"}},
        {"a port written with a leading zero stays",
         std::string(kServices) + "qelcdb4 050004/tcp\n",
         {"add", "db4", "qelcdb4", "50009"}},
        {"a long line commented out whole",
         std::string(kServices) + longLine + "\n",
         {"add", "db5", "qelcdb5", "50015"}},
        {"a last line without a newline", "ssh\t\t22/tcp\nqelcdb6 50006/tcp", {"delete", "qelcdb6"}},
        {"a rename", kServices, {"change", "qelcdb1", "50001", "qelcdb9", "50001"}},
        {"a change to a line already there",
         std::string(kServices) + "qelcdb1 50009/tcp\n",
         {"change", "qelcdb1", "50001", "qelcdb1", "50009"}},
        {"a change of a doubled line",
         std::string(kServices) + "qelcdb1 50001/tcp\n",
         {"change", "qelcdb1", "50001", "qelcdb1", "50002"}},
        {"a delete", kServices, {"delete", "qelcdb1"}},
        {"a delete of a doubled name", std::string(kServices) + "qelcdb1 50009/tcp\n", {"delete", "qelcdb1"}},
        {"a delete of a name not there", kServices, {"delete", "qelcdb9"}},
        {"an empty services file", "", {"add", "db3", "qelcdb3", "50003"}},
        {"setup", kServices, {"setup", "db3"}},
        {"setup in JSON", kServices, {"--json", "setup", "db3", "--no-comment"}},
    };
}

class DryRunTest : public CliEditTest, public testing::WithParamInterface<DryRun> {};

TEST_P(DryRunTest, PredictsTheRealRunAndChangesNothing) {
    const DryRun& c = GetParam();
    // The socket stays open through both runs, so that setup finds port 50000 taken each time and
    // picks the same free port in both.
    const BoundSocket listening(SOCK_STREAM, 50000);
    given(c.services);
    std::vector<std::string> dry = c.command;
    dry.push_back("--dry-run");
    std::vector<std::string> args = {qeltcpPath()};
    args.insert(args.end(), dry.begin(), dry.end());
    // No namespace, and no program started: not the copy command.
    const std::vector<std::string> traced =
        underStrace({"-f", "-e", "inject=unshare,setns:error=EPERM", "-e", "inject=execve:error=EACCES:when=2+"}, args);
    // strace makes unshare and setns fail with EPERM. The first execve is the one that starts
    // qeltcp itself, so "when=2+" lets it pass and refuses later ones. runProgram takes the
    // program and its arguments apart, hence the split after the first element.
    const Finished trial = runProgram(traced[0], {traced.begin() + 1, traced.end()});
    EXPECT_EQ(trial.err, "");
    EXPECT_EQ(readFile("/etc/services"), c.services);
    struct stat info;
    // given() has unlinked this backup, so if it exists now, the copy command made it. With lstat
    // even a dangling link would count.
    EXPECT_NE(lstat("/etc/services-", &info), 0) << "the copy command ran";
    EXPECT_EQ(services::tempCopies(), std::vector<std::string>{});
    EXPECT_NE(trial.out.find(c.command[0] == "--json" ? "\"dryRun\":true" : " (dry run)"), std::string::npos)
        << trial.out;
    // A dry run installs nothing, and never says it did.
    EXPECT_EQ(trial.out.find("file installed"), std::string::npos) << trial.out;

    // The real run must come second: it edits the file, while the dry run has just been shown to
    // leave it alone, so both start from the same content.
    const Finished real = runQeltcp(c.command);
    EXPECT_EQ(trial.status, real.status);
    // withoutDryRun rewrites a fixed set of phrases, such as "would be in /etc/services" to "now
    // in /etc/services". The rest must match to the byte, so new wording that only a dry run
    // prints has to be added there.
    EXPECT_EQ(withoutDryRun(trial.out), real.out);
}

INSTANTIATE_TEST_SUITE_P(, DryRunTest, testing::ValuesIn(dryRuns()), ByTitle());

// Where the real run would fail at its copy command, the dry run says so,
// and why, with the real run's status: it does not claim the line would be
// in place.
TEST_F(CliEditTest, ADryRunOfAnEditThatWouldFailSaysSoAndWhy) {
    token_.remove();
    const Finished trial = runQeltcp({"add", "db3", "qelcdb3", "50003", "--dry-run"});
    const Finished real = runQeltcp({"add", "db3", "qelcdb3", "50003"});
    // The real status is pinned to 4 first. Without that, the comparison below would also pass if
    // both runs wrongly succeeded.
    EXPECT_EQ(real.status, 4) << real.out;
    EXPECT_EQ(trial.status, real.status) << trial.out;
    // The result 0 belongs to the edit made in memory, which works without a token. The exit
    // status of 4 comes from the install that would fail.
    EXPECT_EQ(firstLine(trial.out),
              "add db3 qelcdb3 50003 (dry run): result 0 (done in memory; the install would fail)")
        << trial.out;
    EXPECT_NE(trial.out.find("add db3 qelcdb3 50003 (dry run): failed\n  the real run would change nothing"),
              std::string::npos)
        << trial.out;
    const Finished json = runQeltcp({"--json", "add", "db3", "qelcdb3", "50003", "--dry-run"});
    EXPECT_NE(json.out.find(R"("installWouldFail":true)"), std::string::npos) << json.out;
    // CAPROIFTCP_TOKEN_FILE must be a macro for a string literal, as it is joined to the raw
    // strings on either side by the compiler.
    EXPECT_NE(json.out.find(R"({"kind":"cause","text":"token-file: )" CAPROIFTCP_TOKEN_FILE
                            R"( cannot be examined: No such file or directory)"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find(R"("status":"broken","exitStatus":4,"changed":false,"dryRun":true)"), std::string::npos)
        << json.out;
    // One of the three runs was a real one, so this also shows that a failed add leaves the file
    // as it was.
    EXPECT_EQ(readFile("/etc/services"), kServices);
}

}  // namespace
