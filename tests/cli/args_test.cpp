// The command line parsed the getopt way: bundled short options, values
// joined or apart, unique prefixes, operands and options in any order,
// global options on either side of the command, and "--".
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "args.h"
#include "commands.h"
#include "errors.h"

namespace {

using namespace qeltcp;

// Passes a list of words through parseCommandLine, findCommand and parseArgs in that order, and
// compares the command, global options, command options and operands that come out. parse() chains
// the three steps and gathers their results in a Parsed, which the tests then question. A mistake
// in any step is expected as a UsageError, and the command itself is not run.
struct Parsed {
    GlobalOptions globals;
    std::string command;
    CommandArgs args;
};

Parsed parse(std::vector<std::string> words) {
    words.insert(words.begin(), "qeltcp");
    std::vector<char*> argv;
    // The pointers are taken only once the program name is in front, since inserting it moves the
    // strings about and would leave earlier pointers stale.
    for (std::string& word : words) argv.push_back(word.data());
    CommandLine line = parseCommandLine(static_cast<int>(argv.size()), argv.data());
    const Command* command = findCommand(line.command);
    if (command == nullptr) throw UsageError("no such command: " + line.command);
    // parseArgs gets the same globals because a global option may follow the command: in "add db1
    // qelcdb1 50001 -n --json" it is this step that meets --json. They are therefore copied into
    // the result only afterwards.
    CommandArgs args = parseArgs(*command, line.args, line.globals);
    return {line.globals, line.command, args};
}

std::vector<std::string> operands(const CommandArgs& args) {
    std::vector<std::string> all;
    for (std::size_t i = 0; i < args.operandCount(); ++i) all.push_back(args.operand(i));
    return all;
}

const std::vector<std::string> kAdd = {"db1", "qelcdb1", "50001"};

TEST(ArgsTest, SpellingsOfTheSameLine) {
    // "--no-c" and "--dry" each fit just one option of add, so they count as --no-comment and
    // --dry-run.
    const std::vector<std::vector<std::string>> spellings = {
        {"--json", "add", "--dry-run", "--no-comment", "db1", "qelcdb1", "50001"},
        {"add", "db1", "qelcdb1", "50001", "--no-comment", "-n", "--json"},
        {"add", "-n", "db1", "--json", "qelcdb1", "--no-c", "50001"},
        {"add", "--dry", "--no-comment", "--json", "--", "db1", "qelcdb1", "50001"},
    };
    for (const std::vector<std::string>& words : spellings) {
        SCOPED_TRACE(testing::PrintToString(words));
        const Parsed parsed = parse(words);
        EXPECT_EQ(parsed.command, "add");
        EXPECT_TRUE(parsed.globals.json);
        EXPECT_TRUE(parsed.args.has("dry-run"));
        EXPECT_TRUE(parsed.args.has("no-comment"));
        EXPECT_EQ(operands(parsed.args), kAdd);
    }
}

TEST(ArgsTest, ShortOptionsBundleAndTakeTheirValueJoinedOrApart) {
    // In "-nt50000" the n is a flag and the t takes the rest of the word, 50000. The next -t takes
    // the following word, qelcx, so db1 is the only operand left. Repeated values are kept in the
    // order given.
    const Parsed parsed = parse({"setup", "-nt50000", "-t", "qelcx", "db1", "--taken=7-9", "-h"});
    EXPECT_TRUE(parsed.args.has("dry-run"));
    EXPECT_TRUE(parsed.globals.help);
    EXPECT_EQ(parsed.args.values("taken"), (std::vector<std::string>{"50000", "qelcx", "7-9"}));
    EXPECT_EQ(operands(parsed.args), std::vector<std::string>{"db1"});
}

TEST(ArgsTest, AfterTheDoubleDashEveryWordIsAnOperand) {
    const Parsed change = parse({"change", "-i", "db1", "--", "-a", "1", "--json", "2"});
    EXPECT_EQ(change.args.value("instance"), "db1");
    EXPECT_FALSE(change.globals.json);
    EXPECT_EQ(operands(change.args), (std::vector<std::string>{"-a", "1", "--json", "2"}));
    // A value may be "--" itself; the sandbox's command comes after the next one.
    const Parsed sandbox = parse({"sandbox", "--keep", "--", "--json", "--", "sh", "-c", "x"});
    EXPECT_EQ(sandbox.args.value("keep"), "--");
    // That --json still counts shows that the first "--" was used up as a value and ended no
    // options.
    EXPECT_TRUE(sandbox.globals.json);
    EXPECT_EQ(sandbox.args.rest(), (std::vector<std::string>{"sh", "-c", "x"}));
}

TEST(ArgsTest, PosixlyCorrectChangesNothing) {
    // With this variable set, GNU getopt stops at the first operand, which would turn the trailing
    // --dry-run into a fourth one.
    ASSERT_EQ(setenv("POSIXLY_CORRECT", "1", 1), 0);
    const Parsed parsed = parse({"add", "db1", "qelcdb1", "50001", "--dry-run"});
    unsetenv("POSIXLY_CORRECT");
    EXPECT_TRUE(parsed.args.has("dry-run"));
    EXPECT_EQ(operands(parsed.args), kAdd);
}

TEST(ArgsTest, MistakesAreNamed) {
    // For "-nx" only the letter at fault is named. --dry-run is unknown before the command because
    // only global options may stand there.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"add", "-x", "db1", "qelcdb1", "1"}, "unknown option '-x'"},
        {{"add", "-nx", "db1", "qelcdb1", "1"}, "unknown option '-x'"},
        {{"add", "--frob", "db1", "qelcdb1", "1"}, "unknown option '--frob'"},
        {{"--dry-run", "add", "db1", "qelcdb1", "1"}, "unknown option '--dry-run'"},
        {{"setup", "--no", "db1"}, "ambiguous option '--no' (--no-avoid-listening, --no-comment)"},
        {{"setup", "db1", "-t"}, "--taken needs a value"},
        {{"add", "--dry-run=yes", "db1", "qelcdb1", "1"}, "--dry-run takes no value"},
        {{"sandbox", "sh"}, "unexpected argument 'sh' (the command goes after '--')"},
        {{"delete", "a", "--", "b"}, "unexpected argument 'b'"},
    };
    for (const auto& [words, message] : cases) {
        SCOPED_TRACE(testing::PrintToString(words));
        try {
            parse(words);
            ADD_FAILURE() << "parsed";
        } catch (const UsageError& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
    }
}

}  // namespace
