// qeltcp apply as a process in the sandbox, with the real plug-in and copy
// command: a table of files, each run as a dry run, for real and once more,
// where the dry run changes nothing and says what the real run then says,
// and the second run finds it all so; the bad lines that stop it before
// anything is loaded; standard input and the JSON result; and the one hold
// of the edit lock for all of a file's instances.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "case_names.h"
#include "cli_edit_fixture.h"
#include "command_runner.h"
#include "json_lines.h"
#include "process_runner.h"
#include "sandbox_env.h"

using namespace qeltest;

namespace {

using qeltest::cases::operator<<;

// Runs qeltcp apply as a child process on a small file of instances, and judges it by its exit
// status, its output and the /etc/services it leaves behind. The expected services file is derived
// from kMachine: machineWith comments out lines by number and appends the ones that composed lays
// out. Two tables feed the parameterized suites, one of files that are carried out or refused and
// one of files that do not parse. The remaining tests arrange special conditions themselves:
// standard input, a copy command that loses a race, and a trace of the lock calls.
constexpr const char* kFile = "/tmp/instances";

const std::string kMachine =
    "# fixture\n"
    "ssh\t\t22/tcp\n"
    "qelcdb1\t\t50001/tcp\t# Connection port for QEL instance db1\n"
    "qelcdb1\t\t50001/udp\n"
    "qelcdb3\t\t50030/tcp\t# Connection port for QEL instance db3\n"
    "qelcdb9\t\t50090/tcp\t# Connection port for QEL instance db9\n";

// A line as the plug-in composes it.
std::string composed(const std::string& service, unsigned port, const std::string& instance) {
    std::string name = service;
    // Pads to a column of 16, as the port is padded to 12 below: "qelcdb2" gets nine spaces and
    // "50000/tcp" three. A name longer than 16 would be cut off here.
    name.resize(16, ' ');
    std::string where = std::to_string(port) + "/tcp";
    where.resize(12, ' ');
    return name + where + "# Connection port for QEL instance " + instance;
}

// The machine's file with the lines of these numbers commented out, and
// `added` after it.
std::string machineWith(const std::vector<std::size_t>& commentedOut, const std::vector<std::string>& added) {
    std::string out;
    std::size_t number = 0;
    std::size_t from = 0;
    // Each round takes one line with its newline. The number goes up before it is looked up, so
    // lines count from 1 as they do in the diffs.
    for (std::size_t end; (end = kMachine.find('\n', from)) != std::string::npos; from = end + 1) {
        ++number;
        const bool hash = std::find(commentedOut.begin(), commentedOut.end(), number) != commentedOut.end();
        out += (hash ? "#" : "") + kMachine.substr(from, end + 1 - from);
    }
    for (const std::string& line : added) out += line + "\n";
    return out;
}

// The last report of a run: its ending.
std::string endingOf(const std::string& out) {
    // Reports are parted by a blank line, so the ending is what follows the last one. An output
    // without a blank line is a single report and is returned whole.
    const std::size_t at = out.rfind("\n\n");
    return at == std::string::npos ? out : out.substr(at + 2);
}

struct ApplyCase {
    const char* title;
    std::string file;
    // The exit status expected of all three runs: the dry run, the real one and the repeat.
    int status;
    std::string ending;  // the ending of the real run
    std::string after;   // /etc/services
};

// These strings, like kMachine, must be defined above kCases: they are built at start-up in the
// order in which they stand, and the table copies their contents.
const std::string kDb2 = composed("qelcdb2", 50000, "db2");
const std::string kDb1Moved = composed("qelcdb1", 50005, "db1");
const std::string kDb4 = composed("qelcdb4", 50040, "db4");

const ApplyCase kCases[] = {
    {"an instance alone is set up", "db2\n", 0,
     "apply /tmp/instances: done\n"
     "  db2: setup, done; qelcdb2 on port 50000\n"
     "  /etc/services:\n"
     "    @@ -6,0 +7 @@\n"
     "    +" +
         kDb2 + "\n" + note(50000, "50000-50001,50030,50090"),
     machineWith({}, {kDb2})},
    {"lines that are so already are kept", "db1 qelcdb1 50001\ndb3\n", 0,
     "apply /tmp/instances: already so\n"
     "  db1: keep, already so; qelcdb1 on port 50001\n"
     "  db3: keep, already so; qelcdb3 on port 50030\n"
     "  every instance that /tmp/instances names is as it says already\n",
     kMachine},
    {"a line is added", "db4 qelcdb4 50040\n", 0,
     "apply /tmp/instances: done\n"
     "  db4: add, done; qelcdb4 on port 50040\n"
     "  /etc/services:\n"
     "    @@ -6,0 +7 @@\n"
     "    +" +
         kDb4 + "\n",
     machineWith({}, {kDb4})},
    {"a line is moved", "db1 qelcdb1 50005\n", 0,
     "apply /tmp/instances: done\n"
     "  db1: change, done; qelcdb1 on port 50005\n"
     "  /etc/services:\n"
     "    @@ -3 +3 @@\n"
     "    -qelcdb1\t\t50001/tcp\t# Connection port for QEL instance db1\n"
     "    +#qelcdb1\t\t50001/tcp\t# Connection port for QEL instance db1\n"
     "    @@ -6,0 +7 @@\n"
     "    +" +
         kDb1Moved + "\n",
     machineWith({3}, {kDb1Moved})},
    {"an absent instance's line is commented out", "db3 absent\n", 0,
     "apply /tmp/instances: done\n"
     "  db3: delete, done; qelcdb3 on port 50030\n"
     "  /etc/services:\n"
     "    @@ -5 +5 @@\n"
     "    -qelcdb3\t\t50030/tcp\t# Connection port for QEL instance db3\n"
     "    +#qelcdb3\t\t50030/tcp\t# Connection port for QEL instance db3\n",
     machineWith({5}, {})},
    {"every kind at once, with comments and blank lines, and db9 left alone",
     "# the machine\ndb2\n\tdb1  qelcdb1 50005   # moved\n\n  db3 absent\ndb4 qelcdb4 50040\ndb7 absent\n", 0,
     "apply /tmp/instances: done\n"
     "  db2: setup, done; qelcdb2 on port 50000\n"
     "  db1: change, done; qelcdb1 on port 50005\n"
     "  db3: delete, done; qelcdb3 on port 50030\n"
     "  db4: add, done; qelcdb4 on port 50040\n"
     "  db7: keep, already so\n"
     "  /etc/services:\n"
     "    @@ -3 +3 @@\n"
     "    -qelcdb1\t\t50001/tcp\t# Connection port for QEL instance db1\n"
     "    +#qelcdb1\t\t50001/tcp\t# Connection port for QEL instance db1\n"
     "    @@ -5 +5 @@\n"
     "    -qelcdb3\t\t50030/tcp\t# Connection port for QEL instance db3\n"
     "    +#qelcdb3\t\t50030/tcp\t# Connection port for QEL instance db3\n"
     "    @@ -6,0 +7,3 @@\n"
     "    +" +
         kDb2 + "\n    +" + kDb1Moved + "\n    +" + kDb4 + "\n" +
         // The instance ports of the file as the run left it: db1 moved,
         // db3 deleted, db4 added.
         note(50000, "50000,50005,50040,50090"),
     machineWith({3, 5}, {kDb2, kDb1Moved, kDb4})},
    {"a refusal in the middle stops it, the edits before it kept", "db4 qelcdb4 50040\ndb5 qelcdb5 22\ndb6\n", 1,
     "apply /tmp/instances: refused\n"
     "  db4: add, done; qelcdb4 on port 50040\n"
     "  db5: add, refused; qelcdb5 on port 22\n"
     "  db5 (/tmp/instances:2): port 22 is ssh's in the services database (tcp), so\n"
     "  two names would share it; give --force to do it all the same; changed before\n"
     "  it: db4 (add); not reached: db6\n"
     "  /etc/services:\n"
     "    @@ -6,0 +7 @@\n"
     "    +" +
         kDb4 + "\n",
     machineWith({}, {kDb4})},
    {"a refusal at the first changes nothing", "db5 qelcdb5 50090\ndb6\n", 1,
     "apply /tmp/instances: refused\n"
     "  db5: add, refused; qelcdb5 on port 50090\n"
     "  db5 (/tmp/instances:1): port 50090 is qelcdb9's in the services database\n"
     "  (tcp), so two names would share it; give --force to do it all the same;\n"
     "  nothing was changed before it; not reached: db6\n",
     kMachine},
};

class CliApplyTest : public EditFixture, public testing::WithParamInterface<ApplyCase> {};

// The three runs work on one services file, so their order counts: the dry run must come while it
// is still kMachine, and the repeat must find what the real run left.
TEST_P(CliApplyTest, BringsTheMachineToTheFile) {
    const ApplyCase& c = GetParam();
    given(kMachine);
    writeFile(kFile, c.file);

    const Finished trial = runQeltcp({"apply", "--dry-run", kFile});
    // A dry run has to end with the real run's status too, so a refusal shows up before anything
    // is written.
    EXPECT_EQ(trial.status, c.status) << trial.out << trial.err;
    EXPECT_EQ(readFile("/etc/services"), kMachine) << "the dry run wrote";

    const Finished real = runQeltcp({"apply", kFile});
    EXPECT_EQ(real.status, c.status) << real.out << real.err;
    // A refusal is part of the report on standard output, so standard error stays empty even where
    // the status is 1.
    EXPECT_EQ(real.err, "");
    EXPECT_EQ(endingOf(real.out), c.ending) << real.out;
    EXPECT_EQ(readFile("/etc/services"), c.after);
    // The whole output is compared, not just the ending. The dry run must therefore reckon each
    // instance on top of the edits planned before it: the ports 50000,50005,50040,50090 in the
    // note of the longest case are in no file yet when it prints them.
    EXPECT_EQ(withoutDryRun(trial.out), real.out);

    // Once more: what it made is so, and nothing changes; a refusal stays one.
    const Finished again = runQeltcp({"apply", kFile});
    EXPECT_EQ(again.status, c.status) << again.out << again.err;
    // This holds for a refusal in the middle as well: db4 is already so by now, and db5 is refused
    // again.
    EXPECT_EQ(readFile("/etc/services"), c.after);
    if (c.status == 0) {
        EXPECT_EQ(firstLine(endingOf(again.out)), "apply /tmp/instances: already so") << again.out;
        // Being already so must be found out by reading alone; the word "result" in the output
        // would betray a call to the plug-in.
        EXPECT_EQ(again.out.find("result"), std::string::npos) << "a call was made:\n" << again.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, CliApplyTest, testing::ValuesIn(kCases), ByTitle());

struct BadFile {
    const char* title;
    std::string file;
    std::string error;  // standard error
};

const BadFile kBadFiles[] = {
    {"a word alone after the instance", "db1\ndb2 qelcdb2\n",
     "qeltcp apply: /tmp/instances:2: 'qelcdb2' alone after the instance: give SERVICE PORT, or \"absent\"\n"},
    {"absent after a pair", "db1 qelcdb1 50001 absent\n",
     "qeltcp apply: /tmp/instances:1: \"absent\" stands alone after the instance, without SERVICE PORT\n"},
    {"four words", "# head\ndb1 qelcdb1 50001 more\n",
     "qeltcp apply: /tmp/instances:2: more than INSTANCE SERVICE PORT\n"},
    {"an instance twice", "db1\n\ndb1 absent\n",
     "qeltcp apply: /tmp/instances:3: instance db1 is named on line 1 already\n"},
    {"a port twice", "db1 qelcdb1 50005\ndb2 qelcdb2 50005\n",
     "qeltcp apply: /tmp/instances:2: port 50005 is named on line 1 already\n"},
    {"a service name twice", "db1 qelcdb1 50005\ndb2 qelcdb1 50006\n",
     "qeltcp apply: /tmp/instances:2: service name qelcdb1 is named on line 1 already\n"},
    {"a bad port", "db1\ndb2 qelcdb2 70000\n", "qeltcp apply: /tmp/instances:2: port 70000 is above 65535\n"},
    {"a long instance name", "instance9\n",
     "qeltcp apply: /tmp/instances:1: instance name 'instance9' is longer than 8 characters\n"},
};

class CliApplyBadFileTest : public EditFixture, public testing::WithParamInterface<BadFile> {};

// Before anything is loaded: a plug-in that is not there is never missed.
TEST_P(CliApplyBadFileTest, StopsWithUsageNamingTheLine) {
    writeFile(kFile, GetParam().file);
    const Finished run = runQeltcp({"--plugin", "/nonexistent/libcaproiftcp.so", "apply", kFile});
    // Status 2 means bad input. The missing plug-in would have given 4, as the test of an
    // unreadable file below shows, so 2 proves that the file was checked first.
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, GetParam().error);
    // given() is not called in this test, so the file is held against the fixture's own kServices
    // rather than kMachine.
    EXPECT_EQ(readFile("/etc/services"), kServices);
}

INSTANTIATE_TEST_SUITE_P(Lines, CliApplyBadFileTest, testing::ValuesIn(kBadFiles), ByTitle());

class CliApplyRunTest : public EditFixture {};

TEST_F(CliApplyRunTest, AFileThatCannotBeReadIsBadInput) {
    // The path is shared with the other tests, so a file left by one of them has to go first.
    unlink(kFile);
    const Finished run = runQeltcp({"apply", kFile});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "qeltcp apply: cannot read /tmp/instances: No such file or directory\n");
    // A good file gets as far as the plug-in, which is missing.
    writeFile(kFile, "db1\n");
    EXPECT_EQ(runQeltcp({"--plugin", "/nonexistent/libcaproiftcp.so", "apply", kFile}).status, 4);
}

