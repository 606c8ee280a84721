// qeltcp's handling of its command line: bad input ends with one line that
// names the problem and exit status 2 before anything is loaded or called;
// help and version; a plug-in that lacks an operation, or is none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_names.h"
#include "process_runner.h"
#include "sandbox_env.h"

using namespace qeltest;

namespace {

using qeltest::cases::operator<<;

// Loading this would fail with status 1, so status 2 shows nothing was.
constexpr const char* kNoPlugin = "--plugin=/nonexistent/libcaproiftcp.so";

// One faulty command line. The message also names the test case, so two entries must not share
// one.
struct BadInput {
    // Appended after the options that the test itself passes, so an entry may start with further
    // global options. An empty list leaves those options alone with no command.
    std::vector<std::string> args;
    std::string message;  // expected in the one line on standard error
};

void PrintTo(const BadInput& input, std::ostream* out) { *out << input.message; }

class CliUsageTest : public testing::Test {
protected:
    // Gives the runs that do reach a lookup one known service, qelcdb1 on 50001.
    void SetUp() override { writeEtcFile("services", "qelcdb1\t50001/tcp\n"); }
};

const BadInput kBadInput[] = {
    {{}, "no command given"},
    {{"frobnicate"}, "unknown command 'frobnicate'"},
    {{"gen"}, "gen: too few arguments (usage: qeltcp gen INSTANCE"},
    {{"gen", "database1"}, "instance name 'database1' is longer than 8 characters"},
    {{"gen", "db 1"}, "instance name 'db 1' holds a blank"},
    {{"setup", "db#1"}, "instance name 'db#1' holds \"#\" at column 3, which begins a comment in /etc/services"},
    {{"add", "x", "qelc#x", "50020"}, "service name 'qelc#x' holds \"#\" at column 5"},
    {{"change", "qelcx", "1", "qelc#x", "2"}, "new service name 'qelc#x' holds \"#\""},
    {{"verify", "qelc#x", "2"}, "service name 'qelc#x' holds \"#\""},
    {{"gen", "db\x01x"}, "instance name 'db\\x01x' holds the control character 0x01 at column 3"},
    {{"add", "x", "qelc\xc3\xa9", "50020"}, "holds the byte 0xc3 at column 5, outside printable ASCII"},
    {{"gen", "db1", "db2"}, "unexpected argument 'db2'"},
    {{"gen", "db1", "--frob"}, "unknown option '--frob'"},
    {{"gen", "db1", "--taken", "6000-5000"}, "taken '6000-5000': the range runs backwards"},
    {{"gen", "db1", "--taken", "70000"}, "taken '70000': port 70000 is above 65535"},
    {{"gen", "db1", "--taken", "50000-"}, "taken '50000-': neither a name nor a port"},
    {{"gen", "db1", "--taken", "qelcx=port"}, "taken 'qelcx=port': port 'port' is not a number"},
    {{"gen", "db1", "--taken-file", "/nonexistent"}, "cannot read taken-file /nonexistent: No such file or directory"},
    {{"gen", "db1", "--taken-file", "/etc"}, "cannot read taken-file /etc: Is a directory"},
    {{"gen", "db1", "--taken-file", "/etc/bad-taken"},
     "/etc/bad-taken:2: taken 'qelcx=6000-5000': the range runs backwards"},
    {{"gen", "db1", "--taken"}, "--taken needs a value"},
    {{"verify", "qelcdb1", "abc"}, "port 'abc' is not a number"},
    {{"verify", "qelcdb1", "-5"}, "unknown option '-5' (an operand that begins with '-' goes after '--')"},
    {{"verify", "qelcdb1", "--", "-5"}, "port '-5' is not a number"},
    {{"setup", "db1", "--no"},
     "ambiguous option '--no' (--no-avoid-listening, --no-avoid-ephemeral, --no-reuse,"
     " --no-quarantine, --no-comment)"},
    {{"verify", "qelcdb1", "65536"}, "port 65536 is above 65535"},
    {{"verify", "qelcdb1verylong", "5"}, "'qelcdb1verylong' is longer than 14 characters"},
    {{"add", "db1", "qelcdb1"}, "add: too few arguments"},
    {{"add", "--dry-run", "db1", "qelcdb1", "x"}, "port 'x' is not a number"},
    {{"change", "qelcdb1", "1", "qelcdb1", "x"}, "new port 'x' is not a number"},
    {{"change", "qelcdb1", "1", "qelcdb1", "2", "--instance", "database1"}, "instance name 'database1' is longer"},
    {{"delete", "#qelcdb1"}, "service name '#qelcdb1' begins with '#'"},
    {{"setup", "db1", "--avoid-listening", "--no-avoid-listening"}, "exclude each other"},
    {{"query", "--ipv4", "--ipv6"}, "--ipv4 and --ipv6 exclude each other"},
    {{"query", "--host"}, "--host needs a value"},
    {{"--trace", "lots", "query"}, "trace flags 'lots' are not"},
    {{"--json=yes", "query"}, "--json takes no value"},
    {{"explain", "frob", "1"}, "unknown operation 'frob'"},
    {{"explain", "add", "1x"}, "result '1x' is not"},
    {{"show"}, "show: too few arguments"},
    {{"sandbox", "--keep"}, "--keep needs a value"},
    {{"sandbox", "sh"}, "unexpected argument 'sh'"},
    {{"sandbox", "--services", "/nonexistent"}, "cannot read services file /nonexistent"},
    {{"help", "frob"}, "unknown command 'frob'"},
};

// A case is named by its message.
std::string byMessage(const testing::TestParamInfo<BadInput>& input) { return caseName(input.param.message); }

class BadInputTest : public CliUsageTest, public testing::WithParamInterface<BadInput> {};

TEST_P(BadInputTest, IsOneLineAndStatusTwoWithNothingCalled) {
    // The first line is valid and the second is not, so the expected "/etc/bad-taken:2:" shows
    // that the line number is counted and not fixed.
    writeEtcFile("bad-taken", "50000\nqelcx=6000-5000\n");
    const BadInput& input = GetParam();
    // Tracing is on so that a call into the plug-in would leave trace lines on standard output,
    // which has to stay empty. For the entry with "--trace lots" the option then occurs twice, and
    // the bad second value must still be reported.
    std::vector<std::string> args = {kNoPlugin, "--trace", "0x40a"};
    args.insert(args.end(), input.args.begin(), input.args.end());
    const Finished run = runQeltcp(args);
    const std::string shown = testing::PrintToString(input.args);
    // A failed load ends with status 4, as the plug-in tests below check, so 2 means that the
    // command line was rejected first.
    EXPECT_EQ(run.status, 2) << shown << "\n" << run.err;
    EXPECT_EQ(run.out, "") << shown;
    // rfind with position 0 can match only at the very start, which makes it a test for a prefix.
    EXPECT_EQ(run.err.rfind("qeltcp", 0), 0u) << shown << ": " << run.err;
    // The first newline must also be the last character. With empty text both sides would be npos
    // and compare equal; the prefix check above is what catches that case.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << shown << ": one line, not " << run.err;
    // A search and not a comparison, because the table holds fragments such as "exclude each
    // other" that leave out the text around them.
    EXPECT_NE(run.err.find(input.message), std::string::npos) << shown << ": " << run.err;
}

INSTANTIATE_TEST_SUITE_P(, BadInputTest, testing::ValuesIn(kBadInput), byMessage);

// Under --json the error is also the result object on standard output,
// wherever --json stands and however early the line went wrong.
struct JsonError {
    // Becomes the name of the test case through ByTitle.
    const char* title;
    // The complete command line. Unlike the bad-input cases, nothing is put in front of it,
    // because the position of --json is part of what is tested.
    std::vector<std::string> args;
    int status;
    // Without its final newline, which the test adds. The object repeats the exit status as
    // exitStatus, so a change to one needs the other.
    std::string object;
};

const JsonError kJsonErrors[] = {
    {"a usage error after the command",
     {"gen", "--json"},
     2,
     R"j({"schemaVersion":1,"type":"result","command":"gen","status":"usage","exitStatus":2,)j"
     R"j("changed":false,"dryRun":false,"message":"too few arguments (usage: qeltcp gen )j"
     R"j(INSTANCE [--taken ITEM]... [--taken-file F]... [--avoid-listening] )j"
     R"j([--no-avoid-listening] [--avoid RANGES]... [--avoid-ephemeral] [--no-avoid-ephemeral] )j"
     R"j([--no-reuse] [--no-quarantine] [--plain])","notices":[]})j"},
    {"an option unknown before the command",
     {"--frob", "--json", "query"},
     2,
     R"j({"schemaVersion":1,"type":"result","command":null,"status":"usage","exitStatus":2,)j"
     R"j("changed":false,"dryRun":false,"message":"unknown option '--frob' before the )j"
     R"j(command (a command's options follow it)","notices":[]})j"},
    {"a unique prefix of --json",
     {"--js", "gen", "--frob"},
     2,
     R"j({"schemaVersion":1,"type":"result","command":"gen","status":"usage","exitStatus":2,)j"
     R"j("changed":false,"dryRun":false,"message":"unknown option '--frob' (usage: qeltcp gen )j"
     R"j(INSTANCE [--taken ITEM]... [--taken-file F]... [--avoid-listening] )j"
     R"j([--no-avoid-listening] [--avoid RANGES]... [--avoid-ephemeral] [--no-avoid-ephemeral] )j"
     R"j([--no-reuse] [--no-quarantine] [--plain])","notices":[]})j"},
    {"a plug-in that does not load",
     {"--json", kNoPlugin, "query"},
     4,
     R"j({"schemaVersion":1,"type":"result","command":"query","status":"broken",)j"
     R"j("exitStatus":4,"changed":false,"dryRun":false,"message":"cannot load the plug-in: )j"
     R"j(/nonexistent/libcaproiftcp.so: cannot open shared object file: No such file or )j"
     R"j(directory","notices":[]})j"},
};

