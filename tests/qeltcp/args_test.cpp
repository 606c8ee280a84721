// The command line parsed the getopt way: bundled short options, values
// joined or apart, unique prefixes, operands and options in any order,
// global options on either side of the command, and "--".
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "args.h"
#include "case_names.h"
#include "command_table.h"
#include "errors.h"

namespace {

using namespace qeltcp;
using qeltest::cases::operator<<;

// Runs command lines through parse(), which works in two steps: parseCommandLine finds the
// command, then parseArgs reads the command's words against the options that command takes. Both
// steps share line.globals, so a global option counts the same on either side of the command. Two
// tables feed parameterized tests: spellings that must all give one result, and mistakes that must
// end in a UsageError. The other tests look at bundled options, "--", options asked of the wrong
// command, and the environment.
struct Parsed {
    GlobalOptions globals;
    std::string command;
    CommandArgs args;
};

Parsed parse(std::vector<std::string> words) {
    // The program's name goes in before any pointer is taken: inserting moves the strings, and a
    // pointer from data() taken earlier could dangle. The pointers reach into words, which lives
    // until parse returns.
    words.insert(words.begin(), "qeltcp");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    CommandLine line = parseCommandLine(static_cast<int>(argv.size()), argv.data());
    const Command* command = findCommand(line.command);
    // An unknown command ends in the same exception as a bad option, and the null pointer is never
    // dereferenced below.
    if (command == nullptr) throw UsageError("no such command: " + line.command);
    CommandArgs args = parseArgs(*command, line.args, line.globals);
    // The globals are copied only after parseArgs has run, so that a --json behind the command is
    // in them as well.
    return {line.globals, line.command, args};
}

// Copied into a vector so that one comparison checks the number, the order and the text of the
// operands.
std::vector<std::string> operands(const CommandArgs& args) {
    std::vector<std::string> all;
    for (std::size_t i = 0; i < args.operandCount(); ++i) all.push_back(args.operand(i));
    return all;
}

const std::vector<std::string> kAdd = {"db1", "qelcdb1", "50001"};

struct Spelling {
    const char* title;
    std::vector<std::string> words;
};

// Each row asks for JSON, a dry run, no comment and the operands of kAdd in their order. -n and
// --dry both mean --dry-run, and --no-c is long enough to mean --no-comment for add. In the last
// row the options must stay before the "--", or they would be operands.
const Spelling kSpellings[] = {
    {"options before the operands", {"--json", "add", "--dry-run", "--no-comment", "db1", "qelcdb1", "50001"}},
    {"options after the operands", {"add", "db1", "qelcdb1", "50001", "--no-comment", "-n", "--json"}},
    {"options among the operands, one abbreviated", {"add", "-n", "db1", "--json", "qelcdb1", "--no-c", "50001"}},
    {"operands after the double dash", {"add", "--dry", "--no-comment", "--json", "--", "db1", "qelcdb1", "50001"}},
};

class SpellingTest : public testing::TestWithParam<Spelling> {};

TEST_P(SpellingTest, GivesTheSameLine) {
    const Parsed parsed = parse(GetParam().words);
    EXPECT_EQ(parsed.command, "add");
    EXPECT_TRUE(parsed.globals.json);
    EXPECT_TRUE(parsed.args.has(kDryRun));
    EXPECT_TRUE(parsed.args.has(kNoComment));
    EXPECT_EQ(operands(parsed.args), kAdd);
}

INSTANTIATE_TEST_SUITE_P(, SpellingTest, testing::ValuesIn(kSpellings), qeltest::ByTitle());

TEST(ArgsTest, ShortOptionsBundleAndTakeTheirValueJoinedOrApart) {
    // In "-nt50000" the n takes no value, so reading goes on to t, which takes the rest of the
    // word, "50000". The next -t takes the word after it, and --taken takes what follows its "=".
    // The three values add up in the order given.
    const Parsed parsed = parse({"setup", "-nt50000", "-t", "qelcx", "db1", "--taken=7-9", "-h"});
    EXPECT_TRUE(parsed.args.has(kDryRun));
    EXPECT_TRUE(parsed.globals.help);
    EXPECT_EQ(parsed.args.values(kTaken), (std::vector<std::string>{"50000", "qelcx", "7-9"}));
    EXPECT_EQ(operands(parsed.args), std::vector<std::string>{"db1"});
}

TEST(ArgsTest, AfterTheDoubleDashEveryWordIsAnOperand) {
    // db1 is the value of -i and so not an operand; the --json after the "--" must leave the
    // global option unset.
    const Parsed change = parse({"change", "-i", "db1", "--", "-a", "1", "--json", "2"});
    EXPECT_EQ(change.args.value(kInstance), "db1");
    EXPECT_FALSE(change.globals.json);
    EXPECT_EQ(operands(change.args), (std::vector<std::string>{"-a", "1", "--json", "2"}));
    // A value may be "--" itself; the sandbox's command comes after the next one.
    const Parsed sandbox = parse({"sandbox", "--keep", "--", "--json", "--", "sh", "-c", "x"});
    // --keep takes the first "--" as its value, so options go on: --json is still read as one, and
    // only the second "--" ends them.
    EXPECT_EQ(sandbox.args.value(kKeep), "--");
    EXPECT_TRUE(sandbox.globals.json);
    EXPECT_EQ(sandbox.args.rest(), (std::vector<std::string>{"sh", "-c", "x"}));
}

// Options are asked for by their constants; one that the command does not
// take could never have been given, and asking for it is a mistake.
TEST(ArgsTest, AnOptionTheCommandDoesNotTakeCannotBeAskedFor) {
    const Parsed parsed = parse({"delete", "-f", "qelcdb1"});
    EXPECT_TRUE(parsed.args.has(kForce));
    EXPECT_THROW(parsed.args.has(kNoComment), std::logic_error);
    // --json is a global option, found in Parsed::globals; the command's own arguments refuse to
    // be asked for it.
    EXPECT_THROW(parsed.args.value(kJson), std::logic_error);
}

TEST(ArgsTest, PosixlyCorrectChangesNothing) {
    // With this variable set, getopt stops at the first operand, which would turn the --dry-run at
    // the end into a fourth one. It is unset right after parsing, before the checks.
    ASSERT_EQ(setenv("POSIXLY_CORRECT", "1", 1), 0);
    const Parsed parsed = parse({"add", "db1", "qelcdb1", "50001", "--dry-run"});
    unsetenv("POSIXLY_CORRECT");
    EXPECT_TRUE(parsed.args.has(kDryRun));
    EXPECT_EQ(operands(parsed.args), kAdd);
}

struct Mistake {
    const char* title;
    std::vector<std::string> words;
    // A part of the error's text is enough, as the test searches for it.
    std::string message;
};

// In "-nx" the n is accepted and only the x is named. "--no" begins five of setup's options, and
// the message lists them all. Before the command only global options are known, so --dry-run is
// unknown there. The "--" does not raise the number of operands: delete takes "a", and "b" is one
// too many.
const Mistake kMistakes[] = {
    {"an unknown short option", {"add", "-x", "db1", "qelcdb1", "1"}, "unknown option '-x'"},
    {"an unknown short option in a bundle", {"add", "-nx", "db1", "qelcdb1", "1"}, "unknown option '-x'"},
    {"an unknown long option", {"add", "--frob", "db1", "qelcdb1", "1"}, "unknown option '--frob'"},
    {"a command's option before the command",
     {"--dry-run", "add", "db1", "qelcdb1", "1"},
     "unknown option '--dry-run'"},
    {"an ambiguous prefix",
     {"setup", "--no", "db1"},
     "ambiguous option '--no' (--no-avoid-listening, --no-avoid-ephemeral, --no-reuse, --no-quarantine, "
     "--no-comment)"},
    {"a value missing at the end", {"setup", "db1", "-t"}, "--taken needs a value"},
    {"a value for an option that takes none",
     {"add", "--dry-run=yes", "db1", "qelcdb1", "1"},
     "--dry-run takes no value"},
    {"the sandbox's command before the double dash",
     {"sandbox", "sh"},
     "unexpected argument 'sh' (the command goes after '--')"},
    {"one operand too many after the double dash", {"delete", "a", "--", "b"}, "unexpected argument 'b'"},
};

class MistakeTest : public testing::TestWithParam<Mistake> {};

TEST_P(MistakeTest, IsNamed) {
    try {
        parse(GetParam().words);
        // Reached only when nothing was thrown; an exception of another type is not caught here,
        // and GoogleTest fails the test for it.
        ADD_FAILURE() << "parsed";
    } catch (const UsageError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(, MistakeTest, testing::ValuesIn(kMistakes), qeltest::ByTitle());

}  // namespace