// From standard input, under --json: the calls, then one result that lists
// each instance and the whole file's diff.
TEST_F(CliApplyRunTest, StandardInputAndJson) {
    given(kMachine);
    writeFile(kFile, "db1 qelcdb1 50005\ndb3 absent\ndb9\n");
    // The shell is there for the redirection, and exec puts qeltcp in its place, so the status is
    // the program's own.
    const Finished run = runProgram("/bin/sh", {"-c", "exec qeltcp --json apply - < /tmp/instances"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = [&] {
        std::vector<std::string> split;
        // Only text ended by a newline becomes a line; an unfinished last line would be left out
        // and show up in the count below.
        for (std::size_t from = 0, end; (end = run.out.find('\n', from)) != std::string::npos; from = end + 1) {
            split.push_back(run.out.substr(from, end - from));
        }
        return split;
    }();
    // Two calls and the result make three lines, as db9 is kept and needs no call. The check must
    // stop the test when it fails, because the lines are indexed next.
    ASSERT_EQ(lines.size(), 3U) << run.out;
    EXPECT_EQ(lines[0].rfind(kCallStart + R"("operation":"change")", 0), 0U) << lines[0];
    EXPECT_EQ(lines[1].rfind(kCallStart + R"("operation":"delete")", 0), 0U) << lines[1];
    EXPECT_EQ(lines[2],
              R"({"schemaVersion":1,"type":"result","command":"apply","status":"done","exitStatus":0,)"
              R"("changed":true,"dryRun":false,"message":null,"attempts":3,"operation":"apply",)"
              R"("file":"standard input","instances":[)"
              R"({"instanceName":"db1","action":"change","serviceName":"qelcdb1","port":50005,"status":"done",)"
              R"("changed":true,"message":null},)"
              R"({"instanceName":"db3","action":"delete","serviceName":"qelcdb3","port":50030,"status":"done",)"
              R"("changed":true,"message":null},)"
              R"({"instanceName":"db9","action":"keep","serviceName":"qelcdb9","port":50090,"status":"already",)"
              R"("changed":false,"message":"db9 is set up already: qelcdb9 on port 50090"}],)"
              R"("diff":[{"beforeLine":3,"afterLine":3,)"
              R"("removed":["qelcdb1\t\t50001/tcp\t# Connection port for QEL instance db1"],)"
              R"("added":["#qelcdb1\t\t50001/tcp\t# Connection port for QEL instance db1"]},)"
              R"({"beforeLine":5,"afterLine":5,)"
              R"("removed":["qelcdb3\t\t50030/tcp\t# Connection port for QEL instance db3"],)"
              R"("added":["#qelcdb3\t\t50030/tcp\t# Connection port for QEL instance db3"]},)"
              R"({"beforeLine":6,"afterLine":7,"removed":[],"added":[")" +
                  kDb1Moved + R"("]}],"notices":[]})");
}