class JsonErrorTest : public CliUsageTest, public testing::WithParamInterface<JsonError> {};

TEST_P(JsonErrorTest, IsAResultObject) {
    const JsonError& c = GetParam();
    const Finished run = runQeltcp(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.object + "\n");
    // The object does not replace the message for people: standard error still carries its single
    // line.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
}

INSTANTIATE_TEST_SUITE_P(, JsonErrorTest, testing::ValuesIn(kJsonErrors), ByTitle());

class HelpTest : public CliUsageTest, public testing::WithParamInterface<std::string> {};

TEST_P(HelpTest, NamesTheCommandAndItHasItsOwn) {
    const std::string& command = GetParam();
    const Finished overall = runQeltcp({"--help"});
    EXPECT_EQ(overall.status, 0);
    // The newline, the indent and the blank after the name tie the match to an entry of the
    // command list. A bare search for "list" would also be satisfied by "--avoid-listening".
    EXPECT_NE(overall.out.find("\n  " + command + " "), std::string::npos);
    // Both spellings of the request must give the same kind of page. The first element names its
    // type because a nested braced list alone gives the compiler nothing to deduce the loop's
    // element type from; the second is then converted to it.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"help", command}, {command, "--help"}}) {
        const Finished one = runQeltcp(args);
        EXPECT_EQ(one.status, 0) << testing::PrintToString(args);
        const std::string usage = "usage: qeltcp " + command;
        EXPECT_EQ(one.out.rfind(usage, 0), 0u) << one.out;
        // The character after the name must be a blank, when operands or options follow, or the
        // end of the line. This rules out a page for some longer word that merely starts with the
        // command's name.
        EXPECT_NE(std::string(" \n").find(one.out[usage.size()]), std::string::npos) << one.out;
    }
}

