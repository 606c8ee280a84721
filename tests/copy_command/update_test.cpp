// No lost update: a copy is installed only when it keeps every line of the
// current services file, in order, as it is or commented out, and adds
// lines only at the end; checked under the installers' lock.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "case_names.h"
#include "common/composed_line.h"
#include "common/copy_changes.h"
#include "copy_fixture.h"
#include "interface/result_codes.h"
#include "sandbox_env.h"
#include "services_data.h"

using namespace qeltest;
using namespace caproiftcp;

namespace {

using qeltest::cases::operator<<;

struct UpdateCase {
    const char* title;
    std::string current;
    std::string copy;
};

const std::string kLong(300, 'L');

// A function, not a table: the base file is another file's constant.
std::vector<UpdateCase> safeUpdates() {
    return {
        {"a line appended", "a 1/tcp\nb 2/tcp\n", "a 1/tcp\nb 2/tcp\nc 3/tcp\n"},
        {"lines appended", "a 1/tcp\n", "a 1/tcp\nc 3/tcp\nd 4/tcp\n"},
        {"a line commented out", "a 1/tcp\nb 2/tcp\n", "#a 1/tcp\nb 2/tcp\n"},
        {"commented out and appended", "a 1/tcp\nb 2/tcp\n", "a 1/tcp\n#b 2/tcp\nb 3/tcp\n"},
        {"a comment commented again", "# about\na 1/tcp\n", "## about\na 1/tcp\n"},
        {"a blank line commented", "a 1/tcp\n\nb 2/tcp\n", "a 1/tcp\n#\nb 2/tcp\n"},
        {"last line given its newline", "a 1/tcp\nb 2/tcp", "a 1/tcp\nb 2/tcp\n"},
        {"appended after a last line without newline", "a 1/tcp\nb 2/tcp", "a 1/tcp\nb 2/tcp\nc 3/tcp\n"},
        {"carriage returns kept", "a 1/tcp\r\nb 2/tcp\r\n", "#a 1/tcp\r\nb 2/tcp\r\nc 3/tcp\n"},
        {"a long line commented", "a 1/tcp\n" + kLong + "\n", "a 1/tcp\n#" + kLong + "\nc 3/tcp\n"},
        {"an empty services file", "", "a 1/tcp\n"},
        {"the base file, edited", kBaseServices, "#" + kBaseServices + "\nnew 1/tcp\n"},
    };
}

class SafeUpdateTest : public CopyCommandTest, public testing::WithParamInterface<UpdateCase> {};

TEST_P(SafeUpdateTest, IsInstalled) {
    const UpdateCase& c = GetParam();
    writeFile(kServices, c.current);
    const Outcome outcome = install(writeCopy(1, c.copy));
    EXPECT_EQ(outcome.exitCode, kCopyInstalled) << outcome;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(readFile(kServices), c.copy);
    EXPECT_EQ(readFile(kBackup), c.current);
}

INSTANTIATE_TEST_SUITE_P(, SafeUpdateTest, testing::ValuesIn(safeUpdates()), ByTitle());

const std::string kThreeLines = "a 1/tcp\nb 2/tcp\nc 3/tcp\n";

const UpdateCase kLostUpdates[] = {
    {"a line removed", kThreeLines, "a 1/tcp\nc 3/tcp\n"},
    {"the last line removed", kThreeLines, "a 1/tcp\nb 2/tcp\n"},
    {"a line changed", kThreeLines, "a 1/tcp\nb 9/tcp\nc 3/tcp\n"},
    {"lines reordered", kThreeLines, "b 2/tcp\na 1/tcp\nc 3/tcp\n"},
    {"a line inserted before the end", kThreeLines, "a 1/tcp\nnew 4/tcp\nb 2/tcp\nc 3/tcp\n"},
    {"commented with a blank", kThreeLines, "# a 1/tcp\nb 2/tcp\nc 3/tcp\n"},
    {"a mark at the end", kThreeLines, "a 1/tcp#\nb 2/tcp\nc 3/tcp\n"},
    {"a comment taken back", "#a 1/tcp\n", "a 1/tcp\n"},
    {"a blank line dropped", "a 1/tcp\n\nb 2/tcp\n", "a 1/tcp\nb 2/tcp\n"},
    {"a trailing blank line dropped", "a 1/tcp\n\n", "a 1/tcp\n"},
    {"an empty copy", kThreeLines, ""},
    {"joined to the last line", "a 1/tcp\nb 2/tcp", "a 1/tcp\nb 2/tcpc 3/tcp\n"},
    {"the last newline taken away", "a 1/tcp\nb 2/tcp\n", "a 1/tcp\nb 2/tcp"},
    {"the last newline taken away, commented out", "a 1/tcp\n", "#a 1/tcp"},
};

class LostUpdateTest : public CopyCommandTest, public testing::WithParamInterface<UpdateCase> {};

TEST_P(LostUpdateTest, IsAConflict) {
    const UpdateCase& c = GetParam();
    writeFile(kServices, c.current);
    const std::string copy = writeCopy(1, c.copy);
    const Outcome outcome = install(copy);
    EXPECT_EQ(outcome.exitCode, kCopyConflict) << outcome;
    expectReason(outcome, "has changed since the copy was taken");
    EXPECT_EQ(readFile(copy), c.copy) << "the plug-in's copy stays for the caller";
    EXPECT_EQ(readFile(kServices), c.current);
    EXPECT_EQ(readFile(kBackup), kEarlierServices);
    EXPECT_EQ(workFilesLeft(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(, LostUpdateTest, testing::ValuesIn(kLostUpdates), ByTitle());

// A copy may add only lines in the form of an entry, a comment or a blank
// line: printable characters and tabs, none longer than the longest line the
// plug-in composes. A carriage return would hide what follows it from anyone
// who views the file in a terminal, a line of a MiB makes later lookups
// fail, and a name that holds a "#" is another name for the C library,
// which cuts the line there, than for the plug-in.
const std::string kEntryStart = "qelcdb1 50001/tcp # ";
const std::string kLongest = kEntryStart + std::string(kComposedLineMax - kEntryStart.size(), 'x');

struct AddedLines {
    const char* title;
    std::string added;  // after the base file's last line and its newline
};

const AddedLines kAcceptedLines[] = {
    {"an entry with tabs and a comment", "qelcdb1\t50001/tcp\t# db1\n"},
    {"an entry with aliases", "qelcdb1 50001/tcp db1 db1-alt\n"},
    {"an entry of port 65535 after blanks", "  top 65535/udp\n"},
    {"a comment", "# added by hand\n"},
    {"a comment after blanks", " \t# added by hand\n"},
    {"a blank line", "\n"},
    {"blanks only", " \t \n"},
    {"the longest line the plug-in composes", kLongest + "\n"},
    {"the last line without a newline", "new 1/tcp"},
};

class AcceptedLinesTest : public CopyCommandTest, public testing::WithParamInterface<AddedLines> {};

TEST_P(AcceptedLinesTest, AreInstalled) {
    const std::string copy = kBaseServices + "\n" + GetParam().added;
    const Outcome outcome = install(writeCopy(1, copy));
    EXPECT_EQ(outcome.exitCode, kCopyInstalled) << outcome;
    EXPECT_EQ(readFile(kServices), copy);
}

INSTANTIATE_TEST_SUITE_P(, AcceptedLinesTest, testing::ValuesIn(kAcceptedLines), ByTitle());

const std::string kPrintable = "a copy may add only printable characters and tabs";
const std::string kNoLonger = "a copy may add no line longer than " + std::to_string(kComposedLineMax);
const std::string kNoEntry = "which is neither blank, a comment nor a services entry";

struct RefusedLines {
    const char* title;
    std::string added;  // after the base file's last line and its newline
    std::string reason;
    std::string rule;
};

const RefusedLines kRefusedLines[] = {
    {"a carriage return", "ssh 2222/tcp\r# ssh 22/tcp\n", "adds line 9, which holds the byte 0x0d at column 13",
     kPrintable},
    {"an escape sequence", "x 1/tcp \x1b[1A\n", "holds the byte 0x1b", kPrintable},
    {"a DEL", "x 1/tcp\x7f\n", "holds the byte 0x7f", kPrintable},
    {"a vertical tab", "x 1/tcp\v\n", "holds the byte 0x0b", kPrintable},
    {"a byte above 127", "x 1/tcp # caf\xc3\xa9\n", "holds the byte 0xc3", kPrintable},
    {"a good line, then a bad one", "good 1/tcp\nbad 2/tcp\r\n", "adds line 10,", kPrintable},
    {"in a last line without a newline", "bad 2/tcp\r", "holds the byte 0x0d", kPrintable},
    {"one character longer than the plug-in composes", kLongest + "x\n",
     "adds line 9, of " + std::to_string(kComposedLineMax + 1) + " characters", kNoLonger},
    {"a line of a MiB", std::string(1 << 20, 'x') + "\n", "adds line 9, of 1048576 characters", kNoLonger},
    {"a single word", "hello\n", "adds line 9, " + kNoEntry, "\"NAME PORT/PROTOCOL [ALIAS]... [# COMMENT]\""},
    {"a name that holds a #", "ssh#2 2222/tcp\n", kNoEntry, "no \"#\" before its comment"},
    {"a comment right after the name", "ssh# 2222/tcp\n", kNoEntry, "no \"#\" before its comment"},
    {"a port past 65535", "big 65536/tcp\n", kNoEntry, "with a port from 0 to 65535"},
    {"a port with a leading zero, octal to the C library", "oct 010/tcp\n", kNoEntry, "with a port"},
    {"a port that is no number", "x 1a/tcp\n", kNoEntry, "with a port"},
    {"no port", "x /tcp\n", kNoEntry, "PORT/PROTOCOL"},
    {"no protocol", "x 1/\n", kNoEntry, "PORT/PROTOCOL"},
    {"no slash", "x 1 tcp\n", kNoEntry, "PORT/PROTOCOL"},
    {"a good line, then one that is no entry", "good 1/tcp\nbad\n", "adds line 10, " + kNoEntry, "PORT"},
};

class RefusedLinesTest : public CopyCommandTest, public testing::WithParamInterface<RefusedLines> {};

TEST_P(RefusedLinesTest, AreRefused) {
    const RefusedLines& c = GetParam();
    const Outcome outcome = install(writeCopy(1, kBaseServices + "\n" + c.added));
    EXPECT_EQ(outcome.exitCode, kCopyBadLine) << outcome;
    expectReason(outcome, c.reason);
    expectReason(outcome, c.rule);
    expectUntouched();
}

INSTANTIATE_TEST_SUITE_P(, RefusedLinesTest, testing::ValuesIn(kRefusedLines), ByTitle());

// An edit of the plug-in adds one line and comments out one at most; a copy
// may do up to kCopyMaxLines of each, and no more. (Refused: a copy of
// empty lines that costs the set-uid command a GiB to install, and every
// later reader of the file more.)
std::string entries(std::size_t count) {
    std::string lines;
    for (std::size_t i = 1; i <= count; ++i)
        lines += "qelcdb" + std::to_string(i) + " " + std::to_string(50000 + i) + "/tcp\n";
    return lines;
}

// A services file of more lines than a copy may comment out.
const std::string kTwelveLines = [] {
    std::string lines;
    for (int i = 1; i <= 12; ++i) lines += "svc" + std::to_string(i) + " " + std::to_string(i) + "/tcp\n";
    return lines;
}();

// kTwelveLines with its first `count` lines commented out.
std::string commented(std::size_t count) {
    std::string copy;
    for (std::size_t line = 0, at = 0; at < kTwelveLines.size(); ++line) {
        const std::size_t end = kTwelveLines.find('\n', at);
        copy += (line < count ? "#" : "") + kTwelveLines.substr(at, end + 1 - at);
        at = end + 1;
    }
    return copy;
}

TEST_F(CopyCommandTest, AsManyLinesAsACopyMayAddAndCommentOutAreInstalled) {
    writeFile(kServices, kTwelveLines);
    const std::string copy = commented(kCopyMaxLines) + entries(kCopyMaxLines);
    const Outcome outcome = install(writeCopy(1, copy));
    EXPECT_EQ(outcome.exitCode, kCopyInstalled) << outcome;
    EXPECT_EQ(readFile(kServices), copy);
}

struct TooManyLines {
    const char* title;
    std::function<std::string()> copy;
    std::string reason;
};

const TooManyLines kTooManyLines[] = {
    {"one line too many added", [] { return kTwelveLines + entries(kCopyMaxLines + 1); },
     "/tmp/services.1 adds 9 lines: a copy may add at most 8 (an edit of the plug-in adds one)"},
    {"one line too many commented out", [] { return commented(kCopyMaxLines + 1); },
     "/tmp/services.1 comments out 9 lines: a copy may comment out at most 8"},
    {"16 MiB of empty lines", [] { return kTwelveLines + std::string(kMaxCopySize - kTwelveLines.size(), '\n'); },
     "lines: a copy may add at most 8"},
};

class TooManyLinesTest : public CopyCommandTest, public testing::WithParamInterface<TooManyLines> {};

TEST_P(TooManyLinesTest, AreRefused) {
    writeFile(kServices, kTwelveLines);
    const Outcome outcome = install(writeCopy(1, GetParam().copy()));
    EXPECT_EQ(outcome.exitCode, kCopyBadLine) << outcome;
    expectReason(outcome, GetParam().reason);
    expectReason(outcome, "nothing is replaced");
    EXPECT_EQ(readFile(kServices), kTwelveLines);
    EXPECT_EQ(readFile(kBackup), kEarlierServices);
}

INSTANTIATE_TEST_SUITE_P(, TooManyLinesTest, testing::ValuesIn(kTooManyLines), ByTitle());

TEST_F(CopyCommandTest, ACopyEqualToTheServicesFileChangesNothing) {
    const struct stat before = statOf(kServices);
    const Outcome outcome = install(writeCopy(2, kBaseServices));
    EXPECT_EQ(outcome.exitCode, kCopyUnchanged) << outcome;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(statOf(kServices).st_ino, before.st_ino);
    expectUntouched();
}

// The plug-in took its copy; then another installation added a line.
TEST_F(CopyCommandTest, ALineGainedAfterTheCopyWasTakenIsNeverLost) {
    const std::string mine = writeCopy(1, baseWithLine("mine 60001/tcp"));
    const std::string theirs = baseWithLine("theirs 60002/tcp");
    writeFile(kServices, theirs);
    const Outcome outcome = install(mine);
    EXPECT_EQ(outcome.exitCode, kCopyConflict) << outcome;
    EXPECT_EQ(readFile(kServices), theirs);
}

// The check is made with the lock held: a change made while an installer
// waits for the lock is seen by it.
TEST_F(CopyCommandTest, TheCheckSeesChangesMadeWhileWaitingForTheLock) {
    std::optional<HeldLock> lock(std::in_place);
    Running installer(Command(commandLine(writeCopy(1, baseWithLine("mine 60001/tcp")))));
    ASSERT_TRUE(waitUntilWaitingForLock(installer.pid()));
    const std::string theirs = baseWithLine("theirs 60002/tcp");
    writeFile(kServices, theirs);
    lock.reset();
    const Outcome outcome = installer.finish();
    EXPECT_EQ(outcome.exitCode, kCopyConflict) << outcome;
    EXPECT_EQ(readFile(kServices), theirs);
}

// Two instances set up at once. Each installer is held for a while between
// writing its new file and renaming it, so that without a working lock both
// would pass the check on the same file and the second would drop the
// first one's line.
TEST_F(CopyCommandTest, RacingInstallersNeverLoseALine) {
    const std::vector<std::string> slowFlush = {"-e", "inject=fsync:delay_enter=300000:when=1"};
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        writeFile(kServices, kBaseServices);
        const std::string copies[2] = {baseWithLine("first 60001/tcp"), baseWithLine("second 60002/tcp")};
        std::unique_ptr<Running> installers[2];
        for (int i = 0; i < 2; ++i) {
            const std::string path = writeCopy(i + 1, copies[i]);
            installers[i] = std::make_unique<Running>(Command{underStrace(slowFlush, commandLine(path))});
        }
        const Outcome outcomes[2] = {installers[0]->finish(), installers[1]->finish()};
        const int winners = (outcomes[0].exitCode == kCopyInstalled) + (outcomes[1].exitCode == kCopyInstalled);
        ASSERT_EQ(winners, 1) << outcomes[0] << " / " << outcomes[1];
        const int winner = outcomes[0].exitCode == kCopyInstalled ? 0 : 1;
        EXPECT_EQ(outcomes[1 - winner].exitCode, kCopyConflict) << outcomes[1 - winner];
        EXPECT_EQ(readFile(kServices), copies[winner]);
    }
}

// One installer at work, one waiting for it, and one arriving while the
// second is at work: each must see the file the one before installed. (A
// lock on the services file itself would fail here: the second waits on
// the replaced inode, the third locks the new one, and both go ahead.)
TEST_F(CopyCommandTest, EachInstallerInARowSeesTheFileTheOneBeforeInstalled) {
    const std::vector<std::string> slowFlush = {"-e", "inject=fsync:delay_enter=300000:when=1"};
    const std::string first = baseWithLine("first 60001/tcp");
    const std::string second = first + "second 60002/tcp\n";
    const std::string third = first + "third 60003/tcp\n";
    auto start = [&](int number, const std::string& copy) {
        return std::make_unique<Running>(Command(underStrace(slowFlush, commandLine(writeCopy(number, copy)))));
    };
    auto atWork = [](const Running& installer) {
        const pid_t command = traceeOf(installer.pid());
        return command != 0 && waitFor([&] { return hasOpen(command, "/etc/services+"); });
    };
    const auto installerA = start(1, first);
    ASSERT_TRUE(atWork(*installerA));
    const auto installerB = start(2, second);
    ASSERT_NE(traceeOf(installerB->pid()), 0);
    usleep(50000);  // B is waiting by now
    const Outcome a = installerA->finish();
    ASSERT_TRUE(atWork(*installerB));
    const auto installerC = start(3, third);
    const Outcome c = installerC->finish();
    const Outcome b = installerB->finish();
    EXPECT_EQ(a.exitCode, kCopyInstalled) << a;
    EXPECT_EQ(b.exitCode, kCopyInstalled) << b;
    EXPECT_EQ(c.exitCode, kCopyConflict) << c;
    EXPECT_EQ(readFile(kServices), second);
}

// The first line that is not a comment or blank, commented out.
std::string commentOutFirstEntry(const std::string& text) {
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (end > start && text[start] != '#') return text.substr(0, start) + "#" + text.substr(start);
        start = end + 1;
    }
    return text;
}

TEST_F(CopyCommandTest, RealServicesFilesAreEditedAndInstalledWhole) {
    QELTEST_NEED_SERVICES_DATA();
    const std::vector<std::string> files = servicesDataFiles();
    ASSERT_FALSE(files.empty()) << "no services files in " << QELTEST_SERVICES_DATA;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::string original = readFile(servicesDataPath(file));
        writeFile(kServices, original);
        std::string copy = commentOutFirstEntry(original);
        if (!copy.empty() && copy.back() != '\n') copy += "\n";
        copy += "qelcinst1       50000/tcp                       # database server instance\n";
        const std::string path = writeCopy(5, copy);
        Outcome outcome = install(path);
        EXPECT_EQ(outcome.exitCode, kCopyInstalled) << outcome;
        EXPECT_EQ(readFile(kServices), copy);
        EXPECT_EQ(readFile(kBackup), original);
        outcome = install(path);
        EXPECT_EQ(outcome.exitCode, kCopyUnchanged) << outcome;
    }
}

}  // namespace