// Another program edits the file while the first instance's copy is
// installed, once, or every time: that instance is made again from reading
// the file, within apply; when its attempts run out, apply ends as one to
// try again, the instances after it not reached.
TEST_F(CliApplyRunTest, AnInstanceHeldUpByAnotherProgramIsMadeAgain) {
    const std::string racing = "/tmp/racing";
    mkdir(racing.c_str(), 0755);
    const auto copyCommand = [&](bool always) {
        writeFile(racing + "/qelcacpy",
                  std::string("#!/bin/sh\n") + (always ? "" : "[ -e /tmp/raced ] ||") +
                      " { : > /tmp/raced; echo 'other 9/tcp' >> /etc/services; }\nexec " + binDir() +
                      "/qelcacpy \"$@\"\n",
                  0755);
    };
    const std::vector<std::string> env = {"PATH=" + racing + ":" + binDir() + ":/usr/bin:/bin"};
    writeFile(kFile, "db4 qelcdb4 50040\ndb5 qelcdb5 50050\n");

    given(kMachine);
    // A mark left from an earlier run would keep the race from happening at all.
    unlink("/tmp/raced");
    copyCommand(false);
    Finished run = runQeltcp({"--json", "apply", kFile}, env);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // Three attempts: db4 twice, since its first copy was overtaken, and db5 once.
    EXPECT_NE(run.out.find(R"("status":"done","exitStatus":0,"changed":true,"dryRun":false,"message":null,)"
                           R"("attempts":3,)"),
              std::string::npos)
        << run.out;
    // The other program's line stands before db4's, which shows that the second attempt began from
    // the changed file and did not write over it.
    EXPECT_EQ(readFile("/etc/services"), machineWith({}, {"other 9/tcp", kDb4, composed("qelcdb5", 50050, "db5")}));

    given(kMachine);
    copyCommand(true);
    run = runQeltcp({"apply", kFile}, env);
    EXPECT_EQ(run.status, 3) << run.out << run.err;
    // The report is wrapped to a line width, so it is unwrapped before a sentence this long can be
    // looked for.
    EXPECT_NE(unwrapped(run.out).find("db4 (/tmp/instances:1): its add did not succeed: the copy command found "
                                      "/etc/services changed by another program since the plug-in read it (result "
                                      "4), after 10 attempts; nothing was changed before it; not reached: db5"),
              std::string::npos)
        << run.out;
    // The file is not compared whole, because every failed attempt has added another "other 9/tcp"
    // line; what matters is that db4's line never got in.
    EXPECT_EQ(readFile("/etc/services").find("qelcdb4"), std::string::npos);
}