std::string byCommand(const testing::TestParamInfo<std::string>& command) { return caseName(command.param); }

// The names are listed by hand, so a new command is covered only once it is added here.
INSTANTIATE_TEST_SUITE_P(, HelpTest,
                         testing::Values("query", "gen", "verify", "add", "change", "delete", "setup", "show", "list",
                                         "explain", "sandbox"),
                         byCommand);

// The comparison is exact, so a new version number has to be entered here too.
TEST_F(CliUsageTest, Version) { EXPECT_EQ(runQeltcp({"--version"}).out, "qeltcp 1.0.0\n"); }

// The word typed and the operation reported are kept apart because they can differ: setup has no
// entry of its own here and fails for want of gen.
struct Lacking {
    std::vector<std::string> words;
    std::string operation;  // the operation that the older plug-in lacks
};

void PrintTo(const Lacking& lacking, std::ostream* out) { *out << testing::PrintToString(lacking.words); }

// The arguments are valid on purpose. A usage error would end with status 2 before the plug-in's
// entry table is looked at. Query is not in the table because the older plug-in has it.
const Lacking kLacking[] = {
    {{"gen", "db1"}, "gen"},
    {{"verify", "qelcdb1", "50001"}, "verify"},
    {{"add", "db1", "qelcdb1", "50001"}, "add"},
    {{"change", "qelcdb1", "50001", "qelcdb1", "50002"}, "change"},
    {{"delete", "qelcdb1"}, "delete"},
    {{"setup", "db1"}, "gen"},
};

class LackingTest : public CliUsageTest, public testing::WithParamInterface<Lacking> {};

TEST_P(LackingTest, AnOlderPluginSaysWhatItLacks) {
    // Binds to the parameter by reference; words and operation are names for its two members and
    // not copies.
    const auto& [words, operation] = GetParam();
    std::vector<std::string> args = {std::string("--plugin=") + QELTEST_OLD_PLUGIN};
    args.insert(args.end(), words.begin(), words.end());
    const Finished run = runQeltcp(args);
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.out, "");
    // The whole line is compared. It starts with the command as typed and names the lacking
    // operation later, so setup db1 yields "qeltcp setup: ..." followed by "lacks the gen
    // operation".
    EXPECT_EQ(run.err, std::string("qeltcp ") + words[0] + ": the plug-in " + QELTEST_OLD_PLUGIN + " lacks the " +
                           operation + " operation: its entry table has no entry point for it\n");
}

// Named by the command and not by the operation, because gen and setup share the operation gen and
// would collide.
std::string byWord(const testing::TestParamInfo<Lacking>& lacking) { return caseName(lacking.param.words[0]); }

INSTANTIATE_TEST_SUITE_P(, LackingTest, testing::ValuesIn(kLacking), byWord);

// What the older plug-in has still works.
TEST_F(CliUsageTest, AnOlderPluginStillQueries) {
    const Finished query = runQeltcp({std::string("--plugin=") + QELTEST_OLD_PLUGIN, "query", "--service", "qelcdb1"});
    EXPECT_EQ(query.status, 0) << query.err;
    EXPECT_NE(query.out.find("  port: 50001\n"), std::string::npos) << query.out;
}

TEST_F(CliUsageTest, AFileThatIsNoPluginIsAFailureNotAUsageError) {
    const Finished missing = runQeltcp({kNoPlugin, "query"});
    EXPECT_EQ(missing.status, 4);
    EXPECT_NE(missing.err.find("qeltcp query: cannot load the plug-in: /nonexistent/"), std::string::npos)
        << missing.err;
    const Finished other = runQeltcp({std::string("--plugin=") + QELTEST_TRACE_LIBRARY, "query"});
    EXPECT_EQ(other.status, 4);
    EXPECT_NE(other.err.find("is not the plug-in: it has no caProIfTcpInit"), std::string::npos) << other.err;
}

TEST_F(CliUsageTest, APluginWhoseInitFailsIsAFailure) {
    const Finished run =
        runQeltcp({std::string("--plugin=") + QELTEST_OLD_PLUGIN, "query"}, {"QELTEST_OLD_PLUGIN_REFUSES=1"});
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::string("qeltcp query: caProIfTcpInit of ") + QELTEST_OLD_PLUGIN + " returned 1\n");
}

}  // namespace