// The edit lock is taken once for the whole file, not once an instance.
TEST_F(CliApplyRunTest, OneHoldOfTheEditLock) {
    given(kMachine);
    // A setup, a change and a delete, so a lock taken for each instance would be counted three
    // times.
    writeFile(kFile, "db2\ndb1 qelcdb1 50005\ndb3 absent\n");
    const std::string log = "/tmp/apply-flock.log";
    // With -y strace prints the path behind each descriptor, and that path is what lets the count
    // below pick out the edit lock from any other flock call.
    const std::vector<std::string> traced =
        underStrace({"-y", "-e", "trace=flock", "-o", log}, {qeltcpPath(), "apply", kFile}, false);
    const Finished run = runProgram(traced[0], {traced.begin() + 1, traced.end()});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(readFile("/etc/services"), machineWith({3, 5}, {kDb2, kDb1Moved}));
    const std::string calls = readFile(log);
    std::size_t holds = 0;
    // Only requests for an exclusive lock match, not the unlocking. Moving on by one character
    // keeps the search from finding the same call again.
    for (std::size_t at = 0; (at = calls.find("qeltcp.lock>, LOCK_EX", at)) != std::string::npos; ++at) ++holds;
    EXPECT_EQ(holds, 1U) << calls;
}

}  // namespace
